// Resolution of a peak list's format text into its spectrum type. The
// atom-type pattern of a type dimension is that of the atom position which
// the type's first transfer path observes in the dimension.
#include "data/spectrum_type.h"

#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectradata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = spectradata;

namespace {

constexpr int kMaxWords = 9;

// Element code of the first library atom type matching the pattern of
// dimension j of spectrum type t; 0 when there is none.
int dimension_element(const sd::spectrum_type& t, int j) {
  if (t.npath < 1 || !t.paths.allocated()) return 0;
  const sd::transfer_path& p = t.paths(1);
  if (!p.dimpos.allocated() || j > p.dimpos.ubound()) return 0;
  const int pos = p.dimpos(j);
  if (pos < 1 || pos > p.npos) return 0;
  const std::string_view pattern = p.atyp(pos);
  for (int a = 1; a <= q::nattyp; ++a) {
    if (match(q::attyp(a), pattern)) return q::iatel(a);
  }
  return 0;
}

}  // namespace

int spectrum_dimension_element(int t, int j) {
  if (t < 1 || t > sd::nspec || j < 1 || j > sd::spec(t).ndim) return 0;
  return dimension_element(sd::spec(t), j);
}

int format_column_element(std::string_view text, int k) {
  Array<Str<100>> w(1, kMaxWords);
  int nw = 0;
  ssplit(text, w, nw, kMaxWords);
  const int t = nw >= 1 ? spectrum_type_number(w(1).str()) : 0;
  if (t < 1 || k < 1 || k + 1 > nw) return 0;
  for (int j = 1; j <= sd::spec(t).ndim; ++j)
    if (txteq(sd::spec(t).dimnam(j), w(k + 1))) return dimension_element(sd::spec(t), j);
  return 0;
}

std::string element_isotope(int element) {
  switch (element) {
    case 1: return "1H";
    case 6: return "13C";
    case 7: return "15N";
    case 15: return "31P";
    default: return "";
  }
}

int spectrum_type_number(std::string_view name) {
  for (int i = 1; i <= sd::nspec; ++i)
    if (txteq(sd::spec(i).name, name)) return i;
  return 0;
}

void pikspc(std::string_view text, int& ispec, std::span<int> iel, std::span<int> iperm, bool* status) {
  const auto fail = [&] {
    errmsg("Illegal peak list format " + strq(trimr(text)) + ".");
    ispec = -1;
  };
  Array<Str<100>> w(1, kMaxWords);
  int nw = 0;
  ssplit(text, w, nw, kMaxWords);
  if (nw == 0) return fail();
  ispec = spectrum_type_number(w(1).str());
  if (ispec < 1) return fail();
  const sd::spectrum_type& t = sd::spec(ispec);
  int n = nw - 1;
  if (status != nullptr) {
    *status = false;
    if (n == 0) {
      wrnmsg("No column order defined for the peak list. Will be automatically detected.");
      *status = true;
      for (int j = 1; j <= t.ndim && j < kMaxWords; ++j) w(j + 1) = t.dimnam(j).str();
      n = t.ndim;
    }
  }
  if (n != t.ndim || n < 1 || n > 8) return fail();
  // Word that names each type dimension (a later word replaces an earlier).
  int named[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int s = 1; s <= n; ++s) {
    int dim = 0;
    for (int j = 1; j <= n && dim == 0; ++j) {
      if (txteq(t.dimnam(j), w(s + 1))) dim = j;
    }
    if (dim == 0) return fail();
    named[dim - 1] = s;
  }
  for (int j = 1; j <= n; ++j) {
    if (named[j - 1] > 0) iperm[static_cast<std::size_t>(named[j - 1] - 1)] = j;
    const int el = dimension_element(t, j);
    if (el < 1) return fail();
    iel[static_cast<std::size_t>(j - 1)] = el;
  }
  // Every dimension named by a word of its own.
  bool seen[8] = {false, false, false, false, false, false, false, false};
  for (int j = 1; j <= n; ++j) {
    const int s = named[j - 1];
    if (s < 1 || seen[s - 1]) return fail();
    seen[s - 1] = true;
  }
}

}  // namespace quarn
