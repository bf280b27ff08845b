// Reading NEF files: file structure, molecular system, shift lists,
// restraint lists, spectra and peaks; the real data sets of the project.
#include "io/nef_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "common/test_data.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/sequence_reader.h"
#include "molecule/lookup.h"
#include "data/spectradata.h"
#include "restraints/rdc_scale.h"
#include "reader_fixture.h"

namespace quarn {
namespace {

namespace q = quarndata;

// A molecular system of chain A: 1 ALA, 2 CYS, 3 GLY, 4 CYS, 5 VAL, 6 LYS,
// followed by whatever frames a test adds.
std::string system_frame(const std::string& extra_loops = "", const std::string& variant4 = ".") {
  return "save_nef_molecular_system\n"
         "  _nef_molecular_system.sf_category nef_molecular_system\n"
         "  _nef_molecular_system.sf_framecode nef_molecular_system\n"
         "  loop_\n"
         "    _nef_sequence.index\n    _nef_sequence.chain_code\n    _nef_sequence.sequence_code\n"
         "    _nef_sequence.residue_name\n    _nef_sequence.linking\n    _nef_sequence.residue_variant\n"
         "    1 A 1 ALA start .\n    2 A 2 CYS middle .\n    3 A 3 GLY middle .\n"
         "    4 A 4 CYS middle " + variant4 + "\n    5 A 5 VAL middle .\n    6 A 6 LYS end .\n"
         "  stop_\n" + extra_loops + "save_\n";
}

std::string header() {
  return "data_test\n"
         "save_nef_nmr_meta_data\n"
         "  _nef_nmr_meta_data.sf_category nef_nmr_meta_data\n"
         "  _nef_nmr_meta_data.sf_framecode nef_nmr_meta_data\n"
         "  _nef_nmr_meta_data.format_version 0.91\n"
         "save_\n";
}

// A frame of category cat named cat + "_" + name with items and one loop
// of category loop with the given tags and rows.
std::string frame(const std::string& cat, const std::string& name, const std::string& items,
                  const std::string& loop, const std::vector<std::string>& tags, const std::string& rows) {
  std::string t = "save_" + cat + "_" + name + "\n  _" + cat + ".sf_category " + cat + "\n  _" + cat +
                  ".sf_framecode " + cat + "_" + name + "\n" + items + "  loop_\n";
  for (const auto& g : tags) t += "    _" + loop + "." + g + "\n";
  return t + rows + "  stop_\nsave_\n";
}

// A shift list frame named name with the usual six columns and the rows.
std::string shift_frame(const std::string& name, const std::string& rows) {
  return frame("nef_chemical_shift_list", name, "", "nef_chemical_shift",
               {"chain_code", "sequence_code", "residue_name", "atom_name", "value", "value_uncertainty"}, rows);
}

std::vector<std::string> atom_tags(const std::vector<std::string>& suffixes) {
  std::vector<std::string> t;
  for (const auto& s : suffixes)
    for (const char* c : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"}) t.push_back(c + s);
  return t;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Residue 1 ALA of the standard library until a test reads a molecular
// system.
class NefReader : public readertest::ReaderTest {
 protected:
  NefReader() : ReaderTest("ALA\n") {}

  void read(const std::string& text, int mode = 0, const std::string& take = "", const std::string& skip = "") {
    lines_.clear();
    std::istringstream in(text);
    getnef(in, "t.nef", mode, take, skip, linkers_);
  }

  int linkers_ = kNefLinkers;
};
TEST_F(NefReader, MolecularSystemAndReport) {
  read(header() + system_frame());
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::nr, 6);
  const char* names[] = {"ALA", "CYS", "GLY", "CYS", "VAL", "LYS"};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_TRUE(txteq(q::rnam(i), names[i - 1])) << i << " " << q::rnam(i).str();
    EXPECT_TRUE(txteq(q::rnum(i), "A" + std::to_string(i)));
  }
  // Free cysteines keep their SG hydrogen.
  EXPECT_GT(atom(2, "HG"), 0);
  EXPECT_GT(q::na, 0);
  EXPECT_EQ(count("NEF file \"t.nef\" read:"), 1) << screen();
  EXPECT_EQ(count("  Sequence              : 6 residues"), 1) << screen();
  EXPECT_EQ(lines_.size(), 2u) << screen();
}

TEST_F(NefReader, ResidueNamesVariantsAndCisFlags) {
  const std::string seq =
      "save_nef_molecular_system\n"
      " _nef_molecular_system.sf_category nef_molecular_system\n"
      " loop_\n"
      "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
      "  _nef_sequence.residue_variant\n  _nef_sequence.cis_peptide\n"
      "  . 12 CYS . .\n"           // free cysteine
      "  B 13 CYS -HG .\n"         // sulfur bonded: disulfide form
      "  B 14 CYS CYS_LL .\n"
      "  B 15 PRO cispeptide .\n"
      "  B 16 PRO . true\n"
      "  B 17 ALA . false\n"
      "  B 18 HIS -HD1 .\n"       // protonation variants
      "  B 19 HIS -HE2 .\n"
      "  B 20 HIS . .\n"
      "  B 21 ASP +HD2 .\n"
      "  B 22 GLU +HE2 .\n"
      "  B 23 GLU . .\n"
      " stop_\n"
      "save_\n";
  linkers_ = 0;  // the chains "." and B joined, with a warning
  read("data_x\n" + seq);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::nr, 12);
  const char* names[] = {"CYS", "CYSS", "CYS", "PRO", "PRO", "ALA", "HISE", "HISD", "HIS", "ASPH", "GLUH", "GLU"};
  const char* numbers[] = {"12", "B13", "B14", "B15", "B16", "B17", "B18", "B19", "B20", "B21", "B22", "B23"};
  const bool cis[] = {false, false, false, true, true, false, false, false, false, false, false, false};
  for (int i = 1; i <= 12; ++i) {
    EXPECT_TRUE(txteq(q::rnam(i), names[i - 1])) << i;
    EXPECT_TRUE(txteq(q::rnum(i), numbers[i - 1])) << i;
    EXPECT_EQ(q::cis(i), cis[i - 1]) << i;
  }

  // The program's own residue name wins; "c" marks a cis peptide bond.
  read("data_x\nsave_s\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
       "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
       "  _nef_sequence.quarn_residue_name\n"
       "  A 1 ALA .\n  A 2 PRO cPRO\n  A 3 CYS CYSS\n stop_\nsave_\n");
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::nr, 3);
  EXPECT_TRUE(q::cis(2));
  EXPECT_TRUE(txteq(q::rnam(2), "PRO"));
  EXPECT_TRUE(txteq(q::rnam(3), "CYSS"));
}

