#include "interpreter/listexpr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/vardata.h"
#include "evaluation_helpers.h"

namespace quarn {
namespace {

using C = std::complex<double>;

using testing_eval::set_variables;

// One bound name with its values.
struct Binding {
  std::string name;
  std::variant<std::vector<int>, std::vector<double>, std::vector<C>> values;
};

struct Outcome {
  int status = 0;
  std::vector<int> i;
  std::vector<double> r;
  std::vector<C> c;
};

// Evaluates expr for n elements with meva; every binding has n values.
Outcome run(std::string_view expr, int want, int n, const std::vector<Binding>& bound = {}) {
  const int nn = static_cast<int>(bound.size());
  Array<std::string> names(1, std::max(nn, 1));
  Array<int> types(1, std::max(nn, 1));
  const int cells = std::max(nn * n, 1);
  Array<int> iv(1, cells);
  Array<double> rv(1, cells);
  Array<C> cv(1, cells);
  for (int k = 1; k <= nn; ++k) {
    const Binding& b = bound[static_cast<std::size_t>(k - 1)];
    names(k) = b.name;
    types(k) = static_cast<int>(b.values.index()) + 1;
    for (int j = 1; j <= n; ++j) {
      const std::size_t e = static_cast<std::size_t>(j - 1);
      const int at = (k - 1) * n + j;
      if (auto* p = std::get_if<0>(&b.values)) iv(at) = p->at(e);
      if (auto* p = std::get_if<1>(&b.values)) rv(at) = p->at(e);
      if (auto* p = std::get_if<2>(&b.values)) cv(at) = p->at(e);
    }
  }
  Array<int> ir(1, std::max(n, 1));
  Array<double> rr(1, std::max(n, 1));
  Array<C> cr(1, std::max(n, 1));
  ir.fill(-999);
  rr.fill(-999.0);
  cr.fill(C(-999.0, -999.0));
  Outcome out;
  out.status = want;
  meva(expr, names, nn, iv, rv, cv, types, n, n, ir, rr, cr, out.status);
  out.i.assign(ir.begin(), ir.begin() + n);
  out.r.assign(rr.begin(), rr.begin() + n);
  out.c.assign(cr.begin(), cr.begin() + n);
  return out;
}

class ListExpr : public ::testing::Test {
 protected:
  void SetUp() override { set_variables({}); }
  void TearDown() override { set_variables({}); }
};

// Constant expressions: every element of the block gets the value.
TEST_F(ListExpr, ConstantIntegerExpressions) {
  const std::pair<const char*, int> cases[] = {
      {"7/2", 3}, {"-7/2", -3}, {"2**-1", 0}, {"(-1)**-3", -1}, {"1**-5", 1}, {"0**0", 1},
      {"-2 ** 2", -4}, {"2 ** 3 ** 2", 512}, {"2*-1", -2}, {"2*(-1)", -2}, {"2--1", 3},
      {"int(2.7)", 2}, {"int(-2.7)", -2}, {"nint(2.5)", 3}, {"nint(-2.5)", -3},
      {"mod(-7, 3)", -1}, {"mod(7, -3)", 1}, {"sign(3, -2)", -3}, {"dim(2, 5)", 0},
      {"max(1, 5, 3)", 5}, {"min(4, -2, 9, 0)", -2}, {"max(4)", 4}, {"cmplx(3)", 3},
      {"(1,2) .eq. (1,2)", 1}, {".not. 5", 0}, {"2 .and. 3", 1}, {"0 .or. 0", 0},
      {"2 .eqv. 3", 1}, {"2 .neqv. 0", 1}, {"1 .lt. 2.5", 1}, {"1.eq.1", 1}, {"3 >= 4", 0},
      {"1 != 2 && 2 <= 2", 1}, {".true. .or. .false. .and. .false.", 0}, {".not. 1 .eq. 2", 1},
      {"1 .lt. -2", 0}, {"abs(-4)", 4}, {"int((3.9,1.0))", 3},
      // the sign after a power operator joins it across blanks, as in scalar expressions
      {"2 ** -1", 0}, {"(-1) **  -3", -1}, {"2 ** +3", 8}};
  for (const auto& [expr, value] : cases) {
    Outcome o = run(expr, 1, 2);
    EXPECT_EQ(o.status, 1) << expr;
    EXPECT_EQ(o.i, (std::vector<int>{value, value})) << expr;
  }
}

TEST_F(ListExpr, ConstantRealAndComplexExpressions) {
  const std::pair<const char*, double> reals[] = {
      {"7.0/2", 3.5}, {"2.0**-1", 0.5}, {"anint(-0.5)", -1.0}, {"real(16777217)", 16777216.0},
      {"real((1.5,2.0))", 1.5}, {"sign(3.0, -0.0)", 3.0}, {"abs((3,4))", 5.0}, {"1.5d-3", 0.0015},
      {"2e3", 2000.0}, {".5", 0.5}, {"aimag((1.0,-2.5))", -2.5}, {"3", 3.0}};
  for (const auto& [expr, value] : reals) {
    Outcome o = run(expr, 2, 2);
    EXPECT_EQ(o.status, 2) << expr;
    EXPECT_EQ(o.r, (std::vector<double>{value, value})) << expr;
  }
  EXPECT_DOUBLE_EQ(run("atan2(1.0, 0.0)", 2, 1).r[0], std::acos(0.0));

  const std::pair<const char*, C> complexes[] = {
      {"(1,2)", C(1, 2)},          {"cmplx(1.5,2.5)", C(1.5, 2.5)}, {"sqrt((-1,0))", C(0, 1)},
      {"conjg((1,2))", C(1, -2)},  {"(1,2)*(3,4)", C(-5, 10)},      {"(1,2)**2", C(-3, 4)},
      {"(1.0,2.0)/(0,1)", C(2, -1)}, {"2", C(2, 0)},                  {"-(1,2)", C(-1, -2)}};
  for (const auto& [expr, value] : complexes) {
    Outcome o = run(expr, 3, 2);
    EXPECT_EQ(o.status, 3) << expr;
    EXPECT_EQ(o.c, (std::vector<C>{value, value})) << expr;
  }
}

// Failures while reducing give status 0 and deliver nothing.
TEST_F(ListExpr, ReductionFailuresGiveStatusZero) {
  const std::pair<const char*, int> cases[] = {
      {"1/0", 1}, {"1.0/0.0", 2}, {"0**-1", 1}, {"(1,2.0)", 3}, {"int(5)", 1}, {"real(2.0)", 2},
      {"sqrt(-1.0)", 2}, {"sqrt(4)", 2}, {"log(0.0)", 2}, {"asin(1.5)", 2},
      {"atan2(0.0, 0.0)", 2}, {"max(1, 2.0)", 2}, {"(1,2) .lt. (3,4)", 1}, {"2 * -1", 1},
      {"2 - -1", 1}, {"1 // 2", 1}, {"sin(1.0, 2.0)", 2}, {"(1,2)", 2}, {"2.5", 1},
      {"", 1}, {"   ", 2}, {"1", 4}, {"1", 0}, {"(1", 1}, {"1)", 1},
      // the text functions of scalar expressions are not built in here
      {"len(1)", 1}, {"ichar(1)", 1}};
  for (const auto& [expr, want] : cases) {
    Outcome o = run(expr, want, 2);
    EXPECT_EQ(o.status, 0) << expr << " wanted " << want;
    EXPECT_EQ(o.i[0], -999) << expr;
    EXPECT_EQ(o.r[0], -999.0) << expr;
  }
}

// Failures while reading give -p, p the position of the offending token.
TEST_F(ListExpr, ReadingFailuresGiveThePosition) {
  const std::vector<Binding> xy = {{"x", std::vector<double>{1.0}}, {"y", std::vector<double>{2.0}}};
  const std::pair<const char*, int> cases[] = {
      {"x+", -2},   {"x $ y", -3},     {"1.EQ.1", -1}, {"'a'", -1},     {"2 .foo. 3", -3},
      {"x = y", -3}, {"x */ y", -3},   {"x <", -3},    {"  99999999999", -3}, {"1.2.3", -1},
      {"x & y", -3}, {"[x]", -1}, {"1 + 'a'", -5}, {"x + 'a", -5}};
  for (const auto& [expr, status] : cases) EXPECT_EQ(run(expr, 2, 1, xy).status, status) << expr;
}

TEST_F(ListExpr, BoundNamesAreTakenElementByElement) {
  const std::vector<Binding> b = {{"x", std::vector<int>{1, -2, 7}},
                                  {"y", std::vector<double>{0.5, 1.5, -1.0}},
                                  {"z", std::vector<C>{C(1, 1), C(0, 2), C(-1, 0)}}};
  Outcome o = run("2*x + 1", 1, 3, b);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.i, (std::vector<int>{3, -3, 15}));
  o = run("2*x + 1", 2, 3, b);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.r, (std::vector<double>{3.0, -3.0, 15.0}));
  o = run("x*y", 2, 3, b);
  EXPECT_EQ(o.r, (std::vector<double>{0.5, -3.0, -7.0}));
  o = run("z*x", 3, 3, b);
  EXPECT_EQ(o.c, (std::vector<C>{C(1, 1), C(0, -4), C(-7, 0)}));
  o = run("max(x, 0, 2)", 1, 3, b);
  EXPECT_EQ(o.i, (std::vector<int>{2, 2, 7}));
  o = run("x .gt. 0 .and. y .lt. 1", 1, 3, b);
  EXPECT_EQ(o.i, (std::vector<int>{1, 0, 1}));
  // a sign after a comparison binds after "+": a is compared with -(b + c)
  o = run("a .eq. -b + c", 1, 2,
          {{"a", std::vector<int>{-3, 1}}, {"b", std::vector<int>{1, 1}}, {"c", std::vector<int>{2, 2}}});
  EXPECT_EQ(o.i, (std::vector<int>{1, 0}));
  // the result type must not exceed the wanted one
  EXPECT_EQ(run("y/2", 1, 3, b).status, 0);
  // one element outside a function's domain fails the block
  EXPECT_EQ(run("sqrt(y)", 2, 3, b).status, 0);
  EXPECT_EQ(run("1/x", 1, 3, {{"x", std::vector<int>{1, 0, 2}}}).status, 0);
  // a name matches its entry with trailing blanks ignored; the last equal entry wins
  o = run("a + 1", 1, 2, {{"a  ", std::vector<int>{1, 2}}, {"a", std::vector<int>{10, 20}}});
  EXPECT_EQ(o.i, (std::vector<int>{11, 21}));
}

