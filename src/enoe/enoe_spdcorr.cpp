/*
 * Compares the full-matrix build-ups with the two-spin ones and passes the outcome on. spdcorr
 * fills ed::bupcorr with a correction for each spin pair and mixing time and can print statistics
 * by distance and proton kind; spdcorrsel looks up the correction of one atom pair, and enoevalues
 * writes build-ups, corrections or rates into the peak volumes. Everything travels through the
 * enoe_data stores, so spdfm and twospina have to run with the same spins and times before
 * spdcorr, and spdcorr before a correction is read.
 */
#include "enoe/enoe_spdfm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_spdfm.h"
#include "enoe/enoe_spindiff.h"
#include "interpreter/messages.h"
#include "molecule/atomproperties.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace ed = enoe_data;
namespace ap = atomproperties;

namespace enoe_spdcorr {

namespace {

constexpr double kUpper[3] = {6.0, 5.0, 4.0};
// Row 0 takes every pair counted; two rows for each kind follow, in the order of the flags from
// kinds, so both have to change together.
constexpr const char* kLabels[11] = {"       all", "   H1C-H1C", "   H1C-H1x", "   H2C-H2C", "   H2C-H2x", "   H3C-H3C",
                                     "   H3C-H3x", "   H1N-H1N", "   H1N-H1x", "   H2N-H2N", "   H2N-H2x"};

// Kinds of a proton: H1C, H2C, H3C, H1N, H2N.
std::array<bool, 5> kinds(int a) {
  const int g = ap::iagc(a);
  return {ap::agroup(g, 6, 1, 1) && q::iael(a) == 1 && !ap::aaro(g), ap::agroup(g, 6, 1, 2) && q::iael(a) > 0,
          ap::agroup(g, 6, 1, 3), ap::abb(a) && ap::alabil(a), ap::agroup(g, 7, 1, 2) && q::iael(a) > 0};
}

std::string values_e(const Array3<double>& v, int p, int qq, int nt) {
  std::string s;
  for (int k = 1; k <= nt; ++k) s += fmt_es(v(p, qq, k), 12, 4);
  return s;
}

}  // namespace

void spdcorr(const Array<double>& time, int nt, int opt) {
  const Array3<double>& fm = ed::fm_bup_h1h2;
  const Array3<double>& ts = ed::twosp_bup_h1h2;
  // An unallocated store counts as extent 0, so one missing build-up fails the comparison below,
  // while two missing ones pass it.
  const auto ext = [](const Array3<double>& a, int d) { return a.allocated() ? a.extent(d) : 0L; };
  if (ext(fm, 3) != ext(ts, 3) || ext(fm, 2) != ext(ts, 2)) {
    errmsg("The time dimensions of FM and twospin are not the same.");
    return;
  }
  if (!enoe_spdfm::same_spins()) return;
  // The tolerance is relative only above 1 s; below that it is a fixed 1e-9 s, so 0.05 s and
  // 0.0500001 s differ.
  const auto same_time = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
  const Array<double>& t1 = ed::fm_times;
  const Array<double>& t2 = ed::twosp_times;
  if (fm.allocated() && ts.allocated()) {
    bool same = t1.size() == t2.size();
    for (long k = 0; same && k < t1.size(); ++k) same = same_time(t1(t1.lbound() + k), t2(t2.lbound() + k));
    if (!same) {
      errmsg("The full-matrix and two-spin build-ups are not of the same mixing times.");
      return;
    }
  }
  const int n = static_cast<int>(ext(ts, 2)), nt2 = static_cast<int>(ext(ts, 3));
  if (opt == 1 && nt > nt2) {
    errmsg("Only " + plural(nt2, "time point") + " of build-ups stored.");
    return;
  }
  // The tables are labelled with the given times: they must be the stored ones.
  for (int k = 1; opt == 1 && k <= nt && k <= t2.size(); ++k) {
    const double stored = t2(t2.lbound() + k - 1);
    if (!same_time(time(k), stored)) {
      errmsg("Time point " + intp(k) + " of the build-ups is at " + realf(stored * 1000.0, 0, 2) + " ms, not " +
             realf(time(k) * 1000.0, 0, 2) + " ms.");
      return;
    }
  }
  ed::bupcorr.allocate(n, n, nt2);
  ed::bupcorr_spins = ed::twosp_spins;
  for (int k = 1; k <= nt2; ++k)
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) ed::bupcorr(i, j, k) = enoe_spindiff::correction(ts(i, j, k), fm(i, j, k));
  if (opt != 1) return;
  putlin(2, " ");
  putlin(2, "Spin Diffusion Statistics ");
  putlin(2, " ");
  const int np = static_cast<int>(std::min(static_cast<long>(n), ed::bupcorr_spins.size()));
  for (int k = 1; k <= nt; ++k) {
    for (int w = 0; w < 3; ++w) {
      std::vector<std::vector<double>> rows(11);
      for (int p = 1; p <= np; ++p) {
        for (int qq = p + 1; qq <= np; ++qq) {
          const int a = ed::bupcorr_spins(p), b = ed::bupcorr_spins(qq);
          const double v = ed::bupcorr(p, qq, k);
          // Unused positions hold atom 0, and a correction of exactly 0 is taken as no value;
          // neither may weigh on the averages.
          if (v == 0.0 || a < 1 || b < 1) continue;
          // The trace runs in the first pass only and ahead of the distance test, so a pair prints
          // once, whatever its distance.
          if (k == 1 && w == 0 && inflev() >= 4) {
            const std::string pair = adescr(a) + "  " + adescr(b) + "  ";
            putlin(2, "two spin: " + pair + values_e(ts, p, qq, nt2));
            putlin(2, "fm bup:   " + pair + values_e(fm, p, qq, nt2));
            putlin(2, "bup Corr: " + pair + values_e(ed::bupcorr, p, qq, nt2));
            putlin(2, " ");
          }
          const double d = cdist(a, b, 1);
          if (d > kUpper[w] || d <= kUpper[w] - 1.0) continue;
          rows[0].push_back(v);
          const auto ka = kinds(a), kb = kinds(b);
          for (int c = 0; c < 5; ++c) {
            const std::size_t row = static_cast<std::size_t>(1 + 2 * c);
            // Two protons of the kind go to the odd row, exactly one to the even row after it. A
            // pair can count in several rows: a plain H1C with a plain H1N adds to rows 0, 2 and
            // 8.
            if (ka[static_cast<std::size_t>(c)] && kb[static_cast<std::size_t>(c)]) rows[row].push_back(v);
            else if (ka[static_cast<std::size_t>(c)] != kb[static_cast<std::size_t>(c)]) rows[row + 1].push_back(v);
          }
        }
      }
      putlin(2, "For NOEs between " + realf(kUpper[w] - 1.0, 4, 2) + " and " + realf(kUpper[w], 4, 2) +
                    " Angstrom at " + realf(time(k) * 1000.0, 4, 2) + " (ms): ");
      putlin(2, " ");
      putlin(2, "#atom type     #count atoms" + strp("      #avg spin diff [%]") + strp("      #std [%]"));
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const int c = static_cast<int>(rows[r].size());
        double m = 0.0, s = 0.0;
        if (c > 0) {
          for (const double v : rows[r]) m += v;
          m /= c;
          for (const double v : rows[r]) s += (v - m) * (v - m);
          s = std::sqrt(s / c);
        }
        // A class without pairs shows 0 for its effect and spread.
        const int effect = c > 0 ? static_cast<int>((1.0 - m) * 100.0) : 0;
        // Both percentages are cut towards 0, not rounded: a mean correction of 0.876 shows 12,
        // one of 1.057 shows -5.
        putlin(2, std::string(kLabels[r]) + intn(c, 17) + intn(effect, 24) + intn(static_cast<int>(s * 100.0), 14));
      }
      putlin(2, " ");
      putlin(2, " ");
    }
  }
}

