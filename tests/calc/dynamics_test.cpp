// Kinematics, accelerations and the integration step of torsion-angle
// dynamics on a four-residue peptide with branched side chains, built from
// the standard library. Velocities are checked against finite differences
// of the generated coordinates, kinetic energy and momentum against sums
// over the atoms, the accelerations against Lagrange's equations and the
// conservation laws, and the integrator by its energy conservation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "../common/interpreter_fixture.h"
#include "../molecule/standard_molecule.h"
#include "calc/accelerations.h"
#include "calc/coordinates.h"
#include "calc/dynamics_command.h"
#include "calc/dynamics_step.h"
#include "calc/geometry.h"
#include "calc/gradient_check.h"
#include "calc/gradient.h"
#include "calc/inertia.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/vdw_lists.h"
#include "calc/velocities.h"
#include "data/quarndata.h"
#include "data/quarndata_dynamics.h"
#include "app/reset.h"
#include "data/restraint_store.h"
#include "data/pointers.h"
#include "calc/descriptors.h"
#include "plain_accelerations.h"
#include "support/vector_units.h"

namespace quarn {
namespace {

namespace q = quarndata;
constexpr double pi = std::numbers::pi;

using V3 = std::array<double, 3>;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 crs(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

class Dynamics : public testing_interp::InterpreterTest, public ::testing::WithParamInterface<int> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"SER", "PHE", "VAL", "LYS"}, {"1", "2", "3", "4"}));
    start_.allocate(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) start_(k) = q::dval(k);
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    InterpreterTest::SetUp();
    masmod_ = q::masmod;
    level_ = q::level;
    seed_ = q::iseed;
    reals_ = {q::dt, q::ek, q::ddev, mdrun::tau};
    ints_ = {q::nvrep, q::minrep, mdrun::nprint, q::nfcn, q::nlvw};
    q::masmod = 2;
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = start_(k);
    gener();
    inerta();
  }
  void TearDown() override {
    q::masmod = masmod_;
    q::level = level_;
    q::iseed = seed_;
    q::dt = reals_[0];
    q::ek = reals_[1];
    q::ddev = reals_[2];
    mdrun::tau = reals_[3];
    q::nvrep = ints_[0];
    q::minrep = ints_[1];
    mdrun::nprint = ints_[2];
    q::nfcn = ints_[3];
    q::nlvw = ints_[4];
    mdrun::exact = false;
    q::ndco = 0;
    alodco(0, 0);
    dcopoi();
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = start_(k);
    gener();
    inerta();
    mdrun::valid = false;
    InterpreterTest::TearDown();
  }

  void mass_mode(int mode) {
    q::masmod = mode;
    inerta();
  }

  // A random conformation and random velocities; the quaternion rates
  // belong to a random angular velocity of the base.
  Array<double> random_state(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-pi, pi), rate(-0.5, 0.5);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    double qn = 0.0;
    for (int k = -3; k <= 0; ++k) {
      q::dval(k) = rate(gen);
      qn += q::dval(k) * q::dval(k);
    }
    for (int k = -3; k <= 0; ++k) q::dval(k) /= std::sqrt(qn);
    for (int k = -6; k <= -4; ++k) q::dval(k) = rate(gen);
    gener();
    Array<double> v(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) v(k) = rate(gen);
    const double w1 = rate(gen), w2 = rate(gen), w3 = rate(gen);
    const double q3 = q::dval(-3), q2 = q::dval(-2), q1 = q::dval(-1), q0 = q::dval(0);
    v(-3) = 0.5 * (w1 * q2 - w2 * q1 + w3 * q0);
    v(-2) = 0.5 * (-w1 * q3 + w2 * q0 + w3 * q1);
    v(-1) = 0.5 * (w1 * q0 + w2 * q3 - w3 * q2);
    v(0) = 0.5 * (-w1 * q1 - w2 * q2 - w3 * q3);
    return v;
  }

  // Coordinates of slot 0 (atoms 0..na) after moving the angles by
  // h * dir (+ h^2/2 * second), then the angles restored.
  static std::vector<V3> moved(const Array<double>& dir, double h, const Array<double>* second = nullptr) {
    Array<double> keep(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) {
      keep(k) = q::dval(k);
      q::dval(k) += h * dir(k) + (second ? 0.5 * h * h * (*second)(k) : 0.0);
    }
    gener();
    std::vector<V3> x(static_cast<std::size_t>(q::na) + 1);
    for (int a = 0; a <= q::na; ++a) x[static_cast<std::size_t>(a)] = {q::coo(1, a), q::coo(2, a), q::coo(3, a)};
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = keep(k);
    gener();
    return x;
  }

  // Atom velocities by central differences.
  static std::vector<V3> atom_velocities(const Array<double>& vel, const Array<double>* acc = nullptr,
                                         double t = 0.0) {
    const double h = 1e-6;
    Array<double> v(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) v(k) = vel(k) + (acc ? t * (*acc)(k) : 0.0);
    const auto xp = moved(v, h);
    const auto xm = moved(v, -h);
    std::vector<V3> u(xp.size());
    for (std::size_t a = 0; a < xp.size(); ++a)
      for (int i = 0; i < 3; ++i) u[a][i] = (xp[a][i] - xm[a][i]) / (2.0 * h);
    return u;
  }

  // Kinetic energy, linear and angular momentum of all atoms moving with
  // the velocities u (atom masses, mass mode 1); the atoms ahead of the
  // base body's axis move too and count.
  static void atom_sums(const std::vector<V3>& x, const std::vector<V3>& u, double& e, V3& p, V3& l) {
    e = 0.0;
    p = l = {0.0, 0.0, 0.0};
    for (int a = 1; a <= q::na; ++a) {
      const double m = q::amass(a);
      const V3& v = u[static_cast<std::size_t>(a)];
      const V3 xl = crs(x[static_cast<std::size_t>(a)], v);
      for (int i = 0; i < 3; ++i) {
        e += 0.5 * m * v[i] * v[i];
        p[i] += m * v[i];
        l[i] += m * xl[i];
      }
    }
  }

  static std::vector<V3> coordinates() {
    std::vector<V3> x(static_cast<std::size_t>(q::na) + 1);
    for (int a = 0; a <= q::na; ++a) x[static_cast<std::size_t>(a)] = {q::coo(1, a), q::coo(2, a), q::coo(3, a)};
    return x;
  }

  // Kinetic energy of the velocities vel at the current coordinates.
  static double energy_of(const Array<double>& vel) {
    veloc(vel);
    return ekin();
  }

  // Upper limits between atoms far apart in the current structure, so that
  // the restraints pull on the chain.
  void restraints() {
    const std::vector<std::array<int, 4>> pairs = {{1, 0, 4, 0}, {1, 1, 3, 1}, {2, 0, 4, 1}};
    const char* names[] = {"N", "CA"};
    int n = 0;
    alodco(static_cast<int>(pairs.size()), 0);
    for (const auto& p : pairs) {
      ++n;
      inidco(n);
      q::idcoa(1, n) = testing_molecule::atom_named(p[0], names[p[1]]);
      q::idcoa(2, n) = testing_molecule::atom_named(p[2], names[p[3]]);
      q::dco(n) = 4.0;
    }
    q::ndco = n;
    dcopoi();
    q::level = 1000;
  }

  int masmod_ = 2, level_ = 0;
  std::int32_t seed_ = 0;
  std::vector<double> reals_;
  std::vector<int> ints_;
  static inline Array<double> start_;
};

