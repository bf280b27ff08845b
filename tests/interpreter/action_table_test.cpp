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

}  // namespace
}  // namespace quarn
