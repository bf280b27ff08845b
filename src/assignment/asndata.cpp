/*
 * Creates, resets and frees the records of the assignment problem and holds several reports on
 * them. The init functions size the arrays from the program's data, mostly after dropping the old
 * content, and the del functions put a fresh record in place. Order matters: init_assigndata comes
 * first, then the sequence, spectra, cohs and expected peaks, and init_populationdata last,
 * because it takes its sizes from them. The clash searches work on the finished assignment by
 * comparing, for pairs of cohs close in frequency, which measured peaks they are assigned to.
 */
#include "assignment/asndata.h"

#include "assignment/asnvalues.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/parameter_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Every array of the records is made through here: a failed allocation
// ends the program with the source name of the records' unit.
template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Ids of the expected peaks of a coh, in list order.
std::vector<std::int32_t> peaks_of(const atom_class::coh& c) {
  // Copies the linked list into a vector, so that callers can run over it repeatedly and nest
  // loops. The ids are neither sorted nor freed of duplicates, and an empty list gives an empty
  // vector.
  std::vector<std::int32_t> ids;
  for (const linearlist_class::linearlist* p = c.peaks.get(); p != nullptr; p = p->next.get())
    ids.push_back(p->id);
  return ids;
}

// The table is indexed from 1, so expscore runs from 1 to 9 and assdistr from 1 to 7.
Array<double> widened_table(std::initializer_list<float> values) {
  Array<double> a(1, static_cast<long>(values.size()));
  long i = 1;
  for (float v : values) a(i++) = widen(v);
  return a;
}

}  // namespace

namespace value_class {

void init_value(value& v, double val, double dev) {
  v.val = val;
  v.dev = dev;
  v.valset = true;
}

// val and dev keep their old content, so valset has to be tested before either is read.
void init_novalue(value& v) { v.valset = false; }

}  // namespace value_class

namespace sequence_class {

// Copies the program's sequence into the record and adds name and group from the library. lib must
// already have its group ids.
void init_sequence(sequence& seq, const reslib_class::reslib& lib) {
  seq = sequence();
  seq.nres = q::nr;
  // A negative residue count is treated as 0 here and gives empty arrays, while seq.nres keeps the
  // number as it came.
  const long n = std::max(seq.nres, 0);
  make([&] {
    seq.resscore.allocate(1, n);
    seq.resavg.allocate(1, n);
    seq.resema.allocate(1, n);
    seq.resvar.allocate(1, n);
    seq.irlib.allocate(1, n);
    seq.resname.allocate(1, n);
    seq.firstcoh.allocate(1, n);
    seq.lastcoh.allocate(1, n);
    seq.seqint1.allocate(1, n);
    seq.solinpop.allocate(1, n);
    seq.seqint2.allocate(1, n);
    seq.seqint3.allocate(1, n);
    seq.resconnect.allocate(1, n);
    seq.resgroup.allocate(1, n);
    seq.extnr.allocate(1, n);
  });
  // First 0 and last -1 form an empty range, so a loop from firstcoh to lastcoh does nothing for a
  // residue that gets no cohs.
  seq.firstcoh.fill(0);
  seq.lastcoh.fill(-1);
  seq.resconnect.fill(0.0);
  for (long i = 1; i <= n; ++i) {
    const std::int32_t t = q::irlib(i);
    seq.irlib(i) = t;
    // A type outside the library gives an empty name and group 0 instead of an index out of range.
    // The type number itself is stored unchanged.
    const bool known = t >= 1 && t <= lib.ntypes;
    seq.resname(i) = known ? lib.resnames(t).str() : std::string();
    seq.extnr(i) = q::rnum(i).str().substr(0, 5);
    seq.resgroup(i) = known ? lib.groupid(t) : 0;
  }
  seq.resema.fill(1.0);
  seq.resvar.fill(widen(0.2f));

  print_seq(seq);

  seq.emaset = false;
  make([&] { seq.resmark.allocate(1, n); });
}

void del_sequence(sequence& seq) { seq = sequence(); }

}  // namespace sequence_class

