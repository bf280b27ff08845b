#include "peaks/peak_checks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "molecule/descriptors.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Shifts at or above this value are the "no shift" marker.
constexpr double kNoShift = 900.0;
constexpr double kUnbounded = 1.0e10;

// True when atom a has a shift in the shift list of peak list l.
bool has_shift(int a, int l) { return a >= 1 && q::iprot(a, l) > 0 && q::shift(a, l) < kNoShift; }

int list_dims(int e) { return q::ndim(q::ipkl(e)); }

}  // namespace

int drop_marked_peaks(const Array<bool>& marked) {
  const int n = q::npeaks;
  int kept = 0;
  bool keep = true;
  for (int e = 1; e <= n; ++e) {
    if (q::inpk(e) > 0) keep = !marked(e);
    if (keep) coppik(e, ++kept);
  }
  alopik(kept, 0);
  q::npeaks = kept;
  return n - kept;
}

namespace {

// Half-widths per dimension from the window text (-1: the tolerance);
// false when an item cannot be read.
bool window_widths(std::string_view text, double (&w)[8]) {
  std::string rest(trim(text));
  std::string item;
  for (double& x : w) {
    const std::size_t comma = rest.find(',');
    if (comma != std::string::npos) {
      item = std::string(trim(rest.substr(0, comma)));
      rest = rest.substr(comma + 1);
    } else {
      item = std::string(trim(rest));
    }
    if (item.empty()) {
      x = -1.0;
    } else if (item == "*") {
      x = kUnbounded;
    } else {
      const std::optional<double> v = list_read_r(item);
      if (!v) return false;
      x = *v;
    }
  }
  return true;
}

}  // namespace

int dimension_atom(int e, int d) {
  int a = 0;
  if (d == 1 || d == 2) {
    a = q::ipa(d, e);
  } else if (d == 3 || d == 4) {
    const int p = q::ipa(d == 3 ? 2 : 1, e);
    a = p >= 1 ? q::iah(p) : 0;
  }
  return a >= 1 && a <= q::na ? a : 0;
}

void pikfit(const Array<bool>& flags, int low, int high) {
  putlin(2, "Deviations from chemical shift list:");
  putlin(2, "Dim  Peaks   Median Average Maximum    RMSD  Number Tolerance");
  const int n = q::npeaks;
  Array<double> x(1, std::max(n, 1));
  Array<int> perm(1, std::max(n, 1));
  for (int d = 1; d <= 8; ++d) {
    int m = 0, over = 0;
    double sum = 0.0, sum2 = 0.0, amax = 0.0, tmin = 0.0;
    for (int e = 1; e <= n; ++e) {
      if (!flags(e) || list_dims(e) < d) continue;
      const int a = dimension_atom(e, d);
      const int l = q::ipkl(e);
      if (!has_shift(a, l)) continue;
      const double dev = q::ppm(d, e) - q::shift(a, l);
      const double t = std::max({q::tolppm(d), q::tolpkl(d, l), q::dshift(a, l)});
      x(++m) = dev;
      sum += dev;
      sum2 += dev * dev;
      amax = std::max(amax, std::fabs(dev));
      if (std::fabs(dev) > t) ++over;
      tmin = m == 1 ? t : std::min(tmin, t);
    }
    if (m == 0) continue;
    rsort(x, perm, m, 0);
    const double median = m % 2 == 1 ? x(m / 2 + 1) : 0.5 * (x(m / 2) + x(m / 2 + 1));
    putlin(2, intn(d, 2) + intn(m, 8) + realf(median, 9, 3) + realf(sum / m, 8, 3) +
                  realf(amax, 8, 3) + realf(std::sqrt(sum2 / m), 8, 3) + intn(over, 8) +
                  realf(tmin, 10, 3));
    if (d >= low && d <= high)
      for (int e = 1; e <= n; ++e)
        if (flags(e)) q::ppm(d, e) -= median;
  }
}

void pikdev(const Array<bool>& flags) {
  putlin(2, "  Peak Dim Deviation Atom  Residue");
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    for (int d = 1; d <= q::ndim(l); ++d) {
      const int a = dimension_atom(e, d);
      if (!has_shift(a, l)) continue;
      const double x = q::ppm(d, e) - q::shift(a, l);
      const double t = std::max(q::tolppm(d), q::tolpkl(d, l));
      if (std::fabs(x) <= t) continue;
      ++c;
      putlin(3, intn(q::npk(e), 6) + intn(d, 3) + realf(x, 9, 3) + "   " + strp(trimr(adescr(a))));
    }
  }
  putlin(2, intp(c) + " deviations larger than tolerance.");
}

void pikali(const Array<bool>& flags) {
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    bool set = false;
    for (int d = 1; d <= q::ndim(l); ++d) {
      const int a = dimension_atom(e, d);
      if (!has_shift(a, l)) continue;
      q::ppm(d, e) = q::shift(a, l);
      set = true;
    }
    if (set) ++c;
  }
  putlin(2, "Position of " + plural(c, "peak") + " aligned.");
}

