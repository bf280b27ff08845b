// Text dumps of expected-peak lists, the pseudo-atom test of expected peaks
// and a proton list made from the library's shift statistics.
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "data/quarndata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atomproperties.h"
#include "peaks/expected_peaks.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/random.h"
#include "interpreter/ranges.h"
#include "interpreter/whole_file.h"

namespace quarn::spectradata {

namespace q = quarndata;

namespace {

// The line so far, a blank, then text (the line continues from the second
// position after its current end).
void append_field(std::string& line, std::string_view text) {
  // Trimming first keeps the gap at one blank even if the field before was padded to a fixed
  // width.
  line = std::string(trimr(line));
  line += ' ';
  line += text;
}

}  // namespace

// One line is written for each expected peak of the list. The leading number is the peak's place
// in the store of all lists, so numbers need not start at 1 for a given list. The count is
// reported only once commit has succeeded.
void expikf(std::string_view file, int list) {
  WholeFile whole{std::string(trimr(file))};
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  int count = 0;
  for (int k = 1; k <= nexp; ++k) {
    const expected_peak& e = expik(k);
    if (e.list != list) continue;
    std::string line = fmt_i(k, 6);
    for (int d = 1; d <= e.ndim; ++d) {
      const int a = e.atoms(d);
      // A dimension without a valid atom is left out, so a line can show fewer atoms than the peak
      // has dimensions.
      if (a < 1 || a > q::na) continue;
      append_field(line, std::string(trimr(q::anam(a).str())) + " " +
                             std::string(trimr(q::rnam(q::iar(a)).str())) +
                             fmt_a(q::rnum(q::iar(a)).padded(), 4));
    }
    // The outer trim removes the padding of the wide number but not the blanks inside: a
    // probability of 0.45 with call 2 gives "p(exist)=0.4500 call=  2".
    const std::string tail =
        fmt_f(e.prob * e.obsprob, 20, 4) + " call=" + fmt_i(e.call, 3);
    line = std::string(trimr(line)) + " p(exist)=" + std::string(trim(tail));
    out << trimr(line) << '\n';
    ++count;
  }
  if (!whole.commit()) return;
  putlin(2, plural(count, "expected peak") + " written to file " + strq(trimr(file)) + ".");
}

// Walks the store as expikf does, but starts each line with the label and writes residue name and
// number in fixed widths within brackets. No message follows a successful write.
void expikfgar(std::string_view label, std::string_view file, int list) {
  WholeFile whole{std::string(trimr(file))};
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  for (int k = 1; k <= nexp; ++k) {
    const expected_peak& e = expik(k);
    if (e.list != list) continue;
    std::string line = std::string(trimr(label)) + ":";
    for (int d = 1; d <= e.ndim; ++d) {
      const int a = e.atoms(d);
      if (a < 1 || a > q::na) continue;
      line += " " + std::string(trimr(q::anam(a).str())) + "(" +
              fmt_a(q::rnam(q::iar(a)).padded(), 3) + fmt_a(q::rnum(q::iar(a)).padded(), 4) + ")";
    }
    line += " p(exist)=" + fmt_f(e.prob * e.obsprob, 6, 2) + " imp=" + fmt_f(e.imp, 6, 3) +
            " nrEq=";
    out << trimr(line) << '\n';
  }
  whole.commit();
}

// Two different tests share this function. Without chemistry the answer depends on the current
// qasel marks, and is false while qasel is not allocated. With chemistry it depends only on the
// molecule: the size of the group and what it is bound to or part of.
bool ispseu(int atom, bool chemistry) {
  if (atom < 1 || atom > q::na) return false;
  const int pseudo = q::iaq(atom);
  if (!chemistry) return pseudo >= 1 && qasel.allocated() && qasel(atom);
  // Must come before the numpro lookups, which use pseudo as an index.
  if (pseudo < 1) return false;
  if (q::numpro(pseudo) == 3) {
    const int h = q::iah(atom);
    return h >= 1 && h <= q::na && (q::iael(h) == 6 || q::iael(h) == 7);
  }
  return q::numpro(pseudo) == 2 && atomproperties::aaro(atom);
}

void makprotls(Array<Str<1000>>& args, int nargs) {
  putlin(2, "Makeprotls... Generates proton list based on  chemical shift table.");
  int n = nargs;
  params(args, n, "random=@i=0 file=*");
  if (haverr()) return;
  const int random = iparam("random");
  const std::string file(trimr(getpar("file")));
  // The file name is checked before the random seed is changed, so a refused name leaves the seed
  // alone.
  chknam(file);
  if (haverr()) return;
  if (random < 1) {
    putlin(2, "@/Makprotls... AVERAGE CHEMICAL SHIFTS USED.@/");
  } else {
    putlin(2, "@/Makprotls... RANDOM CHEMICAL SHIFTS USED.@/");
    // The stored seed ends up zero or negative whatever its sign was: random=3 with a seed of -5
    // or 5 gives s = 15 and stores -15. A later call multiplies the new value again.
    const int s = random * std::abs(q::iseed);
    q::iseed = -s;
    impi("seed", -s);
    putlin(2, "Makprotls... Random numbers generated withseed " + intp(s) + ".");
  }
  WholeFile whole(file);
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  for (int a = 1; a <= q::na; ++a) {
    if (q::iael(a) >= 8) continue;
    bool listed;
    // A pair (nqa 2) is listed atom by atom, any other group once through its pseudo atom. In PHE
    // the pseudo atom of a pair is listed as well as its members.
    if (q::iael(a) > 0)
      listed = q::iaq(a) <= 0 || q::nqa(q::iaq(a)) == 2;
    else
      listed = !(q::nqa(a) == 2 && !txteq(q::rnam(q::iar(a)).str(), "PHE"));
    if (!listed) continue;
    // The statistics of the atom's pseudo atom, or the atom's own where the
    // library has none for the pseudo atom (a methylene, ring or NH2 group,
    // whose members the library describes one by one).
    auto library_index = [](int atom) {
      // The atom keeps its offset within the residue: atom 57 of a residue starting at 50 maps to
      // 207 if the library residue starts at 200. This relies on both holding their atoms in the
      // same order.
      const int b = q::irlib(q::iar(atom));
      return std::pair{atom + q::ifirat(b) - q::ifira(q::iar(atom)), b};
    };
    auto [index, b] = library_index(a);
    if (q::iaq(a) > 0) {
      const auto [pindex, pb] = library_index(q::iaq(a));
      if (q::cstab(1, pindex, pb) > 0.0) {
        index = pindex;
        b = pb;
      }
    }
    double shift = q::cstab(1, index, b);
    // The draw is uniform within one table width either side of the mean: mean 4.30, width 0.20
    // and a random number of 0.25 give 4.40.
    if (random >= 1) shift += (1.0 - 2.0 * ran1(q::iseed)) * q::cstab(2, index, b);
    // Drops atoms without statistics, and also a random draw that falls to zero or below.
    if (shift <= 0.0) continue;
    const std::string line = fmt_i(a, 6) + " " + fmt_f(shift, 7, 3) + fmt_f(0.0, 8, 3) + " " +
                             fmt_a(q::anam(a).str(), 5) + " " + fmt_i(q::iar(a), 3);
    out << trimr(line) << '\n';
  }
  whole.commit();
}

}  // namespace quarn::spectradata
