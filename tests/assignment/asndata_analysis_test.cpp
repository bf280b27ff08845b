// Shared assignments, residue clashes and the reset of given frequencies,
// on small problems built by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assignment/asndata.h"
#include "asn_problem.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
namespace ad = assigndata_class;
namespace pl = peaklist_class;

using testing_asn::build;
using testing_asn::Peak;

class AsnAnalysisTest : public AssignmentTest {};

TEST_F(AsnAnalysisTest, SharedAssignments) {
  ad::assigndata d;
  // Cohs 1 (A) and 2 (B); 3, 4 and 5 partners in the other dimension.
  build(d, {8.0, 8.0, 4.0, 4.1, 4.2},
        {{1, 7, {1, 3}},    // 1: A on measured peak 7 of spectrum 1
         {1, 7, {1, 4}},    // 2: A again on peak 7
         {2, 7, {1, 5}},    // 3: A on peak 7 of spectrum 2
         {1, 7, {2, 3}},    // 4: B on peak 7 of spectrum 1: shared with 1 and 2
         {2, 0, {2, 5}},    // 5: B unassigned
         {3, 9, {2, 4}}});  // 6: B alone in spectrum 3
  pl::peaklist neighbours;
  pl::init_peaklist(neighbours);
  std::int32_t na = -1, nb = -1, nc = -1;
  ad::get_comass(d, 1, 2, na, nb, nc, neighbours);
  EXPECT_EQ(na, 3);
  EXPECT_EQ(nb, 2);
  EXPECT_EQ(nc, 2);  // two distinct expected peaks of A on B's peak
  // Expected peak 1 has coh 3 in dimension 2 like peak 4: not added; peak
  // 2 has coh 4 there, a neighbour of A.
  ASSERT_EQ(pl::get_size2(neighbours), 1);
  EXPECT_EQ(pl::see_id(neighbours, 1), 4);

  // Same measured-peak number in another spectrum is not shared.
  pl::del_allpeaks(neighbours);
  ad::get_comass(d, 5, 2, na, nb, nc, neighbours);
  EXPECT_EQ(na, 1);
  EXPECT_EQ(nc, 0);
  EXPECT_EQ(pl::get_size2(neighbours), 0);
}

TEST_F(AsnAnalysisTest, ResidueClashes) {
  // Five residues of four cohs each; the four cohs of residue 4 have the
  // frequencies of those of residue 2 and share their measured peaks.
  const int per = 4;
  const int nres = 5;
  std::vector<double> freqs;
  std::vector<Peak> peaks;
  for (int r = 1; r <= nres; ++r)
    for (int k = 1; k <= per; ++k) freqs.push_back(r * 10.0 + k);
  // Residue 4 copies the frequencies of residue 2 and shares their peaks.
  for (int k = 1; k <= per; ++k) freqs[static_cast<std::size_t>(3 * per + k - 1)] = 20.0 + k;
  for (int k = 1; k <= per; ++k) {
    const int a = per + k;      // coh k of residue 2
    const int b = 3 * per + k;  // coh k of residue 4
    peaks.push_back({1, 100 + k, {a}});
    peaks.push_back({1, 100 + k, {b}});
  }
  ad::assigndata d;
  build(d, freqs, peaks);
  d.seq.nres = nres;
  d.seq.firstcoh.allocate(1, nres);
  d.seq.lastcoh.allocate(1, nres);
  d.seq.extnr.allocate(1, nres);
  d.seq.resname.allocate(1, nres);
  const char* names[] = {"ALA", "GLY", "SER", "VAL", "LEU"};
  for (int r = 1; r <= nres; ++r) {
    d.seq.firstcoh(r) = (r - 1) * per + 1;
    d.seq.lastcoh(r) = r * per;
    d.seq.extnr(r) = std::to_string(10 + r);
    d.seq.resname(r) = names[r - 1];
  }
  ad::find_ambiguous(d);
  std::vector<std::string> body;
  for (const auto& l : lines_) body.emplace_back(trim(l));
  ASSERT_EQ(body.size(), 7u);
  EXPECT_EQ(body[1], "Residue clashes (at least 4 atoms)");
  EXPECT_EQ(body[2], "11 ALA");
  EXPECT_EQ(body[3], "12 GLY | 14 VAL (4)");
  EXPECT_EQ(body[5], "14 VAL | 12 GLY (4)");
  EXPECT_EQ(body[6], "15 LEU");

  // With clashes also between the neighbouring pairs 1/3 and 3/5 the mark is "*".
  d.atoms.cohs(1).measfreq = d.atoms.cohs(2 * per + 1).measfreq;
  d.atoms.cohs(4 * per + 2).measfreq = d.atoms.cohs(2 * per + 2).measfreq;
  for (const auto& [a, b] : {std::pair{1, 2 * per + 1}, std::pair{4 * per + 2, 2 * per + 2}}) {
    d.atoms.cohs(a).peaks = std::make_unique<linearlist_class::linearlist>();
    linearlist_class::init_linearlist(*d.atoms.cohs(a).peaks, 1);
    d.atoms.cohs(b).peaks = std::make_unique<linearlist_class::linearlist>();
    linearlist_class::init_linearlist(*d.atoms.cohs(b).peaks, 1);
  }
  d.exps.exppeaks(1).asspeak = 101;  // both keys of that peak: 101 * 1000 + 1
  lines_.clear();
  ad::find_ambiguous(d);
  EXPECT_EQ(std::string(trim(lines_[3])), "12 GLY * 14 VAL (4)");
  EXPECT_EQ(std::string(trim(lines_[4])), "13 SER");  // single pairs are not listed

  // Three shared pairs are not listed.
  d.exps.exppeaks(8).asspeak = 999;
  lines_.clear();
  ad::find_ambiguous(d);
  EXPECT_EQ(std::string(trim(lines_[3])), "12 GLY");
}