// Body velocities against the motion of the generated atoms.
TEST_P(Dynamics, BodyVelocitiesMoveTheAtoms) {
  mass_mode(GetParam());
  const Array<double> vel = random_state(7);
  const std::vector<V3> x = coordinates();
  const std::vector<V3> u = atom_velocities(vel);
  veloc(vel);
  for (int a = 0; a <= q::na; ++a) {
    const int k = q::iaunit(a);
    if (k < 0) continue;
    const V3 w{mddata::v(1, k), mddata::v(2, k), mddata::v(3, k)};
    // Reference point: the atom on the axis, for the base the frame origin.
    const V3 ref = k == 0 ? V3{q::g1(4, 0), q::g2(4, 0), q::g3(4, 0)} : x[static_cast<std::size_t>(q::ida(2, k))];
    const V3 r = sub(x[static_cast<std::size_t>(a)], ref);
    const V3 wr = crs(w, r);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(mddata::v(4 + i, k) + wr[i], u[static_cast<std::size_t>(a)][i], 1e-5) << "atom " << a;
  }
}

// In mass mode 1 kinetic energy and momentum equal the sums over the atoms.
TEST_F(Dynamics, AtomMassesGiveAtomSums) {
  mass_mode(1);
  // The first residue's nitrogen lies ahead of the base body's axis: its
  // mass belongs to the molecule all the same.
  double total = 0.0;
  bool ahead = false;
  for (int a = 1; a <= q::na; ++a) {
    total += q::amass(a);
    ahead = ahead || (q::iaunit(a) < 0 && q::amass(a) > 0.0);
  }
  EXPECT_TRUE(ahead);
  EXPECT_NEAR(q::totmas, total, 1e-12 * total);
  const Array<double> vel = random_state(11);
  const std::vector<V3> x = coordinates();
  double e;
  V3 p, l;
  atom_sums(x, atom_velocities(vel), e, p, l);
  veloc(vel);
  EXPECT_NEAR(ekin(), e, 1e-6 * e);
  Array<double> m(1, 6);
  moment(m);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m(i + 1), l[i], 1e-5 * std::max(1.0, std::fabs(l[i])));
    EXPECT_NEAR(m(i + 4), p[i], 1e-5 * std::max(1.0, std::fabs(p[i])));
  }
  scavel(2.0);
  EXPECT_NEAR(ekin(), 4.0 * e, 4e-6 * e);
}

