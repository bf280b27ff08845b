// The standard residue library (lib/standard.lib) built into short peptides:
// every residue type becomes a molecule, and the generated coordinates keep
// the library's bonded distances, the standard geometry of the amino acids
// (data/geometry) and the ideal covalent geometry of the nucleotides'
// chemical components, the chirality of the amino acids, planar aromatic
// rings and planar trans (or cis) peptide bonds, at the library conformation
// and after turning every rotatable angle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "common/test_data.h"
#include "calc/geometry.h"
#include "data/library_store.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "molecule/build.h"
#include "molecule/libchk.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace q = quarndata;

constexpr double kDeg = 57.29577951308232;

// ---------------------------------------------------------------------------
// Chemical components: ideal coordinates, bonds, aromatic and chiral atoms.
struct Component {
  std::map<std::string, Vec3> xyz;
  std::map<std::string, std::string> element;
  std::set<std::string> aromatic;
  std::vector<std::string> chiral;  // atoms with stereo configuration R or S
  std::vector<std::pair<std::string, std::string>> bonds;
  std::vector<std::string> order;   // atom order of the file
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    w.push_back(s);
  }
  return w;
}

Component read_component(const std::string& code) {
  Component c;
  const std::string path = test_data::data_file("chem-comp/" + code + ".cif");
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing data file " << path;
  std::string line;
  std::vector<std::string> columns;
  std::string category;
  bool loop = false;
  while (std::getline(in, line)) {
    if (line.rfind("loop_", 0) == 0) {
      loop = true;
      columns.clear();
      category.clear();
      continue;
    }
    if (line.empty() || line[0] == '#') {
      loop = false;
      continue;
    }
    if (loop && line[0] == '_') {
      const auto dot = line.find('.');
      category = line.substr(0, dot);
      columns.push_back(words(line.substr(dot + 1))[0]);
      continue;
    }
    if (!loop || columns.empty()) continue;
    const auto w = words(line);
    if (w.size() != columns.size()) continue;
    auto col = [&](const std::string& name) {
      const auto it = std::find(columns.begin(), columns.end(), name);
      return it == columns.end() ? std::string() : w[static_cast<std::size_t>(it - columns.begin())];
    };
    if (category == "_chem_comp_atom") {
      const std::string id = col("atom_id");
      c.order.push_back(id);
      c.xyz[id] = {std::stod(col("pdbx_model_Cartn_x_ideal")), std::stod(col("pdbx_model_Cartn_y_ideal")),
                   std::stod(col("pdbx_model_Cartn_z_ideal"))};
      c.element[id] = col("type_symbol");
      if (col("pdbx_aromatic_flag") == "Y") c.aromatic.insert(id);
      const std::string st = col("pdbx_stereo_config");
      if (st == "R" || st == "S") c.chiral.push_back(id);
    } else if (category == "_chem_comp_bond") {
      c.bonds.emplace_back(col("atom_id_1"), col("atom_id_2"));
    }
  }
  return c;
}

const Component& component(const std::string& code) {
  static std::map<std::string, Component> cache;
  auto it = cache.find(code);
  if (it == cache.end()) it = cache.emplace(code, read_component(code)).first;
  return it->second;
}

// ---------------------------------------------------------------------------
// The standard geometry of the amino acids: the residue table (the free
// residue: amine and carboxylate) and the peptide unit of residues in a
// chain, read from the data copy as the library generator reads it.
struct Targets {
  // "RES A-B" (names sorted) -> length (nuclear for hydrogens), "RES A-B-C"
  // (ends sorted) -> angle; residue "*" in the peptide unit for all.
  std::map<std::string, double> residue, peptide;
};

std::string key(const std::string& res, std::vector<std::string> atoms) {
  if (atoms.size() == 2 && atoms[1] < atoms[0]) std::swap(atoms[0], atoms[1]);
  if (atoms.size() == 3 && atoms[2] < atoms[0]) std::swap(atoms[0], atoms[2]);
  std::string k = res + " " + atoms[0];
  for (std::size_t i = 1; i < atoms.size(); ++i) k += "-" + atoms[i];
  return k;
}

