// Run results, residue ranges, per-residue target function, fragment
// energy and RMSD statistics as functions of the command language.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "../io/writer_molecule.h"
#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_results.h"
#include "data/restraint_store.h"
#include "app/structure_functions.h"
#include "io/distance_reader.h"
#include "molecule/residue_ranges.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Calls strfun with no or one integer argument.
class Functions : public ::testing::Test {
 protected:
  Functions() {
    args.allocate(1, 2);
    for (int k = 1; k <= 2; ++k) args(k) = k;
    itab.allocate(1, 2);
    rtab.allocate(1, 2);
    ctab.allocate(1, 2);
    stab.allocate(1, 2);
    ttab.allocate(1, 2);
  }
  bool call(const std::string& name) {
    ttab(1) = 1;
    return strfun(name, args, 0, itab, rtab, ctab, stab, ttab);
  }
  bool call(const std::string& name, int a) {
    itab(1) = a;
    ttab(1) = 1;
    return strfun(name, args, 1, itab, rtab, ctab, stab, ttab);
  }
  int integer() const { return ttab(1) == 1 ? itab(1) : -99999; }
  double real() const { return ttab(1) == 2 ? rtab(1) : -99999.0; }
  std::string text() const { return ttab(1) == 4 ? std::string(stab(1).str()) : "<none>"; }

  Array<int> args, itab, ttab;
  Array<double> rtab;
  Array<std::complex<double>> ctab;
  Array<Str<1000>> stab;
};

TEST_F(Functions, RunResults) {
  double* slots[] = {&q::ek,     &q::dt,    &q::stprms, &q::stpmax,       &q::emean,
                     &q::erms,   &q::ekmean, &q::ekrms, &q::derms,        &griddata::ftfmin,
                     &griddata::ftfmax, &q::radgyr, &assigncs::as_avg};
  std::vector<double> saved;
  for (double* s : slots) saved.push_back(*s);
  const int nconf = griddata::nconf;
  for (std::size_t k = 0; k < std::size(slots); ++k) *slots[k] = 1.25 + static_cast<double>(k);
  griddata::nconf = 321;

  const struct {
    const char* name;
    double value;
  } cases[] = {{"ekin", 1.25},      {"timestep", 2.25},
               {"drms", 3.25 * 57.29577951308232}, {"dmax", 4.25 * 57.29577951308232},
               {"emean", 5.25},     {"erms", 6.25},       {"ekmean", 7.25},
               {"ekrms", 8.25},     {"derms", 9.25},      {"tfmin", 10.25},
               {"tfmax", 11.25},    {"radgyr", 12.25},    {"csavg", 13.25}};
  for (const auto& c : cases) {
    ASSERT_TRUE(call(c.name)) << c.name;
    EXPECT_EQ(real(), c.value) << c.name;
  }
  ASSERT_TRUE(call("nconf"));
  EXPECT_EQ(integer(), 321);
  EXPECT_FALSE(call("ekin", 1));  // no such function of one argument

  for (std::size_t k = 0; k < std::size(slots); ++k) *slots[k] = saved[k];
  griddata::nconf = nconf;
}

// rrstr on residues set up here: residue-number texts, chains and flags.
class ResidueRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    nr_ = q::nr;
    rnum_.swap(q::rnum);
    ichain_.swap(q::ichain);
  }
  void TearDown() override {
    q::nr = nr_;
    rnum_.swap(q::rnum);
    ichain_.swap(q::ichain);
  }
  static void residues(const std::vector<std::string>& numbers, const std::vector<int>& chains) {
    q::nr = static_cast<int>(numbers.size());
    q::rnum.allocate(1, q::nr);
    q::ichain.allocate(1, q::nr);
    for (int r = 1; r <= q::nr; ++r) {
      q::rnum(r) = numbers[static_cast<std::size_t>(r - 1)];
      q::ichain(r) = chains[static_cast<std::size_t>(r - 1)];
    }
  }
  static Array<bool> flags(const std::vector<int>& on) {
    Array<bool> f(1, q::nr);
    f.fill(false);
    for (int r : on) f(r) = true;
    return f;
  }

 private:
  int nr_ = 0;
  Array<Str<10>> rnum_;
  Array<int> ichain_;
};

