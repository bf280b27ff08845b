// System variables: defaults after start-up, read-back of assignments with
// canonical rewriting, refused values.
#include "app/language_bridge.h"

#include <gtest/gtest.h>

#include "common/interpreter_fixture.h"

#include <string>
#include <vector>

#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_settings.h"
#include "interpreter/input.h"
#include "interpreter/messages.h"
#include "calc/molecule_setup_hooks.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/impexp.h"
#include "interpreter/setcmds.h"
#include "interpreter/variables.h"

namespace quarn {
namespace {

using namespace quarndata;

class LanguageBridgeTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    install_language_hooks();  // as the program does at start-up
    nr = 0;
    inivar();
  }
  void TearDown() override {
    InterpreterTest::TearDown();
    nr = 0;
    inivar();
  }
  // Assigns a value as the assignment statement does; true when accepted.
  bool assign(std::string_view name, std::string_view value) {
    lines_.clear();
    tovrakdata::erflag = false;
    setvar(name, value);
    return !tovrakdata::erflag;
  }
  // The command unset of one variable.
  static void unset(std::string_view name) {
    Array<Str<1000>> w(1, 1);
    Array<int> len(1, 1);
    w(1) = name;
    len(1) = static_cast<int>(name.size());
    cmdset("unset", w, 1, len);
  }
  static std::string illegal(std::string_view value, std::string_view name) {
    return "*** ERROR: Illegal value \"" + std::string(value) + "\" for the variable \"" + std::string(name) + "\".";
  }
};