namespace spec_class {

const Array<double> expscore =
    widened_table({1.0f, 0.98f, 0.95f, 0.9f, 0.8f, 0.6f, 0.5f, 0.15f, 0.001f});
const Array<double> assdistr = widened_table({1.0f, 0.99f, 0.98f, 0.97f, 0.96f, 0.5f, 0.001f});

// Frees what the record held and then sizes it for ndim dimensions and npeaks peaks; the peak data
// themselves are not filled in here. nucleus, perm and tol are read from their own lower bound, so
// callers may pass arrays that start at any index.
void init_spec(spec& s, std::int32_t id, std::string_view name, const Array<std::int32_t>& nucleus,
               std::int32_t ndim, const Array<std::int32_t>& perm, std::int32_t npeaks,
               const Array<double>& acc, const Array<double>& tol) {
  del_spec(s);
  s.id = id;
  s.name = name;
  const long d = std::max(ndim, 0);
  make([&] {
    s.atomtype.allocate(1, d);
    s.element.allocate(1, d);
  });
  for (long k = 1; k <= d; ++k) {
    s.atomtype(k) = nucleus(nucleus.lbound() + k - 1);
    s.element(k) = parameter_class::element_index(s.atomtype(k));
  }
  s.ndim = ndim;
  s.npeaks = npeaks;
  s.pexistfrac = 1.0;
  const long m = std::max(npeaks, 0);
  make([&] {
    s.ppm.allocate(d, m);
    s.peakrow.allocate(1, m);
    s.npk.allocate(1, m);
    s.weight.allocate(1, m);
    s.upl.allocate(1, m);
    s.scorefactor.allocate(1, m);
    s.sortidx.allocate(d, m);
    s.nass.allocate(1, m);
    s.asslist.allocate(1, m);
  });
  s.upl.fill(0.0);
  s.nass.fill(0);
  // Each peak gets an empty list of assignments, in step with the zero in nass.
  for (auto& list : s.asslist) peaklist_class::init_peaklist(list);
  s.inspos = 1;
  make([&] {
    s.numdegpeaks.allocate(1, m);
    s.acc.allocate(1, d);
    s.accdefault.allocate(1, d);
    s.iperm.allocate(1, d);
    s.minmaxfreq.allocate(d, 2);
    s.ncoh.allocate(1, d);
    s.refexppeak.allocate(1, m);
    s.resclass.allocate(m, d);
    s.classkind.allocate(m, d);
  });
  s.ncoh.fill(0);
  s.resclass.fill(0);
  s.classkind.fill(1);
  s.refexppeak.fill(0);
  for (long k = 1; k <= d; ++k) s.iperm(k) = perm(perm.lbound() + k - 1);
  const double smallest = std::numeric_limits<double>::min();
  for (long k = 1; k <= d; ++k) {
    // Accuracies are ordered H, N, C, P; other nuclei have none.
    int a = 0;
    switch (s.atomtype(k)) {
      case 1: a = 1; break;
      case 7: a = 2; break;
      case 6: a = 3; break;
      case 15: a = 4; break;
      default: break;
    }
    // For carbon, atom type 6, a is 3 and the default is acc(3). A nucleus without an entry, or an
    // acc array too short for it, gives 0.0.
    s.accdefault(k) = a != 0 && a <= acc.ubound() ? acc(a) : 0.0;
    const double given = tol(tol.lbound() + k - 1);
    // A given tolerance wins only when it is truly positive; zero or a negative number means "not
    // given". With a default of 0.03, a tolerance of 0.02 gives acc 0.02 and a tolerance of 0
    // gives 0.03. accdefault keeps the default in both cases.
    s.acc(k) = given > smallest ? given : s.accdefault(k);
  }
  s.selmode = 1;
  s.selflag = true;
}

// The tree and the lists are released through their own functions before the record is
// overwritten. init_spec calls this first, so it has to work on an empty record too.
void del_spec(spec& s) {
  rangetree_class::del_rangetree(s.peaktree);
  for (auto& list : s.asslist) peaklist_class::del_peaklist(list);
  s = spec();
}

}  // namespace spec_class

