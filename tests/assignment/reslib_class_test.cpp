/*
 * Checks how residue types are put into groups that share one id, and that a refused group changes
 * neither the group count nor the ids. Each test sets up a molecule, fills a library from it with
 * init_reslib, adds groups, and reads the ids after make_groupid has numbered them. Messages are
 * checked through the output lines the fixture collects.
 */
#include "assignment/reslib_class.h"

#include <gtest/gtest.h>

#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::kTwenty;

Array<Str<5>> names(std::initializer_list<const char*> list) {
  Array<Str<5>> a(1, static_cast<long>(list.size()));
  long i = 1;
  for (const char* s : list) a(i++) = s;
  return a;
}

class ReslibTest : public AssignmentTest {};

// Relies on the fixture's teardown, which sets the type and residue counts back to 0 after each
// test.
TEST_F(ReslibTest, EmptyWithoutMolecule) {
  reslib_class::reslib lib;
  reslib_class::init_reslib(lib);
  EXPECT_EQ(lib.ntypes, 0);
  EXPECT_EQ(lib.nres, 0);
  EXPECT_FALSE(lib.resnames.allocated());
}

TEST_F(ReslibTest, GroupIdsLeuIleShareOneId) {
  molecule(kTwenty, {1, 2, 3});
  reslib_class::reslib lib;
  reslib_class::init_reslib(lib);
  ASSERT_EQ(lib.ntypes, 20);
  EXPECT_EQ(lib.nres, 3);
  for (int t = 1; t <= 20; ++t) EXPECT_EQ(lib.groupid(t), t);
  bool ok = true;
  reslib_class::add_group(lib, names({"LEU", "ILE"}), ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(printed("group of 2 as added to spin library"));
  reslib_class::make_groupid(lib);
  EXPECT_EQ(lib.groupid(10), 1);  // ILE
  EXPECT_EQ(lib.groupid(11), 1);  // LEU
  // Every other type its own id 2..19 in type order.
  int next = 2;
  // The group takes id 1, so ALA to HIS, including GLY, that is types 1 to 9, get 2 to 10, and
  // LYS, type 12, follows with 11.
  for (int t = 1; t <= 20; ++t) {
    if (t == 10 || t == 11) continue;
    EXPECT_EQ(lib.groupid(t), next++) << lib.resnames(t).str();
  }
  std::int32_t id = -1;
  reslib_class::get_equivid(lib, 11, id);
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(tovrakdata::erflag);
  // One past the last of 20 types: the id comes back as 0, with a message.
  reslib_class::get_equivid(lib, 21, id);
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(printed("Unknown spin type"));
}

TEST_F(ReslibTest, RefusedGroupsLeaveTheLibraryUnchanged) {
  struct Case {
    std::vector<const char*> first;  // accepted group before (empty: none)
    std::vector<const char*> second;
    const char* message;
    int val_id;  // group id of VAL afterwards
  };
  // ALA and SER sharing id 1 leave 18 types for ids 2 to 19, so VAL ends at 19. A group of ALA
  // alone saves no id, and VAL stays at 20.
  const Case cases[] = {
      {{"ALA", "SER"}, {"SER", "THR"}, "Overlapping spin groups", 19},
      {{}, {"ALA", "XYZ"}, "Residue not in library XYZ", 20},
      {{"ALA"}, {""}, "Overlapping spin groups", 20},  // a blank name meets the blank entries
  };
  for (const Case& c : cases) {
    // Two cases expect the same message, so an earlier case's output must not satisfy a later one.
    lines_.clear();
    molecule(kTwenty, {1});
    reslib_class::reslib lib;
    reslib_class::init_reslib(lib);
    bool ok = true;
    if (!c.first.empty()) {
      Array<Str<5>> a(1, static_cast<long>(c.first.size()));
      for (long i = 1; i <= a.size(); ++i) a(i) = c.first[static_cast<std::size_t>(i - 1)];
      reslib_class::add_group(lib, a, ok);
      ASSERT_TRUE(ok);
    }
    // Taken after the accepted group, so the count must stay at 1 or 0, not return to empty.
    const int before = lib.ngroups;
    Array<Str<5>> b(1, static_cast<long>(c.second.size()));
    for (long i = 1; i <= b.size(); ++i) b(i) = c.second[static_cast<std::size_t>(i - 1)];
    reslib_class::add_group(lib, b, ok);
    EXPECT_FALSE(ok) << c.message;
    EXPECT_EQ(lib.ngroups, before);
    EXPECT_TRUE(printed(c.message)) << c.message;
    // Group ids are unaffected by the refused group.
    reslib_class::make_groupid(lib);
    EXPECT_EQ(lib.groupid(20), c.val_id) << c.message;
  }
}

// With two types, a group of three names is refused, and so is a third group after two have been
// accepted.
TEST_F(ReslibTest, GroupsBeyondTheTableAreRefused) {
  molecule({"ALA", "GLY"}, {1, 2});
  reslib_class::reslib lib;
  reslib_class::init_reslib(lib);
  bool ok = true;
  reslib_class::add_group(lib, names({"ALA", "GLY", "ALA"}), ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(lib.ngroups, 0);
  // Set again after the refusal, so that the check below reflects the two calls that follow.
  ok = true;
  reslib_class::add_group(lib, names({"ALA"}), ok);
  reslib_class::add_group(lib, names({"GLY"}), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(lib.ngroups, 2);
  reslib_class::add_group(lib, names({"GLY"}), ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(lib.ngroups, 2);
}

}  // namespace
}  // namespace quarn