// Chain breaks get linker residues of dummy atoms, so that the chains are
// not bonded to each other.
TEST_F(NefReader, ChainBreaksGetLinkerResidues) {
  struct Case {
    const char* rows;  // chain code, sequence code, name, linking
    int linkers;
    std::vector<std::string> residues;  // "number name" after the reading
    bool warning;
  };
  const Case cases[] = {
      {"A 1 ALA start\nA 2 GLY end\nB 1 ALA start\nB 2 GLY end\n", 2,
       {"A1 ALA", "A2 GLY", "A3 LL", "A4 LL", "B1 ALA", "B2 GLY"}, false},
      // A new chain code alone is a break.
      {"A 1 ALA .\nA 2 GLY .\nB 1 ALA .\n", 1, {"A1 ALA", "A2 GLY", "A3 LL", "B1 ALA"}, false},
      // linking alone, one chain: the linker goes above the highest number.
      {". 1 ALA start\n. 2 GLY end\n. 5 ALA start\n. 6 GLY end\n", 1,
       {"1 ALA", "2 GLY", "7 LL", "5 ALA", "6 GLY"}, false},
      {"A 5 ALA single\nA 1 ALA single\n", 1, {"A5 ALA", "A6 LL", "A1 ALA"}, false},
      // Bridged by the file itself.
      {"A 1 ALA start\nA 2 GLY end\nA 3 LL dummy\nB 1 ALA start\n", 5, {"A1 ALA", "A2 GLY", "A3 LL", "B1 ALA"}, false},
      // No break.
      {"A 1 ALA start\nA 2 GLY middle\nA 3 ALA end\n", 3, {"A1 ALA", "A2 GLY", "A3 ALA"}, false},
      // No linkers: joined, with a warning.
      {"A 1 ALA .\nB 1 GLY .\n", 0, {"A1 ALA", "B1 GLY"}, true},
  };
  for (const Case& c : cases) {
    linkers_ = c.linkers;
    read("data_x\nsave_s\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
         "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
         "  _nef_sequence.linking\n" +
         std::string(c.rows) + " stop_\nsave_\n");
    ASSERT_FALSE(haverr()) << c.rows << screen();
    ASSERT_EQ(q::nr, static_cast<int>(c.residues.size())) << c.rows;
    for (int r = 1; r <= q::nr; ++r)
      EXPECT_EQ(std::string(trimr(q::rnum(r).str())) + " " + std::string(trimr(q::rnam(r).str())),
                c.residues[static_cast<std::size_t>(r - 1)])
          << c.rows;
    EXPECT_EQ(count("Chains joined without linker residues"), c.warning ? 1 : 0) << c.rows << screen();
  }
  // The carbonyl carbon of the last residue of chain A is bonded to the
  // linker, not to the first residue of chain B.
  linkers_ = 1;
  read("data_x\nsave_s\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
       "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
       "  A 1 ALA\n  A 2 GLY\n  B 1 ALA\n  B 2 GLY\n stop_\nsave_\n");
  ASSERT_EQ(q::nr, 5);
  int carbon = 0;
  for (int a = q::ifira(2); a < q::ifira(3); ++a)
    if (txteq(q::anam(a), "C")) carbon = a;
  ASSERT_GT(carbon, 0);
  bool to_linker = false;
  for (int k = 1; k <= q::nbond(carbon); ++k) {
    const int b = q::ibond(k, carbon);
    EXPECT_NE(q::iar(b), 4) << "bond between the chains";
    if (q::iar(b) == 3) to_linker = true;
  }
  EXPECT_TRUE(to_linker);
}

TEST_F(NefReader, DisulfideLinkMakesBothCysteinesBonded) {
  const std::string links =
      "  loop_\n"
      "    _nef_covalent_links.chain_code_1\n    _nef_covalent_links.sequence_code_1\n"
      "    _nef_covalent_links.residue_name_1\n    _nef_covalent_links.atom_name_1\n"
      "    _nef_covalent_links.chain_code_2\n    _nef_covalent_links.sequence_code_2\n"
      "    _nef_covalent_links.residue_name_2\n    _nef_covalent_links.atom_name_2\n"
      "    A 2 CYS SG A 4 CYS SG\n"
      "  stop_\n";
  read(header() + system_frame(links));
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_TRUE(txteq(q::rnam(2), "CYSS"));
  EXPECT_TRUE(txteq(q::rnam(4), "CYSS"));
  EXPECT_EQ(atom(2, "HG"), 0);
  ASSERT_EQ(q::nlink0, 1);
  // The link names the atoms of the rebuilt molecule.
  EXPECT_EQ(q::ialink(1, 1), atom(2, "SG"));
  EXPECT_EQ(q::ialink(2, 1), atom(4, "SG"));
  EXPECT_EQ(count("  Special covalent links: 1"), 1) << screen();
}

TEST_F(NefReader, TakeAndSkipChooseFrames) {
  const std::string shifts = shift_frame("a", "    A 1 ALA HA 4.1 .\n");
  const std::string upl = frame("nef_distance_restraint_list", "d", "", "nef_distance_restraint",
                                std::vector<std::string>{"restraint_id"} + atom_tags({"1", "2"}) +
                                    std::vector<std::string>{"upper_limit"},
                                "    1 A 1 ALA HA A 2 CYS H 5.0\n");
  const std::string text = header() + system_frame() + shifts + upl;
  struct Case {
    std::string take, skip;
    int nshift_lists_with_values, ndco;
  };
  const Case cases[] = {{"", "", 1, 1},
                        {"nef_molecular_system nef_chemical_shift_list", "", 1, 0},
                        {"", "nef_distance_restraint_list", 1, 0},
                        {"", "nef_chemical_shift_list", 0, 1}};
  for (const Case& c : cases) {
    read(text, 0, c.take, c.skip);
    ASSERT_FALSE(haverr()) << screen();
    EXPECT_EQ(q::nr, 6) << c.take << "|" << c.skip;
    EXPECT_EQ(q::ndco, c.ndco) << c.take << "|" << c.skip;
    EXPECT_EQ(count("Chemical shift list 1"), c.nshift_lists_with_values) << c.take << "|" << c.skip;
  }
}

TEST_F(NefReader, BadLinesFollowTheMode) {
  // "#" after data stays part of the row, which then has too many words.
  const std::string shifts = shift_frame("a",
                                         "# a whole-line comment\n"
                                         "    A 1 ALA HA 4.1 . # not a comment\n"
                                         "    A 1 ALA QB 1.4 0.02\n"
                                         "    A 1 ALA HX 9.9 .\n"
                                         "    A 2 CYS H 8.3 .\n");
  const std::string text = header() + system_frame() + shifts;
  // Error mode: the first bad line ends the reading without the report.
  read(text, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("*** ERROR: Cannot read line"), 1) << screen();
  EXPECT_EQ(count("nef_chemical_shift_list_a"), 1) << screen();
  EXPECT_EQ(count("NEF file"), 0);
  tovrakdata::erflag = false;

  // Warning mode: both bad rows are reported and skipped.
  read(text, 1);
  EXPECT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("*** WARNING: Cannot read line"), 2) << screen();
  EXPECT_EQ(count("Illegal atom name"), 1) << screen();
  EXPECT_EQ(count("(2 shifts)"), 1) << screen();

  // Skip mode: silence.
  read(text, 2);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(count("WARNING"), 0) << screen();
  EXPECT_EQ(count("(2 shifts)"), 1) << screen();
}

TEST_F(NefReader, StructureErrors) {
  struct Case {
    std::string text;
    const char* warning;  // with unknown=warning; a strict reading has a bad line
  };
  const Case cases[] = {
      {"  loop_\n", "Cannot read line"},                                   // loop_ outside a frame
      {"  stray text\n", "Cannot read line"},                              // data outside a loop
      {"save_f\n _nef_x.item first\n  second\nsave_\n", "Cannot read line"},  // continued value
      // A tag of another category than the frame's, a frame code that
      // differs from the frame's name: NEF files of other programs have
      // them; left out (read under the name) with a warning.
      {"save_nef_molecular_system\n _nef_molecular_system.sf_category nef_molecular_system\n _nef_y.tag 1\nsave_\n",
       "Tags not read (unknown to the NEF reader): \"_nef_y.tag\"."},
      {"save_f\n _nef_x.sf_category nef_x\n _nef_x.sf_framecode other\nsave_\n",
       "Frame \"f\" has the frame code \"other\": it is read under its name."},
  };
  for (const Case& c : cases) {
    read(header() + c.text, 1);
    EXPECT_EQ(count(c.warning), 1) << c.text << screen();
    EXPECT_FALSE(haverr());
    read(header() + c.text, 0);
    EXPECT_EQ(count("*** ERROR: Cannot read line"), 1) << c.text << screen();
    tovrakdata::erflag = false;
  }
  // The versions read (the writer's 0.91, the current 1.0 and 1.1) without
  // a warning, others with one.
  for (const std::string v : {"0.91", "1.0", "1.1", "2.0"}) {
    read("data_x\nsave_nef_nmr_meta_data\n _nef_nmr_meta_data.sf_category nef_nmr_meta_data\n"
         " _nef_nmr_meta_data.format_version " + v + "\nsave_\n");
    EXPECT_EQ(count("*** WARNING: Unsupported NEF format version \"" + v + "\"."), v == "2.0" ? 1 : 0)
        << screen();
  }
}

