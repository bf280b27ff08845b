// Coordinate reader: target values from header lines, mmCIF words, and
// structures of PDB, mmCIF and own-format files written here from a
// molecule of the standard library and read back.
#include "common/standard_library.h"
#include "io/coordinate_reader.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "io/sequence_reader.h"
#include "molecule/build.h"
#include "support/fortran_format.h"

namespace quarn {
namespace {

namespace q = quarndata;

TEST(GetTf, ValueAfterF) {
  struct Case {
    const char* line;
    double value;
  };
  const Case cases[] = {
      {"HEADER    f=1.5", 1.5},
      {"REMARK  Structure 3, f = 2.5e1 A", 25.0},
      {"# f= 3d0, next", 3.0},
      {"f =12", 12.0},
      {"f=2.0 and f = 9.0", 2.0},  // "f=" wins over "f ="
      {"no value here", 0.0},
      {"f = abc", 0.0},
      {"f =", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(gettf(c.line), c.value) << c.line;
}

// A molecule of the standard library whose library-built coordinates are
// written out in the file formats and read back.
class CoordinateReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_library::read_standard_library());
  }
  void SetUp() override {
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
    q::ipseud = 0;
    std::istringstream seq("SER GLN ALA GLY VAL\n");
    getseq(seq, 0);
    ASSERT_FALSE(haverr());
    iniseq();
    ASSERT_FALSE(haverr());
    ref_.clear();
    for (int a = 1; a <= q::na; ++a) ref_.push_back(acoor(a, 0));
    old_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
  }
  void TearDown() override {
    set_screen_sink(old_);
    tovrakdata::erflag = false;
  }

  // Atoms written to the files: real atoms only.
  static bool written(int a) { return q::iael(a) > 0 && q::iael(a) < 200; }
  static int nwritten() {
    int n = 0;
    for (int a = 1; a <= q::na; ++a) n += written(a);
    return n;
  }

  // ATOM lines of the molecule, coordinates moved by dx; chain as given.
  std::string pdb_atoms(double dx, char chain = 'A', int skip = 0) const {
    std::string t;
    int serial = 0;
    for (int a = 1; a <= q::na; ++a) {
      if (!written(a)) continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      const std::string name(trimr(q::anam(a)));
      const std::string field = name.size() == 4 ? name : " " + pad(name, 3);
      const Vec3& p = ref_[static_cast<std::size_t>(a - 1)];
      t += "ATOM  " + fmt_i(++serial, 5) + " " + field + " " + pad(q::rnam(q::iar(a)), 3) + " " +
           chain + fmt_i(q::iar(a), 4) + "    " + fmt_f(p[0] + dx, 8, 3) + fmt_f(p[1], 8, 3) +
           fmt_f(p[2], 8, 3) + "  1.00  0.00\n";
    }
    return t;
  }

  // mmCIF _atom_site loop; models 1..nmodels, a zinc ion after each model;
  // atom names quoted.
  std::string cif_file(int nmodels, bool entity = true) const {
    std::string t = "data_test\n#\nloop_\n_atom_site.group_PDB\n_atom_site.id\n";
    t += "_atom_site.type_symbol\n_atom_site.label_atom_id\n_atom_site.label_alt_id\n";
    t += "_atom_site.label_comp_id\n_atom_site.label_asym_id\n";
    if (entity) t += "_atom_site.label_entity_id\n";
    t += "_atom_site.label_seq_id\n_atom_site.pdbx_PDB_ins_code\n_atom_site.Cartn_x\n";
    t += "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n";
    t += "_atom_site.B_iso_or_equiv\n_atom_site.pdbx_PDB_model_num\n";
    int serial = 0;
    for (int m = 1; m <= nmodels; ++m) {
      for (int a = 1; a <= q::na; ++a) {
        if (!written(a)) continue;
        const Vec3& p = ref_[static_cast<std::size_t>(a - 1)];
        t += "ATOM " + std::to_string(++serial) + " X \"" + std::string(trimr(q::anam(a))) + "\" . " +
             std::string(trimr(q::rnam(q::iar(a)))) + " A " + (entity ? "1 " : "") +
             std::to_string(q::iar(a)) + " ? " + fmt_f(p[0], 0, 3) + " " + fmt_f(p[1], 0, 3) + " " +
             fmt_f(p[2], 0, 3) + " 1.00 0.00 " + std::to_string(m) + "\n";
      }
      t += "HETATM " + std::to_string(++serial) + " ZN ZN . ZN B " + (entity ? "2 " : "") +
           ". ? 1.000 2.000 3.000 1.00 0.00 " + std::to_string(m) + "\n";
    }
    return t + "#\n";
  }

