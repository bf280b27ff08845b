// Van der Waals atoms and pair limits on a molecule built from the standard
// library.
#include "calc/vdw_atoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "calc/tree.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "calc/links.h"
#include "restraints/covalent_bounds.h"

namespace quarn {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

// Checks the atom list, block numbers and far-pair summary that vdwatm derives, and the pair
// limits that vdwlim returns, on one eight-residue peptide. The molecule is built once and shared
// by the suite, so a test changes radii, groups or settings in place, calls vdwatm to derive the
// data again, and leaves TearDown to put the standard state back. Far-pair results are checked in
// two ways: against the limits from vdwlim, and against a plain scan that classifies the pairs
// itself.
class VdwAtomsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "SER", "PRO", "PHE", "GLY", "LYS", "CYS", "THR"},
                                                 {"1", "2", "3", "4", "5", "6", "7", "8"}));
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
    corr14_ = q::corr14;
    modvdw_ = q::modvdw;
  }
  void TearDown() override {
    q::corr14 = corr14_;
    q::modvdw = modvdw_;
    // Radii, groups and settings must be back before vdwatm runs, because it derives the shared
    // lists from them. ihbond is not restored here; a test that changes it has to do so itself.
    for (int a = 1; a <= q::na; ++a) {
      q::arad(a) = q::arad0(a);
      q::iavgrp(a) = 1;
    }
    vdwatm();
    tovrakdata::erflag = false;
  }
  static int at(int r, const char* name) {
    const int a = atom_named(r, name);
    EXPECT_GT(a, 0) << name << " " << r;
    return a;
  }

 private:
  double corr14_ = 0.0;
  int modvdw_ = 2;
};

TEST_F(VdwAtomsTest, RadiiComeFromTheAtomTypes) {
  for (int a = 1; a <= q::na; ++a) {
    if (q::iael(a) >= 1 && q::iael(a) < 200) {
      EXPECT_EQ(q::arad(a), q::atrad(q::iatyp(a))) << q::anam(a).str();
    }
  }
  // Largest radius: the sulfur of CYS, 1.65.
  EXPECT_DOUBLE_EQ(q::vdwcut, 1.0 + 2.0 * 1.65);
}

TEST_F(VdwAtomsTest, AtomListIsOrderedByResidueThenBody) {
  // A multiset also catches an atom that is listed twice.
  std::multiset<int> expected, got;
  for (int a = 1; a <= q::na; ++a)
    if (q::arad(a) > 0.0 && q::iavgrp(a) > 0) expected.insert(a);
  for (int v = 1; v <= q::navdw; ++v) got.insert(q::iavdw(v));
  EXPECT_EQ(got, expected);
  for (int v = 2; v <= q::navdw; ++v) {
    const int a = q::iavdw(v - 1), b = q::iavdw(v);
    EXPECT_TRUE(q::iar(a) < q::iar(b) || (q::iar(a) == q::iar(b) && q::iaunit(a) <= q::iaunit(b)));
  }
  for (int r = 1; r <= q::nr + 1; ++r) {
    // ifirav(r) is the first list position whose residue is r or later, so residue r occupies
    // ifirav(r) to ifirav(r + 1) - 1. For r = nr + 1 the search ends at navdw + 1, which closes
    // the last range.
    int first = 1;
    while (first <= q::navdw && q::iar(q::iavdw(first)) < r) ++first;
    EXPECT_EQ(q::ifirav(r), first) << r;
  }
}

TEST_F(VdwAtomsTest, AtomsWithoutRadiusOrGroupAreLeftOut) {
  const int og = at(2, "OG"), cb = at(4, "CB");
  q::arad(og) = 0.0;
  q::iavgrp(cb) = 0;
  for (int a = q::ifira(5); a < q::ifira(6); ++a) q::arad(a) = 0.0;
  vdwatm();
  for (int v = 1; v <= q::navdw; ++v) {
    EXPECT_NE(q::iavdw(v), og);
    EXPECT_NE(q::iavdw(v), cb);
    EXPECT_NE(q::iar(q::iavdw(v)), 5);
  }
  // A residue with no listed atoms keeps an empty range, not a missing one.
  EXPECT_EQ(q::ifirav(5), q::ifirav(6));
  EXPECT_EQ(vdwlim(cb, at(8, "CA")), 0.0);
  EXPECT_FALSE(q::novgrp);
}

TEST_F(VdwAtomsTest, BlockNumbersSeparateSideChainsUnderMode2) {
  const int og = at(2, "OG"), n2 = at(2, "N"), ca2 = at(2, "CA");
  EXPECT_EQ(q::iarb(n2), 2);
  EXPECT_EQ(q::iarb(ca2), 2);
  // With 8 residues this is block 12, while the backbone blocks checked here equal their residue
  // number. The side chain of residue 2 is thus never within one block of a backbone atom, not
  // even in residue 3.
  EXPECT_EQ(q::iarb(og), q::nr + 4);
  q::modvdw = 1;
  vdwatm();
  EXPECT_EQ(q::iarb(og), 2);
  EXPECT_EQ(q::iarb(n2), 2);
}