TEST_F(ListExpr, VariablesAndListElements) {
  set_variables({{"k", "3"}, {"x", "100"}, {"v", "3, 'a,b', 7"}, {"w", "1, 2.5"},
                 {"sin", "5, 6"}, {"s", "'abc'"}});
  const std::vector<Binding> x = {{"x", std::vector<int>{1, 2}}};
  // a bound name wins over a variable of the same name
  EXPECT_EQ(run("k*x", 1, 2, x).i, (std::vector<int>{3, 6}));

  auto select = [](std::string_view expr, std::vector<int> index) {
    const int n = static_cast<int>(index.size());
    return run(expr, 1, n, {{"i", std::move(index)}});
  };
  Outcome o = select("v(i)", {1, 3, 1, 3});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.i, (std::vector<int>{3, 7, 3, 7}));
  EXPECT_EQ(select("v(i)", {1, 2}).status, 0);  // a text item
  EXPECT_EQ(select("v(i)", {4}).status, 0);     // three items only
  EXPECT_EQ(select("v(i)", {0}).status, 0);
  EXPECT_EQ(select("w(i)", {1, 2}).status, 0);  // items of different types
  EXPECT_EQ(run("w(2)", 2, 1).r[0], 2.5);
  // a variable named like a built-in function hides it
  EXPECT_EQ(select("sin(i)", {2, 1}).i, (std::vector<int>{6, 5}));
  // with a blank before "(" the variable is a scalar, and its value is no number
  EXPECT_LT(run("v (1)", 1, 1).status, 0);
  // a variable whose value is not a number: -p of the last token
  EXPECT_EQ(run("s + 1", 1, 1).status, -5);
}

