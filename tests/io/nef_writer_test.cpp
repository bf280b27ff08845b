// Writing NEF files: every kind written is read back by the NEF reader
// into the same data; residue identifiers, the data option, frame codes
// and restraint ids.
#include "io/nef_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/nef_reader.h"
#include "io/shift_list_writer.h"
#include "reader_fixture.h"

namespace quarn {
namespace {

namespace q = quarndata;

// Chain A: 1 ALA, 2 CYS, 3 GLY, 4 CYS, 5 VAL, 6 LYS, 7 PRO.
const char* const kSystem =
    "data_t\nsave_nef_molecular_system\n"
    "  _nef_molecular_system.sf_category nef_molecular_system\n"
    "  _nef_molecular_system.sf_framecode nef_molecular_system\n"
    "  loop_\n    _nef_sequence.chain_code\n    _nef_sequence.sequence_code\n    _nef_sequence.residue_name\n"
    "    A 1 ALA\n    A 2 CYS\n    A 3 GLY\n    A 4 CYS\n    A 5 VAL\n    A 6 LYS\n    A 7 PRO\n  stop_\nsave_\n";

// Builds one save frame with a single loop. The frame code is the category, an underscore and the
// name, so "u" in the distance category gives nef_distance_restraint_list_u. The rows go in
// unchanged and must end with a line break, because stop_ follows them directly.
std::string loop_frame(const std::string& cat, const std::string& name, const std::string& items,
                       const std::string& loop, const std::string& tags, const std::string& rows) {
  std::string t = "save_" + cat + "_" + name + "\n  _" + cat + ".sf_category " + cat + "\n  _" + cat +
                  ".sf_framecode " + cat + "_" + name + "\n" + items + "  loop_\n";
  // Reading word by word ignores how many blanks separate the tags, so tag lists can be joined
  // from several strings.
  std::istringstream in(tags);
  std::string g;
  while (in >> g) t += "    _" + loop + "." + g + "\n";
  return t + rows + "  stop_\nsave_\n";
}

// The leading blank keeps the first tag apart from the one it is appended to, as in "restraint_id"
// + kPair.
const char* const kPair = " chain_code_1 sequence_code_1 residue_name_1 atom_name_1"
                          " chain_code_2 sequence_code_2 residue_name_2 atom_name_2";

// The base class starts from a single ALA; NumbersOfAnyWidthStayApart works on it directly, while
// the other tests that need a molecule read their own. The data are global, so reading a file
// replaces what a test set up before.
class NefWriter : public readertest::ReaderTest {
 protected:
  NefWriter() : ReaderTest("ALA\n") {}

