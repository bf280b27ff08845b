// The sequence from coordinate files (extseq) and reading structures into
// the structure store, with the standard library; the real bundle 2kpu
// of the data directory.
#include "common/standard_library.h"
#include "common/test_data.h"
#include "io/structure_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/structure_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/results.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "io/library_reader.h"
#include "io/sequence_reader.h"
#include "molecule/build.h"
#include "molecule/lookup.h"
#include "support/fortran_format.h"

namespace quarn {
namespace {

namespace q = quarndata;

// The reader works on program-wide state (error flag, variables, command, sequence and
// structures), so each test starts from a reset flag and an empty variable list. The sequence in q
// is not reset here; tests that need an empty one set q::nr to 0 themselves.
class StructureReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Residue names can be resolved only against a library, so it is read once before the first
    // test and shared by the whole suite.
    ASSERT_TRUE(testing_library::read_standard_library());
  }
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
    vardata::nvar = 0;
    setcmd(" ");
    // Screen output goes to lines_ instead, which lets a test check the wording and the number of
    // messages. The lambda holds this, so TearDown must put the old sink back before the fixture
    // is destroyed.
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
    setcmd(" ");
  }

  // Reads a sequence from text held in memory. The tests use format 0 for angle files, 1 for the
  // program's own coordinates, 2 and 3 for PDB and 4 for mmCIF; mode 0 makes an unknown residue an
  // error, mode 1 a warning.
  void extract(const std::string& text, int format, std::string_view chains = "*", bool het = false,
               int mode = 0) {
    std::istringstream in(text);
    extseq(in, format, chains, het, mode);
  }
  std::vector<std::string> numbers() const {
    std::vector<std::string> r;
    for (int i = 1; i <= q::nr; ++i) r.push_back(std::string(q::rnum(i)));
    return r;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> r;
    for (int i = 1; i <= q::nr; ++i) r.push_back(std::string(q::rnam(i)));
    return r;
  }
  // Builds a record in fixed PDB columns. Counted from 0, the name starts at 12, the residue name
  // at 17, the chain is at 21, the number at 22 to 25, the insertion code at 26 and x, y, z start
  // at 30, 38 and 46. A changed width here would shift every later field.
  static std::string atom(const char* name, const char* res, char chain, int num,
                          const char* record = "ATOM  ") {
    return std::string(record) + "    1 " + pad(name, 4) + " " + pad(res, 3) + " " + chain + fmt_i(num, 4) +
           "       1.000   2.000   3.000  1.00  0.00\n";
  }
  // Searches for a part of a line in everything printed since lines_ was last cleared, so a
  // message of an earlier call in the same test also counts.
  bool said(std::string_view part) const {
    for (const std::string& l : lines_) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> lines_;
  ScreenSink old_;
};

