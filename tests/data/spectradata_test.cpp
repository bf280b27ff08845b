// Expected-peak module: path records and the release routines, and the
// spectrum-type table as the library resize keeps it.
#include "data/spectradata.h"

#include <gtest/gtest.h>

#include "data/library_store.h"
#include "data/quarndata.h"

namespace quarn {
namespace {

namespace sd = spectradata;

TEST(SpectraData, NewPathIsEmpty) {
  sd::transfer_path p;
  sd::new_path(p, 3, 2);
  EXPECT_EQ(p.npos, 3);
  ASSERT_EQ(p.succ.size(), 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(p.succ(k).empty());
    EXPECT_EQ(p.brack(1, k), 0);
    EXPECT_EQ(p.brack(2, k), 0);
  }
  ASSERT_EQ(p.dimpos.size(), 2);
  EXPECT_EQ(p.dimpos(1), 0);
  EXPECT_EQ(p.dimpos(2), 0);
  EXPECT_EQ(p.noefrom, 0);
  EXPECT_EQ(p.noeto, 0);
  EXPECT_EQ(p.noedist, 6.0);
  sd::del_path(p);
  EXPECT_FALSE(p.atyp.allocated());
  EXPECT_FALSE(p.succ.allocated());
  sd::del_path(p);  // nothing left to free
}

TEST(SpectraData, ReleaseRoutinesOnEmptyStore) {
  sd::del_exppeakdata();
  EXPECT_EQ(sd::nexp, 0);
  EXPECT_EQ(sd::nplists, 0);
  sd::del_noes();
  sd::del_exppeaks();
  EXPECT_FALSE(sd::expik.allocated());
}

// Shrinking the table from 5 to 3 types releases the paths of types 4 and
// 5 and keeps types 1 to 3.
TEST(SpectraData, ResizeKeepsFirstTypes) {
  alolib(0, 0, 0, 0, 5);
  for (int i = 1; i <= 5; ++i) {
    sd::spec(i).name = "T" + std::to_string(i);
    sd::spec(i).npath = 1;
    sd::spec(i).paths.allocate(1, 1);
    sd::new_path(sd::spec(i).paths(1), 2, 2);
  }
  sd::del_spec(5);
  EXPECT_FALSE(sd::spec(5).paths.allocated());
  EXPECT_EQ(sd::spec(5).name.str(), "T5");
  sd::del_spec(5);  // a second call does nothing
  alolib(0, 0, 0, 0, 3);
  ASSERT_EQ(sd::spec.size(), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(sd::spec(i).name.str(), "T" + std::to_string(i));
    EXPECT_EQ(sd::spec(i).paths(1).npos, 2);
  }
  alolib(0, 0, 0, 0, 4);
  EXPECT_TRUE(sd::spec(4).name.str().empty());
  EXPECT_EQ(sd::spec(3).name.str(), "T3");
  alolib(0, 0, 0, 0, 0);
  EXPECT_FALSE(sd::spec.allocated());
}

}  // namespace
}  // namespace quarn
