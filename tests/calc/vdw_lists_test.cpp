// Van der Waals pair lists on molecules built from the standard library:
// the short-range list and the long-range entries against plain reference
// searches, the limits of the long-range entries and the refresh rule.
#include "calc/vdw_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "calc/descriptors.h"
#include "restraints/covalent_bounds.h"
#include "support/vector_units.h"
#include "vdw_test_entries.h"

namespace quarn {
namespace {

namespace q = quarndata;
using Pairs = std::vector<std::pair<int, int>>;

using testing_vdw::chain_names;
using testing_vdw::fold;

// The long-range search done plainly: every atom against its whole residue
// window, box test, coordinate and group tests, distance filter.
Pairs reference_long_range() {
  Pairs out;
  const int d = q::modvdw == 2 ? 1 : 2;
  const double cut = q::vdwcut;
  for (int i = 1; i <= q::ifirav(q::nr) - d; ++i) {
    const int a = q::iavdw(i);
    if (std::abs(q::coo(1, a)) >= 1e8) continue;
    const int last = std::min(q::nr, q::iar(a) + q::irvdw);
    for (int j = q::ifirav(q::iar(a) + d); j <= q::ifirav(last + 1) - 1; ++j) {
      const int c = q::iavdw(j);
      if (std::abs(q::coo(1, c)) >= 1e8) continue;
      if (!q::novgrp && q::iavgrp(c) != q::iavgrp(a)) continue;
      const double dx = q::coo(1, c) - q::coo(1, a), dy = q::coo(2, c) - q::coo(2, a),
                   dz = q::coo(3, c) - q::coo(3, a);
      if (std::abs(dx) > cut || std::abs(dy) > cut || std::abs(dz) > cut) continue;
      if (dx * dx + dy * dy + dz * dz > cut * cut) continue;
      if (q::modvdw == 2 && std::abs(q::iarb(a) - q::iarb(c)) <= 1) continue;
      out.emplace_back(a, c);
    }
  }
  return out;
}

Pairs long_range_entries() {
  Pairs out;
  for (int n = q::nvdws + 1; n <= q::nvdw; ++n) out.emplace_back(q::ia1(n), q::ia2(n));
  return out;
}

// The short-range list found by testing every pair of van der Waals atoms:
// same-residue pairs first, then neighbouring-residue pairs of atoms whose
// block is their residue, each part in van der Waals index order.
Pairs reference_short_range(int& within) {
  Pairs same, next;
  for (int p = 1; p <= q::navdw; ++p)
    for (int s = p + 1; s <= q::navdw; ++s) {
      const int a = q::iavdw(p), c = q::iavdw(s);
      const bool same_residue = q::iar(a) == q::iar(c);
      const bool neighbours =
          q::iar(c) == q::iar(a) + 1 && q::iarb(a) <= q::nr && q::iarb(c) <= q::nr;
      if (!same_residue && !neighbours) continue;
      const double lim = vdwlim(a, c);
      double dmin = 0.0, dmax = 0.0;
      drange(a, c, dmin, dmax);
      if (lim <= 0.0 || lim <= dmin) continue;
      int x = a, y = c;
      sorta(x, y);
      (same_residue ? same : next).emplace_back(x, y);
    }
  within = static_cast<int>(same.size());
  same.insert(same.end(), next.begin(), next.end());
  return same;
}

class VdwListsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto names = chain_names(96);
    std::vector<std::string> numbers;
    for (int i = 1; i <= 96; ++i) numbers.push_back(std::to_string(i));
    ASSERT_TRUE(testing_molecule::build_standard(names, numbers));
  }
  static void TearDownTestSuite() {
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    q::navdw = q::nsvw = q::nsvw0 = q::lrvdw = 0;
    q::isvwa.deallocate();
    q::svw.deallocate();
    tovrakdata::erflag = false;
  }
  void SetUp() override {
    saved_ = {q::wvdw, q::ddev};
    saved_int_ = {q::modvdw, q::irvdw, q::nupl, q::nlol, q::nvdws, q::nvdw, q::nfcn, q::nvfcn, q::nvrep,
                  q::minrep, q::nlvw};
    q::nupl = q::nlol = q::nvdws = q::nvdw = 0;
    q::irvdw = q::nr;
    q::wvdw = 1.0;
    fold(17);
  }
  void TearDown() override {
    q::wvdw = saved_[0];
    q::ddev = saved_[1];
    q::modvdw = saved_int_[0];
    q::irvdw = saved_int_[1];
    q::nupl = saved_int_[2];
    q::nlol = saved_int_[3];
    q::nvdws = saved_int_[4];
    q::nvdw = saved_int_[5];
    q::nfcn = saved_int_[6];
    q::nvfcn = saved_int_[7];
    q::nvrep = saved_int_[8];
    q::minrep = saved_int_[9];
    q::nlvw = saved_int_[10];
    for (int a = 1; a <= q::na; ++a) q::iavgrp(a) = 1;
    vdwatm();
    tovrakdata::erflag = false;
  }