void read_targets(const std::string& file, std::map<std::string, double>& out, bool residue_table) {
  std::ifstream in(test_data::data_file("geometry/" + file));
  EXPECT_TRUE(in) << file;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    f.resize(8);
    std::vector<std::string> atoms{f[1], f[2]};
    if (!f[3].empty()) atoms.push_back(f[3]);
    // a bond to a hydrogen at its nuclear distance where the table gives one
    const bool nucleus = residue_table && atoms.size() == 2 && !f[6].empty();
    out[key(f[0], atoms)] = std::stod(nucleus ? f[6] : f[4]);
  }
}

const Targets& targets() {
  static Targets t;
  if (t.residue.empty()) {
    read_targets("amino-acids.csv", t.residue, true);
    read_targets("peptide.csv", t.peptide, false);
  }
  return t;
}

// Standard value of a bond (two atoms) or angle (three, centre second) of
// an amino-acid residue form, -1 when there is none: the N-terminal amine
// (form "+") and the C-terminal carboxylate ("-") from the residue table
// (alanine's for asparagine, whose entry describes the residue in a chain;
// N-terminal proline's ammonium hydrogens as alanine's), the backbone from
// the peptide unit, the rest from the residue table (isoleucine's HG12 and
// HG13 are named HG11 and HG12 there; asparagine's nuclear hydrogen
// distances are glutamine's).
double standard_value(const std::string& res, char form, std::vector<std::string> atoms) {
  const Targets& t = targets();
  auto find = [](const std::map<std::string, double>& m, const std::string& k) {
    const auto it = m.find(k);
    return it == m.end() ? -1.0 : it->second;
  };
  const bool bond = atoms.size() == 2;
  const std::string centre = bond ? "" : atoms[1];
  auto has = [&](const std::string& n) { return std::find(atoms.begin(), atoms.end(), n) != atoms.end(); };
  const bool amine = form == '+' && has("N") && (bond || centre == "N");
  const bool carboxylate = form == '-' && has("C") && (bond || centre == "C");
  if (amine || carboxylate) {
    for (auto& n : atoms)
      if (n == "H1") n = "H";
    std::string r = res == "ASN" ? "ALA" : res;
    double v = find(t.residue, key(r, atoms));
    if (v < 0 && res == "PRO") {
      for (auto& n : atoms)
        if (n == "CD") n = "CA";
      v = find(t.residue, key("ALA", atoms));
    }
    return v;
  }
  for (const char* r : {res.c_str(), "*"}) {
    const double v = find(t.peptide, key(r, atoms));
    if (v >= 0) return v;
  }
  if (res == "ILE")
    for (auto& n : atoms) n = n == "HG12" ? "HG11" : n == "HG13" ? "HG12" : n;
  double v = find(t.residue, key(res, atoms));
  if (res == "ASN" && bond && (atoms[0][0] == 'H' || atoms[1][0] == 'H')) {
    for (auto& n : atoms) n = n == "ND2" ? "NE2" : n == "HD21" ? "HE21" : n == "HD22" ? "HE22" : n;
    v = find(t.residue, key("GLN", atoms));
  }
  return v;
}

// ---------------------------------------------------------------------------
// Small vector helpers.
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
double angle_deg(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = minus(a, b), v = minus(c, b);
  return std::acos(std::clamp(dot(u, v) / (length(u) * length(v)), -1.0, 1.0)) * kDeg;
}
double volume(const Vec3& centre, const Vec3& a, const Vec3& b, const Vec3& c) {
  return dot(minus(a, centre), cross(minus(b, centre), minus(c, centre)));
}

