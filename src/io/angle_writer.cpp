// Writer of dihedral-angle value files.
//
// Each conformer starts with its header line; then per residue the residue
// number (right-aligned to the widest number), the residue name and up to
// four angles per line as name (5 columns) and value in degrees (F9.3);
// further angles go on continuation lines aligned under the first.
#include "io/angle_writer.h"

#include <algorithm>
#include <vector>

#include "analysis/structure_copy.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "support/constants.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;

namespace {

bool usable(int a) {
  if (a < 1 || a > qd::na) return false;
  return qd::atom_defined(a) && qd::asel(a);
}

}  // namespace

std::string angle_header(double f) { return "# Structure from QUARN, f =" + fmt_es(f, 12, 5); }

void putang(std::ostream& out, std::string_view header, bool fixed, bool selected) {
  if (!trimr(header).empty()) out << trimr(header) << '\n';
  std::size_t w = 0;
  for (int r = 1; r <= qd::nr; ++r) w = std::max(w, trimr(qd::rnum(r).str()).size());
  const int width = static_cast<int>(w);
  for (int r = 1; r <= qd::nr; ++r) {
    std::vector<int> chosen;
    for (int p = qd::ifird(r); p < qd::ifird(r + 1); ++p) {
      const int d = qd::idord(p);
      if (!fixed && d > qd::ndfree) continue;
      if (selected) {
        bool ok = true;
        for (int k = 1; k <= 4; ++k) ok = ok && usable(qd::ida(k, d));
        if (!ok) continue;
      }
      chosen.push_back(d);
    }
    if (chosen.empty()) continue;
    std::string line = fmt_a(trimr(qd::rnum(r).str()), width) + " " + qd::rnam(r).padded();
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      if (k > 0 && k % 4 == 0) {
        out << line << '\n';
        line = std::string(w + 6, ' ');
      }
      const int d = chosen[k];
      line += " " + qd::dnam(d).padded() + fmt_f(angmod(qd::dval(d)) * kDegree, 9, 3);
    }
    out << line << '\n';
  }
}

void wrtang(std::ostream& out, bool all, bool fixed, bool selected) {
  if (!all) {
    putang(out, angle_header(qd::tf), fixed, selected);
    return;
  }
  CurrentStructureKept kept;
  stswap();
  for (int k = 1; k <= qd::nsstr; ++k) {
    copstr(qd::isstr(k), 0);
    putang(out, angle_header(qd::tf), fixed, selected);
  }
  stswap();
}

}  // namespace quarn