// A further list holds its own rows alone: an atom missing from it has no
// shift there, though the list's slot starts as a copy of the one before.
TEST_F(NefReader, ShiftListsHoldTheirOwnRows) {
  const std::vector<std::string> tags{"chain_code", "sequence_code", "residue_name", "atom_name",
                                      "value",      "value_uncertainty", "quarn_shift_number"};
  const std::string a = frame("nef_chemical_shift_list", "first", "", "nef_chemical_shift", tags,
                              "    A 1 ALA HA 4.10 0.02 .\n    A 2 CYS H 8.30 . 17\n");
  const std::string b = frame("nef_chemical_shift_list", "second", "", "nef_chemical_shift", tags,
                              "    A 1 ALA HA 4.20 . .\n");
  read(header() + system_frame() + a + b);
  ASSERT_FALSE(haverr()) << screen();
  const int ha = atom(1, "HA"), h = atom(2, "H");
  EXPECT_TRUE(txteq(q::cslnam(1), "first"));
  EXPECT_TRUE(txteq(q::cslnam(2), "second"));
  EXPECT_DOUBLE_EQ(q::shift(ha, 1), 4.10);
  EXPECT_DOUBLE_EQ(q::dshift(ha, 1), 0.02);
  EXPECT_EQ(q::iprot(ha, 1), ha);
  EXPECT_EQ(q::iprot(h, 1), 17);
  EXPECT_DOUBLE_EQ(q::shift(ha, 2), 4.20);
  EXPECT_EQ(q::iprot(ha, 2), ha);
  EXPECT_DOUBLE_EQ(q::dshift(ha, 2), 0.0);  // "." in its own row
  EXPECT_EQ(q::iprot(h, 2), 0);
  EXPECT_FALSE(q::shift_given(q::shift(h, 2)));
  EXPECT_DOUBLE_EQ(q::shift(h, 1), 8.30);
  EXPECT_EQ(q::npkl, 0);
  EXPECT_EQ(count("  Chemical shift list 2 : second (1 shift)"), 1) << screen();
}

TEST_F(NefReader, DistanceRestraints) {
  const std::vector<std::string> both = std::vector<std::string>{"index", "restraint_id"} +
                                        atom_tags({"1", "2"}) +
                                        std::vector<std::string>{"weight", "lower_limit", "upper_limit",
                                                                 "quarn_peak_id"};
  const std::string d1 = frame("nef_distance_restraint_list", "one", "", "nef_distance_restraint", both,
                               "  1 7 A 1 ALA HA A 2 CYS H 1.0 1.8 5.0 12\n"
                               "  2 7 A 1 ALA QB A 2 CYS H 1.0 1.8 5.0 12\n"
                               "  3 8 A 2 CYS H A 3 GLY H 2.5 . 4.0 .\n"
                               "  4 7 A 3 GLY H A 4 CYS H 1.0 2.0 . .\n");
  const std::vector<std::string> lower = std::vector<std::string>{"restraint_id"} + atom_tags({"1", "2"}) +
                                         std::vector<std::string>{"lower_limit"};
  const std::string d2 = frame("nef_distance_restraint_list", "two", "", "nef_distance_restraint", lower,
                               "  1 A 5 VAL H A 6 LYS H 3.0\n");
  read(header() + system_frame() + d1 + d2);
  ASSERT_FALSE(haverr()) << screen();
  // Restraint 7 with both limits: the upper limit (entries 1, 2), then the
  // lower limit with the same pairs, id and peak (3, 4). A further pair
  // carries the bound 0.
  ASSERT_EQ(q::ndco, 7);
  const int pointers[] = {2, -1, 2, -1, 1, 1, 1};
  const double bounds[] = {5.0, 0.0, -1.8, 0.0, 4.0, -2.0, -3.0};
  const int ids[] = {7, 7, 7, 7, 8, 7, 1};
  const int lists[] = {1, 1, 1, 1, 1, 1, 2};
  for (int e = 1; e <= 7; ++e) {
    EXPECT_EQ(q::indco(e), pointers[e - 1]) << e;
    EXPECT_DOUBLE_EQ(q::dco(e), bounds[e - 1]) << e;
    EXPECT_EQ(q::idcoid(e), ids[e - 1]) << e;
    EXPECT_EQ(q::idcl(e), lists[e - 1]) << e;
  }
  EXPECT_EQ(q::ndcl, 2);
  EXPECT_EQ(q::idcoa(1, 1), atom(1, "HA"));
  EXPECT_EQ(q::idcoa(2, 2), atom(2, "H"));
  EXPECT_EQ(q::idcoa(1, 2), atom(1, "QB"));
  EXPECT_EQ(q::idcpk(1), 12);
  EXPECT_EQ(q::idcpk(3), 12);
  EXPECT_EQ(q::idcoa(1, 4), atom(1, "QB"));
  EXPECT_EQ(q::idcpk(5), 0);
  EXPECT_DOUBLE_EQ(q::weidco(5), 2.5);
  // Restraints, not rows: 7 entries, 5 restraints.
  EXPECT_EQ(count("  Distance restraints   : 5 (2 upper, 3 lower limits)"), 1) << screen();
}

// Values that other files give a meaning of their own: a shift above 900
// ppm is an unassigned entry (negative entry number, not counted), as in
// the shift lists that the shifts are written to; a negative limit or an
// upper limit of 0 (the bound of a further pair) is no distance and its row
// is bad.
TEST_F(NefReader, ShiftsAboveNinehundredAndNegativeLimits) {
  const std::vector<std::string> tags{"chain_code", "sequence_code", "residue_name", "atom_name",
                                      "value",      "value_uncertainty", "quarn_shift_number"};
  const std::string s = frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift", tags,
                              "    A 1 ALA HA 4.10 0.02 .\n    A 1 ALA CA 2147483647 0.2 .\n"
                              "    A 2 CYS N -5000 0.3 17\n    A 2 CYS H 900 . .\n");
  const std::vector<std::string> limits = std::vector<std::string>{"restraint_id"} + atom_tags({"1", "2"}) +
                                          std::vector<std::string>{"lower_limit", "upper_limit"};
  const std::string d = frame("nef_distance_restraint_list", "d", "", "nef_distance_restraint", limits,
                              "  1 A 1 ALA HA A 2 CYS H . -5.0\n"
                              "  2 A 1 ALA HA A 2 CYS H -1.8 .\n"
                              "  3 A 1 ALA HA A 2 CYS H 1.8 5.0\n"
                              "  4 A 1 ALA HA A 2 CYS H 0.0 0.0\n"
                              "  5 A 1 ALA HA A 2 CYS H 0 .\n");
  read(header() + system_frame() + s + d, 1);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::iprot(atom(1, "HA"), 1), atom(1, "HA"));
  EXPECT_EQ(q::iprot(atom(1, "CA"), 1), -atom(1, "CA"));
  EXPECT_EQ(q::iprot(atom(2, "N"), 1), -17);
  EXPECT_EQ(q::iprot(atom(2, "H"), 1), atom(2, "H"));
  EXPECT_EQ(count("  Chemical shift list 1 : s (2 shifts)"), 1) << screen();
  EXPECT_EQ(count("Cannot read line"), 4) << screen();
  // The row with both limits: the upper, then the lower limit.
  ASSERT_EQ(q::ndco, 2);
  EXPECT_DOUBLE_EQ(q::dco(1), 5.0);
  EXPECT_DOUBLE_EQ(q::dco(2), -1.8);
}