// Each default as the stored 64-bit value (single-precision defaults
// widened: 0.2f is 0.20000000298023224) and the variable's text.
TEST_F(LanguageBridgeTest, DefaultsAfterStartUp) {
  struct Row {
    const char* name;
    double value;
    const char* text;
  };
  const Row rows[] = {
      {"weight_distpot", wdpot, "1.0"},
      {"fra_pow", fra_pow, "6.0"},
      {"weight_fra", wfra, "0.2"},
      {"weight_hbond", whbond, "0.0"},
      {"weight_hydrophobic", whydpho, "0.0"},
      {"weight_sasa", wsasa, "0.0"},
      {"weight_upl", wupl, "1.0"},
      {"weight_lol", wlol, "1.0"},
      {"weight_vdw", wvdw, "2.0"},
      {"weight_aco", waco, "5.0"},
      {"weight_cco", wcco, "0.05"},
      {"weight_rdc", wrdc, "0.01"},
      {"weight_csa", wcsa, ""},
      {"weight_pcs", wpcs, "0.01"},
      {"weight_ide", wide, "0.1"},
      {"weight_sym", wsyd, "0.0025"},
      {"weight_gyr", wgyr, "1.0"},
      {"weight_acs", wacs, "1.0"},
      {"corr14", corr14, "0.1"},
      {"tf_asymptote", tfasym, "1.0"},
      {"tf_offset", tfoffs, "5.0"},
      {"viocap", viocap, ""},
      {"cut_upl", cut(1), "0.2"},
      {"cut_lol", cut(2), "0.2"},
      {"cut_vdw", cut(3), "0.2"},
      {"cut_aco", cut(4), "5.0"},
      {"cut_cco", cut(5), "0.5"},
      {"cut_rdc", cut(6), "5.0"},
      {"cut_pcs", cut(7), "0.5"},
      {"cut_ide", cut(8), "30.0"},
      {"cut_sym", cut(9), "0.5"},
      {"cut_gyr", cut(10), "0.5"},
      {"cut_acs", cut(11), "0.5"},
      {"cut_csa", cut(12), "5.0"},
      {"cut_fra", cut(13), "5.0"},
      {"cut_tflocal", cutloc, "0.2"},
      {"soft_upl", griddata::soft(1), "0.1"},
      {"soft_lol", griddata::soft(2), "0.1"},
      {"soft_vdw", griddata::soft(3), "0.1"},
      {"soft_aco", griddata::soft(4), "5.0"},
      {"soft_cco", griddata::soft(5), "0.5"},
      {"gridtime", griddata::gritim, "60.0"},
      {"gridpoints", griddata::gripts, ""},
  };
  const double expected[] = {
      1.0, 6.0, 0.20000000298023224, 0.0, 0.0, 0.0, 1.0, 1.0, 2.0, 5.0, 0.05000000074505806,
      0.009999999776482582, 9.999999747378752E-5, 0.009999999776482582, 0.10000000149011612,
      0.0024999999441206455, 1.0, 1.0, 0.10000000149011612, 1.0, 5.0, 1.0000000200408773E20,
      0.20000000298023224, 0.20000000298023224, 0.20000000298023224, 5.0, 0.5, 5.0, 0.5, 30.0, 0.5,
      0.5, 0.5, 5.0, 5.0, 0.20000000298023224, 0.10000000149011612, 0.10000000149011612,
      0.10000000149011612, 5.0, 0.5, 60.0, 1.0000000200408773E20};
  ASSERT_EQ(std::size(rows), std::size(expected));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].value, expected[i]) << rows[i].name;
    if (*rows[i].text) {
      EXPECT_EQ(val(rows[i].name), rows[i].text) << rows[i].name;
    }
  }
  EXPECT_EQ(val("weight_dfra"), "1.0");
  EXPECT_EQ(val("weight_csa"), "9.999999747379E-5");
  EXPECT_EQ(val("viocap"), "1.000000020041E+20");

  struct IntRow {
    const char* name;
    int value;
    int def;
  };
  const IntRow ints[] = {{"aco_type", nactyp, 1}, {"level", level, 0},     {"tf_type", modetf, 2},
                         {"vdw_power", nvpowr, 2}, {"usesvd", irsvd, 0},   {"seed", iseed, 3771},
                         {"swap", iswap, 0},       {"expand", iexpnd, 1},  {"pseudo", ipseud, 0},
                         {"vdwmode", modvdw, 2},   {"nstep", griddata::ngstep, 36}};
  for (const IntRow& r : ints) {
    EXPECT_EQ(r.value, r.def) << r.name;
    EXPECT_EQ(val(r.name), std::to_string(r.def)) << r.name;
  }

  EXPECT_EQ(nuv, 2);
  EXPECT_EQ(uplval.size(), 2);
  EXPECT_EQ(uplval(1), 2.4000000953674316);
  EXPECT_EQ(uplval(2), 5.5);
  EXPECT_EQ(val("upl_values"), "2.4,5.5");
  for (Array<double>* t : {&tolppm, &tolpik}) {
    const double tol[8] = {0.019999999552965164, 0.019999999552965164, 0.4000000059604645, 0.4000000059604645,
                           0, 0, 0, 0};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ((*t)(i), tol[i - 1]) << i;
  }
  EXPECT_EQ(val("tolerance"), "0.02,0.02,0.4,0.4");
  EXPECT_EQ(val("tolpeak"), "0.02,0.02,0.4,0.4");
  EXPECT_EQ(griddata::nfd, 0);
  EXPECT_TRUE(lines_.empty());
  EXPECT_FALSE(tovrakdata::erflag);

  // The table creates exactly these 58 variables.
  int n = 0;
  const SystemVariable* table = system_variables(n);
  ASSERT_EQ(n, 58);
  for (int i = 0; i < n; ++i) EXPECT_NE(val(table[i].name), "<none>") << table[i].name;
}

TEST_F(LanguageBridgeTest, InivarEmptiesTheMolecule) {
  nr = 5, na = 70, nd = 20, nsstr = 3;
  inivar();
  EXPECT_EQ(nr, 0);
  EXPECT_EQ(na, 0);
  EXPECT_EQ(nd, 0);
  EXPECT_EQ(nsstr, 0);
}