void pikpro(const Array<bool>& flags) {
  Array<int> code(1, std::max(q::npkl, 1));
  for (int l = 1; l <= q::npkl; ++l) code(l) = q::ipel(1, l);
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int l = q::ipkl(e);
    if (q::ndim(l) != 3 || q::ipel(1, l) < 2) continue;
    code(l) = 1;
    const int a = q::ipa(1, e);
    if (a < 1) continue;
    // The pseudo atom of the residue bound to a that stands for the fewest
    // atoms, else the first bonded hydrogen.
    int h = 0;
    const int r = q::iar(a);
    for (int k = q::ifira(r); k < q::ifira(r + 1); ++k)
      if (q::iael(k) == 0 && q::iah(k) == a && (h == 0 || q::nqa(k) < q::nqa(h))) h = k;
    for (int j = 1; h == 0 && j <= q::nbond(a); ++j)
      if (q::iael(q::ibond(j, a)) == 1) h = q::ibond(j, a);
    if (h == 0) continue;
    q::ipa(1, e) = h;
    ++c;
  }
  for (int l = 1; l <= q::npkl; ++l) q::ipel(1, l) = code(l);
  putlin(2, "Dimension 1 of " + plural(c, "peak") + " changed to protons.");
}

void pikdis(const Array<bool>& flags) {
  const int ns = q::nsstr;
  if (ns == 0) {
    errmsg("No structures selected.");
    return;
  }
  int m = 0;
  for (int h = 1; h <= q::npeaks; ++h) {
    if (q::inpk(h) < 1 || !flags(h) || q::ipa(1, h) < 1 || q::ipa(2, h) < 1) continue;
    double sum = 0.0, sum2 = 0.0, dmin = 0.0, dmax = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const int s = q::isstr(k);
      double r6 = 0.0;
      for (int e = h; e < h + q::inpk(h); ++e) {
        // A further assignment with an unassigned dimension has no distance.
        if (q::ipa(1, e) < 1 || q::ipa(2, e) < 1) continue;
        r6 += std::pow(cdist(q::ipa(1, e), q::ipa(2, e), s), -6.0);
      }
      const double d = std::pow(r6, -1.0 / 6.0);
      sum += d;
      sum2 += d * d;
      dmin = k == 1 ? d : std::min(dmin, d);
      dmax = k == 1 ? d : std::max(dmax, d);
    }
    const double mean = sum / ns;
    const double sd = std::sqrt(std::max(0.0, sum2 / ns - mean * mean));
    putlin(2, intn(q::npk(h), 6) + "  " + strn(adescr(q::ipa(1, h)), -14) + " - " +
                  strn(adescr(q::ipa(2, h)), -14) + reale(q::vol(h), 10, 2) + realf(mean, 6, 2) +
                  realf(sd, 6, 2) + realf(dmin, 6, 2) + realf(dmax, 6, 2));
    for (int e = h + 1; e < h + q::inpk(h); ++e) {
      const int a = q::ipa(1, e), b = q::ipa(2, e);
      putlin(2, "        " + strn(a >= 1 ? adescr(a) : "", -14) + " - " +
                    strn(b >= 1 ? adescr(b) : "", -14));
    }
    ++m;
  }
  putlin(2, plural(m, "distance") + " listed.");
}

void pikbac(const Array<bool>& flags, double exponent) {
  int c = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e) || !(q::pupl(e) > 0.0)) continue;
    q::vol(e) = q::acal(1, q::ipkl(e)) / std::pow(q::pupl(e), exponent);
    ++c;
  }
  putlin(2, "Volume of " + plural(c, "peak") + " backcalculated from upper limit.");
}

void pikpur(const Array<bool>& flags, std::string_view window, int maxpeaks) {
  const std::string mode(trim(window));
  const bool star1 = mode == "star" || mode == "star1D";
  const bool star2 = mode == "star2D";
  double w[8];
  if (!star1 && !star2 && !window_widths(window, w)) {
    errmsg("Illegal window specification " + strq(window) + ".");
    return;
  }
  if (star1 || star2)
    for (double& x : w) x = -1.0;
  const int n = q::npeaks;
  Array<bool> marked(1, std::max(n, 1));
  marked.fill(false);
  int largest = 0;
  const bool report = inflev() >= 4;
  for (int i = 1; i <= n; ++i) {
    if (q::inpk(i) < 1 || !flags(i)) continue;
    const int l = q::ipkl(i);
    const int k = q::ndim(l);
    double base[8];
    for (int d = 1; d <= k; ++d)
      base[d - 1] = w[d - 1] < 0.0 ? std::max(q::tolpkl(d, l), q::tolppm(d)) : w[d - 1];
    // Windows: (p, q) open dimensions, 0 for none.
    std::vector<std::pair<int, int>> windows;
    if (star1) {
      for (int p = 1; p <= k; ++p) windows.emplace_back(p, 0);
    } else if (star2) {
      for (int p = 1; p <= k; ++p)
        for (int r = p + 1; r <= k; ++r) windows.emplace_back(p, r);
    } else {
      windows.emplace_back(0, 0);
    }
    for (const auto& [p, r] : windows) {
      double win[8];
      for (int d = 1; d <= k; ++d) win[d - 1] = (d == p || d == r) ? kUnbounded : base[d - 1];
      int c = 0;
      for (int e = 1; e <= n; ++e) {
        if (q::ipkl(e) != l) continue;
        bool inside = true;
        for (int d = 1; d <= k && inside; ++d)
          inside = std::fabs(q::ppm(d, e) - q::ppm(d, i)) <= win[d - 1];
        if (inside) ++c;
      }
      largest = std::max(largest, c);
      if (c <= maxpeaks) continue;
      marked(i) = true;
      if (report)
        putlin(4, "Peak " + intp(q::npk(i)) + " purged from " + "peak list " +
                      strq(q::pklnam(l).str()) + " (" + intp(p == 0 ? 1 : p) + " " +
                      intp(r == 0 ? 1 : r) + " " + plural(c, "peak") + " in window).");
    }
  }
  const int d = drop_marked_peaks(marked);
  putlin(4, "Maximal number of peaks in window: " + intp(largest));
  putlin(2, plural(d, "peak") + " deleted.");
}

}  // namespace quarn
