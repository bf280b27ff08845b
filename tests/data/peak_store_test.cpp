// Peak and peak-list stores: defaults of a fresh peak entry (exact widened
// single-precision position), copies with the NMRView record, residue
// groups and saved selections, and the shift lists of added peak lists.
#include "data/peak_store.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "data/quarndata.h"
#include "data/selectdata.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = selectdata;

// The tests share the global peak, peak-list and selection stores, so each one begins with saved
// selections removed and all counts at zero. alopkl takes its sizes from npkl and na instead of
// from arguments, which is why it is called last, after both have been reset.
class PeakStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    delsel("", 0);
    alopik(0, 0);
    q::npeaks = 0;
    q::npkl = 0;
    q::na = 0;
    q::ndim.deallocate();
    alopkl();
  }
  void TearDown() override {
    delsel("", 0);
    q::na = 0;
  }
};

TEST_F(PeakStoreTest, FreshPeakEntryDefaults) {
  alopik(2, 0);
  q::npeaks = 2;
  Array<bool> all(2);
  all.fill(true);
  // Both peaks are put into a saved selection, so that inipik has to take peak 2 out of it without
  // touching peak 1.
  savsel("all", all, 3);
  // Entry 2 is filled with values that differ from the defaults; otherwise the checks on these
  // fields would also pass if inipik left them as they were.
  q::qabs(2) = 4.5;
  q::nvpeak(2).comment = "x";
  q::nvpeak(2).width(3) = 2.0f;
  spectradata::resgroup(5, 2) = 9;
  inipik(2);
  EXPECT_EQ(q::npk(2), 999999);
  EXPECT_EQ(q::ipkl(2), 0);
  for (int k = 1; k <= 8; ++k) {
    // This is 999.9 in single precision widened to double. The double literal 999.9 is a different
    // number and would fail the exact comparison.
    EXPECT_EQ(q::ppm(k, 2), 999.9000244140625);
    EXPECT_EQ(q::ipa(k, 2), 0);
    EXPECT_EQ(q::iparef(k, 2), 0);
    EXPECT_EQ(spectradata::resgroup(k, 2), 0);
    EXPECT_EQ(q::nvpeak(2).width(k), 0.0f);
    EXPECT_EQ(q::nvpeak(2).bound(k), 0.0f);
  }
  EXPECT_EQ(q::vol(2), 0.0);
  EXPECT_EQ(q::icolor(2), 1);
  EXPECT_EQ(q::ipmap(2), 0);
  EXPECT_EQ(q::qf(2), 1.0);
  EXPECT_EQ(q::suppik(2), 0.0);
  EXPECT_EQ(q::pupl(2), 1.0e10);
  EXPECT_EQ(q::volcon(2), 1.0);
  EXPECT_EQ(q::intmod(2).str(), "e");
  EXPECT_EQ(q::inpk(2), 1);
  EXPECT_TRUE(q::psel(2));
  EXPECT_EQ(q::istat(2), 0);
  EXPECT_TRUE(q::nvpeak(2).volcol);
  EXPECT_TRUE(q::nvpeak(2).comment.blank());
  EXPECT_EQ(q::nvpeak(2).volval, 0.0);
  EXPECT_EQ(q::nvpeak(2).intval, 0.0);
  EXPECT_EQ(q::nvpeak(2).flag0, 0);
  // Column 1 is the selection saved above: the fresh peak has left it, and peak 1 is still a
  // member.
  EXPECT_FALSE(sd::psl(2, 1));
  EXPECT_TRUE(sd::psl(1, 1));
  EXPECT_EQ(q::qabs(2), 4.5);  // the picking quality is left alone
}