TEST_F(VdwAtomsTest, PairLimits) {
  const double c14 = q::corr14;
  // A limit of 0 means the pair is not restrained at all. The order of i and j matters, as the two
  // H and CB cases show.
  struct Case {
    int i, j;
    double limit;
    const char* what;
  } cases[] = {
      {at(1, "N"), at(1, "CA"), 0.0, "same body"},
      {at(2, "CA"), at(2, "CB"), 0.0, "axis atom of the other's body"},
      {at(1, "CA"), at(1, "CA"), 0.0, "one atom"},
      {at(1, "CA"), at(5, "CA"), 1.55 + 1.55, "plain radius sum"},
      {at(2, "H"), at(6, "O"), widen(1.8f), "donor hydrogen and acceptor"},
      {at(2, "H"), at(2, "CB"), 0.95 + 1.55 - 2.0 * c14, "1-4 pair, body of j"},
      {at(2, "CB"), at(2, "H"), 0.95 + 1.55, "1-4 test uses the body of j"},
      {at(3, "N"), at(3, "CD"), 0.0, "ring-closing bond"},
      {at(2, "C"), at(3, "CD"), 0.0, "next to the end of a ring-closing bond"},
  };
  // For j = CB the body turns about N-CA; N is bonded to H and CA to CB, so the 1-4 correction
  // applies. H does not turn about that bond, so the swapped pair keeps the plain 0.95 + 1.55 =
  // 2.5. A corr14 of 0.2, for example, would lower the first case to 2.1.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vdwlim(c.i, c.j), c.limit) << c.what;
  q::corr14 = 0.0;
  EXPECT_DOUBLE_EQ(vdwlim(at(2, "H"), at(2, "CB")), 0.95 + 1.55);
}

TEST_F(VdwAtomsTest, BondedAndLinkedPairsHaveNoLimit) {
  for (int a = 1; a <= q::na; ++a) {
    for (int k = 1; k <= q::nbond(a); ++k) {
      const int b = q::ibond(k, a);
      EXPECT_EQ(vdwlim(a, b), 0.0) << a << " " << b;
      // 1-3 pairs: two bonds apart.
      for (int m = 1; m <= q::nbond(b); ++m)
        if (q::ibond(m, b) != a) {
          EXPECT_EQ(vdwlim(a, q::ibond(m, b)), 0.0) << a << " " << q::ibond(m, b);
        }
    }
    // Both orders of a pair are tried, since vdwlim is not symmetric in its arguments.
    for (int b = 1; b <= q::na; ++b)
      if (excluded_pair(a, b)) {
        EXPECT_EQ(vdwlim(a, b), 0.0);
      }
  }
}

// The far-pair products checked against their meaning: a pair with an
// unmarked atom takes the radius sum, lrvdw is the widest residue
// separation of a far pair with a limit.
void check_far_pair_products() {
  int widest = 0;
  bool special = false;
  for (int p = 1; p <= q::navdw; ++p)
    for (int s = p + 1; s <= q::navdw; ++s) {
      const int a = q::iavdw(p), b = q::iavdw(s);
      // Far means different residues and blocks more than one apart. Under mode 2 this includes
      // neighbours: OG of residue 2 (block 12) and N of residue 3 (block 3) are a far pair.
      if (q::iar(a) == q::iar(b) || std::abs(q::iarb(a) - q::iarb(b)) <= 1) continue;
      const double lim = vdwlim(a, b);
      if (lim > 0.0) widest = std::max(widest, std::abs(q::iar(a) - q::iar(b)));
      if (lim != q::arad(a) + q::arad(b)) {
        special = true;
        EXPECT_EQ(q::iavtyp(a), 1);
        EXPECT_EQ(q::iavtyp(b), 1);
      }
    }
  EXPECT_EQ(q::lrvdw, widest);
  if (!special) {
    EXPECT_EQ(q::modlvw, 1);
  }
}

// The far-pair products as a scan over every pair gives them.
struct FarPairs {
  int lrvdw = 0, modlvw = 1;
  std::vector<int> iavtyp;
  bool operator==(const FarPairs&) const = default;
};

bool bonded(int x, int y) {
  // Axis atoms of the base bodies can be numbers that are no atom, so the range is tested before
  // nbond is indexed.
  if (x < 1 || x > q::na) return false;
  for (int k = 1; k <= q::nbond(x); ++k)
    if (q::ibond(k, x) == y) return true;
  return false;
}

