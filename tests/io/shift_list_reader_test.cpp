// Reading XEASY, NMR-STAR and NMRView chemical-shift lists into the shift
// lists of the central data.
#include "io/shift_list_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/interpreter_fixture.h"
#include "common/test_data.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "molecule/lookup.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;

class ShiftListReader : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    make("ALA 1\nVAL\nLEU\nGLY\n");
  }
  void TearDown() override {
    q::npkl = 0;
    q::ncu = 0;
    InterpreterTest::TearDown();
  }

  void make(const std::string& seq) {
    writertest::make_molecule(seq);
    q::npkl = 1;
    alopkl();
    lines_.clear();
  }

  int read(const std::string& text, int kind = kShiftXeasy, int mode = 0, bool add = false,
           double deviation = 1.0e10, bool multiple = false, bool index = false) {
    std::istringstream in(text);
    int count = -1;
    getpro(in, kind, add, deviation, mode, 1, multiple, index, count);
    return count;
  }

  static int atom(int r, const std::string& name) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }

  int said(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines_)
      if (l.find(part) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(ShiftListReader, XeasyLinesFillTheList) {
  const int n = read("# a proton list\n"
                     "   1  4.210 0.020 HA      1\n"
                     "   2 52.500 0.300 CA      1   # comment\n"
                     "\n"
                     "   3  8.100 0.000 H       2\n");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(n, 3);
  const int ha = atom(1, "HA");
  EXPECT_EQ(q::iprot(ha, 1), 1);
  EXPECT_DOUBLE_EQ(q::shift(ha, 1), 4.21);
  EXPECT_DOUBLE_EQ(q::dshift(ha, 1), 0.02);
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "CA"), 1), 52.5);
  EXPECT_EQ(q::iprot(atom(2, "H"), 1), 3);
  // Atoms not in the file have no entry.
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), -999999);
  EXPECT_EQ(q::shift(atom(2, "HA"), 1), 999.0);
}

// A line of four words breaks the rules: the mode decides between stopping,
// a warning and silence; the lines after it are read unless stopped.
TEST_F(ShiftListReader, BadLineFollowsTheMode) {
  const std::string text = "1 4.21 0.02 HA 1\n2 4.30 0.02 HA\n3 x 0.02 H 2\n4 8.1 0.0 H 3\n";
  struct Case {
    int mode;
    bool error;
    int count;
    int messages;
  };
  for (const Case& c : {Case{0, true, 1, 1}, Case{1, false, 2, 2}, Case{2, false, 2, 0}}) {
    SCOPED_TRACE(c.mode);
    tovrakdata::erflag = false;
    lines_.clear();
    const int n = read(text, kShiftXeasy, c.mode);
    EXPECT_EQ(haverr(), c.error);
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(said("Cannot read line "), c.messages);
    if (c.mode == 0) {
      EXPECT_EQ(lines_.at(0), "*** ERROR: Cannot read line 2:");
    }
    EXPECT_EQ(q::iprot(atom(3, "H"), 1) > 0, c.mode != 0);
  }
}

// An unknown atom follows the mode; a shift of 999 is an unassigned entry
// whose names are looked up without messages and which is not counted.
TEST_F(ShiftListReader, UnknownNamesAndUnassignedShifts) {
  const std::string text = "1 4.21 0.02 HA 1\n2 999.000 0.0 HA 2\n3 999.0 0.0 XX 2\n4 4.0 0.02 XX 3\n"
                           "5 3.9 0.02 HA 3\n";
  EXPECT_EQ(read(text, kShiftXeasy, 1), 2);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), -2);
  EXPECT_EQ(q::shift(atom(2, "HA"), 1), 999.0);
  EXPECT_EQ(said("Illegal atom name"), 1);  // only XX of residue 3
  EXPECT_EQ(q::iprot(atom(3, "HA"), 1), 5);

  lines_.clear();
  EXPECT_EQ(read(text, kShiftXeasy, 0), 1);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(said("Illegal atom name \"XX\""), 1);
  EXPECT_EQ(q::iprot(atom(3, "HA"), 1), -999999);  // the reading stopped
}