TEST_F(PeakStoreTest, CopyCarriesRecordSelectionsAndGroups) {
  alopik(3, 0);
  q::npeaks = 3;
  for (int i = 1; i <= 3; ++i) inipik(i);
  Array<bool> f(3);
  // Peak 1 is a member of the selection, so the copy has to make peak 3 a member as well.
  f(1) = true;
  savsel("one", f, 3);
  // From here on the source gets values unlike those inipik has just given to entry 3, so a field
  // that coppik leaves out keeps its default there and fails its check.
  q::npk(1) = 17;
  q::ipkl(1) = 2;
  for (int k = 1; k <= 8; ++k) {
    // The numbers differ by dimension and by array, which exposes mixed-up copies: for k = 3 they
    // are 4.0, 13, 23 and 3.
    q::ppm(k, 1) = 1.0 + k;
    q::ipa(k, 1) = 10 + k;
    q::iparef(k, 1) = 20 + k;
    spectradata::resgroup(k, 1) = k;
  }
  q::vol(1) = 3.5e6;
  q::icolor(1) = 4;
  q::ipmap(1) = 8;
  q::qf(1) = 0.25;
  q::suppik(1) = 0.75;
  q::inpk(1) = 2;
  q::pupl(1) = 4.5;
  q::volcon(1) = 0.5;
  q::intmod(1) = "m";
  q::psel(1) = false;
  q::istat(1) = -1;
  q::nvpeak(1).width(2) = 0.125f;
  q::nvpeak(1).bound(8) = 1.5f;
  q::nvpeak(1).volcol = false;
  q::nvpeak(1).comment = "kept comment";
  q::nvpeak(1).volval = 12.0;
  q::nvpeak(1).intval = 13.0;
  q::nvpeak(1).flag0 = 3;
  // Source and target get different qualities, since equal ones could not show whether the value
  // was copied.
  q::qabs(1) = 1.0;
  q::qabs(3) = 2.0;

  coppik(1, 3);
  EXPECT_EQ(q::npk(3), 17);
  EXPECT_EQ(q::ipkl(3), 2);
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(q::ppm(k, 3), 1.0 + k);
    EXPECT_EQ(q::ipa(k, 3), 10 + k);
    EXPECT_EQ(q::iparef(k, 3), 20 + k);
    EXPECT_EQ(spectradata::resgroup(k, 3), k);
  }
  EXPECT_EQ(q::vol(3), 3.5e6);
  EXPECT_EQ(q::icolor(3), 4);
  EXPECT_EQ(q::ipmap(3), 8);
  EXPECT_EQ(q::qf(3), 0.25);
  EXPECT_EQ(q::suppik(3), 0.75);
  EXPECT_EQ(q::inpk(3), 2);
  EXPECT_EQ(q::pupl(3), 4.5);
  EXPECT_EQ(q::volcon(3), 0.5);
  EXPECT_EQ(q::intmod(3).str(), "m");
  EXPECT_FALSE(q::psel(3));
  EXPECT_EQ(q::istat(3), -1);
  EXPECT_EQ(q::nvpeak(3).width(2), 0.125f);
  EXPECT_EQ(q::nvpeak(3).bound(8), 1.5f);
  EXPECT_FALSE(q::nvpeak(3).volcol);
  EXPECT_EQ(q::nvpeak(3).comment, "kept comment");
  EXPECT_EQ(q::nvpeak(3).volval, 12.0);
  EXPECT_EQ(q::nvpeak(3).intval, 13.0);
  EXPECT_EQ(q::nvpeak(3).flag0, 3);
  EXPECT_TRUE(sd::psl(3, 1));
  EXPECT_EQ(q::qabs(3), 2.0);  // not copied
}

