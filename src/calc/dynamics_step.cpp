#include "calc/dynamics_step.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "calc/accelerations.h"
#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/swapping.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/velocities.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_dynamics.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "molecule/descriptors.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
namespace mr = mdrun;

namespace {

constexpr double kDegree = 57.29577951308232;

// Work vectors of the step (-6..ndfree).
struct Work {
  Array<double> acc;       // accelerations
  Array<double> acc0;      // accelerations at the start of the step
  Array<double> start;     // angles at the start of the step
  Array<double> saved_b;   // column b at the start of the step
  Array<double> drift;     // angles before the drift
  Array<double> saved_g;   // gradient at the start of the step (1..ndfree)
  void fit(int nfree) {
    if (acc.allocated() && acc.ubound() == nfree) return;
    try {
      for (Array<double>* a : {&acc, &acc0, &start, &saved_b, &drift}) a->allocate(-6, nfree);
      saved_g.allocate(1, nfree);
    } catch (const std::bad_alloc&) {
      aloerr("moldyn", __LINE__);
    }
  }
};
Work work;

Array<double>& col(int slot) { return mr::vel[static_cast<std::size_t>(slot - 1)]; }

// Weak coupling of the kinetic energy to the target: the energy moves by
// the fraction 1/tau of its distance to the target. A factor that would
// overshoot past zero energy (tau below 1) brings the energy to the target
// instead; without kinetic energy there is nothing to scale.
void couple(double target) {
  if (mr::tau <= 0.0 || !(qd::ek > 0.0)) return;
  double arg = (target / qd::ek - 1.0) / mr::tau + 1.0;
  if (!(arg >= 0.0)) arg = std::max(target, 0.0) / qd::ek;
  const double f = std::sqrt(arg);
  const int nfree = qd::ndfree;
  Array<double>& va = col(mr::ia);
  Array<double>& vb = col(mr::ib);
  for (int k = -6; k <= nfree; ++k) {
    va(k) *= f;
    vb(k) *= f;
  }
  scavel(f);
  qd::ek = f * f * qd::ek;
}

// Kick, drift in two halves and evaluation at the new angles for a step of
// length dt; acc holds the accelerations at the current time.
void kick_drift(int i, double dt, Array<double>& acc) {
  const int nfree = qd::ndfree;
  Array<double>& va = col(mr::ia);
  Array<double>& vb = col(mr::ib);
  const double h = 0.5 * (mr::dtprev + dt);
  const double w = dt / (mr::dtprev + dt);
  if (mr::exact) {
    Array<double>& v3 = col(3);
    for (int k = -6; k <= nfree; ++k) {
      va(k) = vb(k) + h * acc(k);
      v3(k) = (1.0 - w) * va(k) + w * vb(k);
    }
    veloc(v3);
    accel(mr::g, v3, acc);
  }
  for (int k = -6; k <= nfree; ++k) va(k) = vb(k) + h * acc(k);

  Array<double>& x0 = work.drift;
  for (int k = -6; k <= nfree; ++k) {
    x0(k) = qd::dval(k);
    qd::dval(k) += 0.5 * dt * va(k);
  }
  renorm(-i);
  if (i % 10 == 0) nomom(va);
  for (int k = -6; k <= nfree; ++k) vb(k) = (1.0 + w) * va(k) - w * vb(k);
  for (int k = -6; k <= nfree; ++k) qd::dval(k) = x0(k) + dt * va(k);
  renorm(i);
  if (i % 10 == 0) nomom(vb);

  std::swap(mr::ia, mr::ib);
  mr::dtprev = dt;
  int check = 1;
  updvdw(check);
  fcn(mr::epot);
  grad(mr::g);
  veloc(col(mr::ia));
  qd::ek = ekin();
}

}  // namespace

bool mdrun_usable() {
  return mr::valid && mr::run_ndfree == qd::ndfree && mr::run_na == qd::na &&
         mr::vel[0].allocated() && mr::vel[0].ubound() == qd::ndfree;
}

