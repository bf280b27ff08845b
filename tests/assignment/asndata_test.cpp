/*
 * Checks how the assignment record and its parts are set up, sized, freed and read back, without
 * running an assignment. Settings and accuracies go in first, then the library, sequence, spectra
 * and cohs, and last the population arrays, whose sizes follow the counts already in the record.
 * Most tests fill only the few fields that the function under test reads. Others go through the
 * molecule and shift lists of the fixture, which are shared program data, or through a small table
 * file in the temporary directory. Several expected values are exact doubles, so a change of
 * precision shows up as a failure.
 */
#include "assignment/asndata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "assignment/reslib_class.h"
#include "assignment_fixture.h"

namespace quarn {
namespace {

using testing_asn::AssignmentTest;
using testing_asn::kTwenty;
namespace ad = assigndata_class;

// The four values differ so that a result shows which slot it came from. In the spectrum tests
// nucleus 1 takes slot 1, nucleus 7 slot 2, nucleus 6 slot 3 and nucleus 15 slot 4. The slot is
// not the element code: nucleus 7 has element 3 but the accuracy 0.4 of slot 2.
Array<double> accuracies() {
  Array<double> a(1, 4);
  a(1) = 0.03;
  a(2) = 0.4;
  a(3) = 0.3;
  a(4) = 0.5;
  return a;
}

class AsndataTest : public AssignmentTest {};

TEST_F(AsndataTest, InitAssigndataSetsScalarsAndScoreConstants) {
  ad::assigndata d;
  d.seq.nres = 7;  // something built before
  d.spec.allocate(1, 2);
  ad::init_assigndata(d, accuracies(), 3, 2.5, 1.0, 2.0);
  ASSERT_EQ(d.acc.size(), 4);
  EXPECT_EQ(d.acc(3), 0.3);
  EXPECT_EQ(d.algo, 3);
  EXPECT_EQ(d.sw, 2.5);
  // exp(-1/c) is the two-sided normal tail beyond the width.
  EXPECT_NEAR(d.cfreq, -1.0 / std::log(std::erfc(1.0 / std::sqrt(2.0))), 1e-6);
  // Worked through for width 1: erfc(1/sqrt(2)) is about 0.3173, its logarithm -1.148, and
  // -1/-1.148 gives 0.8712. The last argument, 2.0, enters cpeak in the same way.
  EXPECT_NEAR(d.cfreq, 0.8712, 5e-5);
  EXPECT_NEAR(d.cpeak, -1.0 / std::log(std::erfc(2.0 / std::sqrt(2.0))), 1e-6);
  EXPECT_EQ(d.best, 0.0);
  EXPECT_EQ(d.bonus, 0.0);
  EXPECT_EQ(d.pshare, 0.5);
  EXPECT_EQ(d.conflevel, 1.0);
  EXPECT_EQ(d.readmit, 1.0);
  EXPECT_FALSE(d.haveshifts || d.evalmode || d.haveref || d.useshifts);
  EXPECT_FALSE(d.parents.allocated());
  EXPECT_FALSE(d.bestass.allocated());
  // The earlier problem is gone: every array absent, every count 0.
  EXPECT_FALSE(d.spec.allocated());
  EXPECT_EQ(d.seq.nres, 0);
  EXPECT_EQ(d.nspec, 0);
  EXPECT_EQ(d.atoms.ncoh, 0);
  EXPECT_EQ(d.exps.npeaks, 0);
}

TEST_F(AsndataTest, PopulationArrays) {
  ad::assigndata d;
  ad::init_assigndata(d, accuracies(), 1, 1.0, 1.0, 1.0);
  d.seq.nres = 3;
  d.exps.npeaks = 2;
  d.exps.exppeaks.allocate(1, 2);
  d.atoms.ncoh = 2;
  d.atoms.cohs.allocate(1, 2);
  d.atoms.cohs(1).measfspec.allocate(1, 1);  // only this coh has per-spectrum arrays
  // The residue, peak and coh counts must be in place before this call, because the second extents
  // come from them: 4 members by 3 residues for popressmooth, 4 by 2 peaks for poppeakscore.
  ad::init_populationdata(d, 4);
  EXPECT_EQ(d.popsize, 4);
  EXPECT_EQ(d.popscore.size(), 4);
  EXPECT_EQ(d.popressmooth.extent(1), 4);
  EXPECT_EQ(d.popressmooth.extent(2), 3);
  EXPECT_EQ(d.poppeakscore.extent(2), 2);
  EXPECT_EQ(d.resmin.size(), 3);
  EXPECT_EQ(d.expmax.size(), 2);
  EXPECT_FALSE(d.parentcount.allocated());  // never read, never made
  for (double v : d.popscore) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(d.exps.exppeaks(2).popass.size(), 4);
  EXPECT_EQ(d.exps.exppeaks(2).popass(4), 0);
  // The position kept in the record ends one past the last expected peak, here 2 + 1.
  EXPECT_EQ(d.exps.itpos, 3);
  EXPECT_EQ(d.atoms.cohs(1).popfreq.size(), 4);
  EXPECT_FALSE(d.atoms.cohs(2).popfreq.allocated());
  ad::del_assigndata(d);
  EXPECT_FALSE(d.popscore.allocated());
  EXPECT_FALSE(d.atoms.cohs.allocated());
  ad::del_assigndata(d);  // safe on an empty record
}

TEST_F(AsndataTest, BuiltDataFreedSettingsKept) {
  molecule(kTwenty, {1, 2});
  ad::assigndata d;
  ad::init_assigndata(d, accuracies(), 5, 2.0, 1.0, 1.0);
  // These settings differ from what init_assigndata leaves (evalmode is false there), so finding
  // them unchanged at the end shows that del_builtdata does not simply initialise the record
  // again.
  d.evalmode = true;
  d.ngroups = 2;
  d.groupweight.allocate(1, 2);
  d.typeweight = 4;
  // The library comes before the sequence, which is built from it. It counts as a setting here:
  // del_builtdata empties the sequence but leaves all 20 residue types in the library.
  reslib_class::init_reslib(d.lib);
  sequence_class::init_sequence(d.seq, d.lib);
  allspectra_class::init_allspectra(d, 2);
  d.atoms.ncoh = 3;
  d.atoms.cohs.allocate(1, 3);
  ad::init_populationdata(d, 4);
  ad::del_builtdata(d);
  EXPECT_FALSE(d.seq.irlib.allocated());
  EXPECT_EQ(d.seq.nres, 0);
  EXPECT_FALSE(d.spec.allocated());
  EXPECT_EQ(d.nspec, 0);
  EXPECT_EQ(d.atoms.ncoh, 0);
  EXPECT_FALSE(d.popscore.allocated());
  EXPECT_EQ(d.popsize, 0);
  EXPECT_EQ(d.acc(2), 0.4);
  EXPECT_EQ(d.algo, 5);
  EXPECT_EQ(d.sw, 2.0);
  EXPECT_NEAR(d.cfreq, 0.8712, 5e-5);
  EXPECT_TRUE(d.evalmode);
  EXPECT_EQ(d.groupweight.size(), 2);
  EXPECT_EQ(d.ngroups, 2);
  EXPECT_EQ(d.typeweight, 4);
  EXPECT_EQ(d.lib.ntypes, 20);
}

TEST_F(AsndataTest, ScoreTablesHoldWidenedSinglePrecision) {
  ASSERT_EQ(spec_class::expscore.size(), 9);
  ASSERT_EQ(spec_class::assdistr.size(), 7);
  // The exact comparison is intended: 0.98 stored in single precision and widened to double is
  // 0.9800000190734863. A table written with double literals would fail here.
  EXPECT_EQ(spec_class::expscore(2), 0.9800000190734863);
  EXPECT_EQ(spec_class::expscore(9), 0.0010000000474974513);
  EXPECT_EQ(spec_class::assdistr(1), 1.0);
  EXPECT_EQ(spec_class::assdistr(7), 0.0010000000474974513);
}

TEST_F(AsndataTest, SpectrumWithoutPeaks) {
  Array<std::int32_t> nucleus(1, 3), perm(1, 3);
  nucleus(1) = 1;
  nucleus(2) = 7;
  nucleus(3) = 6;
  perm(1) = 2;
  perm(2) = 1;
  perm(3) = 3;
  Array<double> tol(1, 3);
  tol(1) = 0.0;                                   // none: accuracy of H
  tol(2) = 0.25;                                  // given wins
  tol(3) = std::numeric_limits<double>::min();    // not above the smallest normal real
  spec_class::spec s;
  spec_class::init_spec(s, 2, "hnca", nucleus, 3, perm, 0, accuracies(), tol);
  EXPECT_EQ(s.id, 2);
  EXPECT_EQ(s.name.str(), "hnca");
  EXPECT_EQ(s.element(1), 1);
  EXPECT_EQ(s.element(2), 3);
  EXPECT_EQ(s.element(3), 2);
  // accdefault keeps the table value even where a tolerance is given: dimension 2 has the default
  // 0.4 but works with 0.25.
  EXPECT_EQ(s.accdefault(1), 0.03);
  EXPECT_EQ(s.accdefault(2), 0.4);
  EXPECT_EQ(s.accdefault(3), 0.3);
  EXPECT_EQ(s.acc(1), 0.03);
  EXPECT_EQ(s.acc(2), 0.25);
  EXPECT_EQ(s.acc(3), 0.3);
  EXPECT_EQ(s.iperm(1), 2);
  EXPECT_EQ(s.npeaks, 0);
  EXPECT_EQ(s.inspos, 1);
  EXPECT_EQ(s.pexistfrac, 1.0);
  EXPECT_EQ(s.selmode, 1);
  EXPECT_TRUE(s.selflag);
  // With no peaks the array is still allocated, with size 0, which is a different state from an
  // absent array.
  EXPECT_TRUE(s.weight.allocated());
  EXPECT_EQ(s.weight.size(), 0);
  EXPECT_EQ(s.ncoh(3), 0);
}

TEST_F(AsndataTest, SpectrumPeakArrays) {
  Array<std::int32_t> nucleus(1, 2), perm(1, 2);
  nucleus(1) = 1;
  nucleus(2) = 15;
  perm(1) = 1;
  perm(2) = 2;
  Array<double> tol(1, 2);
  tol.fill(0.0);
  spec_class::spec s;
  spec_class::init_spec(s, 1, "hp", nucleus, 2, perm, 5, accuracies(), tol);
  EXPECT_EQ(s.acc(2), 0.5);
  // The index order differs between the arrays: ppm is dimension by peak (2 by 5), while classkind
  // and resclass are peak by dimension (5 by 2). Swapping the indices would run out of bounds for
  // peaks 3 to 5.
  EXPECT_EQ(s.ppm.extent(1), 2);
  EXPECT_EQ(s.ppm.extent(2), 5);
  EXPECT_EQ(s.classkind(5, 2), 1);
  EXPECT_EQ(s.resclass(5, 2), 0);
  EXPECT_EQ(s.refexppeak(5), 0);
  EXPECT_EQ(s.nass(3), 0);
  EXPECT_EQ(s.upl(3), 0.0);
  EXPECT_EQ(s.asslist.size(), 5);
}

TEST_F(AsndataTest, AllSpectra) {
  ad::assigndata d;
  allspectra_class::init_allspectra(d, 3);
  EXPECT_EQ(d.nspec, 3);
  EXPECT_EQ(d.firstspec, 1);
  EXPECT_EQ(d.spec.size(), 3);
  // One element more than there are spectra.
  EXPECT_EQ(d.minf.size(), 4);
  EXPECT_EQ(d.spec(2).ndim, 0);
}

TEST_F(AsndataTest, SequenceReportsAndStartValues) {
  std::vector<int> res(25);
  // The types run from 1 to 20 and start again, so residue 21 has type 1, ALA, once more. The 25
  // residues also leave the last printed row only half full.
  for (int i = 0; i < 25; ++i) res[static_cast<std::size_t>(i)] = 1 + i % 20;
  molecule(kTwenty, res);
  tovrakdata::infos = 4;
  reslib_class::reslib lib;
  reslib_class::init_reslib(lib);
  sequence_class::sequence seq;
  sequence_class::init_sequence(seq, lib);
  EXPECT_EQ(seq.nres, 25);
  EXPECT_EQ(seq.resname(21).str(), "ALA");
  EXPECT_EQ(seq.extnr(3).str(), "103");
  EXPECT_EQ(seq.resgroup(4), 4);
  // A first coh of 0 and a last of -1 form an empty range, so a loop from first to last does
  // nothing until cohs are assigned to the residue.
  EXPECT_EQ(seq.firstcoh(7), 0);
  EXPECT_EQ(seq.lastcoh(7), -1);
  EXPECT_EQ(seq.resema(1), 1.0);
  EXPECT_EQ(seq.resvar(25), 0.20000000298023224);
  EXPECT_FALSE(seq.emaset);
  EXPECT_TRUE(seq.resmark.allocated());
  EXPECT_FALSE(seq.seqarr1.allocated());
  std::vector<std::string> body;
  for (const auto& l : lines_) body.push_back(std::string(trim(l)));
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[0], "");
  EXPECT_EQ(body[1], "Sequence: 25 residues");
  // Each row holds ten residues and starts with the internal number of its first one: 1, 11 and
  // 21, not the external numbers, which start at 101 in this molecule.
  EXPECT_EQ(body[2], "1 ALA ARG ASN ASP CYS GLN GLU GLY HIS ILE");
  EXPECT_EQ(body[3].substr(0, 7), "11 LEU ");
  EXPECT_EQ(body[4], "21 ALA ARG ASN ASP CYS");
}

TEST_F(AsndataTest, InfoTable) {
  const std::string name = ::testing::TempDir() + "asn_info_table";
  {
    std::ofstream f(name);
    // (I6,1X,A4,2X,I4,5(1X,F7.2))
    f << "    12 CA      3    0.50    0.20    1.00    0.00    1.25\n";
    // The unreadable text does not drop the row: it still counts towards nlines, and the number in
    // front of it, 13, is kept.
    f << "    13 HA      3 bad\n";
    f << "\n";
    f << "    14 N       4    0.10    0.20    0.30    0.40    0.50\n";
  }
  readfiles_class::info table;
  readfiles_class::init_info(table, name);
  ASSERT_EQ(table.nlines, 2);  // up to the first blank line
  EXPECT_EQ(table.col(1), 12);
  EXPECT_EQ(table.atomname(1).str(), "CA");
  EXPECT_EQ(table.resnr(1), 3);
  EXPECT_EQ(table.varlocal(1), 0.2);
  EXPECT_EQ(table.freqweight(1), 1.25);
  EXPECT_EQ(table.col(2), 13);
  EXPECT_TRUE(printed("Read file " + name));
  std::remove(name.c_str());

  // The same table still holds two rows from the first read, so this also shows that a failed read
  // clears the old contents.
  readfiles_class::init_info(table, name);  // gone: only the name is set
  EXPECT_EQ(table.nlines, 0);
  EXPECT_FALSE(table.col.allocated());
  EXPECT_EQ(table.file.str(), name);
}

TEST_F(AsndataTest, InfoTableAsStartValues) {
  // A coh information file read back with read_info gives the cohs with
  // expected peaks their running statistics, matched by residue and name.
  const std::string name = ::testing::TempDir() + "asn_info_start";
  {
    std::ofstream f(name);
    f << "     1 CA      3    0.50    0.20    1.00    0.00    1.25\n";
    f << "     2 HA      3    0.40    0.10    0.90    0.30    0.75\n";
    f << "     3 N       4    0.10    0.20    0.30    0.40    0.50\n";
  }
  readfiles_class::info table;
  readfiles_class::read_info(table, name);
  std::remove(name.c_str());
  ASSERT_EQ(table.nlines, 3);
  allatoms_class::allatoms atoms;
  atoms.ncoh = 4;
  atoms.cohs.allocate(1, 4);
  // The order differs from the file on purpose, so matching by position would fail: coh 1 belongs
  // to row 2 and coh 2 to row 1. Coh 4 shares the name HA with row 2 but not its residue, so both
  // parts of the key matter.
  const char* names[] = {"HA", "CA", "N", "HA"};
  const int res[] = {3, 3, 4, 5};
  for (int i = 1; i <= 4; ++i) {
    auto& c = atoms.cohs(i);
    c.name = names[i - 1];
    c.res = res[i - 1];
    c.haspeaks = true;
  }
  atoms.cohs(3).haspeaks = false;  // without expected peaks: left alone
  EXPECT_EQ(allatoms_class::set_avgscore(atoms, table), 2);
  EXPECT_EQ(atoms.cohs(1).emaloc, 0.4);
  EXPECT_EQ(atoms.cohs(1).emareset, 0.3);
  EXPECT_EQ(atoms.cohs(2).emavar, 0.2);
  EXPECT_EQ(atoms.cohs(2).freqweight, 1.25);
  EXPECT_EQ(atoms.cohs(3).emaloc, 0.5);  // the constructor's value
  EXPECT_EQ(atoms.cohs(4).emasame, 1.0);  // residue 5 is not in the table
  // An empty table sets nothing.
  readfiles_class::info none;
  EXPECT_EQ(allatoms_class::set_avgscore(atoms, none), 0);
}

TEST_F(AsndataTest, CopyShiftsToPpm) {
  shift_lists(5, 2, 8.0);
  allatoms_class::allatoms atoms;
  atoms.ncoh = 2;
  atoms.cohs.allocate(1, 2);
  atoms.cohs(1).atom = 2;
  atoms.cohs(1).measfreq = 4.25;
  atoms.cohs(2).atom = 4;  // no frequency
  allatoms_class::copy_shiftstoppm(atoms);
  // Atom 1 held 8.0 before the call and belongs to no coh, so list 1 is cleared as a whole before
  // the coh frequencies go in.
  EXPECT_EQ(quarndata::shift(1, 1), 999.0);
  EXPECT_EQ(quarndata::shift(2, 1), 4.25);
  EXPECT_EQ(quarndata::shift(4, 1), 999.0);
  EXPECT_EQ(quarndata::iprot(2, 1), 2);
  // A coh without a frequency still enters its atom number, while its shift stays at 999.0. Atom
  // 1, which has no coh, gets 0 instead.
  EXPECT_EQ(quarndata::iprot(4, 1), 4);
  EXPECT_EQ(quarndata::iprot(1, 1), 0);
  EXPECT_EQ(quarndata::shift(1, 2), 8.0);  // other lists untouched
}

TEST_F(AsndataTest, PerResidueCounts) {
  ad::assigndata d;
  d.seq.nres = 3;
  d.seq.seqint2.allocate(1, 3);
  d.seq.seqint3.allocate(1, 3);
  d.seq.solinpop.allocate(1, 3);
  d.atoms.ncoh = 4;
  d.atoms.cohs.allocate(1, 4);
  struct C { int res; int depth; bool ref; bool peaks; };
  // Only cohs with both a reference and expected peaks count. Depth decides where: in residue 1
  // the coh of depth 0 goes to seqint2 and the one of depth 3 to seqint3. Residues 2 and 3 each
  // fail one of the two conditions.
  const C cohs[] = {{1, 0, true, true}, {1, 3, true, true}, {2, 0, true, false}, {3, 0, false, true}};
  for (int i = 0; i < 4; ++i) {
    auto& c = d.atoms.cohs(i + 1);
    c.res = cohs[i].res;
    c.depth = cohs[i].depth;
    c.reffreq.valset = cohs[i].ref;
    c.haspeaks = cohs[i].peaks;
  }
  ad::count_reffreqs(d);
  EXPECT_EQ(d.seq.seqint2(1), 1);
  EXPECT_EQ(d.seq.seqint3(1), 1);
  EXPECT_EQ(d.seq.seqint2(2), 0);  // no expected peaks
  EXPECT_EQ(d.seq.seqint2(3), 0);  // no reference

  d.exps.npeaks = 3;
  d.exps.exppeaks.allocate(1, 3);
  d.exps.exppeaks(1).firstres = 2;
  d.exps.exppeaks(2).firstres = 2;
  d.exps.exppeaks(3).firstres = 3;
  allexppeaks_class::count_solinpopperres(d.exps, d.seq.solinpop);
  EXPECT_EQ(d.seq.solinpop(2), 0);
  // Two peaks have residue 2 as firstres, yet the count was 0 until now, since a peak counts only
  // once inpop is set. The peak of residue 3 stays unmarked and its count remains 0.
  d.exps.exppeaks(1).inpop = d.exps.exppeaks(2).inpop = true;
  allexppeaks_class::count_solinpopperres(d.exps, d.seq.solinpop);
  EXPECT_EQ(d.seq.solinpop(2), 2);
  EXPECT_EQ(d.seq.solinpop(3), 0);
  EXPECT_EQ(d.exps.itpos, 4);
}

}  // namespace
}  // namespace quarn
