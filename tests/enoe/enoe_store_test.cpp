// Peak classification, diagonal-peak fits, class medians, cross-peak
// normalisation and rho files on a small molecule (ALA 1, GLY 2, SER
// 12345) with hand-made peak lists of three mixing times whose diagonal
// volumes follow I0 exp(-rho t).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "enoe/avgexprhoizero.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_peaksort.h"
#include "enoe/enoe_setup.h"
#include "enoe/enoe_sharedfun.h"
#include "enoe/rho_file.h"
#include "interpreter/tovrakdata.h"
#include "data/selectdata.h"
#include "molecule/standard_molecule.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace ed = enoe_data;
using testing_molecule::atom_named;

const std::vector<double> kTimes{0.02, 0.04, 0.06};

// Fixture for the chain peaksort, enoediag, enoecross. These pass their results on through
// globals, so sort() has to run first and enoediag before enoecross. Lists 1 and 2 hold ten peaks
// each and list 3 holds nine, in the same order, so the peak at position p of list 1 is found
// again at p + 10 and p + 20; several tests rely on this.
class EnoeStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_molecule::build_standard({"ALA", "GLY", "SER"}, {"1", "2", "12345"}));
    tovrakdata::erflag = false;
    // infos is global and outlives the test, so the old value is kept here and put back in
    // TearDown.
    infos_ = tovrakdata::infos;
    tovrakdata::infos = 3;
    ha1 = atom_named(1, "HA");
    qb1 = atom_named(1, "QB");
    ha2 = atom_named(2, "HA2");
    ha3 = atom_named(2, "HA3");
    hb2 = atom_named(3, "HB2");
    hb3 = atom_named(3, "HB3");
    hg = atom_named(3, "HG");
    ha_ser = atom_named(3, "HA");
    // An index of 0 stands for no atom in the peaks below, so a failed lookup has to stop the
    // setup here.
    ASSERT_TRUE(ha1 && qb1 && ha2 && ha3 && hb2 && hb3 && hg && ha_ser);
    labile.allocate(1, q::na);
    labile.fill(false);
    // HG has a diagonal peak in each list, but as a labile atom it must not be counted among the
    // diagonal peaks.
    labile(hg) = true;
    alopik(0, 0);
    for (int k = 1; k <= 3; ++k) {
      const double t = kTimes[static_cast<std::size_t>(k - 1)];
      add(k, ha1, ha1, 1e6 * std::exp(-5.0 * t));
      add(k, ha2, ha2, 2e6 * std::exp(-8.0 * t));
      add(k, hb2, hb2, -1.5e6 * std::exp(-6.0 * t));  // the sign does not count
      add(k, hg, hg, 1e6);
      add(k, ha1, ha2, 1e4 * k);
      add(k, ha2, ha1, 2e4 * k);
      add(k, ha1, hb3, 3e4 * k);
      add(k, hb3, ha1, 4e4 * k);
      add(k, qb1, ha2, 5e4 * k);
      // A peak without atoms, which the classification must pass over. It also fills list 1 up to
      // ten entries, keeping the spacing between lists even.
      if (k == 1) add(k, 0, 0, 1e5);
      // HA3 has a diagonal peak in list 2 only. That does not make it a diagonal peak of list 1,
      // so HA3 stays without a fit of its own.
      if (k == 2) add(k, ha3, ha3, 1e6);
    }
    ed::u_nt = 3;
    ed::u_time.allocate(1, 3);
    for (int k = 1; k <= 3; ++k) ed::u_time(k) = kTimes[static_cast<std::size_t>(k - 1)];
  }
  // The peak store, the NOE records and the error flag are globals, so whatever is left in them
  // would reach the next test.
  void TearDown() override {
    ed::enoedestroy();
    alopik(0, 0);
    q::npeaks = 0;
    tovrakdata::erflag = false;
    tovrakdata::infos = infos_;
  }

  // Appends one peak at number npeaks + 1. The assignment, list and volume are written after
  // inipik, so they replace whatever it sets for the entry.
  void add(int list, int a1, int a2, double v) {
    const int i = q::npeaks + 1;
    alopik(i, 10);
    q::npeaks = i;
    inipik(i);
    q::ipkl(i) = list;
    q::ipa(1, i) = a1;
    q::ipa(2, i) = a2;
    q::vol(i) = v;
  }

  // norm is the dimension, 1 or 2, whose atom supplies the diagonal peak for normalisation. normed
  // = 1 keeps normalisable cross peaks only, 0 keeps the others too. The results go into the ed
  // globals, which enoediag and enoecross are then given.
  void sort(int norm, int normed) {
    ed::u_norm = norm;
    ed::u_normed = normed;
    ed::u_nt = 3;
    enoe_peaksort::peaksort(ed::icross, ed::ncross, ed::idiag, ed::ndiag, labile);
  }

  // The order of the atoms matters: HA1-HA2 and HA2-HA1 are separate records. The first match
  // wins, and the pointer leads into ed::crosspeak, so look the record up again after another
  // sort().
  const ed::CrossPeak* cross(int a1, int a2) const {
    for (int i = 1; i <= ed::ncross; ++i)
      if (ed::crosspeak(i).dimatoms(1) == a1 && ed::crosspeak(i).dimatoms(2) == a2) return &ed::crosspeak(i);
    return nullptr;
  }

  int ha1 = 0, qb1 = 0, ha2 = 0, ha3 = 0, hb2 = 0, hb3 = 0, hg = 0, ha_ser = 0;
  Array<bool> labile;
  testing_molecule::ScreenCapture screen;
  int infos_ = 0;
};

