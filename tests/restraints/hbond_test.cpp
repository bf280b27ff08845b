// The contact-term frame (pair terms to torsion-angle derivatives) and the
// hydrogen-bond term: lists, the stages of the energy on placed atoms, and
// both gradients against central differences on a peptide.
#include "restraints/hbond_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../molecule/standard_molecule.h"
#include "contact_test_support.h"
#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/target_function.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_settings.h"
#include "app/reset.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "molecule/build.h"
#include "restraints/contact_frame.h"
#include "restraints/hbpot_command.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::hbond_module {
namespace {

namespace q = quarndata;
using testing_molecule::atom_named;

constexpr double deg = std::numbers::pi / 180.0;

class Hbond : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_hooks();
    q::whbond = 1.0;
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "SER", "ALA", "ALA", "LYS", "ALA", "ALA", "ALA", "GLN", "ALA"},
                                                 {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  }
  static void TearDownTestSuite() {
    q::whbond = 0.0;
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
  }
  void SetUp() override { makedonoracceptorlistforall(); }

  static void helix(unsigned seed, double spread) { contact_test::helix_angles(seed, spread); }
  static void scatter() { contact_test::scatter_atoms(); }
  static void place(int a, double x, double y, double z) { contact_test::place_atom(a, x, y, z); }
  // Lists of only the given atoms.
  static void select(const std::vector<int>& atoms) {
    Array<bool> flags(1, q::na);
    flags.fill(false);
    for (int a : atoms) flags(a) = true;
    makedonoracceptorlistfromselection(flags);
  }
  testing_molecule::ScreenCapture screen_;
};

TEST_F(Hbond, ListsFollowTheLibraryClasses) {
  ASSERT_GT(q::nhbdnr, 0);
  ASSERT_GT(q::nhbacc, 0);
  int donors = 0, acceptors = 0;
  for (int a = 1; a <= q::na; ++a) {
    const int c = q::iathb(q::iatyp(a));
    if (c != 0 && q::nbond(a) > 0) (c > 0 ? donors : acceptors) += 1;
  }
  EXPECT_EQ(q::nhbdnr, donors);
  EXPECT_EQ(q::nhbacc, acceptors);
  for (int k = 1; k <= q::nhbdnr; ++k) {
    EXPECT_EQ(donoratoms(1, k), q::ibond(1, donoratoms(2, k)));
    if (k > 1) {
      EXPECT_LT(donoratoms(2, k - 1), donoratoms(2, k));
    }
  }
  // The amide hydrogen of residue 2 is a donor on its nitrogen, the
  // carbonyl oxygen of residue 1 an acceptor on its carbon.
  const int h2 = atom_named(2, "H"), o1 = atom_named(1, "O");
  bool found_h = false, found_o = false;
  for (int k = 1; k <= q::nhbdnr; ++k)
    if (donoratoms(2, k) == h2) found_h = donoratoms(1, k) == atom_named(2, "N");
  for (int i = 1; i <= q::nhbacc; ++i)
    if (acceptoratoms(2, i) == o1) found_o = acceptoratoms(1, i) == atom_named(1, "C");
  EXPECT_TRUE(found_h);
  EXPECT_TRUE(found_o);
  // The whole molecule as a selection gives the same lists.
  const Array2<int> d = donoratoms, a = acceptoratoms;
  Array<bool> all(1, q::na);
  all.fill(true);
  makedonoracceptorlistfromselection(all);
  ASSERT_EQ(donoratoms.extent(2), d.extent(2));
  for (int k = 1; k <= q::nhbdnr; ++k) EXPECT_EQ(donoratoms(2, k), d(2, k));
  for (int i = 1; i <= q::nhbacc; ++i) EXPECT_EQ(acceptoratoms(2, i), a(2, i));
}

TEST_F(Hbond, RemadeListsAreNeverUsedWithAnOldHbondList) {
  const int o = atom_named(1, "O"), h = atom_named(5, "H");
  scatter();
  place(o, 0.0, 0.0, 0.0);
  place(h, 2.5, 0.0, 0.0);
  makedonoracceptorlistforall();
  hbond_fcn();
  ASSERT_EQ(hbondlistlength, 1);
  EXPECT_EQ(updatehbonds(), 0.0);
  makedonoracceptorlistforall();
  EXPECT_EQ(hbondlistlength, 0);
  EXPECT_EQ(updatehbonds(), 6.0);
  // The full reset empties the counts: the term drops out.
  const int nd = q::nhbdnr;
  q::nhbdnr = q::nhbacc = 0;
  EXPECT_FALSE(present(target_hooks::hbond));
  makedonoracceptorlistforall();
  EXPECT_EQ(q::nhbdnr, nd);
  EXPECT_TRUE(present(target_hooks::hbond));
}

