// RMSD statistics of the real bundle 2kpu (read as 20 rigid structures)
// over the CA atoms of all residues and of residues 10..90, for the first
// three models and for all twenty, against numpy: Kabsch superposition by
// SVD with the reflection guard, the mean structure as the average of the
// models superimposed on the first, the current structure set to model 1.
// Skipped when the data file is absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/rigid_bundle.h"
#include "analysis/bundle_rmsd.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "io/library_reader.h"
#include "io/structure_reader.h"
#include "io/sequence_reader.h"

namespace quarn {
namespace {

namespace q = quarndata;

struct Reference {
  int models, first, last, atoms;
  double mean, stddev, min, max, pair, current;
};

TEST(BundleRmsd2kpu, MatchesNumpy) {
  ASSERT_TRUE(testing_bundle::read_2kpu_bundle());
  testing_bundle::take_model(1);
  const int na = q::na;

  const std::vector<Reference> cases = {
      {3, 1, 96, 96, 1.7120521741454908, 0.2547274608832669, 1.4157530245402885, 2.037639708385975,
       2.9587130607197984, 1.9386508846562809},
      {3, 10, 90, 81, 0.4798606875809499, 0.023122742567091733, 0.4471989440869026, 0.49756986251769164,
       0.8312010972991803, 0.5641082588385743},
      {20, 1, 96, 96, 2.0426405009494855, 0.36117680948324093, 1.268675125064546, 2.7185585832693393,
       2.939786606808641, 2.933195676066771},
      {20, 10, 90, 81, 0.7160339468276506, 0.1462040125429415, 0.5524551089340156, 1.0345046720488462,
       1.0417637493354828, 0.9906561513523247},
  };
  Array<bool> sel(1, na);
  for (const Reference& c : cases) {
    SCOPED_TRACE(std::to_string(c.models) + " models, residues " + std::to_string(c.first) + ".." +
                 std::to_string(c.last));
    q::nsstr = c.models;
    for (int i = 1; i <= na; ++i) {
      const int r = q::iar(i);
      sel(i) = q::anam(i) == "CA" && r >= c.first && r <= c.last;
    }
    EXPECT_NEAR(armsd(sel, 0), c.mean, 1e-9);
    EXPECT_NEAR(armsd(sel, -1), c.stddev, 1e-9);
    EXPECT_NEAR(armsd(sel, -2), c.min, 1e-9);
    EXPECT_NEAR(armsd(sel, -3), c.max, 1e-9);
    EXPECT_EQ(armsd(sel, -4), c.atoms);
    EXPECT_NEAR(armsd(sel, 2), c.pair, 1e-9);
    EXPECT_NEAR(armsd(sel, 1), c.current, 1e-9);
    // The value alone, bit for bit, leaving the statistics and the
    // displacements of the last computation (mode 1 above) as they were.
    const double current_stddev = armsd(sel, -1), disp = q::adisp(na / 2);
    const double value = mean_rmsd(sel);
    EXPECT_EQ(armsd(sel, -1), current_stddev);
    EXPECT_EQ(q::adisp(na / 2), disp);
    EXPECT_EQ(value, armsd(sel, 0));
  }
  delseq();
  q::nsstr = 0;
}

}  // namespace
}  // namespace quarn