TEST_F(PeakStoreTest, ResizeWithRoomKeepsEntries) {
  // The second argument is spare room added when the arrays have to grow: 4 + 100 gives 104
  // entries.
  alopik(4, 100);
  EXPECT_EQ(q::npk.size(), 104);
  EXPECT_EQ(q::ppm.extent(1), 8);
  EXPECT_EQ(q::ppm.extent(2), 104);
  EXPECT_EQ(spectradata::resgroup.extent(2), 104);
  EXPECT_EQ(q::nvpeak.size(), 104);
  for (int i = 1; i <= 4; ++i) {
    inipik(i);
    q::npk(i) = i;
    q::nvpeak(i).flag0 = i;
  }
  // The address of the data serves as the sign of a reallocation.
  const int* before = q::npk.data();
  // The 104 entries already hold 5 peaks, so the arrays stay in place and are not enlarged to 105.
  alopik(5, 100);
  EXPECT_EQ(q::npk.data(), before);
  // With no spare room the arrays are cut to exactly 3 entries, and the first three peaks survive
  // the cut.
  alopik(3, 0);
  EXPECT_EQ(q::npk.size(), 3);
  EXPECT_EQ(q::nvpeak.size(), 3);
  EXPECT_EQ(q::intmod.size(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(q::npk(i), i);
    EXPECT_EQ(q::nvpeak(i).flag0, i);
    EXPECT_EQ(q::ppm(1, i), 999.9000244140625);
  }
  // Emptying the store leaves the arrays allocated with size 0, which is not the same state as
  // deallocated.
  alopik(0, 0);
  EXPECT_TRUE(q::npk.allocated());
  EXPECT_EQ(q::npk.size(), 0);
  EXPECT_TRUE(q::nvpeak.allocated());
}

// pikcap is the smallest number of entries of alopik's arrays: alopik with
// room up to it moves nothing, one array resized alone or a saved selection
// added (a column more) brings it down, and the next alopik restores it.
TEST_F(PeakStoreTest, CapacityIsThatOfTheSmallestArray) {
  alopik(4, 100);
  EXPECT_EQ(pikcap(), 104);
  const double* before = q::ppm.data();
  // 104 peaks just fit, so the room of 7 is not added and no data moves.
  alopik(104, 7);
  EXPECT_EQ(q::ppm.data(), before);
  EXPECT_EQ(pikcap(), 104);
  // Only qrad shrinks here, yet the capacity drops to 51, because a peak needs an entry in every
  // one of the arrays.
  ralo(q::qrad, 51, 0);
  EXPECT_EQ(pikcap(), 51);
  // 60 peaks exceed the 51 entries of qrad, so this call has to enlarge it although ppm had room
  // enough.
  alopik(60, 10);
  EXPECT_GE(pikcap(), 60);
  EXPECT_EQ(q::qrad.size(), pikcap());
  q::npeaks = 4;
  Array<bool> all(4);
  all.fill(true);
  savsel("all", all, 3);
  // The selection table has a row count of its own, so after savsel either it or qrad may be the
  // smallest; the check allows for both.
  EXPECT_EQ(pikcap(), std::min(q::qrad.size(), sd::psl.extent(1)));
  alopik(4, 0);
  EXPECT_EQ(pikcap(), 4);
  q::npeaks = 0;
}

TEST_F(PeakStoreTest, AddedPeakListsTakeOverTheShiftList) {
  q::na = 3;
  q::npkl = 1;
  // There is no earlier list to take values from, so list 1 gets the markers and zeros checked
  // below.
  alopkl();
  ASSERT_EQ(q::shift.extent(1), 3);
  ASSERT_EQ(q::shift.extent(2), 1);
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(q::shift(a, 1), 999.0);
    EXPECT_EQ(q::shiftr(a, 1), 999.0);
    EXPECT_EQ(q::dshift(a, 1), 0.0);
    EXPECT_EQ(q::iprot(a, 1), 0);
    EXPECT_EQ(q::iprotr(a, 1), 0);
    EXPECT_EQ(q::acal(a, 1), 0.0);
  }
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(q::tolpkl(k, 1), 0.0);
  EXPECT_TRUE(q::cslnam(1).blank());

  // Fill the first list and add a second one.
  for (int a = 1; a <= 3; ++a) {
    // The values depend on the atom number, so a copy that mixes up atoms is noticed; atom 2 gets
    // 10.0, for example.
    q::shift(a, 1) = 8.0 + a;
    q::shiftr(a, 1) = 7.0 + a;
    q::dshift(a, 1) = 0.01 * a;
    q::iprot(a, 1) = a;
    q::iprotr(a, 1) = 4 - a;
    q::acal(a, 1) = 1.5;
  }
  for (int k = 1; k <= 8; ++k) q::tolpkl(k, 1) = 0.02 * k;
  q::cslnam(1) = "shifts.prot";
  q::pklnam(1) = "first";
  q::ndim(1) = 3;
  q::npkl = 2;
  // The count rises from 1 to 2, so list 2 is filled from list 1: shift(2, 2) becomes 10.0. The
  // name and dimension of list 1 have to survive the resize.
  alopkl();
  EXPECT_EQ(q::pklnam(1).str(), "first");
  EXPECT_EQ(q::ndim(1), 3);
  for (int a = 1; a <= 3; ++a) {
    EXPECT_EQ(q::shift(a, 2), 8.0 + a);
    EXPECT_EQ(q::shiftr(a, 2), 7.0 + a);
    EXPECT_EQ(q::dshift(a, 2), 0.01 * a);
    EXPECT_EQ(q::iprot(a, 2), a);
    EXPECT_EQ(q::iprotr(a, 2), 4 - a);
    EXPECT_EQ(q::acal(a, 2), 1.5);
  }
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(q::tolpkl(k, 2), 0.02 * k);
  EXPECT_EQ(q::cslnam(2).str(), "shifts.prot");

  // An unchanged count fills nothing; a lower one drops the last lists.
  q::shift(1, 2) = 1.0;
  // Atom 1 has 9.0 in list 1 and now 1.0 in list 2, so filling list 2 again would be visible.
  alopkl();
  EXPECT_EQ(q::shift(1, 2), 1.0);
  q::npkl = 1;
  alopkl();
  EXPECT_EQ(q::ndim.size(), 1);
  EXPECT_EQ(q::aobs.extent(2), 1);
  EXPECT_EQ(q::aobs.extent(3), 8);
  EXPECT_EQ(q::shift(2, 1), 10.0);
  EXPECT_EQ(q::pklnam(1).str(), "first");

  // A new atom count reaches every per-atom array.
  q::na = 5;
  // Only na has changed, from 3 to 5. The first extents follow it, and atoms already present keep
  // their values, such as 11.0 for atom 3.
  alopkl();
  EXPECT_EQ(q::shift.extent(1), 5);
  EXPECT_EQ(q::aobs.extent(1), 5);
  EXPECT_EQ(q::shift(3, 1), 11.0);
}

// The one test of a given shift: the marker 999.0 and every value above
// 900 ppm in magnitude count as none; the shift-list readers' unassigned
// entry is its negation.
TEST(ShiftGiven, AtMost900InMagnitude) {
  // The limit itself still counts as given with either sign, so 900.0 passes and 900.001 does not.
  const struct {
    double value;
    bool given;
  } cases[] = {{8.25, true},   {0.0, true},     {-1.5, true},    {900.0, true},   {-900.0, true},
               {900.001, false}, {950.0, false}, {q::no_shift, false}, {999.9, false}, {-999.0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(q::shift_given(c.value), c.given) << c.value;
  }
}

}  // namespace
}  // namespace quarn
