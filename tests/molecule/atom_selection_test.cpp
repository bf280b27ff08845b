// The atom and dihedral-angle selection language on a small peptide. Every
// expected set is computed from the molecule's names, residues and element
// codes, not through the language.
#include "molecule/atom_selection.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "data/selectdata.h"
#include "selection_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

using Pred = std::function<bool(int)>;

// Checks the selection language by running texts through select() and comparing the flags with
// predicates or hand counts taken directly from the molecule tables. The peptide is built once for
// the suite and lives in global tables shared by the tests, so values written there remain until
// something resets them. eval() is the common path: mode 1 flags atoms and mode 2 flags dihedral
// angles, with syntax errors coming back through a reference. atoms() adds the demand that the
// text is valid, and count() and expect_set() then judge the flags.
class AtomSelectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { built_ = selection_test::build_peptide(); }
  void SetUp() override {
    // A failed build stops here, before the test body can index tables that were never filled.
    ASSERT_TRUE(built_);
    tovrakdata::erflag = false;
    delsel("", 0);
  }
  void TearDown() override { tovrakdata::erflag = false; }

  // Evaluates text in the mode; the error state is returned in err.
  static Array<bool> eval(const std::string& text, int mode, bool& err) {
    // Sized by atoms in mode 1 and by angles otherwise, with at least one element even if the
    // molecule has none.
    Array<bool> f(1, std::max(mode == 1 ? q::na : q::nd, 1));
    select(text, f, mode, err);
    return f;
  }
  static Array<bool> atoms(const std::string& text) {
    // Starts as true, so select() has to clear it actively; an untouched flag would fail the check
    // below.
    bool err = true;
    Array<bool> f = eval(text, 1, err);
    EXPECT_FALSE(err) << text;
    return f;
  }
  static int count(const Array<bool>& f, int n) {
    int c = 0;
    for (int i = 1; i <= n; ++i) c += f(i) ? 1 : 0;
    return c;
  }
  // Compares the flags with the predicate; reports the first difference.
  static void expect_set(const std::string& text, const Array<bool>& f, int n, const Pred& p) {
    // Stops at the first mismatch, so one wrong text does not produce a failure for every atom.
    for (int i = 1; i <= n; ++i) {
      if (f(i) != p(i)) {
        ADD_FAILURE() << text << ": item " << i << " flagged " << f(i);
        return;
      }
    }
  }
  // An exact comparison without wildcards, which keeps the expected sets independent of the
  // language under test.
  static bool name(int a, const char* s) { return q::anam(a) == s; }
  static bool res(int a, int lo, int hi) { return q::iar(a) >= lo && q::iar(a) <= hi; }

  static inline bool built_ = false;
};