// Momentum removal leaves no linear or angular momentum and touches only
// the base rates; in mass mode 1 the atoms confirm it.
TEST_P(Dynamics, MomentumRemoval) {
  mass_mode(GetParam());
  Array<double> vel = random_state(3);
  const Array<double> before = vel;
  nomom(vel);
  Array<double> m(1, 6);
  moment(m);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(m(i), 0.0, 1e-9) << i;
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_EQ(vel(k), before(k));
  if (q::masmod == 1) {
    double e;
    V3 p, l;
    atom_sums(coordinates(), atom_velocities(vel), e, p, l);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p[i], 0.0, 1e-5);
      EXPECT_NEAR(l[i], 0.0, 1e-4);
    }
  }
  // A pure translation goes completely.
  Array<double> t(-6, q::ndfree);
  t.fill(0.0);
  t(-4) = 1.0;
  nomom(t);
  for (int k = -6; k <= q::ndfree; ++k) EXPECT_NEAR(t(k), 0.0, 1e-12) << k;
  EXPECT_NEAR(ekin(), 0.0, 1e-20);
}

// At rest, the accelerations solve M a = Q (Lagrange), with the force -g on
// the torsions and none on the base; M from the kinetic energy.
TEST_P(Dynamics, AccelerationsAtRestSolveLagrange) {
  mass_mode(GetParam());
  random_state(5);
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> any(-2.0, 2.0);
  Array<double> g(1, q::ndfree), zero(-6, q::ndfree), acc(-6, q::ndfree);
  for (int k = 1; k <= q::ndfree; ++k) g(k) = any(gen);
  zero.fill(0.0);
  veloc(zero);
  accel(g, zero, acc);
  // Directions: each torsion, each translation, each base rotation.
  auto bilinear = [&](const Array<double>& a, const Array<double>& b) {
    Array<double> s(-6, q::ndfree), d(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) {
      s(k) = a(k) + b(k);
      d(k) = a(k) - b(k);
    }
    return 0.5 * (energy_of(s) - energy_of(d));
  };
  for (int dir = -6; dir <= q::ndfree; ++dir) {
    if (dir >= -3 && dir <= 0) continue;
    Array<double> u(-6, q::ndfree);
    u.fill(0.0);
    u(dir) = 1.0;
    const double force = dir >= 1 ? -g(dir) : 0.0;
    EXPECT_NEAR(bilinear(acc, u), force, 1e-8 * (1.0 + std::fabs(force))) << "direction " << dir;
  }
  for (int axis = 1; axis <= 3; ++axis) {
    Array<double> u(-6, q::ndfree);
    u.fill(0.0);
    const double w[3] = {axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, axis == 3 ? 1.0 : 0.0};
    const double q3 = q::dval(-3), q2 = q::dval(-2), q1 = q::dval(-1), q0 = q::dval(0);
    u(-3) = 0.5 * (w[0] * q2 - w[1] * q1 + w[2] * q0);
    u(-2) = 0.5 * (-w[0] * q3 + w[1] * q0 + w[2] * q1);
    u(-1) = 0.5 * (w[0] * q0 + w[1] * q3 - w[2] * q2);
    u(0) = 0.5 * (-w[0] * q1 - w[1] * q2 - w[2] * q3);
    EXPECT_NEAR(bilinear(acc, u), 0.0, 1e-8) << "rotation " << axis;
  }
}