namespace allspectra_class {

// Only the places for the spectra are made here; each one still needs init_spec. The number is
// stored as given, while the array size is never below 0.
void init_allspectra(assigndata_class::assigndata& data, std::int32_t nspec) {
  del_allspectra(data);
  make([&] {
    data.spec.allocate(1, std::max(nspec, 0));
    data.minf.allocate(1, 4);
    data.maxf.allocate(1, 4);
  });
  data.firstspec = 1;
  data.nspec = nspec;
}

// The fields are reset one by one because data also holds the cohs, the expected peaks and the
// settings of init, which must stay.
void del_allspectra(assigndata_class::assigndata& data) {
  for (auto& s : data.spec) spec_class::del_spec(s);
  data.spec.deallocate();
  data.firstspec = 0;
  data.nspec = 0;
  data.peaknr = 0;
  data.maxgroup = 0;
  data.groupcount.deallocate();
  data.groupowner.deallocate();
  data.minf.deallocate();
  data.maxf.deallocate();
}

}  // namespace allspectra_class

namespace readfiles_class {

namespace {

// Lines before the first empty one (blanks only, within 80 columns).
std::int32_t count_lines(std::istream& in) {
  // Text beyond column 80 is not looked at, so a line with nothing before it counts as empty and
  // ends the count. Lines after the first empty one are ignored even if they hold data.
  std::string line;
  std::int32_t n = 0;
  while (text_line(in, line) && !trim(line.substr(0, 80)).empty()) ++n;
  return n;
}

}  // namespace

// A file that cannot be opened is an error here and returns 0, whereas init_info passes over it in
// silence.
std::int32_t nrlines(std::string_view filename) {
  const std::string name(trimr(filename));
  std::ifstream in(name);
  if (!in) {
    errmsg("File " + strq(name) + " cannot be opened.");
    return 0;
  }
  return count_lines(in);
}

// Reads the file twice: once to count the lines and size the arrays, then again for the values.
void init_info(info& table, std::string_view file) {
  table = info();
  table.file = file;
  const std::string name(trimr(file));
  std::ifstream in(name);
  // Without the file the table stays empty apart from its file name.
  if (!in) return;
  const std::int32_t n = count_lines(in);
  table.nlines = n;
  make([&] {
    table.col.allocate(1, n);
    table.atomname.allocate(1, n);
    table.resnr.allocate(1, n);
    table.avglocal.allocate(1, n);
    table.varlocal.allocate(1, n);
    table.samefreq.allocate(1, n);
    table.avgreset.allocate(1, n);
    table.freqweight.allocate(1, n);
  });
  // Counting may have run into the end of the file, which leaves the stream in a failed state.
  // Without clear() the seekg would have no effect and the second reading would find nothing.
  in.clear();
  in.seekg(0);
  putlin(1, name);
  std::string line;
  // Layout (I6,1X,A4,2X,I4,5(1X,F7.2)); an unreadable field ends the
  // reading of its line.
  for (std::int32_t i = 1; i <= n && text_line(in, line); ++i) {
    // The fields take 6 + 1 + 4 + 2 + 4 + 5 x 8 = 57 columns. Padding first ensures that each
    // substr below starts inside the text, even for a short line.
    const std::string l = pad(line, 57).substr(0, 57);
    const auto col = read_i(l.substr(0, 6));
    // The row index goes on with the next line, so row i always belongs to line i of the file.
    if (!col) continue;
    table.col(i) = static_cast<std::int32_t>(*col);
    table.atomname(i) = l.substr(7, 4);
    const auto res = read_i(l.substr(13, 4));
    if (!res) continue;
    table.resnr(i) = static_cast<std::int32_t>(*res);
    Array<double>* targets[5] = {&table.avglocal, &table.varlocal, &table.samefreq,
                                 &table.avgreset, &table.freqweight};
    for (int k = 0; k < 5; ++k) {
      // Each field is one blank and seven characters wide: k = 0 reads from offset 18 and k = 4
      // from offset 50. Values read before an unreadable field are kept.
      const auto v = read_f(l.substr(17 + 8 * k + 1, 7), 2);
      if (!v) break;
      (*targets[k])(i) = *v;
    }
  }
  output_class::print_outputmes("", 1);
  output_class::print_outputmes("Read file " + name, 1);
}

void read_info(info& table, std::string_view file) { init_info(table, file); }

}  // namespace readfiles_class