// Acceptor O of residue 1 at the origin and the amide hydrogen of residue
// ra (its nitrogen beside it) at distance d.
struct Placed {
  const char* what;
  int donor_residue;
  double d;
  int contacts;
  int hbonds;
  double energy;
};

TEST_F(Hbond, StagesOnPlacedAtoms) {
  const double lol = 2.699999988079071 - 2.5;
  const Placed cases[] = {
      // Squared distance 129.96 exactly: no contact; both groups without
      // contacts take part (2 each) but none is buried: energy 0.
      {"129.96 A^2", 5, 11.4, 0, 0, 0.0},
      // Neighbour residue: contact (both buried) but no H-bond; each lone
      // buried group scores 2.
      {"lone buried", 2, 3.0, 1, 0, 4.0},
      // 4.0 A is still an H-bond, too long to lower the score.
      {"4.0 A", 5, 4.0, 1, 1, 4.0},
      {"4.0 A and a bit", 5, 4.0 + 1e-9, 1, 0, 4.0},
      // 2.5 A: F = 2.5 scores 0.5 per group, the base beyond 4 A scores 1,
      // and the lower limit adds (2.7 - 2.5)^2.
      {"2.5 A", 5, 2.5, 1, 1, 1.5 + 1.5 + lol * lol},
  };
  const int o = atom_named(1, "O");
  for (const Placed& c : cases) {
    const int h = atom_named(c.donor_residue, "H"), n = atom_named(c.donor_residue, "N");
    scatter();
    place(o, 0.0, 0.0, 0.0);
    place(atom_named(1, "C"), -1.2, 0.0, 0.0);
    place(h, c.d, 0.0, 0.0);
    place(n, c.d + 5.0, 0.0, 0.0);
    select({o, h});
    ASSERT_EQ(q::nhbacc, 1);
    ASSERT_EQ(q::nhbdnr, 1);
    const double e = hbond_fcn();
    EXPECT_EQ(contactnumber, c.contacts) << c.what;
    EXPECT_EQ(hbondlistlength, c.hbonds) << c.what;
    EXPECT_NEAR(e, c.energy, 1e-12) << c.what;
    if (c.contacts == 0) {
      EXPECT_TRUE(std::isnan(acceptorsasa(1))) << c.what;
      EXPECT_EQ(nburiedacc, 0) << c.what;
    }
  }
  // Two partners at equal distance: effective distance d 2^-0.1.
  const int h5 = atom_named(5, "H"), h6 = atom_named(6, "H");
  scatter();
  place(o, 0.0, 0.0, 0.0);
  place(atom_named(1, "C"), -1.2, 0.0, 0.0);
  place(h5, 2.6, 0.0, 0.0);
  place(h6, 0.0, 2.6, 0.0);
  select({o, h5, h6});
  hbond_fcn();
  ASSERT_EQ(hbondlistlength, 2);
  EXPECT_NEAR(fcnacceptorvar(2, 1), 2.6 * std::pow(2.0, -0.1), 1e-12);
  // An undefined base coordinate takes the acceptor out of the map.
  place(atom_named(1, "C"), 0.0, q::undefined_coordinate, 0.0);
  hbondlistlength = 0;
  hbond_fcn();
  EXPECT_EQ(contactnumber, 0);
}