// Adjacent names unite, a residue range narrows what stands before it, and + starts a new term. "H
// + CA - 2..11" takes 12 H and 12 CA atoms, then removes residues 2 to 11, leaving 4 atoms. Case
// matters for atom names, so "ha" finds nothing, while "@first" works like "@FIRST". The dot in
// "H.12" separates name and residue, but "H.1..3" is taken whole as a name and matches no atom. A
// reversed residue range such as "8..5" is empty, not an error.
TEST_F(AtomSelectionTest, AtomSetsCombineLeftToRight) {
  const struct {
    const char* text;
    Pred expected;
  } cases[] = {
      {"", [](int) { return true; }},
      {"*", [](int) { return true; }},
      {"+", [](int) { return true; }},
      {"=", [](int) { return true; }},
      {"-", [](int) { return false; }},
      {"/", [](int) { return false; }},
      {"!", [](int) { return false; }},
      {"CA 1..10 + HA", [](int a) { return (name(a, "CA") && res(a, 1, 10)) || name(a, "HA"); }},
      {"CA HA 1..10", [](int a) { return (name(a, "CA") || name(a, "HA")) && res(a, 1, 10); }},
      {"! H", [](int a) { return !name(a, "H"); }},
      {"H + CA - 2..11", [](int a) { return (name(a, "H") || name(a, "CA")) && !res(a, 2, 11); }},
      {"H / 3..4", [](int a) { return name(a, "H") && res(a, 3, 4); }},
      {"H.12", [](int a) { return name(a, "H") && res(a, 12, 12); }},
      {"H 12", [](int a) { return name(a, "H") && res(a, 12, 12); }},
      {"H + 12", [](int a) { return name(a, "H") || res(a, 12, 12); }},
      {"H.1..3", [](int a) { return name(a, "H.1..3"); }},
      {"HB?", [](int a) { return q::anam(a).str().size() == 3 && q::anam(a).str().rfind("HB", 0) == 0; }},
      {"HA*", [](int a) { return q::anam(a).str().rfind("HA", 0) == 0; }},
      {"ha", [](int) { return false; }},
      {"5..8,12", [](int a) { return res(a, 5, 8) || res(a, 12, 12); }},
      {"8..5", [](int) { return false; }},
      {"..3", [](int a) { return res(a, 1, 3); }},
      {"10..", [](int a) { return res(a, 10, 12); }},
      {"4-6", [](int a) { return res(a, 4, 6); }},
      {"5,*", [](int) { return true; }},
      {"@PHE", [](int a) { return q::rnam(q::iar(a)) == "PHE"; }},
      {"@~G*", [](int a) { return q::rnam(q::iar(a)) == "GLY"; }},
      {"@FIRST", [](int a) { return res(a, 1, 1); }},
      {"@first + @last", [](int a) { return res(a, 1, 1) || res(a, 12, 12); }},
      {"HYDROGEN", [](int a) { return q::iael(a) == 1; }},
      {"PSEUDO", [](int a) { return q::iael(a) == 0; }},
      {"HEAVY", [](int a) { return q::iael(a) >= 2 && q::iael(a) <= 199; }},
      {"HEAVY - BACKBONE",
       [](int a) {
         // HEAVY covers element codes 2 to 199, leaving out hydrogens (1) and pseudo atoms (0).
         // BACKBONE means only N, CA and C, so the carbonyl oxygen stays in the result.
         return q::iael(a) >= 2 && q::iael(a) <= 199 && !name(a, "N") && !name(a, "CA") && !name(a, "C");
       }},
      {"BACKBONE", [](int a) { return name(a, "N") || name(a, "CA") || name(a, "C"); }},
      {"CH3GROUP",
       [](int a) {
         // The group consists of the carbon, its three protons and the pseudo atom QB, and alanine
         // is the only residue here that has one.
         return q::rnam(q::iar(a)) == "ALA" && (name(a, "CB") || name(a, "HB1") || name(a, "HB2") ||
                                                name(a, "HB3") || name(a, "QB"));
       }},
      {"METHYL 1..4",
       [](int a) {
         return res(a, 1, 4) && q::rnam(q::iar(a)) == "ALA" &&
                (name(a, "CB") || name(a, "HB1") || name(a, "HB2") || name(a, "HB3") || name(a, "QB"));
       }},
      {"~QB 1", [](int a) { return name(a, "QB") && res(a, 1, 1); }},
      {"QB PSEUDO", [](int a) { return q::iael(a) == 0; }},
      {"&H_AMI", [](int a) { return name(a, "H"); }},
      {"&C_ARO",
       [](int a) {
         // These are the six ring carbons of phenylalanine, listed by name.
         return name(a, "CG") || name(a, "CD1") || name(a, "CD2") || name(a, "CE1") ||
                name(a, "CE2") || name(a, "CZ");
       }},
      {"OXYGEN", [](int a) { return q::iael(a) == 8; }},
      {"O1ATOM", [](int a) { return q::iael(a) == 8; }},
      {"XATOM", [](int) { return true; }},
      {"ClATOM", [](int) { return false; }},
  };
  // atoms() also checks that each text is accepted, so the entries with an empty result must be
  // valid selections too.
  for (const auto& c : cases) {
    const Array<bool> f = atoms(c.text);
    expect_set(c.text, f, q::na, c.expected);
  }
}