TEST_F(AsnAnalysisTest, AtomClashes) {
  ad::assigndata d;
  // Cohs 1 and 2 lie within twice the accuracy (0.02) of each other and
  // share measured peak 7 of spectrum 1; coh 3 is too far; coh 5 of another
  // element shares the peak too.
  build(d, {8.00, 8.03, 8.10, 4.0, 8.0},
        {{1, 7, {1, 4}},   // 1
         {1, 7, {2, 4}},   // 2
         {1, 7, {3, 4}},   // 3
         {1, 8, {1, 4}},   // 4: coh 1 alone on peak 8
         {2, 7, {2}},      // 5: peak 7 of spectrum 2 is another peak
         {1, 7, {5, 4}}}); // 6
  testing_asn::measured(d, {10, 10});
  const char* names[] = {"HA", "HB2", "HB3", "N", "C"};
  for (auto& c : d.atoms.cohs) {
    c.state = 1;
    c.name = names[c.id - 1];
    c.resname = "ALA";
    c.resnum = std::to_string(c.id);
  }
  d.atoms.cohs(5).element = 3;
  EXPECT_EQ(ad::find_ambiguouscoh(d), 1);
  std::vector<std::string> body;
  for (const auto& l : lines_) body.emplace_back(trim(l));
  ASSERT_EQ(body.size(), 3u);
  EXPECT_EQ(body[1], "Atom clashes (shared assigned peaks)");
  EXPECT_EQ(body[2], "HA(ALA 1) - HB2(ALA 2): 1 shared assigned peaks");
  // Per spectrum: assigned expected peaks, and those on a shared peak.
  const auto& a1 = d.atoms.cohs(1).auxmat;
  EXPECT_EQ(a1(1, 1), 2.0);
  EXPECT_EQ(a1(1, 2), 1.0);
  EXPECT_EQ(a1(2, 1), 0.0);
  const auto& a2 = d.atoms.cohs(2).auxmat;
  EXPECT_EQ(a2(1, 1), 1.0);
  EXPECT_EQ(a2(2, 1), 1.0);
  EXPECT_EQ(a2(1, 2), 1.0);
  EXPECT_EQ(a2(2, 2), 0.0);
  EXPECT_EQ(d.atoms.cohs(4).auxmat(1, 1), 5.0);
  EXPECT_EQ(d.atoms.cohs(4).auxmat(1, 2), 0.0);
  // Without assigned frequencies there is nothing to compare.
  for (auto& c : d.atoms.cohs) c.state = 2;
  lines_.clear();
  EXPECT_EQ(ad::find_ambiguouscoh(d), 0);
  EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(AsnAnalysisTest, ResetClearsOnlyShiftListValues) {
  allatoms_class::allatoms atoms;
  atoms.ncoh = 2;
  atoms.cohs.allocate(1, 2);
  value_class::init_value(atoms.cohs(1).assfreq, 8.1, 0.02);
  atoms.cohs(1).givenshift = true;
  value_class::init_value(atoms.cohs(2).assfreq, 55.0, 0.2);  // copied reference
  allatoms_class::reset_asnfreq(atoms);
  EXPECT_EQ(atoms.cohs(1).assfreq.val, 999.0);
  EXPECT_FALSE(atoms.cohs(1).assfreq.valset);
  EXPECT_EQ(atoms.cohs(2).assfreq.val, 55.0);
  EXPECT_TRUE(atoms.cohs(2).assfreq.valset);
}

}  // namespace
}  // namespace quarn