  // Mode 0 is the default; the restraint test passes 2 so that a tensor residue missing from the
  // molecule raises no error.
  void read(const std::string& text, int mode = 0) {
    std::istringstream in(text);
    getnef(in, "t.nef", mode, "", "");
  }
  // Returns the whole file as text. With an illegal data option the text is empty, which
  // DataOption relies on.
  std::string write(const std::string& data = "all") {
    std::ostringstream out;
    putnef(out, data, "3.98.15", "w.nef");
    return out.str();
  }
  // Writes the data, reads the file back and returns it.
  std::string round_trip(const std::string& data = "all") {
    // The error flag is checked once after writing and once after reading, and the screen lines
    // are cleared in between, so a failure shows the messages of the step that caused it. The data
    // left behind are those read back, while the returned text is what was written.
    const std::string text = write(data);
    EXPECT_FALSE(haverr()) << screen();
    lines_.clear();
    read(text);
    EXPECT_FALSE(haverr()) << screen() << text;
    return text;
  }
};

// Rows of an ambiguous distance restraint, OR groups of angle restraints
// and "&" groups of RDCs keep their grouping; restraints with the id 0 (made
// by commands) and adjacent restraints with equal ids stay apart.
TEST_F(NefWriter, RestraintGroupsSurviveTheRoundTrip) {
  // The two rows with id 1 are alternatives of one restraint; rows 2 and 3 are restraints of their
  // own. A "." in the last column means no peak.
  const std::string upl = loop_frame("nef_distance_restraint_list", "u", "", "nef_distance_restraint",
                                     std::string("restraint_id") + kPair + " upper_limit weight quarn_peak_id",
                                     "  1 A 1 ALA HA A 2 CYS H 4.5 1 12\n"
                                     "  1 A 1 ALA HB1 A 2 CYS H 4.5 1 12\n"
                                     "  2 A 3 GLY H A 4 CYS H 3.25 0.5 .\n"
                                     "  3 A 5 VAL H A 6 LYS H 5.0 1 .\n");
  // A lower limit is kept in the same store as the upper limits but with a negative sign: 2.0 here
  // is expected as -2.0 below.
  const std::string lol = loop_frame("nef_distance_restraint_list", "l", "", "nef_distance_restraint",
                                     std::string("restraint_id") + kPair + " lower_limit",
                                     "  7 A 1 ALA H A 3 GLY H 2.0\n");
  // The rows sharing id 5 form one OR group, although they belong to different residues.
  const std::string aco = loop_frame(
      "nef_dihedral_restraint_list", "a", "", "nef_dihedral_restraint",
      "restraint_id chain_code_1 sequence_code_1 residue_name_1 atom_name_1 chain_code_2 sequence_code_2 "
      "residue_name_2 atom_name_2 chain_code_3 sequence_code_3 residue_name_3 atom_name_3 chain_code_4 "
      "sequence_code_4 residue_name_4 atom_name_4 lower_limit upper_limit weight",
      "  1 A 1 ALA C A 2 CYS N A 2 CYS CA A 2 CYS C -170 170 1\n"
      "  5 A 2 CYS C A 3 GLY N A 3 GLY CA A 3 GLY C -80 -40 1\n"
      "  5 A 3 GLY C A 4 CYS N A 4 CYS CA A 4 CYS C 40 80 2\n");
  // The first two rows share id 1 and form one "&" group. The frame name ends in 3, and 3 is the
  // tensor number expected after the round trip.
  const std::string rdc = loop_frame(
      "nef_rdc_restraint_list", "gel_3",
      "  _nef_rdc_restraint_list.tensor_magnitude 13.5\n  _nef_rdc_restraint_list.tensor_rhombicity 0.25\n"
      "  _nef_rdc_restraint_list.tensor_chain_code .\n  _nef_rdc_restraint_list.tensor_sequence_code 99\n",
      "nef_rdc_restraint",
      std::string("restraint_id restraint_combination_id") + kPair +
          " weight target_value target_value_uncertainty scale",
      "  1 . A 2 CYS H A 2 CYS N 1 3.5 0.5 1\n  1 . A 3 GLY H A 3 GLY N 2 -4.0 0.5 1\n"
      "  2 . A 4 CYS H A 4 CYS N 1 7.25 0.5 1\n");
  read(kSystem + upl + lol + aco + rdc, 2);  // the tensor residue 99 is not in the molecule
  ASSERT_FALSE(haverr()) << screen();
  // Four upper limit rows and one lower limit row give five entries, since each row of an
  // ambiguous restraint has an entry of its own.
  ASSERT_EQ(q::ndco, 5);
  ASSERT_EQ(q::naco, 3);
  ASSERT_EQ(q::nrdc, 3);
  // Ids as commands leave them (0) and equal ids of adjacent restraints.
  for (int k = 1; k <= q::ndco; ++k) q::idcoid(k) = 0;
  // The first angle restraint now has the id of the OR group after it. Written as it stands, the
  // file would read back as one group of three.
  q::iacoid(1) = 5;
  for (int k = 1; k <= q::nrdc; ++k) q::irdcid(k) = 0;
  // The first entry of a group holds the number of its members, a later one the negative distance
  // back to the first. {2, -1, 1} is a pair followed by a single restraint.
  const std::vector<int> indco = {2, -1, 1, 1, 1}, inaco = {1, 2, -1}, inrdc = {2, -1, 1};
  // The 0.0 belongs to the second member of the pair; it is not compared, because limits are
  // checked only where indco is positive.
  const std::vector<double> dco = {4.5, 0.0, 3.25, 5.0, -2.0};

  const std::string text = round_trip();
  ASSERT_EQ(q::ndco, 5);
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(q::indco(k), indco[static_cast<std::size_t>(k - 1)]) << k;
    if (q::indco(k) > 0) {
      EXPECT_DOUBLE_EQ(q::dco(k), dco[static_cast<std::size_t>(k - 1)]) << k;
    }
  }
  EXPECT_DOUBLE_EQ(q::weidco(3), 0.5);
  EXPECT_EQ(q::idcpk(1), 12);
  EXPECT_EQ(q::idcoa(2, 2), atom(2, "H"));
  ASSERT_EQ(q::naco, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q::inaco(k), inaco[static_cast<std::size_t>(k - 1)]) << k;
  // Angles are stored in radians, and the lower limit of -80 degrees comes back a full turn
  // higher: 2 pi - 1.396 = 4.887, which is 280 degrees.
  EXPECT_NEAR(q::aco(1, 2), 2 * M_PI - 80 / 57.29577951308232, 1e-9);
  EXPECT_DOUBLE_EQ(q::weiaco(3), 2.0);
  ASSERT_EQ(q::nrdc, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(q::inrdc(k), inrdc[static_cast<std::size_t>(k - 1)]) << k;
  EXPECT_DOUBLE_EQ(q::rdc(3), 7.25);
  // The tensor without origin atom keeps its number and its restraints.
  ASSERT_EQ(q::nrten, 1);
  EXPECT_EQ(q::irten(1), 3);
  EXPECT_DOUBLE_EQ(q::rdcmag(1), 13.5);
  // The new frame code is made from the tensor number, not from the name "gel_3" that was read.
  EXPECT_NE(text.find("save_nef_rdc_restraint_list_3"), std::string::npos);
  // Upper limits first, then the lower limits with their own tag; the
  // peak column in both lists.
  EXPECT_NE(text.find("-bound-parabolic"), std::string::npos);
  EXPECT_NE(text.find("_nef_distance_restraint.lower_limit"), std::string::npos);
  // The limit is written without its stored sign as 2.00. The weight 1.0 appears although the list
  // read had no weight column, and the final "." is the empty peak column.
  EXPECT_NE(text.find("GLY H      1.0        2.00      .\n"), std::string::npos) << text;
}

// Every shift list is written, also without peak lists; identical lists
// once; blank and repeated names give distinct frame codes.
TEST_F(NefWriter, ShiftListsAndFrameCodes) {
  const char* const tags = "chain_code sequence_code residue_name atom_name value value_uncertainty";
  read(kSystem + loop_frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift", tags,
                            "  A 1 ALA HA 4.123 0.01\n  A 2 CYS H 8.25 .\n  A 7 PRO CD 50.1 0.2\n"));
  ASSERT_FALSE(haverr()) << screen();
  // Without any peak list, nothing refers to the shift list, and it must be written all the same.
  ASSERT_EQ(q::npkl, 0);
  // The atom number is taken before the round trip and used after it; this holds because the file
  // read back describes the same molecule.
  const int ha = atom(1, "HA");
  round_trip();
  EXPECT_DOUBLE_EQ(q::shift(ha, 1), 4.123);
  EXPECT_DOUBLE_EQ(q::dshift(ha, 1), 0.01);
  EXPECT_DOUBLE_EQ(q::shift(atom(7, "CD"), 1), 50.1);
  // After reading, the shift entry of an atom has the atom's own number.
  EXPECT_EQ(q::iprot(ha, 1), ha);