void mdstart(double estart, double tinit) {
  const int nfree = qd::ndfree;
  mr::valid = false;
  try {
    for (Array<double>& v : mr::vel) {
      v.allocate(-6, nfree);
      v.fill(0.0);
    }
    mr::g.allocate(1, nfree);
  } catch (const std::bad_alloc&) {
    aloerr("moldyn", __LINE__);
  }
  mr::dtprev = 0.0;
  mr::time = tinit;

  inifcn(1);
  fcn(mr::epot);
  grad(mr::g);
  mr::ia = 1;
  mr::ib = 2;
  Array<double>& v1 = col(1);
  inivel(v1);
  veloc(v1);
  nomom(v1);
  const double e0 = ekin();
  const double f = e0 > 0.0 ? std::sqrt(std::max(estart, 0.0) / e0) : 1.0;
  qd::ek = f * f * e0;
  for (int k = -6; k <= nfree; ++k) {
    v1(k) *= f;
    col(2)(k) = v1(k);
  }
  scavel(f);
  mr::valid = true;
  mr::run_ndfree = nfree;
  mr::run_na = qd::na;
}

bool mdstep(int i, double target, RowAccumulators& row, StepRecord& rec) {
  const int nfree = qd::ndfree;
  work.fit(nfree);

  // 1. Weak coupling.
  couple(target);

  // 2. Reference energy and the state to return to.
  const double eref = mr::epot + qd::ek;
  const double den = std::max(eref, widen(1e-20f));
  for (int k = -6; k <= nfree; ++k) {
    work.start(k) = qd::dval(k);
    work.saved_b(k) = col(mr::ib)(k);
  }
  for (int k = 1; k <= nfree; ++k) work.saved_g(k) = mr::g(k);
  const double saved_epot = mr::epot;
  const double saved_dtprev = mr::dtprev;

  // 3. Accelerations at the current time.
  accel(mr::g, col(mr::ia), work.acc);
  for (int k = -6; k <= nfree; ++k) work.acc0(k) = work.acc(k);

  // 4. Full-length attempt.
  kick_drift(i, qd::dt, work.acc);

  // 5. Energy test; a bad step is done again as two half steps.
  rec.ek = qd::ek;
  rec.etot = qd::ek + mr::epot;
  const double err = std::max(std::fabs(rec.etot - eref) / den, widen(1e-20f));
  rec.err = err;
  if (err > widen(0.1f)) {
    std::swap(mr::ia, mr::ib);
    for (int k = -6; k <= nfree; ++k) {
      qd::dval(k) = work.start(k);
      col(mr::ib)(k) = work.saved_b(k);
      work.acc(k) = work.acc0(k);
    }
    for (int k = 1; k <= nfree; ++k) mr::g(k) = work.saved_g(k);
    mr::epot = saved_epot;
    mr::dtprev = saved_dtprev;
    gener();
    const double full = qd::dt;
    const double first = 0.5 * full;
    kick_drift(i, first, work.acc);
    couple(target);
    accel(mr::g, col(mr::ia), work.acc);
    kick_drift(i, full - first, work.acc);
    qd::dt = full;
  }

  // 6. Angle changes of the step.
  double sum = 0.0;
  for (int k = 1; k <= nfree; ++k) {
    const double d = std::fabs(qd::dval(k) - work.start(k));
    row.max_change = std::max(row.max_change, d);
    qd::stpmax = std::max(qd::stpmax, d);
    if (d * kDegree > 90.0) {
      errmsg(ddescr(k) + " changed by " + realf(d * kDegree, 0, 1) + " degrees in step " + intp(i) +
             ".");
      return false;
    }
    sum += d * d;
  }
  const double rms = nfree > 0 ? std::sqrt(sum / nfree) : 0.0;
  row.rms_sum += rms;
  qd::stprms += rms;
  ++row.steps;
  mr::time += qd::dt;
  return true;
}

void mdadapt(double accuracy, double err) {
  if (!(accuracy > 0.0)) return;
  const double ratio = accuracy / err - 1.0;
  double arg;
  if (mr::tau > 0.0) {
    arg = ratio / mr::tau + 1.0;
  } else {
    arg = ratio > 0.0 ? std::numeric_limits<double>::infinity() : ratio == 0.0 ? 1.0 : -1.0;
  }
  // Where the factor has no meaning (an error far above the accuracy),
  // the step shrinks with the square root of accuracy / error.
  const double f = arg > 0.0 ? std::min(widen(1.025f), std::sqrt(arg)) : std::sqrt(accuracy / err);
  qd::dt *= f;
}

void mdswap(int i, int steps) {
  const double e = qd::ek;
  const bool due = (i % 500 == 0 && e >= 1000.0) || (i % 400 == 0 && e >= 200.0 && e < 1000.0) ||
                   (i % 150 == 0 && e >= 50.0 && e < 200.0) || (i % 100 == 0 && e < 50.0) ||
                   i == steps;
  if (due) setswa(1);
}

}  // namespace quarn