TEST_F(Hbond, SetUpAndConnectionMapWriters) {
  const int o = atom_named(1, "O"), h = atom_named(5, "H");
  scatter();
  place(o, 0.0, 0.0, 0.0);
  place(atom_named(1, "C"), -1.2, 0.0, 0.0);
  place(h, 2.5, 0.0, 0.0);
  place(atom_named(5, "N"), 3.5, 0.0, 0.0);
  select({o, h});
  hbondlistlength = 0;
  hbond_init();
  ASSERT_EQ(contactnumber, 1);
  ASSERT_EQ(hbondlistlength, 1);
  hbondlistlength = 0;
  makehbonds();
  ASSERT_EQ(hbondlistlength, 1);
  std::vector<std::string> atoms, conects;
  // The list as made has strength 0: below 0.1, nothing is written.
  EXPECT_EQ(writeconnectionmaptopdb_tostr(atoms, conects), 0);
  hbondlist(1).strength = 0.5;
  ASSERT_EQ(writeconnectionmaptopdb_tostr(atoms, conects), 1);
  const std::size_t lf = atoms[0].find('\n');
  ASSERT_NE(lf, std::string::npos);
  const std::string acc = atoms[0].substr(0, lf), don = atoms[0].substr(lf + 1);
  EXPECT_EQ(acc.substr(13, 7), "O   HB1");
  EXPECT_EQ(acc.substr(22, 4), "   1");
  EXPECT_EQ(acc.substr(54, 12), " 50.00 50.00");
  EXPECT_EQ(don.substr(13, 7), "H   HB1");
  EXPECT_EQ(don.substr(22, 4), "   5");
  EXPECT_EQ(conects[0], "CONECT    1    2");
  std::ostringstream out;
  writeconnectionmaptopdb_tounit(out);
  EXPECT_EQ(out.str(), atoms[0] + "\n" + conects[0] + "\n");
  // The acceptor-donor map: the acceptor and the donor's base atom.
  ASSERT_EQ(writeconnectionmaptopdb_tostr(atoms, conects, false), 1);
  EXPECT_EQ(atoms[0].substr(13, 7), "AX1 XXX");
  EXPECT_EQ(atoms[0].substr(atoms[0].find('\n') + 1 + 13, 3), "AX2");
}

TEST_F(Hbond, ListKeptUntilAMoveAboveOneAngstrom) {
  const int o = atom_named(1, "O"), h = atom_named(5, "H");
  scatter();
  place(o, 0.0, 0.0, 0.0);
  place(atom_named(1, "C"), -1.2, 0.0, 0.0);
  place(h, 2.5, 0.0, 0.0);
  select({o, h});
  hbond_fcn();
  ASSERT_EQ(hbondlistlength, 1);
  // 1.0 A farther: kept (and beyond 4.0 A it stays listed).
  place(h, 3.5, 0.0, 0.0);
  hbond_fcn();
  place(h, 4.5, 0.0, 0.0);
  hbond_fcn();
  EXPECT_EQ(hbondlistlength, 1);
  EXPECT_DOUBLE_EQ(hbondlist(1).dist, 4.5);
  // More than 1.0 A: rebuilt without it.
  place(h, 5.6, 0.0, 0.0);
  hbond_fcn();
  EXPECT_EQ(hbondlistlength, 0);
}

// Energy of pairs (a, b, c): sum of c d(a, b)^2.
double pair_energy(const std::vector<std::tuple<int, int, double>>& p) {
  double e = 0.0;
  for (const auto& [a, b, c] : p) {
    double s = 0.0;
    for (int l = 1; l <= 3; ++l) s += (q::coo(l, a) - q::coo(l, b)) * (q::coo(l, a) - q::coo(l, b));
    e += c * s;
  }
  return e;
}

using contact_test::expect_differences;

TEST_F(Hbond, PairTransformAgainstDifferences) {
  helix(3, 40.0);
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> atom(1, q::na);
  std::uniform_real_distribution<double> weight(-1.0, 1.0);
  std::vector<std::tuple<int, int, double>> p;
  while (p.size() < 30) {
    const int a = atom(gen), b = atom(gen);
    if (q::iael(a) < 1 || q::iael(a) > 199 || q::iael(b) < 1 || q::iael(b) > 199 || a == b) continue;
    p.emplace_back(a, b, weight(gen));
  }
  std::vector<PairTerm> pairs;
  for (const auto& [a, b, c] : p) add_pair_term(pairs, a, b, 2.0 * c);
  Array<double> g(1, q::ndfree);
  g.fill(0.0);
  pairtorsgrad(pairs, static_cast<int>(pairs.size()), g);
  expect_differences(g, [&] { return pair_energy(p); });
  // Added to, not overwritten; exchanging the atoms changes nothing; a pair
  // within one rigid unit adds nothing.
  Array<double> twice = g;
  std::vector<PairTerm> swapped;
  for (const auto& [a, b, c] : p) add_pair_term(swapped, b, a, 2.0 * c);
  pairtorsgrad(swapped, static_cast<int>(swapped.size()), twice);
  int ca = atom_named(4, "CB"), cb = 0;
  for (int a = 1; a <= q::na && cb == 0; ++a)
    if (a != ca && q::iaunit(a) == q::iaunit(ca) && q::iael(a) >= 1) cb = a;
  ASSERT_GT(cb, 0);
  std::vector<PairTerm> rigid;
  add_pair_term(rigid, ca, cb, 3.0);
  pairtorsgrad(rigid, 1, twice);
  for (int k = 1; k <= q::ndfree; ++k) EXPECT_NEAR(twice(k), 2.0 * g(k), 1e-9 * (1.0 + std::fabs(g(k))));
}