TEST_F(EnoeStore, ClassificationOfListOne) {
  sort(1, 1);
  // HA1, HA2 and HB2 remain; the labile HG, the peak without atoms and HA3, which is only in list
  // 2, do not count.
  EXPECT_EQ(ed::ndiag, 3);
  EXPECT_EQ(ed::ncross, 3);  // normalisable only: HB3 and QB have no diagonal peak
  EXPECT_EQ(ed::diagpeak.size(), 3);
  EXPECT_EQ(ed::crosspeak.size(), 3);
  // Only entries of list 1 are selected; the other mixing times are looked up later, when the
  // records are filled.
  for (int i = 1; i <= ed::ncross; ++i) EXPECT_EQ(q::ipkl(ed::icross(i)), 1);
  const std::string text = screen.text();
  EXPECT_NE(text.find("Using normalizable peaks only:"), std::string::npos);
  EXPECT_NE(text.find("Total number of diagonal peaks:      3"), std::string::npos);
  // The total covers the five cross peaks of list 1, although only the three that start from HA1
  // or HA2 are kept.
  EXPECT_NE(text.find("Total number of cross peaks:         5"), std::string::npos);
  EXPECT_NE(text.find("Normalizable cross peaks:            3"), std::string::npos);
  EXPECT_NE(text.find("Atoms with missing diagonal:         2"), std::string::npos);
  for (int a = 1; a <= q::na; ++a) EXPECT_FALSE(ed::noeizero(a));

  // All cross peaks; normalisation by dimension 2: QB-HA2 becomes
  // normalisable, HA-HB3 does not.
  screen.lines.clear();
  sort(2, 0);
  EXPECT_EQ(ed::ncross, 5);
  EXPECT_NE(screen.text().find("Using all (including non-normalizable) peaks:"), std::string::npos);
  EXPECT_NE(screen.text().find("Normalizable cross peaks:            4"), std::string::npos);
  EXPECT_NE(screen.text().find("Atoms with missing diagonal:         1"), std::string::npos);
  // A known I0 counts as a diagonal peak.
  screen.lines.clear();
  // An unset I0 is -1, so 0 already counts as known. HB3-HA1 becomes normalisable and only QB
  // still lacks a diagonal peak.
  q::aizero(hb3) = 0.0;
  sort(1, 1);
  EXPECT_EQ(ed::ncross, 4);
  EXPECT_NE(screen.text().find("Atoms with missing diagonal:         1"), std::string::npos);

  // Nothing in list 1: empty lists and records.
  for (int p = 1; p <= q::npeaks; ++p) q::ipkl(p) += 1;
  sort(1, 1);
  EXPECT_EQ(ed::ndiag, 0);
  EXPECT_EQ(ed::ncross, 0);
  EXPECT_EQ(ed::crosspeak.size(), 0);
  // An empty result still counts as a completed sort.
  EXPECT_TRUE(ed::initialized());
}

