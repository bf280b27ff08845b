#include "calc/dynamics_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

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
#include "interpreter/passes.h"
#include "calc/descriptors.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;
namespace mr = mdrun;

namespace {

// The energy test: a step, or part of one, whose total energy moved by
// more than this fraction of its start value is done again as two halves.
const double kEnergyTest = widen(0.1f);
// Halvings of a step at most (parts of 1/64 of it); the parts of the last
// level are kept untested.
constexpr int kMaxSplit = 6;
// The largest angle change per step that an adapted time step allows at
// the current velocities (rad): light rotors (hydroxyl, ammonium,
// carboxyl groups) spin fastest at high temperature, and the step
// shortens before one of them turns by half the 90 degrees that end the
// run.
constexpr double kMaxTurn = 45.0 / kDegree;
// The largest change of the orientation quaternion's length per step that
// an adapted time step allows (a fraction of the length): the
// renormalisation after the drift turns such a change into an error of
// the angle turned.
constexpr double kMaxStretch = 0.05;

// The state at the start of a part of a step (-6..ndfree; g 1..ndfree).
struct Saved {
  Array<double> angles, va, vb, acc, g;
  double epot = 0.0, ek = 0.0, dtprev = 0.0;
  int ia = 1, ib = 2;
};

// Work vectors of the step (-6..ndfree), one saved state per level of
// halving.
struct Work {
  Array<double> acc;       // accelerations
  Array<double> start;     // angles at the start of the step
  Array<double> drift;     // angles before the drift
  Array<double> still;     // velocities without the overall motion
  std::array<Saved, kMaxSplit> saved;
  void fit(int nfree) {
    if (acc.allocated() && acc.ubound() == nfree) return;
    try {
      for (Array<double>* a : {&acc, &start, &drift, &still}) a->allocate(-6, nfree);
      for (Saved& l : saved) {
        for (Array<double>* a : {&l.angles, &l.va, &l.vb, &l.acc}) a->allocate(-6, nfree);
        l.g.allocate(1, nfree);
      }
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
  renorm(i);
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

// The current velocities' largest rate of change of an angle: of a
// torsion, or of the base body's orientation (rad per time unit), or of the
// quaternion's length, scaled to an angle.
double fastest_turn() {
  const Array<double>& va = col(mr::ia);
  double rate = 0.0;
  for (int k = 1; k <= qd::ndfree; ++k) rate = std::max(rate, std::fabs(va(k)));
  const double w = std::sqrt(mddata::v(1, 0) * mddata::v(1, 0) + mddata::v(2, 0) * mddata::v(2, 0) +
                             mddata::v(3, 0) * mddata::v(3, 0));
  // The velocity of the orientation's quaternion has a part along the
  // quaternion itself: the kicks' centripetal accelerations leave it there,
  // and it stays when the overall rotation has stopped, so that the long
  // steps of a cooled molecule stretched the quaternion by up to half of
  // itself. That rate of stretching counts as a turn of kMaxTurn at
  // kMaxStretch.
  double along = 0.0;
  for (int k = -3; k <= 0; ++k) along += qd::dval(k) * va(k);
  return std::max({rate, w, std::fabs(along) * kMaxTurn / kMaxStretch});
}

void save(Saved& l, const Array<double>& acc) {
  const int nfree = qd::ndfree;
  const Array<double>& va = col(mr::ia);
  const Array<double>& vb = col(mr::ib);
  for (int k = -6; k <= nfree; ++k) {
    l.angles(k) = qd::dval(k);
    l.va(k) = va(k);
    l.vb(k) = vb(k);
    l.acc(k) = acc(k);
  }
  for (int k = 1; k <= nfree; ++k) l.g(k) = mr::g(k);
  l.epot = mr::epot;
  l.ek = qd::ek;
  l.dtprev = mr::dtprev;
  l.ia = mr::ia;
  l.ib = mr::ib;
}

void restore(const Saved& l, Array<double>& acc) {
  const int nfree = qd::ndfree;
  mr::ia = l.ia;
  mr::ib = l.ib;
  Array<double>& va = col(mr::ia);
  Array<double>& vb = col(mr::ib);
  for (int k = -6; k <= nfree; ++k) {
    qd::dval(k) = l.angles(k);
    va(k) = l.va(k);
    vb(k) = l.vb(k);
    acc(k) = l.acc(k);
  }
  for (int k = 1; k <= nfree; ++k) mr::g(k) = l.g(k);
  mr::epot = l.epot;
  qd::ek = l.ek;
  mr::dtprev = l.dtprev;
  gener();
}

// The kinetic energy of the overall motion in the current velocities: what
// the momentum removal of a tenth step takes out, which is no error of the
// integration.
double overall_motion_energy() {
  const int nfree = qd::ndfree;
  const Array<double>& va = col(mr::ia);
  for (int k = -6; k <= nfree; ++k) work.still(k) = va(k);
  // The removal generates the coordinates, renormalising the quaternion
  // once more; the part starts from the orientation as it was.
  std::array<double, 4> q;
  for (int k = -3; k <= 0; ++k) q[static_cast<std::size_t>(k + 3)] = qd::dval(k);
  nomom(work.still);
  for (int k = -3; k <= 0; ++k) qd::dval(k) = q[static_cast<std::size_t>(k + 3)];
  return qd::ek - ekin();
}

double halves(int i, double len, double target, int depth, Array<double>& acc);

// Part of step i of length len from the current state, whose accelerations
// are in acc (depth 0: the whole step). When its total energy moves by more
// than the energy test allows, it is done again as two halves, each tested
// the same way, down to kMaxSplit halvings. rec, when given, receives the
// energies and the error of the first attempt. Returns the length of the
// shortest part kept.
double part(int i, double len, double target, int depth, Array<double>& acc, StepRecord* rec) {
  Saved* l = depth < kMaxSplit ? &work.saved[static_cast<std::size_t>(depth)] : nullptr;
  if (l != nullptr) save(*l, acc);
  // The whole step is judged by its energy as it stands; its parts by the
  // integration alone, without what the momentum removal takes out (the
  // parts of the last level are not judged).
  const bool judged = l != nullptr || rec != nullptr;
  const double eref =
      mr::epot + qd::ek - (judged && depth > 0 && i % 10 == 0 ? overall_motion_energy() : 0.0);
  kick_drift(i, len, acc);
  const double etot = qd::ek + mr::epot;
  const double err = std::max(std::fabs(etot - eref) / std::max(eref, widen(1e-20f)), widen(1e-20f));
  if (rec != nullptr) *rec = StepRecord{qd::ek, etot, err};
  if (l == nullptr || !(err > kEnergyTest)) return len;
  restore(*l, acc);
  return halves(i, len, target, depth + 1, acc);
}

// The part of length len as two halves, the weak coupling applied again
// between them.
double halves(int i, double len, double target, int depth, Array<double>& acc) {
  const double first = 0.5 * len;
  const double a = part(i, first, target, depth, acc, nullptr);
  couple(target);
  accel(mr::g, col(mr::ia), acc);
  const double b = part(i, len - first, target, depth, acc, nullptr);
  return std::min(a, b);
}

// The dynamics run as a parallel loop found it. Its passes run md on
// whichever process they are given to (or, with one process, all on it),
// and md continue after the loop must resume the same run for any number
// of processes: the run before the loop, as in the process that forks
// subprocesses for the passes.
struct SavedRun {
  std::array<Array<double>, 3> vel;
  int ia = 1, ib = 2;
  Array<double> g;
  double epot = 0.0, dtprev = 0.0, time = 0.0, tau = 0.0;
  int nprint = 0;
  bool exact = false;
  double last_target = 0.0, last_accuracy = 0.0;
  Str<1000> trajectory;
  int model = 0;
  bool valid = false;
  int run_ndfree = -1, run_na = -1;
  double ek = 0.0, dt = 0.0;
};
std::vector<SavedRun> saved_runs;  // one per parallel loop that runs, innermost last

void save_run() {
  SavedRun s;
  s.vel = mr::vel;
  s.ia = mr::ia;
  s.ib = mr::ib;
  s.g = mr::g;
  s.epot = mr::epot;
  s.dtprev = mr::dtprev;
  s.time = mr::time;
  s.tau = mr::tau;
  s.nprint = mr::nprint;
  s.exact = mr::exact;
  s.last_target = mr::last_target;
  s.last_accuracy = mr::last_accuracy;
  s.trajectory = mr::trajectory;
  s.model = mr::model;
  s.valid = mr::valid;
  s.run_ndfree = mr::run_ndfree;
  s.run_na = mr::run_na;
  s.ek = qd::ek;
  s.dt = qd::dt;
  saved_runs.push_back(std::move(s));
}

void restore_run() {
  if (saved_runs.empty()) return;
  SavedRun& s = saved_runs.back();
  mr::vel = std::move(s.vel);
  mr::ia = s.ia;
  mr::ib = s.ib;
  mr::g = std::move(s.g);
  mr::epot = s.epot;
  mr::dtprev = s.dtprev;
  mr::time = s.time;
  mr::tau = s.tau;
  mr::nprint = s.nprint;
  mr::exact = s.exact;
  mr::last_target = s.last_target;
  mr::last_accuracy = s.last_accuracy;
  mr::trajectory = s.trajectory;
  mr::model = s.model;
  mr::valid = s.valid;
  mr::run_ndfree = s.run_ndfree;
  mr::run_na = s.run_na;
  qd::ek = s.ek;
  qd::dt = s.dt;
  saved_runs.pop_back();
}

[[maybe_unused]] const bool run_kept_through_passes = (keep_through_passes(&save_run, &restore_run), true);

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

bool mdstep(int i, double target, double accuracy, RowAccumulators& row, StepRecord& rec) {
  const int nfree = qd::ndfree;
  work.fit(nfree);
  const bool adapt = accuracy > 0.0;

  // 1. Weak coupling.
  couple(target);

  // 2. An adapted step no longer than the fastest angle may turn in it.
  if (adapt) {
    const double rate = fastest_turn();
    if (rate * qd::dt > kMaxTurn) qd::dt = kMaxTurn / rate;
  }
  for (int k = -6; k <= nfree; ++k) work.start(k) = qd::dval(k);

  // 3. Accelerations at the current time.
  accel(mr::g, col(mr::ia), work.acc);

  // 4.-5. The step, tested; one that fails the energy test is done in
  // halves. When a half failed too, an adapted step goes on from twice the
  // shortest part kept.
  const double full = qd::dt;
  const double kept = part(i, full, target, 0, work.acc, &rec);
  if (adapt) qd::dt = std::min(full, 2.0 * kept);

  // A step whose gradient failed (dipolar couplings fitted by singular
  // value decomposition have none) moved under forces that were not there:
  // the state from before the step stays, and the run cannot be continued.
  if (haverr()) {
    restore(work.saved[0], work.acc);
    qd::tf = mr::epot;
    mr::valid = false;
    return false;
  }

  // A step that left coordinates without a finite value (a temperature or
  // time step far too large) has no structure to keep: the state from before
  // the step stays (angles, velocities and energies, as the whole step saved
  // them), and the run cannot be continued.
  for (int k = -6; k <= nfree; ++k) {
    if (std::isfinite(qd::dval(k))) continue;
    restore(work.saved[0], work.acc);
    qd::tf = mr::epot;
    mr::valid = false;
    errmsg("Molecular dynamics diverged in step " + intp(i) + "; the structure before the step is kept.");
    return false;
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
  mr::time += full;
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
