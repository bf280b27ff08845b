// The set action that the couplings, rdc and pcs commands share, on the
// coupling store: fields set in their own order on the selected entries
// only, one message each; an integer field, the "*" routine and a special
// routine; nothing selected; a field that does not evaluate stops the rest.
#include "peaks/entry_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr const char* kDefinition = "selection=*= value=*= tolerance=*= weight=*= extra=*= ";

class SetAction : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    q::ncco = 3;
    alocco(q::ncco, 0);
    for (int i = 1; i <= 3; ++i) {
      q::cco(i) = i;
      q::tolcco(i) = 0.5;
      q::weicco(i) = 1.0;
      q::ccosel(i) = i != 2;
      ints_(i) = 10 * i;
    }
    starred_ = 0;
  }
  void TearDown() override {
    q::ncco = 0;
    alocco(0, 0);
    InterpreterTest::TearDown();
  }
  // The action with the words given, over the fields value, weight (reals),
  // extra (integers) and tolerance (the "*" routine on value's field);
  // returns set_action's answer.
  bool run(const std::string& words, std::initializer_list<SetField> fields, int& selected) {
    std::istringstream in(words);
    Array<Str<1000>> params(1, 20);
    int n = 0;
    for (std::string w; in >> w;) params(++n) = w;
    Array<bool> flags;
    return set_action(params, n, kDefinition, 5, q::ncco, "coupling constant", fields, flags, selected);
  }
  static bool refuse(std::string_view, const Array<bool>&) {
    errmsg("Refused.");
    return false;
  }
  static void star(const Array<bool>& flags) {
    for (int i = 1; i <= q::ncco; ++i)
      if (flags(i)) ++starred_;
  }
  static inline Array<int> ints_ = Array<int>(1, 3);
  static inline int starred_ = 0;
};

TEST_F(SetAction, FieldsInTheirOrderOnTheSelectedEntries) {
  int selected = 0;
  const bool ok = run("weight=weight*2 value=value+1 extra=extra-1",
                      {{.name = "value", .word = "Value", .reals = &q::cco},
                       {.name = "tolerance", .word = "Tolerance", .reals = &q::tolcco},
                       {.name = "weight", .word = "Weight", .reals = &q::weicco},
                       {.name = "extra", .word = "Orientation", .ints = &ints_}},
                      selected);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(selected, 2);
  const std::vector<double> cco{q::cco(1), q::cco(2), q::cco(3)}, wei{q::weicco(1), q::weicco(2), q::weicco(3)};
  EXPECT_EQ(cco, (std::vector<double>{2.0, 2.0, 4.0}));
  EXPECT_EQ(wei, (std::vector<double>{2.0, 1.0, 2.0}));
  EXPECT_EQ(q::tolcco(1), 0.5);
  EXPECT_EQ((std::vector<int>{ints_(1), ints_(2), ints_(3)}), (std::vector<int>{9, 20, 29}));
  EXPECT_EQ(lines_, (std::vector<std::string>{"    Value of 2 coupling constants set.",
                                              "    Weight of 2 coupling constants set.",
                                              "    Orientation of 2 coupling constants set."}));
}

TEST_F(SetAction, StarAndSpecialRoutines) {
  int selected = 0;
  EXPECT_TRUE(run("value=* tolerance=1",
                  {{.name = "value", .word = "Value", .reals = &q::cco, .star = star},
                   {.name = "tolerance", .word = "Tolerance", .reals = &q::tolcco, .star = star}},
                  selected));
  EXPECT_EQ(starred_, 2);        // value "*" goes to the routine ...
  EXPECT_EQ(q::cco(1), 1.0);     // ... and leaves the field alone
  EXPECT_EQ(q::tolcco(3), 1.0);  // any other value is an expression
  lines_.clear();
  EXPECT_FALSE(run("value=5 weight=3",
                   {{.name = "value", .word = "Value", .special = refuse},
                    {.name = "weight", .word = "Weight", .reals = &q::weicco}},
                   selected));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::weicco(1), 1.0);  // the refusal stops the fields after it
}

TEST_F(SetAction, NothingSelectedAndBadExpressions) {
  int selected = -1;
  for (int i = 1; i <= 3; ++i) q::ccosel(i) = false;
  EXPECT_FALSE(run("value=7", {{.name = "value", .word = "Value", .reals = &q::cco}}, selected));
  EXPECT_FALSE(haverr());
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(lines_, (std::vector<std::string>{"    No coupling constants selected."}));
  EXPECT_EQ(q::cco(1), 1.0);
  q::ccosel(1) = true;
  EXPECT_FALSE(run("value=value+ weight=3",
                   {{.name = "value", .word = "Value", .reals = &q::cco},
                    {.name = "weight", .word = "Weight", .reals = &q::weicco}},
                   selected));
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::weicco(1), 1.0);
}

}  // namespace
}  // namespace quarn
