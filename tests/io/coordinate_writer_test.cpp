// Coordinate files written from a molecule of the standard library: the
// PDB extra coordinate digits, round trips of the coordinates through PDB,
// own-format and mmCIF records, bundles superimposed on the first
// structure, serial numbering and skipped atoms.
#include "io/coordinate_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/coordinate_reader.h"
#include "io/pdb_header.h"
#include "support/fortran_format.h"
#include "writer_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
using writertest::make_bundle;
using writertest::make_molecule;

// The lines of a file without their trailing blanks (PDB lines are padded
// to 80 columns, see CoordinateWriter::write).
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
  return v;
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> v;
  std::istringstream in(line);
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

// PDB coordinate restored from the printed value and the extra digits.
double restore(const std::string& rec, int l) {
  const double p = *read_f(rec.substr(30 + 8 * (l - 1), 8));
  const std::string b = rec.substr(60, 6);
  const int sign = b.substr(0, 2) == "  " ? 0 : static_cast<int>(*read_i(b.substr(0, 2)));
  const int digit = b[2 + (l == 1 ? 0 : l)] - '0';
  return (sign >> (l - 1)) & 1 ? p - 0.0001 * digit : p + 0.0001 * digit;
}

class CoordinateWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    make_molecule("ALA 5\nCYS 6\nGLY 7\nLYS 8\nCYS 9\nSER 10\n");
  }
  void TearDown() override { tovrakdata::erflag = false; }

  std::string write(const std::string& action, std::vector<std::string> opts, const std::string& name = "") {
    Array<Str<1000>> a(1, 20);
    int n = 0;
    for (const std::string& o : opts) a(++n) = o;
    setcmd("write " + action);
    const CoordinateFile file = action == "cor" ? CoordinateFile::own
                                : action == "pdb" ? CoordinateFile::pdb
                                                  : CoordinateFile::cif;
    params(a, n, coordinate_options(file));
    EXPECT_FALSE(haverr());
    std::ostringstream out;
    wrtcor(out, file, name.empty() ? "demo." + action : name, "1.0");
    // Every PDB record fills the 80 columns of the format.
    if (file == CoordinateFile::pdb) {
      std::istringstream in(out.str());
      for (std::string l; std::getline(in, l);) EXPECT_GE(l.size(), 80u) << l;
    }
    return out.str();
  }
  int written_atoms() const {
    int n = 0;
    for (int i = 1; i <= q::na; ++i) n += q::iael(i) >= 1 && std::fabs(q::coo(1, i)) < 1e8;
    return n;
  }
};

TEST(ExtraDigits, SignCodeAndDigits) {
  EXPECT_EQ(extra_digits(12.34567, -3.21049, 0.00012), " 33.51");
  EXPECT_EQ(extra_digits(1.0, -2.5, 0.125), "  0.00");
}

TEST(ElementSymbols, CapitalsAndUnknown) {
  EXPECT_EQ(element_symbol(1), "H ");
  EXPECT_EQ(element_symbol(16), "S ");
  EXPECT_EQ(element_symbol(26), "FE");
  EXPECT_EQ(element_symbol(110), "DS");
  EXPECT_EQ(element_symbol(0), "?");
  EXPECT_EQ(element_symbol(200), "?");
}

TEST(CifBlockName, LastExtensionDroppedBlanksReplaced) {
  EXPECT_EQ(cif_block_name("model.final.cif"), "model.final");
  EXPECT_EQ(cif_block_name("my model.cif"), "my_model");
  EXPECT_EQ(cif_block_name(".cif"), "");
  // Block codes are printable ASCII: every byte of a UTF-8 letter becomes
  // "_" (gemmi refused data_Struktur-\xC3\x9F), and so does DEL.
  EXPECT_EQ(cif_block_name("Struktur-\xC3\x9F.cif"), "Struktur-__");
  EXPECT_EQ(cif_block_name("Zo\xC3\xAB/a\x7F.cif"), "Zo__/a_");
}

TEST_F(CoordinateWriter, PdbSingleStructureRestoresCoordinates) {
  const std::vector<std::string> v = lines(write("pdb", {}));
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ(v[0].substr(0, 35), "HEADER    STRUCTURE FROM QUARN 1.0 ");
  EXPECT_EQ(v[0].substr(62), "1PDB");
  // The method as the PDB format lists it, the model count in NUMMDL.
  EXPECT_EQ(v[1], "EXPDTA    SOLUTION NMR");
  EXPECT_EQ(v[2], "NUMMDL       1");
  EXPECT_EQ(v[3], "REMARK  99 B-FACTOR COLUMN STORES ADDITIONAL COORDINATE DIGITS.");
  int atoms = 0;
  for (const std::string& rec : v) {
    if (rec.rfind("ATOM", 0) != 0) continue;
    ++atoms;
    EXPECT_EQ(std::stoi(rec.substr(4, 7)), atoms);
    // Find the atom by residue number and name.
    const int resno = std::stoi(rec.substr(22, 4));
    const std::string name = words(rec.substr(12, 4))[0];
    int found = 0;
    for (int i = 1; i <= q::na && found == 0; ++i) {
      if (std::stoi(q::rnum(q::iar(i)).str()) == resno && trimr(q::anamo(i).str()) == name) found = i;
    }
    ASSERT_GT(found, 0) << rec;
    for (int l = 1; l <= 3; ++l) EXPECT_NEAR(restore(rec, l), q::coo(l, found), 0.6e-4) << rec;
    EXPECT_EQ(rec[21], 'A');
    EXPECT_EQ(trimr(rec.substr(76)), trimr(element_symbol(q::iael(found)).substr(0, 2)) == "?"
                                         ? std::string(" ?")
                                         : fmt_a(trimr(element_symbol(q::iael(found))), 2));
  }
  EXPECT_EQ(atoms, written_atoms());
  EXPECT_EQ(v[v.size() - 2].substr(0, 4), "TER ");
  EXPECT_EQ(v.back(), "END");
}