TEST_F(LanguageBridgeTest, NumbersAreReadAndRewritten) {
  struct Case {
    const char* name;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"weight_upl", " 2.50 ", "2.5"}, {"cut_aco", "10", "10.0"},  {"seed", " 4 2", "42"},
      {"tf_type", "5", "5"},           {"nstep", "180", "180"},    {"soft_cco", "1e-2", "0.01"},
      {"level", "-3", "-3"},           {"gridpoints", "1000", "1000.0"}, {"pseudo", "4", "4"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(assign(c.name, c.value)) << c.name;
    EXPECT_EQ(val(c.name), c.text) << c.name;
  }
  EXPECT_EQ(wupl, 2.5);
  EXPECT_EQ(cut(4), 10.0);
  EXPECT_EQ(iseed, 42);
  EXPECT_EQ(modetf, 5);
  EXPECT_EQ(griddata::ngstep, 180);
  EXPECT_EQ(griddata::soft(5), 0.01);
  EXPECT_EQ(level, -3);
  EXPECT_EQ(griddata::gripts, 1000.0);
  EXPECT_EQ(ipseud, 4);

  // An empty value keeps a real setting and shows it again.
  EXPECT_TRUE(assign("weight_vdw", ""));
  EXPECT_EQ(wvdw, 2.0);
  EXPECT_EQ(val("weight_vdw"), "2.0");
}

