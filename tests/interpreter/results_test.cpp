/*
 * Checks a store of named, typed values by writing entries and reading them back through one
 * helper. The store is global state, so the fixture empties it before and after each of its tests.
 * Besides values, the tests look at the entry count, the array sizes and whether the arrays are
 * allocated at all. The last test runs without the fixture, because its call ends the process.
 */
#include "interpreter/results.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <string>

#include "interpreter/messages.h"

namespace quarn {
namespace {

struct Read {
  // Starts at -1 so that the 0 expected for an unknown name must have been set by result().
  int type = -1;
  int i = 0;
  double r = 0;
  std::complex<double> c;
  std::string s;
};

Read read(std::string_view name) {
  Read v;
  result(name, v.i, v.r, v.c, v.s, v.type);
  return v;
}

class Results : public ::testing::Test {
 protected:
  void SetUp() override { inires(); }
  void TearDown() override { inires(); }
};

TEST_F(Results, EachTypeIsStoredAndRead) {
  iresul("count", 42);
  rresul("rmsd", 1.25);
  cresul("z", {1.0, -2.0});
  sresul("file", "out.pdb  ");
  EXPECT_EQ(resultdata::nres, 4);
  Read v = read("count");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.i, 42);
  v = read("rmsd");
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.r, 1.25);
  v = read("z");
  EXPECT_EQ(v.type, 3);
  EXPECT_EQ(v.c, std::complex<double>(1.0, -2.0));
  v = read("file  ");  // trailing blanks of the name are insignificant
  EXPECT_EQ(v.type, 4);
  EXPECT_EQ(v.s, "out.pdb");
  EXPECT_EQ(read("missing").type, 0);
  EXPECT_EQ(read("Count").type, 0);  // names are case-sensitive
}

TEST_F(Results, SameNameReplacesValueAndType) {
  iresul("x", 1);
  rresul("x", 2.5);
  EXPECT_EQ(resultdata::nres, 1);
  Read v = read("x");
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.r, 2.5);
}

TEST_F(Results, CapacityDoublesAndKeepsEntries) {
  // Array size after each insertion: the fourth entry still fits in 4, the fifth doubles it to 8.
  const long capacities[] = {1, 2, 4, 4, 8};
  for (int k = 1; k <= 5; ++k) {
    iresul("r" + std::to_string(k), 10 * k);
    EXPECT_EQ(resultdata::rnam.size(), capacities[k - 1]) << k;
    EXPECT_EQ(resultdata::sres.size(), capacities[k - 1]) << k;
  }
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(read("r" + std::to_string(k)).i, 10 * k);
}

TEST_F(Results, LongStringsAreCutAndNamesAt64) {
  std::string big(1200, 'x');
  sresul("s", big + "   ");
  EXPECT_EQ(read("s").s, std::string(1000, 'x'));
  std::string longname(70, 'n');
  iresul(longname, 5);
  // The 70-character name was cut when stored, so its first 64 characters find the entry.
  EXPECT_EQ(read(longname.substr(0, 64)).i, 5);
}

TEST_F(Results, ClearingEmptiesTheStore) {
  inires();  // empty store: nothing happens
  EXPECT_EQ(resultdata::nres, 0);
  EXPECT_FALSE(resultdata::rnam.allocated());
  iresul("a", 1);
  setres("   ", 0, 0.0, {}, "", 1);  // a blank name clears
  EXPECT_EQ(resultdata::nres, 0);
  EXPECT_FALSE(resultdata::ires.allocated());
  EXPECT_EQ(read("a").type, 0);
  iresul("b", 2);
  inires();
  EXPECT_EQ(read("b").type, 0);
  EXPECT_FALSE(resultdata::irtyp.allocated());
}

TEST(ResultsDeath, IllegalTypeIsFatal) {
  auto run = [] {
    // The death test matches its pattern against stderr of the child process, so messages must be
    // sent there.
    set_screen_sink([](std::string_view l) { std::fprintf(stderr, "%.*s\n", int(l.size()), l.data()); });
    setres("a", 0, 0.0, {}, "", 5);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "\\*\\*\\* FATAL ERROR: Illegal type of result value\\.");
}

}  // namespace
}  // namespace quarn
