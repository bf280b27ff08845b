// Torsion-angle gradient against central differences of the target
// function, on a four-residue peptide built from the standard library in
// random conformations, with every restraint kind that has a gradient term
// filled in directly.
#include "calc/gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "central_differences.h"
#include "calc/conjugate_gradient.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/quasi_newton.h"
#include "calc/restraint_violations.h"
#include "calc/shape_restraints.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "data/restraint_store.h"
#include "interpreter/tovrakdata.h"
#include "data/pointers.h"
#include "support/vector_units.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;
constexpr double pi = std::numbers::pi;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Orthonormal frame of tensor atoms (three axis atoms, then the origin):
// the first axis towards atom 1, the second in the plane of atom 2.
void tensor_frame(const Array2<int>& atoms, int t, Vec3& origin, Vec3 e[3]) {
  origin = acoor(atoms(4, t), 0);
  e[0] = unit(sub(acoor(atoms(1, t), 0), origin));
  Vec3 v = sub(acoor(atoms(2, t), 0), origin);
  const double p = dot(v, e[0]);
  e[1] = unit({v[0] - p * e[0][0], v[1] - p * e[0][1], v[2] - p * e[0][2]});
  e[2] = cross(e[0], e[1]);
}

// Group means of per-restraint values into the first member's slot.
void group_means(Array<double>& v, const Array<int>& in, int n) {
  for (int r = 1; r <= n; ++r) {
    if (in(r) < 1) continue;
    double s = 0.0;
    for (int m = r; m < r + in(r); ++m) s += v(m);
    v(r) = s / in(r);
  }
}

// Dipolar couplings from tensors given by their atoms.
void rdc_from_atoms(Array<double>& v) {
  for (int t = 1; t <= q::nrten; ++t) {
    Vec3 o, e[3];
    tensor_frame(q::irtena, t, o, e);
    for (int j = 1; j <= 3; ++j)
      for (int l = 1; l <= 3; ++l) q::rtene(l, j, t) = e[j - 1][static_cast<std::size_t>(l - 1)];
  }
  for (int m = 1; m <= q::nrdc; ++m) {
    const int t = q::irdct(m);
    Vec3 o, e[3];
    tensor_frame(q::irtena, t, o, e);
    const Vec3 b = unit(sub(acoor(q::ias(q::irdca(2, m)), 0), acoor(q::ias(q::irdca(1, m)), 0)));
    double f[3];
    for (int j = 0; j < 3; ++j) {
      f[j] = dot(b, e[j]);
      q::rdcf(j + 1, m) = f[j];
      q::rdce(j + 1, m) = b[static_cast<std::size_t>(j)];
    }
    v(m) = q::rdcmag(t) * q::rdcsca(m) *
           ((3.0 * f[2] * f[2] - 1.0) + 1.5 * q::rdcrho(t) * (f[0] * f[0] - f[1] * f[1]));
  }
  group_means(v, q::inrdc, q::nrdc);
}

// Pseudocontact shifts from tensors given by their atoms.
void pcs_from_atoms(Array<double>& v) {
  for (int m = 1; m <= q::npcs; ++m) v(m) = 0.0;
  for (int t = 1; t <= q::npten; ++t) {
    Vec3 o, e[3];
    tensor_frame(q::iptena, t, o, e);
    for (int j = 1; j <= 3; ++j)
      for (int l = 1; l <= 3; ++l) q::ptene(l, j, t) = e[j - 1][static_cast<std::size_t>(l - 1)];
    for (int m = 1; m <= q::npcs; ++m) {
      if (q::ipcst(m) != q::ipgrp(t)) continue;
      const Vec3 r = sub(acoor(q::ias(q::ipcsa(m)), 0), o);
      const double d = std::sqrt(dot(r, r));
      const Vec3 u = {r[0] / d, r[1] / d, r[2] / d};
      double f[3];
      for (int j = 0; j < 3; ++j) {
        f[j] = dot(u, e[j]);
        q::pcsf(j + 1, m, t) = f[j];
        q::pcse(j + 1, m, t) = u[static_cast<std::size_t>(j)];
      }
      q::pcsd(t, m) = 1.0 / (d * d);
      v(m) += q::pcsmag(t) * ((3.0 * f[2] * f[2] - 1.0) + 1.5 * q::pcsrho(t) * (f[0] * f[0] - f[1] * f[1])) /
              (d * d * d) / (12.0 * pi);
    }
  }
  group_means(v, q::inpcs, q::npcs);
}

