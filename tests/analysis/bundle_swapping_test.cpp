// Swapping over a bundle: each selected structure gets the stereo
// permutation that its own coordinates call for, and the current structure
// comes back unchanged; the swap table of the bundle needs swapping on.
#include "analysis/bundle_swapping.h"

#include <gtest/gtest.h>

#include "analysis/structure_copy.h"
#include "analysis/swap_table.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "calc/target_test_data.h"
#include "data/quarndata_swap.h"
#include "data/structure_store.h"

namespace quarn::tftest {
namespace {

// Atoms 1 HB2 and 2 HB3 (one methylene group) and 3 H in another residue;
// one restraint HB3-H <= 2.0 A.
class BundleSwapping : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    molecule({{0, 0, 0}, {1, 0, 0}, {1.5, 0, 0}}, {1, 1, 2});
    qd::nd = 0;
    qd::iap1.allocate(1, 3);
    qd::iapg.allocate(1, 3);
    qd::iap1(1) = qd::iap1(2) = 1;
    qd::iapg(1) = 2;
    qd::iapg(2) = 1;
    qd::iap1(3) = -3;
    qd::iapg(3) = 0;
    qd::ifira.allocate(1, 3);
    qd::ifira(1) = 1;
    qd::ifira(2) = 3;
    qd::ifira(3) = 4;
    qd::iswap = 1;
    restraint({{2, 3}}, 2.0);
    detail::stswap_clear();
    detail::gencor_override = [](int) {};
    alostr(0, 0);
    alostr(3, 0);
    // Slot 0 and slot 2: HB3 next to H; slot 1: HB2 next to H; slot 3 like
    // slot 1 but not selected.
    place(0, 0.0, 4.0, 4.5);
    place(1, 0.0, 4.0, 0.5);
    place(2, 0.0, 4.0, 4.5);
    place(3, 0.0, 4.0, 0.5);
    for (int s = 0; s <= 3; ++s) {
      qd::istyp(s) = 2;
      for (int a = 1; a <= 3; ++a) qd::ias(3 * s + a) = a;
    }
    qd::i0styp = 2;
    qd::tf = 7.0;
    qd::isstr.allocate(1, 2);
    qd::isstr(1) = 1;
    qd::isstr(2) = 2;
    qd::nsstr = 2;
  }
  void TearDown() override {
    detail::gencor_override = nullptr;
    detail::stswap_clear();
    qd::nsstr = 0;
    alostr(0, 0);
    for (Array<int>* a : {&qd::iap1, &qd::iapg, &qd::ifira, &qd::iaswap, &qd::iacsw, &qd::niacsw})
      a->deallocate();
    qd::tfdiff.deallocate();
    qd::naswap = 0;
    qd::dval.deallocate();
    qd::target.deallocate();
    qd::istyp.deallocate();
    qd::isstr.deallocate();
    qd::ssel.deallocate();
    TargetTest::TearDown();
  }
  // Atoms of slot s on the x axis at x1, x2, x3.
  static void place(int s, double x1, double x2, double x3) {
    const double x[] = {x1, x2, x3};
    for (int a = 1; a <= 3; ++a) {
      qd::coo(1, 3 * s + a) = x[a - 1];
      qd::coo(2, 3 * s + a) = 0.0;
      qd::coo(3, 3 * s + a) = 0.0;
    }
  }
};

TEST_F(BundleSwapping, EachStructureKeepsItsOwnPermutation) {
  const double wvdw = qd::wvdw;
  qd::i0styp = 1;  // the stored structures are rigid
  swapup();
  // Slot 1 swapped, slot 2 and the unselected slot 3 not.
  EXPECT_EQ(qd::ias(3 + 1), 2);
  EXPECT_EQ(qd::ias(3 + 2), 1);
  for (int s : {2, 3})
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(qd::ias(3 * s + a), a) << "slot " << s;
  // The current structure is back.
  EXPECT_EQ(qd::coo(1, 3), 4.5);
  EXPECT_EQ(qd::coo(1, 2), 4.0);
  EXPECT_EQ(qd::tf, 7.0);
  EXPECT_EQ(qd::i0styp, 1);
  EXPECT_EQ(qd::wvdw, wvdw);
}

TEST_F(BundleSwapping, NothingWithoutSelectedStructures) {
  qd::nsstr = 0;
  swapup();
  for (int s = 0; s <= 3; ++s)
    for (int a = 1; a <= 3; ++a) EXPECT_EQ(qd::ias(3 * s + a), a);
  EXPECT_EQ(qd::nswa, 0);
}

// With swap = 0 the lists and target differences of an earlier run with
// swapping stay behind, and the swapping would put every structure back
// to the identity: the table would report the pair of slot 1 as kept and
// apply would fix it so. The table is refused and nothing changes.
TEST_F(BundleSwapping, SwapTableRefusedWithSwappingOff) {
  swapup();
  ASSERT_EQ(qd::naswap, 1);
  ASSERT_EQ(qd::ias(3 + 1), 2);
  qd::iswap = 0;
  auto sink = set_screen_sink([](std::string_view) {});
  Array<bool> flags(1, 3);
  flags.fill(true);
  int nmin = 1;
  stable(flags, nmin, 0.0, true);
  set_screen_sink(sink);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lasterror(), "No stereospecific swapping with swap = 0.");
  tovrakdata::erflag = false;
  EXPECT_EQ(qd::ias(3 + 1), 2);
  EXPECT_EQ(qd::ias(3 + 2), 1);
  EXPECT_EQ(qd::iapg(1), 2);
  EXPECT_EQ(qd::iapg(2), 1);
  EXPECT_EQ(nmin, 1);
}

}  // namespace
}  // namespace quarn::tftest
