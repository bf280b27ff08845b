/*
 * Fits a two-spin cross-relaxation rate to the build-up of each cross peak and converts the rates
 * into effective distances. The fits take their input from the shared sigdata block: set_fit_data
 * loads times, rates and proton counts, the caller then fills build_up, and fitsigma reads it all.
 * enoesig stores the rates that enoereff later reads from the same records, so enoesig has to run
 * first. Reporting of failures goes through errmsg and haverr, and a failure ends the action
 * early.
 */
#include "enoe/enoe_reff.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_sharedfun.h"
#include "enoe/enoe_spdfm.h"
#include "interpreter/messages.h"

namespace quarn::enoe_reff {

namespace q = quarndata;
namespace ed = enoe_data;
namespace sf = enoe_sharedfun;

namespace {

// The atom whose protonation level divides the rate of the member pair
// (i, j): the atom of dimension 2 under normalisation mode 1, of
// dimension 1 under mode 2.
int normaliser(int i, int j) { return ed::u_norm == 2 ? i : j; }

// Either all three full-matrix stores or the records flag will do. With the flag alone enoesig
// does not recompute the averages and takes bupcorravg as it stands in the records.
bool spin_diffusion_results() {
  if (ed::fm_bup_h1h2.allocated() && ed::twosp_bup_h1h2.allocated() && ed::bupcorr.allocated()) return true;
  return ed::spindiff_records;
}

// Mean correction of the member pairs of every cross peak from the
// full-matrix stores.
void pair_corrections() {
  Array<double> f;
  for (int c = 1; c <= ed::ncross; ++c) {
    ed::CrossPeak& p = ed::crosspeak(c);
    Array<double> sum(1, ed::u_nt);
    sum.fill(0.0);
    int n = 0;
    for (int a = 1; a <= p.nspin1; ++a) {
      for (int b = 1; b <= p.nspin2; ++b) {
        if (p.spin1(a) == p.spin2(b)) continue;
        int count = 0;
        enoe_spdfm::fmasrch(p.spin1(a), p.spin2(b), 3, f, count);
        if (haverr()) return;
        ++n;
        for (int t = 1; t <= ed::u_nt && t <= f.ubound(); ++t) sum(t) += f(t);
      }
    }
    // Pairs of an atom with itself were skipped above and are not in n. Two pairs with corrections
    // 0.9 and 1.1 give 1.0; without any pair the factor is the neutral 1.0.
    for (int t = 1; t <= ed::u_nt; ++t) p.bupcorravg(t) = n > 0 ? sum(t) / n : 1.0;
  }
}

}  // namespace

void set_fit_data(int c) {
  const ed::CrossPeak& p = ed::crosspeak(c);
  sigdata::ntpts = ed::u_nt;
  sigdata::time = ed::u_time;
  // An array of the right size is kept with its old values, so a caller has to write all of
  // 1..u_nt before it fits.
  if (!sigdata::build_up.allocated() || sigdata::build_up.ubound() != ed::u_nt)
    sigdata::build_up.allocate(1, ed::u_nt);
  sigdata::rho_h1 = p.rho1;
  sigdata::rho_h2 = p.rho2;
  for (int k = 1; k <= 3; ++k) sigdata::seff_scaling(k) = static_cast<int>(p.seff(k));
}

void enoesig(int opt) {
  if (opt == 2) {
    if (!spin_diffusion_results()) {
      errmsg("No spin diffusion results present. Run \"enoe spindiff\" first.");
      return;
    }
    if (ed::fm_bup_h1h2.allocated() && ed::twosp_bup_h1h2.allocated() && ed::bupcorr.allocated() &&
        ed::ncross > 0) {
      pair_corrections();
      if (haverr()) return;
    }
  }
  const int nt = ed::u_nt;
  const Array<int>& s = sigdata::seff_scaling;
  Array<double> model(1, std::max(nt, 1));
  for (int c = 1; c <= ed::ncross; ++c) {
    ed::CrossPeak& p = ed::crosspeak(c);
    set_fit_data(c);
    for (int t = 1; t <= nt; ++t) sigdata::build_up(t) = p.buildup(t) * (opt == 2 ? p.bupcorravg(t) : 1.0);
    const double level = q::aprotlev(normaliser(p.dimatoms(1), p.dimatoms(2)));
    // A deviation of -1 stands for "not determined" and remains when there are fewer than two time
    // points.
    double sigma = 0.0, dev = -1.0;
    if (nt >= 2) {
      sigma = sf::fitsigma() / level;
      const double lp = sf::lambda_p(p.rho1, p.rho2, s, sigma);
      const double lm = sf::lambda_m(p.rho1, p.rho2, s, sigma);
      sf::two_spins_build_up(lp, lm, s, sigma, ed::u_time, nt, model);
      double sum = 0.0, top = 0.0;
      for (int t = 1; t <= nt; ++t) {
        const double d = 1000.0 * (model(t) - sigdata::build_up(t));
        sum += d * d;
        top = std::max(top, std::abs(sigdata::build_up(t)));
      }
      // The divisor nt - 1 is one reason why this branch needs two points. The result is relative
      // to the largest absolute build-up of the peak.
      dev = std::sqrt(sum / (nt - 1) * 10000.0) / top;
    } else if (nt == 1) {
      // A single point is inverted directly instead of fitted; log(sqrt(x * x + 1) + x) is
      // asinh(x). With proton counts and level of 1, a build-up of 0.1 at time 0.05 gives x = -0.1
      // and a rate of about -2.0: positive build-ups belong to negative rates.
      const double a = std::sqrt(static_cast<double>(s(1) * s(3)));
      const double x = -sigdata::build_up(1) * a / s(2);
      sigma = std::log(std::sqrt(x * x + 1.0) + x) / (ed::u_time(1) * a) / level;
    }
    if (opt == 1) {
      p.sigexp = p.sigcorr = sigma;
      p.chiexp = p.chicorr = dev;
    } else {
      p.sigcorr = sigma;
      p.chicorr = dev;
      // Reads the sigexp left by an earlier run with opt 1. Rates of -1.2 corrected and -1.0
      // measured give 1.2.
      if (opt == 2) p.sdcorr = std::abs(sigma / p.sigexp);
    }
  }
}

void enoereff(double b0field) {
  const double omega = b0field * 1e6;
  for (int c = 1; c <= ed::ncross; ++c) {
    ed::CrossPeak& p = ed::crosspeak(c);
    // Geometric mean of the two correlation times: 4 and 9 give 6.
    const double tau = std::sqrt(q::atauc(p.dimatoms(1)) * q::atauc(p.dimatoms(2)));
    const double j0 = sf::specdens(tau, omega, 0);
    const double j2 = sf::specdens(tau, omega, 2);
    set_fit_data(c);
    double lo = std::numeric_limits<double>::max(), hi = lo;
    bool first = true;
    int k = 0;
    for (int a = 1; a <= p.nspin1; ++a) {
      for (int b = 1; b <= p.nspin2; ++b) {
        const int i = p.spin1(a), j = p.spin2(b);
        if (i == j) continue;
        // k advances after the test for identical atoms, so the pair index of bupcorrpair runs
        // over the fitted pairs without gaps. Counting before the test would shift the corrections
        // of later pairs.
        ++k;
        for (int t = 1; t <= ed::u_nt; ++t) sigdata::build_up(t) = p.buildup(t) * p.bupcorrpair(t, k);
        const double rate = std::abs(sf::fitsigma() / q::aprotlev(normaliser(i, j)));
        if (first) {
          lo = hi = rate;
          first = false;
        } else {
          lo = std::min(lo, rate);
          hi = std::max(hi, rate);
        }
      }
    }
    p.reffexp = sf::reff(p.sigexp, j2, j0);
    p.reffcorr = sf::reff(p.sigcorr, j2, j0);
    if (p.single1) {
      p.reffdev = 0.0;
    } else {
      const double extreme = std::abs(lo - p.sigcorr) > std::abs(hi - p.sigcorr) ? lo : hi;
      // The member rates were collected as magnitudes; the minus sign gives the rate back the sign
      // that positive build-ups have, which reff needs for a real root when 6 * j2 < j0.
      p.reffdev = std::abs(p.reffcorr - sf::reff(-extreme, j2, j0)) / p.reffcorr;
    }
  }
}

}  // namespace quarn::enoe_reff
