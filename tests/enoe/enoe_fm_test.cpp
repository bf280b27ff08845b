// Build-ups of one atom pair with the full relaxation matrix and the
// three-spin model, and the simulated auto-relaxation rates, on a small
// molecule with hand-placed protons, against matrices built here from the
// rate formulas and exponentiated independently.
#include "enoe/enoe_fm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_sharedfun.h"
#include "enoe/enoe_spdfm.h"
#include "enoe/enoe_spindiff.h"
#include "interpreter/tovrakdata.h"
#include "app/reset.h"
#include "molecule/build.h"
#include "molecule/standard_molecule.h"

#ifdef QUARN_HAVE_EIGEN
#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>
#endif

namespace quarn {
namespace {

namespace q = quarndata;
namespace sf = enoe_sharedfun;
using testing_molecule::atom_named;

constexpr double kField = 600.0;

class PairBuildUp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY"}, {"1", "2"})); }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    tovrakdata::infos = tovrakdata::infof = 1;
    // Every atom far from every other; then the pair i, j, a partner k
    // near both, m near i only and n at the same distance from both.
    for (int a = 1; a <= q::na; ++a) {
      place(a, 30.0 * a, 100.0, 0.0);
      q::atauc(a) = 5.0;
      q::aprotlev(a) = 1.0;
      q::arho(a) = -1.0;
    }
    i_ = atom_named(1, "HA");
    j_ = atom_named(2, "HA2");
    k_ = atom_named(2, "H");
    m_ = atom_named(1, "HB1");
    n_ = atom_named(2, "HA3");
    ASSERT_TRUE(i_ > 0 && j_ > 0 && k_ > 0 && m_ > 0 && n_ > 0);
    place(i_, 0.0, 0.0, 0.0);
    place(j_, 3.0, 0.0, 0.0);
    place(k_, 1.5, 2.0, 0.0);
    place(m_, 0.0, 0.0, -5.0);
    place(n_, 1.5, -5.5, 0.0);
    maxdist_ = std::sqrt(1.5 * 1.5 + 5.5 * 5.5);
    Array<bool> labile(1, q::na);
    for (int a = 1; a <= q::na; ++a) labile(a) = false;
    sf::setiredpdb(0, cand_, labile);
    s_.allocate(1, 3);
    s_(1) = s_(2) = s_(3) = 1;
    time_.allocate(1, 3);
    time_(1) = 0.05;
    time_(2) = 0.2;
    time_(3) = 0.6;
  }
  void TearDown() override { tovrakdata::infos = tovrakdata::infof = 3; }

