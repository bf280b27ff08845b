// The distance pass of the violation routine in its AVX2 form against its
// plain form, on a 96-residue chain built from the standard library with
// random distance restraints (one-pair and ambiguous, upper and lower
// limits, pseudo atoms among them) and its van der Waals lists: on folded
// chains, random starts and a chain far from the origin, in every
// target-function form, with caps and populations. The squared distances,
// the violated entries, their values, the target function and the
// gradient must be the same bit for bit. Likewise the evaluation that
// forms no power for ambiguous restraints satisfied for certain against
// the one that forms every power by pow, also with bounds set at the
// effective distances themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "app/reset.h"
#include "calc/coordinates.h"
#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "data/pointers.h"
#include "data/restraint_store.h"
#include "interpreter/tovrakdata.h"
#include "support/vector_units.h"
#include "vdw_test_entries.h"

namespace quarn {
namespace {

namespace q = quarndata;

// What one evaluation leaves.
struct Evaluation {
  double tf = 0.0;
  std::vector<double> dsq, dsq0, viol, sviol, g;
  std::vector<int> iviol, ends;
  bool operator==(const Evaluation&) const = default;
};

Evaluation evaluate(bool avx2, bool shortcut = true) {
  allow_avx2(avx2);
  allow_power_shortcut(shortcut);
  Evaluation e;
  fcn(e.tf);
  Array<double> g;
  grad(g);
  allow_avx2(true);
  allow_power_shortcut(true);
  for (int k = 1; k <= q::nvdw; ++k) e.dsq.push_back(q::dsq(k));
  // dsq0 holds a value on the first pair of each ambiguous restraint.
  for (int h = 1; h <= q::mlol; ++h)
    if (q::inbd(q::iac(h)) > 1) e.dsq0.push_back(q::dsq0(q::iac(h)));
  for (int i = 1; i <= q::jvdw; ++i) {
    e.iviol.push_back(q::iviol(i));
    e.viol.push_back(q::viol(i));
    if (q::modetf != 1) e.sviol.push_back(q::sviol(i));
  }
  e.ends = {q::jupl1, q::jupl, q::jlol1, q::jlol, q::jvdw};
  for (int k = 1; k <= q::ndfree; ++k) e.g.push_back(g(k));
  return e;
}

class DistancePass : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> numbers;
    for (int i = 1; i <= 96; ++i) numbers.push_back(std::to_string(i));
    ASSERT_TRUE(testing_molecule::build_standard(testing_vdw::chain_names(96), numbers));
  }
  static void TearDownTestSuite() {
    q::ndco = 0;
    alodco(0, 0);
    dcopoi();
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    q::navdw = q::nsvw = q::nsvw0 = q::lrvdw = 0;
    q::isvwa.deallocate();
    q::svw.deallocate();
    q::nupl = q::nlol = q::nvdws = q::nvdw = 0;
    q::mupl = q::mupl1 = q::mlol = q::mlol1 = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    reals_ = {q::wupl, q::wlol, q::wvdw, q::viocap, q::tfasym, q::tfoffs};
    ints_ = {q::modetf, q::level, q::lrvdw};
    flags_ = {q::indcap, q::indpop};
    q::wupl = q::wlol = q::wvdw = 1.0;
    q::level = q::lrvdw = q::nr;
    restraints(7);
  }
  void TearDown() override {
    q::wupl = reals_[0], q::wlol = reals_[1], q::wvdw = reals_[2];
    q::viocap = reals_[3], q::tfasym = reals_[4], q::tfoffs = reals_[5];
    q::modetf = ints_[0], q::level = ints_[1], q::lrvdw = ints_[2];
    q::indcap = flags_[0], q::indpop = flags_[1];
  }

