// Scalar-coupling restraint files (read cco).
//
// Deviation: a restraint line of exactly seven words read while an "&"
// group is open ends that group (it never joins it), so that the members
// of every group stay consecutive in the store.
#include "io/coupling_reader.h"

#include <string>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/restraint_lines.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "data/selectdata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = selectdata;
namespace rl = restraint_lines;

namespace {

bool bonded(int a, int b) {
  for (int i = 1; i <= q::nbond(a); ++i) {
    if (q::ibond(i, a) == b) return true;
  }
  return false;
}

constexpr int kMaxWords = 13;

}  // namespace

bool coupld(int a, int b) {
  if (a <= 0 || b <= 0 || a > q::na || b > q::na) return false;
  sorta(a, b);
  const int d = q::iaunit(b);
  return bonded(a, q::ida(2, d)) && bonded(b, q::ida(3, d));
}

void getcco(std::istream& in, int mode) {
  int n = q::ncco;
  rl::Groups groups;
  Array<Str<20>> w(1, kMaxWords + 2);
  std::string raw;
  int count = 0;
  int nw = 0;
  const int start = n;
  int lone = 0;  // the first short-form line whose second atom was not found
  std::string lone_raw;

  while (rl::next_words(in, raw, count, w, nw, kMaxWords)) {
    if (nw < 5 || rl::number_cut(raw, nw)) return rl::read_error(count, raw);
    const bool short_form = rl::numeric_start(w(5).str());
    if (short_form) {
      for (int i = nw; i >= 4; --i) w(i + 2) = w(i);
      nw = std::min(nw + 2, kMaxWords);
    }
    if (nw < 7) return rl::read_error(count, raw);

    const int k = n + 1;
    alocco(k, 1000);
    q::iccoid(k) = k;
    int a1 = rl::atom_at(w, 1, mode);
    if (haverr()) return rl::read_error(count, raw);
    if (a1 == 0) continue;
    int a2 = 0;
    if (short_form) {
      const std::string_view name = w(6).str();
      for (int a = a1 + 1; a <= q::na && a2 == 0; ++a) {
        if (q::anam(a).str() == name && coupld(a1, a)) a2 = a;
      }
      for (int a = a1 - 1; a >= 1 && a2 == 0; --a) {
        if (q::anam(a).str() == name && coupld(a1, a)) a2 = a;
      }
      if (a2 == 0) {
        if (lone == 0) {
          lone = count;
          lone_raw = raw;
        }
        continue;
      }
    } else {
      a2 = rl::atom_at(w, 4, mode);
      if (haverr()) return rl::read_error(count, raw);
      if (a2 == 0) continue;
    }
    if (!coupld(a1, a2)) {
      const auto text = [&] {
        return "Atoms " + std::string(trimr(adesc(a1))) + " and " + std::string(trimr(adesc(a2))) +
               " are not scalar coupled.";
      };
      if (rl::reject(text, mode, count, raw)) return;
      continue;
    }
    sorta(a1, a2);
    q::iccoa(1, k) = a1;
    q::iccoa(2, k) = a2;
    const auto j = list_read_r(w(7).str());
    if (!j) return rl::read_error(count, raw);
    q::cco(k) = *j;
    q::incco(k) = 1;

    groups.apply(rl::Groups::trailing(w, nw, 7), k, q::incco);

    q::tolcco(k) = 2.0;
    q::weicco(k) = 1.0;
    for (int c = 1; c <= 3; ++c) q::ckar(c, k) = 0.0;
    for (int i = 8; i <= std::min(nw, 12); ++i) {
      const auto v = list_read_r(w(i).str());
      if (!v) return rl::read_error(count, raw);
      if (i == 8) {
        q::tolcco(k) = *v;
      } else if (i == 9) {
        q::weicco(k) = *v;
      } else {
        q::ckar(i - 9, k) = *v;
      }
    }
    q::ccosel(k) = true;
    for (int s = 1; s <= sd::njsl; ++s) sd::jsl(k, s) = false;
    n = k;
  }
  // Not one coupling, and lines whose second atom is no vicinal atom of the
  // first: a file of another kind (a rho or shift file), which must not
  // empty the couplings present.
  if (n == start && lone > 0) {
    errmsg("No atom vicinal to the first atom of line " + intp(lone) + " has the name of its second atom " +
           "(a file of another kind?).");
    return rl::read_error(lone, lone_raw);
  }
  q::ncco = n;
  alocco(n, 0);
}

}  // namespace quarn