TEST_F(AtomSelectionTest, NamesAndClassesAgreeWithHandCounts) {
  // Residue-by-residue counts from the library: H is on every residue.
  EXPECT_EQ(count(atoms("H"), q::na), 12);
  // CHI1 names a dihedral angle. In atom mode it is simply a name that no atom has, giving an
  // empty set without an error.
  EXPECT_EQ(count(atoms("CHI1"), q::na), 0);
  // Methyl protons of the seven alanines: 3 each.
  EXPECT_EQ(count(atoms("HB1 HB2 HB3 @ALA"), q::na), 21);
  // The residue list selects 5 residues.
  const Array<bool> f = atoms("5..8,12");
  // Collects residue numbers instead of counting atoms, because residues differ in size: 5, 6, 7,
  // 8 and 12 make five.
  std::set<int> residues;
  for (int a = 1; a <= q::na; ++a)
    if (f(a)) residues.insert(q::iar(a));
  EXPECT_EQ(residues.size(), 5u);
  // Synonyms give the same flags as their standard forms.
  const std::pair<const char*, const char*> same[] = {
      {"HYDROGEN", "HATOM"}, {"METHYLENE", "CH2GROUP"}, {"CARBONYL", "COGROUP"}, {"SULFUR", "SATOM"}};
  for (const auto& [a, b] : same) {
    const Array<bool> fa = atoms(a), fb = atoms(b);
    for (int i = 1; i <= q::na; ++i) ASSERT_EQ(fa(i), fb(i)) << a << " atom " << i;
  }
  // Methylene groups: glycine CA with HA2/HA3/QA, PHE CB with HB2/HB3/QB.
  EXPECT_EQ(count(atoms("CH2GROUP"), q::na), 3 * 4 + 2 * 4);
}

// Gives two atoms a shift and a tolerance by hand, H of residue 12 (8.2, 0.02) and HA of residue 3
// (4.5, 0.2), so that each filter has a known answer among otherwise unassigned atoms.
TEST_F(AtomSelectionTest, ShiftFilters) {
  const int h = 1;
  int hn12 = 0, ha3 = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (name(a, "H") && res(a, 12, 12)) hn12 = a;
    if (name(a, "HA") && res(a, 3, 3)) ha3 = a;
  }
  // Both searches must have succeeded, since 0 would be used as an atom index in the writes below.
  ASSERT_GT(hn12, 0);
  ASSERT_GT(ha3, 0);
  ASSERT_TRUE(q::iprot.allocated());
  q::iprot(hn12, 1) = h;
  q::shift(hn12, 1) = 8.2;
  q::dshift(hn12, 1) = 0.02;
  q::iprot(ha3, 1) = 2;
  q::shift(ha3, 1) = 4.5;
  q::dshift(ha3, 1) = 0.2;
  EXPECT_EQ(count(atoms("shift=7.5..9.0"), q::na), 1);
  EXPECT_TRUE(atoms("shift=7.5..9.0")(hn12));
  // The star accepts any value but still requires an assigned shift, so it finds two atoms and not
  // the whole molecule.
  EXPECT_EQ(count(atoms("shift=*"), q::na), 2);
  // The filter narrows the names before it: H of residue 12 is at 8.2, and the atom at 4.5 is an
  // HA, so nothing remains.
  EXPECT_EQ(count(atoms("H shift=4..5"), q::na), 0);
  EXPECT_TRUE(atoms("tolerance=0.1..")(ha3));
  // A single value with a decimal point reads the same first or after a
  // name; the point does not split the word as it splits H.12.
  q::dshift(ha3, 1) = 0.25;
  // 4.5 and 0.25 are exact in binary, so rounding cannot decide whether a single value matches.
  for (const char* text : {"shift=4.5", "HA shift=4.5", "tolerance=0.25", "HA tolerance=0.25"}) {
    const Array<bool> f = atoms(text);
    EXPECT_EQ(count(f, q::na), 1) << text;
    EXPECT_TRUE(f(ha3)) << text;
  }
  EXPECT_EQ(count(atoms("ASSIGNED"), q::na), 2);
  EXPECT_EQ(count(atoms("ASSIGNED - H"), q::na), 1);
  // A reversed shift range is an error, unlike the reversed residue range "8..5", which selects
  // nothing. A bound that is no number and a second ".." are rejected as well.
  for (const char* bad : {"shift=9.0..7.5", "tolerance=x..", "shift=1..2..3"}) {
    bool err = false;
    eval(bad, 1, err);
    EXPECT_TRUE(err) << bad;
  }
  // The peptide outlives this test, so the assignments made above must not remain for later tests
  // that select by shift.
  q::iprot(hn12, 1) = -999999;
  q::iprot(ha3, 1) = -999999;
}

