#include "interpreter/action_table.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

int ran = 0;

constexpr CommandAction<void (*)()> kActions[] = {
    {"select", [] { ran = 1; }},
    {"count", [] { ran = 2; }},
    {"set", [] { ran = 3; }},
};

TEST(ActionTable, OneTableGivesTheChoicesAndTheRoutines) {
  EXPECT_EQ(action_definition(kActions, "=select **"), "action=select|count|set=select **");
  EXPECT_EQ(action_definition(kActions, ""), "action=select|count|set");
  const std::pair<const char*, int> cases[] = {{"select", 1}, {"count", 2}, {"set", 3}};
  for (const auto& [name, value] : cases) {
    ran = 0;
    const auto* run = find_action(kActions, name);
    ASSERT_NE(run, nullptr) << name;
    (*run)();
    EXPECT_EQ(ran, value) << name;
  }
  // Only whole names: the option parser has completed abbreviations before.
  EXPECT_EQ(find_action(kActions, "sel"), nullptr);
  EXPECT_EQ(find_action(kActions, "selects"), nullptr);
  EXPECT_EQ(find_action(kActions, ""), nullptr);
}

void first() {}
void second() {}

// Rows that keep more than their routine: the routine is the member run.
struct Staged {
  int stage;
  void (*run)();
};

constexpr CommandAction<void (*)()> kOwn[] = {{"a", first}, {"b", second}, {"c", [] { ran = 3; }}};
constexpr CommandAction<void (*)()> kShared[] = {{"a", first}, {"b", second}, {"c", first}};
constexpr CommandAction<void (*)()> kNothing[] = {{"a", first}, {"b", nullptr}, {"c", nullptr}};
constexpr CommandAction<Staged> kStagedOwn[] = {{"a", {1, first}}, {"b", {1, second}}};
constexpr CommandAction<Staged> kStagedShared[] = {{"a", {1, first}}, {"b", {2, first}}};
constexpr auto staged_run = [](const Staged& s) { return s.run; };

// The tables of the commands check themselves at compile time; these cases
// show what the check lets pass and what it refuses.
TEST(ActionTable, EveryRowHasARoutineOfItsOwn) {
  static_assert(own_routines(kOwn));
  const std::pair<const char*, bool> cases[] = {
      {"routines of their own", own_routines(kOwn)},
      {"a routine of two rows", !own_routines(kShared)},
      {"rows that do nothing share nothing", own_routines(kNothing)},
      {"the member routine of a row", own_routines(kStagedOwn, staged_run)},
      {"one member routine in two rows", !own_routines(kStagedShared, staged_run)},
      {"the tables of the other tests", own_routines(kActions)},
  };
  for (const auto& [what, holds] : cases) EXPECT_TRUE(holds) << what;
}

}  // namespace
}  // namespace quarn