TEST_F(NefReader, DihedralRestraints) {
  const std::vector<std::string> tags = std::vector<std::string>{"restraint_id"} +
                                        atom_tags({"1", "2", "3", "4"}) +
                                        std::vector<std::string>{"lower_limit", "upper_limit"};
  const std::string d = frame("nef_dihedral_restraint_list", "a", "", "nef_dihedral_restraint", tags,
                              "  1 A 1 ALA C A 2 CYS N A 2 CYS CA A 2 CYS C -170 170\n"
                              "  2 A 3 GLY N A 2 CYS C A 2 CYS CA A 2 CYS N -60 -20\n"   // reversed psi
                              "  3 A 1 ALA C A 2 CYS CA A 2 CYS N A 2 CYS C -60 -20\n"   // no angle
                              "  4 A 2 CYS N A 2 CYS CA A 2 CYS CB A 2 CYS SG 30 30\n");  // equal limits
  read(header() + system_frame() + d, 1);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("Cannot read line"), 2) << screen();
  ASSERT_EQ(q::naco, 2);
  const double lo = 2.0 * M_PI - 170.0 / 57.29577951308232, hi = 170.0 / 57.29577951308232;
  EXPECT_NEAR(q::aco(1, 1), lo, 1e-12);
  EXPECT_NEAR(q::aco(2, 1), hi, 1e-12);
  EXPECT_NEAR(q::acowid(1), 2.0 / (lo - hi), 1e-9);
  EXPECT_TRUE(txteq(q::dnam(q::iacod(1)), "PHI"));
  EXPECT_EQ(q::idr(q::iacod(1)), 2);
  EXPECT_TRUE(txteq(q::dnam(q::iacod(2)), "PSI"));
  EXPECT_NEAR(q::acowid(2), 2.0 / (2.0 * M_PI - 40.0 / 57.29577951308232), 1e-9);
  EXPECT_DOUBLE_EQ(q::weiaco(2), 1.0);
  EXPECT_EQ(q::iactyp(2), 1);
  EXPECT_EQ(q::inaco(1), 1);
}

TEST_F(NefReader, RdcRestraintsAndTensors) {
  const std::vector<std::string> tags = std::vector<std::string>{"restraint_id", "restraint_combination_id"} +
                                        atom_tags({"1", "2"}) +
                                        std::vector<std::string>{"weight", "target_value",
                                                                 "target_value_uncertainty", "scale"};
  const std::string items =
      "  _nef_rdc_restraint_list.tensor_magnitude 13.5\n"
      "  _nef_rdc_restraint_list.tensor_rhombicity 0.25\n"
      "  _nef_rdc_restraint_list.tensor_chain_code .\n"
      "  _nef_rdc_restraint_list.tensor_sequence_code 99\n";
  const std::string rows =
      "  1 . A 2 CYS H A 2 CYS N 1 3.5 0.5 1\n"
      "  1 . A 3 GLY H A 3 GLY N 2 -4.0 0.5 .\n"
      "  2 . A 1 ALA HA A 2 CYS H 1 1.0 0.5 1\n";  // not rigidly connected
  const std::string r2 = frame("nef_rdc_restraint_list", "gel_2", items, "nef_rdc_restraint", tags, rows);
  const std::string bad = frame("nef_rdc_restraint_list", "gel", "", "nef_rdc_restraint", tags, "");

  // Without the molecular system of the file, tensor residue 99 is not in
  // the molecule: one warning, the tensor without atoms, the rows read.
  read(header() + system_frame());
  ASSERT_FALSE(haverr()) << screen();
  read(header() + system_frame() + r2, 2, "nef_rdc_restraint_list");
  EXPECT_EQ(count("Tensor residue"), 0) << screen();
  read(header() + system_frame() + r2, 1, "nef_rdc_restraint_list");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("*** WARNING: Tensor residue 99 of frame \"nef_rdc_restraint_list_gel_2\" is not in the "
                  "molecule: the tensor is fitted to the couplings."),
            1)
      << screen();
  ASSERT_EQ(q::nrten, 1);
  EXPECT_EQ(q::irtena(4, 1), 0);
  EXPECT_EQ(q::nrdc, 2);

  read(header() + system_frame() + r2 + bad, 2);
  ASSERT_FALSE(haverr()) << screen();
  // The tensor residue the frame names is added after the chain, behind
  // linker residues on the free numbers below it (at most 20).
  ASSERT_EQ(q::nr, 6 + 20 + 1);
  for (int i = 7; i <= 26; ++i) {
    EXPECT_TRUE(txteq(q::rnam(i), "LL")) << i;
    EXPECT_TRUE(txteq(q::rnum(i), std::to_string(72 + i))) << i;
  }
  EXPECT_TRUE(txteq(q::rnam(27), "TEN"));
  EXPECT_TRUE(txteq(q::rnum(27), "99"));
  // The frame named without a number (gel) is a tensor of its own, numbered
  // after the one before it.
  ASSERT_EQ(q::nrten, 2);
  EXPECT_EQ(q::irten(1), 2);
  EXPECT_EQ(q::irten(2), 3);
  EXPECT_DOUBLE_EQ(q::rdcmag(1), 13.5);
  EXPECT_DOUBLE_EQ(q::rdcrho(1), 0.25);
  EXPECT_EQ(q::irtena(1, 1), atom(27, "AX"));
  EXPECT_EQ(q::irtena(4, 1), atom(27, "A0"));
  ASSERT_EQ(q::nrdc, 2);
  EXPECT_EQ(q::inrdc(1), 2);
  EXPECT_EQ(q::inrdc(2), -1);
  EXPECT_DOUBLE_EQ(q::rdc(2), -4.0);
  EXPECT_DOUBLE_EQ(q::weirdc(2), 2.0);
  EXPECT_DOUBLE_EQ(q::rdcsca(1), 1.0);
  const int h = atom(3, "H"), n = atom(3, "N");
  EXPECT_DOUBLE_EQ(q::rdcsca(2), scardc(h, n, 0.0));
  EXPECT_EQ(q::irdct(2), 1);
  EXPECT_TRUE(q::rdcsel(2));
  EXPECT_EQ(count("  RDC restraints        : 2"), 1) << screen();
  EXPECT_EQ(count("  Tensor residues       : 99 (20 linker residues)"), 1) << screen();

  // Tensor residues named in the order 9, 7 follow the chain in the order
  // of their numbers; the gap below 7 takes the linker residues there is
  // room for, none is left below 9 (a warning).
  const auto tensor = [&](const std::string& name, const std::string& number) {
    return frame("nef_rdc_restraint_list", name,
                 "  _nef_rdc_restraint_list.tensor_chain_code A\n"
                 "  _nef_rdc_restraint_list.tensor_sequence_code " + number + "\n",
                 "nef_rdc_restraint", tags, "");
  };
  read(header() + system_frame() + tensor("a_1", "9") + tensor("b_2", "7") + tensor("c_3", "9"), 0);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::nr, 9);
  const char* names[] = {"TEN", "LL", "TEN"};
  for (int i = 7; i <= 9; ++i) {
    EXPECT_TRUE(txteq(q::rnam(i), names[i - 7])) << i;
    EXPECT_TRUE(txteq(q::rnum(i), "A" + std::to_string(i))) << i;
  }
  EXPECT_EQ(count("Tensor residue A7 follows residue A6 without linker residues."), 1) << screen();
  ASSERT_EQ(q::nrten, 3);
  EXPECT_EQ(q::irtena(4, 1), atom(9, "A0"));
  EXPECT_EQ(q::irtena(4, 2), atom(7, "A0"));
  EXPECT_EQ(q::irtena(4, 3), atom(9, "A0"));
}

