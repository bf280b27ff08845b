// Back-calculation of dipolar couplings and pseudocontact shifts on
// hand-placed atoms: the tensor formula on axis-aligned bonds, group means,
// the SVD fit against couplings made from a known tensor, the fall-back to
// the fit when tensor atoms lack coordinates, and the PCS distance law.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "calc/restraint_violations.h"
#include "common/interpreter_fixture.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "restraints/pcs_calc.h"
#include "restraints/rdc_calc.h"

namespace quarn {
namespace {

namespace q = quarndata;
using V = std::array<double, 3>;

class Orientation : public testing_interp::InterpreterTest {
 protected:
  void TearDown() override {
    q::na = q::nrdc = q::nrten = q::npcs = q::npten = 0;
    q::useten = true;
    InterpreterTest::TearDown();
  }
  // Atoms 1..n at the given places, read without stereo exchange.
  static void atoms(const std::vector<V>& at) {
    q::na = static_cast<int>(at.size());
    q::coo.allocate(1, 3, 0, q::na);
    q::ias.allocate(1, q::na);
    for (int a = 1; a <= q::na; ++a) {
      q::ias(a) = a;
      for (int k = 1; k <= 3; ++k) q::coo(k, a) = at[static_cast<std::size_t>(a - 1)][static_cast<std::size_t>(k - 1)];
    }
  }
  // RDC tensor 1 on atoms 1 (AX), 2 (AY), 3 (AZ), 4 (A0).
  static void rdc_tensor(double mag, double rho) {
    q::nrten = 1;
    grow_rdc_tensors(1);
    q::irten(1) = 1;
    q::rdcmag(1) = mag;
    q::rdcrho(1) = rho;
    for (int k = 1; k <= 4; ++k) q::irtena(k, 1) = k;
  }
  // RDC restraints on atom pairs, tensor 1, scale 1, observed 0.
  static void rdc_pairs(const std::vector<std::array<int, 2>>& pairs) {
    q::nrdc = static_cast<int>(pairs.size());
    alordc(q::nrdc, 0);
    for (int i = 1; i <= q::nrdc; ++i) {
      q::irdca(1, i) = pairs[static_cast<std::size_t>(i - 1)][0];
      q::irdca(2, i) = pairs[static_cast<std::size_t>(i - 1)][1];
      q::rdc(i) = 0.0;
      q::inrdc(i) = 1;
      q::rdcsca(i) = 1.0;
      q::irdct(i) = 1;
      q::rdcsel(i) = true;
    }
    violation_work_arrays();
  }
  static Array<double> couplings() {
    Array<double> v(1, q::nrdc);
    v.fill(0.0);
    rdcval(v);
    return v;
  }
  // Axis atoms at unit distance along x, y, z from an origin at 0.
  static std::vector<V> frame() { return {V{1, 0, 0}, V{0, 1, 0}, V{0, 0, 1}, V{0, 0, 0}}; }
};

TEST_F(Orientation, TensorFormulaOnAxisAlignedBonds) {
  auto at = frame();
  at.insert(at.end(), {V{5, 5, 5}, V{5, 5, 6.02}, V{5, 5, 5}, V{6.02, 5, 5}, V{5, 6, 5}});
  atoms(at);
  rdc_tensor(10.0, 0.0);
  rdc_pairs({{5, 6}, {7, 8}, {7, 9}});
  Array<double> v = couplings();
  EXPECT_NEAR(v(1), 20.0, 1e-12);   // along z
  EXPECT_NEAR(v(2), -10.0, 1e-12);  // along x
  EXPECT_NEAR(v(3), -10.0, 1e-12);  // along y
  q::rdcrho(1) = 0.4;
  v = couplings();
  EXPECT_NEAR(v(1), 20.0, 1e-12);
  EXPECT_NEAR(v(2), -10.0 + 6.0, 1e-12);
  EXPECT_NEAR(v(3), -10.0 - 6.0, 1e-12);
  EXPECT_TRUE(q::useten);
  // The first two joined by AND: their mean at the first.
  q::inrdc(1) = 2;
  q::inrdc(2) = -1;
  v = couplings();
  EXPECT_NEAR(v(1), (20.0 - 4.0) / 2.0, 1e-12);
}

TEST_F(Orientation, SvdFitRecoversTensorAndValues) {
  // Bonds of random direction, couplings from a known rotated tensor.
  std::mt19937 gen(7);
  std::normal_distribution<double> nd;
  std::vector<V> at = frame();
  std::vector<std::array<int, 2>> pairs;
  std::vector<V> dirs;
  for (int i = 0; i < 12; ++i) {
    V d{nd(gen), nd(gen), nd(gen)};
    const double s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& x : d) x /= s;
    dirs.push_back(d);
    at.push_back(V{0, 0, 0});
    at.push_back(d);
    pairs.push_back({static_cast<int>(at.size()) - 1, static_cast<int>(at.size())});
  }
  // Tensor axes: a rotation of x, y, z about (1, 2, 3).
  const double c = std::cos(0.7), s = std::sin(0.7);
  V u{1, 2, 3};
  const double un = std::sqrt(14.0);
  for (double& x : u) x /= un;
  std::array<V, 3> ax{};
  for (int k = 0; k < 3; ++k) {
    V e{0, 0, 0};
    e[static_cast<std::size_t>(k)] = 1.0;
    const double d = u[0] * e[0] + u[1] * e[1] + u[2] * e[2];
    const V x{u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2], u[0] * e[1] - u[1] * e[0]};
    for (int l = 0; l < 3; ++l) ax[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] = e[static_cast<std::size_t>(l)] * c + x[static_cast<std::size_t>(l)] * s + u[static_cast<std::size_t>(l)] * d * (1 - c);
  }
  atoms(at);
  rdc_tensor(0.0, 0.0);
  rdc_pairs(pairs);
  const double mag = 12.5, rho = 0.3;
  for (int i = 1; i <= q::nrdc; ++i) {
    const V& d = dirs[static_cast<std::size_t>(i - 1)];
    double cc[3];
    for (int k = 0; k < 3; ++k) cc[k] = d[0] * ax[static_cast<std::size_t>(k)][0] + d[1] * ax[static_cast<std::size_t>(k)][1] + d[2] * ax[static_cast<std::size_t>(k)][2];
    q::rdc(i) = mag * ((3 * cc[2] * cc[2] - 1) + 1.5 * rho * (cc[0] * cc[0] - cc[1] * cc[1]));
  }
  Array<double> m(1, 1), r(1, 1), v(1, q::nrdc);
  v.fill(-99.0);
  rdcsvd(m, r, v);
  EXPECT_NEAR(m(1), mag, 1e-9);
  EXPECT_NEAR(r(1), rho, 1e-9);
  for (int i = 1; i <= q::nrdc; ++i) EXPECT_NEAR(v(i), q::rdc(i), 1e-9);
  // The fitted z axis is the tensor's z axis (up to sign).
  const double dz = q::rtene(1, 3, 1) * ax[2][0] + q::rtene(2, 3, 1) * ax[2][1] + q::rtene(3, 3, 1) * ax[2][2];
  EXPECT_NEAR(std::fabs(dz), 1.0, 1e-9);