TEST_F(ListExpr, LimitsOfOneExpression) {
  auto sum = [](int terms, const std::string& term) {
    std::string e = term;
    for (int k = 2; k <= terms; ++k) e += "+" + term;
    return e;
  };
  EXPECT_EQ(run(sum(26, "1"), 1, 2).i, (std::vector<int>{26, 26}));
  EXPECT_EQ(run(sum(27, "1"), 1, 2).status, -53);  // the 27th operand
  // 1000 tokens are read, a 1001st is not
  EXPECT_EQ(run("-" + std::string(499, '(') + "1" + std::string(499, ')'), 1, 1).i[0], -1);
  EXPECT_EQ(run(std::string(500, '(') + "1" + std::string(500, ')'), 1, 1).status, -1001);

  auto args = [](int n) {
    std::string e = "max(1";
    for (int k = 2; k <= n; ++k) e += "," + std::to_string(k);
    return e + ")";
  };
  EXPECT_EQ(run(args(19), 1, 1).i[0], 19);
  EXPECT_EQ(run(args(20), 1, 1).status, 0);

  // twenty function names are read (and then fail as unknown), a 21st is not
  std::string names;
  for (int k = 1; k <= 20; ++k) names += (k > 1 ? "+" : "") + std::string("nofn") + char('a' + k - 1) + "(1)";
  EXPECT_EQ(run(names, 1, 1).status, 0);
  const int at = static_cast<int>(names.size()) + 2;
  EXPECT_EQ(run(names + "+nofnu(1)", 1, 1).status, -at);
}