// A two-dimensional NOESY whose NEF dimensions are given in the other
// order than the spectrum type's.
std::string noesy(const std::string& type, int ndim, const std::string& peaks, bool assigned) {
  std::string t =
      "save_nef_nmr_spectrum_noesy\n"
      "  _nef_nmr_spectrum.sf_category nef_nmr_spectrum\n"
      "  _nef_nmr_spectrum.sf_framecode nef_nmr_spectrum_noesy\n"
      "  _nef_nmr_spectrum.num_dimensions " + std::to_string(ndim) + "\n"
      "  _nef_nmr_spectrum.chemical_shift_list nef_chemical_shift_list_s\n"
      "  _nef_nmr_spectrum.experiment_type " + type + "\n"
      "  loop_\n    _nef_spectrum_dimension.dimension_id\n    _nef_spectrum_dimension.axis_code\n"
      "    1 H2\n    2 H1\n  stop_\n"
      "  loop_\n    _nef_peak.index\n    _nef_peak.peak_id\n    _nef_peak.volume\n"
      "    _nef_peak.position_1\n    _nef_peak.position_2\n";
  if (assigned) {
    for (const char* d : {"1", "2"})
      for (const char* c : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"})
        t += std::string("    _nef_peak.") + c + d + "\n";
  }
  return t + peaks + "  stop_\nsave_\n";
}

// A loop without a column of its own is not read from the uncertainties
// beside it: a field that goes on after the name with "_" is another one.
TEST_F(NefReader, ColumnsAreNotTakenFromTheirUncertainties) {
  const std::string shifts = frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift",
                                   {"chain_code", "sequence_code", "residue_name", "atom_name",
                                    "value_uncertainty"},
                                   "    A 1 ALA HA 0.02\n    A 2 CYS H 0.03\n");
  read(header() + system_frame() + shifts, 1);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("*** WARNING: Cannot read line"), 2) << screen();
  EXPECT_EQ(count("Chemical shift list"), 0) << screen();

  const std::string good = shift_frame("s", "    A 1 ALA HA 4.1 .\n");
  std::string peaks = noesy("NOESY", 2, "    1 10 0.5 4.10 8.30\n", false);
  const std::string volume = "    _nef_peak.volume\n";
  peaks.replace(peaks.find(volume), volume.size(),
                "    _nef_peak.volume_uncertainty\n    _nef_peak.height_uncertainty\n");
  peaks.replace(peaks.find("0.5 4.10"), 8, "0.5 0.7 4.10");
  read(header() + system_frame() + good + peaks, 1);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::npeaks, 0);
  EXPECT_EQ(count("*** WARNING: Cannot read line"), 1) << screen();

  // With the volume and the height present, neither is taken from its
  // uncertainty.
  peaks = noesy("NOESY", 2, "    1 10 2.0e5 0.5 3.0e4 0.7 4.10 8.30\n", false);
  peaks.replace(peaks.find(volume), volume.size(),
                "    _nef_peak.volume\n    _nef_peak.volume_uncertainty\n    _nef_peak.height\n"
                "    _nef_peak.height_uncertainty\n");
  read(header() + system_frame() + good + peaks, 1);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 1) << screen();
  EXPECT_DOUBLE_EQ(q::vol(1), 2.0e5);
  EXPECT_DOUBLE_EQ(q::height(1), 3.0e4);
}

TEST_F(NefReader, SpectraAndPeaks) {
  const std::string shifts = shift_frame("s", "    A 1 ALA HA 4.1 .\n");
  const std::string peaks =
      "    1 10 2.5e5 4.10 8.30 A 1 ALA HA A 2 CYS H\n"
      "    2 11 . 4.20 8.40 . . . . A 2 CYS H\n"
      "    3 11 1.0 4.20 8.40 A 1 ALA HQ . . . .\n";
  read(header() + system_frame() + shifts + noesy("NOESY", 2, peaks, true), 1);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npkl, 1);
  EXPECT_TRUE(txteq(q::pklnam(1), "noesy"));
  EXPECT_EQ(q::ndim(1), 2);
  ASSERT_GT(q::ipspec(1), 0);
  EXPECT_EQ(q::iperm(1, 1), 2);
  EXPECT_EQ(q::iperm(2, 1), 1);
  ASSERT_EQ(q::npeaks, 3);
  // Stored column 1 holds the values of NEF dimension 2, and back.
  EXPECT_DOUBLE_EQ(q::ppm(1, 1), 8.30);
  EXPECT_DOUBLE_EQ(q::ppm(2, 1), 4.10);
  EXPECT_EQ(q::ipa(1, 1), atom(2, "H"));
  EXPECT_EQ(q::ipa(2, 1), atom(1, "HA"));
  EXPECT_EQ(q::npk(1), 10);
  EXPECT_DOUBLE_EQ(q::vol(1), 2.5e5);
  EXPECT_DOUBLE_EQ(q::vol(2), 0.0);
  EXPECT_EQ(q::ipa(2, 2), 0);
  EXPECT_EQ(q::ipa(1, 3), 0);  // unknown atom: unassigned, with the warning
  EXPECT_EQ(count("Illegal atom name"), 1) << screen();
  EXPECT_EQ(q::ipkl(3), 1);
  // Rows 2 and 3 (peak_id 11) are one peak with two assignments.
  EXPECT_EQ(q::inpk(2), 2);
  EXPECT_EQ(q::inpk(3), -1);
  EXPECT_EQ(count("  Peak list 1           : noesy (2 peaks)"), 1) << screen();
  // A volume "." is not given (0, written as "."); the file has no heights.
  EXPECT_FALSE(q::novol(1));
  EXPECT_TRUE(q::novol(2));
  EXPECT_EQ(q::height(1), q::no_height);

  // Bad items: nine dimensions, an unknown spectrum type.
  read(header() + system_frame() + shifts + noesy("NOESY", 9, "", false), 1);
  EXPECT_EQ(count("num_dimensions"), 1) << screen();
  // A type that is no library type and cannot be taken from the
  // dimensions (axis codes H2, H1): the experiment_type line is bad, the
  // peaks come without type.
  read(header() + system_frame() + shifts + noesy("XYZ", 2, "    1 10 1.0 4.1 8.3\n", false), 1);
  EXPECT_EQ(count("experiment_type XYZ"), 1) << screen();
  EXPECT_EQ(count("Cannot read line 43 in frame"), 1) << screen();
  EXPECT_EQ(count("Cannot read line"), 1) << screen();
  ASSERT_EQ(q::npeaks, 1);
  EXPECT_EQ(q::ipspec(1), 0);
  EXPECT_DOUBLE_EQ(q::ppm(1, 1), 4.1);
  // In error mode the reading ends there.
  read(header() + system_frame() + shifts + noesy("XYZ", 2, "    1 10 1.0 4.1 8.3\n", false), 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("*** ERROR: Cannot read line 43 in frame"), 1) << screen();
  EXPECT_EQ(q::npeaks, 0);
}

// A spectrum frame named name of the type and num_dimensions, with the
// given dimension rows and peak rows (positions only).
std::string spectrum(const std::string& name, const std::string& type, int ndim, const std::string& dimensions,
                     const std::string& peaks, const std::string& shifts = "s") {
  std::string t = "save_nef_nmr_spectrum_" + name + "\n  _nef_nmr_spectrum.sf_category nef_nmr_spectrum\n" +
                  "  _nef_nmr_spectrum.sf_framecode nef_nmr_spectrum_" + name + "\n" +
                  "  _nef_nmr_spectrum.num_dimensions " + std::to_string(ndim) + "\n" +
                  "  _nef_nmr_spectrum.chemical_shift_list nef_chemical_shift_list_" + shifts + "\n" +
                  "  _nef_nmr_spectrum.experiment_type " + type + "\n" +
                  "  loop_\n    _nef_spectrum_dimension.dimension_id\n    _nef_spectrum_dimension.axis_code\n" +
                  dimensions + "  stop_\n  loop_\n    _nef_peak.index_id\n    _nef_peak.peak_id\n" +
                  "    _nef_peak.volume\n";
  for (int d = 1; d <= ndim; ++d) t += "    _nef_peak.position_" + std::to_string(d) + "\n";
  return t + peaks + "  stop_\nsave_\n";
}