void svd_rdc(Array<double>& v) {
  rdc_from_atoms(v);
  q::useten = false;
}

void failing_pcs(Array<double>& v) {
  v.fill(0.0);
  tovrakdata::erflag = true;
}

class Gradient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"SER", "PHE", "VAL", "LYS"}, {"1", "2", "3", "4"}));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    reals_ = {q::wupl, q::wlol, q::wvdw, q::waco, q::wcco, q::wrdc, q::wpcs, q::wide,
              q::wsyd, q::wgyr, q::wacs, q::tfasym, q::tfoffs, q::viocap};
    ints_ = {q::modetf, q::nvpowr, q::level, q::nactyp, q::irsvd, q::nfcn};
    q::level = 1000;
    // Weights of the other kinds large enough to stand out beside the
    // van der Waals term.
    q::wcco = 1.0;
    q::wrdc = 0.1;
    q::wpcs = 1.0;
    q::wide = 1.0;
    q::wsyd = 1.0;
  }
  void TearDown() override {
    q::wupl = reals_[0];
    q::wlol = reals_[1];
    q::wvdw = reals_[2];
    q::waco = reals_[3];
    q::wcco = reals_[4];
    q::wrdc = reals_[5];
    q::wpcs = reals_[6];
    q::wide = reals_[7];
    q::wsyd = reals_[8];
    q::wgyr = reals_[9];
    q::wacs = reals_[10];
    q::tfasym = reals_[11];
    q::tfoffs = reals_[12];
    q::viocap = reals_[13];
    q::modetf = ints_[0];
    q::nvpowr = ints_[1];
    q::level = ints_[2];
    q::nactyp = ints_[3];
    q::irsvd = ints_[4];
    q::nfcn = ints_[5];
    clear_restraints();
    target_hooks::rdcval = nullptr;
    target_hooks::pcsval = nullptr;
    q::useten = true;
    tovrakdata::erflag = false;
  }

  static void clear_restraints() {
    q::ndco = q::naco = q::ncco = q::nrdc = q::npcs = q::nrten = q::npten = 0;
    q::nide = q::nsyd = q::ngyr = q::nacs = 0;
    q::indpop = q::indcap = false;
  }

  void conformation(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> any(-pi, pi);
    for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = any(gen);
    gener();
  }

  int atom(int r, const char* name) {
    const int a = atom_named(r, name);
    EXPECT_GT(a, 0) << name << " " << r;
    return a;
  }

  // Free angle named name in residue r.
  int angle(int r, const char* name) {
    for (int k = 1; k <= q::ndfree; ++k)
      if (q::idr(k) == r && q::dnam(k) == name) return k;
    ADD_FAILURE() << name << " " << r;
    return 1;
  }

  // A distance restraint over the pairs with bound factor times the current
  // effective distance (r^-6 sum; populations applied to upper limits).
  void distance(const std::vector<std::pair<int, int>>& pairs, double factor, bool upper,
                double weight = 1.0, const std::vector<double>& pop = {}) {
    const int n0 = q::ndco;
    const int n = n0 + static_cast<int>(pairs.size());
    alodco(n, 0);
    double s = 0.0;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      const int i = n0 + 1 + static_cast<int>(p);
      inidco(i);
      q::idcoa(1, i) = pairs[p].first;
      q::idcoa(2, i) = pairs[p].second;
      q::weidco(i) = weight;
      q::dcopop(i) = p < pop.size() ? pop[p] : 1.0;
      if (q::dcopop(i) != 1.0) q::indpop = true;
      const double d = cdist(pairs[p].first, pairs[p].second, 0);
      s += (upper && q::indpop ? q::dcopop(i) : 1.0) / std::pow(d, 6);
      q::dco(i) = 0.0;
    }
    const double b = factor * std::pow(s, -1.0 / 6.0);
    q::dco(n0 + 1) = upper ? b : -b;
    q::ndco = n;
    dcopoi();
  }

  // Angle restraint on angle k allowed from value + from to value + to
  // (radians), joined to the previous one when group > 0.
  void angle_restraint(int k, double from, double to, double weight, int type, int group) {
    const int i = ++q::naco;
    aloaco(i, 0);
    q::iacod(i) = k;
    const double x = q::dval(k);
    auto turn = [](double a) {
      a = std::fmod(a, 2.0 * pi);
      return a < 0.0 ? a + 2.0 * pi : a;
    };
    q::aco(1, i) = turn(x + from);
    q::aco(2, i) = turn(x + to);
    q::acowid(i) = 2.0 / (2.0 * pi - (to - from));
    q::weiaco(i) = weight;
    q::iactyp(i) = type;
    q::inaco(i) = 1;
    if (group > 0) {
      q::inaco(i) = -group;
      ++q::inaco(i - group);
    }
  }

  void coupling(int r, double offset, double weight, bool join) {
    const int i = ++q::ncco;
    alocco(i, 0);
    q::iccoa(1, i) = atom(r, "H");
    q::iccoa(2, i) = atom(r, "HA");
    q::ckar(1, i) = 6.98;
    q::ckar(2, i) = -1.38;
    q::ckar(3, i) = 1.72;
    const int u = q::iaunit(q::iccoa(2, i));
    const double t = tor(acoor(q::iccoa(1, i), 0), acoor(q::ida(2, u), 0), acoor(q::ida(3, u), 0),
                         acoor(q::iccoa(2, i), 0));
    q::cco(i) = 6.98 - 1.38 * std::cos(t) + 1.72 * std::cos(t) * std::cos(t) + offset;
    q::tolcco(i) = 0.2;
    q::weicco(i) = weight;
    q::incco(i) = 1;
    if (join) {
      q::incco(i) = -1;
      ++q::incco(i - 1);
    }
  }

  // Every kind of restraint, violated in the current conformation.
  void all_restraints(bool populations) {
    clear_restraints();
    q::dval(angle(4, "CHI3")) = -1.2;
    gener();
    // Distance restraints: single and ambiguous upper and lower limits.
    distance({{atom(1, "HA"), atom(3, "HA")}}, 0.6, true, 2.0);
    distance({{atom(2, "HZ"), atom(4, "HA")}}, 0.7, true);
    distance({{atom(1, "HB2"), atom(2, "HE1")}, {atom(1, "HG"), atom(3, "HG11")},
              {atom(2, "HD2"), atom(4, "HE2")}},
             0.65, true, 1.5, populations ? std::vector<double>{0.6, 1.0, 0.3} : std::vector<double>{});
    distance({{atom(3, "HB"), atom(4, "HZ1")}, {atom(2, "HB3"), atom(4, "HD2")}}, 0.7, true, 1.0,
             populations ? std::vector<double>{1.0, 0.5} : std::vector<double>{});
    distance({{atom(1, "N"), atom(4, "C")}}, 1.5, false);
    distance({{atom(2, "CZ"), atom(3, "CG2")}, {atom(1, "OG"), atom(4, "NZ")}}, 1.4, false, 0.8);

    // Angle restraints: single, an OR group of two, a group with a fixed
    // angle, a wrapping interval, a group with a weight-0 member and one
    // with a member left out by its type.
    angle_restraint(angle(2, "CHI1"), 0.4, 1.9, 1.0, 1, 0);
    angle_restraint(angle(3, "PHI"), -1.7, -0.3, 1.0, 1, 0);
    angle_restraint(angle(3, "PSI"), 0.6, 2.0, 2.0, 1, 1);
    angle_restraint(angle(4, "CHI2"), -2.0, -0.5, 1.0, 1, 0);
    angle_restraint(q::ndfree + 1, -1.0, -0.2, 1.0, 1, 1);  // a fixed angle
    angle_restraint(angle(4, "CHI3"), 0.9, 2.0, 1.0, 1, 0);  // wraps through 0
    EXPECT_GT(q::aco(1, q::naco), q::aco(2, q::naco));
    angle_restraint(angle(2, "PSI"), 0.3, 1.0, 1.0, 1, 0);
    angle_restraint(angle(3, "CHI1"), 0.3, 1.0, 0.0, 1, 1);  // weight 0
    angle_restraint(angle(1, "CHI1"), 0.3, 1.0, 1.0, 1, 0);
    angle_restraint(angle(1, "CHI2"), 0.3, 1.0, 1.0, 2, 1);  // type 2

    // Couplings: two single, one AND group of two with different weights.
    coupling(2, 2.5, 1.0, false);
    coupling(3, -2.0, 2.0, false);
    coupling(4, 3.0, 1.5, false);
    coupling(3, 1.0, 0.5, true);

    // Angle identity and distance symmetry.
    q::nide = 1;
    q::ided.allocate(1, 2, 1, 1);
    q::ided(1, 1) = angle(2, "CHI1");
    q::ided(2, 1) = angle(4, "CHI1");
    q::diviol.allocate(1, 1);
    q::nsyd = 1;
    q::isyda.allocate(1, 4, 1, 1);
    q::isyda(1, 1) = atom(1, "CA");
    q::isyda(2, 1) = atom(3, "CA");
    q::isyda(3, 1) = atom(2, "CA");
    q::isyda(4, 1) = atom(4, "NZ");

    // Radius of gyration (upper bound far too small) and accessibility.
    Array<bool> sel(1, q::na), ref(1, q::na);
    for (int a = 1; a <= q::na; ++a) {
      sel(a) = q::anam(a) == "CA" || q::anam(a) == "CZ" || q::anam(a) == "NZ";
      ref(a) = q::iael(a) > 1 && q::iael(a) < 200;
    }
    setgyr(sel, 0.0, 1.0, 5);
    sel.fill(false);
    sel(atom(2, "HZ")) = true;
    sel(atom(3, "HA")) = true;
    setacs(sel, ref, 0.0, 0.5);

    // Dipolar couplings against a tensor on the phenyl ring, PCS against a
    // tensor of sample 1 on the same ring.
    q::nrten = 1;
    q::irten.allocate(1, 1);
    q::rdcmag.allocate(1, 1);
    q::rdcrho.allocate(1, 1);
    q::irtena.allocate(1, 4, 1, 1);
    q::irten(1) = 1;
    q::rdcmag(1) = 10.0;
    q::rdcrho(1) = 0.3;
    const int ring[4] = {atom(2, "CE1"), atom(2, "CZ"), atom(2, "CE2"), atom(2, "CD1")};
    for (int j = 0; j < 4; ++j) q::irtena(j + 1, 1) = ring[j];
    const std::pair<const char*, int> bonds[] = {{"HA", 1}, {"HA", 3}, {"H", 4}, {"HA", 4}};
    q::nrdc = 4;
    alordc(4, 0);
    Array<double> v(1, 4);
    for (int m = 1; m <= 4; ++m) {
      const auto& b = bonds[m - 1];
      q::irdca(1, m) = atom(b.second, std::string(b.first) == "H" ? "N" : "CA");
      q::irdca(2, m) = atom(b.second, b.first);
      q::irdct(m) = 1;
      q::rdcsca(m) = 1.0;
      q::weirdc(m) = m == 4 ? 0.5 : 1.0;
      q::tolrdc(m) = 0.1;
      q::inrdc(m) = m == 3 ? 2 : (m == 4 ? -1 : 1);
    }
    q::npten = 1;
    q::ipgrp.allocate(1, 1);
    q::pcsmag.allocate(1, 1);
    q::pcsrho.allocate(1, 1);
    q::iptena.allocate(1, 4, 1, 1);
    q::ipgrp(1) = 1;
    q::pcsmag(1) = 2000.0;
    q::pcsrho(1) = 0.2;
    for (int j = 0; j < 4; ++j) q::iptena(j + 1, 1) = ring[j];
    const std::pair<const char*, int> nuclei[] = {{"HA", 1}, {"H", 3}, {"HB", 3}, {"HA", 4}};
    q::npcs = 4;
    alopcs(4, 0);
    for (int m = 1; m <= 4; ++m) {
      q::ipcsa(m) = atom(nuclei[m - 1].second, nuclei[m - 1].first);
      q::ipcst(m) = 1;
      q::weipcs(m) = m == 2 ? 2.0 : 1.0;
      q::tolpcs(m) = 0.001;
      q::inpcs(m) = m == 1 ? 2 : (m == 2 ? -1 : 1);
    }
    target_hooks::rdcval = rdc_from_atoms;
    target_hooks::pcsval = pcs_from_atoms;
    // Observed values away from the calculated ones.
    violation_work_arrays();
    rdc_from_atoms(v);
    const double rdc_offset[] = {3.0, -2.0, 4.0, 0.0};
    for (int m = 1; m <= 4; ++m) q::rdc(m) = v(m) + rdc_offset[m - 1];
    pcs_from_atoms(v);
    const double pcs_offset[] = {0.3, 0.0, -0.2, 0.25};
    for (int m = 1; m <= 4; ++m) q::pcs(m) = v(m) + pcs_offset[m - 1];
  }

  // Analytic gradient against central differences, component by component
  // relative to the larger of the component and a thousandth of the
  // largest one.
  void expect_gradient(double tolerance = 1e-5) {
    double tf = 0.0;
    fcn(tf);
    Array<double> g;
    grad(g);
    ASSERT_FALSE(tovrakdata::erflag);
    ASSERT_EQ(g.size(), q::ndfree);
    double largest = 0.0;
    const std::vector<double> fd = testing_calc::central_differences(1e-5, largest);
    ASSERT_GT(largest, 0.0);
    for (int k = 1; k <= q::ndfree; ++k) {
      const double f = fd[static_cast<std::size_t>(k)];
      EXPECT_LE(std::fabs(g(k) - f), tolerance * std::max(std::fabs(f), 1e-3 * largest))
          << "angle " << k << " " << q::dnam(k).str() << " " << q::idr(k) << ": analytic " << g(k)
          << ", differences " << f;
    }
  }

  std::vector<double> reals_;
  std::vector<int> ints_;
};