FarPairs scan_every_far_pair() {
  FarPairs f;
  f.iavtyp.assign(static_cast<std::size_t>(q::na) + 1, 0);
  bool seen[7] = {};
  for (int p = 1; p <= q::navdw; ++p)
    for (int s = 1; s <= q::navdw; ++s) {
      const int a = q::iavdw(p), b = q::iavdw(s);
      // Only the order with a in the earlier residue is kept, so each pair is classified once.
      if (q::iar(b) <= q::iar(a) || std::abs(q::iarb(a) - q::iarb(b)) <= 1) continue;
      // The first matching class wins: a donor and acceptor in different groups are class 2, not
      // 5. Classes 2 to 4 have no limit and do not widen lrvdw. In class 5 the two hydrogen-bond
      // marks cancel to 0, and class 6 is the 1-4 correction, which reaches at most the next
      // residue.
      int cls = 1;
      if (q::iavgrp(a) != q::iavgrp(b)) cls = 2;
      else if (!vardis(a, b)) cls = 3;
      else if (excluded_pair(a, b)) cls = 4;
      else if (q::ihbond(a) + q::ihbond(b) == 0) cls = 5;
      else if (q::corr14 > 0.0 && q::iar(b) <= q::iar(a) + 1 && bonded(q::ida(2, q::iaunit(b)), a) &&
               bonded(q::ida(3, q::iaunit(b)), b))
        cls = 6;
      seen[cls] = true;
      if (cls == 1 || cls == 5 || cls == 6) f.lrvdw = std::max(f.lrvdw, q::iar(b) - q::iar(a));
      if (cls != 1) f.iavtyp[static_cast<std::size_t>(a)] = f.iavtyp[static_cast<std::size_t>(b)] = 1;
    }
  // Class 1 alone gives 1, class 5 as the only special class gives 2, and class 4, with or without
  // 5, gives 3. Any of classes 2, 3 or 6 gives 0.
  if (!(seen[2] || seen[3] || seen[4] || seen[5] || seen[6])) f.modlvw = 1;
  else if (!(seen[2] || seen[3] || seen[4] || seen[6])) f.modlvw = 2;
  else if (!(seen[2] || seen[3] || seen[6])) f.modlvw = 3;
  else f.modlvw = 0;
  return f;
}

FarPairs far_pairs_of_vdwatm() {
  FarPairs f;
  f.lrvdw = q::lrvdw;
  f.modlvw = q::modlvw;
  f.iavtyp.assign(static_cast<std::size_t>(q::na) + 1, 0);
  for (int a = 1; a <= q::na; ++a) f.iavtyp[static_cast<std::size_t>(a)] = q::iavtyp(a);
  return f;
}

TEST_F(VdwAtomsTest, FarPairProductsEqualAScanOfEveryPair) {
  // Each case changes the molecule, rebuilds the atom data and compares.
  const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"standard", [] {}},
      {"no side-chain blocks", [] { q::modvdw = 1; }},
      {"1-4 correction", [] { q::corr14 = 0.2; }},
      {"groups", [] { for (int a = q::ifira(4); a < q::ifira(6); ++a) q::iavgrp(a) = 2; }},
      {"first and last residue in a group of their own",
       [] {
         // Residues 1 and 8 share group 3, so a separation of 8 - 1 = 7 can come only from pairs
         // between them; the residues in group 1 reach 7 - 2 = 5 at most.
         for (int a = q::ifira(1); a < q::ifira(2); ++a) q::iavgrp(a) = 3;
         for (int a = q::ifira(8); a <= q::na; ++a) q::iavgrp(a) = 3;
       }},
      {"no hydrogen-bond marks", [] { for (int a = 1; a <= q::na; ++a) q::ihbond(a) = q::exclusion_filler + a; }},
      {"only acceptors far apart",
       [] {
         // Marks of 1 survive only in residue 2, so a pair whose marks cancel must have an atom
         // there.
         for (int a = 1; a <= q::na; ++a)
           if (q::ihbond(a) == 1 && q::iar(a) != 2) q::ihbond(a) = q::exclusion_filler + a;
       }},
  };
  const Array<int> saved = q::ihbond;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    vdwatm();
    EXPECT_EQ(far_pairs_of_vdwatm(), scan_every_far_pair());
    // The marks go back first because TearDown calls vdwatm, which reads them. SetUp then saves
    // the settings again for the next case.
    q::ihbond = saved;
    TearDown();
    SetUp();
  }
}

TEST_F(VdwAtomsTest, FarPairClassification) {
  check_far_pair_products();
  // The molecule has donor/acceptor far pairs and no other special class.
  EXPECT_EQ(q::modlvw, 2);
  EXPECT_TRUE(q::novgrp);
}

TEST_F(VdwAtomsTest, SeparateGroupsMakeSpecialFarPairs) {
  for (int a = q::ifira(6); a < q::ifira(7); ++a) q::iavgrp(a) = 2;
  vdwatm();
  EXPECT_FALSE(q::novgrp);
  EXPECT_EQ(q::modlvw, 0);
  check_far_pair_products();
}

TEST_F(VdwAtomsTest, PlainMoleculeWithoutHydrogenBondMarks) {
  Array<int> saved = q::ihbond;
  // Adding the atom number gives every atom a different mark.
  for (int a = 1; a <= q::na; ++a) q::ihbond(a) = q::exclusion_filler + a;
  vdwatm();
  check_far_pair_products();
  q::ihbond = saved;
}

TEST_F(VdwAtomsTest, OtherModeNeverScansNeighbouringResidues) {
  q::modvdw = 1;
  vdwatm();
  check_far_pair_products();
  // With block equal to residue, neighbouring residues differ by exactly 1 and never form far
  // pairs.
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(q::iarb(a), q::iar(a));
}

}  // namespace
}  // namespace quarn
