#include "restraints/contact_frame.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstddef>
#include <sstream>
#include <string>

#include "calc/coordinates.h"
#include "calc/descriptors.h"
#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;

namespace {

using Six = std::array<double, 6>;

inline const double* position(int a) { return &qd::coo(1, a); }

// Atom names in a selection are blank-separated words (commas separate
// residue numbers only): a name word with a comma, as in "O,H", matches no
// atom. When such a selection selects nothing the user learns why.
void warn_comma_names(const std::string& text, const Array<bool>& flags) {
  for (int a = 1; a <= qd::na; ++a) {
    if (flags(a)) return;
  }
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    if (!word.empty() && std::isalpha(static_cast<unsigned char>(word[0])) && word.find(',') != std::string::npos) {
      wrnmsg("Atom names in a selection are separated by blanks: " + strq(text) + " selects no atom.");
      return;
    }
  }
}

}  // namespace

void add_pair_term(std::vector<PairTerm>& pairs, int a1, int a2, double f) {
  const double* p = position(a1);
  const double* q = position(a2);
  PairTerm t;
  t.a1 = a1;
  t.a2 = a2;
  t.w = {f * (p[1] * q[2] - p[2] * q[1]), f * (p[2] * q[0] - p[0] * q[2]),
         f * (p[0] * q[1] - p[1] * q[0]), f * (p[0] - q[0]),
         f * (p[1] - q[1]),               f * (p[2] - q[2])};
  pairs.push_back(t);
}

void pairtorsgrad(const std::vector<PairTerm>& pairs, int npairs, Array<double>& g) {
  const int nf = qd::ndfree;
  // Units -1..ndfree: s[u + 1] is unit u (atoms outside the tree have -1);
  // the storage is kept between calls (one per gradient evaluation).
  static std::vector<Six> s;
  s.assign(static_cast<std::size_t>(nf) + 2, Six{});
  auto unit = [](int u) -> Six& { return s[static_cast<std::size_t>(u + 1)]; };
  for (int n = 0; n < npairs; ++n) {
    const PairTerm& t = pairs[static_cast<std::size_t>(n)];
    const int u1 = qd::iaunit(t.a1), u2 = qd::iaunit(t.a2);
    if (u1 == u2) continue;
    Six& p = unit(u1);
    Six& q = unit(u2);
#pragma GCC unroll 6
    for (std::size_t l = 0; l < 6; ++l) {
      p[l] += t.w[l];
      q[l] -= t.w[l];
    }
  }
  for (int i = nf; i >= 1; --i) {
    const Six& c = unit(i);
    Six& parent = unit(qd::iprev(i));
#pragma GCC unroll 6
    for (std::size_t l = 0; l < 6; ++l) parent[l] += c[l];
  }
  for (int i = 1; i <= nf; ++i) {
    const Six& v = unit(i);
    // A unit that no term reaches adds nothing (most of them: the terms are
    // few and local).
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0 && v[3] == 0.0 && v[4] == 0.0 && v[5] == 0.0) continue;
    const double* b = position(qd::ida(2, i));
    const double* c = position(qd::ida(3, i));
    const double e[3] = {b[0] - c[0], b[1] - c[1], b[2] - c[2]};
    const double exc[3] = {e[1] * c[2] - e[2] * c[1], e[2] * c[0] - e[0] * c[2],
                           e[0] * c[1] - e[1] * c[0]};
    // The axis is normalised by its length in these coordinates, as in the
    // other terms of the gradient (the stored inverse bond length comes from
    // the library and can differ in the last digits).
    const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    const double inv = len > 0.0 ? 1.0 / len : qd::dinvbl(i);
    g(i) += inv * (v[0] * e[0] + v[1] * e[1] + v[2] * e[2] + v[3] * exc[0] + v[4] * exc[1] +
                   v[5] * exc[2]);
  }
}

void contact_chkgrad() {
  const int nd = qd::nd;
  std::vector<double> saved(static_cast<std::size_t>(nd) + 1);
  for (int k = 1; k <= nd; ++k) saved[static_cast<std::size_t>(k)] = qd::dval(k);
  auto restore = [&] {
    for (int k = 1; k <= nd; ++k) qd::dval(k) = saved[static_cast<std::size_t>(k)];
  };
  inifcn(1);
  double f0 = 0.0;
  fcn(f0);
  Array<double> g;
  grad(g);
  if (haverr()) {
    restore();
    gener();
    return;
  }
  const double steps[3] = {widen(1e-7f), widen(1e-6f), widen(1e-5f)};
  for (int i = 1; i <= qd::ndfree; ++i) {
    double quotient[3];
    double largest = 0.0;
    for (int s = 0; s < 3; ++s) {
      restore();
      qd::dval(i) += steps[s];
      double f = 0.0;
      fcn(f);
      quotient[s] = (f - f0) / steps[s];
      largest = std::max(largest, std::fabs(g(i) - quotient[s]));
    }
    std::string text = pad(ddescr(i), 14);
    const std::string head = text.substr(0, 4);
    if (largest < widen(1e-6f) || (head != "PHI " && head != "PSI ")) continue;
    text += ' ' + fmt_f(g(i), 20, 10);
    for (int s = 0; s < 3; ++s) text += ' ' + fmt_f(quotient[s], 20, 10) + ' ' + fmt_f(g(i) - quotient[s], 20, 10);
    putlin(2, strp(text));
  }
  restore();
  // The coordinates follow the restored angles again.
  gener();
}

bool contact_make_atoms(Array<Str<1000>>& args, int& nargs, Array<bool>& flags) {
  params(args, nargs, "select=*=*");
  if (haverr()) return false;
  flags.allocate(1, std::max(quarndata::na, 1));
  if (havpar("select")) {
    getsel("select", 1, flags);
    if (haverr()) return false;
    warn_comma_names(std::string(trimr(getpar("select"))), flags);
    return true;
  }
  for (int a = 1; a <= quarndata::na; ++a) flags(a) = quarndata::asel(a);
  return true;
}

bool contact_write_path(Array<Str<1000>>& args, int& nargs, const std::string& fallback, std::string& path) {
  params(args, nargs, "path=*=" + fallback);
  if (haverr()) return false;
  path = std::string(trimr(getpar("path")));
  return !haverr();
}

}  // namespace quarn