// The accelerations are those of the articulated-body method written out
// with full matrices, bit for bit, at random states with and without
// motion and with gradients of different scales.
TEST_P(Dynamics, AccelerationsEqualThePlainFormulation) {
  mass_mode(GetParam());
  for (unsigned seed : {3u, 8u, 40u}) {
    Array<double> vel = random_state(seed);
    if (seed == 8u) vel.fill(0.0);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-2.0, 2.0);
    Array<double> g(1, q::ndfree), acc(-6, q::ndfree), plain(-6, q::ndfree);
    for (int k = 1; k <= q::ndfree; ++k) g(k) = any(gen) * std::pow(10.0, k % 5 - 2);
    veloc(vel);
    testing_dynamics::plain_accel(g, vel, plain);
    for (bool avx2 : {true, false}) {
      allow_avx2(avx2);
      veloc(vel);
      accel(g, vel, acc);
      for (int k = -6; k <= q::ndfree; ++k)
        EXPECT_EQ(acc(k), plain(k)) << "seed " << seed << " coordinate " << k << (avx2 ? "" : " (portable form)");
    }
    allow_avx2(true);
  }
}

// In motion: the momentum stays constant and the kinetic energy changes by
// the power of the forces, -g . theta-dot (velocity-dependent terms).
TEST_P(Dynamics, AccelerationsConserveMomentumInMotion) {
  mass_mode(GetParam());
  Array<double> vel = random_state(21);
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> any(-2.0, 2.0);
  Array<double> g(1, q::ndfree), acc(-6, q::ndfree);
  for (int k = 1; k <= q::ndfree; ++k) g(k) = any(gen);
  veloc(vel);
  accel(g, vel, acc);
  const double h = 1e-4;
  auto state_at = [&](double t, Array<double>& m) {
    Array<double> keep(-6, q::ndfree), v(-6, q::ndfree);
    for (int k = -6; k <= q::ndfree; ++k) {
      keep(k) = q::dval(k);
      q::dval(k) += t * vel(k) + 0.5 * t * t * acc(k);
      v(k) = vel(k) + t * acc(k);
    }
    gener();
    veloc(v);
    moment(m);
    const double e = ekin();
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = keep(k);
    gener();
    return e;
  };
  Array<double> mp(1, 6), mm(1, 6);
  const double ep = state_at(h, mp);
  const double em = state_at(-h, mm);
  double scale = 1.0;
  for (int i = 1; i <= 6; ++i) scale = std::max(scale, std::fabs(mp(i)));
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR((mp(i) - mm(i)) / (2.0 * h), 0.0, 1e-6 * scale) << i;
  double power = 0.0;
  for (int k = 1; k <= q::ndfree; ++k) power -= g(k) * vel(k);
  EXPECT_NEAR((ep - em) / (2.0 * h), power, 1e-5 * (1.0 + std::fabs(power)));
}

TEST_F(Dynamics, RandomVelocitiesFollowTheSeed) {
  Array<double> a(-6, q::ndfree), b(-6, q::ndfree);
  q::iseed = 3771;
  inivel(a);
  const std::int32_t after = q::iseed;
  EXPECT_NE(after, 3771);
  EXPECT_EQ(val("seed"), std::to_string(after));
  q::iseed = 3771;
  inivel(b);
  for (int k = -6; k <= q::ndfree; ++k) EXPECT_EQ(a(k), b(k)) << k;
  for (int k = -6; k <= 0; ++k) EXPECT_EQ(a(k), 0.0);
  double s = 0.0;
  for (int k = 1; k <= q::ndfree; ++k) s += a(k) * a(k);
  EXPECT_GT(s, 0.0);
}

