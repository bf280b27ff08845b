#include "calc/minimize_command.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/conjugate_gradient.h"
#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/restraint_violations.h"
#include "calc/ring_closure.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/vdw_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

constexpr const char* kOptions =
    "steps=0<=@i=100 level=@i=0 flat=0<@i=100 angdev=0.0<@r=10.0 vdwupdate=0<@i=100";
constexpr const char* kStopWords = "gradtlmaxit nosteplinminuphillconst flat  skip  stuck ";

std::string stop_word(int stop) {
  return std::string(trim(std::string_view(kStopWords).substr(static_cast<std::size_t>(6 * stop), 6)));
}

}  // namespace

std::string minimize_number(double v) {
  if (v == 0.0) return "      0";
  if (v >= widen(0.1f) && v <= widen(999.99f)) return fmt_f(v, 7, 2);
  if (v >= widen(1.0e-9f)) return fmt_es(v, 7, 1, 1);
  return "      <";
}

void minim(Array<Str<1000>>& params, int& nparam) {
  if (qd::i0styp > 1) {
    errmsg("No minimization for rigid structure.");
    return;
  }
  const int saved_level = qd::level;
  quarn::params(params, nparam, kOptions);
  if (haverr()) return;
  const int steps = iparam("steps");
  if (havpar("level")) qd::level = iparam("level");
  const int flat = iparam("flat");
  qd::ddev = rparam("angdev") / kDegree;
  qd::nvrep = iparam("vdwupdate");
  qd::minrep = 2;

  // A minimisation of the whole molecule holds the ring closure tighter
  // (calc/ring_closure.h); one over restraints of limited sequence range
  // (level=, which folds a random start) keeps the weight of the dynamics.
  struct Stiff {
    bool before;
    explicit Stiff(bool on) : before(ring_closure_minimizing(on)) {}
    ~Stiff() { ring_closure_minimizing(before); }
  } stiff(!havpar("level"));
  const int n = qd::ndfree;
  Array<double> x(1, n), g(1, n);
  for (int i = 1; i <= n; ++i) x(i) = qd::dval(i);
  const Array<double> start = x;
  inifcn(1);
  double f = 0.0;
  fcn(f);
  grad(g);
  const double f_first = f;
  // Without a gradient (dipolar couplings fitted by singular value
  // decomposition) there is nothing to minimise along.
  if (haverr()) {
    qd::level = saved_level;
    return;
  }

  int stop = 1;
  if (steps >= 2) {
    double dfpred = 1.0e10, f_prev = 0.0;
    int nstuck = 0;
    for (;;) {
      const double f_start = f;
      const int n_start = qd::nfcn;
      int maxfn = steps - qd::nfcn;
      if (qd::nfcn != 1) {
        maxfn -= 1;
        qd::nvfcn = -qd::nvrep;
      }
      if (f_prev > f) dfpred = f_prev - f;
      dfpred = std::min(dfpred, widen(0.2f) * f);
      cgmin(n, x, g, f, maxfn, dfpred, flat, qd::nfcn > 1, stop);
      f_prev = f_start;
      if (qd::nfcn >= steps - 1 || (stop != 2 && stop != 3 && stop != 4)) break;
      if (qd::nvfcn <= n_start + 1) {
        if (f >= f_start) break;
        nstuck = 0;
      } else if (f < f_start) {
        nstuck = 0;
      } else if (nstuck < 3) {
        ++nstuck;
      } else {
        stop = 8;
        break;
      }
    }
  }
  if (stop < 0 || stop > 8) fatmsg("Illegal stop mode");
  // Angles without a finite value (a target function that overflows, from
  // weights far too large) leave no structure to keep: the one from before
  // the command stays.
  bool diverged = false;
  for (int i = 1; i <= n && !diverged; ++i) diverged = !std::isfinite(x(i));
  if (diverged && !haverr()) errmsg("Minimization diverged; the structure before the command is kept.");
  // A gradient that failed on the way left the minimiser without a
  // direction: the structure stays as it was before the command.
  if (haverr()) {
    for (int i = 1; i <= n; ++i) x(i) = start(i);
    setdva(x);
    gener();
    qd::tf = f_first;
    qd::level = saved_level;
    return;
  }

  setdva(x);
  int force = 0;
  updvdw(force);
  fcn(f);
  grad(g);
  double gg = 0.0;
  for (int i = 1; i <= n; ++i) gg += g(i) * g(i);
  const double gnorm = std::sqrt(gg);

  putlin(4, strp(" lev    upper    lower        vdw   angle target funct. |grad| #up   #f stop"));
  putlin(4, strp("        # act    # act     #  act   # act  begin    end    end"));
  std::string row = fmt_i(qd::level, 4) + fmt_i(qd::nupl, 5) + fmt_i(qd::jupl, 4) +
                    fmt_i(qd::nlol - qd::nupl, 5) + fmt_i(qd::jlol - qd::jupl, 4) +
                    fmt_i(qd::nvdw - qd::nlol, 6) + fmt_i(qd::jvdw - qd::jlol, 5) + fmt_i(qd::naco, 4) +
                    fmt_i(qd::jaco, 4) + minimize_number(f_first) + minimize_number(f) +
                    minimize_number(gnorm) + fmt_i(qd::nlvw, 4) + fmt_i(qd::nfcn, 5) + " " +
                    stop_word(stop);
  if (row.size() > 100) row.resize(100);
  putlin(3, strp(row));
  qd::level = saved_level;
}

}  // namespace quarn