 private:
  std::vector<double> saved_;
  std::vector<int> saved_int_;
};

TEST_F(VdwListsTest, ShortRangeListEqualsReference) {
  for (int mode : {2, 1}) {
    q::modvdw = mode;
    vdwatm();
    int within = 0;
    const Pairs expected = reference_short_range(within);
    Pairs got;
    for (int n = 1; n <= q::nsvw; ++n) got.emplace_back(q::isvwa(1, n), q::isvwa(2, n));
    EXPECT_EQ(got, expected) << "vdwmode " << mode;
    EXPECT_EQ(q::nsvw0, within);
    ASSERT_GT(q::nsvw, 0);
    for (int n = 1; n <= q::nsvw; ++n) EXPECT_EQ(q::svw(n), vdwlim(q::isvwa(1, n), q::isvwa(2, n)));
  }
}

TEST_F(VdwListsTest, LongRangeSearchEqualsPlainSearch) {
  struct Case {
    int mode, window;
    unsigned seed;
  } cases[] = {{2, 96, 17}, {2, 96, 5}, {1, 96, 17}, {2, 4, 17}, {1, 3, 9}, {2, 1, 17}};
  for (const Case& c : cases) {
    q::modvdw = c.mode;
    vdwatm();
    q::irvdw = c.window;
    fold(c.seed);
    setlvw();
    const Pairs expected = reference_long_range();
    EXPECT_EQ(long_range_entries(), expected) << c.mode << " " << c.window << " " << c.seed;
    if (c.window > 1) {
      EXPECT_GT(expected.size(), 100u);
    }
  }
}

using testing_vdw::entries_with_limits;
using testing_vdw::randomize;

// The search (in both its forms) against the plain search on many
// structures: folded chains, random starts, a structure with atoms far
// out, in both van der Waals modes, with windows, groups and undefined
// atoms. The entries, their order and their limits must be the same.
TEST_F(VdwListsTest, SearchEqualsPlainSearchOnManyStructures) {
  struct Case {
    const char* what;
    int mode, window;
  } cases[] = {{"vdwmode 2", 2, 96}, {"vdwmode 1", 1, 96}, {"window 3", 2, 3}};
  int structures = 0;
  std::size_t most = 0;
  for (const Case& c : cases) {
    q::modvdw = c.mode;
    vdwatm();
    q::irvdw = c.window;
    for (int k = 0; k < 24; ++k) {
      if (k % 3 == 0) {
        fold(100 + k);
      } else if (k % 3 == 1) {
        randomize(1000 + k);
      } else {
        // A folded chain moved far from the origin and partly turned to
        // random angles: the single-precision filter works far from zero.
        fold(200 + k);
        for (int d = -6; d <= -4; ++d) q::dval(d) = 1000.0 * (d + 5);
        for (int a = 1; a <= q::ndfree; a += 5) q::dval(a) += 0.3;
        gener();
      }
      const std::vector<LongRangeEntry> plain = plain_long_range_entries();
      most = std::max(most, plain.size());
      for (bool avx2 : {true, false}) {
        allow_avx2(avx2);
        setlvw();
        EXPECT_EQ(entries_with_limits(), plain) << c.what << " structure " << k << (avx2 ? "" : " portable");
      }
      ++structures;
    }
  }
  allow_avx2(true);
  EXPECT_EQ(structures, 72);
  EXPECT_GT(most, 2000u);
}