// Functions of the library: called once per block without arguments, once
// per element with arguments.
TEST_F(ListExpr, LibraryFunctions) {
  const int n = 1200;
  Array<std::string> names(1, 1);
  Array<int> types(1, 1), iv, ir;
  Array<double> rv, result(1, n);
  Array<C> cv, cr;
  int error = 7;
  rmeva("rand", names, 0, iv, rv, cv, types, n, n, result, error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(result(1), result(500));
  EXPECT_EQ(result(501), result(1000));
  EXPECT_EQ(result(1001), result(1200));
  EXPECT_EQ((std::set<double>{result(1), result(501), result(1001)}).size(), 3u);

  bool err = true;
  const double r7 = reva("rand(7)", err);
  ASSERT_FALSE(err);
  const double r8 = reva("rand(8)", err);
  Outcome o = run("rand(i)", 2, 3, {{"i", std::vector<int>{7, 8, -7}}});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.r, (std::vector<double>{r7, r8, r7}));
}

TEST_F(ListExpr, TypedFrontsAndEmptyLists) {
  Array<std::string> names(1, 1);
  names(1) = "x";
  Array<int> types(1, 1);
  types(1) = 2;
  Array<int> iv, ires(1, 3);
  Array<double> rv(1, 3), rres(1, 3);
  Array<C> cv, cres(1, 3);
  rv(1) = 1.0, rv(2) = 2.0, rv(3) = 3.0;
  int error = 5;
  imeva("x", names, 1, iv, rv, cv, types, 3, 0, ires, error);
  EXPECT_EQ(error, 0);
  error = 5;
  rmeva("", names, 1, iv, rv, cv, types, 3, 0, rres, error);
  EXPECT_EQ(error, 0);
  imeva("x", names, 1, iv, rv, cv, types, 3, 3, ires, error);
  EXPECT_EQ(error, -1);
  rmeva("x*x", names, 1, iv, rv, cv, types, 3, 3, rres, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(rres(3), 9.0);
  cmeva("x", names, 1, iv, rv, cv, types, 3, 3, cres, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(cres(2), C(2.0, 0.0));
  cmeva("x+", names, 1, iv, rv, cv, types, 3, 3, cres, error);
  EXPECT_EQ(error, -1);
  // arrays too short for the count fail instead of reading or writing past them
  Array<double> shortres(1, 2);
  rmeva("x", names, 1, iv, rv, cv, types, 3, 3, shortres, error);
  EXPECT_EQ(error, -1);
  rmeva("x", names, 1, iv, rv, cv, types, 5, 5, rres, error);
  EXPECT_EQ(error, -1);
  // n < 1 leaves the status as it was
  int status = 2;
  meva("x", names, 1, iv, rv, cv, types, 3, 0, ires, rres, cres, status);
  EXPECT_EQ(status, 2);
}

TEST(ListFunc, OverOneArray) {
  Array<double> r(1, 2);
  r(1) = 1.5, r(2) = -3.0;
  bool err = true;
  funcr("2*x", "x", r, 2, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(r(1), 3.0);
  EXPECT_EQ(r(2), -6.0);
  r(1) = 1.5, r(2) = -3.0;
  funcr("x .gt. 0", "x", r, 2, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(r(1), 1.0);
  EXPECT_EQ(r(2), 0.0);

  Array<int> v(1, 2);
  v(1) = 7, v(2) = -7;
  funci("x/2", "x", v, 2, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(v(1), 3);
  EXPECT_EQ(v(2), -3);
  funci("x*0.5", "x", v, 2, err);
  EXPECT_TRUE(err);
  EXPECT_EQ(v(1), 3);  // the failing block is left unchanged
  funci("", "x", v, 2, err);
  EXPECT_TRUE(err);

  err = true;
  funci("x+", "x", v, 0, err);
  EXPECT_FALSE(err);
  funcr("x", "x", r, 3, err);  // more elements than the array holds
  EXPECT_TRUE(err);
}

TEST(ListFunc, SelectedElements) {
  Array<int> v(1, 4);
  Array<bool> sel(1, 4);
  v(1) = 10, v(2) = 20, v(3) = 30, v(4) = 40;
  sel(1) = false, sel(2) = true, sel(3) = false, sel(4) = true;
  bool err = true;
  funcim("x+1", "x", v, sel, 4, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{10, 21, 30, 41}));

  sel.fill(false);
  funcim("x+", "x", v, sel, 4, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{10, 21, 30, 41}));

  // a failure still puts every element back in its place
  Array<double> r(1, 4);
  r(1) = 1.0, r(2) = 0.0, r(3) = 3.0, r(4) = 4.0;
  sel(1) = true, sel(2) = true, sel(3) = false, sel(4) = true;
  funcrm("1/x", "x", r, sel, 4, err);
  EXPECT_TRUE(err);
  EXPECT_EQ(std::vector<double>(r.begin(), r.end()), (std::vector<double>{1.0, 0.0, 3.0, 4.0}));
  r(2) = 2.0;
  funcrm("1/x", "x", r, sel, 4, err);
  EXPECT_FALSE(err);
  EXPECT_EQ(std::vector<double>(r.begin(), r.end()), (std::vector<double>{1.0, 0.5, 3.0, 0.25}));
}

TEST(ListFunc, SeparateAndRestore) {
  Array<int> v(1, 4);
  Array<bool> sel(1, 4);
  v(1) = 1, v(2) = 2, v(3) = 3, v(4) = 4;
  sel(1) = false, sel(2) = false, sel(3) = true, sel(4) = true;
  int count = -1;
  sepi(v, sel, 4, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{3, 4, 1, 2}));
  sepi(v, sel, 4, count);
  EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2, 3, 4}));

  // selected elements already at the front stay there
  Array<double> r(1, 6);
  Array<bool> s6(1, 6);
  const bool flags[] = {true, false, true, false, true, true};
  for (int i = 1; i <= 6; ++i) r(i) = i, s6(i) = flags[i - 1];
  sepr(r, s6, 6, count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(std::vector<double>(r.begin(), r.end()), (std::vector<double>{1, 5, 3, 6, 2, 4}));
  sepr(r, s6, 6, count);
  EXPECT_EQ(std::vector<double>(r.begin(), r.end()), (std::vector<double>{1, 2, 3, 4, 5, 6}));

  sepi(v, sel, 0, count);
  EXPECT_EQ(count, 0);
}

