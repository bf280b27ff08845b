// Small hand-built problems that can be scored: two-dimensional spectra
// with given peak positions, cohs with statistics, one residue.
#pragma once

#include <cmath>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnlinking.h"
#include "assignment/asnrun.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "asn_problem.h"

namespace quarn::testing_asn {

// Makes a problem of build() and measured() scorable: spectrum s gets the
// peak positions pos[s - 1] (x1 y1 x2 y2 ...), tolerance and accuracy
// tol; every coh gets statistics at its frequency with deviation dev (the
// caller may change them) and residue 1 of a one-residue sequence.
inline void make_scorable(assigndata_class::assigndata& d, const std::vector<std::vector<double>>& pos,
                          double tol, double dev, std::int32_t ngroups = 1) {
  for (auto& s : d.spec) {
    s.acc.allocate(1, 2);
    s.acc.fill(tol);
    s.accdefault.allocate(1, 2);
    s.accdefault.fill(tol);
    s.element.allocate(1, 2);
    s.element.fill(1);
    s.selmode = 1;
    s.ppm.allocate(2, s.npeaks);
    s.sortidx.allocate(2, s.npeaks);
    s.minmaxfreq.allocate(2, 2);
    s.npk.allocate(1, s.npeaks);
    s.upl.allocate(1, s.npeaks);
    s.upl.fill(0.0);
    s.weight.allocate(1, s.npeaks);
    s.weight.fill(1.0);
    for (int p = 1; p <= s.npeaks; ++p) {
      s.npk(p) = p;
      for (int k = 1; k <= 2; ++k) {
        s.ppm(k, p) = pos[static_cast<std::size_t>(s.id - 1)][static_cast<std::size_t>(2 * p + k - 3)];
        s.sortidx(k, p) = p;
      }
    }
    spec_class::sort_peaks(s);
    spec_class::build_rangetree(s);
  }
  for (auto& c : d.atoms.cohs) {
    c.expfreq = {c.measfreq, dev, true};
    c.res = 1;
    atom_class::init_measfspec(c, d.nspec);
    c.grpweight.allocate(1, ngroups);
  }
  for (auto& e : d.exps.exppeaks) {
    e.dimscore.allocate(1, e.nrdim);
    e.dimscore.fill(0.0);
    e.doublecoh.allocate(1, e.nrdim);
    e.doublecoh.fill(false);
  }
  d.seq.nres = 1;
  for (auto* x : {&d.seq.resscore, &d.seq.resconnect, &d.seq.resema, &d.seq.resvar, &d.seq.resavg}) {
    x->allocate(1, 1);
    x->fill(0.0);
  }
  d.seq.firstcoh.allocate(1, 1);
  d.seq.lastcoh.allocate(1, 1);
  d.seq.firstcoh(1) = 1;
  d.seq.lastcoh(1) = d.atoms.ncoh;
  d.ngroups = ngroups;
  d.groupweight.allocate(1, ngroups);
  d.groupweight.fill(1.0);
  d.sw = 1.0;
  d.cfreq = -1.0 / std::log(2.0 * math_class::cdf(-1.0, 1.0));
  d.cpeak = d.cfreq;
}

// Cohs 1 (8.0), 2 (4.0), 3 (1.0), statistics at these frequencies with
// deviation 0.5, all in residue 1. Spectrum 1 (2-dimensional, tolerance
// 0.04) has expected peaks 1 (cohs 1 2, pexist 0.6), 2 (1 3, 0.3) and
// 3 (3 2, 0.3), and measured peaks (8,4) (8,1) (5,2) (5.1,2.1) (1,4);
// spectrum 2 has expected peak 4 (1 2, 0.5) and measured peaks (8,4) (3,3).
struct ScoreProblem {
  assigndata_class::assigndata d;
  assign_class::assign a;
  explicit ScoreProblem(std::int32_t ngroups = 1) {
    build(d, {8.0, 4.0, 1.0},
          {{1, 0, {1, 2}, 0.6}, {1, 0, {1, 3}, 0.3}, {1, 0, {3, 2}, 0.3}, {2, 0, {1, 2}, 0.5}});
    measured(d, {5, 2});
    make_scorable(d, {{8, 4, 8, 1, 5, 2, 5.1, 2.1, 1, 4}, {8, 4, 3, 3}}, 0.04, 0.5, ngroups);
    assign_class::init_assign(a, d);
  }
  ~ScoreProblem() { assign_class::del_assign(a); }
  void link(int e, int p) { assign_class::set_peakass(a, d.exps.exppeaks(e), p); }
  atom_class::coh& coh(int c) { return d.atoms.cohs(c); }
  // The assignment in which every expected peak sits at its cohs' frequencies.
  void perfect() {
    link(1, 1);
    link(2, 2);
    link(3, 5);
    link(4, 1);
  }
};

}  // namespace quarn::testing_asn