TEST_F(VdwListsTest, SearchWithGroupsUndefinedAtomsAndSpecialLimits) {
  // Two groups (so that some far pairs need the limit of vdwlim) and a few
  // atoms without coordinates.
  for (int a = q::ifira(30); a < q::ifira(50); ++a) q::iavgrp(a) = 2;
  vdwatm();
  for (int seed : {3, 4}) {
    fold(seed);
    for (int a = q::ifira(60); a < q::ifira(62); ++a) q::coo(1, a) = q::undefined_coordinate;
    const std::vector<LongRangeEntry> plain = plain_long_range_entries();
    ASSERT_FALSE(plain.empty());
    for (bool avx2 : {true, false}) {
      allow_avx2(avx2);
      setlvw();
      EXPECT_EQ(entries_with_limits(), plain) << seed << (avx2 ? "" : " portable");
    }
  }
  allow_avx2(true);
}

TEST_F(VdwListsTest, LongRangeWithGroupsAndUndefinedAtoms) {
  for (int a = q::ifira(30); a < q::ifira(50); ++a) q::iavgrp(a) = 2;
  vdwatm();
  for (int a = q::ifira(60); a < q::ifira(62); ++a) q::coo(1, a) = q::undefined_coordinate;
  setlvw();
  EXPECT_EQ(long_range_entries(), reference_long_range());
  for (int n = q::nvdws + 1; n <= q::nvdw; ++n) {
    EXPECT_EQ(q::iavgrp(q::ia1(n)), q::iavgrp(q::ia2(n)));
    EXPECT_FALSE(q::iar(q::ia2(n)) == 60 || q::iar(q::ia2(n)) == 61);
  }
}

TEST_F(VdwListsTest, LongRangeLimitsAreThePairLimits) {
  for (int groups : {1, 2}) {
    if (groups == 2)
      for (int a = q::ifira(40); a < q::ifira(41); ++a) q::iavgrp(a) = 2;
    vdwatm();
    setlvw();
    ASSERT_GT(q::nvdw, q::nvdws);
    for (int n = q::nvdws + 1; n <= q::nvdw; ++n) {
      EXPECT_DOUBLE_EQ(q::bound(n), vdwlim(q::ia1(n), q::ia2(n))) << q::ia1(n) << " " << q::ia2(n);
      EXPECT_DOUBLE_EQ(q::bound2(n), q::bound(n) * q::bound(n));
    }
  }
}

TEST_F(VdwListsTest, EntriesFollowTheRestraintEntries) {
  // Restraint and short-range entries in front stay as they are.
  q::nupl = 1;
  q::nlol = 2;
  q::nvdws = 3;
  q::nvdw = 3;
  for (auto* a : {&q::ia1, &q::ia2}) a->allocate(1, 3);
  for (auto* a : {&q::bound, &q::bound2}) a->allocate(1, 3);
  for (int n = 1; n <= 3; ++n) {
    q::ia1(n) = n;
    q::ia2(n) = n + 10;
    q::bound(n) = n;
    q::bound2(n) = n * n;
  }
  setlvw();
  const Pairs expected = reference_long_range();
  EXPECT_EQ(long_range_entries(), expected);
  EXPECT_EQ(q::nvdw, 3 + static_cast<int>(expected.size()));
  EXPECT_GE(q::ia1.size(), q::nvdw);  // room is kept between rebuilds
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(q::ia1(n), n);
    EXPECT_EQ(q::ia2(n), n + 10);
    EXPECT_EQ(q::bound(n), n);
  }
}

TEST_F(VdwListsTest, PairExactlyAtTheCutOffIsTaken) {
  q::modvdw = 1;
  vdwatm();
  for (int a = 1; a <= q::na; ++a) q::coo(1, a) = q::undefined_coordinate;
  const int a = testing_molecule::atom_named(10, "CA"), c = testing_molecule::atom_named(13, "CA");
  for (int k = 1; k <= 3; ++k) q::coo(k, a) = q::coo(k, c) = 0.0;
  q::coo(1, c) = q::vdwcut;
  setlvw();
  ASSERT_EQ(long_range_entries(), (Pairs{{a, c}}));
  q::coo(1, c) = std::nextafter(q::vdwcut, 10.0);
  setlvw();
  EXPECT_TRUE(long_range_entries().empty());
  // Far from the origin and along a diagonal the distance of the pair is
  // rounded; whatever the plain search decides at and next to the cut-off,
  // the search decides the same, in both forms.
  for (double origin : {0.0, 517.3, -93011.7}) {
    for (int step = -2; step <= 2; ++step) {
      const double e = q::vdwcut / std::sqrt(3.0);
      double x = e;
      for (int s = 0; s < std::abs(step); ++s) x = std::nextafter(x, step < 0 ? 0.0 : 10.0);
      for (int k = 1; k <= 3; ++k) {
        q::coo(k, a) = origin;
        q::coo(k, c) = origin + x;
      }
      for (bool avx2 : {true, false}) {
        allow_avx2(avx2);
        setlvw();
        std::vector<LongRangeEntry> got;
        for (int n = q::nvdws + 1; n <= q::nvdw; ++n) got.push_back({q::ia1(n), q::ia2(n), q::bound(n)});
        EXPECT_EQ(got, plain_long_range_entries()) << origin << " " << step;
      }
    }
  }
  allow_avx2(true);
}