TEST_F(StructureReader, PdbChains) {
  const std::string two = atom("N", "ALA", 'A', 1) + atom("CA", "ALA", 'A', 1) + atom("N", "GLY", 'A', 2) +
                          atom("N", "SER", 'B', 1) + atom("N", "VAL", 'B', 2);
  struct Case {
    std::string text, chains;
    std::vector<std::string> numbers;
  };
  // Two chains are joined by 20 linker residues LL, numbered on from the
  // highest number of the chain before them.
  std::vector<std::string> joined = {"A1", "A2"};
  for (int k = 3; k <= 22; ++k) joined.push_back("A" + std::to_string(k));
  joined.insert(joined.end(), {"B1", "B2"});
  // The chain letter becomes part of the number when chains are joined or one is chosen by its
  // letter (B1), but not when the file has a single chain or "first" is asked for (1).
  const Case cases[] = {
      {atom("N", "ALA", 'A', 1) + atom("N", "GLY", 'A', 2), "*", {"1", "2"}},
      {atom("N", "ALA", ' ', 5) + atom("N", "GLY", ' ', 6), "*", {"5", "6"}},
      {two, "*", joined},
      {two, "B", {"B1", "B2"}},
      {two, "first", {"1", "2"}},
      // A second model without ENDMDL ends at the first residue again; a
      // residue with an insertion code is a residue of its own.
      {two + two, "all", joined},
      {atom("N", "ALA", 'A', 52) + atom("N", "ALA", 'A', 52).replace(26, 1, "A") +
           atom("N", "GLY", 'A', 53) + "ENDMDL\n" + atom("N", "SER", 'A', 54),
       "*",
       {"52", "52A", "53"}},
  };
  for (const Case& c : cases) {
    // An error in one case would otherwise still be set in the next, because SetUp runs once per
    // test and not once per case.
    tovrakdata::erflag = false;
    extract(c.text, 3, c.chains);
    ASSERT_FALSE(haverr()) << c.text;
    EXPECT_EQ(numbers(), c.numbers) << c.text << c.chains;
    // Only the joined sequences have more than four residues: 2 of chain A, 20 linkers and 2 of
    // chain B make 24, with the linkers at positions 3 to 22. In the other cases no residue may be
    // LL.
    for (int r = 1; r <= q::nr; ++r)
      EXPECT_EQ(q::rnam(r) == "LL", c.numbers.size() > 4 && r >= 3 && r <= 22) << r;
  }
  // A file that bridges its chains with linker residues already (as files
  // of earlier versions were written) gets no more of them.
  tovrakdata::erflag = false;
  extract(atom("N", "ALA", 'A', 1) + atom("N", "LL", 'A', 2) + atom("N", "SER", 'B', 1), 3);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"A1", "A2", "B1"}));
}

TEST_F(StructureReader, DisulfidesAndCisPeptides) {
  // SSBOND must rename both partners from CYS to CYSS. CISPEP names two residues, and the cis mark
  // belongs to the second one, here PRO 2. Its model field is 0 in the first record and 2 in the
  // second.
  const std::string text =
      "SSBOND   1 CYS A    1    CYS A    3                          1555   1555  2.03\n"
      "CISPEP   1 ALA A    1    PRO A    2          0        -1.23\n"
      "CISPEP   2 ALA A    2    PRO A    3          2        -1.23\n" +
      atom("N", "CYS", 'A', 1) + atom("N", "PRO", 'A', 2) + atom("N", "CYS", 'A', 3);
  extract(text, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(names(), (std::vector<std::string>{"CYSS", "PRO", "CYSS"}));
  EXPECT_FALSE(q::cis(1));
  EXPECT_TRUE(q::cis(2));
  EXPECT_FALSE(q::cis(3));  // the record of model 2 is ignored
  int iv = 0;
  double rv = 0;
  std::complex<double> cv;
  std::string sv;
  int type = 0;
  // The bond is also left in the variable ssbonds as a pair of residue numbers; only the string sv
  // matters here, the other arguments just receive the remaining forms of the value.
  result("ssbonds", iv, rv, cv, sv, type);
  EXPECT_EQ(std::string(trimr(sv)), "1-3");
}

TEST_F(StructureReader, UnknownResidue) {
  const std::string text = atom("N", "ALA", 'A', 1) + atom("N", "XYZ", 'A', 2) + atom("CA", "XYZ", 'A', 2);
  extract(text, 2, "*", false, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nr, 0);
  EXPECT_TRUE(said("Illegal residue name \"XYZ\"."));
  EXPECT_TRUE(said("Cannot read line 2:"));
  tovrakdata::erflag = false;
  // Without this the count of two warnings below would include the error messages of the first
  // call.
  lines_.clear();
  extract(text, 2, "*", false, 1);
  EXPECT_FALSE(haverr());
  EXPECT_EQ(q::nr, 1);
  EXPECT_EQ(lines_.size(), 2u);  // one warning per record
  tovrakdata::erflag = false;
  extract("HEADER only\n", 2);
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(said("No residues in sequence."));
}

TEST_F(StructureReader, CifFirstModelQuotedAndHetatm) {
  const std::string head =
      "loop_\n_atom_site.group_PDB\n_atom_site.label_comp_id\n_atom_site.label_asym_id\n"
      "_atom_site.label_seq_id\n_atom_site.pdbx_PDB_model_num\n";
  const std::string rows = "ATOM 'ALA' A 1 1\nATOM \"GLY\" A 2 1\nHETATM ZN B . 1\nATOM ALA A 1 2\n";
  // Without het the ZN row is passed over, and the last row adds nothing because its model number
  // is 2.
  extract(head + rows + "#\n", 4);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"ALA", "GLY"}));
  // With het the ZN row is no longer passed over, and reading fails at exactly that line.
  extract(head + rows + "#\n", 4, "*", true);
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(said("Cannot read line 9:"));
}

