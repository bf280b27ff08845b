/*
 * Takes averages in a fixed order for each cross peak: the simulated curves of a spin pair are
 * averaged over the selected structures, the ratio is formed from those averages, and the ratios
 * are then averaged over the peak's pairs. The curves come from enoefm (mode 1) or enoe3spin (any
 * other mode). The scratch arrays ts, fb, t3 and np are overwritten for each pair, so whatever
 * must last goes into the crosspeak record before the next pair starts. spindiff_records turns
 * true only after the last peak.
 */
#include "enoe/enoe_spindiff.h"

#include <string>

#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_fm.h"
#include "enoe/enoe_output.h"
#include "enoe/enoe_sharedfun.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"
#include "support/interrupt.h"
#include "support/text_utils.h"

namespace quarn::enoe_spindiff {

namespace q = quarndata;
namespace ed = enoe_data;

namespace {

// The values as F8.4 fields side by side.
std::string f84(const Array<double>& v, int nt) {
  std::string s;
  for (int t = 1; t <= nt; ++t) s += fmt_f(v(t), 8, 4);
  return s;
}

}  // namespace

// The zero test keeps 0 / 0 from giving a NaN at mixing time 0. A nonzero ts over a zero fb is
// still divided and, in IEEE arithmetic, comes out infinite.
double correction(double ts, double fb) {
  if (fb == 0.0) return ts == 0.0 ? 1.0 : ts / fb;
  return ts / fb;
}

void enoespindiff(int mode, int rmode, double b0field, double maxdist, const Array<bool>& labile) {
  const int nt = ed::u_nt;
  const int nsstr = q::nsstr;
  Array<int> cand;
  enoe_sharedfun::setiredpdb(0, cand, labile);
  // The simulated rates depend on neither the pair nor the structure.
  Array<double> rhocalc;
  if (mode == 2) enoe_rhosim::rhosim(1, cand, b0field, maxdist, rhocalc);
  Array<int> s(1, 3);
  Array2<double> ts(nsstr, nt), fb(nsstr, nt), t3(nsstr, nt);
  Array<int> np(1, nsstr);
  Array<double> bup2, bupf, bup2sum, avg_ts(1, nt), avg_fb(1, nt), avg_t3(1, nt), corr(1, nt);
  for (int k = 1; k <= ed::ncross; ++k) {
    // An interrupt stops between cross peaks; the caller puts the records
    // back.
    if (interrupt::pending()) return;
    ed::CrossPeak& c = ed::crosspeak(k);
    if (mode == 1) {
      s(1) = static_cast<int>(c.seff(1));
      s(2) = 1;
      s(3) = static_cast<int>(c.seff(3));
    } else {
      s(1) = s(2) = s(3) = 1;
    }
    int p = 0;
    for (int a = 1; a <= c.nspin1; ++a) {
      for (int b = 1; b <= c.nspin2; ++b) {
        const int i = c.spin1(a), j = c.spin2(b);
        // An atom makes no pair with itself, so p can stay below nspin1 * nspin2: atoms 5 and 6 on
        // both sides give 4 combinations but 2 pairs.
        if (i == j) continue;
        ++p;
        for (int cf = 1; cf <= nsstr; ++cf) {
          const int istr = q::isstr(cf);
          int npart = 0;
          if (mode == 1) {
            enoe_fm::enoefm(i, j, istr, s, ed::u_time, nt, b0field, maxdist, cand, bup2, bupf, npart);
          } else {
            enoe_3spin::enoe3spin(i, j, istr, s, ed::u_time, nt, b0field, maxdist, cand, rmode, rhocalc, bup2,
                                  bup2sum, bupf, npart);
            for (int t = 1; t <= nt; ++t) t3(cf, t) = bup2sum(t);
          }
          for (int t = 1; t <= nt; ++t) {
            ts(cf, t) = bup2(t);
            fb(cf, t) = bupf(t);
          }
          np(cf) = npart;
          if (inflev() >= 5)
            putlin(5, enoe_output::atom_label(i) + "   " + enoe_output::atom_label(j) + " conformer: " + fmt_i(istr, 5) +
                          "@/two_spins_build_up:   " + f84(bup2, nt) + "@/full_build_up:        " + f84(bupf, nt) +
                          "@/numPartners:          " + fmt_i(npart, 5));
        }
        double npsum = 0.0;
        for (int cf = 1; cf <= nsstr; ++cf) npsum += np(cf);
        for (int t = 1; t <= nt; ++t) {
          double sts = 0.0, sfb = 0.0, st3 = 0.0;
          for (int cf = 1; cf <= nsstr; ++cf) {
            sts += ts(cf, t);
            sfb += fb(cf, t);
            st3 += t3(cf, t);
          }
          avg_ts(t) = sts / nsstr;
          avg_fb(t) = sfb / nsstr;
          avg_t3(t) = st3 / nsstr;
          // Dividing averages differs from averaging ratios: ts 1 and 3 with fb 1 and 6 give 2 /
          // 3.5 = 0.571, not 0.75. In mode 2 avg_t3 is taken out of the denominator and avg_ts put
          // in its place: ts 0.10, t3 0.12 and fb 0.15 give 0.10 / 0.13 = 0.769.
          corr(t) = mode == 1 ? correction(avg_ts(t), avg_fb(t))
                              : correction(avg_ts(t), avg_fb(t) - avg_t3(t) + avg_ts(t));
        }
        // Truncated, not rounded: 4, 5 and 5 partners in three structures store 4.
        c.sdpair(p) = static_cast<int>(npsum / nsstr);
        for (int t = 1; t <= nt; ++t) {
          c.bupcorrpair(t, p) = corr(t);
          c.twospinpair(t, p) = avg_ts(t);
          c.fullpair(t, p) = avg_fb(t);
        }
        c.npairs = p;
        if (inflev() >= 5) putlin(5, "avg build_up corr:    " + f84(corr, nt));
      }
    }
    // Averages over the member pairs; a peak without a pair of two
    // different atoms keeps no curves and is not corrected.
    c.npairs = p;
    for (int t = 1; t <= nt; ++t) {
      double sc = 0.0, sf = 0.0, st = 0.0;
      for (int m = 1; m <= p; ++m) {
        sc += c.bupcorrpair(t, m);
        sf += c.fullpair(t, m);
        st += c.twospinpair(t, m);
      }
      // The mean of the pair ratios, so it need not equal twospinavg / fullavg.
      c.bupcorravg(t) = p > 0 ? sc / p : 1.0;
      c.fullavg(t) = p > 0 ? sf / p : 0.0;
      c.twospinavg(t) = p > 0 ? st / p : 0.0;
    }
    if (inflev() >= 5) {
      putlin(5, "avg build_up corr (stereo centers):    " + f84(c.bupcorravg, nt));
      putlin(5, "avg full build_up (avg stereo centers):    " + f84(c.fullavg, nt));
      putlin(5, "avg two spin build_up (avg stereo centers):    " + f84(c.twospinavg, nt));
    }
    if (inflev() == 4) putlin(4, "remaining spin diff calc: " + intp(ed::ncross - k));
  }
  ed::spindiff_records = true;
}

}  // namespace quarn::enoe_spindiff