// Each dimension of a list holds the positions of one NEF dimension: a
// dimension row that names a type dimension a second time is left out, a
// NEF dimension without a usable row takes the type's dimension left over,
// and a type of another number of dimensions gives a list without type.
TEST_F(NefReader, EveryDimensionKeepsItsPositions) {
  const std::string shifts = shift_frame("s", "    A 1 ALA HA 4.1 .\n");
  struct Case {
    const char* what;
    std::string type;
    int ndim;
    std::string dimensions;
    std::string peak;
    int warnings;          // "Cannot read line"
    bool typed;            // the list keeps a spectrum type
    std::vector<int> perm;  // iperm of NEF dimensions 1..ndim
    std::vector<double> ppm;  // stored positions, dimension 1..ndim
  };
  const Case cases[] = {
      {"named twice", "NOESY", 2, "    1 H2\n    2 H2\n", "    1 1 1.0 4.1 8.3\n", 1, true, {2, 1}, {8.3, 4.1}},
      {"id twice", "NOESY", 2, "    1 H1\n    1 H2\n", "    1 1 1.0 4.1 8.3\n", 1, true, {1, 2}, {4.1, 8.3}},
      {"no row", "N15NOESY", 3, "    1 N2\n    2 H1\n", "    1 1 1.0 120.0 4.1 8.3\n", 0, true, {3, 1, 2},
       {4.1, 8.3, 120.0}},
      {"cyclic", "N15NOESY", 3, "    1 H2\n    2 N2\n    3 H1\n", "    1 1 1.0 8.3 120.0 4.1\n", 0, true,
       {2, 3, 1}, {4.1, 8.3, 120.0}},
      {"type of two", "NOESY", 3, "    1 H1\n    2 H2\n    3 H1\n", "    1 1 1.0 4.1 8.3 120.0\n", 1, false,
       {1, 2, 3}, {4.1, 8.3, 120.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read(header() + system_frame() + shifts + spectrum("p", c.type, c.ndim, c.dimensions, c.peak), 1);
    ASSERT_FALSE(haverr()) << screen();
    EXPECT_EQ(count("Cannot read line"), c.warnings) << screen();
    ASSERT_EQ(q::npkl, 1);
    ASSERT_EQ(q::npeaks, 1) << screen();
    EXPECT_EQ(q::ipspec(1) >= 1, c.typed);
    for (int d = 1; d <= c.ndim; ++d) {
      EXPECT_EQ(q::iperm(d, 1), c.perm[static_cast<std::size_t>(d - 1)]) << d;
      EXPECT_DOUBLE_EQ(q::ppm(d, 1), c.ppm[static_cast<std::size_t>(d - 1)]) << d;
    }
  }
  EXPECT_EQ(count("Frame \"nef_nmr_spectrum_p\" has 3 dimensions, its spectrum type \"NOESY\" 2."), 1)
      << screen();
  // In error mode the type that does not fit ends the reading.
  read(header() + system_frame() + shifts + spectrum("p", "NOESY", 3, "    1 H1\n", ""), 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("*** ERROR: Frame \"nef_nmr_spectrum_p\" has 3 dimensions"), 1) << screen();
}

// Rows that name atoms with no molecule in memory and none in the file (or
// its molecular system left out) end the reading: no sequence is present.
TEST_F(NefReader, RowsWithoutMolecule) {
  const std::string shifts = shift_frame("s", "    A 1 ALA HA 4.1 .\n");
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    delseq();
    ASSERT_EQ(q::na, 0);
    lines_.clear();
    tovrakdata::erflag = false;
    read(header() + shifts, mode);
    EXPECT_TRUE(haverr());
    EXPECT_EQ(count("*** ERROR: No sequence present: NEF file \"t.nef\" has no molecular system."), 1) << screen();
    EXPECT_EQ(count("Cannot read line"), 0) << screen();
    EXPECT_EQ(count("NEF file \"t.nef\" read"), 0) << screen();
  }
  lines_.clear();
  tovrakdata::erflag = false;
  read(header() + system_frame() + shifts, 1, "nef_chemical_shift_list");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("No sequence present: the molecular system of NEF file \"t.nef\" is left out (take, skip)."), 1)
      << screen();
  // With a molecule in memory the file's shift list is read.
  tovrakdata::erflag = false;
  read(header() + system_frame());
  lines_.clear();
  read(header() + shifts, 1);
  EXPECT_FALSE(haverr()) << screen();
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.1);
}