// tf_type, and how the ambiguous upper limits are evaluated.
enum class Sums { plain, populations, capped };
struct Case {
  int tf_type;
  Sums sums;
};

class GradientAllTerms : public Gradient, public ::testing::WithParamInterface<Case> {};

TEST_P(GradientAllTerms, AgreesWithCentralDifferences) {
  const Case c = GetParam();
  q::modetf = c.tf_type;
  q::tfasym = 1.5;
  q::tfoffs = 4.0;
  for (unsigned seed : {11u, 23u, 37u}) {
    SCOPED_TRACE(seed);
    conformation(seed);
    all_restraints(c.sums == Sums::populations);
    q::viocap = c.sums == Sums::capped ? 0.5 : widen(1.0e20f);
    inifcn(1);
    double tf = 0.0;
    fcn(tf);
    // Every term takes part.
    // A cap makes every upper limit a restraint with an r^-6 sum.
    if (c.sums == Sums::capped)
      EXPECT_EQ(q::jupl1, 0);
    else
      EXPECT_GT(q::jupl1, 0);
    EXPECT_GT(q::jupl, q::jupl1);
    EXPECT_GT(q::jlol1, q::jupl);
    EXPECT_GT(q::jlol, q::jlol1);
    EXPECT_GT(q::jvdw, q::jlol);
    EXPECT_EQ(q::jaco, 6);
    EXPECT_EQ(q::jcco, 3);
    EXPECT_EQ(q::jrdc, 3);
    EXPECT_EQ(q::jpcs, 3);
    EXPECT_EQ(q::jide, 1);
    EXPECT_EQ(q::jsyd, 1);
    EXPECT_EQ(q::jgyr, 1);
    EXPECT_EQ(q::jacs, 2);
    expect_gradient();
    // The pair sums in their AVX2 form give the portable form's gradient
    // bit for bit.
    fcn(tf);
    Array<double> fast, plain;
    grad(fast);
    allow_avx2(false);
    grad(plain);
    allow_avx2(true);
    for (int k = 1; k <= q::ndfree; ++k) EXPECT_EQ(fast(k), plain(k)) << "angle " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TfTypes, GradientAllTerms,
    ::testing::Values(Case{1, Sums::plain}, Case{2, Sums::plain}, Case{3, Sums::plain},
                      Case{4, Sums::plain}, Case{5, Sums::plain}, Case{1, Sums::populations},
                      Case{2, Sums::populations}, Case{5, Sums::populations}, Case{2, Sums::capped},
                      Case{4, Sums::capped}));

// An odd van der Waals power: the term is a power of the overlap's
// magnitude, and so is its derivative.
TEST_F(Gradient, OddVanDerWaalsPower) {
  q::modetf = 2;
  for (int p : {1, 3}) {
    q::nvpowr = p;
    conformation(5);
    clear_restraints();
    inifcn(1);
    double tf = 0.0;
    fcn(tf);
    ASSERT_GT(q::jvdw, 0);
    expect_gradient();
  }
}

TEST_F(Gradient, NothingViolatedGivesZero) {
  conformation(3);
  clear_restraints();
  q::level = -1;
  inifcn(1);
  Array<double> g;
  EXPECT_EQ(target_energy(&g), 0.0);
  ASSERT_EQ(g.size(), q::ndfree);
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_EQ(g(k), 0.0);
}

// A member of weight 0 makes its group's value 0 whatever the angles: no
// gradient, and above all no NaN.
TEST_F(Gradient, WeightZeroMemberGivesNoNaN) {
  conformation(3);
  clear_restraints();
  q::level = -1;
  const int k1 = angle(2, "CHI1"), k2 = angle(3, "PSI");
  angle_restraint(k1, 0.3, 1.0, 0.0, 1, 0);
  angle_restraint(k2, 0.3, 1.0, 1.0, 1, 1);
  inifcn(1);
  Array<double> g;
  target_energy(&g);
  ASSERT_EQ(q::jaco, 1);
  EXPECT_EQ(q::faco(1), 0.0);
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_EQ(g(k), 0.0) << k;
}

// The conjugate-gradient and the quasi-Newton minimiser on the target
// function itself (upper limits at 0.6 of the distances of a random start,
// and the van der Waals term): from a start a little off a minimum both
// come back to it, with a vanishing gradient.
TEST_F(Gradient, BothMinimisersReachTheSameMinimum) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    conformation(seed);
    clear_restraints();
    distance({{atom(1, "HA"), atom(4, "H")}}, 0.6, true);
    distance({{atom(1, "CB"), atom(3, "CB")}}, 0.6, true);
    distance({{atom(2, "H"), atom(4, "HA")}}, 0.6, true);
    distance({{atom(1, "H"), atom(2, "H")}}, 0.6, true);
    const int n = q::ndfree;
    Array<double> x(1, n), g(1, n);
    for (int k = 1; k <= n; ++k) x(k) = q::dval(k);
    double f = 0.0;
    int stop = -1;
    inifcn(1);
    cgmin(n, x, g, f, 5000, 1.0, 5000, true, stop);
    // The start: every angle of that minimum turned by 0.05 rad.
    Array<double> start = x;
    for (int k = 1; k <= n; ++k) start(k) += k % 2 == 0 ? 0.05 : -0.05;

    inifcn(1);
    Array<double> xc = start, gc(1, n);
    double f_cg = 0.0, f_start = 0.0;
    target_evaluation(xc, f_start, gc);
    f_cg = f_start;
    int stop_cg = -1;
    cgmin(n, xc, gc, f_cg, 5000, 0.2 * f_start, 5000, false, stop_cg);

    inifcn(1);
    Array<double> xq = start, gq(1, n);
    double f_qn = 0.0;
    int iter = 0, stop_qn = -1;
    congrd(n, fungrd, 1.0e-12, 5000, iter, f_qn, gq, xq, stop_qn);

    EXPECT_EQ(stop_cg, 0);
    EXPECT_EQ(stop_qn, 0);
    EXPECT_LT(f_cg, f_start);
    EXPECT_NEAR(f_cg, f, 1e-4 * f);
    EXPECT_NEAR(f_qn, f, 1e-4 * f);
    double gg_cg = 0.0, gg_qn = 0.0;
    for (int k = 1; k <= n; ++k) {
      gg_cg += gc(k) * gc(k);
      gg_qn += gq(k) * gq(k);
    }
    EXPECT_LE(gg_cg, 1e-5);
    EXPECT_LE(gg_qn, 1e-5);
  }
}

