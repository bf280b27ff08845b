// The long-range van der Waals search on the real protein 2kpu: for each of
// the 20 deposited models (read as rigid structures) and for random starts
// of its sequence, the entries of setlvw, in both forms of its search, are
// those of the plain search, in the same order and with the same limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "calc/target_lists.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "common/rigid_bundle.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "interpreter/tovrakdata.h"
#include "support/vector_units.h"
#include "vdw_test_entries.h"

namespace quarn {
namespace {

namespace q = quarndata;

// setlvw in both forms against the plain search; returns the entries.
std::size_t compare(const std::string& what) {
  const std::vector<LongRangeEntry> plain = plain_long_range_entries();
  for (bool avx2 : {true, false}) {
    allow_avx2(avx2);
    setlvw();
    EXPECT_EQ(testing_vdw::entries_with_limits(), plain) << what << (avx2 ? "" : " (portable form)");
  }
  allow_avx2(true);
  return plain.size();
}

TEST(VdwSearch2kpu, DepositedModelsAndRandomStarts) {
  ASSERT_TRUE(testing_bundle::read_2kpu_bundle());

  const double saved_wvdw = q::wvdw;
  const int saved_irvdw = q::irvdw;
  q::wvdw = 1.0;
  q::irvdw = q::nr;
  q::nupl = q::nlol = q::nvdws = q::nvdw = 0;
  for (int s = 1; s <= q::nsstr; ++s) {
    testing_bundle::take_model(s);
    EXPECT_GT(compare("model " + std::to_string(s)), 5000u);
  }
  // Random starts (as randomize draws them) regenerated from the angles.
  q::i0styp = 1;
  for (int start = 1; start <= 4; ++start) {
    testing_vdw::randomize(76 + start);
    EXPECT_GT(compare("random start " + std::to_string(start)), 500u);
  }

  q::wvdw = saved_wvdw;
  q::irvdw = saved_irvdw;
  q::nupl = q::nlol = q::nvdws = q::nvdw = 0;
  dstroy();
  q::nr = q::na = q::nd = q::ndfree = 0;
  q::navdw = q::nsvw = q::nsvw0 = q::lrvdw = 0;
  tovrakdata::erflag = false;
}

}  // namespace
}  // namespace quarn
