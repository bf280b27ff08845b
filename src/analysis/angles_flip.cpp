// Flipping of symmetric groups to a common orientation over the selected
// structures.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/angles_command.h"
#include "analysis/structure_copy.h"
#include "calc/coordinates.h"
#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

Vec3 position(int i, int s) {
  const int c = q::na * s + i;
  return {q::coo(1, c), q::coo(2, c), q::coo(3, c)};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Does the bond of angle c lie on the axis u through p (slot 0)?
bool on_axis(int c, const Vec3& p, const Vec3& u) {
  for (int j = 2; j <= 3; ++j) {
    const Vec3 v = minus(position(q::ida(j, c), 0), p);
    const double uv = dot(u, v);
    if (widen(0.999f) * dot(v, v) > uv * uv) return false;
  }
  return true;
}

// Unit atoms of angle a and the partner of each (an index into units) under
// a 180-degree turn about the axis u through p; false when they do not pair.
bool partners(int a, const Vec3& p, const Vec3& u, std::vector<int>& units,
              std::vector<int>& partner) {
  units.clear();
  const int last = std::min(q::na, q::lda(a));
  for (int i = q::ida(3, a) + 1; i <= last; ++i)
    if (q::iaunit(i) == a) units.push_back(i);
  partner.assign(units.size(), -1);
  const double tol = widen(0.001f);
  for (std::size_t j = 0; j < units.size(); ++j) {
    const Vec3 x = position(units[j], 0);
    const double t = dot(u, minus(x, p));
    Vec3 y;
    for (int d = 0; d < 3; ++d) y[d] = 2.0 * (p[d] + t * u[d]) - x[d];
    for (std::size_t k = 0; k < units.size(); ++k) {
      const Vec3 w = minus(position(units[k], 0), y);
      if (dot(w, w) < tol) partner[j] = static_cast<int>(k);
    }
    if (partner[j] < 0) return false;
  }
  for (std::size_t j = 0; j < units.size(); ++j)
    if (partner[static_cast<std::size_t>(partner[j])] != static_cast<int>(j)) return false;
  return true;
}

}  // namespace

void flip(const Array<bool>& sel) {
  const int styp = q::i0styp;
  stswap();
  q::i0styp = 1;
  gener();
  Array<int> height(1, std::max(q::ndfree, 1));
  for (int a = 1; a <= q::ndfree; ++a) height(a) = 0;
  for (int a = q::ndfree; a >= 1; --a) {
    const int p = q::iprev(a);
    if (p >= 1) height(p) = std::max(height(p), height(a) + 1);
  }
  const int n = q::nsstr;
  Array<double> x(1, std::max(n, 1)), old(1, std::max(n, 1));
  Array<int> icl(1, std::max(n, 1)), at(1, std::max(n, 1));
  std::vector<int> units, partner;
  int treated = 0;
  for (int a = 1; a <= q::ndfree; ++a) {
    if (!sel(a) || height(a) > 1) continue;
    const Vec3 p = position(q::ida(2, a), 0);
    const Vec3 u = unit(minus(position(q::ida(3, a), 0), p));
    int child = 0;
    if (height(a) == 1) {
      for (int c = a + 1; c <= q::ndfree && child == 0; ++c)
        if (q::iprev(c) == a) child = c;
      if (child == 0 || !on_axis(child, p, u)) continue;
      height(child) = 99;
    }
    if (!partners(a, p, u, units, partner)) continue;
    ++treated;
    // The structures in which the angle has a value take part; at(k): the
    // position of value k in the selection.
    int nx = 0;
    for (int s = 1; s <= n; ++s) {
      if (!angle_defined(a, q::isstr(s))) continue;
      ++nx;
      old(nx) = x(nx) = angwrap(q::dval(q::nd * q::isstr(s) + a));
      at(nx) = s;
    }
    if (nx <= 0) continue;
    double mean = 0, sd = 0, mean1 = 0, mean2 = 0, sd12 = 0;
    angave(x, nx, mean, sd, mean1, mean2, sd12, icl, true);
    for (int i = 1; i <= nx; ++i) {
      if (std::fabs(x(i) - old(i)) <= widen(0.01f)) continue;
      const int v = q::isstr(at(i));
      for (std::size_t j = 0; j < units.size(); ++j) {
        const std::size_t k = static_cast<std::size_t>(partner[j]);
        if (k <= j) continue;
        const int cj = q::na * v + units[j], ck = q::na * v + units[k];
        for (int d = 1; d <= 3; ++d) std::swap(q::coo(d, cj), q::coo(d, ck));
      }
      // A rigid structure takes the values from its coordinates; an angle
      // that an exchange leaves without an atom is held as 0, as the
      // coordinate reader holds it.
      const auto measured = [v](int angle) { return angle_defined(angle, v) ? calang(angle, v) : 0.0; };
      q::dval(q::nd * v + a) = q::istyp(v) == 1 ? x(i) : measured(a);
      putlin(4, std::string(trimr(ddescr(a))) + " flipped in structure " + intp(v) + ".");
      if (child > 0) {
        double& c = q::dval(q::nd * v + child);
        if (q::istyp(v) == 1) {
          c += kPi;
          if (c > kPi) c -= 2.0 * kPi;
        } else {
          c = measured(child);
        }
        putlin(4, std::string(trimr(ddescr(child))) + " compensated in structure " + intp(v) + ".");
      }
    }
  }
  putlin(2, intp(treated) + " angles flipped in " + plural(n, "structure") + ".");
  stswap();
  q::i0styp = styp;
}

}  // namespace quarn