// Largest distance of the points from their least-squares plane: the
// normal is the eigenvector of the smallest eigenvalue of the scatter
// matrix, found by inverse power iteration on a shifted matrix.
double plane_deviation(const std::vector<Vec3>& p) {
  Vec3 c{0, 0, 0};
  for (const auto& x : p)
    for (int i = 0; i < 3; ++i) c[i] += x[i] / static_cast<double>(p.size());
  std::array<std::array<double, 3>, 3> m{};
  for (const auto& x : p) {
    const Vec3 d = minus(x, c);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] += d[i] * d[j];
  }
  // Power iteration on (trace·I − M) converges to the smallest eigenvector.
  const double t = m[0][0] + m[1][1] + m[2][2];
  Vec3 v{0.3, 0.5, 0.8};
  for (int it = 0; it < 2000; ++it) {
    Vec3 w{};
    for (int i = 0; i < 3; ++i) {
      w[i] = t * v[i];
      for (int j = 0; j < 3; ++j) w[i] -= m[i][j] * v[j];
    }
    v = unit(w);
  }
  double dev = 0.0;
  for (const auto& x : p) dev = std::max(dev, std::fabs(dot(minus(x, c), v)));
  return dev;
}

// ---------------------------------------------------------------------------
// The library, read once.
const std::string kLibrary = std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib";

class StandardLibrary : public ::testing::Test {
 public:
  void SetUp() override {
    tovrakdata::erflag = false;
    q::naa = q::nattyp = q::maxat = q::maxdih = 0;
    spectradata::nspec = 0;
    alolib(0, 0, 0, 0, 0);
    std::ifstream in(kLibrary);
    ASSERT_TRUE(in) << kLibrary;
    getlib(in, 0);
    ASSERT_FALSE(haverr());
  }
  void TearDown() override { tovrakdata::erflag = false; }

  // Residue-type entries of the library.
  static std::vector<int> residue_types() {
    std::vector<int> v;
    for (int k = 1; k <= q::naa; ++k)
      if (txteq(q::aatyp(k), "RESID")) v.push_back(k);
    return v;
  }

  // Builds and completes the molecule of the sequence; false on an error.
  static bool make(const std::vector<std::string>& names, const std::vector<bool>& cis = {}) {
    q::nr = static_cast<int>(names.size());
    q::rnam.allocate(1, q::nr);
    q::rnum.allocate(1, q::nr);
    q::cis.allocate(1, q::nr);
    for (int i = 1; i <= q::nr; ++i) {
      q::rnam(i) = names[static_cast<std::size_t>(i - 1)];
      q::rnum(i) = std::to_string(i);
      q::cis(i) = i - 1 < static_cast<int>(cis.size()) && cis[static_cast<std::size_t>(i - 1)];
    }
    q::nlink = 0;  // as the sequence reader starts
    build();
    if (haverr()) return false;
    iniseq();
    return !haverr();
  }

  static Vec3 at(int a) { return acoor(a, 0); }
  static Vec3 lib(int k, int v) { return {q::coord(1, k, v), q::coord(2, k, v), q::coord(3, k, v)}; }
  static int atom(int r, const std::string& name) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (txteq(q::anam(a), name)) return a;
    return 0;
  }
};

// True when the residue type is a nucleotide or a linker of nucleotides.
bool nucleic(int v) {
  for (int k = q::ifirat(v); k <= q::lasat(v); ++k)
    if (txteq(q::atnaml(k, v), "C1'") || txteq(q::atnaml(k, v), "O3'")) return true;
  return false;
}

// A short chain around a residue type: terminal variants stand at their
// end, every other type between two neighbours of its kind (alanines, DNA
// or RNA cytidines); the linkers from nucleotides to amino acids and back
// between one of each.
std::vector<std::string> peptide(int v, int& position) {
  const std::string name(trimr(q::aanam(v)));
  position = 2;
  if (name == "LNA") return {"DC", name, "ALA"};
  if (name == "LAN") return {"ALA", name, "DC"};
  const std::string next = !nucleic(v) ? "ALA" : name.rfind("D", 0) == 0 || name == "LN" ? "DC" : "C";
  if (q::ifirat(v) == 1) {
    position = 1;
    return {name, next};
  }
  if (q::lasat(v) == q::nat(v)) return {next, name};
  return {next, name, next};
}