  struct Read {
    int format, next;
    double tf;
  };
  Read read(std::istream& in, int format, int next, int type = 0, int mode = 0,
            std::string_view chains = "*") {
    q::i0styp = type;
    double tf = -1;
    getcor(in, format, chains, false, tf, next, mode, nmiss_, nfree_);
    return {format, next, tf};
  }
  double deviation(double dx = 0.0) const {
    double worst = 0;
    for (int a = 1; a <= q::na; ++a) {
      if (!written(a)) continue;
      const Vec3& p = ref_[static_cast<std::size_t>(a - 1)];
      worst = std::max({worst, std::abs(q::coo(1, a) - p[0] - dx), std::abs(q::coo(2, a) - p[1]),
                        std::abs(q::coo(3, a) - p[2])});
    }
    return worst;
  }
  int count_lines(std::string_view part) const {
    int n = 0;
    for (const std::string& l : lines_) n += l.find(part) != std::string::npos;
    return n;
  }
  static int line_of(const std::string& text, const std::string& start, int nth = 1) {
    std::istringstream s(text);
    std::string l;
    int n = 0;
    while (std::getline(s, l)) {
      ++n;
      if (l.rfind(start, 0) == 0 && --nth == 0) return n;
    }
    return -1;
  }

  std::vector<Vec3> ref_;
  std::vector<std::string> lines_;
  ScreenSink old_;
  int nmiss_ = -1, nfree_ = -1;
};

// Two models with ENDMDL: the first call stops at the first atom of the
// second model, the second reaches the end; the header and REMARK values
// give the target values; no REMARK about extra digits turns code 3 into 2.
TEST_F(CoordinateReader, PdbModelsRigid) {
  const std::string text = "HEADER    f = 7.5\nREMARK  Structure 2, f = 1.25\nMODEL        1\n" +
                           pdb_atoms(0.0) + "ENDMDL\nMODEL        2\n" + pdb_atoms(1.0) +
                           "ENDMDL\nEND\n";
  std::istringstream in(text);
  Read r = read(in, 3, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.format, 2);
  EXPECT_EQ(r.next, line_of(text, "MODEL        2") + 1);
  EXPECT_DOUBLE_EQ(r.tf, 7.5);
  EXPECT_EQ(q::i0styp, 2);
  EXPECT_LT(deviation(), 0.0006);
  r = read(in, r.format, r.next, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_DOUBLE_EQ(r.tf, 1.25);
  EXPECT_LT(deviation(1.0), 0.0006);
  EXPECT_EQ(count_lines("missing"), 0);
}

// A model whose atoms of a residue come in another order than those of the
// model before still gets every atom right.
TEST_F(CoordinateReader, PdbModelsInAnotherAtomOrder) {
  std::istringstream lines(pdb_atoms(1.0));
  std::vector<std::string> second;
  for (std::string l; std::getline(lines, l);) second.push_back(l);
  std::reverse(second.begin(), second.begin() + 5);  // within the first residue
  std::string text = "MODEL        1\n" + pdb_atoms(0.0) + "ENDMDL\nMODEL        2\n";
  for (const std::string& l : second) text += l + "\n";
  text += "ENDMDL\nMODEL        3\n" + pdb_atoms(0.0) + "ENDMDL\nEND\n";
  std::istringstream in(text);
  Read r = read(in, 3, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_LT(deviation(), 0.0006);
  r = read(in, r.format, r.next, 2);
  ASSERT_FALSE(haverr());
  EXPECT_LT(deviation(1.0), 0.0006);
  r = read(in, r.format, r.next, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_LT(deviation(), 0.0006);
  EXPECT_EQ(count_lines("missing"), 0);
}

// A model of residues that the molecule does not have (read past in mode 2)
// is a structure of its own, so that the models after it keep their places;
// a file of such atoms only holds no structure of the molecule.
TEST_F(CoordinateReader, ModelOutsideTheMolecule) {
  const std::string outside = "ATOM      1  N   GLY A  99       0.000   0.000   0.000  1.00  0.00\n";
  const std::string text = "MODEL        1\n" + pdb_atoms(0.0) + "ENDMDL\nMODEL        2\n" + outside +
                           "ENDMDL\nMODEL        3\n" + pdb_atoms(1.0) + "ENDMDL\nEND\n";
  std::istringstream in(text);
  Read r = read(in, 2, 0, 2, 2);
  ASSERT_FALSE(haverr());
  EXPECT_LT(deviation(), 0.0006);
  r = read(in, r.format, r.next, 2, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, line_of(text, "MODEL        3") + 1);
  for (int a = 1; a <= q::na; ++a) {
    if (written(a)) {
      EXPECT_EQ(q::coo(1, a), q::undefined_coordinate) << a;
    }
  }
  r = read(in, r.format, r.next, 2, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_LT(deviation(1.0), 0.0006);

  std::istringstream none("MODEL        1\n" + outside + "ENDMDL\nMODEL        2\n" + outside + "ENDMDL\nEND\n");
  read(none, 2, 0, 2, 2);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(count_lines("The coordinate file holds no atoms of the molecule in memory."), 1);
}

// The automatic decision keeps a structure that its angles rebuild as
// flexible, and one with a distorted geometry as rigid.
TEST_F(CoordinateReader, FlexibleOrRigid) {
  {
    std::istringstream in(pdb_atoms(0.0));
    read(in, 2, 0, 0);
    ASSERT_FALSE(haverr());
    EXPECT_EQ(q::i0styp, 1);
  }
  {
    ref_[1][0] += 0.8;  // atom 2 out of its bonds
    std::istringstream in(pdb_atoms(0.0));
    read(in, 2, 0, 0);
    ASSERT_FALSE(haverr());
    EXPECT_EQ(q::i0styp, 2);
    EXPECT_LT(deviation(), 0.0006);  // the coordinates read are kept
  }
}

// Without ENDMDL the second model begins where a residue already read
// comes again; with chains=first reading stops at another chain.
TEST_F(CoordinateReader, ModelsWithoutEndmdlAndFirstChain) {
  const std::string text = pdb_atoms(0.0) + pdb_atoms(0.5);
  std::istringstream in(text);
  Read r = read(in, 2, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, nwritten() + 1);
  std::istringstream chains(pdb_atoms(0.0, 'A') + pdb_atoms(0.5, 'B'));
  r = read(chains, 2, 0, 2, 0, "first");
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_LT(deviation(), 0.0006);
}

// A file that ends inside a model (a bundle cut off by a copy) is
// refused at the call that reaches its end, naming the model's line; a
// model closed by ENDMDL, or by the END record alone, is complete.
TEST_F(CoordinateReader, PdbFileEndingInsideAModel) {
  const std::string atoms = pdb_atoms(0.0);
  const std::string half = atoms.substr(0, atoms.find('\n', atoms.size() / 2) + 1);  // whole lines
  const std::string one = "MODEL        1\n" + atoms + "ENDMDL\n";
  struct Case {
    std::string text;
    int complete;  // structures read before the error, -1: no error
    std::string model;  // the open model's MODEL record
  };
  const Case cases[] = {
      {one + "MODEL        2\n" + half, 1, "MODEL        2"},
      {one + "MODEL        2\n", 0, "MODEL        2"},
      {"MODEL\n" + half, 0, "MODEL"},
      {one + "MODEL        2\n" + atoms + "END\n", -1, ""},
      {one + "END\n", -1, ""},
  };
  for (const Case& c : cases) {
    tovrakdata::erflag = false;
    lines_.clear();
    std::istringstream in(c.text);
    int next = 0, format = 2, done = 0;
    do {
      next = read(in, format, next, 2).next;
      if (haverr()) break;
      ++done;
    } while (next > 0);
    if (c.complete < 0) {
      EXPECT_FALSE(haverr()) << c.text;
      continue;
    }
    ASSERT_TRUE(haverr()) << c.text;
    EXPECT_EQ(done, c.complete) << c.text;
    const std::string number = c.model.size() > 5 ? " " + c.model.substr(c.model.find_last_of(' ') + 1) : "";
    EXPECT_EQ(count_lines("The coordinate file ends inside the model that begins on line " +
                          std::to_string(line_of(c.text, c.model)) +
                          " (MODEL" + number + "): its ENDMDL record is missing, the file is cut off."),
              1)
        << c.text;
  }
  tovrakdata::erflag = false;
}

// Extra coordinate digits in columns 61-66: " 53.27" (s = 5) makes the x
// and z corrections negative.
TEST_F(CoordinateReader, ExtraDigits) {
  std::string atoms = pdb_atoms(0.0);
  std::string text = "REMARK   B-FACTOR COLUMN STORES ADDITIONAL COORDINATE DIGITS\n";
  std::istringstream lines(atoms);
  std::string l;
  while (std::getline(lines, l)) text += l.substr(0, 60) + " 53.27\n";
  std::istringstream in(text);
  Read r = read(in, 3, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.format, 3);
  const int a = 1;
  EXPECT_NEAR(q::coo(1, a) - std::stod(text.substr(text.find('\n') + 31, 8)),
              -static_cast<double>(0.0001f * 3.0f), 1e-12);
  EXPECT_NEAR(q::coo(2, a) - std::stod(text.substr(text.find('\n') + 39, 8)),
              static_cast<double>(0.0001f * 2.0f), 1e-12);
  EXPECT_NEAR(q::coo(3, a) - std::stod(text.substr(text.find('\n') + 47, 8)),
              -static_cast<double>(0.0001f * 7.0f), 1e-12);
}

// Missing atoms: listed one by one up to 10, counted always, and not
// repeated for a later structure with the same count.
TEST_F(CoordinateReader, MissingAtoms) {
  const std::string text = pdb_atoms(0.0, 'A', 3) + "ENDMDL\n" + pdb_atoms(0.0, 'A', 3);
  std::istringstream in(text);
  Read r = read(in, 2, 0, 2);
  ASSERT_FALSE(haverr());
  // Pseudo atoms whose members are all present are placed; the three
  // first atoms of residue 1 stay missing, with the pseudo atoms that
  // contain one of them.
  int k = 0;
  for (int a = 1; a <= q::na; ++a) k += q::coo(1, a) == 1.0e10;
  ASSERT_GE(k, 3);
  EXPECT_EQ(nmiss_, k);
  EXPECT_EQ(count_lines("Coordinates of " + std::to_string(k) + " atoms missing."), 1);
  EXPECT_EQ(count_lines("missing."), k <= 10 ? k + 1 : 1);
  lines_.clear();
  read(in, 2, r.next, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(count_lines("missing"), 0);
}

// mmCIF: quoted atom names are matched, the zinc ion after each model is
// skipped with one warning, and every model is read.
TEST_F(CoordinateReader, CifModelsWithIon) {
  const std::string text = cif_file(3);
  std::istringstream in(text);
  Read r = read(in, 4, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_LT(deviation(), 0.0006);
  EXPECT_EQ(count_lines("1 HETATM row of the first structure skipped (read with the option hetatm)."), 1);
  EXPECT_EQ(r.next, line_of(text, "ATOM", nwritten() + 1));
  int models = 1;
  while (r.next > 0) {
    r = read(in, 4, r.next, 2);
    ASSERT_FALSE(haverr());
    ++models;
  }
  EXPECT_EQ(models, 3);
  EXPECT_EQ(count_lines("HETATM"), 1);
}

// An _atom_site loop without label_entity_id fails at its first row.
TEST_F(CoordinateReader, CifMissingColumn) {
  const std::string text = cif_file(1, false);
  std::istringstream in(text);
  read(in, 4, 0, 2);
  EXPECT_TRUE(haverr());
  ASSERT_FALSE(lines_.empty());
  EXPECT_NE(lines_.front().find("Cannot read line " + std::to_string(line_of(text, "ATOM"))),
            std::string::npos);
}

// mmCIF rows are lines: a row that lost its last values is reported at its
// own line with its count (the row after it does not lend it values);
// text fields and quoted values of several words in other categories, before
// and after the atoms, leave the atoms as they are, and so does a comment
// among the rows.
TEST_F(CoordinateReader, CifRowsAreLines) {
  std::string text = cif_file(1);
  const int third = line_of(text, "ATOM", 3);
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) lines.push_back(l);
  std::string& row = lines[static_cast<std::size_t>(third - 1)];
  row.erase(row.rfind(" 0.00 1"));  // B_iso_or_equiv and the model number
  std::string cut;
  for (const std::string& l : lines) cut += l + "\n";
  std::istringstream in(cut);
  read(in, 4, 0, 2);
  EXPECT_TRUE(haverr());
  ASSERT_GE(lines_.size(), 2u);
  EXPECT_NE(lines_[0].find("Cannot read line " + std::to_string(third) + ":"), std::string::npos) << lines_[0];
  EXPECT_EQ(count_lines("The row has 14 values for 16 items."), 1);

  tovrakdata::erflag = false;
  lines_.clear();
  const std::string others =
      "data_test\n_struct.title\n;A title whose lines look like atoms\nloop_\n_atom_site.id\nATOM 1\n;\n"
      "_exptl.method 'SOLUTION NMR'\n";
  std::istringstream with(others + text.substr(text.find('\n') + 1) + "_pdbx_nmr_details.text\n;\nATOM 9\n;\n");
  const Read r = read(with, 4, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_LT(deviation(), 0.0006);

  // A comment line among the rows ends nothing: every model is read.
  std::string commented = cif_file(3);
  const std::size_t at = commented.find("\nATOM", commented.find("\nATOM") + 1);
  commented.insert(at + 1, "# a comment among the rows\n\n");
  std::istringstream three(commented);
  Read m = read(three, 4, 0, 2);
  int models = 1;
  while (!haverr() && m.next > 0) {
    m = read(three, 4, m.next, 2);
    ++models;
  }
  ASSERT_FALSE(haverr());
  EXPECT_EQ(models, 3);
}

// Own format: three header lines, the first with the target value, then
// fixed columns with four decimals.
TEST_F(CoordinateReader, OwnFormat) {
  std::string text = "DG structure f = 0.52\nline 2\nline 3\n";
  for (int a = 1; a <= q::na; ++a) {
    if (!written(a)) continue;
    const Vec3& p = ref_[static_cast<std::size_t>(a - 1)];
    text += fmt_i(a, 6) + fmt_a(pad(q::anam(a), 5), 5) + " " + pad(std::to_string(q::iar(a)), 5) + " " +
            pad(q::rnam(q::iar(a)), 5) + fmt_f(p[0], 11, 4) + fmt_f(p[1], 11, 4) + fmt_f(p[2], 11, 4) +
            "\n";
  }
  std::istringstream in(text);
  Read r = read(in, 1, 0, 2);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(r.next, -1);
  EXPECT_DOUBLE_EQ(r.tf, 0.52);
  EXPECT_LT(deviation(), 0.00006);
}

// Unknown atom names: an error in mode 0, skipped in mode 2.
TEST_F(CoordinateReader, UnknownAtom) {
  std::string text = pdb_atoms(0.0);
  text.replace(text.find(" N  "), 4, " XX ");
  {
    std::istringstream in(text);
    read(in, 2, 0, 2, 0);
    EXPECT_TRUE(haverr());
  }
  tovrakdata::erflag = false;
  {
    std::istringstream in(text);
    read(in, 2, 0, 2, 2);
    EXPECT_FALSE(haverr());
  }
}

}  // namespace
}  // namespace quarn
