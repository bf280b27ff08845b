// Debugging aids of the hydrogen-bond term: the structure model with H-bond
// markers as a PDB file, the dihedral-angle consistency check and the
// gradient check (see hbond_module.h). No command calls them; the gradient
// check behind them and "hydphopot check" is contact_chkgrad.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "restraints/contact_frame.h"
#include "restraints/contact_pdb.h"
#include "restraints/hbond_module.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/text_utils.h"

namespace quarn::hbond_module {

namespace qd = quarndata;

namespace {

void write_record(std::ostream& out, int& serial, std::string_view name, int atom,
                  const contact_pdb::AtomFields& f) {
  out << trimr(contact_pdb::writepdbatom_tostring(serial, name, contact_pdb::atom_point(atom), f)) << '\n';
  ++serial;
}

// The pair of marker records "O" at atom acc and "N" at atom base.
void write_markers(std::ostream& out, int& serial, int acc, int base) {
  contact_pdb::AtomFields f;
  f.resname = "HBD";
  f.resnum = "1";
  f.value = 1.0;
  write_record(out, serial, "O", acc, f);
  write_record(out, serial, "N", base, f);
}

}  // namespace

void writestructuretopdb_tounit(std::ostream& out, std::optional<int> model) {
  if (model) out << "MODEL " << fmt_i(*model, 8) << '\n';
  int serial = 1;
  for (int a = 1; a <= qd::na; ++a) {
    if (qd::iael(a) < 1) continue;
    contact_pdb::AtomFields f;
    const int r = qd::iar(a);
    f.resname = std::string(trimr(qd::rnam(r).str()));
    f.resnum = std::string(qd::rnum(r).str()).substr(0, 5);
    f.value = 0.0;
    write_record(out, serial, contact_pdb::atom_name(a), a, f);
  }
  for (int e = 1; e <= hbondlistlength; ++e) write_markers(out, serial, hbondlist(e).iacceptor, hbondlist(e).idonorbase);
  // At least one marker pair per residue, the spare ones at atom 1.
  for (int k = hbondlistlength; k < qd::nr; ++k) write_markers(out, serial, 1, 1);
  if (model) out << "ENDMDL\n";
}

bool writestructuretopdb_topath(const std::string& path, std::optional<int> model) {
  chknam(path);
  return write_whole_file(
      path, [&](std::ofstream& out) { writestructuretopdb_tounit(out, model); },
      [&] { errmsg("Could not write H-bond info to file " + strq(path) + "."); });
}

void check() {
  if (!writestructuretopdb_topath("huhu.pdb")) return;
  std::string text;
  // Only as many records as there are dihedral angles have a name to test.
  for (int e = 1; e <= std::min(hbondlistlength, qd::nd); ++e) {
    if (pad(qd::dnam(e).str(), 4).substr(0, 4) != "PHI ") continue;
    const hbondentry& h = hbondlist(e);
    // The record's first atom is not kept by the lists: the acceptor's
    // base atom stands in for it.
    const int a1 = h.iatom0 > 0 ? h.iatom0 : acceptoratoms(1, h.accindex);
    double alpha2 = 0.0, alpha3 = 0.0;
    const double fromatoms = calculatedihydralanglefromatoms(a1, h.iacceptor, h.idonor, h.idonorbase, alpha2, alpha3);
    const auto dist = [](int a, int b) {
      double s = 0.0;
      for (int l = 1; l <= 3; ++l) s += (qd::coo(l, a) - qd::coo(l, b)) * (qd::coo(l, a) - qd::coo(l, b));
      return std::sqrt(s);
    };
    const double fromdist =
        calculatedihydralanglefromdist(dist(a1, h.iacceptor), dist(h.idonor, h.idonorbase), dist(h.iacceptor, h.idonor),
                                       dist(a1, h.idonorbase), alpha2, alpha3);
    text += "angle" + fmt_f(fromdist * kDegree, 8, 2) + fmt_f(fromatoms * kDegree, 8, 2) + '\n';
  }
  putraw(text);
}

void mychkgrad() { contact_chkgrad(); }

}  // namespace quarn::hbond_module