TEST_F(LanguageBridgeTest, RefusedValuesKeepSettingAndVariable) {
  struct Case {
    const char* name;
    const char* value;
    const char* kept;
  };
  const Case cases[] = {
      {"weight_upl", "abc", "1.0"}, {"weight_upl", "1,2", "1.0"}, {"seed", "1.5", "3771"},
      {"tf_type", "0", "2"},        {"tf_type", "6", "2"},        {"tf_type", "x", "2"},
      {"nstep", "0", "36"},         {"nstep", "181", "36"},       {"weight_dfra", "abc", "1.0"},
      {"vdwmode", "two", "2"},
      {"vdw_power", "0", "2"},      {"vdw_power", "-2", "2"},     {"tf_asymptote", "0", "1.0"},
      {"tf_asymptote", "-1", "1.0"}, {"tf_offset", "-0.5", "5.0"},
      {"pseudo", "5", "0"},         {"pseudo", "-1", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(assign(c.name, c.value)) << c.name << " " << c.value;
    EXPECT_EQ(lines_, std::vector<std::string>{illegal(c.value, c.name)});
    EXPECT_EQ(val(c.name), c.kept) << c.name;
  }
  EXPECT_EQ(wupl, 1.0);
  EXPECT_EQ(iseed, 3771);
  EXPECT_EQ(modetf, 2);
  EXPECT_EQ(griddata::ngstep, 36);
  EXPECT_EQ(modvdw, 2);
  EXPECT_EQ(nvpowr, 2);
  EXPECT_EQ(tfasym, 1.0);
  EXPECT_EQ(tfoffs, 5.0);
  EXPECT_EQ(ipseud, 0);
}

TEST_F(LanguageBridgeTest, ElementAndSubstringAssignments) {
  // They reach the bridge with the variable's whole new value.
  ASSERT_TRUE(assign("seed", "47"));
  EXPECT_TRUE(assign("seed(2:2)", "1"));
  EXPECT_EQ(iseed, 41);
  EXPECT_FALSE(assign("seed(2)", "1"));  // a list of two items
  EXPECT_EQ(val("seed"), "41");
  EXPECT_EQ(iseed, 41);
}

TEST_F(LanguageBridgeTest, ToleranceLists) {
  EXPECT_TRUE(assign("tolerance", "0.03,0.03"));
  EXPECT_EQ(val("tolerance"), "0.03,0.03,0.4,0.4,0.0,0.0,0.0,0.0");
  EXPECT_EQ(tolppm(1), 0.03);
  EXPECT_EQ(tolppm(2), 0.03);
  EXPECT_EQ(tolppm(3), 0.4000000059604645);
  EXPECT_EQ(tolpik(1), 0.019999999552965164);

  EXPECT_TRUE(assign("tolpeak", "1,2,3,4,5,6,7,8"));
  EXPECT_EQ(val("tolpeak"), "1.0,2.0,3.0,4.0,5.0,6.0,7.0,8.0");
  EXPECT_EQ(tolpik(8), 8.0);

  for (const char* bad : {"1,2,3,4,5,6,7,8,9", "0.1,x"}) {
    EXPECT_FALSE(assign("tolerance", bad));
    EXPECT_EQ(lines_, std::vector<std::string>{illegal(bad, "tolerance")});
    EXPECT_EQ(val("tolerance"), "0.03,0.03,0.4,0.4,0.0,0.0,0.0,0.0");
    EXPECT_EQ(tolppm(1), 0.03);
  }
}

TEST_F(LanguageBridgeTest, UpperLimitValues) {
  EXPECT_TRUE(assign("upl_values", "2.0, 4.0,6"));
  EXPECT_EQ(nuv, 3);
  ASSERT_EQ(uplval.size(), 3);
  EXPECT_EQ(uplval(1), 2.0);
  EXPECT_EQ(uplval(2), 4.0);
  EXPECT_EQ(uplval(3), 6.0);
  EXPECT_EQ(val("upl_values"), "2.0,4.0,6.0");

  EXPECT_TRUE(assign("upl_values", "3.5"));
  EXPECT_EQ(nuv, 1);
  EXPECT_EQ(uplval.size(), 1);
  EXPECT_EQ(val("upl_values"), "3.5");

  // Equal neighbours are in order.
  EXPECT_TRUE(assign("upl_values", "2.5,2.5,5.0"));
  EXPECT_EQ(nuv, 3);
  EXPECT_TRUE(assign("upl_values", "3.5"));

  // Unreadable and empty lists, a value below the one before and a first
  // value of 0 or below are refused; count and values stay.
  for (const char* bad : {"2.0,x,6.0", "", "5.5,2.4", "2.0,4.0,3.0", "0.0,5.5", "-1.0"}) {
    EXPECT_FALSE(assign("upl_values", bad));
    EXPECT_EQ(lines_, std::vector<std::string>{illegal(bad, "upl_values")});
    EXPECT_EQ(nuv, 1);
    EXPECT_EQ(uplval(1), 3.5);
    EXPECT_EQ(val("upl_values"), "3.5");
  }
}

// A list whose text would not fit into the variable (1000 characters) is
// refused: the variable would show fewer values than the setting.
TEST_F(LanguageBridgeTest, UpperLimitValuesThatDoNotFit) {
  Array<double> v(1, 199);
  for (int i = 1; i <= 199; ++i) v(i) = i;
  std::string text;
  for (int i = 1; i <= 199; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  ASSERT_GT(listr(v, 199).size(), 1000u);  // 1.0,2.0,...,199.0
  ASSERT_LT(text.size(), 1000u);
  EXPECT_FALSE(assign("upl_values", text));
  EXPECT_EQ(nuv, 2);
  EXPECT_EQ(val("upl_values"), "2.4,5.5");
  // 100 values fit.
  text.clear();
  for (int i = 1; i <= 100; ++i) text += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_TRUE(assign("upl_values", text));
  EXPECT_EQ(nuv, 100);
  EXPECT_EQ(uplval(100), 100.0);
}

// A macro's local variable of a system variable's name sets the setting
// while the macro runs; when its level ends, or unset removes it, the
// setting follows the variable seen again.
TEST_F(LanguageBridgeTest, SettingsFollowTheVisibleVariable) {
  EXPECT_TRUE(assign("weight_upl", "3.0"));
  vardata::iunit = 11;
  vardata::nlvar(11) = vardata::nvar + 1;
  addvar("nparam", "0");
  addvar("weight_vdw", "NULL");
  addvar("weight_upl", "NULL");
  addvar("seed", "NULL");
  EXPECT_TRUE(assign("weight_vdw", "0.0"));
  EXPECT_TRUE(assign("weight_upl", "0.5"));
  EXPECT_EQ(wvdw, 0.0);
  EXPECT_EQ(wupl, 0.5);
  impi("seed", 17);  // as randomize exports its seed: into the local
  iseed = 17;
  unset("weight_upl");
  EXPECT_EQ(wupl, 3.0);
  EXPECT_EQ(wvdw, 0.0);
  // An error that ends the macro is kept.
  tovrakdata::erflag = true;
  macpop(10);
  EXPECT_TRUE(tovrakdata::erflag);
  tovrakdata::erflag = false;
  EXPECT_EQ(vardata::iunit, 10);
  EXPECT_EQ(wvdw, 2.0);
  EXPECT_EQ(val("weight_vdw"), "2.0");
  EXPECT_EQ(iseed, 3771);
  EXPECT_EQ(wupl, 3.0);
  EXPECT_TRUE(lines_.empty());
  // A removed global variable leaves its setting as it was.
  unset("weight_upl");
  EXPECT_EQ(val("weight_upl"), "<none>");
  EXPECT_EQ(wupl, 3.0);
}

TEST_F(LanguageBridgeTest, ShownValueGivenBackKeepsTheSetting) {
  // Defaults of single precision show fewer digits than they hold: a
  // macro that saves and restores them, or a local copy that ends (also
  // by an error), must not round them to the shown text.
  const std::string shown = val("weight_rdc");
  EXPECT_EQ(shown, "0.01");
  EXPECT_TRUE(assign("weight_rdc", shown));
  EXPECT_EQ(wrdc, widen(0.01f));
  EXPECT_TRUE(assign("tolerance", val("tolerance")));
  EXPECT_EQ(tolppm(1), widen(0.02f));
  EXPECT_EQ(tolppm(3), widen(0.4f));

  vardata::iunit = 11;
  vardata::nlvar(11) = vardata::nvar + 1;
  addvar("nparam", "0");
  addvar("weight_cco", "NULL");
  EXPECT_TRUE(assign("weight_cco", "5.0"));
  EXPECT_EQ(wcco, 5.0);
  tovrakdata::erflag = true;
  macpop(10);
  tovrakdata::erflag = false;
  EXPECT_EQ(wcco, widen(0.05f));

  // Another value is taken as it is written.
  EXPECT_TRUE(assign("weight_rdc", "0.02"));
  EXPECT_EQ(wrdc, 0.02);
}

TEST_F(LanguageBridgeTest, ImportedValueOfTheShownTextIsGivenBack) {
  // The residue library sets corr14 to 0.10 and imports it: the text is
  // the default's, the value not. Given back later, the text stands for
  // the library's value, not for the default of single precision.
  corr14 = 0.1;
  impr("corr14", corr14);
  EXPECT_EQ(val("corr14"), "0.1");
  EXPECT_EQ(corr14, 0.1);
  EXPECT_TRUE(assign("corr14", "0.5"));
  EXPECT_TRUE(assign("corr14", "0.1"));
  EXPECT_EQ(corr14, 0.1);
  // A local copy that ends gives it back as well.
  vardata::iunit = 11;
  vardata::nlvar(11) = vardata::nvar + 1;
  addvar("nparam", "0");
  addvar("corr14", "NULL");
  EXPECT_TRUE(assign("corr14", "0.3"));
  macpop(10);
  EXPECT_EQ(corr14, 0.1);
  // Another text of the setting leaves the record alone.
  EXPECT_TRUE(assign("weight_rdc", "0.02"));
  EXPECT_TRUE(assign("weight_rdc", "0.01"));
  EXPECT_EQ(wrdc, widen(0.01f));
}

TEST_F(LanguageBridgeTest, ToleranceEntriesGivenBackAsShownKeepTheirDigits) {
  // A macro's local copy changes one entry; when it ends, the list shown
  // before comes back and must not round the others to their text.
  EXPECT_TRUE(assign("tolerance", "0.03,0.03"));
  EXPECT_EQ(val("tolerance"), "0.03,0.03,0.4,0.4,0.0,0.0,0.0,0.0");
  vardata::iunit = 11;
  vardata::nlvar(11) = vardata::nvar + 1;
  addvar("nparam", "0");
  addvar("tolerance", "NULL");
  EXPECT_TRUE(assign("tolerance", "0.5"));
  EXPECT_EQ(tolppm(1), 0.5);
  tovrakdata::erflag = true;  // the macro ends by an error
  macpop(10);
  tovrakdata::erflag = false;
  EXPECT_EQ(tolppm(1), 0.03);
  EXPECT_EQ(tolppm(2), 0.03);
  EXPECT_EQ(tolppm(3), widen(0.4f));
  EXPECT_EQ(tolppm(4), widen(0.4f));
  // Entries written otherwise are read as written.
  EXPECT_TRUE(assign("tolerance", "0.03,0.03,0.40,0.4"));
  EXPECT_EQ(tolppm(3), 0.4);
  EXPECT_EQ(tolppm(4), widen(0.4f));
  EXPECT_EQ(val("tolerance"), "0.03,0.03,0.4,0.4,0.0,0.0,0.0,0.0");
}

TEST_F(LanguageBridgeTest, VariablesWithoutSetting) {
  // weight_dfra is read and discarded.
  EXPECT_TRUE(assign("weight_dfra", "3"));
  EXPECT_EQ(val("weight_dfra"), "3.0");
  EXPECT_TRUE(lines_.empty());
}

TEST_F(LanguageBridgeTest, FragmentCutOffReachesItsSetting) {
  // The violation listing of fragment groups reads cut(13).
  EXPECT_TRUE(assign("cut_fra", "20"));
  EXPECT_EQ(cut(13), 20.0);
  EXPECT_FALSE(assign("cut_fra", "abc"));
  EXPECT_EQ(cut(13), 20.0);
  EXPECT_EQ(val("cut_fra"), "20.0");
}

int setups = 0;

TEST_F(LanguageBridgeTest, SetUpsOnlyWithAMolecule) {
  const auto saved = molecule_setup_hooks.vdwatm;
  molecule_setup_hooks.vdwatm = [] { ++setups; };
  setups = 0;
  // Without residues vdwmode and corr14 only store their values.
  EXPECT_TRUE(assign("vdwmode", "1"));
  EXPECT_EQ(modvdw, 1);
  EXPECT_TRUE(assign("corr14", "0.3"));
  EXPECT_EQ(corr14, 0.3);
  EXPECT_EQ(setups, 0);
  // With residues both re-run the set-up; other settings and refused
  // values do not. (No atoms: the set-up then finds no pairs of an
  // earlier test's molecule either.)
  nr = 3;
  na = 0;
  nsvw = nsvw0 = 0;
  ndco = 0;
  EXPECT_TRUE(assign("vdwmode", "2"));
  EXPECT_TRUE(assign("corr14", "0.1"));
  EXPECT_EQ(setups, 2);
  EXPECT_TRUE(assign("weight_vdw", "3"));
  EXPECT_FALSE(assign("vdwmode", "x"));
  EXPECT_EQ(setups, 2);
  EXPECT_EQ(modvdw, 2);
  molecule_setup_hooks.vdwatm = saved;
}

TEST_F(LanguageBridgeTest, OtherNamesAreLeftAlone) {
  Str<1000> value = " 12 ";
  expsys("seedling", value);
  expsys("Seed", value);
  EXPECT_FALSE(tovrakdata::erflag);
  EXPECT_EQ(value.str(), " 12");
  EXPECT_EQ(iseed, 3771);
  EXPECT_TRUE(assign("myvar", "abc"));
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace quarn