TEST_F(ResidueRanges, Table) {
  const std::vector<std::string> ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  const std::vector<int> one(10, 1);
  const struct {
    std::vector<std::string> numbers;
    std::vector<int> chains;
    std::vector<int> on;
    int length;
    std::string text;
    int gaps;
  } cases[] = {
      {ten, one, {1, 2, 3, 7}, 200, "1..3, 7..7", 1},
      {ten, one, {}, 200, "", 0},
      {ten, one, {1, 4, 5, 10}, 200, "1..1, 4..5, 10..10", 2},
      {ten, one, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 200, "1..10", 0},
      // Consecutive numbers in two chains; a jump in the numbering.
      {{"A5", "B6", "B7", "B9"}, {1, 2, 2, 2}, {1, 2, 3, 4}, 200, "A5..A5, B6..B7, B9..B9", 2},
      // Insertion codes: 10A and 10B follow 10 in one range, as 11 follows
      // 10B; the same number in another chain does not.
      {{"10", "10A", "10B", "11"}, {1, 1, 1, 1}, {1, 2, 3, 4}, 200, "10..11", 0},
      {{"10", "10A", "11"}, {1, 1, 1}, {1, 3}, 200, "10..10, 11..11", 1},
      {{"A10", "B10", "B10A"}, {1, 2, 2}, {1, 2, 3}, 200, "A10..A10, B10..B10A", 1},
      // Cut at the length; separators beyond it are still counted.
      {ten, one, {1, 2, 3, 7}, 8, "1..3, 7.", 1},
      {ten, one, {1, 3, 5, 7}, 6, "1..1,,", 3},  // the comma of the next range too
  };
  for (const auto& c : cases) {
    residues(c.numbers, c.chains);
    std::string text = "old";
    int gaps = -1;
    rrstr(flags(c.on), text, gaps, c.length);
    EXPECT_EQ(text, c.text) << c.text;
    EXPECT_EQ(gaps, c.gaps) << c.text;
  }
}

// A molecule of ten residues with a bundle of three structures.
class MoleculeFunctions : public Functions {
 protected:
  void SetUp() override {
    modetf_ = q::modetf, wvdw_ = q::wvdw, i0styp_ = q::i0styp, tf_ = q::tf;
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\nGLY\nALA\nLYS\nALA\nGLY\nALA\n");
    writertest::make_bundle(3, 0.0);
  }
  void TearDown() override {
    q::modetf = modetf_, q::wvdw = wvdw_, q::i0styp = i0styp_, q::tf = tf_;
    q::ndco = 0;
    alodco(0, 0);
    q::nsstr = 0;
    tovrakdata::erflag = false;
  }
  void select_residues(const std::vector<int>& res) {
    for (int a = 1; a <= q::na; ++a) {
      q::asel(a) = false;
      for (int r : res)
        if (q::iar(a) == r) q::asel(a) = true;
    }
  }

 private:
  std::int32_t modetf_ = 0, i0styp_ = 0;
  double wvdw_ = 0, tf_ = 0;
};

TEST_F(MoleculeFunctions, SelectedRanges) {
  select_residues({1, 2, 3, 7});
  ASSERT_TRUE(call("selrange"));
  EXPECT_EQ(text(), "1..3, 7..7");
  EXPECT_EQ(itab(1), 10);
  ASSERT_TRUE(call("selrangeshort"));
  EXPECT_EQ(text(), "1..3,7..7");
  ASSERT_TRUE(call("selrangecompact"));
  EXPECT_EQ(text(), "1-3,7-7");
  select_residues({});
  ASSERT_TRUE(call("selrange"));
  EXPECT_EQ(text(), "");
}