TEST_F(StructureReader, OwnFormatAndAngleFile) {
  // The fourth atom goes back to residue 1, as at the start of another structure, and must not
  // lengthen the sequence. The angle file below repeats ALA 1 for the same reason.
  extract("f = 1\n\n\n     1 N     1    ALA      1.0000     2.0000     3.0000\n"
          "     2 CA    1    ALA      1.0000     2.0000     3.0000\n"
          "     3 N     2    GLY      1.0000     2.0000     3.0000\n"
          "     4 N     1    ALA      1.0000     2.0000     3.0000\n",
          1);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2"}));
  extract("# f = 2\n 1 ALA PHI -60 PSI -40\n 2 GLY PHI 60\n# next\n 1 ALA PHI 1\n", 0);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(names(), (std::vector<std::string>{"ALA", "GLY"}));
}

// A bundle read with the options of the read command: sequence from the
// file, one structure per model, the first one current.
TEST_F(StructureReader, BundleAndChosenStructure) {
  std::string model;
  for (int r = 1; r <= 3; ++r) {
    for (const char* n : {"N", "CA", "C"}) model += atom(n, r == 2 ? "GLY" : "ALA", 'A', r);
  }
  std::string text;
  for (int m = 1; m <= 3; ++m) text += "MODEL\n" + model + "ENDMDL\n";
  // Drops any sequence left by an earlier test, so that the first run has to take it from the
  // file.
  q::nr = 0;
  // Each run gets a new stream, since the one before was read to its end, and starts with a clear
  // error flag and no messages. Options go into an array that counts from 1, with n as their
  // number.
  auto run = [&](std::vector<std::string> opts) {
    Array<Str<1000>> args(1, 10);
    int n = 0;
    for (const std::string& o : opts) args(++n) = o;
    std::istringstream in(text);
    tovrakdata::erflag = false;
    lines_.clear();
    read_structures(args, n, in, StructureFile::pdb, "x.pdb", 1);
  };
  run({"rigid"});
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::nr, 3);
  EXPECT_EQ(q::nsstr, 3);
  EXPECT_TRUE(said("Sequence read from file \"x.pdb\", 3 residues."));
  EXPECT_TRUE(said("PDB coordinate file \"x.pdb\" read, 3 rigid conformers."));
  // Three models are added behind the three already stored, giving 6.
  run({"rigid", "append"});
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::nsstr, 6);
  EXPECT_EQ(q::isstr(6), 6);
  // The file has only three models, so a fourth cannot be chosen.
  run({"structure=4"});
  EXPECT_TRUE(haverr());
  EXPECT_TRUE(said("PDB coordinate file does not contain enough structures."));
  EXPECT_EQ(q::nsstr, 6);  // the stored bundle is untouched
  run({"structure=2", "rigid"});
  ASSERT_FALSE(haverr());
  EXPECT_TRUE(said("Rigid structure \"x.pdb\" read, f = 0."));
  run({"rigid"});
  ASSERT_FALSE(haverr());
  // The new bundle has 3 structures while nstored() still gives 6; the first position behind the
  // bundle is marked by a target value of -1.
  EXPECT_EQ(q::nsstr, 3);
  EXPECT_EQ(q::target(4), -1.0);
  EXPECT_EQ(nstored(), 6);
}

