#include "io/csa_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/restraint_lines.h"
#include "molecule/lookup.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::csa_module {

namespace q = quarndata;
namespace rl = restraint_lines;

namespace {

constexpr int kMaxWords = 15;

struct Tensor {
  double magnitude = 0.0;
  double rhombicity = 0.0;
  std::array<int, 4> atoms{};  // x, y, z axis atoms, origin
};

bool letter(std::string_view w) {
  return !w.empty() && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= 'A' && w[0] <= 'Z'));
}

// True when the three atoms lie on one line in the current structure (a
// frame without a normal). Undefined coordinates are not judged.
bool collinear(int a, int b, int c) {
  for (int x : {a, b, c})
    if (!q::atom_defined(x)) return false;
  const Vec3 u = acoor(b, 0), v = acoor(c, 0), o = acoor(a, 0);
  const Vec3 d1{u[0] - o[0], u[1] - o[1], u[2] - o[2]}, d2{v[0] - o[0], v[1] - o[1], v[2] - o[2]};
  const Vec3 n = cross(d1, d2);
  const double s = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  const double l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
  const double l2 = std::sqrt(d2[0] * d2[0] + d2[1] * d2[1] + d2[2] * d2[2]);
  return !(s > 1.0e-6 * l1 * l2);
}

// Residue-number text of atom a, right-aligned in at least w columns.
std::string residue_field(int a, int w) {
  const std::string t(trimr(q::rnum(q::iar(a)).str()));
  return std::string(static_cast<std::size_t>(std::max(0, w - static_cast<int>(t.size()))), ' ') + t;
}

}  // namespace

void alocsa(int n, int extra) {
  // Restraints appended one at a time grow the arrays by half their size.
  if (extra > 0) extra = growth_room(n, extra);
  ialo2(q::icsaa, 3, n, 0, extra);
  ralo(q::csa, n, extra);
  ralo(q::tolcsa, n, extra);
  ralo(q::weicsa, n, extra);
  ialo(q::icsat, n, extra);
  lalo(q::csasel, n, extra);
}

void copcsa(int i, int j) {
  if (i == j) return;
  for (int k = 1; k <= 3; ++k) q::icsaa(k, j) = q::icsaa(k, i);
  q::csa(j) = q::csa(i);
  q::tolcsa(j) = q::tolcsa(i);
  q::weicsa(j) = q::weicsa(i);
  q::icsat(j) = q::icsat(i);
  q::csasel(j) = q::csasel(i);
}

void readerror(int line, const char* text) { rl::read_error(line, text); }