// Total energy is conserved at a small time step, with second-order error
// (in mass mode 1 through the momentum removal every tenth step).
TEST_P(Dynamics, IntegratorConservesEnergy) {
  mass_mode(GetParam());
  restraints();
  auto drift = [&](double dt, int steps, bool exact = false) {
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = start_(k);
    gener();
    q::iseed = 3771;
    mdrun::tau = 0.0;
    mdrun::exact = exact;
    q::dt = dt;
    q::ddev = 10.0 / 57.29577951308232;
    q::nvrep = 100;
    q::minrep = 1;
    mdstart(1.0 * q::ndfree, 0.0);
    const double e0 = mdrun::epot + q::ek;
    double worst = 0.0;
    RowAccumulators row;
    for (int i = 1; i <= steps; ++i) {
      StepRecord rec;
      EXPECT_TRUE(mdstep(i, 0.0, 0.0, row, rec));
      worst = std::max(worst, std::fabs(mdrun::epot + q::ek - e0));
    }
    EXPECT_NEAR(mdrun::time, dt * steps, 1e-9);
    return worst / e0;
  };
  const double coarse = drift(0.004, 250);
  const double fine = drift(0.002, 500);
  EXPECT_LT(fine, 1e-3);
  EXPECT_LT(fine, 0.4 * coarse);
  EXPECT_LT(drift(0.002, 500, true), 1e-3);
}

// A step that misses the energy by more than 10 % is done as two halves:
// the time advances by the full step, the next one starts from a half.
TEST_F(Dynamics, BadStepIsRedoneInHalves) {
  restraints();
  q::iseed = 3771;
  mdrun::tau = 0.0;
  q::dt = 0.4;
  mdstart(2.0 * q::ndfree, 2.0);
  RowAccumulators row;
  StepRecord rec;
  int i = 1;
  for (; i <= 50; ++i) {
    const double t0 = mdrun::time;
    ASSERT_TRUE(mdstep(i, 0.0, 0.0, row, rec));
    EXPECT_NEAR(mdrun::time - t0, 0.4, 1e-15);
    EXPECT_EQ(q::dt, 0.4);
    if (rec.err > widen(0.1f)) break;
    EXPECT_EQ(mdrun::dtprev, 0.4);
  }
  ASSERT_LE(i, 50) << "no step failed the energy test";
  EXPECT_EQ(mdrun::dtprev, 0.2);
  EXPECT_EQ(row.steps, i);
}

// A step far too long for the molecule: its halves fail the energy test
// too and are split again, so that the step keeps the energy within a few
// tests' worth where it missed it by more than its own size. The time
// advances by the full step; without adaptation (accuracy 0) the next step
// is as long, with it the next step starts from twice the shortest part.
TEST_F(Dynamics, FailedHalvesAreSplitAgain) {
  restraints();
  for (double accuracy : {0.0, 0.01}) {
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = start_(k);
    gener();
    q::iseed = 3771;
    mdrun::tau = 0.0;
    q::dt = 0.8;
    mdstart(2.0 * q::ndfree, 0.0);
    RowAccumulators row;
    bool split = false;
    for (int i = 1; i <= 10 && !split; ++i) {
      const double eref = mdrun::epot + q::ek;
      const double t0 = mdrun::time;
      StepRecord rec;
      ASSERT_TRUE(mdstep(i, 0.0, accuracy, row, rec)) << accuracy << " " << i;
      EXPECT_NEAR(mdrun::time - t0, 0.8, 1e-12);
      split = mdrun::dtprev < 0.3;
      if (!split) {
        EXPECT_EQ(q::dt, 0.8);
        continue;
      }
      EXPECT_GT(rec.err, 1.0);
      EXPECT_LT(std::fabs(mdrun::epot + q::ek - eref) / eref, 0.2);
      if (accuracy > 0.0) {
        EXPECT_LE(q::dt, 2.0 * mdrun::dtprev);
      } else {
        EXPECT_EQ(q::dt, 0.8);
      }
    }
    EXPECT_TRUE(split) << accuracy;
  }
}

