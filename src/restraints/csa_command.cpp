/*
 * Carries out the csa command. rdcparam gives the CSA tensors their magnitudes from the dipolar
 * coupling data, either by copying stored tensors or by a fit. The plot and set actions call
 * violcsa for calculated values: plotccsa prints statistics against the observed ones, write_plot
 * puts both in a file, and setcsa makes the calculated values the observed ones. These evaluations
 * run inside with_work_arrays, so they work with or without an earlier set-up.
 */
#include "restraints/csa_command.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/whole_file.h"
#include "restraints/csa_calc.h"
#include "restraints/rdc_calc.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"

namespace quarn::csa_module {

namespace qd = quarndata;

void rdcparam() {
  const double f = magnitude_factor();
  // Without an alignment tensor there is nothing to copy: the CSA tensors
  // of the restraints in memory stay as they are.
  if (qd::useten && qd::nrten < 1) {
    errmsg("No residual dipolar coupling tensor present (read rdc, rdc tensor).");
    return;
  }
  if (qd::useten) {
    const int n = qd::nrten;
    if (qd::ntensor != n || !qd::csamag.allocated() || qd::csamag.size() < n) {
      ralo(qd::csamag, n, 0);
      ralo(qd::csarho, n, 0);
      ialo2(qd::tenatoms, 4, n, 0, 0);
    }
    qd::ntensor = n;
    for (int t = 1; t <= n; ++t) {
      // Dividing by f, about 10.8, turns the dipolar magnitude into a CSA magnitude; the
      // rhombicity is copied undivided.
      qd::csamag(t) = qd::rdcmag(t) / f;
      if (qd::rdcrho.allocated()) qd::csarho(t) = qd::rdcrho(t);
      if (qd::irtena.allocated())
        for (int k = 1; k <= 4; ++k) qd::tenatoms(k, t) = qd::irtena(k, t);
    }
    // The absence of these arrays carries meaning: without csarho, rho_of gives 0, and without
    // tenatoms, tensor_atoms_placed is false and violcsa turns to the fit.
    if (!qd::rdcrho.allocated()) qd::csarho.deallocate();
    if (!qd::irtena.allocated()) qd::tenatoms.deallocate();
    return;
  }
  wrnmsg("Missing tensor coordinates for CSA calculation. Using RDCs to calculate tensor with SVDFIT");
  if (qd::nrten < 1) {
    errmsg("No tensor for SVDFIT specified.");
    return;
  }
  if (!qd::csamag.allocated() || qd::csamag.size() < qd::nrten) {
    ralo(qd::csamag, qd::nrten, 0);
    ralo(qd::csarho, qd::nrten, 0);
  }
  if (!qd::rtene.allocated() || qd::rtene.extent(3) < qd::nrten) qd::rtene.allocate(3, 3, qd::nrten);
  Array<double> work(1, std::max(qd::nrdc, 1));
  work.fill(0.0);
  rdcsvd(qd::csamag, qd::csarho, work);
  // Only the fitted entries are converted.
  for (int t = 1; t <= qd::nrten; ++t) qd::csamag(t) /= f;
  qd::ntensor = 1;
  // Makes tennormals anew, so it comes before the axes are copied from rtene.
  work_arrays(1);
  for (int a = 1; a <= 3; ++a)
    for (int l = 1; l <= 3; ++l) qd::tennormals(l, a, 1) = qd::rtene(l, a, 1);
}

namespace {

// Runs f with the evaluation arrays present: those of the last set-up, or
// arrays made for this call and removed afterwards.
template <class F>
void with_work_arrays(F f) {
  // iaviol stands for all five arrays, since work_arrays makes them together. Arrays that were
  // present beforehand are not removed at the end.
  const bool made = !qd::iaviol.allocated();
  if (made) work_arrays(qd::ntensor);
  f();
  if (made) {
    qd::iaviol.deallocate();
    qd::aviol.deallocate();
    qd::tennormals.deallocate();
    qd::csae.deallocate();
    qd::csaf.deallocate();
  }
}

// Calculated values of all restraints into calc (0 for a restraint
// without tensor axes); false when the evaluation reported an error.
bool calculated_values(Array<double>& calc) {
  calc.allocate(1, std::max(qd::ncsa, 1));
  calc.fill(0.0);
  with_work_arrays([&calc] {
    // violcsa adds to the jcsa violations already listed; without the reset the list could outgrow
    // its ncsa entries. The count from this evaluation stays in jcsa afterwards.
    qd::jcsa = 0;
    violcsa(&calc);
  });
  return !haverr();
}

void print_line(const std::string& line) { putraw(line + "\n"); }

// Observed against calculated values as a plot file.
void write_plot(const std::string& file, const Array<double>& calc) {
  chknam(file);
  WholeFile plot(file);
  if (!plot.is_open()) return;
  std::ofstream& out = plot.stream();
  // Starting at 0 makes the diagonal include the origin: values from 3 to 12 give a line from 0 to
  // 12. Points on it have equal observed and calculated values.
  double lo = 0.0, hi = 0.0;
  out << "# CSA restraints: observed and calculated values\n";
  for (int i = 1; i <= qd::ncsa; ++i) {
    out << fmt_f(qd::csa(i), 14, 4) << fmt_f(calc(i), 14, 4) << '\n';
    lo = std::min({lo, qd::csa(i), calc(i)});
    hi = std::max({hi, qd::csa(i), calc(i)});
  }
  out << "frame xtext=observed ytext=calculated\n";
  out << "dot x y1\n";
  out << fmt_f(lo, 14, 4) << fmt_f(lo, 14, 4) << '\n' << fmt_f(hi, 14, 4) << fmt_f(hi, 14, 4) << '\n';
  out << "line x y1\n";
  plot.commit();
}

}  // namespace

void plotccsa(const Array<double>* given) {
  if (qd::ncsa < 1) {
    putlin(2, "No CSA restraints.");
    return;
  }
  // Declared outside the branch because given may point to it until the end of the routine.
  Array<double> own;
  if (!given) {
    if (!calculated_values(own)) return;
    given = &own;
  }
  const Array<double>& calc = *given;
  constexpr double start = 387420489.0;
  std::array<double, 4> sum{}, lo{}, hi{};
  lo.fill(start);
  hi.fill(-start);
  for (int i = 1; i <= qd::ncsa; ++i) {
    const double o = qd::csa(i), c = calc(i), d = std::fabs(o - c);
    // Observed value, calculated value, absolute difference and the part beyond the tolerance: 10
    // and 12 with a tolerance of 0.5 give 10, 12, 2 and 1.5.
    const std::array<double, 4> v = {o, c, d, std::max(d - qd::tolcsa(i), 0.0)};
    for (std::size_t k = 0; k < 4; ++k) {
      sum[k] += v[k];
      lo[k] = std::min(lo[k], v[k]);
      hi[k] = std::max(hi[k], v[k]);
    }
  }
  auto line = [](const char* label, const std::array<double, 4>& v, double div) {
    std::string t = label;
    for (double x : v) t += fmt_f(x / div, 20, 10);
    print_line(t);
  };
  // The sums become means here; the divisor is at least 1 because the empty case has returned
  // above.
  line("AVERAGE:", sum, qd::ncsa);
  line("MIN    :", lo, 1.0);
  line("MAX    :", hi, 1.0);
}

void setcsa() {
  if (qd::ncsa < 1) {
    putlin(2, "No CSA restraints.");
    return;
  }
  with_work_arrays([] {
    qd::jcsa = 0;
    // The calculated values go straight into csa. A restraint that is not judged keeps its
    // observed value, and an error in the fit returns before anything is written.
    violcsa(&qd::csa);
  });
  if (haverr()) return;
  putlin(2, "Observed values of " + plural(qd::ncsa, "CSA restraint") + " set to the calculated values.");
}

void csa_cmd(Array<Str<1000>>& params, int& nparam) {
  using Params = Array<Str<1000>>;
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"make", [](Params& p, int& n) { quarn::params(p, n, "residue=* atom=C|N=C value=@r=1.0 tolerance=0.0<@r=0.0"); }},
      {"rdcparam", [](Params&, int&) { rdcparam(); }},
      {"test", [](Params&, int&) {}},
      {"plot",
       [](Params& p, int& n) {
         quarn::params(p, n, "file=@f.grf=");
         if (haverr()) return;
         const std::string file(trim(getpar("file")));
         Array<double> calc;
         // Without a file name or without restraints plotccsa does the whole work. Otherwise the
         // values are calculated once and serve both the table and the file.
         if (qd::ncsa < 1 || file.empty()) {
           plotccsa();
           return;
         }
         if (!calculated_values(calc)) return;
         plotccsa(&calc);
         write_plot(file, calc);
       }},
      {"set", [](Params&, int&) { setcsa(); }},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=make **", params, nparam, "csa ", action))
    (*run)(params, nparam);
}

}  // namespace quarn::csa_module