// The chemical component of a residue type; empty for the linker and the
// tensor residue.
std::string parent_code(std::string name) {
  if (name == "LL" || name == "TEN" || name == "LN" || name == "LNA" || name == "LAN") return "";
  if (!name.empty() && (name.back() == '+' || name.back() == '-')) name.pop_back();
  if (name == "CYSS") return "CYS";
  if (name == "HISD" || name == "HISE") return "HIS";
  if (name == "ASPH") return "ASP";
  if (name == "GLUH") return "GLU";
  return name;
}

// True when atoms a and b are joined by a ring-closing bond, whose length
// the torsion-angle tree does not keep.
bool ring_closing(int a, int b) {
  for (int l = 1; l <= q::nlink; ++l) {
    if ((q::ialink(1, l) == a && q::ialink(2, l) == b) || (q::ialink(1, l) == b && q::ialink(2, l) == a))
      return true;
  }
  return false;
}

// Every library distance that the molecule holds (bonds, and pseudo atoms
// to their members) equals the generated one. Each atom is compared with
// the entry that placed it last: the next residue's entry places CA, C and
// O of a residue through its leading overlap positions (CA stays where it
// was), and trailing overlap positions are placed by the next residue.
void expect_library_distances(const std::string& what, bool rings) {
  for (int r = 1; r <= q::nr; ++r) {
    const int v = q::irlib(r);
    auto placed_here = [&](int k) {
      const int a = q::joffst(k, r);
      if (a < 1 || a > q::na || k > q::lasat(v)) return 0;
      if (k >= q::ifirat(v) && r < q::nr && (a == q::joffst(2, r + 1) || a == q::joffst(3, r + 1))) return 0;
      return a;
    };
    for (int k = 1; k <= q::nat(v); ++k) {
      const int a = placed_here(k);
      if (a == 0) continue;
      std::vector<int> partners;
      for (int n = 1; n <= 4; ++n)
        if (q::icon(n, k, v) > 0) partners.push_back(q::icon(n, k, v));
      if (q::ipatom(k, v) > 0) partners.push_back(q::ipatom(k, v));
      for (int l : partners) {
        const int b = placed_here(l);
        if (b == 0 || (!rings && ring_closing(a, b))) continue;
        const double want = length(minus(StandardLibrary::lib(k, v), StandardLibrary::lib(l, v)));
        EXPECT_NEAR(cdist(a, b, 0), want, 1e-4)
            << what << ": " << trimr(q::aanam(v)) << " " << r << " " << trimr(q::atnam(k, v)) << "-"
            << trimr(q::atnam(l, v));
      }
    }
  }
}

// True when the three atoms all belong to the sugar ring.
bool sugar_ring(const std::vector<std::string>& names) {
  for (const auto& n : names)
    if (n != "C1'" && n != "C2'" && n != "C3'" && n != "C4'" && n != "O4'") return false;
  return true;
}

// Bond lengths and angles of the nucleotide backbone that take the values of
// nucleic-acid structure surveys instead of the component's: the phosphate
// group, the angles at O5' and C5', and the angles at C4' to C5'. Value 0:
// no fixed survey value, only left out of the comparison with the component.
double survey_value(const std::string& a, const std::string& centre, const std::string& b) {
  auto nonbridging = [](const std::string& n) { return n == "OP1" || n == "OP2"; };
  if (centre == "P") return nonbridging(a) && nonbridging(b) ? 119.6 : 0.0;
  if (centre == "O5'" && (a == "P" || b == "P")) return 120.9;
  if (centre == "C5'" && (a == "O5'" || b == "O5'")) return 0.0;
  if (centre == "C4'" && (a == "C5'" || b == "C5'")) return 0.0;
  return -1.0;
}