// A saved selection is used by its name like any other word: "core" gives 3 CA atoms, and "core +
// H 1" adds one more. Once deleted, the word selects nothing and raises no error.
TEST_F(AtomSelectionTest, SavedSelectionsAndLongNames) {
  Array<bool> core = atoms("CA 2..4");
  savsel("core", core, 1);
  EXPECT_EQ(count(atoms("core"), q::na), 3);
  EXPECT_EQ(count(atoms("core + H 1"), q::na), 4);
  delsel("core", 1);
  EXPECT_EQ(count(atoms("core"), q::na), 0);
  // A name longer than the stored length is never a saved selection.
  const std::string longname = "abcdefghijklmnopqrstuvwxy";
  savsel(longname, core, 1);
  EXPECT_EQ(count(atoms(longname), q::na), 0);
}

TEST_F(AtomSelectionTest, LongTextsKeepTheirTailOrFail) {
  // The loop ends at 701 characters, and "12" makes 703. The last residue appears only in this
  // tail, so a text cut short would lose CA of residue 12.
  std::string text = "CA ";
  while (text.size() < 700) text += "1,";
  text += "12";
  const Array<bool> f = atoms(text);
  expect_set("long list", f, q::na, [](int a) { return name(a, "CA") && (res(a, 1, 1) || res(a, 12, 12)); });
  bool err = false;
  eval("H " + std::string(1000, '1'), 1, err);
  // More than a thousand significant characters must give an error and not a silently shortened
  // selection.
  EXPECT_TRUE(err);
  // Trailing blanks do not count towards the length.
  eval("H" + std::string(1500, ' '), 1, err);
  // err is still true from the previous call, so this also shows that select() clears it on
  // success.
  EXPECT_FALSE(err);
}

// random= keeps a fraction of the atoms selected so far, as an exact number and not on average: 12
// H atoms give 6 at 0.5, 3 at 0.25 and all 12 at 1.0. The draw depends on the global iseed, which
// is saved first so that it can be repeated.
TEST_F(AtomSelectionTest, RandomSubsets) {
  const std::int32_t seed0 = q::iseed;
  const Array<bool> f = atoms("H random=0.5");
  EXPECT_EQ(count(f, q::na), 6);
  for (int a = 1; a <= q::na; ++a)
    if (f(a)) {
      EXPECT_TRUE(name(a, "H"));
    }
  // Drawing must move the seed on, otherwise the next random selection would repeat this one.
  EXPECT_NE(q::iseed, -std::abs(seed0));
  // The same seed draws the same subset.
  q::iseed = seed0;
  const Array<bool> g = atoms("H random=0.5");
  for (int a = 1; a <= q::na; ++a) EXPECT_EQ(f(a), g(a));
  EXPECT_EQ(count(atoms("H random=0.25"), q::na), 3);
  EXPECT_EQ(count(atoms("H random=1.0"), q::na), 12);
  // After a residue range without a name, random= selects nothing.
  EXPECT_EQ(count(atoms("1..10 random=0.5"), q::na), 0);
  // With another term after it, random=0.5 does not thin the set: all 12 H atoms stay and 12 CA
  // atoms join them, making 24 and not 6 + 12 = 18.
  EXPECT_EQ(count(atoms("H random=0.5 + CA"), q::na), 12 + 12);
  bool err = false;
  eval("H random=(", 1, err);
  EXPECT_TRUE(err);
}