void getcsa(std::istream& in, int mode, bool append) {
  const int start = q::ncsa;
  int c = start;
  int m = 0;
  std::array<Tensor, max_tensor + 1> table{};
  if (append) {
    m = std::min(q::ntensor, max_tensor);
    for (int t = 1; t <= m; ++t) {
      table[static_cast<std::size_t>(t)].magnitude = q::csamag(t);
      table[static_cast<std::size_t>(t)].rhombicity = q::csarho(t);
      for (int k = 1; k <= 4; ++k) table[static_cast<std::size_t>(t)].atoms[static_cast<std::size_t>(k - 1)] = q::tenatoms(k, t);
    }
  }
  bool failed = false;
  bool any = false;  // a tensor or restraint line of the file seen
  Array<Str<20>> w(1, kMaxWords);
  std::string raw;
  int count = 0, nw = 0;
  const auto unreadable = [&] {
    readerror(count, raw.c_str());
    failed = true;
  };
  while (!failed && rl::next_words(in, raw, count, w, nw, kMaxWords)) {
    if (rl::number_cut(raw, nw)) {
      unreadable();
      break;
    }
    if (nw == 8 && letter(w(5).str()) && letter(w(6).str()) && letter(w(7).str()) && letter(w(8).str())) {
      any = true;
      const auto t = list_read_i(w(1).str());
      if (!t) {
        unreadable();
        break;
      }
      if (*t < 1) break;
      if (*t > max_tensor) {
        const auto text = [&] { return "Illegal tensor number " + intp(static_cast<int>(*t)) + "."; };
        if (rl::reject(text, mode, count, raw)) break;
        continue;
      }
      const int n = static_cast<int>(*t);
      const int m0 = m;
      m = std::max(m, n);
      Tensor& e = table[static_cast<std::size_t>(n)];
      const auto mag = list_read_r(w(2).str()), rho = list_read_r(w(3).str());
      if (!mag || !rho || !std::isfinite(*mag) || !std::isfinite(*rho)) {
        unreadable();
        break;
      }
      e.magnitude = *mag;
      e.rhombicity = *rho;
      const int r = iresid(w(4).str(), "*", mode);
      if (haverr()) break;
      if (r == 0) continue;
      const int word[4] = {6, 7, 8, 5};
      for (int k = 0; k < 4 && !haverr(); ++k) e.atoms[static_cast<std::size_t>(k)] = iatom(w(word[k]).str(), r, mode);
      if (haverr() || std::find(e.atoms.begin(), e.atoms.end(), 0) != e.atoms.end()) break;
      for (int k = m0 + 1; k < n; ++k) table[static_cast<std::size_t>(k)].atoms = {0, 0, 0, 0};
      continue;
    }
    // A line of another form ends the reading; as the first line it is a
    // file of another kind, which must not empty the restraints present.
    if (nw < 11) {
      if (!any) unreadable();
      break;
    }
    any = true;
    const int n = c + 1;
    alocsa(n, 1000);
    bool missing = false;
    for (int k = 1; k <= 3 && !missing; ++k) {
      q::icsaa(k, n) = rl::atom_at(w, 3 * k - 2, mode);
      if (haverr()) break;
      if (q::icsaa(k, n) == 0) missing = true;
    }
    if (haverr()) break;
    if (missing) continue;
    bool skip = false, stop = false;
    for (int k = 2; k <= 3 && !skip && !stop; ++k) {
      if (!vardis(q::icsaa(1, n), q::icsaa(k, n))) continue;
      const auto text = [&] {
        return "Atoms " + strp(adesc(q::icsaa(1, n))) + " and " + strp(adesc(q::icsaa(k, n))) +
               " are not rigidly connected.";
      };
      if (rl::reject(text, mode, count, raw)) {
        stop = true;
      } else {
        skip = true;
      }
    }
    if (stop) break;
    if (skip) continue;
    if (collinear(q::icsaa(1, n), q::icsaa(2, n), q::icsaa(3, n))) {
      const auto text = [&] {
        return "Atoms " + strp(adesc(q::icsaa(1, n))) + ", " + strp(adesc(q::icsaa(2, n))) + " and " +
               strp(adesc(q::icsaa(3, n))) + " lie on one line.";
      };
      if (rl::reject(text, mode, count, raw)) break;
      continue;
    }
    const auto value = list_read_r(w(10).str()), tol = list_read_r(w(11).str());
    if (!value || !tol || !std::isfinite(*value) || !std::isfinite(*tol)) {
      unreadable();
      break;
    }
    q::csa(n) = *value;
    q::tolcsa(n) = *tol;
    q::weicsa(n) = 1.0;
    if (nw >= 12) {
      const auto v = list_read_r(w(12).str());
      if (!v || !std::isfinite(*v)) {
        unreadable();
        break;
      }
      q::weicsa(n) = *v;
    }
    long long t = 1;
    if (nw >= 13) {
      const auto v = list_read_i(w(13).str());
      if (!v) {
        unreadable();
        break;
      }
      t = *v;
    }
    // The tensor of a restraint must be one of the file (or, when
    // appending, of those present) with its atoms set, named or not.
    if (t < 1 || t > m || table[static_cast<std::size_t>(t)].atoms[3] == 0) {
      const auto text = [&] { return "Illegal tensor number " + intp(static_cast<int>(t)) + "."; };
      if (rl::reject(text, mode, count, raw)) break;
      continue;
    }
    q::icsat(n) = static_cast<int>(t);
    q::csasel(n) = true;
    c = n;
  }
  if (!failed) {
    q::ncsa = c;
    q::ntensor = m;
    if (!q::csamag.allocated() || q::csamag.size() < m) {
      ralo(q::csamag, m, 0);
      ralo(q::csarho, m, 0);
      ialo2(q::tenatoms, 4, m, 0, 0);
    }
    for (int t = 1; t <= m; ++t) {
      const Tensor& e = table[static_cast<std::size_t>(t)];
      q::csamag(t) = e.magnitude;
      q::csarho(t) = e.rhombicity;
      for (int k = 1; k <= 4; ++k) q::tenatoms(k, t) = e.atoms[static_cast<std::size_t>(k - 1)];
    }
  } else {
    q::ncsa = start;
  }
  alocsa(q::ncsa, 0);
}

void putcsa(std::ostream& out, int& count) {
  count = 0;
  // Only a tensor with its four atoms can be named in the file: the reader
  // ends at a tensor line it cannot read, losing what follows. (A tensor
  // keeps unset atoms when its line was read with unknown=warning.)
  const auto whole = [](int t) {
    if (t < 1 || t > q::ntensor) return false;
    for (int k = 1; k <= 4; ++k)
      if (q::tenatoms(k, t) <= 0) return false;
    return true;
  };
  out << "#Tensor Magnitude Rhombicity Residue  Origin X-axis Y-axis Z-axis\n";
  for (int t = 1; t <= q::ntensor; ++t) {
    if (!whole(t)) continue;
    const int o = q::tenatoms(4, t);
    std::string line =
        fmt_col(t, 7) + spaced(fmt_fw(q::csamag(t), 10, 3)) + spaced(fmt_fw(q::csarho(t), 11, 3)) + " " + residue_field(o, 7);
    for (int k : {4, 1, 2, 3}) line += " " + std::string(trimr(q::anamo(q::tenatoms(k, t)).str()));
    out << line << '\n';
  }
  int left_out = 0;
  out << "#  CSA atom              First atom              Second atom             CSA   Error    Weight Tensor\n";
  for (int i = 1; i <= q::ncsa; ++i) {
    if (!q::csasel(i)) continue;
    std::string line;
    for (int k = 1; k <= 3; ++k) {
      const int a = q::icsaa(k, i);
      if (k > 1) line += " ";
      line += residue_field(a, 4) + " " + left_field(trimr(q::rnam(q::iar(a)).str()), 5) + " " + left_field(trimr(q::anamo(a).str()), 5);
    }
    // A restraint of tensor 1 where the file names no tensor 1 goes without
    // its tensor number, which the reader then takes as 1 unchecked; one of
    // another tensor the file cannot name is left out.
    const int t = q::icsat(i);
    if (!whole(t) && t != 1) {
      ++left_out;
      continue;
    }
    line += spaced(fmt_fw(q::csa(i), 8, 3)) + spaced(fmt_fw(q::tolcsa(i), 8, 3)) + spaced(fmt_es(q::weicsa(i), 10, 2));
    if (whole(t)) line += fmt_col(t, 7);
    out << trimr(line) << '\n';
    ++count;
  }
  if (left_out > 0)
    wrnmsg(plural(left_out, "CSA restraint") + " of tensors without all their atoms left out.");
}

}  // namespace quarn::csa_module