// Bond lengths, bond angles and chirality of residue r: an amino acid's
// against the standard geometry (the carboxyl group of ASPH and GLUH, a
// neutral acid, against its chemical component), a nucleotide's against
// its component (the phosphate and the angles at O5', C5' and C4' against
// survey values); aromatic atoms lie in one plane.
void expect_component_geometry(int r, const Component& c, const std::string& what) {
  const int v = q::irlib(r);
  const std::string name(trimr(q::aanam(v)));
  const std::string code = parent_code(name);
  const bool nterm = q::ifirat(v) == 1;
  const bool amino = c.xyz.count("CA") > 0;
  const char form = !name.empty() && (name.back() == '+' || name.back() == '-') ? name.back() : ' ';
  const bool acid = name.rfind("ASPH", 0) == 0 || name.rfind("GLUH", 0) == 0;
  auto find = [&](const std::string& n) -> int {
    // The protons of a free amino group have no counterpart of the same role.
    if (nterm && (n == "H" || n == "H1" || n == "H2" || n == "H3")) return 0;
    if (c.xyz.count(n) == 0) return 0;
    return StandardLibrary::atom(r, n);
  };
  // The carboxyl group of a neutral acid: its oxygens and proton.
  auto carboxyl = [&](const std::vector<std::string>& atoms) {
    if (!acid) return false;
    for (const auto& n : atoms)
      if (n == "OD1" || n == "OD2" || n == "HD2" || n == "OE1" || n == "OE2" || n == "HE2") return true;
    return false;
  };
  std::map<std::string, std::vector<std::string>> bonded;
  int nbonds = 0;
  for (const auto& [x, y] : c.bonds) {
    const int a = find(x), b = find(y);
    if (a == 0 || b == 0) continue;
    ++nbonds;
    bonded[x].push_back(y);
    bonded[y].push_back(x);
    const bool hydrogen = c.element.at(x) == "H" || c.element.at(y) == "H";
    if (amino && !carboxyl({x, y})) {
      const double want = standard_value(code, form, {x, y});
      EXPECT_GE(want, 0.0) << what << ": no standard bond " << name << " " << x << "-" << y;
      EXPECT_NEAR(cdist(a, b, 0), want, hydrogen ? 1e-3 : 0.01) << what << ": bond " << name << " " << x << "-" << y;
      continue;
    }
    // Hydrogens of nucleotides and of the acid groups sit at nuclear
    // distances, up to 0.04 A longer than the component's positions put them.
    const bool phosphate = x == "P" || y == "P";
    const double ideal = phosphate ? (x == "O5'" || y == "O5'" ? 1.593 : 1.485)
                                   : length(minus(c.xyz.at(x), c.xyz.at(y)));
    EXPECT_NEAR(cdist(a, b, 0), ideal, hydrogen ? 0.045 : 0.02)
        << what << ": bond " << name << " " << x << "-" << y;
  }
  EXPECT_GT(nbonds, 3) << what << ": " << name;
  for (const auto& [centre, list] : bonded) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        const double got = angle_deg(StandardLibrary::at(find(list[i])), StandardLibrary::at(find(centre)),
                                     StandardLibrary::at(find(list[j])));
        if (amino && !carboxyl({list[i], centre, list[j]})) {
          // The amide proton lies on the bisector of the peptide plane.
          if (centre == "N" && (list[i] == "H" || list[j] == "H")) continue;
          const double want = standard_value(code, form, {list[i], centre, list[j]});
          EXPECT_GE(want, 0.0) << what << ": no standard angle " << name << " " << list[i] << "-" << centre << "-"
                               << list[j];
          EXPECT_NEAR(got, want, 1.5) << what << ": angle " << name << " " << list[i] << "-" << centre << "-"
                                      << list[j];
          continue;
        }
        const double survey = survey_value(list[i], centre, list[j]);
        if (survey == 0.0) continue;
        const double want = survey > 0.0 ? survey : angle_deg(c.xyz.at(list[i]), c.xyz.at(centre), c.xyz.at(list[j]));
        // The sugar ring of a nucleotide stands in a standard pucker, which
        // closes only with ring angles a few degrees off the component's.
        EXPECT_NEAR(got, want, sugar_ring({list[i], centre, list[j]}) ? 4.5 : 2.0) << what << ": angle " << name << " " << list[i] << "-" << centre << "-"
                                    << list[j];
      }
    }
  }
  // Chirality: the signed volume of three heavy partners of every chiral
  // centre has the sign it has in the ideal coordinates.
  for (const std::string& centre : c.chiral) {
    if (find(centre) == 0) continue;
    std::vector<std::string> heavy;
    for (const std::string& n : c.order) {
      const auto& list = bonded[centre];
      if (std::find(list.begin(), list.end(), n) != list.end() && c.element.at(n) != "H") heavy.push_back(n);
    }
    ASSERT_GE(heavy.size(), 3u) << what << ": " << name << " " << centre;
    const double got = volume(StandardLibrary::at(find(centre)), StandardLibrary::at(find(heavy[0])),
                              StandardLibrary::at(find(heavy[1])), StandardLibrary::at(find(heavy[2])));
    const double want = volume(c.xyz.at(centre), c.xyz.at(heavy[0]), c.xyz.at(heavy[1]), c.xyz.at(heavy[2]));
    EXPECT_GT(got * want, 0.0) << what << ": chirality of " << name << " " << centre;
  }
  // Aromatic rings (with their first substituent atoms as the component has them).
  std::vector<Vec3> ring;
  for (const std::string& n : c.aromatic)
    if (find(n) != 0) ring.push_back(StandardLibrary::at(find(n)));
  if (ring.size() >= 5 && name.rfind("HIS", 0) != 0) {
    EXPECT_LT(plane_deviation(ring), 0.02) << what << ": ring of " << name;
  }
  if (name.rfind("HIS", 0) == 0) {
    std::vector<Vec3> five;
    for (const char* n : {"CG", "ND1", "CD2", "CE1", "NE2"}) five.push_back(StandardLibrary::at(find(n)));
    EXPECT_LT(plane_deviation(five), 0.02) << what << ": ring of " << name;
  }
}