// The same language in mode 2, where names are angle names and the residue is the one an angle
// belongs to. "CHI1 1..5" finds only residue 3, the one PHE in that range. Atom classes such as
// BACKBONE are accepted but match no angle.
TEST_F(AtomSelectionTest, AngleSelections) {
  auto angles = [](const std::string& text) {
    bool err = true;
    Array<bool> f = eval(text, 2, err);
    EXPECT_FALSE(err) << text;
    return f;
  };
  // Exact comparison with the angle tables, the counterpart of name() and res() for atoms.
  auto dname = [](int j, const char* s) { return q::dnam(j) == s; };
  auto dres = [](int j, int lo, int hi) { return q::idr(j) >= lo && q::idr(j) <= hi; };
  const struct {
    const char* text;
    Pred expected;
  } cases[] = {
      {"PHI", [&](int j) { return dname(j, "PHI"); }},
      {"PHI 2..4", [&](int j) { return dname(j, "PHI") && dres(j, 2, 4); }},
      {"PHI PSI 3", [&](int j) { return (dname(j, "PHI") || dname(j, "PSI")) && dres(j, 3, 3); }},
      {"CHI1", [&](int j) { return dname(j, "CHI1"); }},
      {"CHI1 1..5", [&](int j) { return dname(j, "CHI1") && dres(j, 3, 3); }},
      {"CHI* @PHE", [&](int j) { return q::rnam(q::idr(j)) == "PHE" && q::dnam(j).str().rfind("CHI", 0) == 0; }},
      {"* - PSI", [&](int j) { return !dname(j, "PSI"); }},
      {"BB", [](int) { return false; }},
      {"BACKBONE", [](int) { return false; }},
      {"&OMEGA", [&](int j) { return dname(j, "OMEGA"); }},
      {"@LAST", [&](int j) { return dres(j, 12, 12); }},
  };
  for (const auto& c : cases) expect_set(c.text, angles(c.text), q::nd, c.expected);
  // Hand counts: PHI and PSI in all 12 residues, CHI1 and CHI2 in the two
  // PHE, OMEGA in residues 2..12.
  EXPECT_EQ(count(angles("PHI"), q::nd), 12);
  EXPECT_EQ(count(angles("CHI1"), q::nd), 2);
  // The terms are PHI, PSI, CHI1, CHI2 and OMEGA, 39 in all, which must equal the number of angles
  // in the molecule.
  EXPECT_EQ(count(angles("*"), q::nd), 12 + 12 + 2 + 2 + 11);
  EXPECT_EQ(q::nd, 39);
  // Every angle of the peptide is defined by heavy atoms except the first
  // PHI and the last PSI, whose outer atoms lie outside the molecule.
  EXPECT_EQ(count(angles("HEAVY"), q::nd), q::nd - 2);
}

// Symbols are case-sensitive, so "Cl" gives 17 but "CL" is unknown, and a trailing blank as in "N
// " is ignored. X has its own result, -1, distinct from the -2 for text that is no element.
TEST(ElementNumber, Table) {
  const std::pair<const char*, int> cases[] = {
      {"X", -1}, {"H", 1}, {"C", 6}, {"N ", 7}, {"Cl", 17}, {"CL", -2}, {"Ds", 110}, {"", -2}, {"Xx", -2}};
  for (const auto& [s, e] : cases) EXPECT_EQ(ielnum(s), e) << s;
}

}  // namespace
}  // namespace quarn