// Entry number 0 would hold a shift as no entry: refused by the mode, while
// an unassigned shift numbered 0 is still passed over as no entry.
TEST_F(ShiftListReader, EntryNumberZeroHoldsNoShift) {
  const std::string text = "1 4.21 0.02 HA 1\n0 8.10 0.02 H 2\n0 999.0 0.0 HA 2\n4 8.0 0.0 H 3\n";
  struct Case {
    int mode;
    bool error;
    int count;
    int messages;
  };
  for (const Case& c : {Case{0, true, 1, 1}, Case{1, false, 2, 1}, Case{2, false, 2, 0}}) {
    SCOPED_TRACE(c.mode);
    tovrakdata::erflag = false;
    lines_.clear();
    EXPECT_EQ(read(text, kShiftXeasy, c.mode), c.count);
    EXPECT_EQ(haverr(), c.error);
    EXPECT_EQ(said("cannot hold a shift (0 marks no entry)."), c.messages);
    EXPECT_EQ(q::iprot(atom(2, "H"), 1), -999999);
    EXPECT_EQ(q::iprot(atom(3, "H"), 1) > 0, c.mode != 0);
  }
}

TEST_F(ShiftListReader, AtomTwiceInTheList) {
  const std::string text = "1 4.21 0.02 HA 1\n2 4.50 0.02 HA 1\n3 999.0 0 HA 1\n";
  read(text, kShiftXeasy, 1);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(said("*** WARNING: Atom HA of ALA 1 occurs twice in the proton list."), 1);
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_EQ(q::iprot(atom(1, "HA"), 1), 1);

  // Error mode: the error is reported, the later value replaces the first.
  lines_.clear();
  read(text, kShiftXeasy, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(said("*** ERROR: Atom HA of ALA 1 occurs twice in the proton list."), 1);
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.5);
  EXPECT_EQ(q::iprot(atom(1, "HA"), 1), 2);
}

// Members of a pseudo atom that share one entry number hand their shift to
// it; members with entries of their own keep them.
TEST_F(ShiftListReader, PseudoAtomTakesSharedEntry) {
  read("7 1.40 0.02 HB1 1\n7 1.40 0.02 HB2 1\n7 1.40 0.02 HB3 1\n"
       "8 1.70 0.02 HB2 3\n9 1.80 0.02 HB3 3\n");
  ASSERT_FALSE(haverr());
  const int qb = atom(1, "QB");
  EXPECT_EQ(q::iprot(qb, 1), 7);
  EXPECT_DOUBLE_EQ(q::shift(qb, 1), 1.4);
  for (const char* m : {"HB1", "HB2", "HB3"}) {
    EXPECT_EQ(q::iprot(atom(1, m), 1), -999999) << m;
    EXPECT_EQ(q::shift(atom(1, m), 1), 999.0) << m;
  }
  EXPECT_EQ(q::iprot(atom(3, "QB"), 1), -999999);
  EXPECT_EQ(q::iprot(atom(3, "HB2"), 1), 8);
  EXPECT_EQ(q::iprot(atom(3, "HB3"), 1), 9);
}

// A second list added to the first: atoms present keep their values and
// are compared; a clash of entry numbers moves the newcomer above the
// largest number.
TEST_F(ShiftListReader, AddMergesAndCompares) {
  read("1 4.21 0.02 HA 1\n2 52.5 0.3 CA 1\n5 8.10 0.02 H 2\n");
  lines_.clear();
  const int n =
      read("1 4.31 0.02 HA 1\n2 52.6 0.3 CA 1\n5 4.00 0.02 HA 2\n6 999 0 HA 3\n", kShiftXeasy, 0, true);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(n, 1);  // atoms already present are not stored again
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_EQ(said("Deviation of   -0.100 ppm in atom HA    ALA    1"), 1);
  EXPECT_EQ(said("Deviation of"), 1);  // CA differs by 0.1 within its 0.3
  EXPECT_EQ(q::iprot(atom(2, "H"), 1), 5);
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), 6);   // 5 belongs to H of residue 2
  EXPECT_EQ(q::iprot(atom(3, "HA"), 1), -7);  // unassigned, next free number
  EXPECT_EQ(said("1 significant deviations, average deviation 0.100 ppm."), 1);
}