TEST_F(EnoeStore, DiagonalFitsAndClassMedians) {
  sort(1, 1);
  // Option 1 stores only the fits of the atoms' own diagonal peaks, so HB3 below keeps -1, the
  // mark for a value that is not set.
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  ASSERT_FALSE(haverr());
  EXPECT_NEAR(q::arho(ha1), 5.0, 1e-9);
  EXPECT_NEAR(q::aizero(ha1), 1e6, 1e-3);
  EXPECT_NEAR(q::arho(hb2), 6.0, 1e-9);
  // HB2 was entered with negative volumes; the fit uses their size and returns a positive I0.
  EXPECT_NEAR(q::aizero(hb2), 1.5e6, 1e-3);
  // Class 1 marks a value from the atom's own diagonal peak, in contrast to the class numbers of
  // the medians below.
  EXPECT_EQ(q::iaclass(ha2), 1);
  EXPECT_EQ(q::arho(hb3), -1.0);
  // The third mixing time lies two lists of ten peaks further on.
  EXPECT_EQ(ed::diagpeak(1).ipeak(3), ed::idiag(1) + 2 * 10);

  // Class medians: HA2 of GLY and HB2 of SER are the fitted CH2 protons
  // (class 5), HA of ALA the fitted CH proton (class 4).
  const std::string plot = "enoe_store_test_izero.grf";
  // Option 0 adds class medians for atoms without a fit of their own and writes the plot file.
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 0, plot);
  ASSERT_FALSE(haverr());
  EXPECT_EQ(rhoclass(ha1), 4);
  EXPECT_EQ(rhoclass(hb3), 5);
  EXPECT_EQ(rhoclass(qb1), 7);
  EXPECT_EQ(rhoclass(atom_named(1, "CA")), 0);
  EXPECT_EQ(q::iaclass(hb3), 5);
  // The median of the rates 8 and 6 is 7. It is returned through single precision, hence the
  // widened float.
  EXPECT_EQ(q::arho(hb3), static_cast<double>(7.0f));
  // Halfway between the two fitted I0 values, 2e6 and 1.5e6.
  EXPECT_NEAR(q::aizero(hb3), 1.75e6, 0.1);
  EXPECT_EQ(q::iaclass(ha3), 5);
  EXPECT_EQ(q::iaclass(ha_ser), 4);
  // HA1 is the only fitted atom of class 4, so its own rate of 5 is the median that HA of SER
  // receives.
  EXPECT_NEAR(q::arho(ha_ser), 5.0, 1e-6);
  EXPECT_EQ(q::iaclass(ha1), 1);          // own fit kept
  EXPECT_EQ(q::iaclass(qb1), 0);          // class 7 has no fitted atom
  EXPECT_EQ(q::arho(qb1), -1.0);
  EXPECT_EQ(q::aizero(atom_named(1, "CA")), -1.0);
  EXPECT_NE(screen.text().find("Class     7 spins have no fitted diagonal peak"), std::string::npos);
  std::ifstream in(plot);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::remove(plot.c_str());
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "#atom vs. diagonal intentsity");
  EXPECT_EQ(lines[3], "layout rows=4 columns=1 x0=-375 x1=275 y0=-450 y1=325 xgap=0.25 ygap=0.5");
  EXPECT_EQ(lines[5], "    1        1.0000E+06");  // class 4 first: classes 2 and 3 are empty
  EXPECT_EQ(lines[6], "X0=0.5");
  // A window spans 60 positions even though class 4 has a single atom.
  EXPECT_EQ(lines[7], "X1=60.5");
  EXPECT_EQ(lines[8], "frame  xtext=\"count class 4\"");
  EXPECT_EQ(lines[9], "fill=1 ");
  int labels = 0;
  for (const auto& l : lines)
    if (l.rfind("text ", 0) == 0) ++labels;
  // One label for the fitted atom of class 4 and two for those of class 5; atoms that only
  // received a median are not drawn.
  EXPECT_EQ(labels, 3);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "text    1  ploty1+0.25*(ploty1-ploty0) \"1 HA\""), lines.end());

  // opt 2: the median rho stays, the I0 does not.
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 2, plot);
  std::remove(plot.c_str());
  EXPECT_EQ(q::iaclass(hb3), 5);
  EXPECT_EQ(q::aizero(hb3), -1.0);
  EXPECT_EQ(q::arho(hb3), static_cast<double>(7.0f));
}