// Input that cannot be set back (a pipe): the reader has no first pass.
class OnePassBuffer : public std::streambuf {
 public:
  explicit OnePassBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

// The molecular system must come before the frames that name atoms: a file
// with it after them is refused, before anything in memory changes when
// the file can be read twice, and otherwise at the molecular system.
TEST_F(NefReader, MolecularSystemAfterDataFrames) {
  const std::string shifts = shift_frame("s", "    A 1 ALA HA 4.1 .\n");
  const std::string upl = frame("nef_distance_restraint_list", "d", "", "nef_distance_restraint",
                                std::vector<std::string>{"restraint_id"} + atom_tags({"1", "2"}) +
                                    std::vector<std::string>{"upper_limit"},
                                "    1 A 1 ALA HA A 2 CYS H 5.0\n");
  const std::string refused =
      "*** ERROR: NEF file \"t.nef\" has its molecular system \"nef_molecular_system\" after the frame ";
  struct Case {
    std::string text, take, skip;
    bool one_pass;
    std::string before;  // the frame named in the refusal; empty: read
  };
  const Case cases[] = {
      {header() + shifts + system_frame(), "", "", false, "nef_chemical_shift_list_s"},
      {header() + upl + system_frame() + shifts, "", "", false, "nef_distance_restraint_list_d"},
      {header() + shifts + system_frame(), "", "", true, "nef_chemical_shift_list_s"},
      {header() + system_frame() + shifts + upl, "", "", false, ""},
      // The frames left out by take or skip are not read before it.
      {header() + shifts + system_frame() + upl, "", "nef_chemical_shift_list", false, ""},
      {header() + shifts + system_frame(), "nef_molecular_system", "", false, ""},
      // Without the molecular system the frames name the molecule in memory.
      {header() + shifts + system_frame(), "", "nef_molecular_system", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(c.text.find("save_", 20), 40) + "|" + c.take + "|" + c.skip);
    delseq();
    tovrakdata::erflag = false;
    read(header() + system_frame());
    ASSERT_FALSE(haverr()) << screen();
    q::ndco = 3;
    lines_.clear();
    if (c.one_pass) {
      OnePassBuffer buffer(c.text);
      std::istream in(&buffer);
      getnef(in, "t.nef", 1, c.take, c.skip, linkers_);
    } else {
      read(c.text, 1, c.take, c.skip);
    }
    if (c.before.empty()) {
      EXPECT_FALSE(haverr()) << screen();
      EXPECT_EQ(count("NEF file \"t.nef\" read"), 1) << screen();
      continue;
    }
    EXPECT_TRUE(haverr());
    EXPECT_EQ(count(refused + "\"" + c.before + "\": the molecular system must come before the frames that name "
                    "its atoms."),
              1)
        << screen();
    EXPECT_EQ(count("No sequence present"), 0) << screen();
    EXPECT_EQ(count("NEF file \"t.nef\" read"), 0) << screen();
    // Refused before the reading: the lists in memory are as they were.
    if (!c.one_pass) {
      EXPECT_EQ(q::ndco, 3);
    }
    EXPECT_EQ(q::nr, 6);
  }
}

// A peak list holds the shifts of the shift list its spectrum names, also
// when that is not the list of the same number; the lists no peak list
// holds stay after the peak lists.
TEST_F(NefReader, PeakListsHoldTheShiftListTheyName) {
  const std::vector<std::string> tags{"chain_code", "sequence_code", "residue_name", "atom_name", "value",
                                      "value_uncertainty"};
  const auto list = [&tags](const std::string& name, const std::string& value) {
    return frame("nef_chemical_shift_list", name, "", "nef_chemical_shift", tags, "    A 1 ALA HA " + value + " .\n");
  };
  const std::string dims = "    1 H1\n    2 H2\n";
  const std::string peak = "    1 1 1.0 4.1 8.3\n";
  struct Case {
    const char* what;
    std::string frames;
    std::vector<std::string> names;  // cslnam of the slots
    std::vector<double> shifts;      // HA of residue 1 in the slots
  };
  const Case cases[] = {
      {"crossed", list("x", "4.1") + list("y", "4.2") + spectrum("X", "NOESY", 2, dims, peak, "y") +
                      spectrum("Y", "NOESY", 2, dims, peak, "x"),
       {"y", "x"}, {4.2, 4.1}},
      {"second only", list("x", "4.1") + list("y", "4.2") + spectrum("X", "NOESY", 2, dims, peak, "y"),
       {"y", "x"}, {4.2, 4.1}},
      {"list between", list("x", "4.1") + spectrum("X", "NOESY", 2, dims, peak, "x") + list("y", "4.2") +
                           spectrum("Y", "NOESY", 2, dims, peak, "x") + spectrum("Z", "NOESY", 2, dims, peak, "y"),
       {"x", "x", "y"}, {4.1, 4.1, 4.2}},
      {"in order", list("x", "4.1") + list("y", "4.2") + spectrum("X", "NOESY", 2, dims, peak, "x") +
                       spectrum("Y", "NOESY", 2, dims, peak, "y"),
       {"x", "y"}, {4.1, 4.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read(header() + system_frame() + c.frames);
    ASSERT_FALSE(haverr()) << screen();
    const int ha = atom(1, "HA");
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const int slot = static_cast<int>(i) + 1;
      EXPECT_TRUE(txteq(q::cslnam(slot), c.names[i])) << slot << " " << q::cslnam(slot).str();
      EXPECT_DOUBLE_EQ(q::shift(ha, slot), c.shifts[i]) << slot;
      EXPECT_EQ(q::iprot(ha, slot), ha) << slot;
    }
  }
}

// Rows of every loop of the given tag category, counted without the
// reader: lines after the tag lines up to "stop_".
std::map<std::string, std::vector<int>> loop_rows(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::vector<int>> rows;
  std::string line, category;
  bool in_loop = false, in_tags = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string w;
    if (!(s >> w)) continue;
    if (w == "loop_") {
      in_loop = in_tags = true;
      category.clear();
      continue;
    }
    if (!in_loop) continue;
    if (w == "stop_") {
      in_loop = false;
      continue;
    }
    if (w[0] == '_') {
      if (category.empty()) {
        category = w.substr(1, w.find('.') - 1);
        rows[category].push_back(0);
      }
      continue;
    }
    in_tags = false;
    ++rows[category].back();
  }
  return rows;
}

int sum(const std::vector<int>& v) {
  int n = 0;
  for (int x : v) n += x;
  return n;
}

TEST_F(NefReader, Real2kpu) {
  const std::string path = test_data::data_file("real/2kpu/2kpu.nef");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing data file " << path;
  auto rows = loop_rows(path);
  lines_.clear();
  getnef(in, path, 0, "", "");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::nr, sum(rows["nef_sequence"]));
  EXPECT_EQ(q::nr, 96);
  // Every row gives a lower limit beside the upper one: two restraints.
  EXPECT_EQ(q::ndco, 2 * sum(rows["nef_distance_restraint"]));
  EXPECT_EQ(q::naco, sum(rows["nef_dihedral_restraint"]));
  EXPECT_EQ(q::ndco, 2 * 841);
  EXPECT_EQ(q::naco, 66);
  int shifts = 0;
  for (int a = 1; a <= q::na; ++a) shifts += q::iprot(a, 1) > 0 ? 1 : 0;
  // Two rows (MET 25 and 27, HEx) name a methyl proton that an earlier row
  // of the residue gave as HE1.
  EXPECT_EQ(shifts, sum(rows["nef_chemical_shift"]) - 2);
  EXPECT_DOUBLE_EQ(q::shift(atom(1, "HA"), 1), 4.21);
  EXPECT_DOUBLE_EQ(q::shift(atom(2, "HB3"), 1), 3.88);  // HBy: the higher number
  EXPECT_EQ(count("  Chemical shift list 1 : 2kpu.mr (1163 shifts)"), 1) << screen();
}

// 1nk2 as its exporter wrote it: alternatives (HB2|HB3) and the x/y names
// of the deoxyriboses' H2'/H2'' read; what cannot be used (the dihedral
// rows H-N-CA-HA, which name no angle of the library, a few names of no
// atom) left out with warnings.
TEST_F(NefReader, Real1nk2) {
  const std::string path = test_data::data_file("real/1nk2/1nk2.nef");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing data file " << path;
  lines_.clear();
  getnef(in, path, kNefUnknownNotGiven, "", "");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("HB2|HB3"), 0) << screen();
  EXPECT_EQ(count("Chain breaks          : 2"), 1) << screen();
  const int leu = iresid("C105", "*", 2), ade = iresid("A7", "*", 2), gua = iresid("A15", "*", 2);
  ASSERT_GT(leu, 0);
  ASSERT_GT(ade, 0);
  ASSERT_GT(gua, 0);
  // The protein's list is the third: HB2|HB3 1.58 is HB2, HB3|HB2 1.67 HB3.
  EXPECT_DOUBLE_EQ(q::shift(atom(leu, "HB2"), 3), 1.58);
  EXPECT_DOUBLE_EQ(q::shift(atom(leu, "HB3"), 3), 1.67);
  // H2y of the sugars is H2'' (not the adenine's H2, nor the guanine's
  // amino H22).
  EXPECT_DOUBLE_EQ(q::shift(atom(ade, "H2''"), 1), 3.11);
  EXPECT_DOUBLE_EQ(q::shift(atom(gua, "H2''"), 1), 2.74);
  EXPECT_FALSE(q::iprot(atom(ade, "H2"), 1) > 0 && q::shift(atom(ade, "H2"), 1) == 3.11);
}

TEST_F(NefReader, Real2l9r) {
  const std::string path = test_data::data_file("real/2l9r/2l9r.nef");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing data file " << path;
  auto rows = loop_rows(path);
  lines_.clear();
  // Read whole in error mode: the tensor residues 76 and 82 are added
  // after linker residues, the spectrum types taken from the dimensions.
  getnef(in, path, 0, "", "");
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::nr, sum(rows["nef_sequence"]) + 6 + 1 + 5 + 1);
  EXPECT_TRUE(txteq(q::rnam(76), "TEN"));
  EXPECT_TRUE(txteq(q::rnum(76), "76"));
  EXPECT_TRUE(txteq(q::rnum(82), "82"));
  EXPECT_EQ(q::irtena(4, 1), atom(76, "A0"));
  EXPECT_EQ(q::irtena(4, 2), atom(82, "A0"));
  const char* types[] = {"C13AROMNOESY", "C13NOESY", "N15NOESY"};
  for (int l = 1; l <= 3 && l <= q::npkl; ++l) {
    ASSERT_GE(q::ipspec(l), 1) << l;
    EXPECT_TRUE(txteq(spectradata::spec(q::ipspec(l)).name, types[l - 1])) << l;
    // NEF dimensions 13C/15N, 1H, 1H (the second on the heavy atom) hold
    // the type dimensions 3 (C2/N2), 1 (H1), 2 (H2).
    EXPECT_EQ(q::iperm(1, l), 3);
    EXPECT_EQ(q::iperm(2, l), 1);
    EXPECT_EQ(q::iperm(3, l), 2);
    EXPECT_EQ(q::ipel(1, l), 1);
    EXPECT_EQ(q::ipel(2, l), 1);
    EXPECT_EQ(q::ipel(3, l), l == 3 ? 7 : 6);
  }
  EXPECT_EQ(count("Peak list \"anoe_final\": type C13AROMNOESY C2 H1 H2 taken from the dimensions 13C 1H 1H."), 1)
      << screen();
  EXPECT_EQ(q::ndco, 2 * sum(rows["nef_distance_restraint"]));  // lower and upper limits
  EXPECT_EQ(q::ndcl, 2);
  EXPECT_EQ(q::naco, sum(rows["nef_dihedral_restraint"]));
  EXPECT_EQ(q::nrdc, sum(rows["nef_rdc_restraint"]));
  EXPECT_EQ(q::nrten, 2);
  const std::vector<int>& peaks = rows["nef_peak"];
  ASSERT_EQ(q::npkl, static_cast<int>(peaks.size()));
  for (int l = 1; l <= q::npkl; ++l) {
    int n = 0;
    for (int e = 1; e <= q::npeaks; ++e) n += q::ipkl(e) == l ? 1 : 0;
    EXPECT_EQ(n, peaks[static_cast<std::size_t>(l - 1)]) << l;
  }
  int shifts = 0;
  for (int a = 1; a <= q::na; ++a) shifts += q::iprot(a, 1) > 0 ? 1 : 0;
  EXPECT_EQ(shifts, sum(rows["nef_chemical_shift"]));
}