TEST_F(CoordinateWriter, OwnFormatColumns) {
  const std::vector<std::string> v = lines(write("cor", {"connect"}));
  EXPECT_EQ(v[0].substr(0, 25), "Structure from QUARN, f =");
  EXPECT_EQ(v[1].substr(0, 11), "QUARN 1.0, ");
  EXPECT_EQ(v[2], "Number of residues:     6 Number of atoms:" + fmt_i(written_atoms(), 8));
  const std::string& first = v[3];
  EXPECT_EQ(first.substr(0, 5), "    1");
  EXPECT_EQ(first.substr(16, 1), "5");
  EXPECT_EQ(first.substr(18, 5), "ALA  ");
  EXPECT_EQ(first.size(), 80u);
  EXPECT_NEAR(*read_f(first.substr(23, 11)), q::coo(1, 1), 0.5e-4);
}

TEST_F(CoordinateWriter, BundleIsSuperimposedOnTheFirstStructure) {
  make_bundle(3, 0.0);  // three copies in different frames
  const double stored = q::coo(1, 2 * q::na + 5);
  const int n = written_atoms();
  const std::vector<std::string> v = lines(write("pdb", {"all"}));
  EXPECT_EQ(v[1], "EXPDTA    SOLUTION NMR");
  EXPECT_EQ(v[2], "NUMMDL       3");
  std::vector<std::vector<std::string>> models;
  for (const std::string& rec : v) {
    if (rec.rfind("MODEL", 0) == 0) models.emplace_back();
    if (rec.rfind("ATOM", 0) == 0) models.back().push_back(rec);
  }
  ASSERT_EQ(models.size(), 3u);
  EXPECT_EQ(v[4], "MODEL        1");
  for (const auto& m : models) {
    ASSERT_EQ(static_cast<int>(m.size()), n);
    EXPECT_EQ(std::stoi(m[0].substr(4, 7)), 1);  // PDB serials restart
    for (int k = 0; k < n; ++k) {
      for (int l = 1; l <= 3; ++l) EXPECT_NEAR(restore(m[k], l), restore(models[0][k], l), 2e-4);
    }
  }
  // The stored structures are unchanged by the write.
  EXPECT_EQ(q::coo(1, 2 * q::na + 5), stored);
}

TEST_F(CoordinateWriter, MmcifIdsContinueOverModels) {
  make_bundle(2, 0.0);
  const int n = written_atoms();
  const std::vector<std::string> v = lines(write("cif", {"all"}));
  EXPECT_EQ(v[0], "data_demo");
  int rows = 0;
  for (const std::string& rec : v) {
    if (rec.rfind("ATOM", 0) != 0) continue;
    ++rows;
    const std::vector<std::string> w = words(rec);
    ASSERT_EQ(w.size(), 21u) << rec;
    EXPECT_EQ(std::stoi(w[1]), rows);
    EXPECT_EQ(std::stoi(w[20]), rows <= n ? 1 : 2);
    EXPECT_EQ(w[6], "A");
  }
  EXPECT_EQ(rows, 2 * n);
  EXPECT_EQ(v.back(), "#");
}

TEST_F(CoordinateWriter, MmcifBlockOfAFileWithoutNameIsNamed) {
  // "data_" alone would make a reader take the next word for the name.
  for (const std::vector<std::string>& opts : {std::vector<std::string>{}, {"details"}}) {
    const std::vector<std::string> v = lines(write("cif", opts, ".cif"));
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[0], "data_quarn");
    if (!opts.empty()) {
      EXPECT_EQ(v[2], "_entry.id   quarn");
    }
  }
}

TEST_F(CoordinateWriter, OwnFormatBundleNumbersAllAtoms) {
  make_bundle(2, 0.0);
  const int n = written_atoms();
  const std::vector<std::string> v = lines(write("cor", {"all"}));
  EXPECT_EQ(v[0], "Structures from QUARN");
  EXPECT_EQ(v[2], "Number of residues:" + fmt_i(12, 6) + " Number of atoms:" + fmt_i(2 * n, 8) +
                      " Number of subunits:    2");
  EXPECT_EQ(std::stoi(v.back().substr(0, 5)), 2 * n);
}