TEST_F(EnoeStore, ClassPanelWindowsOfSixtyLabels) {
  // One atom more than a window holds, which forces a second window from 60.5 to 120.5 for the
  // last one.
  const int n = 61;
  Array<double> values(1, n);
  Array<int> atoms(1, n);
  for (int i = 1; i <= n; ++i) {
    values(i) = 1000.0 * i;
    atoms(i) = ha1;
  }
  std::ostringstream out;
  plotizero(out, values, n, 2.5e5, 5.0e4, atoms, 4);
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const auto count = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  // The data rows come first, one per atom, so row 61 is at index 60.
  EXPECT_EQ(lines[60], "   61        6.1000E+04");
  EXPECT_EQ(count("X0="), 2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X0=60.5"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "X1=120.5"), lines.end());
  EXPECT_EQ(count("text "), 61);
  // The line is drawn at the sum of the two numbers passed in, 2.5e5 + 5.0e4.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "line x      3.0000E+05"), lines.end());
  EXPECT_EQ(lines.back(), "# ----------------------------------------------------------");
}

TEST_F(EnoeStore, NonPositiveDiagonalIsAnErrorThatStoresNothing) {
  q::vol(2 + 10) = 0.0;  // HA2 of GLY at the second mixing time
  sort(1, 1);
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  EXPECT_TRUE(haverr());
  EXPECT_NE(screen.text().find("Diagonal intensity not positive for HA2   GLY    2."), std::string::npos)
      << screen.text();
  // HA1 comes before the bad peak and could be fitted by itself. That it is still unset shows that
  // the atom arrays are filled only once no diagonal peak has been refused.
  EXPECT_EQ(q::arho(ha1), -1.0);
  EXPECT_EQ(q::iaclass(ha1), 0);
  // The records stay unfitted, so the actions that read them refuse.
  for (int i = 1; i <= ed::ndiag; ++i) {
    EXPECT_EQ(ed::diagpeak(i).dimatoms(1), 0);
    EXPECT_EQ(ed::diagpeak(i).intens(1), 0.0);
  }
  // The flag is cleared before the query so that the earlier error cannot influence it, and again
  // afterwards because the refusal may raise it.
  tovrakdata::erflag = false;
  EXPECT_FALSE(ed::require_diag());
  tovrakdata::erflag = false;

  // Fitted once, a later refusal keeps the fits of the records.
  q::vol(2 + 10) = 2e6 * std::exp(-8.0 * kTimes[1]);
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  ASSERT_FALSE(haverr());
  // A copy taken while the fits are good, to compare with the records after the failing call.
  const std::vector<ed::DiagPeak> fitted(&ed::diagpeak(1), &ed::diagpeak(1) + ed::ndiag);
  // Negative zero compares equal to zero, so it has to be refused as well; its logarithm would be
  // minus infinity.
  q::vol(2 + 10) = -0.0;
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  EXPECT_TRUE(haverr());
  for (int i = 1; i <= ed::ndiag; ++i) {
    const ed::DiagPeak& d = ed::diagpeak(i);
    const ed::DiagPeak& f = fitted[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(d.dimatoms(1), f.dimatoms(1));
    EXPECT_EQ(d.rho, f.rho);
    EXPECT_EQ(d.izero, f.izero);
    for (int t = 1; t <= 3; ++t) EXPECT_EQ(d.intens(t), f.intens(t));
  }
  // The atom arrays keep the earlier fit too, not only the records.
  EXPECT_NEAR(q::arho(ha2), 8.0, 1e-9);
}

// Class medians whose plot cannot be written: nothing of the fits is kept.
TEST_F(EnoeStore, UnwritableClassPlotStoresNothing) {
  sort(1, 1);
  // The diagonal peaks themselves can be fitted here; only the output file fails. The fits
  // therefore have to wait for the plot before they are stored.
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 0, "no-such-folder/classes.grf");
  EXPECT_TRUE(haverr());
  EXPECT_EQ(q::arho(ha1), -1.0);
  EXPECT_EQ(q::aizero(ha1), -1.0);
  EXPECT_EQ(q::iaclass(ha1), 0);
  // HA3 would have received a class median, and that is held back as well.
  EXPECT_EQ(q::aizero(ha3), -1.0);
  for (int i = 1; i <= ed::ndiag; ++i) EXPECT_EQ(ed::diagpeak(i).dimatoms(1), 0);
}

// The intensities of a record come from the entry with the highest number
// of each list; a record pairs with the first later record of the
// reversed atoms, and a third record of the same atoms stays unpaired.
TEST_F(EnoeStore, HighestEntriesAndMirrorPairs) {
  // The fixture ends with peak 29, so these become peaks 30 and 31. List 2 now has HA1-HA2 at 15
  // with 2e4 and at 30 with 7e4.
  add(2, ha1, ha2, 7e4);  // a second entry of HA1-HA2 in list 2
  add(1, ha1, ha2, 1e4);  // a third record of the atoms, after its mirror
  sort(1, 0);
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  enoe_setup::enoecross(ed::icross, ed::ncross);
  ASSERT_FALSE(haverr());
  std::vector<int> records;
  for (int i = 1; i <= ed::ncross; ++i)
    if (ed::crosspeak(i).dimatoms(1) == ha1 && ed::crosspeak(i).dimatoms(2) == ha2) records.push_back(i);
  ASSERT_EQ(records.size(), 2U);
  const ed::CrossPeak& first = ed::crosspeak(records[0]);
  const ed::CrossPeak& third = ed::crosspeak(records[1]);
  // Direction 1 marks the first record of a pair, and ipartner holds the number of the other
  // record. The links must point at each other.
  EXPECT_EQ(first.idir, 1);
  EXPECT_EQ(ed::crosspeak(first.ipartner).dimatoms(1), ha2);
  EXPECT_EQ(ed::crosspeak(first.ipartner).ipartner, records[0]);
  // The mirror peak is already taken by the first record, so this one gets neither direction nor
  // partner.
  EXPECT_EQ(third.idir, 0);
  EXPECT_EQ(third.ipartner, 0);
  for (const ed::CrossPeak* c : {&first, &third}) {
    EXPECT_EQ(c->intens(1), 1e4);
    // Peak 30 is used instead of 15, for both records: the lookup goes by atoms and list, not by
    // which record is being filled.
    EXPECT_EQ(c->intens(2), 7e4);
    EXPECT_EQ(c->ipeak(2), q::npeaks - 1);
    EXPECT_EQ(c->intens(3), 3e4);
  }
}

TEST_F(EnoeStore, CrossPeakNormalisation) {
  sort(1, 0);
  enoe_setup::enoediag(ed::idiag, ed::ndiag, 1, "unused.grf");
  // Needs the fits stored by enoediag, since I0 and the two rates of a record are taken from them.
  enoe_setup::enoecross(ed::icross, ed::ncross);
  ASSERT_FALSE(haverr());
  const ed::CrossPeak* c = cross(ha1, ha2);
  const ed::CrossPeak* m = cross(ha2, ha1);
  const ed::CrossPeak* n = cross(hb3, ha1);
  ASSERT_TRUE(c && m && n);
  EXPECT_TRUE(c->normalizable);
  EXPECT_EQ(c->inorm(1), ha1);
  EXPECT_NEAR(c->izero, 1e6, 1e-3);
  // The build-up is the intensity divided by I0, here 0.01, 0.02 and 0.03.
  for (int t = 1; t <= 3; ++t) EXPECT_NEAR(c->buildup(t), 1e4 * t / 1e6, 1e-12);
  EXPECT_EQ(c->idir, 1);
  // The mirror record gets direction 2, so a pair can be told apart by direction alone.
  EXPECT_EQ(m->idir, 2);
  EXPECT_EQ(&ed::crosspeak(c->ipartner), m);
  EXPECT_EQ(&ed::crosspeak(m->ipartner), c);
  ASSERT_NE(cross(ha1, hb3), nullptr);
  EXPECT_EQ(cross(ha1, hb3)->idir, 1);
  EXPECT_NEAR(c->rho1, 5.0, 1e-9);
  EXPECT_NEAR(c->rho2, 8.0, 1e-9);
  EXPECT_EQ(c->iclass1, 1);  // per-atom value, then the normalising atom's class
  EXPECT_EQ(c->iclass2, 0);
  EXPECT_EQ(c->normfac, 1.0);
  // HA2 has the stereo partner HA3.
  EXPECT_TRUE(c->single1);
  EXPECT_FALSE(c->single2);
  EXPECT_EQ(c->nspin2, 2);
  EXPECT_EQ(c->spin2(2), ha3);
  // One spin on the first side and two on the second, HA2 and HA3, make 1 * 2 pairs.
  EXPECT_EQ(c->npairs, 2);
  EXPECT_FALSE(n->normalizable);
  // Without a diagonal peak the record carries this fixed number as I0, so test normalizable
  // before using izero.
  EXPECT_EQ(n->izero, 9000000.0);
  const ed::CrossPeak* methyl = cross(qb1, ha2);
  ASSERT_NE(methyl, nullptr);
  // The methyl group enters with three protons in the first factor, the other two factors staying
  // at 1.
  EXPECT_EQ(methyl->seff(1), 3.0);
  EXPECT_EQ(methyl->seff(2), 1.0);
  EXPECT_EQ(methyl->seff(3), 1.0);
  EXPECT_NE(screen.text().find("2 non normalizable peaks selected. Write with: peaks select \"NONORM list=1\"; "
                               "write peaks 1_NONORM.peaks names"),
            std::string::npos);
  Array<bool> flags(1, q::npeaks);
  bool notfound = true;
  recsel("NONORM", flags, 3, notfound);
  ASSERT_FALSE(notfound);
  int selected = 0;
  for (int p = 1; p <= q::npeaks; ++p) selected += flags(p) ? 1 : 0;
  // The two peaks HB3-HA1 and QB-HA2 are selected in each of the three lists, not just in list 1.
  EXPECT_EQ(selected, 6);

  // Repeating the action gives the same records.
  enoe_setup::enoecross(ed::icross, ed::ncross);
  EXPECT_EQ(cross(ha1, ha2)->idir, 1);
  EXPECT_EQ(cross(ha1, ha2)->ipartner, c->ipartner);

  // Normalisation by dimension 2: the methyl in dimension 1 counts three
  // protons against the one of HA2.
  sort(2, 0);
  enoe_setup::enoecross(ed::icross, ed::ncross);
  methyl = cross(qb1, ha2);
  ASSERT_NE(methyl, nullptr);
  EXPECT_TRUE(methyl->normalizable);
  EXPECT_EQ(methyl->normfac, 3.0);
  // I0 of HA2 times the proton factor: 2e6 * 3 = 6e6.
  EXPECT_NEAR(methyl->izero, 6e6, 1e-2);
  EXPECT_EQ(methyl->iclass2, 1);
}

TEST_F(EnoeStore, SpinList) {
  Array<int> list;
  enoe_sharedfun::setiredpdb(0, list, labile);
  int hydrogens = 0;
  for (int a = 1; a <= q::na; ++a) hydrogens += q::iael(a) == 1 ? 1 : 0;
  // Mode 0 lists the hydrogens that are not labile, in ascending atom order and without
  // duplicates.
  EXPECT_EQ(list.size(), hydrogens - 1);  // HG of SER is labile
  for (int i = 1; i <= list.size(); ++i) {
    EXPECT_EQ(q::iael(list(i)), 1);
    EXPECT_NE(list(i), hg);
    if (i > 1) {
      EXPECT_LT(list(i - 1), list(i));
    }
  }
  // Mode 1: the methyl group of ALA is one spin, labile atoms stay.
  enoe_sharedfun::setiredpdb(1, list, labile);
  // The three methyl protons are left out and QB is put in their place; HG is kept, so nothing
  // else changes the count.
  EXPECT_EQ(list.size(), hydrogens - 3 + 1);
  EXPECT_NE(std::find(list.begin(), list.end(), qb1), list.end());
  EXPECT_EQ(std::find(list.begin(), list.end(), atom_named(1, "HB1")), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), hg), list.end());
}