// Median of the differences per element (even counts: mean of the two
// middle values) and the share outside the tolerance. A proton is measured
// against the proton tolerance (0.02 ppm), not the heteronuclear one.
TEST_F(ShiftListReader, DeviationStatistics) {
  read("1 4.00 0 HA 1\n2 4.00 0 HA 2\n3 4.00 0 HA 3\n4 4.00 0 H 2\n5 50.0 0 CA 1\n");
  lines_.clear();
  read("1 4.01 0 HA 1\n2 3.99 0 HA 2\n3 3.97 0 HA 3\n4 3.80 0 H 2\n5 51.0 0 CA 1\n", kShiftXeasy, 1, true);
  ASSERT_FALSE(haverr());
  // Differences old - new: H: -0.01, 0.01, 0.03, 0.20 -> median 0.02;
  // farther than 0.02 from it: -0.01 and 0.20 (2 of 4). C: -1.0.
  EXPECT_EQ(said("Median deviation for 4 H shifts: 0.020 ppm (50.0% outside)"), 1);
  EXPECT_EQ(said("Median deviation for 1 C shifts: -1.000 ppm (0.0% outside)"), 1);
  EXPECT_EQ(said("3 significant deviations, average deviation 0.250 ppm."), 1);
  // A fixed tolerance replaces the per-atom ones.
  read("1 4.00 0 HA 1\n");
  lines_.clear();
  read("1 4.10 0 HA 1\n", kShiftXeasy, 1, true, 0.2);
  EXPECT_EQ(said("0 significant deviations"), 1);
}

TEST_F(ShiftListReader, NmrStar3Columns) {
  const std::string head =
      "data_x\nsave_shifts\n   _Assigned_chem_shift_list.ID 1\n"
      "   loop_\n      _Chem_shift_experiment.ID\n      1\n   stop_\n"
      "   loop_\n      _Atom_chem_shift.ID\n      _Atom_chem_shift.Seq_ID\n"
      "      _Atom_chem_shift.Atom_ID\n      _Atom_chem_shift.Val\n      _Atom_chem_shift.Val_err\n"
      "      _Atom_chem_shift.Auth_asym_ID\n      _Atom_chem_shift.Auth_seq_ID\n\n";
  const std::string rows = "      1 1 HA  4.21 0.02 A 2\n"
                           "      2 3 HA  4.31 .    A .\n"
                           "      3 3 \"HB2\" 1.70 0.02 B 3\n"
                           "   stop_\nsave_\n";
  EXPECT_EQ(read(head + rows, kShiftNmrStar, 1), 2);
  EXPECT_FALSE(haverr());
  // Author numbers with the chain in front (A2 is residue 2); "." in the
  // author column falls back to Seq_ID; "." as spread is 0.
  EXPECT_DOUBLE_EQ(q::shift(atom(2, "HA"), 1), 4.21);
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), 1);
  EXPECT_DOUBLE_EQ(q::shift(atom(3, "HA"), 1), 4.31);
  EXPECT_DOUBLE_EQ(q::dshift(atom(3, "HA"), 1), 0.0);
  EXPECT_EQ(q::iprot(atom(1, "HA"), 1), -999999);
  EXPECT_EQ(said("Illegal residue number B3."), 1);

  // With index the sequence column is used, still behind the chain.
  lines_.clear();
  EXPECT_EQ(read(head + rows, kShiftNmrStar, 1, false, 1.0e10, false, true), 2);
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_DOUBLE_EQ(q::shift(atom(3, "HA"), 1), 4.31);
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), -999999);
  EXPECT_EQ(said("Illegal residue number B3."), 1);
}