// Peptide bonds: omega 180 degrees (0 for a residue marked cis) and the
// six atoms of each peptide group in one plane.
void expect_peptide_bonds(const std::string& what) {
  for (int r = 2; r <= q::nr; ++r) {
    const int ca0 = StandardLibrary::atom(r - 1, "CA"), c0 = StandardLibrary::atom(r - 1, "C"),
              o0 = StandardLibrary::atom(r - 1, "O"), n1 = StandardLibrary::atom(r, "N"),
              ca1 = StandardLibrary::atom(r, "CA");
    if (ca0 == 0 || c0 == 0 || o0 == 0 || n1 == 0 || ca1 == 0) continue;
    if (q::iael(c0) != 6 || q::iael(n1) != 7) continue;  // the linker's dummy backbone
    int h1 = StandardLibrary::atom(r, "H");
    if (h1 == 0) h1 = StandardLibrary::atom(r, "CD");
    const double omega = tor(StandardLibrary::at(ca0), StandardLibrary::at(c0), StandardLibrary::at(n1),
                             StandardLibrary::at(ca1)) * kDeg;
    if (q::cis(r)) {
      EXPECT_NEAR(omega, 0.0, 1e-3) << what << ": omega of residue " << r;
    } else {
      EXPECT_NEAR(std::fabs(omega), 180.0, 1e-3) << what << ": omega of residue " << r;
    }
    std::vector<Vec3> group{StandardLibrary::at(ca0), StandardLibrary::at(c0), StandardLibrary::at(o0),
                            StandardLibrary::at(n1), StandardLibrary::at(ca1)};
    if (h1 != 0) group.push_back(StandardLibrary::at(h1));
    EXPECT_LT(plane_deviation(group), 0.02) << what << ": peptide group before residue " << r;
  }
}

// Every rotatable angle at its library value (the standard conformation).
void library_angles() {
  for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = q::dval0(k);
  gener();
}

// Turns every rotatable angle to a different value and regenerates.
void turn_all_angles() {
  for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = 0.7 + 0.37 * k;
  gener();
}