TEST_F(EnoeStore, RhoFileRoundTrip) {
  for (int a = 1; a <= q::na; ++a) {
    // Quarter steps are exact in four decimals, and each atom gets its own values, so an exchange
    // between atoms would show.
    q::arho(a) = 0.5 + 0.25 * a;
    q::aizero(a) = 1000.0 * a + 0.125;
    q::iaclass(a) = a % 8;
  }
  // An atom without a rate is still written, with -1.
  q::arho(ha1) = -1.0;
  std::stringstream file;
  int written = 0;
  putrho(file, written);
  EXPECT_NE(screen.text().find("Written " + std::to_string(written) + " rho values and " + std::to_string(written) +
                               " Izero values"),
            std::string::npos);
  int expected = 0;
  for (int a = 1; a <= q::na; ++a) {
    const int el = q::iael(a);
    // Atoms of these four elements, carbon, nitrogen, oxygen and sulphur, get no line in the file.
    if (el != 6 && el != 7 && el != 8 && el != 16) ++expected;
  }
  EXPECT_EQ(written, expected);
  const std::string text = file.str();
  EXPECT_EQ(text.find(" CA "), std::string::npos);
  // Columns: three A5 names, rho F10.4, three blanks, I0 F25.4, class I5.
  const std::size_t at = text.find("1    ALA  HA   ");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string line = text.substr(at, text.find('\n', at) - at);
  // 15 characters of names, 10 for rho, 3 blanks, 25 for I0 and 5 for the class make 58.
  EXPECT_EQ(line.size(), 58u);
  EXPECT_EQ(line.substr(15, 10), "   -1.0000");
  EXPECT_EQ(line.substr(25, 3), "   ");
  EXPECT_NEAR(std::stod(line.substr(28, 25)), q::aizero(ha1), 1e-4);
  EXPECT_EQ(std::stoi(line.substr(53, 5)), q::iaclass(ha1));
  EXPECT_NE(text.find("12345 SER  HB2  "), std::string::npos);  // not cut to five characters and glued

  // One slot more than there are atoms, so that the atom number can be the index; slot 0 stays
  // unused.
  std::vector<double> rho(static_cast<std::size_t>(q::na) + 1), izero(rho.size());
  std::vector<int> cls(rho.size());
  for (int a = 1; a <= q::na; ++a) {
    rho[static_cast<std::size_t>(a)] = q::arho(a);
    izero[static_cast<std::size_t>(a)] = q::aizero(a);
    cls[static_cast<std::size_t>(a)] = q::iaclass(a);
    // A value no atom had, so that anything getrho leaves untouched is noticed.
    q::arho(a) = 99.0;
  }
  // Comment lines and blank lines must be skipped.
  std::istringstream in("# a comment line\n\n" + text);
  int count = 0;
  getrho(in, 0, count);
  ASSERT_FALSE(haverr());
  for (int a = 1; a <= q::na; ++a) {
    const int el = q::iael(a);
    if (el == 6 || el == 7 || el == 8 || el == 16) {
      // These atoms are not in the file, yet the 99 is gone: getrho resets the rates before it
      // reads.
      EXPECT_EQ(q::arho(a), -1.0);
      continue;
    }
    // Half a unit of the last of the four written decimals.
    EXPECT_NEAR(q::arho(a), rho[static_cast<std::size_t>(a)], 5e-5);
    EXPECT_NEAR(q::aizero(a), izero[static_cast<std::size_t>(a)], 5e-5);
    EXPECT_EQ(q::iaclass(a), cls[static_cast<std::size_t>(a)]);
  }
  // HA1 is read back with its rate of -1 but not counted as a rate.
  EXPECT_EQ(count, expected - 1);
}