// The real bundle 2kpu (20 models): every model becomes a structure, and
// every atom line whose name the molecule knows gives that atom its
// coordinates in its structure.
TEST_F(StructureReader, RealBundle2kpu) {
  const std::string path = test_data::data_file("real/2kpu/2kpu.pdb");
  std::ifstream file(path);
  ASSERT_TRUE(file) << "missing data file " << path;
  q::nr = 0;
  Array<Str<1000>> args(1, 2);
  args(1) = "rigid";
  int n = 1;
  read_structures(args, n, file, StructureFile::pdb, "2kpu.pdb", 1);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::nsstr, 20);
  EXPECT_TRUE(said("PDB coordinate file \"2kpu.pdb\" read, 20 rigid conformers."));

  // Both copies are taken before the check below calls iresid and iatom, so that anything those
  // print cannot pass for a message of the reader.
  const bool reported_unknown = said("Illegal atom name");
  const std::vector<std::string> reader_lines = lines_;

  // Independent pass over the file: the atom lines per model.
  file.clear();
  // The clear() before this is needed: the reader left the stream at its end, and seekg does
  // nothing while the fail bit is set.
  file.seekg(0);
  std::string l;
  int model = 0, checked = 0, unknown = 0;
  double worst = 0;
  tovrakdata::erflag = false;
  while (std::getline(file, l)) {
    if (l.rfind("MODEL", 0) == 0) ++model;
    if (l.rfind("ATOM  ", 0) != 0) continue;
    const int r = iresid(std::to_string(std::stoi(l.substr(22, 4))), "*", 1);
    ASSERT_GT(r, 0) << l;
    std::string name = std::string(trim(l.substr(12, 4)));
    // Names written with the digit in front are turned round: "1HB" becomes "HB1".
    if (l[12] >= '0' && l[12] <= '9') name = name.substr(1) + l[12];
    const int a = iatom(name, r, 1);
    if (a == 0 || q::iael(a) == 0) {
      // Counted in the first model only, which gives the number per model and not twenty times as
      // many.
      unknown += model == 1;
      continue;
    }
    // Model m occupies columns m*na+1 to m*na+na. With na = 1000, atom 5 of model 2 is in column
    // 2005; the columns up to na belong to no model of the file.
    const long col = static_cast<long>(q::na) * model + a;
    worst = std::max({worst, std::abs(q::coo(1, col) - std::stod(l.substr(30, 8))),
                      std::abs(q::coo(2, col) - std::stod(l.substr(38, 8))),
                      std::abs(q::coo(3, col) - std::stod(l.substr(46, 8)))});
    ++checked;
  }
  EXPECT_EQ(model, 20);
  // Keeps the next check from passing emptily: if no atom name matched, worst would still be 0.
  EXPECT_GT(checked, 20 * 1000);
  EXPECT_LT(worst, 1e-9);
  // What the molecule does not know is reported (unknown=warning).
  if (unknown > 0) {
    EXPECT_TRUE(reported_unknown);
  }
  lines_ = reader_lines;
  int missing = 0;
  // A coordinate of 1e8 or more stands for an atom without coordinates. Only the first structure
  // is looked at, hence the offset of na.
  for (int a = 1; a <= q::na; ++a) missing += std::abs(q::coo(1, q::na + a)) >= 1e8;
  if (missing > 0) {
    EXPECT_TRUE(said("Coordinates of " + std::to_string(missing) + " atom"));
  }
  std::cout << "2kpu: " << q::nr << " residues, " << checked / 20 << " atoms matched per model, "
            << unknown << " atom lines not matched, " << missing << " atoms without coordinates\n";
}

}  // namespace
}  // namespace quarn