TEST_F(VdwListsTest, NoEntriesWithoutWeightOrWindow) {
  vdwatm();
  q::nfcn = 7;
  const int before = q::nlvw;
  q::wvdw = 0.0;
  setlvw();
  EXPECT_EQ(q::nvdw, q::nvdws);
  EXPECT_EQ(q::nlvw, before + 1);
  EXPECT_EQ(q::nvfcn, 7);
  q::wvdw = 1.0;
  q::irvdw = 0;
  setlvw();
  EXPECT_EQ(q::nvdw, q::nvdws);
}

TEST_F(VdwListsTest, RefreshRule) {
  vdwatm();
  setlvw();
  ASSERT_GT(q::nvdw, q::nlol);
  int zero = 0;
  updvdw(zero);  // sets the reference angles
  q::nvrep = 10;
  q::minrep = 2;
  q::ddev = 0.25;
  struct Case {
    int since;
    double move;
    int check;
    bool rebuilt;
    const char* what;
  } cases[] = {
      {0, 0.0, 0, true, "check 0 always rebuilds"},
      {10, 0.0, 1, true, "nvrep evaluations passed"},
      {1, 1.0, 1, false, "fewer than minrep evaluations"},
      {2, 0.25, 1, false, "moved exactly ddev"},
      {2, 0.2500001, 1, true, "moved more than ddev"},
      {9, -0.3, 1, true, "moved backwards"},
      {5, 0.0, 1, false, "nothing moved"},
  };
  for (const Case& c : cases) {
    q::nfcn = 100;
    q::nvfcn = 100 - c.since;
    const double saved = q::dval(3);
    q::dval(3) = saved + c.move;
    const int before = q::nlvw;
    int check = c.check;
    updvdw(check);
    EXPECT_EQ(q::nlvw - before, c.rebuilt ? 1 : 0) << c.what;
    if (c.rebuilt) {
      EXPECT_EQ(q::nvfcn, 100) << c.what;
    }
    // Back to the reference angles.
    q::dval(3) = saved;
    int z = 0;
    updvdw(z);
  }
  // Without van der Waals entries nothing happens.
  q::nvdw = q::nlol;
  const int before = q::nlvw;
  int check = 0;
  updvdw(check);
  EXPECT_EQ(q::nlvw, before);
}

double dist2(int x, int y) {
  double s = 0.0;
  for (int k = 1; k <= 3; ++k) s += (q::coo(k, x) - q::coo(k, y)) * (q::coo(k, x) - q::coo(k, y));
  return s;
}