  static void place(int a, double x, double y, double z) {
    q::coo(1, a) = x;
    q::coo(2, a) = y;
    q::coo(3, a) = z;
  }
  static double sigma(int a, int b) {
    const double f = kField * 1e6;
    return sf::sigmanoe(cdist_(a, b), sf::specdens(5.0, f, 0), sf::specdens(5.0, f, 2));
  }
  static double rho(int a, int b) {
    const double f = kField * 1e6;
    return sf::rhonoe(cdist_(a, b), sf::specdens(5.0, f, 0), sf::specdens(5.0, f, 1), sf::specdens(5.0, f, 2));
  }
  static double cdist_(int a, int b) {
    const double dx = q::coo(1, a) - q::coo(1, b), dy = q::coo(2, a) - q::coo(2, b), dz = q::coo(3, a) - q::coo(3, b);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  int i_ = 0, j_ = 0, k_ = 0, m_ = 0, n_ = 0;
  double maxdist_ = 0.0;
  Array<int> cand_, s_;
  Array<double> time_;
};

TEST_F(PairBuildUp, IsolatedPairMatchesTwoSpinModel) {
  place(k_, 60.0, 60.0, 60.0);
  place(m_, -60.0, 60.0, 60.0);
  place(n_, 60.0, -60.0, 60.0);
  Array<double> bup2, bupfm, bup2sum, bup3sum, rates(1, q::na);
  int npart = -1;
  enoe_fm::enoefm(i_, j_, 0, s_, time_, 3, kField, maxdist_, cand_, bup2, bupfm, npart);
  EXPECT_EQ(npart, 0);
  for (int t = 1; t <= 3; ++t) {
    EXPECT_GT(bupfm(t), 0.0);  // slow tumbling: negative cross rate, positive build-up
    EXPECT_NEAR(bupfm(t), bup2(t), 1e-12 * std::abs(bup2(t)));
  }
  for (int a = 1; a <= q::na; ++a) rates(a) = 1.0;
  enoe_3spin::enoe3spin(i_, j_, 0, s_, time_, 3, kField, maxdist_, cand_, 1, rates, bup2, bup2sum, bup3sum, npart);
  EXPECT_EQ(npart, 0);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(bup2sum(t), 0.0);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(bup3sum(t), 0.0);
}

TEST_F(PairBuildUp, PartnerSelection) {
  Array<int> list;
  enoe_fm::partners(i_, j_, 0, maxdist_, cand_, false, list);
  ASSERT_EQ(list.size(), 5);
  EXPECT_EQ(list(1), i_);
  EXPECT_EQ(list(2), j_);
  // Candidate order is atom order: HB1 of residue 1 before H, HA3 of 2.
  EXPECT_EQ(list(3), m_);
  EXPECT_EQ(list(4), k_);
  EXPECT_EQ(list(5), n_);
  enoe_fm::partners(i_, j_, 0, maxdist_, cand_, true, list);
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list(3), k_);
  EXPECT_EQ(list(4), n_);
  // The protons of a methyl pseudo atom are never its partners.
  const int qb = atom_named(1, "QB");
  ASSERT_GT(qb, 0);
  place(qb, 0.0, 0.0, -4.0);
  enoe_fm::partners(qb, j_, 0, 100.0, cand_, false, list);
  for (long p = 3; p <= list.ubound(); ++p) EXPECT_NE(q::iaq(list(p)), qb);
}

#ifdef QUARN_HAVE_EIGEN
// The exponential evaluated into a matrix of its own.
Eigen::MatrixXd expm(const Eigen::MatrixXd& m) {
  const Eigen::MatrixXd e = m.exp();
  return e;
}

TEST_F(PairBuildUp, FullMatrixAgainstEigen) {
  Array<double> bup2, bupfm;
  int npart = 0;
  const std::vector<int> l{i_, j_, m_, k_, n_};
  const int n = 5;
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      if (a != b) {
        r(a, b) = sigma(l[a], l[b]);
        r(a, a) += rho(l[a], l[b]);
      }
  enoe_fm::enoefm(i_, j_, 0, s_, time_, 3, kField, maxdist_, cand_, bup2, bupfm, npart);
  EXPECT_EQ(npart, 3);
  for (int t = 1; t <= 3; ++t) {
    const Eigen::MatrixXd e = (-time_(t) * r).exp();
    EXPECT_NEAR(bupfm(t), e(1, 0), 1e-10 * std::abs(e(1, 0)));
    // Two-spin model with the full auto-relaxation rates of the pair.
    Eigen::Matrix2d r2;
    r2 << r(0, 0), r(0, 1), r(1, 0), r(1, 1);
    const Eigen::Matrix2d e2 = (-time_(t) * r2).exp();
    EXPECT_NEAR(bup2(t), e2(1, 0), 1e-10 * std::abs(e2(1, 0)));
  }
}

TEST_F(PairBuildUp, ThreeSpinSumsAgainstEigen) {
  Array<double> rates(1, q::na), bup2, bup2sum, bup3sum;
  for (int a = 1; a <= q::na; ++a) rates(a) = 2.0 + 0.1 * a;
  q::arho(i_) = 7.5;  // measured; used with rmode 2 only
  q::arho(j_) = 0.0;  // not determined
  q::aprotlev(n_) = 0.5;
  for (const int rmode : {1, 2}) {
    int npart = 0;
    enoe_3spin::enoe3spin(i_, j_, 0, s_, time_, 3, kField, maxdist_, cand_, rmode, rates, bup2, bup2sum, bup3sum,
                          npart);
    EXPECT_EQ(npart, 2);
    const double ri = rmode == 2 ? 7.5 : rates(i_);
    for (int t = 1; t <= 3; ++t) {
      double sum3 = 0.0;
      for (const int k : {k_, n_}) {
        Eigen::Matrix3d r;
        r << ri, sigma(i_, j_), sigma(i_, k), sigma(i_, j_), rates(j_), sigma(j_, k), sigma(i_, k), sigma(j_, k),
            rates(k);
        sum3 += q::aprotlev(k) * expm(-time_(t) * r)(1, 0);
      }
      Eigen::Matrix2d r2;
      r2 << ri, sigma(i_, j_), sigma(i_, j_), rates(j_);
      const double two = expm(-time_(t) * r2)(1, 0);
      EXPECT_NEAR(bup2(t), two, 1e-10 * std::abs(two)) << rmode;
      EXPECT_NEAR(bup2sum(t), 1.5 * two, 1e-10 * std::abs(two)) << rmode;
      EXPECT_NEAR(bup3sum(t), sum3, 1e-10 * std::abs(sum3)) << rmode;
    }
  }
  q::aprotlev(n_) = 1.0;
}
#endif