TEST_F(StandardLibrary, EveryResidueTypeBuildsWithLibraryAndIdealGeometry) {
  const auto types = residue_types();
  ASSERT_GE(types.size(), 20u);
  for (int v : types) {
    int position = 0;
    const auto names = peptide(v, position);
    const std::string label = names.size() == 2 ? names[0] + " " + names[1] : names[0] + " " + names[1] + " " + names[2];
    ASSERT_TRUE(make(names)) << label;
    ASSERT_EQ(q::irlib(position), v);
    const std::string code = parent_code(std::string(trimr(q::aanam(v))));
    for (int pass = 0; pass < 2; ++pass) {
      const std::string what = label + (pass == 0 ? " (library angles)" : " (turned angles)");
      if (pass == 0) library_angles();
      if (pass == 1) turn_all_angles();
      expect_library_distances(what, pass == 0);
      // A ring closed by a link (proline) is closed at the library angles only.
      bool ring = false;
      for (int l = 1; l <= q::nlink; ++l) ring = ring || q::iar(q::ialink(1, l)) == position;
      if (!code.empty() && (pass == 0 || !ring)) expect_component_geometry(position, component(code), what);
      expect_peptide_bonds(what);
    }
  }
}

TEST_F(StandardLibrary, CisPeptideBonds) {
  for (const char* type : {"PRO", "ALA", "GLY"}) {
    ASSERT_TRUE(make({"ALA", type, "ALA"}, {false, true, false})) << type;
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) library_angles();
      if (pass == 1) turn_all_angles();
      expect_library_distances(std::string("cis ") + type, pass == 0);
      expect_peptide_bonds(std::string("cis ") + type);
    }
  }
}

TEST_F(StandardLibrary, LinkerAtTheStartInsideAndAtTheEnd) {
  for (const auto& names : std::vector<std::vector<std::string>>{
           {"LL", "ALA", "GLY"}, {"ALA", "LL", "LL", "ALA"}, {"GLY", "ALA", "LL"}}) {
    ASSERT_TRUE(make(names)) << names[0] << " " << names[1];
    library_angles();
    expect_library_distances("linker", true);
    expect_peptide_bonds("linker");
  }
}

// The tensor residue after linkers: its axis atoms lie 1 A from the origin
// A0 on three orthogonal axes of a right-handed frame, whatever the angles.
TEST_F(StandardLibrary, TensorResidueCarriesAnOrthonormalFrame) {
  ASSERT_TRUE(make({"ALA", "LL", "LL", "LL", "TEN"}));
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) library_angles();
    if (pass == 1) turn_all_angles();
    std::array<std::array<double, 3>, 3> e{};
    const int o = atom(5, "A0");
    ASSERT_GT(o, 0);
    const char* axes[] = {"AX", "AY", "AZ"};
    for (int k = 0; k < 3; ++k) {
      const int a = atom(5, axes[k]);
      ASSERT_GT(a, 0) << axes[k];
      for (int l = 0; l < 3; ++l) e[k][l] = q::coo(l + 1, a) - q::coo(l + 1, o);
    }
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
      return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(dot(e[k], e[k]), 1.0, 1e-6) << pass;
      EXPECT_NEAR(dot(e[k], e[(k + 1) % 3]), 0.0, 1e-6) << pass;
    }
    const std::array<double, 3> z{e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                                  e[0][0] * e[1][1] - e[0][1] * e[1][0]};
    EXPECT_NEAR(dot(z, e[2]), 1.0, 1e-6) << pass;
  }
}

// The full check (what "library check" runs) finds nothing: no error, no
// warning and no unusual geometry at the normal information level.
TEST_F(StandardLibrary, FullCheckFindsNoInconsistencies) {
  std::vector<std::string> screen;
  const ScreenSink old = set_screen_sink([&](std::string_view l) { screen.emplace_back(l); });
  const int infos = tovrakdata::infos, infof = tovrakdata::infof;
  tovrakdata::infos = tovrakdata::infof = 3;
  int mode = 2;
  libchk(mode);
  tovrakdata::infos = infos;
  tovrakdata::infof = infof;
  set_screen_sink(old);
  EXPECT_FALSE(haverr());
  for (const auto& l : screen) {
    EXPECT_EQ(l.find("Unusual"), std::string::npos) << l;
    EXPECT_EQ(l.find("***"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace quarn