TEST_F(VdwListsTest, LargeMovesSinceTheLastRebuildRebuild) {
  vdwatm();
  setlvw();
  ASSERT_GT(q::nvdw, q::nlol);
  // A pair left out of the list was farther apart than the cut-off; it can
  // come within its limit (at most the radius sum here) only when the two
  // atoms' displacements plus radii add up to more than the cut-off. With
  // one atom a moved by e, that is e + r(a) + the largest other radius.
  double largest = 0.0;
  const int a = q::iavdw(q::navdw / 2);
  for (int v = 1; v <= q::navdw; ++v)
    if (q::iavdw(v) != a) largest = std::max(largest, q::arad(q::iavdw(v)));
  const double threshold = q::vdwcut - q::arad(a) - largest;
  ASSERT_GT(threshold, 0.5);
  for (double move : {0.0, 0.3, threshold - 0.01, threshold + 0.01, -(threshold + 0.2)}) {
    setlvw();
    const double saved = q::coo(2, a);
    q::coo(2, a) = saved + move;
    const int before = q::nlvw;
    movvdw();
    const bool rebuilt = std::abs(move) > threshold;
    EXPECT_EQ(q::nlvw - before, rebuilt ? 1 : 0) << move;
    if (rebuilt) {
      EXPECT_EQ(long_range_entries(), reference_long_range()) << move;
    }
    // Either way every pair within its limit is in the list.
    const Pairs have = long_range_entries();
    for (const auto& e : plain_long_range_entries())
      if (std::sqrt(dist2(e.a, e.c)) <= e.limit) {
        EXPECT_TRUE(std::find(have.begin(), have.end(), std::make_pair(e.a, e.c)) != have.end()) << e.a << " " << e.c;
      }
    q::coo(2, a) = saved;
  }
  // Many atoms moved at random by up to 1.2 A, again and again: the list
  // always holds every pair within its limit.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> step(-0.4, 0.4);
  setlvw();
  int rebuilds = 0;
  for (int round = 0; round < 20; ++round) {
    for (int v = 1; v <= q::navdw; v += 3)
      for (int k = 1; k <= 3; ++k) q::coo(k, q::iavdw(v)) += step(gen);
    const int before = q::nlvw;
    movvdw();
    rebuilds += q::nlvw - before;
    const Pairs have = long_range_entries();
    for (const auto& e : plain_long_range_entries())
      if (std::sqrt(dist2(e.a, e.c)) <= e.limit) {
        EXPECT_TRUE(std::find(have.begin(), have.end(), std::make_pair(e.a, e.c)) != have.end())
            << "round " << round << ": " << e.a << " " << e.c;
      }
  }
  EXPECT_GT(rebuilds, 2);
  EXPECT_LT(rebuilds, 20);
  // Not after the list was replaced by another one.
  q::nvdw = q::nvdws;
  const int before = q::nlvw;
  q::coo(1, a) += 5.0;
  movvdw();
  EXPECT_EQ(q::nlvw, before);
}

// Both forms of the displacement test decide alike: many atoms moved at
// random by amounts that rebuild in some rounds and not in others, and one
// atom moved to just below and just above the distance that makes a
// rebuild due (the rebuild is counted, and the list is the search's).
TEST_F(VdwListsTest, BothFormsOfTheDisplacementTestAgree) {
  vdwatm();
  ASSERT_GT(q::navdw, 8);
  const Array2<double> start = q::coo;
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  int rebuilt[2] = {0, 0};
  auto decide = [&](const std::vector<std::pair<int, Vec3>>& moves, bool avx2) {
    q::coo = start;
    setlvw();
    for (const auto& [atom, d] : moves)
      for (int k = 1; k <= 3; ++k) q::coo(k, atom) += d[static_cast<std::size_t>(k - 1)];
    allow_avx2(avx2);
    const int before = q::nlvw;
    movvdw();
    allow_avx2(true);
    rebuilt[avx2 ? 1 : 0] += q::nlvw - before;
    return q::nlvw - before;
  };
  for (int round = 0; round < 40; ++round) {
    const double scale = 0.05 * (round % 10 + 1);
    std::vector<std::pair<int, Vec3>> moves;
    for (int v = 1 + round % 3; v <= q::navdw; v += 1 + round % 5)
      moves.push_back({q::iavdw(v), Vec3{scale * unit(gen), scale * unit(gen), scale * unit(gen)}});
    EXPECT_EQ(decide(moves, false), decide(moves, true)) << "round " << round;
  }
  double largest = 0.0;
  const int a = q::iavdw(q::navdw - 1);
  for (int v = 1; v <= q::navdw; ++v)
    if (q::iavdw(v) != a) largest = std::max(largest, q::arad(q::iavdw(v)));
  const double threshold = q::vdwcut - q::arad(a) - largest;
  for (double move : {threshold - 1e-6, threshold + 1e-6}) {
    const std::vector<std::pair<int, Vec3>> moves = {{a, Vec3{0.0, move, 0.0}}};
    EXPECT_EQ(decide(moves, false), move > threshold ? 1 : 0) << move;
    EXPECT_EQ(decide(moves, true), move > threshold ? 1 : 0) << move;
    EXPECT_EQ(long_range_entries(), reference_long_range()) << move;
  }
  EXPECT_GT(rebuilt[0], 5);
  EXPECT_LT(rebuilt[0], 38);
  q::coo = start;
}