// A loop of shifts and atom names that lacks another column of a shift loop
// is named with the column it lacks.
TEST_F(ShiftListReader, NmrStarShiftLoopLackingAColumn) {
  struct Case {
    const char* left_out;
    const char* message;
  };
  const Case cases[] = {
      {"_Atom_chem_shift.ID", "has no column for the entry number."},
      {"_Atom_chem_shift.Val_err", "has no column for the shift error."},
      {"_Atom_chem_shift.Seq_ID", "has no column for the residue number."},
  };
  const std::string tags[] = {"_Atom_chem_shift.ID", "_Atom_chem_shift.Seq_ID", "_Atom_chem_shift.Atom_ID",
                              "_Atom_chem_shift.Val", "_Atom_chem_shift.Val_err"};
  const std::string values[] = {"1", "2", "HA", "4.30", "0.02"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left_out);
    std::string head = "data_x\nsave_shifts\n   loop_\n", row = "     ";
    for (int k = 0; k < 5; ++k) {
      if (tags[k] == c.left_out) continue;
      head += "      " + tags[k] + "\n";
      row += values[k] + " ";
    }
    tovrakdata::erflag = false;
    lines_.clear();
    read(head + "\n" + row + "\n   stop_\nsave_\n", kShiftNmrStar);
    EXPECT_TRUE(haverr());
    EXPECT_EQ(said(std::string("The chemical shift loop of the NMR-STAR file ") + c.message), 1);
  }
  tovrakdata::erflag = false;
  lines_.clear();
  read("data_x\nsave_x\n   loop_\n      _Entry.ID\n      1\n   stop_\nsave_\n", kShiftNmrStar);
  EXPECT_EQ(said("The NMR-STAR file holds no chemical shift loop."), 1);
}

// NMR-STAR rows are lines: a row that lost a value is a bad line of its own
// (the rows after it keep their values), and so is damage to the syntax
// inside the shift loop, reported once per line; quoted values are
// unquoted, and text fields and quoted words of other loops and items are
// passed over.
TEST_F(ShiftListReader, NmrStarRowsAreLines) {
  const std::string text =
      "data_x\nsave_entry\n   _Entry.Title\n;\n   loop_\n      _Atom_chem_shift.ID\n"
      "      _Atom_chem_shift.Seq_ID\n      _Atom_chem_shift.Atom_ID\n      _Atom_chem_shift.Val\n"
      "      _Atom_chem_shift.Val_err\n      9 1 HA 9.99 0.02\n   stop_\n;\n"
      "   _Entry.Details 'several words, stop_ among them'\nsave_\n"
      "save_shifts\n   loop_\n      _Atom_chem_shift.ID\n      _Atom_chem_shift.Seq_ID\n"
      "      _Atom_chem_shift.Atom_ID\n      _Atom_chem_shift.Val\n      _Atom_chem_shift.Val_err\n\n"
      "      1 1 'HA' 4.21 0.02\n"    // line 24
      "      2 2 HA 4.30\n"           // line 25: lost its spread
      "      3 2 \"H\" 8.10 0.02\n"  // line 26
      "      _Atom_chem_shift.X 1\n"  // line 27: a tag among the rows
      "      4 3 HA 'open 0.02\n"     // line 28: a quote that does not close
      "      5 3 H 7.90 0.02\n"
      "   stop_\nsave_\n";
  EXPECT_EQ(read(text, kShiftNmrStar, 1), 3);
  EXPECT_FALSE(haverr());
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_EQ(q::iprot(atom(2, "HA"), 1), -999999);
  EXPECT_DOUBLE_EQ(q::shift(atom(2, "H"), 1), 8.10);
  EXPECT_EQ(q::iprot(atom(3, "HA"), 1), -999999);
  EXPECT_DOUBLE_EQ(q::shift(atom(3, "H"), 1), 7.90);
  EXPECT_EQ(said("Cannot read line "), 3);
  for (const char* l : {"Cannot read line 25:", "Cannot read line 27:", "Cannot read line 28:"})
    EXPECT_EQ(said(l), 1) << l;
}