// Lists are evaluated in blocks of 500 elements.
TEST(ListFunc, BlockBoundaries) {
  for (int n : {1, 499, 500, 501, 999, 1000, 1001, 1200}) {
    Array<double> r(1, n);
    for (int i = 1; i <= n; ++i) r(i) = i;
    bool err = true;
    funcr("2*x - 1", "x", r, n, err);
    ASSERT_FALSE(err) << n;
    for (int i = 1; i <= n; ++i) ASSERT_EQ(r(i), 2.0 * i - 1) << n << " element " << i;
  }

  // a failure in the second block: nothing is changed, the first block
  // included (a refused command keeps its data)
  const int n = 1200;
  Array<double> r(1, n);
  for (int i = 1; i <= n; ++i) r(i) = i;
  r(750) = 0.0;
  bool err = false;
  funcr("1/x", "x", r, n, err);
  EXPECT_TRUE(err);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(r(i), i == 750 ? 0.0 : i) << i;

  // the same through a selection (element 750 in its second block): the
  // elements stay unchanged and in place
  Array<bool> all_but_first(1, n);
  for (int i = 1; i <= n; ++i) all_but_first(i) = i != 1;
  funcrm("1/x", "x", r, all_but_first, n, err);
  EXPECT_TRUE(err);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(r(i), i == 750 ? 0.0 : i) << i;

  // a selection of 600 elements spread over 1200: blocks of 500 and 100
  Array<int> v(1, n);
  Array<bool> sel(1, n);
  for (int i = 1; i <= n; ++i) v(i) = i, sel(i) = i % 2 == 0;
  funcim("-x", "x", v, sel, n, err);
  EXPECT_FALSE(err);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(v(i), i % 2 == 0 ? -i : i) << i;
}

// Whether an expression reads the present value: the name as a whole name
// only, never as a part of a longer one.
TEST(ListExprNames, UsesNameFindsWholeNamesOnly) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"shift*1.01+0.1", true},   {"8.1", false},          {"nshifts*2", false},
      {"shift_2+1", false},       {"myshift", false},      {"log(shift)", true},
      {"2 .lt. shift", true},     {"shift.gt.3", true},    {"", false},
      {"shiftx+shift", true},     {"(shift)", true},       {"shifts", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(uses_name(text, "shift"), expected) << text;
  EXPECT_FALSE(uses_name("shift", ""));
}

}  // namespace
}  // namespace quarn
