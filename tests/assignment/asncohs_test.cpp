/*
 * Checks the bookkeeping of cohs and expected peaks: mean frequencies and search windows, matching
 * to references with stereo twins, equivalence classes, neighbour lists, and the building of
 * expected peaks from peak list records. Small cases are set up by hand and compared with worked
 * values; the equivalence classes are also compared with a plain pass over pairs on random
 * problems. Tests that build expected peaks first fill the global tables in spectradata, then set
 * up the cohs with their atom map, and only then call the build, which also enters the peaks in
 * the cohs. Later checks in a test often rely on the state left by earlier ones, so their order
 * matters. Messages are checked through the base fixture.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asnexpected.h"
#include "assignment/asnvalues.h"
#include "asn_problem.h"
#include "assignment_fixture.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;

class AsncohsTest : public AssignmentTest {
 protected:
  // GoogleTest calls this even when an ASSERT has left the test body early, so the global lists
  // are empty again before the next test allocates them. The base class is torn down last.
  void TearDown() override {
    spectradata::expik.deallocate();
    spectradata::explists.deallocate();
    spectradata::nexp = 0;
    AssignmentTest::TearDown();
  }
  // A hydrogen coh with per-spectrum arrays for two spectra.
  static atom_class::coh hydrogen(std::int32_t id, double tol = 0.03) {
    atom_class::coh c;
    // The first 999.0 means that there are no shift statistics, so expfreq stays unset; tests that
    // need a window or a reference set it themselves.
    atom_class::init_atom(c, id, id, 1, "HB2", "SER", 1, 1, "12", 999.0, 999.0, 1, 1);
    atom_class::init_measfspec(c, 2);
    c.tol = tol;
    return c;
  }
};

TEST_F(AsncohsTest, AddAndRemoveFrequencies) {
  auto c = hydrogen(1);
  // A new coh already counts one reset. Losing its last frequency further down adds the second.
  EXPECT_EQ(c.nreset, 1);
  atom_class::add_freq(c, 10.0, 1);
  atom_class::add_freq(c, 12.0, 1);
  EXPECT_DOUBLE_EQ(c.measfreq, 11.0);
  EXPECT_DOUBLE_EQ(c.measfspec(1), 11.0);
  EXPECT_EQ(c.state, 1);
  // A frequency is taken out by its value, not by a position, so the caller has to pass the value
  // it added: 10 and 12 average 11, and without 10 the mean of the remaining one is 12.
  atom_class::rem_freq(c, 10.0, 1);
  EXPECT_DOUBLE_EQ(c.measfreq, 12.0);
  EXPECT_EQ(c.nfreq, 1);
  atom_class::rem_freq(c, 12.0, 1);
  // With no frequency left the mean would divide by zero, so the overall value and those of both
  // spectra go back to 999.0 and the state changes from 1 to 2.
  EXPECT_DOUBLE_EQ(c.measfreq, 999.0);
  EXPECT_DOUBLE_EQ(c.measfspec(1), 999.0);
  EXPECT_DOUBLE_EQ(c.measfspec(2), 999.0);
  EXPECT_EQ(c.state, 2);
  EXPECT_EQ(c.nreset, 2);

  // Removing the only frequency of spectrum 2 leaves spectrum 1 alone.
  atom_class::add_freq(c, 4.0, 1);
  atom_class::add_freq(c, 5.0, 2);
  // Spectrum 2 becomes empty while the coh still holds 4.0 from spectrum 1, so its state has to
  // stay 1; only the loss of the last frequency of all spectra resets the coh.
  atom_class::rem_freq(c, 5.0, 2);
  EXPECT_DOUBLE_EQ(c.measfspec(2), 999.0);
  EXPECT_DOUBLE_EQ(c.sumfspec(2), 0.0);
  EXPECT_DOUBLE_EQ(c.measfspec(1), 4.0);
  EXPECT_EQ(c.state, 1);
}

TEST_F(AsncohsTest, WindowPushedAgainstFixedEdge) {
  auto c = hydrogen(1);
  spec_class::spec sp;
  sp.id = 1;
  sp.accdefault.allocate(1, 1);
  sp.accdefault(1) = 0.03;
  atom_class::add_freq(c, 8.10, 1);
  value_class::init_value(c.fixfreq, 8.00, 0.05);
  double lo = 0.0;
  double hi = 0.0;
  atom_class::get_freqrange(c, sp, 1, lo, hi, 1.0);
  // The window around 8.10 would be 8.07 to 8.13, wholly above the fixed window 7.95 to 8.05. The
  // upper end is held at 8.05 and the lower end lies one tolerance below it, 8.05 - 0.03 = 8.02,
  // so the window does not become empty or inverted.
  EXPECT_NEAR(lo, 8.02, 1e-12);
  EXPECT_NEAR(hi, 8.05, 1e-12);
  // Without frequencies the fixed window itself.
  atom_class::rem_freq(c, 8.10, 1);
  atom_class::get_freqrange(c, sp, 1, lo, hi, 1.0);
  EXPECT_NEAR(lo, 7.95, 1e-12);
  EXPECT_NEAR(hi, 8.05, 1e-12);
}

TEST_F(AsncohsTest, MatchingWithStereoTwins) {
  auto a = hydrogen(1, 0.1);
  auto b = hydrogen(2, 0.1);
  // The twin link is a plain pointer and is needed in both directions. Both cohs must stay where
  // they are while the link is in use, so they are locals of the test and are not copied
  // afterwards.
  a.twin = &b;
  b.twin = &a;
  value_class::init_value(a.reffreq, 1.0, 0.1);
  value_class::init_value(b.reffreq, 2.0, 0.1);
  // Swapped assigned frequencies: both match through the twin.
  atom_class::add_freq(a, 2.0, 1);
  atom_class::add_freq(b, 1.0, 1);
  EXPECT_TRUE(atom_class::match_freqc(a));
  EXPECT_TRUE(atom_class::match_freqc(b));
  // b right: a's frequency fits only b's reference, so a does not match.
  atom_class::rem_freq(b, 1.0, 1);
  atom_class::add_freq(b, 2.0, 1);
  // Both cohs now carry 2.0. The way through the twin is open only while the two are exchanged;
  // once b sits on its own reference, a can no longer claim it.
  EXPECT_FALSE(atom_class::match_freqc(a));
  EXPECT_TRUE(atom_class::match_freqc(b));

  // Given frequencies take the place of the assigned ones.
  value_class::init_value(a.assfreq, 2.0, 0.0);
  value_class::init_value(b.assfreq, 1.0, 0.0);
  EXPECT_TRUE(atom_class::match_freqass(a));
  // switch_assfreq only tells whether an exchange is needed. If it exchanged the values itself,
  // the call for b on the next line would find them in order and return false. The exchange is the
  // separate switch_value call.
  EXPECT_TRUE(atom_class::switch_assfreq(a));
  EXPECT_TRUE(atom_class::switch_assfreq(b));
  value_class::switch_value(a.assfreq, b.assfreq);
  EXPECT_FALSE(atom_class::switch_assfreq(a));
  EXPECT_FALSE(atom_class::switch_assfreq(b));
  EXPECT_TRUE(atom_class::match_freqass(a));
  // The matching rules of single frequencies and the evaluation marks.
  EXPECT_TRUE(atom_class::match_freqcf(b, 2.05));
  // 2.05 is within 0.1 of b's reference 2.0; 999.0 marks a missing frequency and is no match.
  EXPECT_FALSE(atom_class::match_freqcf(b, 999.0));
  EXPECT_TRUE(atom_class::match_asstoref(a));
  EXPECT_TRUE(atom_class::match_freqass2(b, b));
  // After the exchange b's given frequency is 2.0, while a's given frequency and reference are
  // both 1.0, ten times the deviation of 0.1 away.
  EXPECT_FALSE(atom_class::match_freqass2(b, a));
  bool match = false;
  // Starts at a value that is not a valid answer, so that the 0 below proves the call wrote it. b
  // fits its own reference and needs no twin.
  std::int32_t twin = -1;
  atom_class::match_givetwin(b, match, twin);
  EXPECT_TRUE(match);
  EXPECT_EQ(twin, 0);
  EXPECT_TRUE(atom_class::twin_cohs(a, a));
  allatoms_class::allatoms pair;
  allatoms_class::init_allcohs2(pair, 2, 0);
  pair.cohs(1) = hydrogen(1);
  pair.cohs(2) = hydrogen(2);
  atom_class::set_reffreq(pair.cohs(1), 5.0);
  atom_class::copy_shifttoassfreq(pair.cohs(1));
  // Only coh 1 went through the two calls above. The check marks it -1 and the untouched coh 2 -2.
  allatoms_class::check_matchassref(pair);
  EXPECT_EQ(pair.cohs(1).evalflag, -1);
  EXPECT_EQ(pair.cohs(2).evalflag, -2);
  // Without a twin reference there is nothing to switch.
  b.reffreq = value_class::value();
  // a is put back on 2.0, away from its own reference 1.0. The false result therefore comes from
  // the missing reference of b and not from a being right already.
  value_class::init_value(a.assfreq, 2.0, 0.0);
  EXPECT_FALSE(atom_class::switch_assfreq(a));
}

TEST_F(AsncohsTest, InconsistentFrequencyWarnsFromTwiceTheTolerance) {
  auto c = hydrogen(1, 0.1);
  atom_class::add_freq(c, 5.0, 1);
  // The mean is 5.0 and the limit 2 * 0.1, so 5.19 passes silently. The 1e-9 in the next call puts
  // the value past 5.2 whichever way 5.0 + 0.2 is rounded.
  atom_class::check_freq(c, 5.19, 7, "hnca");
  EXPECT_FALSE(printed("Inconsistent assignment"));
  atom_class::check_freq(c, 5.2 + 1e-9, 7, "hnca");
  EXPECT_TRUE(printed("Inconsistent assignment for atom HB2(SER 12) in peak 7 iof peak list hnca."));
}

TEST_F(AsncohsTest, GivenShiftToWindows) {
  auto c = hydrogen(1, 0.4);
  c.haspeaks = true;
  value_class::init_value(c.assfreq, 3.5, 0.01);
  atom_class::copy_shifttoexpfreq(c, "prot", 2.0);
  EXPECT_DOUBLE_EQ(c.expfreq.val, 3.5);
  EXPECT_DOUBLE_EQ(c.expfreq.dev, 0.1);
  // The copy uses up the given shift: assfreq is unset afterwards, and the next copy needs a new
  // init_value first.
  EXPECT_FALSE(c.assfreq.valset);
  value_class::init_value(c.assfreq, 3.6, 0.01);
  atom_class::copy_shifttofixfreq(c);
  EXPECT_DOUBLE_EQ(c.fixfreq.val, 3.6);
  // The fixed window is as wide as the coh's tolerance, 0.4; the deviation 0.01 of the given shift
  // is not used.
  EXPECT_DOUBLE_EQ(c.fixfreq.dev, 0.4);
  EXPECT_FALSE(c.assfreq.valset);
  // No window and no given shift: one warning.
  auto d = hydrogen(2);
  d.haspeaks = true;
  atom_class::copy_shifttoexpfreq(d, "acc", 1.0);
  EXPECT_TRUE(printed("No chemical shift statistics for SER HB2 in residue 12"));
}

TEST_F(AsncohsTest, ConstructorValues) {
  struct Case {
    const char* name;
    std::int32_t depth;
  };
  // In these names the second letter decides: A gives 0, B 2, D 4, Z 6, H 7 and X 8. The first
  // letter and a trailing digit change nothing, as SD and CD1 both give 4.
  for (const Case& k : {Case{"QA", 0}, Case{"QB", 2}, Case{"HH2", 7}, Case{"CZ", 6},
                        Case{"SD", 4}, Case{"OXT", 8}, Case{"HA", 0}, Case{"CD1", 4}})
    EXPECT_EQ(atom_class::depth(k.name), k.depth) << k.name;
  atom_class::coh c;
  // The atomic number is passed as 0 and comes out as 1 for this pseudo atom. 998.9 lies just
  // below the 999.0 that means missing, so it still counts as a real statistic. The last argument
  // sets the size of grpweight.
  atom_class::init_atom(c, 1, 1, 0, "QB", "ALA", 1, 1, "1", 998.9, 0.2, 1, 2);
  EXPECT_EQ(c.nucleus, 1);
  EXPECT_EQ(c.element, 1);
  EXPECT_TRUE(c.expfreq.valset);
  EXPECT_EQ(c.grpweight.size(), 2);
  // An atomic number beyond the element table has no element class.
  atom_class::init_atom(c, 1, 1, 26, "FE", "HEM", 1, 1, "1", 999.0, 0.2, 1, 1);
  // The same coh is initialised a second time, so these two checks also show that element 1 and
  // the window left by the QB call do not survive.
  EXPECT_EQ(c.element, 0);
  EXPECT_FALSE(c.expfreq.valset);
}

TEST_F(AsncohsTest, EquivalenceLists) {
  Array<exppeak_class::exppeak> p(1, 4);
  for (std::int32_t i = 1; i <= 4; ++i) {
    exppeak_class::init_exppeak(p(i), i, 1, 1.0, 0.0, 2, 1, 0);
    exppeak_class::init_equivs(p(i), 4);
  }
  exppeak_class::add_equiv(p(1), p(2));
  ASSERT_TRUE(p(1).equivs.allocated());
  // Slot 1 holds the next free position and the member ids follow from slot 2, the owner first.
  // Two members fill slots 2 and 3, so slot 1 is 4; a third goes into slot 4 and makes it 5.
  EXPECT_EQ(p(1).equivs(1), 4);
  EXPECT_EQ(p(1).equivs(2), 1);
  EXPECT_EQ(p(1).equivs(3), 2);
  EXPECT_EQ(p(2).equivmaster, &p(1));
  exppeak_class::add_equiv(p(1), p(3));
  EXPECT_EQ(p(1).equivs(1), 5);
  EXPECT_EQ(p(1).equivs(4), 3);
  EXPECT_FALSE(haverr());
  // Peak 2 already belongs to peak 1, and a peak has one master. The call is refused with a
  // message: the class of peak 1 keeps its size, and peak 4 does not even get a list.
  exppeak_class::add_equiv(p(4), p(2));
  EXPECT_TRUE(printed("problem with equivalent peaks"));
  EXPECT_EQ(p(1).equivs(1), 5);
  EXPECT_EQ(p(2).equivmaster, &p(1));
  EXPECT_FALSE(p(4).equivs.allocated());
}

TEST_F(AsncohsTest, EquivalenceListGrowsWithItsClass) {
  const std::int32_t n = 41;
  Array<exppeak_class::exppeak> p(1, n);
  for (std::int32_t i = 1; i <= n; ++i) {
    exppeak_class::init_exppeak(p(i), i, 1, 1.0, 0.0, 2, 1, 0);
    exppeak_class::init_equivs(p(i), 20000);  // the spectrum's size
  }
  for (std::int32_t i = 2; i <= n; ++i) exppeak_class::add_equiv(p(1), p(i));
  const auto& list = p(1).equivs;
  // The 41 ids fill slots 2 to 42, so the next free one is 43. The size limit below, 2 * 43 = 86,
  // leaves room for growth by doubling but not for a list sized by the 20000 given at the start.
  EXPECT_EQ(list(1), n + 2);
  for (std::int32_t i = 1; i <= n; ++i) EXPECT_EQ(list(i + 1), i);
  // Room for the class, not for the spectrum.
  EXPECT_LE(list.size(), 2 * (n + 2));
  EXPECT_FALSE(haverr());
}

// The classes of equivalent expected peaks against one pass over all pairs
// in order (the lowest free peak grows its class; a pair joins when both
// are free, not both in a class, of one spectrum, with the same repeated
// dimensions and residue span and equivalent cohs dimension by dimension),
// on random problems with many candidate pairs.
TEST_F(AsncohsTest, EquivalenceClassesAsFromAllPairs) {
  const char* names[] = {"HA", "HA2", "HA3", "HB2", "HB3", "QB", "N", "H", "CA", "CB", "MD1", "QG"};
  for (int seed = 1; seed <= 5; ++seed) {
    std::mt19937 gen(static_cast<unsigned>(seed));
    // The remainder is used instead of a standard distribution, because the output of std::mt19937
    // is fixed by the C++ standard while that of the distributions differs between libraries. A
    // failing seed thus gives the same problem everywhere.
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    const int ncoh = 40;
    std::vector<testing_asn::Peak> peaks;
    for (int spec = 1; spec <= 2; ++spec)
      for (int k = 0; k < 150; ++k) {
        // Spectrum 1 gets three dimensions and spectrum 2 two.
        const int ndim = 2 + spec % 2;
        std::vector<int> cohs;
        for (int d = 0; d < ndim; ++d) cohs.push_back(1 + pick(ncoh));
        if (pick(8) == 0) cohs[1] = cohs[0];  // a repeated coh
        peaks.push_back({spec, 0, cohs});
      }
    std::vector<int> nm(ncoh), res(ncoh), spin(ncoh);
    for (int c = 0; c < ncoh; ++c) {
      // Twelve names, three residues and two spin types spread over 40 cohs give many equivalent
      // cohs; a wider choice would leave hardly any classes to compare.
      nm[static_cast<std::size_t>(c)] = pick(12);
      res[static_cast<std::size_t>(c)] = 1 + pick(3);
      spin[static_cast<std::size_t>(c)] = pick(2);
    }
    std::vector<bool> fixed(peaks.size());
    // About one peak in ten is made inactive and has to stay out of the classes. The auto&& is
    // needed because std::vector<bool> hands out temporary proxies, which auto& cannot bind to.
    for (auto&& f : fixed) f = pick(10) == 0;
    // Fills one problem from the numbers drawn above. Nothing may be drawn in here: it runs once
    // for each of the two problems, and they must be identical for the comparison to mean
    // anything.
    auto make = [&](assigndata_class::assigndata& d) {
      testing_asn::build(d, std::vector<double>(ncoh, 1.0), peaks);
      for (auto& c : d.atoms.cohs) {
        const auto i = static_cast<std::size_t>(c.id - 1);
        c.name = names[nm[i]];
        // The first letter decides: N gives 7, C gives 6, and the names with H, Q or M count as
        // hydrogen.
        c.nucleus = c.name.str()[0] == 'N' ? 7 : c.name.str()[0] == 'C' ? 6 : 1;
        c.res = res[i];
        c.spintype = spin[i];
      }
      for (auto& e : d.exps.exppeaks) {
        e.active = !fixed[static_cast<std::size_t>(e.id - 1)];
        e.doublecoh.allocate(1, e.nrdim);
        e.doublecoh.fill(false);
        // Marks both dimensions of an equal pair: cohs (5, 5, 9) give true, true, false.
        for (int a = 1; a <= e.nrdim; ++a)
          for (int b = 1; b < a; ++b)
            if (e.cohs(a) == e.cohs(b)) e.doublecoh(a) = e.doublecoh(b) = true;
        exppeak_class::init_equivs(e, d.exps.npeaks);
      }
    };
    assigndata_class::assigndata fast, all;
    make(fast);
    make(all);
    allexppeaks_class::make_equivpeaks(fast.exps, fast.atoms);
    auto& x = all.exps.exppeaks;
    for (int i = 1; i < all.exps.npeaks; ++i) {
      for (int j = i + 1; j <= all.exps.npeaks && x(i).active; ++j) {
        // One of the two may already be in a class, since an owner goes on collecting: after 1 and
        // 2 have joined, 1 is still compared with 3. Once 3 has joined as well, the pair 2 and 3
        // is skipped.
        if (!x(j).active || (x(i).equivowner && x(j).equivowner) || x(i).specid != x(j).specid) continue;
        bool same = x(i).nrdim == x(j).nrdim &&
                    allatoms_class::get_seqrange(all.atoms, x(i).cohs) ==
                        allatoms_class::get_seqrange(all.atoms, x(j).cohs);
        // same is already false when the dimension counts differ, so the loop is not entered and
        // never indexes peak j beyond its own dimensions.
        for (int d = 1; d <= x(i).nrdim && same; ++d)
          same = x(i).doublecoh(d) == x(j).doublecoh(d) &&
                 allatoms_class::test_equivcoh(all.atoms, x(i).cohs(d), x(j).cohs(d));
        if (same) exppeak_class::add_equiv(x(i), x(j));
      }
    }
    int joined = 0;
    for (int i = 1; i <= all.exps.npeaks; ++i) {
      const auto& a = fast.exps.exppeaks(i);
      const auto& b = x(i);
      // These are ASSERTs because the lists are read below: with a different owner or length the
      // loop would index a list that is missing or too short.
      ASSERT_EQ(a.equivowner, b.equivowner) << "seed " << seed << " peak " << i;
      ASSERT_EQ(a.equivs.allocated(), b.equivs.allocated()) << "seed " << seed << " peak " << i;
      if (a.equivowner) ++joined;
      if (!a.equivs.allocated()) continue;
      ASSERT_EQ(a.equivs(1), b.equivs(1)) << "seed " << seed << " owner " << i;
      for (int k = 2; k < a.equivs(1); ++k) EXPECT_EQ(a.equivs(k), b.equivs(k)) << "seed " << seed << " owner " << i;
    }
    // Two results without classes would agree as well, so each seed must put more than 50 peaks
    // into classes for the comparison to count.
    EXPECT_GT(joined, 50) << "seed " << seed;
  }
  EXPECT_FALSE(haverr());
}

TEST_F(AsncohsTest, ExpectedPeaksOfListsWithAnEmptyList) {
  namespace sd = spectradata;
  // Lists 1 and 3 hold peaks; list 2 has none.
  sd::nexp = 3;
  sd::expik.allocate(1, 3);
  const int lists[] = {1, 1, 3};
  for (int a = 1; a <= 3; ++a) {
    auto& r = sd::expik(a);
    r.list = lists[a - 1];
    r.ndim = 2;
    r.atoms(1) = a;
    // Gives the peaks (1,1), (2,1) and (3,3): two diagonal ones, and coh 1 shared by the first
    // two.
    r.atoms(2) = a == 3 ? 3 : 1;
    r.prob = 0.3 * a;
  }
  sd::explists.allocate(1, 3);
  sd::explists(1).name = "hsqc";
  sd::explists(3).name = "noesy";
  allatoms_class::allatoms atoms;
  allatoms_class::init_allcohs2(atoms, 3, 3);
  for (std::int32_t k = 1; k <= 3; ++k) {
    atom_class::init_atom(atoms.cohs(k), k, k, 1, "H", "ALA", k, 1, std::to_string(k), 8.0, 0.5,
                          1, 1);
    atoms.atomcoh(k) = k;
  }
  allexppeaks_class::allexppeaks exps;
  bool ok = true;
  allexppeaks_class::build_exppeaks(exps, atoms, false, ok);
  EXPECT_TRUE(ok);
  // specpos(k) is the last peak of list k, so the list starts after specpos(k - 1). An empty list
  // repeats the value before it: 2, 2, 3 means peaks 1 to 2, none, and peak 3.
  EXPECT_EQ(exps.specpos(1), 2);
  EXPECT_EQ(exps.specpos(2), 2);
  EXPECT_EQ(exps.specpos(3), 3);
  EXPECT_EQ(allexppeaks_class::get_nrspecpeaks(exps, 2), 0);
  EXPECT_TRUE(printed("2 expected Peaks for list hsqc"));
  EXPECT_TRUE(printed("1 expected Peaks for list noesy"));
  // The diagonal peak lists its coh once.
  EXPECT_EQ(atoms.cohs(3).npeaks, 1);
  EXPECT_TRUE(exps.exppeaks(3).doublecoh(1));
  // Coh 1 fills both dimensions of peak 1 and one of peak 2, three places in all, but is counted
  // once per peak.
  EXPECT_EQ(atoms.cohs(1).npeaks, 2);
  EXPECT_EQ(atoms.cohs(1).nreset, 1);
  // Peaks 1 (1,1) and 2 (2,1) share coh 1; peak 3 (3,3) stands alone.
  peaklist_class::peaklist near;
  peaklist_class::init_peaklist(near);
  allexppeaks_class::get_neighbours(exps, atoms, 1, near);
  EXPECT_TRUE(peaklist_class::in_list(near, 2));
  EXPECT_FALSE(peaklist_class::in_list(near, 1));
  EXPECT_FALSE(peaklist_class::in_list(near, 3));
  Array<std::int32_t> ids(1, 3);
  ids(1) = 1;
  ids(2) = 2;
  ids(3) = 3;
  EXPECT_EQ(allexppeaks_class::get_nrdegen(exps, ids, 1), 1);
  // The count goes by dimension: both dimensions of (1,1) find their coh in the other peak, which
  // gives 2 although only one distinct coh is involved.
  EXPECT_EQ(exppeak_class::count_commoncoh(exps.exppeaks(1), exps.exppeaks(1)), 2);

  // With fixed frequencies only, a peak with a coh lacking a shift-list
  // frequency is excluded.
  atoms.cohs(1).givenshift = true;
  atoms.cohs(2).givenshift = true;
  for (std::int32_t k = 1; k <= 3; ++k) linearlist_class::del_linearlist(atoms.cohs(k).peaks);
  // The cohs are used for a second build, so the peak lists entered by the first one were emptied
  // just before. Coh 3 has no given shift, which excludes peak 3 (3,3); peaks 1 and 2 need only
  // cohs 1 and 2.
  allexppeaks_class::build_exppeaks(exps, atoms, true, ok);
  EXPECT_EQ(exps.exppeaks(1).state, 2);
  EXPECT_EQ(exps.exppeaks(3).state, 4);
  EXPECT_FALSE(exps.exppeaks(3).active);
  // Peak 3 keeps its row in the table, but an excluded peak no longer counts for its list.
  EXPECT_EQ(allexppeaks_class::get_nrspecpeaks(exps, 3), 0);
}

TEST_F(AsncohsTest, SecureNeighboursFollowOnlyScoredDimensions) {
  namespace sd = spectradata;
  // One list of four 2-D peaks over cohs 1..4: peak 1 (1,2), peak 2 (1,3),
  // peak 3 (4,2), peak 4 (1,4) already on a measured peak (inactive).
  const int dims[4][2] = {{1, 2}, {1, 3}, {4, 2}, {1, 4}};
  sd::nexp = 4;
  sd::expik.allocate(1, 4);
  for (int a = 1; a <= 4; ++a) {
    auto& r = sd::expik(a);
    r.list = 1;
    r.ndim = 2;
    r.atoms(1) = dims[a - 1][0];
    r.atoms(2) = dims[a - 1][1];
    r.prob = 1.0;
    // A measured peak number other than 0 makes the expected peak inactive; 0 leaves it free to be
    // assigned.
    r.ipeak = a == 4 ? 7 : 0;
  }
  sd::explists.allocate(1, 1);
  sd::explists(1).name = "noesy";
  allatoms_class::allatoms atoms;
  allatoms_class::init_allcohs2(atoms, 4, 4);
  for (std::int32_t k = 1; k <= 4; ++k) {
    atom_class::init_atom(atoms.cohs(k), k, k, 1, "H", "ALA", k, 1, std::to_string(k), 8.0, 0.5,
                          1, 1);
    atoms.atomcoh(k) = k;
  }
  allexppeaks_class::allexppeaks exps;
  bool ok = true;
  allexppeaks_class::build_exppeaks(exps, atoms, false, ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(exps.exppeaks(4).active);

  // Returns the neighbours of peak 1 from a fresh list on each call, so the cases do not affect
  // each other. A nonzero already is put into the list first.
  const auto neighbours = [&](bool secure, std::int32_t already = 0) {
    peaklist_class::peaklist list;
    peaklist_class::init_peaklist(list);
    if (already) peaklist_class::add_peak(list, already);
    if (secure) {
      allexppeaks_class::get_secureneighbours(exps, atoms, 1, list);
    } else {
      allexppeaks_class::get_neighbours(exps, atoms, 1, list);
    }
    std::vector<std::int32_t> ids;
    // The valid ids lie strictly between head and last. They are read in the order of entry, which
    // the expected vectors depend on.
    for (std::int32_t i = list.head + 1; i < list.last; ++i) ids.push_back(list.ids(i));
    return ids;
  };
  using V = std::vector<std::int32_t>;
  // Through every dimension: peak 2 by coh 1, peak 3 by coh 2; never peak 1
  // itself or the inactive peak 4.
  EXPECT_EQ(neighbours(false), (V{2, 3}));

  // Secure: a dimension counts when both its coh score and its dimension
  // score are above 0.
  struct Case {
    // Dimension k of peak 1 lies on coh k, so coh1 goes with dim1 and coh2 with dim2. In {1.0,
    // 0.5, 0.0, 1.0} dimension 1 is closed by its own score in spite of the good coh; only coh 2
    // leads on, to peak 3.
    double coh1, coh2, dim1, dim2;
    V ids;
  } cases[] = {
      {0.0, 0.0, 0.0, 0.0, {}},       {1.0, 1.0, 0.0, 0.0, {}},
      {0.0, 0.0, 1.0, 1.0, {}},       {1.0, 0.0, 1.0, 1.0, {2}},
      {0.0, 0.5, 1.0, 1.0, {3}},      {1.0, 0.5, 0.0, 1.0, {3}},
      {1.0, 0.5, 1.0, 1.0, {2, 3}},   {-1.0, 0.5, 1.0, -0.1, {}},
  };
  for (const auto& c : cases) {
    atoms.cohs(1).score = c.coh1;
    atoms.cohs(2).score = c.coh2;
    exps.exppeaks(1).dimscore(1) = c.dim1;
    exps.exppeaks(1).dimscore(2) = c.dim2;
    EXPECT_EQ(neighbours(true), c.ids) << c.coh1 << " " << c.coh2 << " " << c.dim1 << " " << c.dim2;
  }
  // The list is not emptied first, and an id already in it is not repeated.
  atoms.cohs(1).score = atoms.cohs(2).score = 1.0;
  exps.exppeaks(1).dimscore(1) = exps.exppeaks(1).dimscore(2) = 1.0;
  // Peak 3 was there before and stays first; peak 2, reached through coh 1, is appended, and 3 is
  // not entered again when coh 2 leads to it.
  EXPECT_EQ(neighbours(true, 3), (V{3, 2}));
  EXPECT_EQ(neighbours(true, 9), (V{9, 2, 3}));
  EXPECT_EQ(neighbours(false), (V{2, 3}));
  EXPECT_FALSE(haverr());
}

TEST_F(AsncohsTest, FrequencyNameAndElementQueriesOfACoh) {
  auto c = hydrogen(1);
  spec_class::spec sp;
  sp.id = 2;
  sp.accdefault.allocate(1, 2);
  // The two dimensions have different tolerances, so the returned acc shows which one was used.
  sp.accdefault(1) = 0.02;
  sp.accdefault(2) = 0.4;
  double f = 0.0;
  double acc = 0.0;
  atom_class::get_measfreq2(c, sp, 2, f, acc);  // no frequency at all
  EXPECT_DOUBLE_EQ(f, 999.0);
  EXPECT_DOUBLE_EQ(acc, 0.0);
  atom_class::add_freq(c, 4.0, 1);  // spectrum 1 only: spectrum 2 falls back on the assigned one
  atom_class::get_measfreq2(c, sp, 2, f, acc);
  EXPECT_DOUBLE_EQ(f, 4.0);
  EXPECT_DOUBLE_EQ(acc, 0.4);
  atom_class::add_freq(c, 5.0, 2);
  atom_class::get_measfreq2(c, sp, 1, f, acc);
  EXPECT_DOUBLE_EQ(f, 5.0);
  EXPECT_DOUBLE_EQ(acc, 0.02);
  EXPECT_DOUBLE_EQ(atom_class::get_measfreq3(c), 4.5);

  EXPECT_TRUE(atom_class::match_name(c, "HB2"));
  EXPECT_TRUE(atom_class::match_name(c, "HB2  "));
  // match_name wants the whole name and ignores only trailing blanks, while match_type is content
  // with a part of it, at the start or further in.
  EXPECT_FALSE(atom_class::match_name(c, "HB"));
  EXPECT_TRUE(atom_class::match_type(c, "HB"));
  EXPECT_TRUE(atom_class::match_type(c, "B2"));
  EXPECT_FALSE(atom_class::match_type(c, "HA"));
  atom_class::coh n;
  atom_class::init_atom(n, 2, 2, 7, "N", "ALA", 12, 1, "12", 120.0, 2.0, 1, 1);
  EXPECT_FALSE(atom_class::comp_element(c, n));
  EXPECT_TRUE(atom_class::comp_element(c, hydrogen(3)));

  // "(A,1X,A)", "(A)", "(A4,A,1X)": HA of ALA 12 prints as "HA (ALA  12  ) ".
  atom_class::coh ha;
  atom_class::init_atom(ha, 3, 3, 1, "HA", "ALA", 12, 1, "12", 4.3, 0.4, 1, 1);
  std::ostringstream label;
  atom_class::print_name2(ha, label);
  EXPECT_EQ(label.str(), "HA (ALA  12  ) ");
}

TEST_F(AsncohsTest, StereoPartnerAndRelease) {
  allatoms_class::allatoms atoms;
  // Three cohs for four atoms: the loop maps atoms 1 to 3, which leaves atom 4 without a coh for
  // the second set_stereo call.
  allatoms_class::init_allcohs2(atoms, 3, 4);
  for (std::int32_t k = 1; k <= 3; ++k) {
    atom_class::init_atom(atoms.cohs(k), k, k, 1, k == 1 ? "HB2" : "HB3", "SER", 1, 1, "1", 3.8,
                          0.2, 1, 1);
    atoms.atomcoh(k) = k;
  }
  allatoms_class::set_stereo(atoms, 1, 2);
  EXPECT_EQ(atoms.cohs(1).twinid, 2);
  EXPECT_EQ(atoms.cohs(1).stereo, 2);
  EXPECT_EQ(atoms.cohs(1).twin, &atoms.cohs(2));
  allatoms_class::set_stereo(atoms, 3, 4);  // atom 4 has no coh: nothing changes
  EXPECT_EQ(atoms.cohs(3).twinid, 0);
  EXPECT_EQ(atoms.cohs(3).twin, nullptr);
  EXPECT_EQ(&allatoms_class::get_coh(atoms, 3), &atoms.cohs(3));

  auto& c = atoms.cohs(1);
  atom_class::init_measfspec(c, 2);
  atom_class::add_exppeak(c, 7);
  atom_class::add_exppeak(c, 9);
  atom_class::del_coh(c);
  EXPECT_EQ(c.peaks, nullptr);
  EXPECT_FALSE(c.measfspec.allocated());
  EXPECT_EQ(c.twin, nullptr);
  EXPECT_EQ(c.npeaks, 2);  // counts stay
  EXPECT_EQ(c.twinid, 2);
  // Coh 1 has already been released above, so this call must also cope with a coh whose list and
  // arrays are gone.
  allatoms_class::del_allcohs(atoms);
  EXPECT_EQ(atoms.ncoh, 0);
  EXPECT_FALSE(atoms.cohs.allocated());
  EXPECT_FALSE(atoms.atomcoh.allocated());
}

TEST_F(AsncohsTest, ExpectedPeakIterationLabelsAndRelease) {
  namespace sd = spectradata;
  // Three 2-D peaks of one list over cohs HA 1, N 1 and H 2.
  sd::nexp = 3;
  sd::expik.allocate(1, 3);
  const int dims[3][2] = {{1, 2}, {3, 2}, {1, 3}};
  for (int a = 1; a <= 3; ++a) {
    auto& r = sd::expik(a);
    r.list = 1;
    r.ndim = 2;
    r.atoms(1) = dims[a - 1][0];
    r.atoms(2) = dims[a - 1][1];
    r.prob = 1.0;
  }
  sd::explists.allocate(1, 1);
  allatoms_class::allatoms atoms;
  allatoms_class::init_allcohs2(atoms, 3, 3);
  const char* names[] = {"HA", "N", "H"};
  for (std::int32_t k = 1; k <= 3; ++k) {
    atom_class::init_atom(atoms.cohs(k), k, k, k == 2 ? 7 : 1, names[k - 1], "GLY", k == 3 ? 2 : 1,
                          1, k == 3 ? "2" : "1", 8.0, 0.5, 1, 1);
    atoms.atomcoh(k) = k;
  }
  allexppeaks_class::allexppeaks exps;
  bool ok = true;
  allexppeaks_class::build_exppeaks(exps, atoms, false, ok);
  ASSERT_TRUE(ok);

  // The iterator: before the first peak after start_iteration, null past
  // the end; with a counter, peak counter and the counter moved on.
  allexppeaks_class::start_iteration(exps);
  EXPECT_EQ(allexppeaks_class::get_next(exps), &exps.exppeaks(1));
  EXPECT_EQ(allexppeaks_class::get_next(exps), &exps.exppeaks(2));
  EXPECT_EQ(allexppeaks_class::get_next(exps), &exps.exppeaks(3));
  EXPECT_EQ(allexppeaks_class::get_next(exps), nullptr);
  std::int32_t counter = 1;
  EXPECT_EQ(allexppeaks_class::get_next(exps, counter), &exps.exppeaks(1));
  EXPECT_EQ(counter, 2);
  counter = 4;
  EXPECT_EQ(allexppeaks_class::get_next(exps, counter), nullptr);
  EXPECT_EQ(exps.itpos, 4);  // the counter form leaves the iterator alone
  EXPECT_EQ(&allexppeaks_class::get_peak(exps, 2), &exps.exppeaks(2));
  // Moves the end of list 1 from peak 3 to peak 2, which get_specpos then reports as 1 to 2. The
  // true end is put back after the check.
  allexppeaks_class::set_specpos(exps, 1, 2);
  std::int32_t first = 0;
  std::int32_t last = 0;
  allexppeaks_class::get_specpos(exps, 1, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  allexppeaks_class::set_specpos(exps, 1, 3);

  auto& p = exps.exppeaks(2);
  EXPECT_EQ(exppeak_class::get_coh(p, 1), 3);
  EXPECT_EQ(exppeak_class::get_coh(p, 2), 2);
  std::ostringstream line;
  exppeak_class::print_peak2(p, line);
  EXPECT_EQ(line.str(), "H (GLY  2   ) N (GLY  1   ) \n");
  std::ostringstream open;
  exppeak_class::print_peak2(p, open, true);
  EXPECT_EQ(open.str(), "H (GLY  2   ) N (GLY  1   ) ");

  Array<std::int32_t> classes(1, 3);
  classes(1) = 2;
  classes(2) = 5;
  classes(3) = 0;
  exppeak_class::set_bbdistance(p, classes);
  EXPECT_EQ(p.bbdistance, 5);

  // cohs_match2 is cohs_match through the peak's own collection.
  atoms.cohs(3).measfreq = 8.1;
  atoms.cohs(3).state = 1;
  atoms.cohs(3).tol = 0.03;
  value_class::init_value(atoms.cohs(3).reffreq, 8.1, 0.5);
  EXPECT_EQ(exppeak_class::cohs_match2(p), exppeak_class::cohs_match(p, atoms));
  EXPECT_EQ(exppeak_class::cohs_match2(p), 1);
  // This peak was never built into a collection, so it has no cohs to look up; the result is 0.
  exppeak_class::exppeak alone = exppeak_class::exppeak();
  EXPECT_EQ(exppeak_class::cohs_match2(alone), 0);

  allexppeaks_class::del_allexppeaks(exps);
  EXPECT_EQ(exps.npeaks, 0);
  EXPECT_FALSE(exps.exppeaks.allocated());
  EXPECT_FALSE(exps.specpos.allocated());
  // Iterating over the released collection must give null at once and not touch the freed peaks.
  allexppeaks_class::start_iteration(exps);
  EXPECT_EQ(allexppeaks_class::get_next(exps), nullptr);
  EXPECT_FALSE(haverr());
}

TEST_F(AsncohsTest, GivenShiftsFromPseudoAtomsAndMembers) {
  namespace q = quarndata;
  // Atoms 1, 2: HB2, HB3 represented by pseudo atom 3 (QB); atom 4 alone.
  q::na = 4;
  q::iaq.allocate(1, 4);
  q::iaq.fill(0);
  // The link is stored both ways: iaq leads from a member to its pseudo atom, nqa and iqa from the
  // pseudo atom back to its members. Here atoms 1 and 2 point to 3, and 3 lists two members, 1 and
  // 2.
  q::iaq(1) = 3;
  q::iaq(2) = 3;
  q::nqa.allocate(1, 4);
  q::nqa.fill(0);
  q::nqa(3) = 2;
  q::iqa.allocate(2, 4);
  q::iqa.fill(0);
  q::iqa(1, 3) = 1;
  q::iqa(2, 3) = 2;
  shift_lists(4, 1, 999.0);
  q::dshift.allocate(4, 1);
  q::dshift.fill(0.0);
  allatoms_class::allatoms atoms;
  allatoms_class::init_allcohs2(atoms, 4, 4);
  for (std::int32_t k = 1; k <= 4; ++k) atoms.cohs(k).atom = k;

  // Only the pseudo atom has a shift: HB2 and HB3 take it, QB its own.
  q::shift(3, 1) = 2.0;
  q::dshift(3, 1) = 0.05;
  bool found = false;
  allatoms_class::get_shifts(atoms, found);
  EXPECT_TRUE(found);
  EXPECT_TRUE(printed("chemical shifts for 3 atoms found"));
  EXPECT_DOUBLE_EQ(atoms.cohs(1).assfreq.val, 2.0);
  EXPECT_DOUBLE_EQ(atoms.cohs(1).assfreq.dev, 0.05);
  EXPECT_TRUE(atoms.cohs(1).givenshift);
  EXPECT_FALSE(atoms.cohs(4).assfreq.valset);

  // The members have shifts and the pseudo atom none: QB takes the last
  // member and counts both.
  for (auto& c : atoms.cohs) c.assfreq = value_class::value();
  q::shift(3, 1) = 999.0;
  q::shift(1, 1) = 1.5;
  q::shift(2, 1) = 1.7;
  allatoms_class::get_shifts(atoms, found);
  // The last member's 1.7 is taken, not the mean 1.6. The count printed is 4 although only three
  // cohs have a shift: one each for HB2 and HB3, and two for QB.
  EXPECT_DOUBLE_EQ(atoms.cohs(3).assfreq.val, 1.7);
  EXPECT_TRUE(printed("chemical shifts for 4 atoms found"));
  // Reading shifts leaves the shift-list entry map alone.
  for (int a = 1; a <= 4; ++a) EXPECT_EQ(q::iprot(a, 1), 0);

  // These tables are global, so the test clears what it has set. The checks above are EXPECTs,
  // which do not leave the body, so this part is reached even after a failed one.
  q::na = 0;
  q::iaq.deallocate();
  q::nqa.deallocate();
  q::iqa.deallocate();
  q::dshift.deallocate();
}

TEST_F(AsncohsTest, OptionalPeaksByThreshold) {
  namespace sd = spectradata;
  sd::nexp = 3;
  sd::expik.allocate(1, 3);
  for (int a = 1; a <= 3; ++a) {
    auto& r = sd::expik(a);
    r.list = 1;
    r.ndim = 1;
    r.atoms(1) = a;
    // 0.25, 0.5 and 0.75 are exact in binary, so comparing them with an equal threshold does not
    // depend on rounding.
    r.prob = 0.25 * a;
  }
  sd::explists.allocate(1, 1);
  sd::explists(1).name = "hsqc";
  struct Case {
    double threshold;
    std::vector<bool> optional;
  };
  // A peak is optional when its probability is strictly below the threshold: 0.5 takes only the
  // peak with 0.25, and 0.75 leaves out the peak that equals it.
  for (const Case& k : {Case{0.0, {false, false, false}}, Case{1e-31, {false, false, false}},
                        Case{0.5, {true, false, false}}, Case{0.75, {true, true, false}}}) {
    assigndata_class::assigndata data;
    allatoms_class::init_allcohs2(data.atoms, 3, 3);
    for (std::int32_t c = 1; c <= 3; ++c) {
      atom_class::init_atom(data.atoms.cohs(c), c, c, 1, "H", "ALA", c, 1, "1", 8.0, 0.5, 1, 1);
      data.atoms.atomcoh(c) = c;
    }
    data.nspec = 1;
    data.spec.allocate(1, 1);
    bool ok = true;
    assigndata_class::load_exppeaks(data, k.threshold, false, ok);
    EXPECT_TRUE(ok);
    for (std::int32_t p = 1; p <= 3; ++p)
      EXPECT_EQ(data.exps.exppeaks(p).optional, k.optional[static_cast<std::size_t>(p - 1)])
          << k.threshold << " peak " << p;
    EXPECT_EQ(data.spec(1).nexppeaks, 3);
    // Thresholds up to 1e-30 count as none and are stored as exactly 0, which is why 1e-31 makes
    // no peak optional.
    EXPECT_EQ(data.exps.pthreshold, k.threshold > 1e-30 ? k.threshold : 0.0) << k.threshold;
    assigndata_class::del_assigndata(data);
  }
}

}  // namespace
}  // namespace quarn