// A light rotor (the hydroxyl of the serine) spinning so fast that a step
// of the given length turns it by 172 degrees: the energy test cannot see
// it (a free rotation keeps the energy), so a fixed time step ends the run
// on the angle change; an adapted one shortens the step so that the rotor
// turns by 45 degrees.
TEST_F(Dynamics, AdaptedStepBoundsTheFastestTurn) {
  restraints();
  int rotor = 0;
  for (int k = 1; k <= q::ndfree; ++k)
    if (ddescr(k).find("CHI2  SER    1") != std::string::npos) rotor = k;
  ASSERT_GT(rotor, 0);
  for (double accuracy : {0.0, 0.01}) {
    for (int k = -6; k <= q::ndfree; ++k) q::dval(k) = start_(k);
    gener();
    q::iseed = 3771;
    mdrun::tau = 0.0;
    q::dt = 0.2;
    mdstart(1.0 * q::ndfree, 0.0);
    for (Array<double>& v : mdrun::vel) v(rotor) = 15.0;
    veloc(mdrun::vel[static_cast<std::size_t>(mdrun::ia - 1)]);
    q::ek = ekin();
    const double before = q::dval(rotor);
    RowAccumulators row;
    StepRecord rec;
    lines_.clear();
    const bool ok = mdstep(1, 0.0, accuracy, row, rec);
    const double turn = (q::dval(rotor) - before) * 57.29577951308232;
    EXPECT_LT(rec.err, widen(0.1f));
    if (accuracy > 0.0) {
      EXPECT_TRUE(ok);
      EXPECT_NEAR(turn, 45.0, 0.5);
      EXPECT_NEAR(q::dt, 45.0 / 57.29577951308232 / 15.0, 1e-12);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_GT(turn, 90.0);
      ASSERT_FALSE(lines_.empty());
      EXPECT_NE(lines_.back().find("CHI2  SER    1 changed by"), std::string::npos) << lines_.back();
      tovrakdata::erflag = false;
    }
  }
}

// The warning on a large quaternion correction names the step (the drift
// of the half step and of the whole step alike).
TEST_F(Dynamics, QuaternionWarningNamesTheStep) {
  restraints();
  q::iseed = 3771;
  mdrun::tau = 0.0;
  q::dt = 0.5;
  mdstart(1.0 * q::ndfree, 0.0);
  // A fast rotation of the whole molecule about its first axis.
  const double q3 = q::dval(-3), q2 = q::dval(-2), q1 = q::dval(-1), q0 = q::dval(0);
  const double w = 4.0;
  for (Array<double>& v : mdrun::vel) {
    v(-3) = 0.5 * w * q2;
    v(-2) = -0.5 * w * q3;
    v(-1) = 0.5 * w * q0;
    v(0) = -0.5 * w * q1;
  }
  veloc(mdrun::vel[static_cast<std::size_t>(mdrun::ia - 1)]);
  q::ek = ekin();
  lines_.clear();
  RowAccumulators row;
  StepRecord rec;
  mdstep(7, 0.0, 0.0, row, rec);
  tovrakdata::erflag = false;
  int warnings = 0;
  for (const std::string& l : lines_) {
    if (l.find("Large quaternion renormalization") == std::string::npos) continue;
    ++warnings;
    EXPECT_NE(l.find(" in step 7."), std::string::npos) << l;
  }
  EXPECT_GT(warnings, 0);
}

// A free rotation of the whole molecule over many adapted steps keeps the
// orientation's quaternion near unit length: every kick's centripetal
// acceleration leaves a velocity along the quaternion, which builds up step
// by step, and the adapted step is kept short enough that it cannot
// stretch the quaternion much (before, 1000 such steps warned over a
// hundred times about a large renormalisation).
TEST_F(Dynamics, FreeRotationKeepsTheQuaternionUnstretched) {
  restraints();
  q::iseed = 3771;
  mdrun::tau = 0.0;
  mdrun::exact = false;
  q::dt = 0.5;
  mdstart(1e-8 * q::ndfree, 0.0);
  // A rotation of the whole molecule about its first axis.
  const double q3 = q::dval(-3), q2 = q::dval(-2), q1 = q::dval(-1), q0 = q::dval(0);
  for (Array<double>& v : mdrun::vel) {
    v(-3) = 0.5 * q2;
    v(-2) = -0.5 * q3;
    v(-1) = 0.5 * q0;
    v(0) = -0.5 * q1;
  }
  veloc(mdrun::vel[static_cast<std::size_t>(mdrun::ia - 1)]);
  q::ek = ekin();
  lines_.clear();
  RowAccumulators row;
  for (int i = 1; i <= 1000; ++i) {
    StepRecord rec;
    ASSERT_TRUE(mdstep(i, 0.0, 0.005, row, rec)) << "step " << i;
  }
  tovrakdata::erflag = false;
  int warnings = 0;
  for (const std::string& l : lines_) warnings += l.find("Large quaternion renormalization") != std::string::npos;
  EXPECT_EQ(warnings, 0);
}