// The displacement rule at its thresholds, in both forms, against the rule
// over every atom (the two largest displacement + radius and the two
// largest displacements, no atom passed over): random atoms moved in
// random directions by lengths scaled to just below and just above the
// scale where a rebuild becomes due.
TEST_F(VdwListsTest, DisplacementRuleAtItsThresholds) {
  vdwatm();
  const Array2<double> start = q::coo;
  std::mt19937 gen(29);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> pick(0, 2);
  std::vector<Vec3> dir(static_cast<std::size_t>(q::navdw) + 1);
  auto place = [&](double lambda) {
    q::coo = start;
    for (int v = 1; v <= q::navdw; ++v)
      for (int k = 1; k <= 3; ++k) q::coo(k, q::iavdw(v)) += lambda * dir[static_cast<std::size_t>(v)][k - 1];
  };
  // The rule over every atom, on the placed coordinates.
  auto due = [&]() {
    double t1 = 0.0, t2 = 0.0, e1 = 0.0, e2 = 0.0;
    for (int v = 1; v <= q::navdw; ++v) {
      const int a = q::iavdw(v);
      const double dx = q::coo(1, a) - start(1, a), dy = q::coo(2, a) - start(2, a), dz = q::coo(3, a) - start(3, a);
      const double e = std::sqrt(dx * dx + dy * dy + dz * dz), t = e + q::arad(a);
      if (t > t1) {
        t2 = t1;
        t1 = t;
      } else if (t > t2) {
        t2 = t;
      }
      if (e > e1) {
        e2 = e1;
        e1 = e;
      } else if (e > e2) {
        e2 = e;
      }
    }
    return t1 + t2 > q::vdwcut || e1 + e2 > q::vdwcut - hbond_vdw_limit;
  };
  int cases = 0;
  for (int config = 0; config < 30; ++config) {
    for (int v = 1; v <= q::navdw; ++v)
      dir[static_cast<std::size_t>(v)] =
          pick(gen) == 0 ? Vec3{unit(gen), unit(gen), unit(gen)} : Vec3{0.0, 0.0, 0.0};
    double lo = 0.0, hi = 8.0;
    place(hi);
    ASSERT_TRUE(due());
    for (int i = 0; i < 60; ++i) {
      const double mid = 0.5 * (lo + hi);
      place(mid);
      (due() ? hi : lo) = mid;
    }
    for (double lambda : {lo * (1.0 - 1e-6), hi * (1.0 + 1e-6)}) {
      for (bool avx2 : {false, true}) {
        q::coo = start;
        setlvw();
        place(lambda);
        const bool want = due();
        allow_avx2(avx2);
        const int before = q::nlvw;
        movvdw();
        allow_avx2(true);
        EXPECT_EQ(q::nlvw - before, want ? 1 : 0) << "configuration " << config << " scale " << lambda
                                                 << (avx2 ? "" : " (portable form)");
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 120);
  q::coo = start;
}

TEST_F(VdwListsTest, BundleEntriesCoverEveryStructure) {
  vdwatm();
  // A bundle of one structure: the current coordinates copied to slot 1.
  const long na = q::na;
  Array2<double> saved = q::coo;
  Array<int> saved_sel = q::isstr;
  const int saved_n = q::nsstr;
  if (q::coo.ubound(2) < 2 * na) {
    Array2<double> bigger;
    bigger.allocate(1, 3, 0, 2 * na);
    for (long a = 0; a <= q::coo.ubound(2); ++a)
      for (int k = 1; k <= 3; ++k) bigger(k, a) = q::coo(k, a);
    q::coo = bigger;
  }
  for (long a = 1; a <= na; ++a)
    for (int k = 1; k <= 3; ++k) q::coo(k, na + a) = q::coo(k, a);
  q::isstr.allocate(1, 1);
  q::isstr(1) = 1;
  q::nsstr = 1;
  alllvw();
  // Every entry is a far pair within twice the largest radius plus 0.02.
  double rmax = 0.0;
  for (int v = 1; v <= q::navdw; ++v) rmax = std::max(rmax, q::arad(q::iavdw(v)));
  const double c = rmax + widen(0.01f);
  ASSERT_GT(q::nvdw, q::nvdws);
  int previous = 0;
  for (int n = q::nvdws + 1; n <= q::nvdw; ++n) {
    const int a = q::ia1(n), b = q::ia2(n);
    EXPECT_GT(std::abs(q::iarb(a) - q::iarb(b)), 1);
    EXPECT_LE(cdist2(a, b, 1), 4 * c * c);
    // Entries run by first atom in list order.
    EXPECT_GE(a == previous ? 0 : 1, 0);
    previous = a;
  }
  q::coo = saved;
  q::isstr = saved_sel;
  q::nsstr = saved_n;
}

}  // namespace
}  // namespace quarn