// Rigid copies of one structure: every RMSD is 0 and the atom count is
// that of the selected atoms with coordinates.
TEST_F(MoleculeFunctions, RmsdOfRigidCopies) {
  select_residues({2, 3, 4});
  int defined = 0;
  for (int a = 1; a <= q::na; ++a)
    if (q::asel(a) && std::fabs(q::coo(1, a)) < 1e8) ++defined;
  ASSERT_GE(defined, 4);
  for (const char* f : {"rmsdmean", "rmsdcurr", "rmsdpair"}) {
    ASSERT_TRUE(call(f));
    EXPECT_NEAR(real(), 0.0, 1e-6) << f;
    ASSERT_TRUE(call("rmsdmax"));
    EXPECT_NEAR(real(), 0.0, 1e-6) << f;
    ASSERT_TRUE(call("narmsd"));
    EXPECT_EQ(integer(), defined) << f;
  }
  q::nsstr = 1;
  ASSERT_TRUE(call("rmsdpair"));
  EXPECT_EQ(real(), -1.0);
  ASSERT_TRUE(call("rmsdstd"));
  EXPECT_EQ(real(), -1.0);
  ASSERT_TRUE(call("rmsdcurr"));
  EXPECT_NEAR(real(), 0.0, 1e-6);
}

// One violated upper limit between residues 1 and 4: tfres gives each half
// of its term (van der Waals term off).
TEST_F(MoleculeFunctions, PerResidueTargetFunction) {
  std::istringstream in("1 GLY HA2 4 ALA H 1.5 2.0\n");
  getdco(in, 1, 0, false, false);
  ASSERT_FALSE(haverr());
  q::i0styp = 2;
  q::wvdw = 0.0;
  q::modetf = 2;
  ASSERT_TRUE(call("tfcalc"));
  const double tf = real();
  ASSERT_GT(tf, 0.0);
  double total = 0.0;
  for (int r = 1; r <= 10; ++r) {
    ASSERT_TRUE(call("tfres", r));
    total += real();
  }
  EXPECT_NEAR(total, tf, 1e-12);
  ASSERT_TRUE(call("tfres", 4));
  EXPECT_NEAR(real(), 0.5 * tf, 1e-12);
  ASSERT_TRUE(call("sres", 4));
  const double count = real();
  EXPECT_GE(count, 0.5);
  ASSERT_TRUE(call("tfresnorm", 4));
  EXPECT_NEAR(real(), 0.5 * tf / count, 1e-12);
  for (const char* f : {"tfres", "tfresnorm", "sres"}) {
    for (int r : {0, 11}) {
      ASSERT_TRUE(call(f, r));
      EXPECT_EQ(ttab(1), 0) << f << " " << r;
    }
  }
}

// Right after a read of restraints and after a weight changed, the
// residues' shares are those of the restraints as they are now (they start
// the target function as tfcalc does).
TEST_F(MoleculeFunctions, PerResidueTargetFunctionAfterARead) {
  q::i0styp = 2;
  q::wvdw = 0.0;
  q::modetf = 2;
  struct KeepWeight {
    double w = q::wupl;
    ~KeepWeight() { q::wupl = w; }
  } keep;
  auto shares = [&]() {
    double total = 0.0;
    for (int r = 1; r <= 10; ++r) {
      EXPECT_TRUE(call("tfres", r));
      total += real();
    }
    return total;
  };
  std::istringstream in("1 GLY HA2 4 ALA H 1.5 2.0\n");
  getdco(in, 1, 0, false, false);
  ASSERT_FALSE(haverr());
  const double first = shares();
  ASSERT_TRUE(call("tfcalc"));
  EXPECT_GT(real(), 0.0);
  EXPECT_NEAR(first, real(), 1e-12);
  q::wupl = 0.0;
  EXPECT_EQ(shares(), 0.0);
  ASSERT_TRUE(call("sres", 4));
  EXPECT_EQ(real(), 0.0);
  q::wupl = keep.w;
  EXPECT_NEAR(shares(), first, 1e-12);
}

double fragment_energy() { return 4.5; }

TEST_F(MoleculeFunctions, FragmentEnergy) {
  q::tf = 3.0;
  ASSERT_TRUE(call("tfcalcfra"));
  EXPECT_EQ(real(), 0.0);  // no fragment restraints
  EXPECT_EQ(q::tf, 0.0);
  target_hooks::fragment.value = fragment_energy;
  ASSERT_TRUE(call("tfcalcfra"));
  EXPECT_EQ(real(), 4.5);
  EXPECT_EQ(q::tf, 4.5);
  target_hooks::fragment.value = nullptr;
  const std::int32_t nr = q::nr;
  q::nr = 0;
  ASSERT_TRUE(call("tfcalcfra"));
  EXPECT_EQ(ttab(1), 0);
  q::nr = nr;
}

}  // namespace
}  // namespace quarn