double spdcorrsel(int atom1, int atom2, int k) {
  Array<double> v;
  int count = 0;
  enoe_spdfm::fmasrch(atom1, atom2, 3, v, count);
  if (haverr()) return 0.0;
  if (count == 0) {
    errmsg("No spin-diffusion correction stored for " + std::string(trimr(adesc(atom1))) + " - " +
           std::string(trimr(adesc(atom2))) + ".");
    return 0.0;
  }
  if (k < 1 || k > v.size()) {
    errmsg("Illegal time point " + intp(k) + ".");
    return 0.0;
  }
  return v(k);
}

}  // namespace enoe_spdcorr

namespace enoe_values2peak {

void enoevalues(int mode, int tpt) {
  if (mode >= 1 && mode <= 3) {
    const Array3<double>& fm = ed::fm_bup_h1h2;
    if (!fm.allocated() || fm.extent(1) == 0 || fm.extent(2) == 0 || fm.extent(3) == 0 || q::npeaks < 1) return;
    if (tpt < 1 || tpt > fm.extent(3)) {
      errmsg("Illegal time point " + intp(tpt) + ".");
      return;
    }
    // The volumes are gathered here first, so that a failing lookup leaves q::vol as it was. Peaks
    // without two assigned atoms or without a match get 0.
    std::vector<double> vol(static_cast<std::size_t>(q::npeaks), 0.0);
    for (int i = 1; i <= q::npeaks; ++i) {
      const int a = q::ipa(1, i), b = q::ipa(2, i);
      if (a < 1 || b < 1) continue;
      Array<double> v;
      int count = 0;
      enoe_spdfm::fmasrch(a, b, mode, v, count);
      if (haverr()) return;  // mismatched build-ups: nothing changes
      // v is as long as the time dimension that tpt was tested against. Modes 1 and 2 give the sum
      // over the member protons, mode 3 their mean.
      if (count > 0) vol[static_cast<std::size_t>(i - 1)] = v(tpt);
    }
    for (int i = 1; i <= q::npeaks; ++i) q::vol(i) = vol[static_cast<std::size_t>(i - 1)];
  } else if (mode == 4 || mode == 5) {
    if (tpt < 1 || tpt > ed::u_nt) {
      errmsg("Illegal time point " + intp(tpt) + ".");
      return;
    }
    // These modes write in place, so the old volumes are cleared first; a peak that no cross peak
    // refers to at tpt stays 0.
    for (int i = 1; i <= q::npeaks; ++i) q::vol(i) = 0.0;
    for (int c = 1; c <= ed::ncross; ++c) {
      const ed::CrossPeak& p = ed::crosspeak(c);
      const int e = p.ipeak(tpt);
      if (e >= 1 && e <= q::npeaks) q::vol(e) = mode == 4 ? p.sigcorr : p.sigexp;
    }
  }
}

}  // namespace enoe_values2peak

}  // namespace quarn
