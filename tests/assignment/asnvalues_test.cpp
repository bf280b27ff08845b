/*
 * Checks the atom name lookups, the value record and the score smoothing of a sequence against
 * small tables worked out by hand. The sequence tests share one helper that turns a plain vector
 * into a sequence with 1-based arrays, then call a smoothing routine that writes its result back
 * into the same object. The running mean keeps state between calls, so that test depends on the
 * order of its two updates.
 */
#include "assignment/asnvalues.h"

#include <gtest/gtest.h>

#include <vector>

#include "assignment/asndata.h"
#include "assignment/asntools/math_class.h"

namespace quarn {
namespace {

TEST(AtomNameClasses, BackboneDistanceAndEquivalence) {
  struct Case {
    const char* name;
    int bbdistance;
    int equiv;
  };
  // The two lookups are independent: HA1 gets distance 8, as O and OXT do, yet keeps the class 2
  // of HA2 and HA3.
  const std::vector<Case> cases = {
      {"CA", 0, 2},  {"HA2", 0, 2}, {"HA3", 0, 2}, {"HA1", 8, 2},  {"H", 0, 1},
      {"HN", 8, 9},  {"CB", 2, 3},  {"HB2", 2, 3}, {"QB", 2, 3},   {"SG", 3, 3},
      {"NE2", 5, 3}, {"CZ", 6, 3},  {"OH", 7, 3},  {"HH", 7, 3},   {"NH1", 7, 3},
      {"O", 8, 9},   {"OXT", 8, 9}, {"N", 0, 9},   {"C", 0, 9},    {"HE21", 5, 3},
      {"MG", 3, 4},  {"QA", 0, 2},  {"CG1", 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(atomlib_class::bbdistance(c.name), c.bbdistance) << c.name;
    EXPECT_EQ(atomlib_class::equiv(c.name), c.equiv) << c.name;
  }
  EXPECT_TRUE(atomlib_class::test_equivname("HB2", "HG3"));
  EXPECT_FALSE(atomlib_class::test_equivname("HA", "HB2"));
  EXPECT_EQ(atomlib_class::get_pobsatom(17), 1.0);
}

TEST(ValueRecord, ResetAndRandomDeviations) {
  value_class::value v;
  value_class::init_value(v, 4.0, 0.0);
  EXPECT_EQ(value_class::get_randdev(v), 0.0);
  value_class::set_dev(v, 0.5);
  // A fixed seed makes the 50 draws below the same on every run; only their sign is checked.
  math_class::set_randseed(9);
  for (int i = 0; i < 50; ++i) EXPECT_GE(value_class::get_randdev(v), 0.0);
  value_class::value w;
  value_class::init_value(w, 1.0, 2.0);
  // Both fields change places: v held (4.0, 0.5) and w (1.0, 2.0).
  value_class::switch_value(v, w);
  EXPECT_EQ(v.val, 1.0);
  EXPECT_EQ(w.dev, 0.5);
  value_class::reset(v);
  EXPECT_FALSE(value_class::isset(v));
  EXPECT_EQ(v.val, 999.0);
}

// Only the scores and a starting variance of 0.2 are filled in.
sequence_class::sequence scores(const std::vector<double>& s) {
  sequence_class::sequence seq;
  seq.nres = static_cast<std::int32_t>(s.size());
  const long n = seq.nres;
  seq.resscore.allocate(1, n);
  seq.resavg.allocate(1, n);
  seq.resema.allocate(1, n);
  seq.resvar.allocate(1, n);
  seq.resvar.fill(0.2);
  for (long i = 1; i <= n; ++i) seq.resscore(i) = s[static_cast<std::size_t>(i - 1)];
  return seq;
}

TEST(SequenceScores, SmoothingOverNeighbours) {
  struct Case {
    std::vector<double> in;
    std::vector<double> out;
  };
  // Ends average two residues, inner ones three: (3+6)/2 = 4.5 and (3+6+9)/3 = 6.
  const std::vector<Case> cases = {
      {{3, 6, 9, 12}, {4.5, 6, 9, 10.5}},
      {{2, 4}, {3, 3}},
      {{7}, {7}},  // one residue: its own score
  };
  for (const auto& c : cases) {
    auto seq = scores(c.in);
    sequence_class::calc_score3res(seq);
    for (long i = 1; i <= seq.nres; ++i)
      EXPECT_DOUBLE_EQ(seq.resavg(i), c.out[static_cast<std::size_t>(i - 1)]);
  }
}

TEST(SequenceScores, SmoothingOverFiveResidues) {
  struct Case {
    std::vector<double> in;
    std::vector<double> out;
  };
  const std::vector<Case> cases = {
      // Ends over three, second and last but one over four, inside five.
      {{1, 2, 3, 4, 5, 6, 100}, {2, 2.5, 3, 4, 23.6, 28.75, 37}},
      {{2, 4, 6, 8}, {4, 5, 5, 6}},
      {{3, 9}, {6, 6}},
      {{7}, {7}},
  };
  for (const auto& c : cases) {
    auto seq = scores(c.in);
    sequence_class::calc_score5res(seq);
    for (long i = 1; i <= seq.nres; ++i)
      EXPECT_DOUBLE_EQ(seq.resavg(i), c.out[static_cast<std::size_t>(i - 1)]) << c.in.size() << " " << i;
  }
}

TEST(SequenceScores, RunningMeanAndVariance) {
  auto seq = scores({10, 10});
  sequence_class::update_avgscore(seq);
  EXPECT_EQ(seq.resema(1), 10.0);
  // The float nearest 0.1 widened to double; a plain 0.1 would miss the exact comparisons below.
  const double w = 0.10000000149011612;
  EXPECT_DOUBLE_EQ(seq.resvar(1), (1 - w) * 0.2);
  const double v1 = seq.resvar(1);
  seq.resscore.fill(20.0);
  sequence_class::update_avgscore(seq);
  // About 0.9*10 + 0.1*20 = 11, off by some 1.5e-8 because of the float weight, hence the
  // tolerance.
  EXPECT_NEAR(seq.resema(2), 11.0, 1e-7);
  // The deviation is taken from the mean already updated: 0.1*(11-20)^2 + 0.9*0.18 is about 8.26.
  EXPECT_DOUBLE_EQ(seq.resvar(2), w * (seq.resema(2) - 20) * (seq.resema(2) - 20) + (1 - w) * v1);
  EXPECT_TRUE(seq.emaset);
  sequence_class::sequence empty;
  sequence_class::calc_score3res(empty);  // nothing to smooth, nothing read
}

}  // namespace
}  // namespace quarn