  // Restraints between random atoms: 300 one-pair and 100 ambiguous upper
  // limits (2 to 4 pairs), 40 one-pair and 20 ambiguous lower limits;
  // every fifth restraint with a population of 0.5, every seventh with a
  // cap of its own.
  static void restraints(unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> atom(1, q::na), pairs(2, 4);
    std::uniform_real_distribution<double> upper(2.5, 8.0), lower(2.0, 6.0);
    struct Kind {
      int count;
      bool ambiguous, lower;
    } kinds[] = {{300, false, false}, {100, true, false}, {40, false, true}, {20, true, true}};
    q::ndco = 0;
    int r = 0;
    for (const Kind& k : kinds) {
      for (int c = 0; c < k.count; ++c, ++r) {
        const int n = k.ambiguous ? pairs(gen) : 1;
        const int first = q::ndco + 1;
        alodco(q::ndco + n, 100);
        for (int i = first; i < first + n; ++i) {
          inidco(i);
          q::idcoa(1, i) = atom(gen);
          q::idcoa(2, i) = atom(gen);
          q::dco(i) = i > first ? 0.0 : k.lower ? -lower(gen) : upper(gen);
          q::dcopop(i) = r % 5 == 0 ? 0.5 : 1.0;
          q::dcocap(i) = r % 7 == 0 ? 0.3 : 1.0e20;
        }
        q::ndco += n;
      }
    }
    dcopoi();
  }

  // The active lists at the current coordinates, then both forms of one
  // evaluation.
  static void compare(const std::string& what) {
    setlev();
    setlvw();
    ASSERT_GT(q::mupl - q::mupl1, 50) << what;
    ASSERT_GT(q::nvdw - q::nvdws, 500) << what;
    const Evaluation fast = evaluate(true);
    const Evaluation plain = evaluate(false);
    EXPECT_GT(fast.iviol.size(), 100u) << what;
    EXPECT_TRUE(fast == plain) << what;
  }

 private:
  std::vector<double> reals_;
  std::vector<int> ints_;
  std::vector<bool> flags_;
};

// Target-function settings of the checks.
struct Settings {
  const char* what;
  int tf_type;
  double viocap;
  bool indcap, indpop;
  void apply() const {
    q::modetf = tf_type;
    q::viocap = viocap;
    q::indcap = indcap;
    q::indpop = indpop;
  }
};
const Settings all_settings[] = {
    {"tf_type 1", 1, 1.0e20, false, false}, {"tf_type 2", 2, 1.0e20, false, false},
    {"tf_type 3", 3, 1.0e20, false, true},  {"tf_type 4", 4, 1.0e20, false, false},
    {"tf_type 5", 5, 1.0e20, false, false}, {"viocap 0.5", 2, 0.5, false, false},
    {"own caps", 2, 1.0e20, true, false},   {"populations", 2, 1.0e20, false, true}};

// Structure k of a check whose seeds start at seed: folded, a random
// start, or folded, far from the origin and partly turned at random.
void structure(int k, unsigned seed) {
  const unsigned u = static_cast<unsigned>(k);
  if (k % 3 == 0) {
    testing_vdw::fold(seed + u);
  } else if (k % 3 == 1) {
    testing_vdw::randomize(seed + 100 + u);
  } else {
    testing_vdw::fold(seed + 200 + u);
    for (int d = -6; d <= -4; ++d) q::dval(d) = 2000.0 * (d + 5) + 0.25;
    for (int a = 1; a <= q::ndfree; a += 4) q::dval(a) += 0.4;
    gener();
  }
}