  // Three lists: the second a copy of the first, the third different; all
  // named blank.
  read(kSystem + loop_frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift", tags, "  A 1 ALA HA 4.1 .\n") +
       loop_frame("nef_chemical_shift_list", "s2", "", "nef_chemical_shift", tags, "  A 1 ALA HA 4.1 .\n") +
       loop_frame("nef_chemical_shift_list", "s3", "", "nef_chemical_shift", tags, "  A 1 ALA HA 4.5 .\n"));
  ASSERT_FALSE(haverr()) << screen();
  for (int l = 1; l <= 3; ++l) q::cslnam(l) = "";
  const std::string text = write();
  // A blank name leaves the list number as the suffix. List 2 equals list 1 and is left out, but
  // list 3 keeps its number 3 instead of moving up to 2.
  EXPECT_NE(text.find("save_nef_chemical_shift_list_1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("save_nef_chemical_shift_list_2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("save_nef_chemical_shift_list_3\n"), std::string::npos) << text;
  // Equal names: the later frame gets the list number appended.
  for (int l = 1; l <= 3; ++l) q::cslnam(l) = "x";
  // List 1 has taken the code ending in x, so list 3 becomes x_3; list 2 is still dropped as a
  // copy.
  EXPECT_NE(write().find("save_nef_chemical_shift_list_x_3\n"), std::string::npos);
}

TEST_F(NefWriter, SpectraAndPeaksRoundTrip) {
  const char* const tags = "chain_code sequence_code residue_name atom_name value value_uncertainty";
  // The axis codes are swapped against the type: file dimension 1 is H2 and dimension 2 is H1.
  // Peak 11 has no assignment in file dimension 1.
  const std::string spectrum =
      "save_nef_nmr_spectrum_noesy\n"
      "  _nef_nmr_spectrum.sf_category nef_nmr_spectrum\n"
      "  _nef_nmr_spectrum.sf_framecode nef_nmr_spectrum_noesy\n"
      "  _nef_nmr_spectrum.num_dimensions 2\n"
      "  _nef_nmr_spectrum.chemical_shift_list nef_chemical_shift_list_s\n"
      "  _nef_nmr_spectrum.experiment_type NOESY\n"
      "  loop_\n    _nef_spectrum_dimension.dimension_id\n    _nef_spectrum_dimension.axis_code\n"
      "    1 H2\n    2 H1\n  stop_\n"
      "  loop_\n    _nef_peak.index\n    _nef_peak.peak_id\n    _nef_peak.volume\n"
      "    _nef_peak.position_1\n    _nef_peak.position_2\n" +
      std::string(
          "    _nef_peak.chain_code_1\n    _nef_peak.sequence_code_1\n    _nef_peak.residue_name_1\n"
          "    _nef_peak.atom_name_1\n    _nef_peak.chain_code_2\n    _nef_peak.sequence_code_2\n"
          "    _nef_peak.residue_name_2\n    _nef_peak.atom_name_2\n"
          "    1 10 2.5e5 4.10 8.30 A 1 ALA HA A 2 CYS H\n"
          "    2 11 0.0 4.20 8.40 . . . . A 2 CYS H\n  stop_\nsave_\n");
  read(kSystem + loop_frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift", tags, "  A 1 ALA HA 4.1 .\n") +
       spectrum);
  ASSERT_FALSE(haverr()) << screen();
  ASSERT_EQ(q::npeaks, 2);
  // The input has no colour, so it is set by hand to show that the writer and the reader carry it.
  q::icolor(2) = 3;
  const std::string text = round_trip();
  ASSERT_EQ(q::npkl, 1);
  ASSERT_EQ(q::npeaks, 2);
  // Type dimension 1 is found in file dimension 2. Positions and assignments are stored in type
  // order, so ppm(1, 1) is the 8.30 of position_2.
  EXPECT_EQ(q::iperm(1, 1), 2);
  EXPECT_DOUBLE_EQ(q::ppm(1, 1), 8.30);
  EXPECT_DOUBLE_EQ(q::ppm(2, 1), 4.10);
  EXPECT_DOUBLE_EQ(q::vol(1), 2.5e5);
  EXPECT_EQ(q::ipa(1, 1), atom(2, "H"));
  EXPECT_EQ(q::ipa(2, 1), atom(1, "HA"));
  // The unassigned file dimension 1 of the second peak is type dimension 2, and no assignment is
  // stored as 0.
  EXPECT_EQ(q::ipa(2, 2), 0);
  // The stored number is the peak_id 11, not the row index 2.
  EXPECT_EQ(q::npk(2), 11);
  EXPECT_EQ(q::icolor(2), 3);
  EXPECT_NE(text.find(".    . .   ."), std::string::npos) << text;
  // The axis code is the isotope, the type's dimension this program's own column.
  EXPECT_NE(text.find("     1 ppm 1H H2"), std::string::npos) << text;

  // Without spectrum type: "." for experiment type and axis codes, and the
  // peaks still read back.
  q::ipspec(1) = 0;
  const std::string bare = round_trip();
  EXPECT_NE(bare.find("_nef_nmr_spectrum.experiment_type                  ."), std::string::npos) << bare;
  EXPECT_EQ(q::npeaks, 2);
}

// Every value is a word of its own whatever its width: from row 100000 on
// the row index and the restraint id, a peak number of eight digits, bounds
// and weights too wide for their columns.
TEST_F(NefWriter, NumbersOfAnyWidthStayApart) {
  // The count is just past 100000, so row index and restraint id reach six digits.
  constexpr int n = 100001;
  const int ha = atom(1, "HA"), hb = atom(1, "HB1"), h = atom(1, "H");
  // Storage for n restraints must exist before the loop fills it.
  alodco(n, 0);
  for (int k = 1; k <= n; ++k) {
    // Runs before the fields are set, so that it cannot undo the values given to them below.
    inidco(k);
    q::idcoa(1, k) = ha;
    // The second atom alternates, so adjacent restraints never have the same atom pair.
    q::idcoa(2, k) = k % 2 == 0 ? hb : h;
    // The ordinary limits run from 4.0 to 5.5 in steps of 0.25; only the last one is too wide for
    // its column.
    q::dco(k) = k == n ? 123456.5 : 4.0 + (k % 7) * 0.25;
    q::indco(k) = 1;
    q::idcl(k) = 1;
    q::dcosel(k) = true;
  }
  q::ndco = n;
  q::idcpk(n) = 99999999;
  q::weidco(n) = -1.0e30;
  const std::string text = round_trip("upl");
  // Two numbers run together would shift the words of a row, so the count and the values of the
  // last restraint together show that the columns stayed apart.
  ASSERT_EQ(q::ndco, n);
  EXPECT_EQ(q::idcpk(n), 99999999);
  EXPECT_DOUBLE_EQ(q::dco(n), 123456.5);
  EXPECT_DOUBLE_EQ(q::weidco(n), -1.0e30);
  // Row index, restraint id and the empty combination id of row 100000. Every restraint here has a
  // single row, so index and id agree.
  EXPECT_NE(text.find(" 100000 100000 ."), std::string::npos);
  EXPECT_NE(text.find(" 99999999\n"), std::string::npos);
}

TEST_F(NefWriter, MolecularSystemNamesAndCis) {
  // The standard name and this program's own name stand in separate columns: PRO with cPRO is a
  // cis proline, and CYS with CYSS a cysteine without its HG proton.
  read("data_x\nsave_s\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
       "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n"
       "  _nef_sequence.quarn_residue_name\n"
       "  A 1 ALA .\n  A 2 PRO cPRO\n  A 3 CYS CYSS\n  A 4 GLY .\n stop_\nsave_\n");
  ASSERT_FALSE(haverr()) << screen();
  const std::string text = round_trip();
  ASSERT_EQ(q::nr, 4);
  // The cis state is a flag of the residue, set from the name cPRO.
  EXPECT_TRUE(q::cis(2));
  EXPECT_FALSE(q::cis(1));
  EXPECT_TRUE(txteq(q::rnam(3), "CYSS"));
  EXPECT_NE(text.find("    A    2 PRO"), std::string::npos) << text;
  EXPECT_NE(text.find("-HG"), std::string::npos) << text;
  EXPECT_NE(text.find("true  cPRO"), std::string::npos) << text;
}

TEST_F(NefWriter, ResidueIdentifiers) {
  struct Case {
    const char* rnum;
    const char* rnam;
    const char* id;
  };
  // The letters before the number become the chain code, "." if there are none, and a letter after
  // it stays with the number: B105A gives B and 105A. Numbers of up to four characters use the
  // narrow columns, longer ones such as 10000 the wide ones. A charge sign is dropped from the
  // name.
  const Case cases[] = {
      {"A12", "ALA", "A   12 ALA"},
      {"12", "ALA+", ".   12 ALA"},
      {"-3", "DA+", ".   -3 DA "},
      {"B105A", "GLY", "B 105A GLY"},
      {"10000", "CYSS", ".     10000                CYS"},
      {"A1234B", "ALA", "A     1234B                ALA"},
      // Chain codes that a STAR reader takes for a tag, a comment, an
      // unknown value or a reserved word when bare are quoted.
      {"_x12", "ALA", "'_x'   12 ALA"},
      {"#12", "ALA", "'#'   12 ALA"},
      {"?12", "ALA", "'?'   12 ALA"},
      {"stop_a1", "GLY", "'stop_'    1 GLY"},
      {"x?12", "ALA", "x?   12 ALA"},
  };
  // The residue arrays are global, so the changed entries are kept here and put back after the
  // loop.
  const Str<10> keep_num = q::rnum(1);
  const Str<5> keep_nam = q::rnam(1);
  for (const Case& c : cases) {
    q::rnum(1) = c.rnum;
    q::rnam(1) = c.rnam;
    EXPECT_EQ(nefrid(1), c.id) << c.rnum;
  }
  q::rnum(1) = keep_num;
  q::rnam(1) = keep_nam;
  // Index 0 stands for no residue and gives "." for chain, number and name.
  EXPECT_EQ(nefrid(0), ".  .      .");
}

TEST_F(NefWriter, DataOption) {
  read(std::string(kSystem) +
       loop_frame("nef_chemical_shift_list", "s", "", "nef_chemical_shift",
                  "chain_code sequence_code residue_name atom_name value value_uncertainty", "  A 1 ALA HA 4.1 .\n") +
       loop_frame("nef_distance_restraint_list", "u", "", "nef_distance_restraint",
                  std::string("restraint_id") + kPair + " upper_limit", "  1 A 1 ALA HA A 2 CYS H 4.5\n"));
  ASSERT_FALSE(haverr()) << screen();
  struct Case {
    const char* data;
    bool shifts, upl;
  };
  // The option takes a comma-separated list, names can be shortened, and a leading "-" writes
  // everything except that kind: "-u" leaves the shifts but drops the upper limits. A kind without
  // data, such as aco here, is no error.
  const Case cases[] = {{"all", true, true}, {"*", true, true},        {"shifts", true, false},
                        {"upl,aco", false, true}, {"-shifts", false, true}, {"-u", true, false},
                        {"seq", false, false}};
  for (const Case& c : cases) {
    const std::string text = write(c.data);
    EXPECT_FALSE(haverr()) << c.data;
    // The molecular system is expected whatever the option, even with "-shifts".
    EXPECT_NE(text.find("save_nef_molecular_system"), std::string::npos) << c.data;
    EXPECT_EQ(text.find("save_nef_chemical_shift_list") != std::string::npos, c.shifts) << c.data;
    EXPECT_EQ(text.find("save_nef_distance_restraint_list") != std::string::npos, c.upl) << c.data;
  }
  // "s" begins both shifts and seq. In the last case one bad word is enough to refuse the list,
  // although "shifts" alone is accepted.
  for (const char* bad : {"s", "xyz", "shifts,-q9"}) {
    // Cleared for each word, since the message is expected exactly once per call.
    lines_.clear();
    EXPECT_TRUE(write(bad).empty()) << bad;
    EXPECT_TRUE(haverr()) << bad;
    EXPECT_EQ(count("Illegal NEF data type"), 1) << screen();
    // The flag stays set until it is reset, and would otherwise hide whether the next word fails
    // by itself.
    tovrakdata::erflag = false;
  }
}

TEST(OneLetterCodes, Table) {
  // Both protein and nucleotide names are covered, and a trailing "+" does not matter. Unknown
  // names give X, and so does the single letter D, while A is accepted as a name.
  const std::pair<const char*, char> cases[] = {
      {"RADE", 'A'}, {"HIS", 'H'}, {"XYZ", 'X'},  {"CYSS", 'C'}, {"A", 'A'},   {"URA", 'U'}, {"DA", 'A'},
      {"DC", 'C'},   {"DG", 'G'},  {"DT", 'T'},   {"DA+", 'A'},  {"ALA+", 'A'}, {"RGUA", 'G'}, {"THY", 'T'},
      {"GLY", 'G'},  {"TRP", 'W'}, {"D", 'X'}};
  for (const auto& [name, code] : cases) EXPECT_EQ(rcode(name), code) << name;
}

}  // namespace
}  // namespace quarn
