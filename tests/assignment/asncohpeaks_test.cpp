// Expected peaks of a coh and of a coh exchange, on small problems built
// by hand.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "assignment/asncohpeaks.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::build;
using testing_asn::ids;
namespace ad = assigndata_class;
namespace pl = peaklist_class;

Array<std::int32_t> spectra(const std::vector<int>& v) {
  Array<std::int32_t> a(1, static_cast<long>(v.size()));
  for (long k = 1; k <= a.size(); ++k) a(k) = v[static_cast<std::size_t>(k - 1)];
  return a;
}

class AsnCohPeaksTest : public AssignmentTest {};

TEST_F(AsnCohPeaksTest, ActiveExpectedPeaksOfACoh) {
  ad::assigndata d;
  // Coh 1 in residue 4, coh 2 in residue 5; peaks 1 and 2 (spectrum 1,
  // lowest residue 4), peak 3 inactive, peak 4 (spectrum 2, lowest residue 4).
  build(d, {1, 2, 3}, {{1, 0, {1, 2}}, {1, 0, {2, 1}}, {1, 0, {1}}, {2, 0, {1, 2}}});
  d.atoms.cohs(1).res = 4;
  d.atoms.cohs(2).res = 5;
  for (auto& p : d.exps.exppeaks) p.firstres = 4;
  d.exps.exppeaks(3).active = false;
  struct Case {
    int coh;
    std::optional<std::vector<int>> spectra;
    std::optional<bool> sameres;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, std::nullopt, std::nullopt, {1, 2, 4}},
      {1, std::vector<int>{2}, std::nullopt, {4}},
      {1, std::vector<int>{}, std::nullopt, {}},  // present but empty: none
      {1, std::nullopt, false, {1, 2, 4}},        // false is as absent
      {1, std::nullopt, true, {1, 2, 4}},
      {2, std::nullopt, true, {}},                // its peaks start in residue 4
      {2, std::vector<int>{1, 2}, false, {1, 2, 4}},
      {3, std::nullopt, std::nullopt, {}},        // no expected peaks
  };
  for (const auto& c : cases) {
    pl::peaklist list;
    pl::init_peaklist(list);
    Array<std::int32_t> s;
    if (c.spectra && !c.spectra->empty()) s = spectra(*c.spectra);
    const Array<std::int32_t>* sp = c.spectra ? &s : nullptr;
    ad::get_peaksofcoh(d, d.atoms.cohs(c.coh), list, sp, c.sameres);
    ad::get_peaksofcoh(d, d.atoms.cohs(c.coh), list, sp, c.sameres);  // nothing twice
    EXPECT_EQ(ids(list), c.expected) << "coh " << c.coh;
  }
}

TEST_F(AsnCohPeaksTest, DifferingPeaksUnderACohExchange) {
  ad::assigndata d;
  // Cohs 1 and 2 (protons on the heavy cohs 3 and 4), cohs 5 and 6 without
  // heavy coh, 7 a common partner.
  build(d, {1, 2, 3, 4, 5, 6, 7},
        {{1, 0, {1, 3}},      // 1: proton 1 with its heavy atom
         {1, 0, {2, 4}},      // 2: the counterpart for proton 2
         {1, 0, {1, 7}},      // 3: no counterpart (2 has none with 7)
         {2, 0, {2, 7, 4}},   // 4: no counterpart
         {1, 0, {5, 7}},      // 5
         {1, 0, {6, 7}},      // 6: the counterpart of 5
         {2, 0, {5, 7, 7}},   // 7: no counterpart of 5
         {1, 0, {1, 4}}});    // 8: 1 with 2's heavy atom: counterpart (2, 3) missing
  d.atoms.cohs(1).aux1 = 3;
  d.atoms.cohs(2).aux1 = 4;
  struct Case {
    int a;
    int b;
    std::optional<std::vector<int>> spectra;
    std::vector<int> expa;
    std::vector<int> expb;
  };
  const Case cases[] = {
      {1, 1, std::nullopt, {}, {}},                // a = b: nothing
      {1, 2, std::nullopt, {3, 8}, {4}},
      {1, 2, std::vector<int>{1}, {3, 8}, {}},
      {1, 2, std::vector<int>{}, {}, {}},          // present but empty
      {5, 6, std::nullopt, {7}, {}},
      // Only 1 has a heavy coh: the zero columns of 5's rows become 3, so
      // nothing matches any more.
      {5, 1, std::nullopt, {5, 7}, {1, 3, 8}},
  };
  for (const auto& c : cases) {
    pl::peaklist la;
    pl::peaklist lb;
    pl::init_peaklist(la);
    pl::init_peaklist(lb);
    Array<std::int32_t> s;
    if (c.spectra && !c.spectra->empty()) s = spectra(*c.spectra);
    const Array<std::int32_t>* sp = c.spectra ? &s : nullptr;
    ad::find_differingpeaks(d, c.a, c.b, la, lb, sp);
    ad::find_differingpeaks(d, c.a, c.b, la, lb, sp);  // nothing twice
    EXPECT_EQ(ids(la), c.expa) << c.a << " " << c.b;
    EXPECT_EQ(ids(lb), c.expb) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace quarn