// The evaluation without the powers of satisfied ambiguous restraints
// against the one with every power: everything the same bit for bit but the
// effective squared distances of the restraints that are no violation
// entry, which hold their bounds squared, and the powers lie on the allowed
// side of them.
void compare_powers(const std::string& what) {
  const Evaluation plain = evaluate(false, false);
  const Evaluation fast = evaluate(true, true);
  EXPECT_EQ(fast.tf, plain.tf) << what;
  EXPECT_EQ(fast.iviol, plain.iviol) << what;
  EXPECT_EQ(fast.viol, plain.viol) << what;
  EXPECT_EQ(fast.sviol, plain.sviol) << what;
  EXPECT_EQ(fast.ends, plain.ends) << what;
  EXPECT_EQ(fast.g, plain.g) << what;
  EXPECT_EQ(fast.dsq0, plain.dsq0) << what;
  ASSERT_EQ(fast.dsq.size(), plain.dsq.size()) << what;
  std::vector<bool> entry(fast.dsq.size() + 1, false), head(fast.dsq.size() + 1, false);
  for (const int k : fast.iviol) entry[static_cast<std::size_t>(k)] = true;
  // The restraints whose sums violat forms (with a cap every upper one).
  int satisfied = 0, formed = 0;
  for (int h = 1; h <= q::mlol; ++h) {
    if (h <= q::mupl1 || (h > q::mupl && h <= q::mlol1)) continue;
    const int k = q::iac(h);
    head[static_cast<std::size_t>(k)] = true;
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const bool upper = h <= q::mupl;
    if (entry[static_cast<std::size_t>(k)]) {
      EXPECT_EQ(fast.dsq[i], plain.dsq[i]) << what << ", restraint entry " << k;
      ++formed;
    } else {
      // Satisfied: its bound squared, or its power where the sum lies too
      // near the bound to tell.
      EXPECT_TRUE(fast.dsq[i] == q::bound2(k) || fast.dsq[i] == plain.dsq[i]) << what << ", restraint entry " << k;
      EXPECT_TRUE(upper ? plain.dsq[i] <= q::bound2(k) : plain.dsq[i] >= q::bound2(k)) << what << ", entry " << k;
      ++satisfied;
    }
  }
  EXPECT_GT(satisfied, 10) << what;
  EXPECT_GT(formed, 10) << what;
  for (std::size_t i = 0; i < fast.dsq.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    if (!head[static_cast<std::size_t>(k)]) {
      EXPECT_EQ(fast.dsq[i], plain.dsq[i]) << what << ", entry " << k;
    }
  }
}

TEST_F(DistancePass, SatisfiedAmbiguousRestraintsWithoutTheirPowers) {
  for (int k = 0; k < 3; ++k) {
    structure(k, 310);
    for (const Settings& c : all_settings) {
      c.apply();
      setlev();
      setlvw();
      compare_powers(std::string(c.what) + ", structure " + std::to_string(k));
    }
  }
  // Bounds at the effective distances: the bound squared of every second
  // ambiguous restraint made the power itself, the rest within a few units
  // in the last place of it or a relative 1e-9 away, on either side.
  q::modetf = 1;
  q::viocap = 1.0e20;
  q::indcap = q::indpop = false;
  testing_vdw::fold(610);
  setlev();
  setlvw();
  const Evaluation exact = evaluate(false, false);
  const double factors[] = {1.0, 1.0 + 0x1p-52, 1.0 - 0x1p-52, 1.0 + 4 * 0x1p-52, 1.0 - 4 * 0x1p-52, 1.0 + 1e-9,
                            1.0 - 1e-9};
  int n = 0;
  for (int h = 1; h <= q::mlol; ++h) {
    if (h <= q::mupl1 || (h > q::mupl && h <= q::mlol1)) continue;
    const int k = q::iac(h);
    const double f = n % 2 == 0 ? 1.0 : factors[(n / 2) % 7];
    q::bound2(k) = exact.dsq[static_cast<std::size_t>(k - 1)] * f;
    q::bound(k) = std::sqrt(q::bound2(k));
    ++n;
  }
  compare_powers("bounds at the effective distances");
}

TEST_F(DistancePass, SameInBothFormsOnManyStructures) {
  q::tfasym = 2.0;
  q::tfoffs = 5.0;
  int structures = 0;
  for (int k = 0; k < 6; ++k) {
    structure(k, 300);
    for (const Settings& c : all_settings) {
      c.apply();
      compare(std::string(c.what) + ", structure " + std::to_string(k));
    }
    ++structures;
  }
  EXPECT_EQ(structures, 6);
}

}  // namespace
}  // namespace quarn