TEST_F(CoordinateWriter, AtomWithUndefinedCoordinateIsSkipped) {
  make_bundle(2, 0.0);
  q::coo(2, 2 * q::na + 3) = 1.0e10;  // y of atom 3 in structure 2
  const int n = written_atoms();
  const std::vector<std::string> v = lines(write("pdb", {"all"}));
  int atoms = 0;
  for (const std::string& rec : v) atoms += rec.rfind("ATOM", 0) == 0;
  EXPECT_EQ(atoms, 2 * n - 1);
}

TEST_F(CoordinateWriter, TooFewCommonAtomsLeaveStructureUnmoved) {
  make_bundle(2, 0.0);
  for (int i = 1; i <= q::na; ++i) q::asel(i) = i <= 3;
  const double x = q::coo(1, 2 * q::na + 1);
  const std::vector<std::string> v = lines(write("pdb", {"all"}));
  int model = 0;
  for (const std::string& rec : v) {
    if (rec.rfind("MODEL", 0) == 0) ++model;
    if (model == 2 && rec.rfind("ATOM", 0) == 0) {
      EXPECT_NEAR(restore(rec, 1), x, 1e-4);
      break;
    }
  }
}

// Residue names of four and five characters (variants of the library):
// ATOM and TER records hold their first three letters in columns 18-20
// and leave column 21 blank before the chain, and the file reads back
// into the molecule of the variants without a message.
TEST_F(CoordinateWriter, PdbResidueNamesOfVariants) {
  make_molecule("HISD+ 1\nCYSS 2\nALA 3\nGLU- 4\n");
  const std::string text = write("pdb", {});
  std::vector<std::string> names;
  int records = 0;
  for (const std::string& rec : lines(text)) {
    if (rec.rfind("ATOM", 0) != 0 && rec.rfind("TER", 0) != 0) continue;
    ++records;
    ASSERT_GE(rec.size(), 26u) << rec;
    EXPECT_EQ(rec[20], ' ') << rec;
    EXPECT_EQ(rec.substr(21, 5), "A   " + rec.substr(25, 1)) << rec;
    const std::string name = rec.substr(17, 3);
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  EXPECT_GT(records, 4);
  EXPECT_EQ(names, (std::vector<std::string>{"HIS", "CYS", "ALA", "GLU"}));

  std::vector<double> x;
  for (int a = 1; a <= q::na; ++a) x.push_back(q::coo(1, a));
  std::vector<std::string> said;
  const ScreenSink old = set_screen_sink([&](std::string_view l) { said.emplace_back(l); });
  std::istringstream in(text);
  int format = 3, next = 0, nmiss = -1, nfree = -1;
  double tf = 0;
  q::i0styp = 2;
  getcor(in, format, "*", false, tf, next, 0, nmiss, nfree);
  set_screen_sink(old);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(said, std::vector<std::string>{});
  for (int a = 1; a <= q::na; ++a) {
    if (q::iael(a) >= 1) {
      EXPECT_NEAR(q::coo(1, a), x[static_cast<std::size_t>(a - 1)], 1e-4) << a;
    }
  }
  q::i0styp = 1;
}

TEST_F(CoordinateWriter, DetailsHeaderHasSequenceAndDisulfide) {
  // Two cysteines without HG, their sulfurs 2.03 A apart.
  make_molecule("ALA 5\nCYSS 6\nGLY 7\nLYS 8\nCYSS 9\nSER 10\n");
  int sg[2] = {0, 0}, k = 0;
  for (int i = 1; i <= q::na && k < 2; ++i) {
    if (q::iael(i) == 16) sg[k++] = i;
  }
  ASSERT_EQ(k, 2);
  for (int l = 1; l <= 3; ++l) q::coo(l, sg[1]) = q::coo(l, sg[0]) + (l == 1 ? 2.03 : 0.0);
  q::i0styp = 2;  // rigid: the coordinates are written as they stand
  const std::vector<std::string> v = lines(write("pdb", {"details"}));
  q::i0styp = 1;
  std::vector<std::string> seqres, ssbond, conect;
  for (const std::string& rec : v) {
    if (rec.rfind("SEQRES", 0) == 0) seqres.push_back(rec);
    if (rec.rfind("SSBOND", 0) == 0) ssbond.push_back(rec);
    if (rec.rfind("CONECT", 0) == 0) conect.push_back(rec);
  }
  ASSERT_EQ(seqres.size(), 1u);
  EXPECT_EQ(seqres[0], "SEQRES   1 A    6  ALA CYS GLY LYS CYS SER");
  ASSERT_EQ(ssbond.size(), 1u);
  EXPECT_EQ(ssbond[0], "SSBOND   1 CYS A    6    CYS A    9");
  ASSERT_EQ(conect.size(), 2u);
  // CONECT numbers are the serials of the SG records.
  for (const std::string& c : conect) {
    const int a = std::stoi(c.substr(6, 5));
    bool is_sg = false;
    for (const std::string& rec : v) {
      if (rec.rfind("ATOM", 0) == 0 && std::stoi(rec.substr(4, 7)) == a) is_sg = rec.substr(12, 4) == " SG ";
    }
    EXPECT_TRUE(is_sg) << c;
  }
}

}  // namespace
}  // namespace quarn