namespace atom_class {

// A coh without measfspec gets no population arrays, so code that uses popfreq or popscore has to
// expect them unallocated.
void init_asspopc(coh& c, std::int32_t popsize) {
  if (!c.measfspec.allocated()) return;
  const long n = std::max(popsize, 0);
  make([&] {
    c.popfreq.allocate(1, n);
    c.popscore.allocate(1, n);
  });
}

}  // namespace atom_class

namespace allatoms_class {

void init_populationc(allatoms& atoms, std::int32_t popsize) {
  for (auto& c : atoms.cohs) atom_class::init_asspopc(c, popsize);
}

// Only cohs with a given shift are reset. Value and flag change together, so that neither suggests
// a frequency the other denies.
void reset_asnfreq(allatoms& atoms) {
  for (long i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    if (!c.givenshift) continue;
    c.assfreq.val = no_freq;
    c.assfreq.valset = false;
  }
}

// A coh matches a row by residue number and the first four characters of its name, both sides
// padded so that short names compare equal. The first matching row wins. A coh without a row keeps
// its values, and the result counts the cohs supplied, not the rows used.
std::int32_t set_avgscore(allatoms& atoms, const readfiles_class::info& table) {
  std::int32_t set = 0;
  for (long i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    if (!c.haspeaks) continue;
    const std::string name = pad(c.name.str(), 4).substr(0, 4);
    for (std::int32_t k = 1; k <= table.nlines; ++k) {
      if (table.resnr(k) != c.res || pad(table.atomname(k).str(), 4).substr(0, 4) != name) continue;
      c.emaloc = table.avglocal(k);
      c.emavar = table.varlocal(k);
      c.emasame = table.samefreq(k);
      c.emareset = table.avgreset(k);
      c.freqweight = table.freqweight(k);
      ++set;
      break;
    }
  }
  return set;
}

void copy_shiftstoppm(const allatoms& atoms) {
  if (!q::shift.allocated() || q::shift.extent(2) < 1) return;
  // The whole list is cleared first, otherwise atoms that belong to no coh would keep shifts from
  // an earlier state.
  for (long a = 1; a <= q::shift.extent(1); ++a) q::shift(a, 1) = no_freq;
  for (long c = 1; c <= atoms.ncoh; ++c) {
    // A coh whose atom number lies outside the shift list has no place to be written to and is
    // passed over.
    const std::int32_t a = atoms.cohs(c).atom;
    if (a < 1 || a > q::shift.extent(1)) continue;
    q::shift(a, 1) = atoms.cohs(c).measfreq;
    q::iprot(a, 1) = a;
  }
}

}  // namespace allatoms_class

namespace allexppeaks_class {

// start_iteration must come before the first get_next, which then delivers the peaks one after
// another until it returns null. Each peak gets one entry per population slot.
void init_populationep(allexppeaks& exps, std::int32_t popsize) {
  const long n = std::max(popsize, 0);
  start_iteration(exps);
  while (exppeak_class::exppeak* p = get_next(exps)) {
    auto& e = *p;
    make([&] {
      e.popass.allocate(1, n);
      e.popvalue.allocate(1, n);
    });
    e.popass.fill(0);
    e.popvalue.fill(0.0);
  }
}

// counts must be allocated by the caller, and its bounds decide which residues are counted; a peak
// whose firstres lies outside them is ignored.
void count_solinpopperres(allexppeaks& exps, Array<std::int32_t>& counts) {
  counts.fill(0);
  start_iteration(exps);
  while (const exppeak_class::exppeak* p = get_next(exps)) {
    const auto& e = *p;
    if (e.inpop && e.firstres >= counts.lbound() && e.firstres <= counts.ubound()) ++counts(e.firstres);
  }
}

}  // namespace allexppeaks_class

