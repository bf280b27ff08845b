// Spectrum types of NEF spectrum frames taken from their axis codes and
// transfers, and their dimensions in the spectrum types of the standard
// library.
#include "io/nef_spectrum_type.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/standard_library.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace sd = spectradata;

// In the tables below H1 is the proton that has only the through-space transfer, and H2 the proton
// that also has the one-bond transfer to X. In the two-dimensional NOESY neither proton has one,
// and the first axis is expected as H1.
constexpr NefRole H1 = NefRole::proton1, H2 = NefRole::proton2, X = NefRole::heavy_atom;

TEST(NefSpectrumType, FromAxesAndTransfers) {
  struct Case {
    const char* what;
    std::vector<std::string> axes;
    std::vector<NefTransfer> transfers;
    std::string name;  // "" when undecided
    std::vector<NefRole> roles;
  };
  // Transfers name axes counted from 1. With the axes 13C, 1H, 1H the carbon is bonded to proton
  // axis 3, which becomes H2, and axis 2, reached only through space, becomes H1.
  const NefTransfer onebond13{1, 3, "onebond"}, space23{2, 3, "through-space"};
  const std::vector<Case> cases = {
      {"exporter layout: 13C, 1H, 1H on the carbon", {"13C", "1H", "1H"}, {onebond13, space23}, "C13NOESY",
       {X, H1, H2}},
      {"15N", {"15N", "1H", "1H"}, {onebond13, space23}, "N15NOESY", {X, H1, H2}},
      {"proton on the heavy atom first, transfers reversed",
       {"1H", "15N", "1H"},
       {{2, 1, "onebond"}, {3, 1, "through-space"}},
       "N15NOESY",
       {H2, X, H1}},
      {"through space to the heavy atom", {"1H", "1H", "13C"}, {{2, 3, "onebond"}, {1, 3, "through-space"}},
       "C13NOESY", {H1, H2, X}},
      {"two-dimensional NOESY", {"1H", "1H"}, {{1, 2, "through-space"}}, "NOESY", {H1, H2}},
      {"no transfers", {"13C", "1H", "1H"}, {}, "", {}},
      {"no through-space transfer (TOCSY-HSQC)", {"13C", "1H", "1H"}, {onebond13, {2, 3, "relayed"}}, "", {}},
      {"no one-bond transfer", {"13C", "1H", "1H"}, {space23}, "", {}},
      {"one-bond transfers from both protons", {"13C", "1H", "1H"}, {onebond13, {1, 2, "onebond"}, space23},
       "", {}},
      {"two-dimensional without through-space (TOCSY)", {"1H", "1H"}, {{1, 2, "relayed"}}, "", {}},
      {"HSQC", {"1H", "15N"}, {{1, 2, "onebond"}}, "", {}},
      {"one proton axis", {"13C", "1H", "15N"}, {{1, 2, "onebond"}, {2, 3, "through-space"}}, "", {}},
      {"an axis not given", {"13C", ".", "1H"}, {onebond13, space23}, "", {}},
      {"axis codes as type dimension names", {"C2", "H1", "H2"}, {onebond13, space23}, "", {}},
      {"deuterium", {"13C", "2H", "1H"}, {onebond13, space23}, "", {}},
      {"four dimensions", {"13C", "1H", "1H", "13C"}, {onebond13, space23, {2, 4, "onebond"}}, "", {}},
  };
  for (const Case& c : cases) {
    const auto t = derive_nef_type(c.axes, c.transfers);
    // An empty name means that no type may be derived. The loop must go on here, because the
    // checks below dereference t.
    if (c.name.empty()) {
      EXPECT_FALSE(t.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(t.has_value()) << c.what;
    EXPECT_EQ(t->name, c.name) << c.what;
    // Roles are indexed from 0, so role[0] belongs to the axis that the transfers call 1.
    for (std::size_t d = 0; d < c.roles.size(); ++d) EXPECT_EQ(t->role[d], c.roles[d]) << c.what << " " << d;
    // The entry after the last axis must stay none, so a two-dimensional type cannot carry a
    // leftover third role.
    EXPECT_EQ(t->role[c.roles.size()], NefRole::none) << c.what;
    // The carbon flag is expected for C13NOESY alone; N15NOESY and the two-dimensional NOESY must
    // leave it false.
    EXPECT_EQ(t->carbon, c.name == "C13NOESY") << c.what;
  }
}

TEST(NefSpectrumType, AromaticCarbonRange) {
  const auto t = derive_nef_type(std::vector<std::string>{"13C", "1H", "1H"},
                                 std::vector<NefTransfer>{{1, 3, "onebond"}, {2, 3, "through-space"}});
  ASSERT_TRUE(t.has_value());
  struct Case {
    std::vector<double> ppm;
    std::string name;
  };
  // The aromatic name needs more than half of the positions within 100 to 170 ppm: three of four
  // in the first case qualify, one of three in the second does not.
  const std::vector<Case> cases = {
      {{118.2, 131.0, 129.5, 57.0}, "C13AROMNOESY"},  // most in the ring range
      {{56.0, 18.3, 131.0}, "C13NOESY"},
      {{130.0, 57.0}, "C13NOESY"},  // half is not more than half
      {{100.0, 170.0, 99.9}, "C13AROMNOESY"},  // bounds belong to the range
      {{170.1, 171.0}, "C13NOESY"},  // carbonyls
      {{}, "C13NOESY"},  // no peaks
  };
  for (const Case& c : cases) EXPECT_EQ(nef_type_name(*t, c.ppm), c.name) << c.ppm.size();
  // A 15N frame stays N15NOESY whatever its positions.
  const auto n = derive_nef_type(std::vector<std::string>{"15N", "1H", "1H"},
                                 std::vector<NefTransfer>{{1, 3, "onebond"}, {2, 3, "through-space"}});
  ASSERT_TRUE(n.has_value());
  // Both positions lie between 100 and 170 ppm, so a carbon type with them would get the aromatic
  // name.
  EXPECT_EQ(nef_type_name(*n, std::vector<double>{120.0, 118.0}), "N15NOESY");
}

// Returns 0 for an unknown name, which no type can have because the table counts from 1; callers
// assert a result above 0.
int type_index(const std::string& name) {
  for (int i = 1; i <= sd::nspec; ++i)
    if (sd::spec(i).name == name) return i;
  return 0;
}

TEST(NefSpectrumType, DimensionsOfTheLibraryTypes) {
  // The types have to be in the table before type_index can find them.
  testing_library::read_standard_library();
  struct Case {
    std::vector<std::string> axes;
    std::vector<NefTransfer> transfers;
    std::string type;          // library type set
    std::vector<int> perm;     // type dimension of each NEF dimension; empty: not fitting
    std::vector<int> elements; // element of each type dimension
  };
  const std::vector<NefTransfer> xfirst{{1, 3, "onebond"}, {2, 3, "through-space"}};
  // The permutation {3, 1, 2} reads by NEF axis: the heavy atom on axis 1 is type dimension 3,
  // axis 2 is dimension 1 and axis 3 is dimension 2. Elements are atomic numbers in the order of
  // the type dimensions, so 6 or 7 comes last.
  const std::vector<Case> cases = {
      // Types H1 H2 C2 / H1 H2 N2: H1 before the through-space step, H2
      // after it on the heavy atom.
      {{"13C", "1H", "1H"}, xfirst, "C13NOESY", {3, 1, 2}, {1, 1, 6}},
      {{"13C", "1H", "1H"}, xfirst, "C13AROMNOESY", {3, 1, 2}, {1, 1, 6}},
      {{"15N", "1H", "1H"}, xfirst, "N15NOESY", {3, 1, 2}, {1, 1, 7}},
      {{"1H", "1H", "15N"}, {{2, 3, "onebond"}, {1, 2, "through-space"}}, "N15NOESY", {1, 2, 3}, {1, 1, 7}},
      {{"1H", "1H"}, {{1, 2, "through-space"}}, "NOESY", {1, 2}, {1, 1}},
      // Types that do not hold the derived dimensions.
      {{"15N", "1H", "1H"}, xfirst, "C13NOESY", {}, {}},
      {{"13C", "1H", "1H"}, xfirst, "HCCH-TOCSY", {}, {}},
      {{"13C", "1H", "1H"}, xfirst, "NOESY", {}, {}},
  };
  for (const Case& c : cases) {
    const auto t = derive_nef_type(c.axes, c.transfers);
    // Deriving the type must succeed in the unfitting cases too, so that the refusal comes from
    // nef_type_dimensions.
    ASSERT_TRUE(t.has_value()) << c.type;
    const int index = type_index(c.type);
    ASSERT_GT(index, 0) << c.type;
    std::array<int, 8> perm{}, iel{};
    const bool ok = nef_type_dimensions(index, *t, perm, iel);
    EXPECT_EQ(ok, !c.perm.empty()) << c.type;
    if (!ok) continue;
    // perm is indexed by NEF axis but iel below by type dimension; with {3, 1, 2} the element of
    // axis 1 is therefore found in iel[2].
    for (std::size_t d = 0; d < c.perm.size(); ++d) EXPECT_EQ(perm[d], c.perm[d]) << c.type << " " << d;
    for (std::size_t j = 0; j < c.elements.size(); ++j) EXPECT_EQ(iel[j], c.elements[j]) << c.type << " " << j;
  }
}

}  // namespace
}  // namespace quarn