// Atom names as other programs write them: NEF 1.0's capital X and Y, x or
// y inside a name, HN, the first of alternatives; an x or y name only for a
// member of a pair.
TEST_F(NefReader, NameFormsOfOtherPrograms) {
  read(header() + system_frame());
  ASSERT_FALSE(haverr()) << screen();
  struct Case {
    const char* seq;
    const char* name;
    int residue;
    const char* atom;  // "" not found
  };
  const Case cases[] = {
      {"1", "HN", 1, "H"},      {"3", "HAX", 3, "HA2"},   {"3", "HAY", 3, "HA3"},  {"3", "HAx", 3, "HA2"},
      {"5", "HGx1", 5, "HG11"}, {"5", "HGy2", 5, "HG22"}, {"5", "HGX%", 5, "QG1"}, {"5", "CGY", 5, "CG2"},
      {"6", "HBX", 6, "HB2"},   {"6", "HDY", 6, "HD3"},   {"1", "HX", 1, ""},      {"6", "HB3|HB2", 6, "HB3"},
      {"5", "HGx3", 5, "HG13"}, {"2", "HN", 2, "H"},
  };
  for (const Case& c : cases) {
    const int a = ianef("A", c.seq, c.name, 2);
    EXPECT_EQ(a, *c.atom ? atom(c.residue, c.atom) : 0) << c.name;
  }
}

// What the molecule lacks is left out with everything that names it, and
// one warning per residue type counts it; a row that cannot be used leaves
// its whole restraint out; a strict reading refuses the file.
TEST_F(NefReader, LeftOutWithWhatNamesIt) {
  const std::string seq =
      "save_nef_molecular_system\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
      "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
      "  _nef_sequence.linking\n"
      "  A 1 ALA start\n  A 2 GLY middle\n  A 3 ACD middle\n  A 4 VAL end\n  B 1 TNSR single\n"
      " stop_\nsave_\n";
  const std::vector<std::string> stags{"chain_code", "sequence_code", "residue_name", "atom_name", "value",
                                       "value_uncertainty"};
  const std::string shifts = frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift", stags,
                                   "  A 1 ALA HA 4.1 .\n  A 3 ACD H1 2.0 .\n  B 1 TNSR C1 50.0 .\n"
                                   "  @- @7 . H 8.0 .\n");
  const std::vector<std::string> dtags = std::vector<std::string>{"restraint_id"} + atom_tags({"1", "2"}) +
                                         std::vector<std::string>{"upper_limit"};
  const std::string upl = frame("nef_distance_restraint_list", "d", "", "nef_distance_restraint", dtags,
                                "  1 A 1 ALA HA A 2 GLY H 4.0\n"
                                "  2 A 1 ALA HA A 4 VAL H 5.0\n"   // an ambiguous restraint whose
                                "  2 A 3 ACD H1 A 4 VAL H 5.0\n"   // second pair names the ligand
                                "  3 A 2 GLY H A 4 VAL QG1 6.0\n"  // and one whose second pair is
                                "  3 A 2 GLY H A 4 VAL ZZ 6.0\n"   // no atom
                                "  4 A 4 VAL H A 2 GLY HAx 3.0\n");
  read(header() + seq + shifts + upl, kNefUnknownNotGiven);
  ASSERT_FALSE(haverr()) << screen();
  // The chain is broken where the residue was left out (linkers put in).
  EXPECT_EQ(count("Chain breaks"), 1) << screen();
  EXPECT_EQ(count("*** WARNING: Residue type \"ACD\" is not in the library: residue A3 left out, with the 1 shift "
                  "and 1 distance restraint that name it."),
            1)
      << screen();
  EXPECT_EQ(count("*** WARNING: Residue type \"TNSR\" is not in the library: residue B1 left out, with the 1 "
                  "shift that names it."),
            1)
      << screen();
  EXPECT_EQ(count("*** WARNING: Residue id @7 is not in the sequence: rows left out, with the 1 shift that names "
                  "it."),
            1)
      << screen();
  EXPECT_EQ(count("*** WARNING: Cannot read line"), 1) << screen();
  // Restraints 1 and 4 whole; 2 and 3 left out with all their rows.
  ASSERT_EQ(q::ndco, 2);
  EXPECT_EQ(q::idcoid(1), 1);
  EXPECT_EQ(q::idcoid(2), 4);
  EXPECT_EQ(q::indco(1), 1);
  EXPECT_EQ(q::indco(2), 1);
  EXPECT_EQ(count("  Distance restraints   : 2"), 1) << screen();

  // unknown=skip: no warning, one line; unknown=error: the first refuses.
  read(header() + seq + shifts + upl, 2);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(count("WARNING"), 0) << screen();
  EXPECT_EQ(count("Left out of NEF file \"t.nef\": 1 line that could not be used and 3 residues not in the "
                  "molecule (and 4 items that name them)."),
            1)
      << screen();
  read(header() + seq + shifts + upl, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count("*** ERROR: Cannot read line"), 1) << screen();
}

// Tags that the reader does not know, in the frames and loops it reads, are
// named once each in one line; a frame of another program's category is
// read and ignored silently.
TEST_F(NefReader, UnknownTagsInOneLine) {
  const std::string text =
      header() +
      "save_nef_molecular_system\n _nef_molecular_sys.sf_category nef_molecular_system\n"
      " _nef_molecular_sys.sf_framecode nef_molecular_system\n loop_\n"
      "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
      "  _nef_sequence.other_comment\n  A 1 ALA 'first residue'\n  A 2 GLY .\n stop_\nsave_\n"
      "save_program_data\n _program_data.sf_category program_data\n _program_data.notes x\nsave_\n" +
      frame("nef_chemical_shift_list", "s", "  _nef_chemical_shift_list.other_comment .\n", "nef_chemical_shift",
            {"chain_code", "sequence_code", "residue_name", "atom_name", "value", "value_uncertainty", "element",
             "isotope_number", "program_merit"},
            "  A 1 ALA HA 4.1 . H 1 0.9\n");
  read(text, kNefUnknownNotGiven);
  ASSERT_FALSE(haverr()) << screen();
  EXPECT_EQ(q::nr, 2);
  EXPECT_EQ(count("*** WARNING: Tags not read (unknown to the NEF reader): \"_nef_molecular_sys.sf_category\", "
                  "\"_nef_molecular_sys.sf_framecode\", \"_nef_sequence.other_comment\", "
                  "\"_nef_chemical_shift_list.other_comment\", \"_nef_chemical_shift.program_merit\"."),
            1)
      << screen();
  EXPECT_EQ(count("WARNING"), 1) << screen();
  EXPECT_EQ(count("(1 shift)"), 1) << screen();
}

}  // namespace
}  // namespace quarn