TEST_F(Hbond, GradientAgainstDifferences) {
  q::whbond = 0.7;
  for (const unsigned seed : {1u, 2u, 3u}) {
    helix(seed, 12.0);
    hbond_fcn();
    // The peptide is too small to bury its groups: declare them all buried
    // and list the H-bonds again; the gradient holds the lists fixed.
    acceptorsasa.fill(0.1);
    donorsasa.fill(0.1);
    nburiedacc = q::nhbacc;
    nburieddnr = q::nhbdnr;
    makehbondlist();
    ASSERT_GT(hbondlistlength, 2);
    const double e = hbond_fcn();
    ASSERT_GT(e, 0.0);
    int switching = 0;
    for (int i = 1; i <= q::nhbacc; ++i)
      switching += (fcnacceptorvar(3, i) != 0.0) + (fcnacceptorvar(6, i) != 0.0);
    EXPECT_GT(switching, 0) << "seed " << seed;
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    hbond_grad(g);
    expect_differences(g, [] { return q::whbond * hbond_fcn(); });
  }
  q::whbond = 1.0;
}

TEST_F(Hbond, SmallRoutines) {
  // The unsigned dihedral angle from distances and bond angles equals the
  // magnitude of the torsion of the four atoms.
  helix(9, 60.0);
  for (int r = 2; r <= 9; ++r) {
    const int a[4] = {atom_named(r - 1, "C"), atom_named(r, "N"), atom_named(r, "CA"), atom_named(r, "C")};
    double alpha2 = 0.0, alpha3 = 0.0;
    const double phi = calculatedihydralanglefromatoms(a[0], a[1], a[2], a[3], alpha2, alpha3);
    EXPECT_NEAR(phi, std::fabs(tor(acoor(a[0], 0), acoor(a[1], 0), acoor(a[2], 0), acoor(a[3], 0))), 1e-7) << r;
    EXPECT_NEAR(alpha2, bangle(acoor(a[0], 0), acoor(a[1], 0), acoor(a[2], 0)), 1e-12);
  }
  EXPECT_DOUBLE_EQ(det({2.0, 0.0, 0.0, 1.0, 3.0, 0.0, 5.0, 7.0, 4.0}), 24.0);
  EXPECT_DOUBLE_EQ(det({0.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}), -1.0);
  std::array<double, 3> v = {3.0, 0.0, 4.0}, w{}, c{};
  EXPECT_DOUBLE_EQ(vlength2(v), 25.0);
  vnorm2(v, w);
  EXPECT_DOUBLE_EQ(w[2], 0.8);
  EXPECT_DOUBLE_EQ(v[0], 3.0);
  vnorm1(v);
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  vcrossproduct({1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, c);
  EXPECT_EQ(c, (std::array<double, 3>{0.0, 0.0, 1.0}));
  EXPECT_NEAR(vangle({1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}), std::numbers::pi / 2.0, 1e-15);
}

TEST_F(Hbond, StructureModelAndDebugCheck) {
  // Two H-bonds: O of residue 1 with H of residue 5, O of 2 with H of 6.
  const int o1 = atom_named(1, "O"), h5 = atom_named(5, "H"), o2 = atom_named(2, "O"), h6 = atom_named(6, "H");
  scatter();
  place(o1, 0.0, 0.0, 100.0);
  place(h5, 2.5, 0.0, 100.0);
  place(o2, 0.0, 0.0, 200.0);
  place(h6, 0.0, 2.5, 200.0);
  makedonoracceptorlistforall();
  hbond_fcn();
  ASSERT_EQ(hbondlistlength, 2);
  int real = 0;
  for (int a = 1; a <= q::na; ++a) real += q::iael(a) >= 1;
  ASSERT_LT(real, q::na);  // pseudo atoms are left out

  std::ostringstream out;
  writestructuretopdb_tounit(out, 3);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // MODEL, the real atoms, one marker pair per residue (10), ENDMDL.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(real + 2 * q::nr + 2));
  EXPECT_EQ(lines.front(), "MODEL        3");
  EXPECT_EQ(lines.back(), "ENDMDL");
  const std::string& first = lines[1];
  EXPECT_EQ(first.substr(6, 5), "    1");
  EXPECT_EQ(first.substr(17, 9), "ALA A   1");
  EXPECT_EQ(first.substr(54, 12), "  0.00  0.00");
  // The first marker pair: O at the acceptor, N at the donor's base.
  const std::string& mo = lines[static_cast<std::size_t>(real + 1)];
  const std::string& mn = lines[static_cast<std::size_t>(real + 2)];
  EXPECT_EQ(mo.substr(6, 5), fmt_i(real + 1, 5));
  EXPECT_EQ(mo.substr(13, 13), "O   HBD A   1");
  EXPECT_EQ(mo.substr(30, 24), "   0.000   0.000 100.000");
  EXPECT_EQ(mn.substr(13, 3), "N  ");
  const int n5 = atom_named(5, "N");
  EXPECT_EQ(mn.substr(30, 8), fmt_f(q::coo(1, n5), 8, 3));
  EXPECT_EQ(mn.substr(54, 12), "  1.00  1.00");
  // The spare pairs sit at atom 1.
  const std::string& spare = lines[lines.size() - 2];
  EXPECT_EQ(spare.substr(6, 5), fmt_i(real + 2 * q::nr, 5));
  EXPECT_EQ(spare.substr(30, 8), fmt_f(q::coo(1, 1), 8, 3));
  std::ostringstream plain;
  writestructuretopdb_tounit(plain);
  EXPECT_EQ(plain.str().substr(0, 4), "ATOM");

  // check writes the model without a model number to huhu.pdb and prints
  // one line per record at the position of a PHI angle.
  const auto cwd = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "quarn_hbond_check";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  testing::internal::CaptureStdout();
  check();
  const std::string printed = testing::internal::GetCapturedStdout();
  std::ifstream huhu("huhu.pdb");
  const std::string written((std::istreambuf_iterator<char>(huhu)), std::istreambuf_iterator<char>());
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(written, plain.str());
  std::string want;
  for (int e = 1; e <= 2; ++e) {
    if (pad(q::dnam(e).str(), 4).substr(0, 4) != "PHI ") continue;
    const hbondentry& h = hbondlist(e);
    const int base = acceptoratoms(1, h.accindex);
    const double t = std::fabs(tor(acoor(base, 0), acoor(h.iacceptor, 0), acoor(h.idonor, 0), acoor(h.idonorbase, 0)));
    want += "angle" + fmt_f(t / deg, 8, 2) + fmt_f(t / deg, 8, 2) + "\n";
  }
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(printed, want);

  // A file that cannot be made is an error.
  EXPECT_FALSE(writestructuretopdb_topath("no/such/dir/model.pdb"));
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;
}

TEST_F(Hbond, BurialWeightedVariantAgainstDifferences) {
  q::whbond = 0.7;
  int sloped = 0, checked = 0;
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    helix(seed, 25.0);
    const double e = sasa_hbond_fcn();
    ASSERT_GT(hbondlistlength, 0);
    for (int i = 1; i <= q::nhbacc; ++i) sloped += fcnlist(2, i) > 8.0 && fcnlist(2, i) < 10.0;
    for (int k = 1; k <= q::nhbdnr; ++k) sloped += fcnlist(3, k) > 8.0 && fcnlist(3, k) < 10.0;
    if (e == 0.0) continue;
    ++checked;
    Array<double> g(1, q::ndfree);
    g.fill(0.0);
    sasa_hbond_grad(g);
    expect_differences(g, [] { return q::whbond * sasa_hbond_fcn(); });
  }
  // Some group had a count on the slope of its switch.
  EXPECT_GT(sloped, 0);
  EXPECT_GT(checked, 0);
  q::whbond = 1.0;
}

}  // namespace
}  // namespace quarn::hbond_module