// Version 2.1: the residue loop maps sequence codes to author numbers for a
// shift loop that has only sequence codes.
TEST_F(ShiftListReader, NmrStar21ResidueMap) {
  make("ALA 11\nVAL\nLEU\nGLY\n");
  const std::string text =
      "save_entity\n   loop_\n      _Residue_seq_code\n      _Residue_author_seq_code\n"
      "      _Residue_label\n\n"
      "      1 11 ALA\n      2 12 VAL\n      3 13 LEU\n   stop_\nsave_\n"
      "save_shifts\n   loop_\n      _Atom_shift_assign_ID\n      _Residue_seq_code\n      _Residue_label\n"
      "      _Atom_name\n      _Atom_type\n      _Chem_shift_value\n      _Chem_shift_value_error\n"
      "      _Chem_shift_ambiguity_code\n\n"
      "      1 1 ALA HA H 4.21 0.02 1\n      2 3 LEU N N 120.5 0.2 1\n   stop_\nsave_\n";
  EXPECT_EQ(read(text, kShiftNmrStar, 0), 2);
  ASSERT_FALSE(haverr());
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_DOUBLE_EQ(q::shift(atom(3, "N"), 1), 120.5);
}

// Ambiguity code 1 on both members of a diastereotopic pair assigns the
// pair stereospecifically; another code on either member, or no code
// column, assigns nothing, and the methyl carbons say nothing.
TEST_F(ShiftListReader, NmrStarAmbiguityCodeOneAssignsStereoPairs) {
  // VAL 2 QG1/QG2, LEU 3 HB2/HB3 and QD1/QD2 (by their protons), GLY 4 HA2/HA3.
  const std::string rows31 =
      "1 2 QG1 0.90 1\n2 2 QG2 0.80 1\n3 2 CG1 21.0 1\n4 2 CG2 22.0 1\n"
      "5 3 HB2 1.60 1\n6 3 HB3 1.50 1\n"
      "7 3 HD11 0.85 1\n7 3 HD12 0.85 1\n7 3 HD13 0.85 1\n8 3 HD21 0.81 1\n8 3 HD22 0.81 1\n"
      "8 3 HD23 0.81 1\n9 4 HA2 3.90 1\n10 4 HA3 3.80 2\n";
  const auto star3 = [](const std::string& code_tag, const std::string& rows) {
    std::string t = "data_x\nsave_shifts\n   loop_\n      _Atom_chem_shift.ID\n      _Atom_chem_shift.Auth_seq_ID\n"
                    "      _Atom_chem_shift.Atom_ID\n      _Atom_chem_shift.Val\n      _Atom_chem_shift.Val_err\n";
    if (!code_tag.empty()) t += "      " + code_tag + "\n";
    std::istringstream in(rows);
    std::string id, res, name, value, code;
    while (in >> id >> res >> name >> value >> code)
      t += "      " + id + " " + res + " " + name + " " + value + " 0.02" + (code_tag.empty() ? "" : " " + code) + "\n";
    return t + "   stop_\nsave_\n";
  };
  const std::string star21 =
      "save_shifts\n   loop_\n      _Atom_shift_assign_ID\n      _Residue_author_seq_code\n"
      "      _Atom_name\n      _Chem_shift_value\n      _Chem_shift_value_error\n"
      "      _Chem_shift_ambiguity_type\n\n"
      "      1 3 HB2 1.60 0.02 1\n      2 3 HB3 1.50 0.02 1\n      3 2 QG1 0.90 0.02 1\n"
      "      4 2 QG2 0.80 0.02 2\n   stop_\nsave_\n";
  struct Case {
    std::string text;
    bool qg, hb, qd, ha;  // assigned afterwards: VAL QG1/QG2, LEU HB2/HB3, LEU QD1/QD2, GLY HA2/HA3
  };
  const Case cases[] = {
      {star3("_Atom_chem_shift.Ambiguity_code", rows31), true, true, true, false},
      {star3("", rows31), false, false, false, false},
      // Code 2 on one proton of a methyl group keeps the pair of groups.
      {star3("_Atom_chem_shift.Ambiguity_code",
             "1 3 HD11 0.85 1\n1 3 HD12 0.85 1\n1 3 HD13 0.85 2\n2 3 HD21 0.81 1\n2 3 HD22 0.81 1\n"
             "2 3 HD23 0.81 1\n3 2 CG1 21.0 1\n4 2 CG2 22.0 1\n"),
       false, false, false, false},
      // NMR-STAR 2.1 under the tag the writer writes.
      {star21, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    make("ALA 1\nVAL\nLEU\nGLY\n");
    read(c.text, kShiftNmrStar, 1);
    ASSERT_FALSE(haverr()) << lines_.size();
    EXPECT_EQ(q::iap(atom(2, "QG1")) < 0, c.qg);
    EXPECT_EQ(q::iap(atom(2, "QG2")) < 0, c.qg);
    EXPECT_EQ(q::iap(atom(3, "HB2")) < 0, c.hb);
    EXPECT_EQ(q::iap(atom(3, "HB3")) < 0, c.hb);
    EXPECT_EQ(q::iap(atom(3, "QD1")) < 0, c.qd);
    EXPECT_EQ(q::iap(atom(3, "QD2")) < 0, c.qd);
    EXPECT_EQ(q::iap(atom(4, "HA2")) < 0, c.ha);
    EXPECT_EQ(q::iap(atom(4, "HA3")) < 0, c.ha);
  }
}

TEST_F(ShiftListReader, NmrViewLines) {
  const int n = read("1.HA 4.21\n2.H 8.10 1\n3.HA 999.0\n3.XX 4.0\nbad\n", kShiftNmrView, 1);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(n, 2);
  const int ha = atom(1, "HA");
  EXPECT_EQ(q::iprot(ha, 1), ha);
  EXPECT_DOUBLE_EQ(q::shift(ha, 1), 4.21);
  EXPECT_DOUBLE_EQ(q::dshift(ha, 1), 0.0);
  EXPECT_EQ(q::iprot(atom(3, "HA"), 1), -atom(3, "HA"));
  EXPECT_EQ(said("Illegal atom name \"XX\""), 1);
  EXPECT_EQ(said("Cannot read line 5:"), 1);
}

// With multiple every line becomes an entry of its own, repeated atoms
// included; the list itself is not touched.
TEST_F(ShiftListReader, IndividualEntries) {
  read("1 4.21 0.02 HA 1\n");
  const int n = read("1 4.21 0.02 HA 1\n2 4.25 0.03 HA 1\n3 8.1 0.0 XX 2\n4 52.0 0.3 CA 2\n", kShiftXeasy, 2,
                     false, 1.0e10, true);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(q::ncu, 3);
  EXPECT_EQ(q::cu.size(), 3);
  EXPECT_EQ(q::iacu(2), atom(1, "HA"));
  EXPECT_DOUBLE_EQ(q::cu(2), 4.25);
  EXPECT_DOUBLE_EQ(q::dcu(2), 0.03);
  EXPECT_EQ(q::iacu(3), atom(2, "CA"));
  EXPECT_EQ(q::iprot(atom(1, "HA"), 1), 1);
}

// The NMR-STAR shift list of 2kpu read onto the molecule of its sequence:
// every shift of the NEF file of the same entry is found on the atom it
// names (stereo tags x and y name the lower and higher numbered atom of a
// pair; either order is accepted).
TEST_F(ShiftListReader, RealNmrStarAgreesWithNef) {
  const std::string dir = test_data::data_file("real/2kpu/");
  std::ifstream star(dir + "bmr16570.str");
  std::ifstream nef(dir + "2kpu.nef");
  ASSERT_TRUE(star && nef) << "missing data file bmr16570.str or 2kpu.nef in " << dir;

  // Sequence and shifts of the NEF file.
  struct Shift {
    int residue;
    std::string name;
    double value;
  };
  std::string seq;
  std::vector<Shift> shifts;
  std::string l;
  int loop = 0;  // 1 sequence, 2 shifts
  while (std::getline(nef, l)) {
    if (l.find("_nef_sequence.index") != std::string::npos) loop = 1;
    if (l.find("_nef_chemical_shift.chain_code") != std::string::npos) loop = 2;
    if (l.find("stop_") != std::string::npos) loop = 0;
    std::istringstream ws(l);
    std::vector<std::string> w{std::istream_iterator<std::string>(ws), {}};
    if (loop == 1 && w.size() == 6 && std::isdigit(static_cast<unsigned char>(w[0][0])))
      seq += w[3] + " " + w[2] + "\n";
    if (loop == 2 && w.size() == 6 && w[0] == "A") shifts.push_back({std::stoi(w[1]), w[3], std::stod(w[4])});
  }
  ASSERT_EQ(shifts.size(), 1165u);
  make(seq);
  ASSERT_EQ(q::nr, 96);

  const int n = read(std::string(std::istreambuf_iterator<char>(star), {}), kShiftNmrStar, 1);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(n, 1165);
  EXPECT_EQ(said("Illegal"), 0);

  int checked = 0;
  for (const Shift& s : shifts) {
    const int r = iresid(std::to_string(s.residue), "*", 2);
    ASSERT_GT(r, 0);
    std::vector<double> have;
    const char tag = s.name.back();
    if (tag == 'x' || tag == 'y') {
      // Either atom of the pair: prefix followed by one more character.
      const std::string prefix = s.name.substr(0, s.name.size() - 1);
      for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) {
        const std::string an = q::anam(a).str();
        if (an.size() == prefix.size() + 1 && an.compare(0, prefix.size(), prefix) == 0 && q::iprot(a, 1) > 0)
          have.push_back(q::shift(a, 1));
      }
    } else {
      const int a = atom(r, s.name);
      ASSERT_GT(a, 0) << s.residue << " " << s.name;
      if (q::iprot(a, 1) > 0) have.push_back(q::shift(a, 1));
    }
    bool found = false;
    for (const double v : have) found = found || std::abs(v - s.value) < 1e-6;
    EXPECT_TRUE(found) << s.residue << " " << s.name << " " << s.value;
    checked += found;
  }
  EXPECT_EQ(checked, 1165);
}

