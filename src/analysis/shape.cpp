#include "analysis/shape.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/linalg.h"

namespace quarn {

namespace q = quarndata;

namespace {

int count_flagged(const Array<bool>& flags) {
  int n = 0;
  for (int a = 1; a <= q::na; ++a)
    if (flags(a)) ++n;
  return n;
}

bool defined(long column) { return q::atom_defined(column); }

// Whether there is something to measure: a warning when no atom is
// flagged, an error when no structure is selected.
bool atoms_and_structures(const Array<bool>& flags) {
  if (count_flagged(flags) == 0) {
    wrnmsg("No atoms selected.");
    return false;
  }
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return false;
  }
  return true;
}

// Centre c of the flagged atoms with coordinates in structure s, summed and
// divided in the precision T of the measure; the number of those atoms (c
// is not divided when there are none).
template <class T>
int centroid(const Array<bool>& flags, int s, T (&c)[3]) {
  const long na = q::na;
  for (T& v : c) v = T(0);
  int n = 0;
  for (long a = 1; a <= na; ++a) {
    if (!flags(a) || !defined(na * s + a)) continue;
    for (int x = 0; x < 3; ++x) c[x] += static_cast<T>(q::coo(x + 1, na * s + a));
    ++n;
  }
  if (n > 0)
    for (T& v : c) v /= static_cast<T>(n);
  return n;
}

// Every flagged atom lacks coordinates in every selected structure (the
// linker residues of structures read from a file): nothing to measure, and
// the mean radius of an earlier command stays.
void no_positions() { wrnmsg("No selected atom has coordinates in the selected structures."); }

}  // namespace

void radius(const Array<bool>& flags) {
  if (!atoms_and_structures(flags)) return;
  const long na = q::na;
  double sum = 0.0, sum2 = 0.0;
  int nstr = 0;
  for (int k = 1; k <= q::nsstr; ++k) {
    const int s = q::isstr(k);
    double c[3];
    const int n = centroid(flags, s, c);
    if (n == 0) continue;
    double rg2 = 0.0;
    for (long a = 1; a <= na; ++a) {
      if (!flags(a) || !defined(na * s + a)) continue;
      for (int x = 0; x < 3; ++x) {
        const double d = q::coo(x + 1, na * s + a) - c[x];
        rg2 += d * d;
      }
    }
    rg2 /= n;
    const double rg = std::sqrt(rg2);
    putlin(4, "Radius of gyration of structure " + intp(s) + ":" + realf(rg, 7, 2) + " A");
    sum += rg;
    sum2 += rg2;
    ++nstr;
  }
  if (nstr == 0) {
    no_positions();
    return;
  }
  const double mean = sum / nstr;
  q::radgyr = mean;
  // Rounding can leave the variance a little below zero.
  const double spread = std::sqrt(std::max(0.0, sum2 / nstr - mean * mean));
  putlin(2, "Radius of gyration: " + realf(mean, 0, 2) + " +/- " + realf(spread, 0, 2) + " A");
}

void gyration_tensor(const Array<bool>& flags) {
  if (!atoms_and_structures(flags)) return;
  const long na = q::na;
  Array<float> k2(1, q::nsstr), b(1, q::nsstr), cyl(1, q::nsstr);
  int nstr = 0;
  for (int k = 1; k <= q::nsstr; ++k) {
    const int s = q::isstr(k);
    float c[3];
    const int n = centroid(flags, s, c);
    if (n == 0) continue;
    float t[3][3] = {};
    for (long a = 1; a <= na; ++a) {
      if (!flags(a) || !defined(na * s + a)) continue;
      float d[3];
      for (int x = 0; x < 3; ++x) d[x] = static_cast<float>(q::coo(x + 1, na * s + a)) - c[x];
      for (int x = 0; x < 3; ++x)
        for (int y = x; y < 3; ++y) t[x][y] += d[x] * d[y];
    }
    Array2<double> m(3, 3), v(3, 3);
    for (int x = 0; x < 3; ++x)
      for (int y = x; y < 3; ++y) m(x + 1, y + 1) = m(y + 1, x + 1) = t[x][y] / static_cast<float>(n);
    Array<double> ev(1, 3);
    int nrot = 0;
    jacobi(m, 3, 3, ev, v, nrot);
    // The tensor has no negative eigenvalue: one left by rounding (atoms on
    // a line or at one point) would give an acylindricity of -0.00.
    double l[3] = {std::max(0.0, ev(1)), std::max(0.0, ev(2)), std::max(0.0, ev(3))};
    std::sort(l, l + 3, [](double p, double r) { return std::fabs(p) > std::fabs(r); });
    ++nstr;
    b(nstr) = static_cast<float>(l[0] - (l[1] + l[2]) / 2.0);
    cyl(nstr) = static_cast<float>(l[1] - l[2]);
    const double tr = l[0] + l[1] + l[2];
    k2(nstr) = tr > 0.0 ? static_cast<float>((static_cast<double>(b(nstr)) * b(nstr) +
                                              0.75 * static_cast<double>(cyl(nstr)) * cyl(nstr)) /
                                             (tr * tr))
                        : 0.0f;
  }
  if (nstr == 0) {
    no_positions();
    return;
  }
  auto report = [nstr](std::string_view label, const Array<float>& x) {
    float mean = 0.0f;
    for (int i = 1; i <= nstr; ++i) mean += x(i);
    mean /= static_cast<float>(nstr);
    // The spread as for the radius: the standard deviation over the
    // structures.
    float dev = 0.0f;
    for (int i = 1; i <= nstr; ++i) dev += (x(i) - mean) * (x(i) - mean);
    putlin(2, std::string(label) + realf(mean, 0, 2) + " +/- " +
                  realf(std::sqrt(dev / static_cast<float>(nstr)), 0, 2));
  };
  report("Shape anisotropy: ", k2);
  report("Asphericity: ", b);
  report("Acylindricity: ", cyl);
}

}  // namespace quarn
