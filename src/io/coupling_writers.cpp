// Scalar-coupling, PCS and RDC restraint files in the form their readers
// take back.
//
// An atom is written as residue number (right-aligned in 4 columns), a
// blank, the residue name (5 columns; a further blank in coupling files)
// and the output atom name (5 columns). Restraints joined into a group end
// with "&". Tensors come first, as lines "number magnitude rhombicity
// residue" followed by the names of the origin and the X, Y and Z axis
// atoms when these are not A0, AX, AY and AZ.
//
// Deviations: residue numbers longer than four characters are written in
// full with a blank before them; a value too wide for its column is
// written in full instead of asterisks; the RDC tensor numbers count as
// missing whenever no tensor is stored.
#include "io/coupling_writers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "io/residue_ids.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Fixed-point number in w columns with d decimals, in full when too wide
// (in exponent form when that takes more than 18 columns); a blank before
// it when it fills its columns.
std::string fixed(double v, int w, int d) {
  std::string s = fmt_f(v, w, d);
  if (s.find('*') != std::string::npos) s = " " + fmt_f(v, 0, d);
  if (s.size() > 18) s = fmt_fw(v, w, d);
  return spaced(s);
}

std::string scientific(double v, int w, int d) {
  std::string s = fmt_es_lettered(v, w, d);
  if (s.find('*') != std::string::npos) s = " " + fmt_es(v, 0, d);
  return spaced(s);
}

void atom_field(std::string& line, int a, bool wide) {
  const int r = q::iar(a);
  append_field(line, right_field(q::rnum(r).str(), 4));
  line += " " + q::rnam(r).padded() + (wide ? " " : "");
  append_field(line, q::anamo(a).padded());
}

// " &" after a restraint when the next line written (the next selected
// restraint in store order) is a further member of its group. Unselected
// members in between are passed over; when no later member of the group is
// selected the group ends here, so that the reader does not join the next
// line, a restraint of another group, to it.
void group_mark(std::string& line, int k, int n, const Array<int>& ptr, const Array<bool>& sel) {
  line = std::string(trimr(line));
  for (int j = k + 1; j <= n && ptr(j) < 0; ++j) {
    if (sel(j)) {
      line += " &";
      return;
    }
  }
}

// Standard tensor line; empty when an atom of the tensor is not defined.
std::string tensor_line(long long number, double magnitude, double rhombicity, const Array2<int>& atoms, int t) {
  for (int i = 1; i <= 4; ++i) {
    if (atoms(i, t) <= 0) return {};
  }
  std::string line = fmt_col(number, 7) + scientific(magnitude, 11, 3) + fixed(rhombicity, 11, 3);
  append_field(line, right_field(q::rnum(q::iar(atoms(4, t))).str(), 8));
  const bool standard = q::anam(atoms(1, t)).str() == "AX" && q::anam(atoms(2, t)).str() == "AY" &&
                        q::anam(atoms(3, t)).str() == "AZ" && q::anam(atoms(4, t)).str() == "A0";
  if (!standard) {
    for (int i : {4, 1, 2, 3}) line += " " + std::string(trimr(q::anam(atoms(i, t)).str()));
  }
  return line;
}

// First four characters of the residue-number text of atom a.

}  // namespace

void putcco(std::ostream& out, bool karpluscurves, int& count) {
  count = 0;
  for (int k = 1; k <= q::ncco; ++k) {
    if (!q::ccosel(k)) continue;
    std::string line;
    atom_field(line, q::iccoa(1, k), true);
    atom_field(line, q::iccoa(2, k), true);
    line += fixed(q::cco(k), 8, 2) + fixed(q::tolcco(k), 8, 2);
    if (q::weicco(k) != 1.0 || karpluscurves) line = std::string(trimr(line)) + scientific(q::weicco(k), 10, 2);
    if (karpluscurves) {
      line = std::string(trimr(line));
      for (int c = 1; c <= 3; ++c) line += fixed(q::ckar(c, k), 8, 3);
    }
    group_mark(line, k, q::ncco, q::incco, q::ccosel);
    out << line << '\n';
    ++count;
  }
}

