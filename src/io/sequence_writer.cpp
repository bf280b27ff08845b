// Writer of sequence files.
//
// Residue line: the name left-aligned in 5 columns, the residue-number text
// right-aligned in the next 5. Link line: "link", then the first atom's
// output name and residue number, then the second's. Deviation from the
// plain column layout: a name or residue number that does not fit its 5
// columns is written in full, with a blank between the two, so that the
// line reads back unchanged.
//
// Linker residues (molecule/linkers.h) are written like every other
// residue: a sequence file is the molecule of the calculation, read back
// as it is (read seq puts no linkers in), so it keeps the linkers and
// tensor residues of the molecule, their number (read nef linkers=) and
// place included.
#include "io/sequence_writer.h"

#include <string>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;

namespace {

std::string residue_line(const std::string& name, std::string_view number) {
  std::string left = name.size() < 5 ? pad(name, 5) : name;
  std::string right = number.size() <= 5 ? fmt_a(number, 5) : std::string(number);
  if (!left.empty() && left.back() != ' ' && !right.empty() && right.front() != ' ') left += ' ';
  return std::string(trimr(left + right));
}

}  // namespace

void putseq(std::ostream& out, bool pure) {
  for (int i = 1; i <= qd::nr; ++i) {
    std::string name(trimr(qd::rnam(i).str()));
    if (!pure && qd::cis.allocated() && qd::cis(i)) name = "c" + name;
    out << residue_line(name, trimr(qd::rnum(i).str())) << '\n';
  }
  if (pure || qd::nlink0 <= 0) return;
  out << '\n';
  for (int k = 1; k <= qd::nlink0; ++k) {
    const int a = qd::ialink(1, k);
    const int b = qd::ialink(2, k);
    out << "link " << trimr(qd::anamo(a).str()) << ' ' << trimr(qd::rnum(qd::iar(a)).str()) << ' '
        << trimr(qd::anamo(b).str()) << ' ' << trimr(qd::rnum(qd::iar(b)).str()) << '\n';
  }
}

}  // namespace quarn