  // SVD mode of the back-calculation: an unselected restraint has no value.
  q::rdcsel(3) = false;
  q::useten = false;
  v = couplings();
  EXPECT_NEAR(v(1), q::rdc(1), 1e-9);
  EXPECT_TRUE(std::isnan(v(3)));
}

TEST_F(Orientation, MissingTensorAtomsSwitchToSvd) {
  auto at = frame();
  at.insert(at.end(), {V{0, 0, 0}, V{0, 0, 1}, V{0, 0, 0}, V{1, 0, 0}});
  for (int k = 0; k < 4; ++k) at[static_cast<std::size_t>(k)][0] = 1.0e10;
  atoms(at);
  rdc_tensor(10.0, 0.0);
  rdc_pairs({{5, 6}, {7, 8}});
  q::rdc(1) = 20.0;
  q::rdc(2) = -10.0;
  q::useten = true;
  Array<double> v = couplings();
  EXPECT_FALSE(q::useten);
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.back().find("Missing tensor coordinates. Using SVD for RDC calculation."), std::string::npos);
  // Two restraints fit exactly.
  EXPECT_NEAR(v(1), 20.0, 1e-9);
  EXPECT_NEAR(v(2), -10.0, 1e-9);
}

TEST_F(Orientation, RestraintAtomsWithoutCoordinatesHaveNoValue) {
  // Six bonds along x, y, z and the diagonals, couplings of the tensor
  // (10 Hz, rhombicity 0.3, axes x, y, z); bond 7 has an unplaced atom.
  auto at = frame();
  const std::vector<V> dirs = {V{0, 0, 1}, V{1, 0, 0}, V{0, 1, 0}, V{0.6, 0.8, 0}, V{0, 0.6, 0.8}, V{0.8, 0, 0.6},
                               V{0, 0, 1}};
  std::vector<std::array<int, 2>> pairs;
  for (const V& d : dirs) {
    at.push_back(V{0, 0, 0});
    at.push_back(d);
    pairs.push_back({static_cast<int>(at.size()) - 1, static_cast<int>(at.size())});
  }
  at.back()[0] = 1.0e10;
  atoms(at);
  rdc_tensor(10.0, 0.3);
  rdc_pairs(pairs);
  for (int i = 1; i <= q::nrdc; ++i) {
    const V& d = dirs[static_cast<std::size_t>(i - 1)];
    q::rdc(i) = 10.0 * ((3 * d[2] * d[2] - 1) + 0.45 * (d[0] * d[0] - d[1] * d[1]));
  }
  q::rdc(7) = 99.0;
  Array<double> v = couplings();
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(v(i), q::rdc(i), 1e-12);
  EXPECT_TRUE(std::isnan(v(7)));
  // A group with such a member has no value either.
  q::inrdc(6) = 2;
  q::inrdc(7) = -1;
  v = couplings();
  EXPECT_TRUE(std::isnan(v(6)));
  q::inrdc(6) = q::inrdc(7) = 1;
  // The fit leaves it out and finds the tensor of the others.
  Array<double> m(1, 1), r(1, 1);
  v.fill(-99.0);
  rdcsvd(m, r, v);
  EXPECT_NEAR(m(1), 10.0, 1e-9);
  EXPECT_NEAR(r(1), 0.3, 1e-9);
  EXPECT_EQ(v(7), -99.0);
  q::useten = false;
  v = couplings();
  EXPECT_NEAR(v(4), q::rdc(4), 1e-9);
  EXPECT_TRUE(std::isnan(v(7)));
  // A scale factor of 0 leaves its restraint out of the fit as well: the
  // others still give the tensor, and it has no value in SVD mode.
  q::rdcsca(5) = 0.0;
  v.fill(-99.0);
  rdcsvd(m, r, v);
  EXPECT_NEAR(m(1), 10.0, 1e-9);
  EXPECT_NEAR(r(1), 0.3, 1e-9);
  EXPECT_EQ(v(5), -99.0);
  v = couplings();
  EXPECT_NEAR(v(4), q::rdc(4), 1e-9);
  EXPECT_TRUE(std::isnan(v(5)));
  q::rdcsca(5) = 1.0;
  // Couplings that are all zero fit the zero tensor, rhombicity 0.
  for (int i = 1; i <= q::nrdc; ++i) q::rdc(i) = 0.0;
  rdcsvd(m, r, v);
  EXPECT_EQ(m(1), 0.0);
  EXPECT_EQ(r(1), 0.0);
  EXPECT_EQ(v(1), 0.0);
}