// Weak coupling brings the kinetic energy to the target.
TEST_F(Dynamics, CouplingReachesTarget) {
  restraints();
  q::iseed = 3771;
  q::dt = 0.02;
  mdrun::tau = 5.0;
  mdrun::exact = false;
  mdstart(0.1 * q::ndfree, 0.0);
  const double target = 2.0 * q::ndfree;
  RowAccumulators row;
  double sum = 0.0;
  for (int i = 1; i <= 300; ++i) {
    StepRecord rec;
    ASSERT_TRUE(mdstep(i, target, 0.0, row, rec));
    if (i > 250) sum += q::ek;
  }
  EXPECT_NEAR(sum / 50.0, target, 0.1 * target);
}

// Undefined factors of the coupling and the step adaptation give finite
// values; the defined ones follow the formulas.
TEST_F(Dynamics, StepFactorsStayFinite) {
  struct Case {
    double tau, accuracy, err, factor;
  };
  const double big = 0.0;  // marks a finite shrinking factor
  const std::vector<Case> cases = {
      {0.0, 0.01, 0.001, widen(1.025f)}, {0.0, 0.01, 0.01, 1.0}, {0.0, 0.01, 0.1, big},
      {0.5, 0.01, 1.0, big},             {2.0, 0.01, 0.0095, std::sqrt((0.01 / 0.0095 - 1.0) / 2.0 + 1.0)},
      {1.0, 0.0, 0.5, 1.0}};
  for (const Case& c : cases) {
    mdrun::tau = c.tau;
    q::dt = 0.1;
    mdadapt(c.accuracy, c.err);
    const double f = q::dt / 0.1;
    ASSERT_TRUE(std::isfinite(f)) << c.tau << " " << c.err;
    if (c.factor == big) {
      EXPECT_GT(f, 0.0);
      EXPECT_LT(f, 1.0);
    } else {
      EXPECT_NEAR(f, c.factor, 1e-12);
    }
  }
  // Zero start energy with coupling below one step, and a target far below
  // the kinetic energy: no NaN anywhere.
  restraints();
  q::dt = 0.02;
  mdrun::tau = 0.5;
  mdstart(0.0, 0.0);
  EXPECT_EQ(q::ek, 0.0);
  RowAccumulators row;
  for (int i = 1; i <= 20; ++i) {
    StepRecord rec;
    ASSERT_TRUE(mdstep(i, i < 10 ? 1.0 : 1e-3, 0.01, row, rec));
    mdadapt(0.01, rec.err);
    ASSERT_TRUE(std::isfinite(q::ek) && std::isfinite(q::dt) && q::dt > 0.0) << i;
  }
}

// A step that leaves the numbers finite no more (a start energy far too
// large) fails with an error, gives back the angles and coordinates from
// before it, and leaves no run to continue; a new run starts as usual.
TEST_F(Dynamics, DivergedStepRestoresTheStructure) {
  restraints();
  q::iseed = 3771;
  mdrun::tau = 0.0;
  q::dt = 0.05;
  mdstart(1e300 * q::ndfree, 0.0);
  Array<double> before(-6, q::ndfree);
  for (int k = -6; k <= q::ndfree; ++k) before(k) = q::dval(k);
  gener();
  const Array2<double> coordinates = q::coo;
  RowAccumulators row;
  StepRecord rec;
  EXPECT_FALSE(mdstep(1, 0.0, 0.0, row, rec));
  EXPECT_TRUE(haverr());
  for (int k = -6; k <= q::ndfree; ++k) ASSERT_EQ(q::dval(k), before(k)) << k;
  for (int a = 1; a <= q::na; ++a)
    for (int c = 1; c <= 3; ++c) ASSERT_EQ(q::coo(c, a), coordinates(c, a)) << a;
  EXPECT_FALSE(mdrun_usable());
  EXPECT_EQ(row.steps, 0);

  tovrakdata::erflag = false;
  mdstart(1.0 * q::ndfree, 0.0);
  EXPECT_TRUE(mdrun_usable());
  EXPECT_TRUE(mdstep(1, 0.0, 0.0, row, rec));
}