TEST_F(EnoeStore, RhoFileUnknownAtomsAndBadLines) {
  const std::string good = "2 GLY HA2 2.5 10000 3 # comment\n";
  const std::string unknown = "2 GLY HX9 1.0 1 1\n";
  struct Case {
    std::string text;
    int mode;
    bool error;
    double rho_ha3;
  };
  // In mode 0 an unknown atom is an error and reading stops, so HA3 stays unset; modes 1 and 2
  // skip that line and go on. An unknown residue is skipped in mode 2 as well. A missing field or
  // a word in place of a number is an error even there.
  const std::vector<Case> cases{
      {good + unknown + "2 GLY HA3 4.0 2 1\n", 0, true, -1.0},
      {good + unknown + "2 GLY HA3 4.0 2 1\n", 1, false, 4.0},
      {good + unknown + "2 GLY HA3 4.0 2 1\n", 2, false, 4.0},
      {good + "7 GLY HA3 4.0 2 1\n2 GLY HA3 4.5 2 1\n", 2, false, 4.5},
      {good + "2 GLY HA3 4.0 2\n", 2, true, -1.0},
      {good + "2 GLY HA3 x 2 1\n", 2, true, -1.0},
  };
  for (const Case& c : cases) {
    tovrakdata::erflag = false;
    std::istringstream in(c.text);
    int count = 0;
    getrho(in, c.mode, count);
    EXPECT_EQ(haverr(), c.error) << c.text << c.mode;
    // The good line before the fault is kept: an error does not undo what has already been read.
    EXPECT_EQ(q::arho(ha2), 2.5);
    EXPECT_EQ(q::aizero(ha2), 10000.0);
    EXPECT_EQ(q::iaclass(ha2), 3);
    EXPECT_EQ(q::arho(ha3), c.rho_ha3) << c.text << c.mode;
    EXPECT_EQ(count, c.rho_ha3 > 0 ? 2 : 1);
  }
  tovrakdata::erflag = false;
  std::istringstream empty("");
  // Starts at 5 so that the zero below must come from getrho.
  int count = 5;
  getrho(empty, 0, count);
  EXPECT_EQ(count, 0);
  // Even an empty file clears the rates left by the last case.
  EXPECT_EQ(q::arho(ha2), -1.0);
}

}  // namespace
}  // namespace quarn