TEST_F(Orientation, PseudocontactShifts) {
  auto at = frame();
  at.insert(at.end(), {V{0, 0, 10}, V{10, 0, 0}, V{0, 0, -5}});
  atoms(at);
  q::npten = 1;
  grow_pcs_tensors(1);
  q::ipgrp(1) = 1;
  q::pcsmag(1) = 37.69911184307752 * 1000.0;
  q::pcsrho(1) = 0.0;
  for (int k = 1; k <= 4; ++k) q::iptena(k, 1) = k;
  q::npcs = 4;
  alopcs(4, 0);
  const int atom[] = {5, 6, 7, 5};
  const int sample[] = {1, 1, 1, 2};
  for (int k = 1; k <= 4; ++k) {
    q::ipcsa(k) = atom[k - 1];
    q::ipcst(k) = sample[k - 1];
    q::inpcs(k) = 1;
  }
  violation_work_arrays();
  Array<double> v(1, 4);
  pcsval(v);
  EXPECT_NEAR(v(1), 2.0, 1e-12);
  EXPECT_NEAR(v(2), -1.0, 1e-12);
  EXPECT_NEAR(v(3), 16.0, 1e-12);  // 1/r^3 law
  EXPECT_EQ(v(4), 0.0);             // no tensor of sample 2
  // A second tensor of the same sample adds its shift; a group gives the
  // mean at its first restraint.
  q::npten = 2;
  grow_pcs_tensors(2);
  q::ipgrp(2) = 1;
  q::pcsmag(2) = q::pcsmag(1);
  q::pcsrho(2) = 0.0;
  for (int k = 1; k <= 4; ++k) q::iptena(k, 2) = k;
  q::inpcs(1) = 2;
  q::inpcs(2) = -1;
  violation_work_arrays();
  pcsval(v);
  EXPECT_NEAR(v(1), (4.0 - 2.0) / 2.0, 1e-12);
  // An atom without coordinates and one on the centre have no shift; the
  // group of the first has none either.
  q::coo(1, 7) = 1.0e10;
  q::ipcsa(4) = 4;
  q::ipcst(4) = 1;
  pcsval(v);
  EXPECT_TRUE(std::isnan(v(3)));
  EXPECT_TRUE(std::isnan(v(4)));
  EXPECT_NEAR(v(1), (4.0 - 2.0) / 2.0, 1e-12);
  q::coo(1, 5) = 1.0e10;
  pcsval(v);
  EXPECT_TRUE(std::isnan(v(1)));
  EXPECT_FALSE(haverr());
  // Tensor atoms without coordinates: an error, not a stop.
  q::coo(1, 2) = 1.0e10;
  pcsval(v);
  EXPECT_TRUE(haverr());
}

}  // namespace
}  // namespace quarn