void putpcs(std::ostream& out, int& count) {
  count = 0;
  out << "#Sample  Magnitude Rhombicity Residue\n";
  for (int t = 1; t <= q::npten; ++t) {
    const std::string line = tensor_line(q::ipgrp(t), q::pcsmag(t), q::pcsrho(t), q::iptena, t);
    if (!line.empty()) out << line << '\n';
  }
  out << "#      Atom         PCS   Error    Weight Sample\n";
  for (int k = 1; k <= q::npcs; ++k) {
    if (!q::pcssel(k)) continue;
    std::string line;
    atom_field(line, q::ipcsa(k), false);
    line += fixed(q::pcs(k), 8, 3) + fixed(q::tolpcs(k), 8, 3) + scientific(q::weipcs(k), 10, 2) +
            fmt_col(q::ipcst(k), 7);
    group_mark(line, k, q::npcs, q::inpcs, q::pcssel);
    out << line << '\n';
    ++count;
  }
}

void putrdc(std::ostream& out, bool xplor, int& count) {
  count = 0;
  const bool numbers = q::nrten > 0 && q::irten.allocated();
  // Tensor number under which restraint k's tensor is written.
  auto number = [&](int k) {
    const int t = q::irdct(k);
    if (!numbers) return 1;
    return t >= 1 && t <= q::nrten ? q::irten(t) : t;
  };
  if (xplor) {
    if (!numbers) wrnmsg("No tensor parameter available");
    for (int k = 1; k <= q::nrdc; ++k) {
      if (!q::rdcsel(k)) continue;
      const int t = q::irdct(k);
      const int origin = numbers && t >= 1 && t <= q::nrten ? q::irtena(4, t) : 0;
      // The selections name the chain (segid) as those of distance and
      // angle restraints do. The two atoms share a line: the reader drops
      // a statement whose lines so far end with five selections.
      const int tres = origin >= 1 && origin <= q::na ? q::iar(origin) : 0;
      out << "assign " << xplor_selection(tres, "OO") << '\n';
      for (const char* axis : {"Z", "X", "Y"}) out << "       " << xplor_selection(tres, axis) << '\n';
      out << "       " << xplor_atom(q::irdca(1, k)) << ' ' << xplor_atom(q::irdca(2, k))
          << fixed(q::rdc(k), 9, 3) << fixed(q::tolrdc(k), 9, 3) << fixed(q::tolrdc(k), 9, 3) << "\n\n";
      ++count;
    }
    return;
  }
  out << "#Tensor  Magnitude Rhombicity Residue\n";
  std::vector<bool> has_line(static_cast<std::size_t>(std::max(q::nrten, 0)) + 1, false);
  bool lines = false;
  for (int t = 1; t <= q::nrten; ++t) {
    const std::string line = tensor_line(q::irten(t), q::rdcmag(t), q::rdcrho(t), q::irtena, t);
    if (line.empty()) continue;
    out << line << '\n';
    has_line[static_cast<std::size_t>(t)] = lines = true;
  }
  out << "#First atom    Second atom         RDC   Error    Weight Tensor    Scale\n";
  if (!numbers) wrnmsg("No tensor parameter available");
  // A tensor without tensor atoms (one read from a NEF frame that names no
  // tensor residue) has no tensor line. The reader takes couplings of
  // tensor 1 back without one only when the file has no tensor lines at
  // all; otherwise they would not read back, so say so for each such
  // tensor that selected couplings refer to.
  for (int t = 1; numbers && t <= q::nrten; ++t) {
    if (has_line[static_cast<std::size_t>(t)] || (!lines && q::irten(t) == 1)) continue;
    for (int k = 1; k <= q::nrdc; ++k) {
      if (q::rdcsel(k) && q::irdct(k) == t) {
        wrnmsg("Tensor " + intp(q::irten(t)) + " has no tensor atoms and no line in the file: its couplings do not read back.");
        break;
      }
    }
  }
  for (int k = 1; k <= q::nrdc; ++k) {
    if (!q::rdcsel(k)) continue;
    // The pair in the order the reader keeps (sorta), so that the file reads
    // back and is written again unchanged.
    int a1 = q::irdca(1, k), a2 = q::irdca(2, k);
    sorta(a1, a2);
    std::string line;
    atom_field(line, a1, false);
    atom_field(line, a2, false);
    line += fixed(q::rdc(k), 8, 3) + fixed(q::tolrdc(k), 8, 3) + scientific(q::weirdc(k), 10, 2) +
            fmt_col(number(k), 7) + fixed(q::rdcsca(k), 9, 4);
    group_mark(line, k, q::nrdc, q::inrdc, q::rdcsel);
    out << line << '\n';
    ++count;
  }
}

}  // namespace quarn
