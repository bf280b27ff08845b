// A small two-dimensional assignment run for the unit tests of the search
// steps: hand-built cohs and expected peaks on one measured spectrum.
#pragma once

#include <utility>
#include <vector>

#include "assignment/asnrun.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "asn_problem.h"

namespace quarn::testing_asn {

// One two-dimensional spectrum; measured peak p lies at (p, 10 + p) unless
// positions are given. Each coh has residue 1 or 2 as given.
struct PassProblem {
  assigndata_class::assigndata d;
  assign_class::assign a;
  PassProblem(const std::vector<Peak>& peaks, int ncoh, int npeaks,
              const std::vector<std::pair<double, double>>& pos = {}) {
    testing_asn::build(d, std::vector<double>(static_cast<std::size_t>(ncoh), no_freq), peaks);
    testing_asn::measured(d, {npeaks});
    for (auto& c : d.atoms.cohs) {
      atom_class::init_measfspec(c, d.nspec);
      c.measfreq = no_freq;
      c.res = c.id % 2 == 1 ? 1 : 2;
    }
    for (auto& e : d.exps.exppeaks) e.firstres = d.atoms.cohs(e.cohs(1)).res;
    auto& s = d.spec(1);
    s.accdefault.allocate(1, 2);
    s.accdefault.fill(0.1);
    s.acc.allocate(1, 2);
    s.acc.fill(0.05);
    s.ppm.allocate(2, npeaks);
    s.npk.allocate(1, npeaks);
    s.resclass.allocate(npeaks, 2);
    s.resclass.fill(0);
    s.weight.allocate(1, npeaks);
    s.weight.fill(1.0);
    for (int p = 1; p <= npeaks; ++p) {
      s.npk(p) = p;
      const bool given = static_cast<std::size_t>(p) <= pos.size();
      s.ppm(1, p) = given ? pos[static_cast<std::size_t>(p - 1)].first : p;
      s.ppm(2, p) = given ? pos[static_cast<std::size_t>(p - 1)].second : 10.0 + p;
    }
    s.nexppeaks = d.exps.npeaks;
    spec_class::build_rangetree(s);
    for (auto& e : d.exps.exppeaks) e.state = 2;
    math_class::set_randseed(7);
    assign_class::init_assign(a, d);
  }
  ~PassProblem() { assign_class::del_assign(a); }
  exppeak_class::exppeak& e(int id) { return d.exps.exppeaks(id); }
  void given(int c, double f) { value_class::init_value(d.atoms.cohs(c).assfreq, f, 0.02); }
};

}  // namespace quarn::testing_asn