// The same real shift list as an XEASY proton list (its rows rewritten as
// "entry shift spread atom residue") gives the same list as the NMR-STAR
// file.
TEST_F(ShiftListReader, RealListAsXeasyMatchesNmrStar) {
  const std::string path = test_data::data_file("real/2kpu/bmr16570.str");
  std::ifstream star(path);
  ASSERT_TRUE(star) << "missing data file " << path;
  const std::string text(std::istreambuf_iterator<char>(star), {});
  std::istringstream rows(text);
  std::string seq, prot, l;
  int last = 0;
  while (std::getline(rows, l)) {
    std::istringstream ws(l);
    std::vector<std::string> w{std::istream_iterator<std::string>(ws), {}};
    // ID . 1 1 index seq name atom type isotope value error ... auth-seq ...
    if (w.size() != 24 || w[22] != "16570") continue;
    prot += w[0] + " " + w[10] + " " + w[11] + " " + w[7] + " " + w[18] + "\n";
    const int r = std::stoi(w[18]);
    if (r != last) seq += w[6] + " " + w[18] + "\n";
    last = r;
  }
  ASSERT_GT(prot.size(), 1000u);
  make(seq);
  ASSERT_EQ(read(text, kShiftNmrStar, 1), 1165);
  const Array2<int> entries = q::iprot;
  const Array2<double> shifts = q::shift;
  const Array2<double> spreads = q::dshift;
  ASSERT_EQ(read(prot, kShiftXeasy, 0), 1165);
  ASSERT_FALSE(haverr());
  int differ = 0;
  for (int a = 1; a <= q::na; ++a)
    differ += entries(a, 1) != q::iprot(a, 1) || shifts(a, 1) != q::shift(a, 1) ||
              spreads(a, 1) != q::dshift(a, 1);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace quarn
