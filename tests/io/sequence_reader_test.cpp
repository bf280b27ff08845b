// Sequence files: residue names and numbers, cis marks, links and errors,
// read against the small test library of tests/molecule/data.
#include "io/sequence_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"

namespace quarn {
namespace {

namespace q = quarndata;

class SequenceReader : public ::testing::Test {
 protected:
  void SetUp() override {
    tovrakdata::erflag = false;
    q::naa = 0;
    q::nattyp = 0;
    q::maxat = 0;
    q::maxdih = 0;
    std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/tests/molecule/data/testres.lib");
    ASSERT_TRUE(in);
    getlib(in, 0);
    ASSERT_FALSE(haverr());
  }
  void TearDown() override { tovrakdata::erflag = false; }

  void read(const std::string& text, int mode = 0) {
    std::istringstream in(text);
    getseq(in, mode);
  }
  std::vector<std::string> numbers() {
    std::vector<std::string> r;
    for (int i = 1; i <= q::nr; ++i) r.push_back(std::string(q::rnum(i)));
    return r;
  }
};

TEST_F(SequenceReader, NamesAndNumbers) {
  struct Case {
    const char* text;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"ALX BLX ALX\n", {"1", "2", "3"}},
      {"ALX 5\nBLX\n", {"5", "6"}},
      {"ALX A12 ALX\n", {"A12", "A13"}},
      {"# comment\n\nALX :7B BLX\n", {"7B", "8B"}},
      {"ALX 3\nALX 1\nALX\n", {"3", "1", "2"}},
  };
  for (const Case& c : cases) {
    tovrakdata::erflag = false;
    read(c.text);
    EXPECT_FALSE(haverr()) << c.text;
    EXPECT_EQ(numbers(), c.numbers) << c.text;
    EXPECT_EQ(q::na, q::nr * 11) << c.text;
  }
}

// A second word that is no library name is a residue number, even when it
// looks like a name.
TEST_F(SequenceReader, SecondWordNumber) {
  read("ALX XYZ BLX\n");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"XYZ", "XYZ1"}));
}

TEST_F(SequenceReader, CisMarkAndCase) {
  read("ALX cBLX 7 alx\n");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::nr, 3);
  EXPECT_FALSE(q::cis(1));
  EXPECT_TRUE(q::cis(2));
  EXPECT_EQ(std::string(q::rnam(2)), "BLX");
  EXPECT_EQ(std::string(q::rnum(2)), "7");
  EXPECT_EQ(std::string(q::rnam(3)), "ALX");
  EXPECT_FALSE(q::cis(3));
}

TEST_F(SequenceReader, Links) {
  read("ALX ALX ALX\nlink CB 1 CB 3\n");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::nlink, 1);
  EXPECT_EQ(q::nlink0, 1);
  EXPECT_EQ(q::ialink(1, 1), 5);
  EXPECT_EQ(q::ialink(2, 1), 27);
}

// A line is read whole: 150 residues on one line of 599 characters (the
// 200th character falls inside a name, the 100th word is not the last);
// and a link names its residues by the whole number, A1234B not A1234.
TEST_F(SequenceReader, LongLinesAndLongNumbers) {
  std::string line = "ALX";
  for (int i = 2; i <= 150; ++i) line += " ALX";
  read(line + "\n");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(q::nr, 150);
  EXPECT_EQ(std::string(q::rnum(150)), "150");

  read("ALX :A1234 ALX :A1234B ALX :A1235\nlink CB A1234B CB A1235\n");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::nlink, 1);
  EXPECT_EQ(q::iar(q::ialink(1, 1)), 2);
  EXPECT_EQ(q::iar(q::ialink(2, 1)), 3);

  tovrakdata::erflag = false;
  read("ALX :A1234 ALX\nlink CB A1234XYZ9876 CB A1235\n");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nr, 0);
}

TEST_F(SequenceReader, ErrorsDropTheSequence) {
  const char* bad[] = {
      "5 ALX\n",                        // number before any residue
      "ALX 3\nALX 3\n",                 // duplicate number
      "ALX\nALX\nALX 1\n",             // number of an earlier default
      "ALX BLX XYZ\n",                  // unknown residue (mode 0)
      "ALX ALX\nlink CB 1 CB\n",        // link line with 4 words
      "ALX ALX\nlink CB 1 CB 2\nALX\n", // residue after a link line
      "ALX link\n",                     // "link" as a later word
      "ALX ALX\nlink CB 1 XX 2\n",      // unknown atom
      "",                               // no residues
  };
  for (const char* text : bad) {
    tovrakdata::erflag = false;
    read(text);
    EXPECT_TRUE(haverr()) << text;
    EXPECT_EQ(q::nr, 0) << text;
    EXPECT_EQ(q::na, 0) << text;
  }
}

TEST_F(SequenceReader, UnknownResidueSkippedByMode) {
  for (int mode : {1, 2}) {
    tovrakdata::erflag = false;
    read("ALX BLX XYZ ALX\n", mode);
    EXPECT_FALSE(haverr());
    EXPECT_EQ(q::nr, 3);
    // The number of a skipped residue is skipped with it (it renumbered
    // the residue before, and before the first residue it was an error).
    read("ALX 1\nXYZ 2\nBLX 3\n", mode);
    EXPECT_FALSE(haverr());
    EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "3"}));
    read("XYZ 1\nALX 2\nXYZ :A7 BLX\n", mode);
    EXPECT_FALSE(haverr());
    EXPECT_EQ(numbers(), (std::vector<std::string>{"2", "3"}));
  }
}

// The sequence of an mmCIF file: the atom_site rows through the syntax
// layer; a cis bond of a struct_mon_prot_cis loop (which the next loop_
// ends) marks its residue; a comment line among the rows ends nothing, a
// row of the next model ends the reading; a row that lost its values is an
// error that drops the sequence.
TEST_F(SequenceReader, FromMmcifRows) {
  const std::string head =
      "data_x\nloop_\n_struct_mon_prot_cis.pdbx_id\n_struct_mon_prot_cis.pdbx_label_seq_id_2\n"
      "_struct_mon_prot_cis.pdbx_label_asym_id_2\n1 2 A\nloop_\n_atom_site.group_PDB\n"
      "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.label_seq_id\n"
      "_atom_site.pdbx_PDB_model_num\n";
  std::istringstream in(head + "ATOM ALX A 1 1\nATOM ALX A 1 1\n# a comment\nATOM 'BLX' A 2 1\n"
                               "ATOM ALX A 3 1\nATOM ALX A 1 2\nATOM BLX A 4 2\n");
  extseq(in, 4, "*", false, 0);
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::nr, 3);
  EXPECT_EQ(numbers(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(std::string(q::rnam(2)), "BLX");
  EXPECT_FALSE(q::cis(1));
  EXPECT_TRUE(q::cis(2));

  std::istringstream cut(head + "ATOM ALX A 1 1\nATOM ALX A\nATOM BLX A 2 1\n");
  extseq(cut, 4, "*", false, 0);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::nr, 0);
}

}  // namespace
}  // namespace quarn