namespace assigndata_class {

// Frees the old problem and sets the start values of a new one. swf and swp must be positive,
// which the callers' width test ensures.
void init_assigndata(assigndata& data, const Array<double>& acc, std::int32_t algo, double sw,
                     double swf, double swp) {
  del_assigndata(data);
  data.switchrate = 0.0;
  data.switchlevel = 0.0;
  data.aux6 = 0;
  data.pshare = 0.5;
  data.conflevel = 1.0;
  data.readmit = 1.0;
  const long n = acc.allocated() ? acc.size() : 0;
  make([&] { data.acc.allocate(1, n); });
  // Copied by position, so data.acc starts at 1 whatever the lower bound of acc is.
  for (long i = 1; i <= n; ++i) data.acc(i) = acc(acc.lbound() + i - 1);
  data.haveshifts = false;
  data.evalmode = false;
  data.haveref = false;
  data.useshifts = false;
  data.algo = algo;
  data.blockfirst = 0;
  data.blocklast = 0;
  data.typeweight = 0;
  data.aux7 = 0;
  data.refagree = 0.0;
  data.sw = sw;
  // A positive width makes twice the cdf smaller than 1, so its logarithm is negative and the
  // minus sign gives a positive constant. At width 0 the product would be 1, the logarithm 0 and
  // the constant infinite.
  data.cfreq = -1.0 / std::log(2.0 * math_class::cdf(-swf, 1.0));
  data.cpeak = -1.0 / std::log(2.0 * math_class::cdf(-swp, 1.0));
  data.best = 0.0;
  data.bonus = 0.0;
}

// The sequence and the expected peaks must be complete, because nres and npeaks fix the sizes. In
// the two-dimensional tables the first index is the population slot and the second the residue or
// expected peak.
void init_populationdata(assigndata& data, std::int32_t popsize) {
  data.popsize = popsize;
  const long n = std::max(popsize, 0);
  const long nres = std::max(data.seq.nres, 0);
  const long nexp = std::max(data.exps.npeaks, 0);
  // parentcount (nres x popsize x popsize) is never read, so it is not made.
  make([&] {
    data.popscore.allocate(1, n);
    data.popbest.allocate(1, n);
    data.popressmooth.allocate(n, nres);
    data.popresscore.allocate(n, nres);
    data.poppeakscore.allocate(n, nexp);
    data.resmin.allocate(1, nres);
    data.resmax.allocate(1, nres);
    data.expmin.allocate(1, nexp);
    data.expmax.allocate(1, nexp);
    data.popresint.allocate(n, nres);
    data.popresconn.allocate(n, nres);
  });
  data.popscore.fill(0.0);
  data.avgscore = 0.0;
  data.popressmooth.fill(0.0);
  data.popresscore.fill(0.0);
  data.popresconn.fill(0.0);
  data.poppeakscore.fill(0.0);
  data.popbest.fill(0.0);
  // Expected peaks and cohs get arrays of the same popsize, so one slot number is valid in all of
  // them.
  allexppeaks_class::init_populationep(data.exps, popsize);
  allatoms_class::init_populationc(data.atoms, popsize);
}

// Drops everything, including the residue library, the accuracies and the spectrum groups. Use
// del_builtdata where the settings of init must survive.
void del_assigndata(assigndata& data) {
  allatoms_class::del_allcohs(data.atoms);
  allexppeaks_class::del_allexppeaks(data.exps);
  allspectra_class::del_allspectra(data);
  data = assigndata();
}

// Moves the settings of init and the library aside, frees the rest and puts them back. A new
// setting that initdata relies on has to be added to this list, or it would be lost here. Fields
// not listed return to the defaults of the record.
void del_builtdata(assigndata& data) {
  assigndata kept;
  kept.acc = std::move(data.acc);
  kept.algo = data.algo;
  kept.sw = data.sw;
  kept.cfreq = data.cfreq;
  kept.cpeak = data.cpeak;
  kept.evalmode = data.evalmode;
  kept.specgroup = std::move(data.specgroup);
  kept.groupweight = std::move(data.groupweight);
  kept.ngroups = data.ngroups;
  kept.typeweight = data.typeweight;
  kept.lib = std::move(data.lib);
  del_assigndata(data);
  data = std::move(kept);
}

// na and nb count the assigned expected peaks of a and b, and nc those of a that b shares.
// neighbours is only added to, never emptied, so the caller must pass an initialised list.
void get_comass(assigndata& data, std::int32_t a, std::int32_t b, std::int32_t& na,
                std::int32_t& nb, std::int32_t& nc, peaklist_class::peaklist& neighbours) {
  namespace pl = peaklist_class;
  const auto& ca = data.atoms.cohs(a);
  const auto& cb = data.atoms.cohs(b);
  const std::vector<std::int32_t> pa = peaks_of(ca);
  const std::vector<std::int32_t> pb = peaks_of(cb);
  na = 0;
  nb = 0;
  pl::peaklist shared;
  pl::init_peaklist(shared);
  for (const std::int32_t e1 : pa) {
    const auto& x = data.exps.exppeaks(e1);
    if (x.asspeak != 0) ++na;
    for (const std::int32_t e2 : pb) {
      const auto& y = data.exps.exppeaks(e2);
      // Two expected peaks are shared when both are assigned to the same measured peak of the same
      // spectrum. Peak numbers alone would not do, as the spectrum has to agree as well.
      if (y.specid != x.specid || y.asspeak != x.asspeak || x.asspeak == 0) continue;
      pl::add_peak(shared, e1);
      for (long d = 1; d <= x.nrdim; ++d) {
        const std::int32_t c = x.cohs(d);
        const bool same = d <= y.nrdim && y.cohs(d) == c;
        // A coh that both peaks have in the same dimension does not tell them apart, and a itself
        // is no neighbour. What remains is added if it is a candidate neighbour of a and not yet
        // in the list.
        if (same || c == a) continue;
        if (pl::in_list(ca.neigh, c) && !pl::in_list(neighbours, c)) pl::add_peak(neighbours, c);
      }
    }
  }
  for (const std::int32_t e2 : pb)
    if (data.exps.exppeaks(e2).asspeak != 0) ++nb;
  // e1 was added once for each matching peak of b. If it matches two of them it stands in the list
  // twice but must count once in nc.
  pl::remove_double(shared);
  nc = pl::get_size2(shared);
  pl::del_peaklist(shared);
}

namespace {

// Sorted keys (measured peak x 1000 + spectrum) of the assigned expected
// peaks of a coh.
std::vector<std::int32_t> peak_keys(const assigndata& data, const atom_class::coh& c) {
  // Measured peak 12 of spectrum 3 gives the key 12003. Keys stay distinct as long as spectrum
  // numbers are below 1000. A key appears twice when two expected peaks of the coh are assigned to
  // the same measured peak.
  std::vector<std::int32_t> keys;
  for (const std::int32_t e : peaks_of(c)) {
    const auto& x = data.exps.exppeaks(e);
    if (x.asspeak != 0) keys.push_back(x.asspeak * 1000 + x.specid);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Walks both lists at once and advances the one with the smaller key, so both must be in ascending
// order. For {2001, 5001} and {3001, 5001} it passes 2001, then 3001, and meets at 5001.
bool share_key(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

}  // namespace

// Counts for each pair of residues how many coh pairs have the same element, close frequencies and
// a common measured peak, then prints for each residue the others it could be confused with.
void find_ambiguous(assigndata& data) {
  using namespace output_class;
  const auto& seq = data.seq;
  const long nres = std::max(seq.nres, 0);
  Array2<std::int32_t> m;
  make([&] { m.allocate(std::max(nres, 1L), std::max(nres, 1L)); });
  m.fill(0);
  // The key sets of the cohs are made once; a coh pairs at most once per
  // residue pair (the first interchangeable partner in id order).
  std::vector<std::vector<std::int32_t>> keys(static_cast<std::size_t>(data.atoms.ncoh) + 1);
  for (long i = 1; i <= data.atoms.ncoh; ++i)
    keys[static_cast<std::size_t>(i)] = peak_keys(data, data.atoms.cohs(i));
  std::vector<char> paired(keys.size(), 0);
  for (long r1 = 1; r1 < nres; ++r1) {
    for (long r2 = r1 + 1; r2 <= nres; ++r2) {
      // Remembers which entries of paired were set, so that only these are cleared afterwards and
      // not the whole vector for each residue pair.
      std::vector<long> marked;
      for (long i = seq.firstcoh(r1); i >= 1 && i <= seq.lastcoh(r1); ++i) {
        for (long j = seq.firstcoh(r2); j >= 1 && j <= seq.lastcoh(r2); ++j) {
          const auto& ci = data.atoms.cohs(i);
          const auto& cj = data.atoms.cohs(j);
          // With a tol of 0.03 the frequencies must differ by less than 0.06. Only the tolerance
          // of the coh from r1 is used.
          if (ci.element != cj.element || !(2.0 * ci.tol > std::fabs(ci.measfreq - cj.measfreq)))
            continue;
          auto& pi = paired[static_cast<std::size_t>(i)];
          auto& pj = paired[static_cast<std::size_t>(j)];
          if (pi != 0 || pj != 0) continue;
          // Both cohs are used up before their keys are compared, so a pair close in frequency
          // blocks further partners even when it shares no peak.
          pi = 1;
          pj = 1;
          marked.push_back(i);
          marked.push_back(j);
          if (share_key(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]))
            ++m(r1, r2);
        }
      }
      for (const long k : marked) paired[static_cast<std::size_t>(k)] = 0;
    }
  }

  // Only entries with the smaller residue first were counted, so the indices are put in that
  // order. The diagonal is 0, and no residue clashes with itself.
  auto count = [&](long p, long q) { return m(std::min(p, q), std::max(p, q)); };
  print_outputint();
  print_outputmes("Residue clashes (at least 4 atoms)");
  for (long r = 1; r <= nres; ++r) {
    add_str2out1(seq.extnr(r).str());
    add_str2out1(seq.resname(r).str());
    for (long k = 1; k <= nres; ++k) {
      const std::int32_t v = count(r, k);
      if (v <= 3) continue;
      // Tests whether the clash continues along the chain: for residues 5 and 9 it looks at 4 with
      // 8 and at 6 with 10, and both must have at least one pair for "*". At the chain ends the
      // index is held inside the sequence.
      const bool before = count(std::max(r - 1, 1L), std::max(k - 1, 1L)) >= 1;
      const bool after = count(std::min(r + 1, nres), std::min(k + 1, nres)) >= 1;
      add_str2out1(before && after ? "*" : "|");
      add_str2out1(seq.extnr(k).str());
      add_str2out1(seq.resname(k).str());
      add_str2out1("(");
      add_int2out1space(v, 0);
      add_str2out1space(")", 0);
    }
    print_outputint();
  }
}

// Leaves two columns per spectrum in auxmat of each coh: its assigned expected peaks, and those of
// them shared with a coh close in frequency. Returns the number of clashing pairs, which is also
// the number of lines printed.
std::int32_t find_ambiguouscoh(assigndata& data) {
  using namespace output_class;
  const long ncoh = data.atoms.ncoh;
  const long nspec = std::max<long>(data.nspec, 1);
  std::vector<std::vector<std::int32_t>> keys(static_cast<std::size_t>(ncoh) + 1);
  std::vector<long> assigned;
  for (long i = 1; i <= ncoh; ++i) {
    auto& c = data.atoms.cohs(i);
    keys[static_cast<std::size_t>(i)] = peak_keys(data, c);
    make([&] { c.auxmat.allocate(nspec, 2); });
    c.auxmat.fill(0.0);
    for (const std::int32_t e : peaks_of(c)) {
      const auto& x = data.exps.exppeaks(e);
      if (x.asspeak != 0 && x.specid >= 1 && x.specid <= nspec) c.auxmat(x.specid, 1) += 1.0;
    }
    if (c.state == 1 && c.measfreq != no_freq) assigned.push_back(i);
  }
  // Assigned cohs by element and frequency; partners lie in a window.
  std::sort(assigned.begin(), assigned.end(), [&](long a, long b) {
    const auto& x = data.atoms.cohs(a);
    const auto& y = data.atoms.cohs(b);
    return x.element != y.element ? x.element < y.element : x.measfreq < y.measfreq;
  });
  std::vector<std::vector<std::int32_t>> shared_keys(static_cast<std::size_t>(ncoh) + 1);
  const auto label = [&](const atom_class::coh& c) {
    return std::string(trimr(c.name.str())) + "(" + std::string(trimr(c.resname.str())) + " " +
           std::string(trimr(c.resnum.str())) + ")";
  };
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < assigned.size(); ++p) {
    const long i = assigned[p];
    const auto& ci = data.atoms.cohs(i);
    for (std::size_t r = p + 1; r < assigned.size(); ++r) {
      const long j = assigned[r];
      const auto& cj = data.atoms.cohs(j);
      // The sorting means that cj never lies below ci, so the plain difference is enough here. A
      // change of element ends the partners of ci, since all later cohs belong to other elements.
      if (cj.element != ci.element || !(cj.measfreq - ci.measfreq < 2.0 * std::max(ci.tol, cj.tol))) break;
      // The tolerance of either coh is enough: with tolerances 0.02 and 0.03 a difference of 0.05
      // fails the limit 0.04 but passes 0.06.
      if (!(2.0 * ci.tol > std::fabs(ci.measfreq - cj.measfreq)) &&
          !(2.0 * cj.tol > std::fabs(ci.measfreq - cj.measfreq)))
        continue;
      const auto& ki = keys[static_cast<std::size_t>(i)];
      const auto& kj = keys[static_cast<std::size_t>(j)];
      std::vector<std::int32_t> common;
      // Needs both lists sorted, as peak_keys leaves them. A key that occurs twice in both lists
      // is counted twice.
      std::set_intersection(ki.begin(), ki.end(), kj.begin(), kj.end(), std::back_inserter(common));
      if (common.empty()) continue;
      for (const long k : {i, j}) {
        auto& sk = shared_keys[static_cast<std::size_t>(k)];
        sk.insert(sk.end(), common.begin(), common.end());
      }
      // The frequency order decides which coh comes first in the search; the line always names the
      // one with the lower id first.
      const long a = std::min(i, j), b = std::max(i, j);
      lines.push_back(label(data.atoms.cohs(a)) + " - " + label(data.atoms.cohs(b)) + ": " +
                      std::to_string(common.size()) + " shared assigned peaks");
    }
  }
  for (long i = 1; i <= ncoh; ++i) {
    auto& sk = shared_keys[static_cast<std::size_t>(i)];
    if (sk.empty()) continue;
    // A coh with several partners may have collected the same key more than once. Sorting brings
    // equal keys together for unique and is also what binary_search requires.
    std::sort(sk.begin(), sk.end());
    sk.erase(std::unique(sk.begin(), sk.end()), sk.end());
    auto& c = data.atoms.cohs(i);
    for (const std::int32_t e : peaks_of(c)) {
      const auto& x = data.exps.exppeaks(e);
      if (x.asspeak == 0 || x.specid < 1 || x.specid > nspec) continue;
      // Each expected peak adds at most 1, however many partners share it, so the second column
      // never exceeds the first.
      if (std::binary_search(sk.begin(), sk.end(), x.asspeak * 1000 + x.specid)) c.auxmat(x.specid, 2) += 1.0;
    }
  }
  // Sorting by text makes the output independent of the frequency order in which the pairs were
  // found.
  std::sort(lines.begin(), lines.end());
  print_outputint();
  print_outputmes("Atom clashes (shared assigned peaks)");
  for (const std::string& l : lines) print_outputmes(l);
  return static_cast<std::int32_t>(lines.size());
}

// seqint2 receives the cohs of depth 0 and seqint3 the deeper ones, per residue. Only cohs with
// both a reference frequency and peaks count. init_sequence must have made the arrays.
void count_reffreqs(assigndata& data) {
  auto& seq = data.seq;
  seq.seqint2.fill(0);
  seq.seqint3.fill(0);
  for (long i = 1; i <= data.atoms.ncoh; ++i) {
    const auto& c = data.atoms.cohs(i);
    if (!c.reffreq.valset || !c.haspeaks) continue;
    if (c.res < 1 || c.res > seq.nres) continue;
    if (c.depth == 0) ++seq.seqint2(c.res);
    if (c.depth > 0) ++seq.seqint3(c.res);
  }
}

}  // namespace assigndata_class

}  // namespace quarn