// Only direct terms: the angle restraint's derivative lands on its angle.
TEST_F(Gradient, AngleRestraintAlone) {
  conformation(3);
  clear_restraints();
  q::level = -1;
  const int k = angle(3, "CHI1");
  angle_restraint(k, 0.5, 1.5, 2.0, 1, 0);
  inifcn(1);
  Array<double> g;
  target_energy(&g);
  // Violation -0.5 below the lower bound, forbidden width 2 pi - 1:
  // d/dx of waco w v^2 (1 - (acowid v)^2 / 2) = waco w 2v (1 - (acowid v)^2).
  const double v = -0.5, c = 2.0 / (2.0 * pi - 1.0);
  for (int j = 1; j <= q::ndfree; ++j)
    EXPECT_NEAR(g(j), j == k ? q::waco * 2.0 * 2.0 * v * (1.0 - c * c * v * v) : 0.0, 1e-9) << j;
}

// Violated couplings whose tensors were fitted by SVD end the command with
// an error; the program goes on.
TEST_F(Gradient, SvdFittedRdcIsAnError) {
  conformation(11);
  all_restraints(false);
  target_hooks::rdcval = svd_rdc;
  inifcn(1);
  testing_molecule::ScreenCapture screen;
  Array<double> g;
  target_energy(&g);
  ASSERT_GT(q::jrdc, 0);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_NE(screen.text().find("No gradient calculation for SVD-fitted RDCs."), std::string::npos)
      << screen.text();
}

TEST_F(Gradient, FailedPcsCalculationIsAnError) {
  conformation(11);
  all_restraints(false);
  target_hooks::pcsval = failing_pcs;
  inifcn(1);
  testing_molecule::ScreenCapture screen;
  double tf = 0.0;
  fcn(tf);
  EXPECT_TRUE(tovrakdata::erflag);
  EXPECT_EQ(q::jpcs, 0);
  EXPECT_NE(screen.text().find("Cannot calculate pseudocontact shifts."), std::string::npos)
      << screen.text();
}

}  // namespace
}  // namespace quarn