TEST_F(PairBuildUp, SimulatedRates) {
  Array<int> empty;
  Array<double> rates;
  enoe_rhosim::rhosim(0, empty, kField, maxdist_, rates);
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(rates(a), -1.0);
  q::aprotlev(m_) = 0.5;
  enoe_rhosim::rhosim(0, cand_, kField, maxdist_, rates);
  // i: j, k, n (at the cut-off) and half of m.
  EXPECT_NEAR(rates(i_), rho(i_, j_) + rho(i_, k_) + rho(i_, n_) + 0.5 * rho(i_, m_), 1e-12 * rates(i_));
  const int qb = atom_named(1, "QB");
  place(qb, 0.0, 0.0, -6.0);
  enoe_rhosim::rhosim(0, cand_, kField, 1e4, rates);
  double others = 0.0;
  for (long c = 1; c <= cand_.ubound(); ++c)
    if (q::iaq(cand_(c)) != qb) others += q::aprotlev(cand_(c)) * rho(qb, cand_(c));
  EXPECT_NEAR(rates(qb), others, 1e-12 * others);
  q::aprotlev(m_) = 1.0;
}

// Atoms without coordinates (HB1 of ALA and HA3 of GLY) are not at the
// distance 0 from each other: they relax nothing and are nobody's partners.
TEST_F(PairBuildUp, AtomsWithoutCoordinatesTakeNoPart) {
  const double u = q::undefined_coordinate;
  place(m_, u, u, u);
  place(n_, u, u, u);
  EXPECT_EQ(sf::spin_distance(m_, n_, 0), HUGE_VAL);
  EXPECT_EQ(sf::spin_distance(i_, n_, 0), HUGE_VAL);
  EXPECT_EQ(sf::spin_distance(i_, j_, 0), 3.0);
  Array<int> list;
  enoe_fm::partners(i_, j_, 0, 1e4, cand_, false, list);
  for (long p = 3; p <= list.ubound(); ++p) {
    EXPECT_NE(list(p), m_);
    EXPECT_NE(list(p), n_);
  }
  // The pair of the two: nothing builds up (0, not 0/0).
  Array<double> bup2, bupfm;
  int npart = -1;
  enoe_fm::enoefm(m_, n_, 0, s_, time_, 3, kField, 1e4, cand_, bup2, bupfm, npart);
  EXPECT_EQ(npart, 0);
  for (int t = 1; t <= 3; ++t) {
    EXPECT_EQ(bup2(t), 0.0);
    EXPECT_EQ(bupfm(t), 0.0);
  }
  Array<double> rates;
  enoe_rhosim::rhosim(0, cand_, kField, maxdist_, rates);
  EXPECT_EQ(rates(m_), -1.0);
  EXPECT_NEAR(rates(i_), rho(i_, j_) + rho(i_, k_), 1e-12 * rates(i_));
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// The full-matrix store over all protons of the hand-placed fixture.
class FullMatrixStore : public PairBuildUp {
 protected:
  void SetUp() override {
    PairBuildUp::SetUp();
    saved_nsstr_ = q::nsstr;
    saved_isstr_ = q::isstr;
    q::nsstr = 1;
    q::isstr.allocate(1, 1);
    q::isstr(1) = 0;
    labile_.allocate(1, q::na);
    for (int a = 1; a <= q::na; ++a) labile_(a) = false;
  }
  void TearDown() override {
    q::nsstr = saved_nsstr_;
    q::isstr = saved_isstr_;
    enoe_data::enoedestroy();
    PairBuildUp::TearDown();
  }
  int saved_nsstr_ = 0;
  Array<int> saved_isstr_;
  Array<bool> labile_;
};

TEST_F(FullMatrixStore, MethylProtonsDoNotRelaxEachOther) {
  enoe_data::npdbfm = 3;
  enoe_data::ipdbfm.allocate(1, 3);
  enoe_data::ipdbfm(1) = atom_named(1, "HB1");
  enoe_data::ipdbfm(2) = atom_named(1, "HB2");
  enoe_data::ipdbfm(3) = i_;
  place(enoe_data::ipdbfm(2), 0.0, 1.8, -5.0);
  enoe_expm::Matrix r;
  enoe_fma::fma(kField, 0.0, 0, r);
  EXPECT_EQ(r[1], 0.0);
  EXPECT_EQ(r[3], 0.0);
  EXPECT_NEAR(r[0], rho(m_, i_), 1e-12 * r[0]);
  EXPECT_NEAR(r[2], sigma(m_, i_), 1e-12 * std::abs(r[2]));
  EXPECT_NEAR(r[8], rho(i_, m_) + rho(i_, enoe_data::ipdbfm(2)), 1e-12 * r[8]);
  // Pure ROE weighting.
  enoe_fma::fma(kField, 1.0, 0, r);
  const double f = kField * 1e6;
  EXPECT_NEAR(r[2], sf::sigmaroe(5.0, sf::specdens(5.0, f, 0), sf::specdens(5.0, f, 1)), 1e-12 * std::abs(r[2]));
}

#ifdef QUARN_HAVE_EIGEN
TEST_F(FullMatrixStore, RunsAndLookupsAgainstEigen) {
  Array<bool> sel(1, q::na);
  for (int a = 1; a <= q::na; ++a) sel(a) = false;
  enoe_spdfm::spdfm(time_, 3, kField, 0.0, 3, 2, sel, labile_, 0.0, 0.0, 0.0, 0.0);
  enoe_2spina::twospina(time_, 3, kField, 0.0, 3, 2, sel, labile_);
  const int n = enoe_data::npdbfm;
  ASSERT_EQ(n, static_cast<int>(cand_.size()));
  Eigen::MatrixXd r = Eigen::MatrixXd::Zero(n, n);
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      const int x = cand_(a), y = cand_(b);
      if (a == b || (q::iaq(x) > 0 && q::iaq(x) == q::iaq(y) && q::nqa(q::iaq(x)) == 3)) continue;
      r(a - 1, b - 1) = sigma(x, y);
      r(a - 1, a - 1) += rho(x, y);
    }
  int pi = 0, pj = 0;
  for (int p = 1; p <= n; ++p) {
    if (cand_(p) == i_) pi = p;
    if (cand_(p) == j_) pj = p;
  }
  for (int t = 1; t <= 3; ++t) {
    const Eigen::MatrixXd e = (-time_(t) * r).exp();
    EXPECT_NEAR(enoe_data::fm_bup_h1h2(pi, pj, t), e(pi - 1, pj - 1), 1e-10 * std::abs(e(pi - 1, pj - 1)));
    Eigen::Matrix2d r2;
    r2 << r(pi - 1, pi - 1), r(pi - 1, pj - 1), r(pj - 1, pi - 1), r(pj - 1, pj - 1);
    const double two = expm(-time_(t) * r2)(1, 0);
    EXPECT_NEAR(enoe_data::twosp_bup_h1h2(pi, pj, t), two, 1e-10 * std::abs(two));
    EXPECT_NEAR(enoe_data::twosp_bup_h1h2(pi, pi, t), std::exp(-r(pi - 1, pi - 1) * time_(t)), 1e-14);
  }
  // Lookups: a pair, a pseudo atom with its three protons (sum), the
  // corrections (mean), a heavy atom (nothing).
  Array<double> v;
  int count = 0;
  enoe_spdfm::fmasrch(i_, j_, 1, v, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(v(2), enoe_data::fm_bup_h1h2(pi, pj, 2));
  const int qb = atom_named(1, "QB");
  enoe_spdfm::fmasrch(qb, j_, 2, v, count);
  EXPECT_EQ(count, 3);
  enoe_spdcorr::spdcorr(time_, 3, 0);
  ASSERT_FALSE(haverr());
  EXPECT_NEAR(enoe_spdcorr::spdcorrsel(i_, j_, 3),
              enoe_data::twosp_bup_h1h2(pi, pj, 3) / enoe_data::fm_bup_h1h2(pi, pj, 3), 1e-15);
  EXPECT_EQ(enoe_spdcorr::spdcorrsel(i_, j_, 4), 0.0);
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
  enoe_spdfm::fmasrch(atom_named(1, "CA"), j_, 1, v, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(v(1), 0.0);
  // A two-state run leaves an index of 2N positions over matrices of
  // order N: lookups stay within the stored order.
  sel(j_) = true;
  enoe_spdfm::spdfm(time_, 3, kField, 0.0, 4, 2, sel, labile_, 0.0, 0.0, 0.0, 0.0);
  EXPECT_EQ(enoe_data::npdbfm, 2 * n);
  EXPECT_EQ(enoe_data::fm_bup_h1h2.extent(1), n);
  enoe_spdfm::fmasrch(i_, j_, 1, v, count);
  EXPECT_LE(count, 1);
  enoe_2spina::twospina(time_, 3, kField, 0.0, 4, 2, sel, labile_);
  EXPECT_EQ(enoe_data::npdbfm, n);
  EXPECT_EQ(enoe_data::ipdbfm(n), j_);  // the ligand after the protein
  enoe_spdfm::fmasrch(i_, j_, 1, v, count);
  EXPECT_EQ(count, 1);
  // Without exchange the bound block is the complex alone: the mode-3
  // result of the same structure.
  EXPECT_NEAR(v(2), expm(-time_(2) * r)(pi - 1, pj - 1), 1e-10);

  // With exchange (no structure of the free state): the relaxing complex
  // exchanges with non-relaxing free protein and ligand. The free-state
  // rates use the equilibrium concentration of the complex, so they are
  // not negative and no build-up exceeds the initial magnetisation.
  const double kon = 1e5, koff = 50.0, p0 = 1e-3, l0 = 2e-3;
  enoe_spdfm::spdfm(time_, 3, kField, 0.0, 4, 99, sel, labile_, kon, koff, p0, l0);
  std::vector<int> order;  // bound-state index: protein, then ligand
  for (int p = 1; p <= n; ++p)
    if (!sel(cand_(p))) order.push_back(p - 1);
  for (int p = 1; p <= n; ++p)
    if (sel(cand_(p))) order.push_back(p - 1);
  Eigen::MatrixXd rc = Eigen::MatrixXd::Zero(2 * n, 2 * n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) rc(a, b) = r(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
  const double kd = koff / kon, w = p0 + l0 + kd, qq = 0.5 * (w - std::sqrt(w * w - 4.0 * p0 * l0));
  const double rate_p = kon * ((kd + p0) * qq / p0), rate_l = ((kd + p0) * qq / l0) * kon;
  ASSERT_GT(qq, 0.0);
  ASSERT_LE(qq, std::min(p0, l0));
  EXPECT_NEAR((p0 - qq) * (l0 - qq), kd * qq, 1e-15);  // the binding equilibrium
  for (int t = 1; t <= 3; ++t)
    for (int b = 1; b <= n; ++b)
      for (int a = 1; a <= n; ++a) EXPECT_LE(std::abs(enoe_data::fm_bup_h1h2(a, b, t)), 1.0) << a << " " << b;
  for (int a = 0; a < 2 * n; ++a) {
    const double rate = a < n ? koff : a < 2 * n - 1 ? rate_p : rate_l;  // one ligand spin
    rc(a, a) += rate;
    rc(a, a < n ? a + n : a - n) -= rate;
  }
  const Eigen::MatrixXd e2 = expm(-time_(2) * rc);
  // i at its protein position, j (the ligand) the last bound position.
  int bi = 0;
  for (int a = 0; a < n; ++a)
    if (order[static_cast<std::size_t>(a)] == pi - 1) bi = a;
  EXPECT_NEAR(enoe_data::fm_bup_h1h2(bi + 1, n, 2), e2(bi, n - 1), 1e-10 * std::abs(e2(bi, n - 1)));
  EXPECT_NEAR(enoe_data::fm_bup_h1h2(n, n, 2), e2(n - 1, n - 1), 1e-10 * std::abs(e2(n - 1, n - 1)));
}
#endif

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST(SpinDiffusionCorrection, VanishingBuildUpsGiveOne) {
  EXPECT_EQ(enoe_spindiff::correction(0.0, 0.0), 1.0);
  EXPECT_EQ(enoe_spindiff::correction(0.2, 0.4), 0.5);
}

// At the mixing time 0 neither build-up has grown: the stored correction
// of every pair is 1 (it was 0/0); at a later time it is the ratio.
TEST_F(FullMatrixStore, CorrectionsAtMixingTimeZero) {
  Array<bool> sel(1, q::na);
  sel.fill(false);
  Array<double> times(1, 2);
  times(1) = 0.0;
  times(2) = 0.2;
  enoe_spdfm::spdfm(times, 2, kField, 0.0, 3, 2, sel, labile_, 0.0, 0.0, 0.0, 0.0);
  enoe_2spina::twospina(times, 2, kField, 0.0, 3, 2, sel, labile_);
  enoe_spdcorr::spdcorr(times, 2, 0);
  ASSERT_FALSE(haverr());
  const int n = enoe_data::npdbfm;
  ASSERT_GT(n, 2);
  for (int p = 1; p <= n; ++p)
    for (int r = 1; r <= n; ++r) {
      EXPECT_EQ(enoe_data::bupcorr(p, r, 1), 1.0);
      EXPECT_EQ(enoe_data::bupcorr(p, r, 2), enoe_data::twosp_bup_h1h2(p, r, 2) / enoe_data::fm_bup_h1h2(p, r, 2));
    }
}

// The correction of the cross peaks over a bundle of one structure taken
// twice: member pairs, a shared atom skipped, averages.
class BundleCorrection : public FullMatrixStore {};

TEST_F(BundleCorrection, MemberPairsAndAverages) {
  q::nsstr = 2;
  q::isstr.allocate(1, 2);
  q::isstr(1) = q::isstr(2) = 0;
  enoe_data::u_nt = 3;
  enoe_data::u_time = time_;
  enoe_data::datainit(3, 2, 0);
  enoe_data::ncross = 2;
  enoe_data::CrossPeak& c = enoe_data::crosspeak(1);
  c.nspin1 = c.nspin2 = 2;
  c.spin1(1) = i_;
  c.spin1(2) = k_;
  c.spin2(1) = k_;
  c.spin2(2) = j_;
  c.seff(1) = c.seff(2) = c.seff(3) = 1.0;
  enoe_data::CrossPeak& d = enoe_data::crosspeak(2);
  d.nspin1 = d.nspin2 = 1;
  d.spin1(1) = d.spin2(1) = i_;
  d.seff(1) = d.seff(2) = d.seff(3) = 1.0;
  enoe_spindiff::enoespindiff(1, 1, kField, maxdist_, labile_);
  // (i, k), (i, j), (k, j); (k, k) is skipped.
  EXPECT_EQ(c.npairs, 3);
  Array<double> bup2, bupfm;
  int npart = 0;
  enoe_fm::enoefm(i_, j_, 0, s_, time_, 3, kField, maxdist_, cand_, bup2, bupfm, npart);
  EXPECT_EQ(c.sdpair(2), npart);
  double avg = 0.0;
  for (int p = 1; p <= 3; ++p) avg += c.bupcorrpair(3, p) / 3.0;
  for (int t = 1; t <= 3; ++t) {
    EXPECT_DOUBLE_EQ(c.twospinpair(t, 2), bup2(t));
    EXPECT_DOUBLE_EQ(c.fullpair(t, 2), bupfm(t));
    EXPECT_DOUBLE_EQ(c.bupcorrpair(t, 2), bup2(t) / bupfm(t));
  }
  EXPECT_NEAR(c.bupcorravg(3), avg, 1e-15);
  // No pair of two different atoms: no correction.
  EXPECT_EQ(d.npairs, 0);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(d.bupcorravg(t), 1.0);
}

}  // namespace
}  // namespace quarn