// The gradient check refuses a step of 0, and whatever its step it leaves
// the angles, the coordinates and tf of the structure as they were.
TEST_F(Dynamics, GradientCheckLeavesTheStructure) {
  restraints();
  Array<double> angles(-6, q::ndfree);
  for (int k = -6; k <= q::ndfree; ++k) angles(k) = q::dval(k);
  inifcn(1);
  double tf = 0.0;
  fcn(tf);
  const Array2<double> coordinates = q::coo;
  auto check = [&](const std::string& step) {
    Array<Str<1000>> p(1, 500);
    int n = 0;
    p(++n) = "step=" + step;
    p(++n) = "cutoff=1e30";
    lines_.clear();
    tovrakdata::erflag = false;
    chkgrd(p, n);
    return !haverr();
  };
  EXPECT_FALSE(check("0"));
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("Illegal value"), std::string::npos) << lines_[0];
  for (const char* step : {"0.5", "-0.5", "0.000001"}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(check(step));
    EXPECT_EQ(lines_.size(), 3u);  // min, max, avg
    for (int k = -6; k <= q::ndfree; ++k) ASSERT_EQ(q::dval(k), angles(k)) << k;
    for (int a = 1; a <= q::na; ++a)
      for (int c = 1; c <= 3; ++c) ASSERT_EQ(q::coo(c, a), coordinates(c, a)) << a;
    EXPECT_EQ(q::tf, tf);
  }
}

// A schedule that cannot be formed at one fraction s is refused before the
// first step, also where it lies in a later block of a long run.
TEST_F(Dynamics, ScheduleIsCheckedBeforeTheRun) {
  restraints();
  Array<double> angles(-6, q::ndfree);
  for (int k = -6; k <= q::ndfree; ++k) angles(k) = q::dval(k);
  for (const char* option : {"temperature=0.1+1/(s-0.5)", "accuracy=0.01+1/(s-0.5)"}) {
    for (const char* steps : {"steps=101", "steps=10001", "steps=20001"}) {
      SCOPED_TRACE(std::string(option) + " " + steps);
      Array<Str<1000>> p(1, 500);
      int n = 0;
      p(++n) = steps;
      p(++n) = option;
      lines_.clear();
      tovrakdata::erflag = false;
      moldyn(p, n, "test");
      EXPECT_TRUE(haverr());
      ASSERT_EQ(lines_.size(), 1u);
      EXPECT_NE(lines_[0].find("expression"), std::string::npos) << lines_[0];
      for (int k = -6; k <= q::ndfree; ++k) ASSERT_EQ(q::dval(k), angles(k)) << k;
    }
  }
}

// The command: a run in each mass mode passes two momentum removals, leaves
// its statistics and gives the level back.
TEST_P(Dynamics, CommandRunsAndLeavesStatistics) {
  mass_mode(GetParam());
  restraints();
  q::level = 7;
  auto md = [&](std::vector<std::string> words) {
    Array<Str<1000>> p(1, 500);
    int n = 0;
    for (const auto& w : words) p(++n) = w;
    lines_.clear();
    tovrakdata::erflag = false;
    moldyn(p, n, "test");
    return !haverr();
  };
  ASSERT_TRUE(md({"steps=1", "level=1000", "temperature=1"}));
  EXPECT_EQ(q::level, 7);
  EXPECT_EQ(lines_.size(), 3u);  // header, step 0, step 1
  EXPECT_NEAR(q::emean, mdrun::epot + q::ek, 1e-12 * q::emean);
  EXPECT_EQ(q::erms, 0.0);
  EXPECT_EQ(q::ekrms, 0.0);
  EXPECT_EQ(q::derms, 0.0);
  EXPECT_NEAR(q::ekmean, q::ek, 1e-12 * q::ek);

  ASSERT_TRUE(md({"steps=20", "continue", "nprint=10"}));
  EXPECT_EQ(lines_.size(), 2u);  // rows of steps 10 and 20
  EXPECT_EQ(q::level, 7);
  EXPECT_GT(q::stprms, 0.0);
  EXPECT_GE(q::stpmax, q::stprms);
  EXPECT_GT(q::derms, 0.0);
  EXPECT_TRUE(std::isfinite(q::emean) && std::isfinite(q::erms) && std::isfinite(q::ekrms));
}

INSTANTIATE_TEST_SUITE_P(MassModes, Dynamics, ::testing::Values(1, 2));

}  // namespace
}  // namespace quarn
