/*
 * Builds the cohs from the molecule's atoms and keeps their frequencies through the search. Set-up
 * numbers the selected atoms, attaches statistics, given and reference shifts, links hydrogens to
 * heavy cohs and stereo partners to each other, then fills the tolerances. During the search,
 * add_freq and rem_freq maintain running sums from which the overall and per-spectrum means
 * follow, and the window and matching functions read those means. Cohs refer to each other by
 * number and by raw twin pointers into the coh array, so that array must stay in place while they
 * are in use.
 */
#include "assignment/asncohs.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "assignment/asndata.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/parameter_class.h"
#include "assignment/asnvalues.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "peaks/expected_peaks.h"
#include "peaks/shifts_stereo.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Tolerances of the matching rules (single-precision constants).
const double kGivenSlack = widen(1e-5f);
// Used in switch_assfreq on all three comparisons, so a difference that equals tol apart from
// rounding counts as within tolerance.
const double kSwitchSlack = widen(1e-4f);

std::string trimmed(std::string_view s) { return std::string(trim(s)); }

std::string cut5(std::string_view s) { return trimmed(s).substr(0, 5); }

// "RES NAME in residue NR" of the statistics messages.
std::string where(const atom_class::coh& c) {
  return c.resname.str() + " " + c.name.str() + " in residue " + trimmed(c.resnum.str());
}

// The bound is inclusive: a difference of exactly tol matches.
bool near(double a, double b, double tol) { return std::abs(a - b) <= tol; }

}  // namespace

namespace atom_class {

// The order of the tests decides: an H after the first letter wins over everything, then the
// remotest position letter. HH11 gives 7, HE1 gives 5 and HB2 gives 2, because the leading H of a
// hydrogen name is at index 0 and does not count.
std::int32_t depth(std::string_view name) {
  const std::string n = cut5(name);
  const auto h = n.rfind('H');
  if (h != std::string::npos && h >= 1) return 7;
  if (n.find('Z') != std::string::npos) return 6;
  if (n.find('E') != std::string::npos) return 5;
  if (n.find('D') != std::string::npos) return 4;
  if (n.find('G') != std::string::npos) return 3;
  if (n.find('B') != std::string::npos) return 2;
  for (const char* bb : atomlib_class::bbatoms)
    if (trimmed(bb) == n) return 0;
  return 8;
}

// Everything the coh held before is discarded first. A nucleus of 0 is treated as hydrogen, and a
// mean at or above no_freq leaves the statistics window without a value. Only grpweight is
// allocated here; the per-spectrum arrays come from init_measfspec.
void init_atom(coh& c, std::int32_t id, std::int32_t atom, std::int32_t nucleus,
               std::string_view name, std::string_view resname, std::int32_t res,
               std::int32_t restype, std::string_view resnum, double mean, double dev,
               std::int32_t spintype, std::int32_t ngroups) {
  c = coh();
  c.id = id;
  c.atom = atom;
  c.nucleus = nucleus == 0 ? 1 : nucleus;
  // An atomic number outside the element table has no element class.
  c.element = nucleus == 0 ? 1 : parameter_class::element_index(nucleus);
  c.name = cut5(name);
  c.resname = cut5(resname);
  if (mean < no_freq)
    value_class::init_value(c.expfreq, mean, dev);
  else
    value_class::init_novalue(c.expfreq);
  value_class::init_novalue(c.fixfreq);
  value_class::reset(c.assfreq);
  value_class::init_novalue(c.reffreq);
  c.depth = depth(c.name.str());
  c.res = res;
  c.restype = restype;
  c.spintype = spintype;
  c.resnum = std::string(resnum.substr(0, std::min<std::size_t>(5, resnum.size())));
  c.state = 2;
  c.emavar = 0.2;
  c.aux3 = {0, 0, 0};
  const long g = std::max<std::int32_t>(ngroups, 0);
  c.grpweight.allocate(1, g);
  c.grpweight.fill(0.0);
}

// Must run before add_freq or rem_freq, which index the per-spectrum arrays without checking that
// they exist. A negative nspec gives empty arrays.
void init_measfspec(coh& c, std::int32_t nspec) {
  const long m = std::max<std::int32_t>(nspec, 0);
  c.measfspec.allocate(1, m);
  c.sumfspec.allocate(1, m);
  c.nfspec.allocate(1, m);
  c.auxarr.allocate(1, m);
  c.auxarr.fill(0.0);
  reset_measfreq(c);
}

// Clears the assignment but not the given, fixed, expected or reference values. The allocation
// checks allow a call before init_measfspec. nreset also goes up when rem_freq takes away the last
// frequency.
void reset_measfreq(coh& c) {
  c.measfreq = no_freq;
  c.sumfreq = 0.0;
  c.nfreq = 0;
  if (c.measfspec.allocated()) c.measfspec.fill(no_freq);
  if (c.sumfspec.allocated()) c.sumfspec.fill(0.0);
  if (c.nfspec.allocated()) c.nfspec.fill(0);
  c.state = 2;
  ++c.nreset;
  c.locset = false;
}

// Appends at the tail and keeps duplicates. The cursor peakit doubles as a hint for where to start
// looking for the tail, which spares repeated additions a walk from the head, but it also means
// that adding a peak disturbs a walk in progress.
void add_exppeak(coh& c, std::int32_t id) {
  if (!c.peaks) {
    c.peaks = std::make_unique<linearlist_class::linearlist>();
    linearlist_class::init_linearlist(*c.peaks, id);
    c.peakit = c.peaks.get();
  } else {
    linearlist_class::linearlist* last = c.peakit ? c.peakit : c.peaks.get();
    while (last->next) last = last->next.get();
    c.peakit = linearlist_class::add_id(last, id);
  }
  ++c.npeaks;
  c.haspeaks = true;
}

void start_peakit(coh& c) { c.peakit = nullptr; }

// Returns 0 at the end of the list and clears the cursor, so the following call starts again at
// the head. There is one cursor per coh: nested walks over the same coh would disturb each other.
// Passing restart makes the walk independent of where an earlier one stopped.
void get_nextpeak(coh& c, std::int32_t& id, bool restart) {
  if (!c.peaks) {
    id = 0;
  } else if (c.peakit == nullptr || restart) {
    c.peakit = c.peaks.get();
    id = c.peakit->id;
  } else if (c.peakit->next) {
    c.peakit = c.peakit->next.get();
    id = c.peakit->id;
  } else {
    c.peakit = nullptr;
    id = 0;
  }
}

// Means are recomputed from sums and counts. After 8.10 and 8.14 the sum is 16.24 and measfreq is
// 8.12; both frequencies enter the overall mean equally, whichever spectra they come from. s must
// lie within the range given to init_measfspec.
void add_freq(coh& c, double f, std::int32_t s) {
  ++c.nfreq;
  c.sumfreq += f;
  c.measfreq = c.sumfreq / c.nfreq;
  c.sumfspec(s) += f;
  ++c.nfspec(s);
  c.measfspec(s) = c.sumfspec(s) / c.nfspec(s);
  c.state = 1;
  c.locset = false;
}

// Expects the same f and s that were passed to add_freq, since only sums are kept and a different
// value would shift the mean without notice.
void rem_freq(coh& c, double f, std::int32_t s) {
  // Removing the last frequency goes through a full reset, which avoids dividing by zero and
  // clears any rounding residue from the sums.
  if (c.nfreq == 1) {
    reset_measfreq(c);
    return;
  }
  --c.nfreq;
  c.sumfreq -= f;
  c.measfreq = c.sumfreq / c.nfreq;
  // The same care for one spectrum: its last frequency is replaced by no_freq, so that
  // get_measfreq1 falls back on the overall mean.
  if (c.nfspec(s) == 1) {
    c.nfspec(s) = 0;
    c.measfspec(s) = no_freq;
    c.sumfspec(s) = 0.0;
  } else {
    --c.nfspec(s);
    c.sumfspec(s) -= f;
    c.measfspec(s) = c.sumfspec(s) / c.nfspec(s);
  }
  c.locset = false;
}

// Three sources in order: the measured position, the fixed window, the statistics window. factor
// and the extra width from get_randdev affect only the last. The default accuracy of the spectrum
// dimension sets the width of a measured window.
void get_freqrange(coh& c, const spec_class::spec& sp, std::int32_t dim, double& low,
                   double& high, double factor, int use_measured) {
  const double e = sp.accdefault(dim);
  const bool measured = use_measured < 0 ? c.state == 1 : use_measured != 0;
  const auto& fx = c.fixfreq;
  if (measured) {
    // A spectrum number outside the array, or a spectrum without a frequency for this coh, falls
    // back on the overall mean.
    double m = c.measfspec.allocated() && sp.id >= 1 && sp.id <= c.measfspec.ubound()
                   ? c.measfspec(sp.id)
                   : no_freq;
    if (m == no_freq) m = c.measfreq;
    double lo = m - e;
    double hi = m + e;
    // A fixed window limits the measured one. With m = 8.00, e = 0.02 and a fixed window of 8.05
    // +/- 0.03, the low end moves from 7.98 to 8.02 and the high end becomes 8.04, so the moved
    // window is e wide.
    if (fx.valset) {
      if (fx.val - fx.dev > lo) {
        lo = fx.val - fx.dev;
        hi = lo + e;
      }
      // Tested after the low end was moved, so the upper limit of the fixed window has the last
      // word; the result then ends at that limit and is again e wide.
      if (hi > fx.val + fx.dev) {
        low = fx.val + fx.dev - e;
        high = fx.val + fx.dev;
        return;
      }
    }
    low = lo;
    high = hi;
  } else if (fx.valset) {
    low = fx.val - fx.dev;
    high = fx.val + fx.dev;
  } else {
    const double w = factor * c.expfreq.dev + value_class::get_randdev(c.expfreq);
    low = c.expfreq.val - w;
    high = c.expfreq.val + w;
  }
}

// Only warns and changes nothing. It is silent while the coh has no frequency, and otherwise until
// the distance from the mean reaches twice tol.
void check_freq(const coh& c, double f, std::int32_t peak, std::string_view list) {
  if (c.nfreq < 1 || std::abs(c.measfreq - f) < 2.0 * c.tol) return;
  wrnmsg("Inconsistent assignment for atom " + get_atomname(c) + " in peak " +
         std::to_string(peak) + " iof peak list " + trimmed(list) + ".");
}

double get_measfreq1(const coh& c, std::int32_t s) {
  const double f = c.measfspec.allocated() ? c.measfspec(s) : no_freq;
  return f == no_freq ? c.measfreq : f;
}

void get_measfreq2(const coh& c, const spec_class::spec& sp, std::int32_t dim, double& freq,
                   double& acc) {
  freq = get_measfreq1(c, sp.id);
  acc = freq == no_freq ? 0.0 : sp.accdefault(dim);
}

double get_measfreq3(const coh& c) { return c.measfreq; }

void set_popfreq(coh& c, std::int32_t slot) {
  const double f = c.popfreq(slot);
  if (f == no_freq)
    value_class::reset(c.assfreq);
  else
    value_class::init_value(c.assfreq, f, c.tol);
}

bool same_freq(const coh& c) {
  return c.measfreq != no_freq && std::abs(c.measfreq - c.prevfreq) <= c.tol;
}

// The mode chooses the new deviation: scaled from the given shift, from the old statistics, or
// from tol. An unknown mode leaves expfreq as it is, but assfreq is cleared in every case, so a
// second call finds nothing to copy.
void copy_shifttoexpfreq(coh& c, std::string_view mode, double factor) {
  const std::string m = trimmed(mode);
  if (c.assfreq.valset) {
    const double g = c.assfreq.val;
    if (m == "prot") {
      // A quarter of tol is the least width: with dev 0.002, factor 1 and tol 0.04 the deviation
      // becomes 0.01.
      value_class::init_value(c.expfreq, g, std::max(c.assfreq.dev * factor, c.tol * 0.25));
    } else if (m == "bmrb") {
      // This mode keeps the old deviation and replaces only the centre, so it needs statistics
      // that are already set.
      if (!c.expfreq.valset) errmsg("No BMRB standard deviation for " + where(c));
      value_class::init_value(c.expfreq, g, c.expfreq.dev * factor);
    } else if (m == "acc" || m == "tolerance") {
      value_class::init_value(c.expfreq, g, c.tol * factor);
    }
  }
  if (c.haspeaks && !c.expfreq.valset) wrnmsg("No chemical shift statistics for " + where(c));
  value_class::reset(c.assfreq);
}

// Moves the given shift rather than copying it, and the fixed window gets a deviation of at least
// tol. A coh without a given shift keeps the fixed window it had.
void copy_shifttofixfreq(coh& c) {
  if (c.assfreq.valset)
    value_class::init_value(c.fixfreq, c.assfreq.val, std::max(c.assfreq.dev, c.tol));
  value_class::reset(c.assfreq);
}

// Accepts the own reference first, then the twin's, since stereo partners may be interchanged. The
// twin's reference is refused when the twin already sits on it: with references 2.90 for c and
// 3.10 for the twin, c at 3.10 matches if the twin is at 2.90, but not if the twin is at 3.10 too.
bool match_freqc(const coh& c) {
  if (c.state != 1) return false;
  if (c.reffreq.valset && near(c.measfreq, c.reffreq.val, c.tol)) return true;
  const coh* t = c.twin;
  if (t != nullptr && t->reffreq.valset) {
    if (t->state == 1 && near(t->measfreq, t->reffreq.val, t->tol)) return false;
    return near(c.measfreq, t->reffreq.val, c.tol);
  }
  return false;
}

namespace {
// The value of coh x matches r: its given frequency when set, else its
// assigned frequency while it has one.
bool value_matches(const coh& x, double r) {
  if (x.assfreq.valset) return near(x.assfreq.val, r, x.tol + kGivenSlack);
  if (x.state == 1) return near(x.measfreq, r, x.tol);
  return false;
}
}  // namespace

// Like match_freqc, but a given frequency takes precedence over the assigned one. A twin on its
// own reference blocks the exchange unless it also matches the reference of c, as happens when the
// two references lie closer together than the tolerance.
bool match_freqass(const coh& c) {
  if (c.reffreq.valset && value_matches(c, c.reffreq.val)) return true;
  const coh* t = c.twin;
  if (t == nullptr) return false;
  if (t->reffreq.valset && value_matches(*t, t->reffreq.val) &&
      !(c.reffreq.valset && value_matches(*t, c.reffreq.val)))
    return false;
  if (!t->reffreq.valset) return false;
  return value_matches(c, t->reffreq.val);
}

// True only if c is off its own reference, or has none, the twin is off its reference, and c lies
// on the twin's reference. A pair in which either member already fits is thus left alone.
bool switch_assfreq(const coh& c) {
  const coh* t = c.twin;
  if (t == nullptr || !c.assfreq.valset || !t->reffreq.valset) return false;
  const double g = c.assfreq.val;
  if (c.reffreq.valset && std::abs(g - c.reffreq.val) <= c.tol + kSwitchSlack) return false;
  if (!(std::abs(t->assfreq.val - t->reffreq.val) > t->tol + kSwitchSlack)) return false;
  return std::abs(g - t->reffreq.val) <= c.tol + kSwitchSlack;
}

bool match_freqcf(const coh& c, double f) {
  return c.measfreq != no_freq && f != no_freq && near(c.measfreq, f, c.tol);
}

bool match_freqcc(const coh& c, const coh& other) {
  return c.measfreq != no_freq && near(c.measfreq, other.measfreq, c.tol);
}

bool match_asstoref(const coh& c) {
  return c.assfreq.valset && c.reffreq.valset &&
         near(c.assfreq.val, c.reffreq.val, c.tol + kGivenSlack);
}

bool match_freqass2(const coh& c, const coh& other) {
  return other.reffreq.valset && value_matches(c, other.reffreq.val);
}

// The twin is reported only when the own reference did not match; if both references fit, the own
// one counts and twin stays 0.
void match_givetwin(const coh& c, bool& match, std::int32_t& twin) {
  match = match_freqc(c);
  twin = 0;
  if (match && !(c.reffreq.valset && near(c.measfreq, c.reffreq.val, c.tol))) twin = c.twinid;
}

bool comp_element(const coh& a, const coh& b) { return a.nucleus == b.nucleus; }

bool match_name(const coh& c, std::string_view text) { return txteq(text, c.name.str()); }

bool match_type(const coh& c, std::string_view text) {
  return c.name.str().find(text) != std::string::npos;
}

// A coh also counts as its own twin. Without a twin pointer, only equality of the ids remains.
bool twin_cohs(const coh& a, const coh& b) {
  if (a.twin != nullptr && b.id != a.id) return b.id == a.twinid;
  return b.id == a.id;
}

void set_reffreq(coh& c, double x) { value_class::init_value(c.reffreq, x, c.tol); }

void set_assfreq(coh& c, double x, double d) { value_class::init_value(c.assfreq, x, d); }

// Cohs without a reference lose their given shift, so that afterwards assfreq holds reference
// values only.
void copy_shifttoassfreq(coh& c) {
  if (c.reffreq.valset)
    c.assfreq = c.reffreq;
  else
    value_class::reset(c.assfreq);
}

value_class::value get_expfreq(const coh& c) { return c.fixfreq.valset ? c.fixfreq : c.expfreq; }

std::string get_atomname(const coh& c) {
  return c.name.str() + "(" + c.resname.str() + " " + trimmed(c.resnum.str()) + ")";
}

void print_name2(const coh& c, std::ostream& out) {
  out << trimr(c.name.str()) << " (" << pad(c.resname.str(), 5) << pad(c.resnum.str(), 4).substr(0, 4)
      << ") ";
}

// peakit points into the list freed just before and must be cleared with it. The twin belongs to
// the coh array, so only the pointer is dropped.
void del_coh(coh& c) {
  linearlist_class::del_linearlist(c.peaks);
  c.peakit = nullptr;
  c.measfspec.deallocate();
  c.sumfspec.deallocate();
  c.nfspec.deallocate();
  c.popfreq.deallocate();
  c.popscore.deallocate();
  peaklist_class::del_peaklist(c.neigh);
  peaklist_class::del_peaklist(c.allneigh);
  c.neighw.deallocate();
  c.neighu.deallocate();
  c.neighp.deallocate();
  c.neighs.deallocate();
  c.grpweight.deallocate();
  c.auxmat.deallocate();
  c.auxarr.deallocate();
  c.twin = nullptr;
}

}  // namespace atom_class

namespace allatoms_class {

atom_class::coh& get_coh(allatoms& atoms, std::int32_t k) { return atoms.cohs(k); }

// The link is one-way: the partner gets its own link only when this is called for it as well. An
// atom out of range or without a coh leaves k unchanged.
void set_stereo(allatoms& atoms, std::int32_t k, std::int32_t atom) {
  const std::int32_t p =
      atom >= 1 && atom <= atoms.atomcoh.ubound() ? atoms.atomcoh(atom) : 0;
  if (p == 0) return;
  auto& c = atoms.cohs(k);
  c.twinid = p;
  c.stereo = p;
  c.twin = &atoms.cohs(p);
}

void del_allcohs(allatoms& atoms) {
  for (auto& c : atoms.cohs) atom_class::del_coh(c);
  atoms.cohs.deallocate();
  atoms.atomarr1.deallocate();
  atoms.atomarr2.deallocate();
  atoms.atomcoh.deallocate();
  atoms.atomref.deallocate();
  atoms.ncoh = 0;
}

// Replaces the whole record, so arrays such as atomref have to be allocated after this call.
void init_allcohs2(allatoms& atoms, std::int32_t ncoh, std::int32_t natoms) {
  atoms = allatoms();
  atoms.cohs.allocate(1, std::max<std::int32_t>(ncoh, 0));
  atoms.atomcoh.allocate(1, std::max<std::int32_t>(natoms, 0));
  atoms.atomcoh.fill(0);
  atoms.ncoh = ncoh;
  atoms.cohit = 0;
}

namespace {

// Source atom of a shift of atom a in list 1 of table: the atom itself, else
// its pseudo atom, then (for a pseudo atom) each member with a shift; each
// found one counts. mark(x) is called for every atom found.
template <class Mark>
int shift_source(const Array2<double>& table, int a, std::int32_t& count, Mark mark) {
  auto has = [&](int x) { return x >= 1 && x <= table.ubound(1) && q::shift_given(table(x, 1)); };
  if (has(a)) {
    ++count;
    mark(a);
    return a;
  }
  int g = 0;
  const int p = q::iaq.allocated() && a <= q::iaq.ubound() ? q::iaq(a) : 0;
  if (p > 0 && has(p)) {
    g = p;
    ++count;
    mark(p);
  }
  const int n = q::nqa.allocated() && a <= q::nqa.ubound() ? q::nqa(a) : 0;
  for (int k = 1; k <= n; ++k) {
    const int m = q::iqa(k, a);
    if (m > 0 && has(m)) {
      g = m;
      ++count;
      mark(m);
    }
  }
  return g;
}

bool have_list(const Array2<double>& table) {
  return table.allocated() && table.ubound(2) >= 1 && table.ubound(1) >= 1;
}

}  // namespace

void build_atoms(allatoms& atoms, const reslib_class::reslib& lib, bool& given, bool& reference,
                 std::int32_t ngroups, const Array<Str<5>>& resnums) {
  using output_class::add_int2out1;
  using output_class::add_str2out1;
  using output_class::print_outputint;
  given = false;
  reference = false;
  Array<bool> cohlist;
  spectradata::make_cohlist(cohlist);
  const int na = q::na;
  std::int32_t ncoh = 0;
  // The cohs are counted first because the array gets its final size before it is filled; a later
  // reallocation would break the twin pointers. Cohs are then numbered in ascending atom order.
  for (int a = 1; a <= na; ++a) ncoh += cohlist(a) ? 1 : 0;
  init_allcohs2(atoms, ncoh, na);
  atoms.atomref.allocate(1, na);
  atoms.atomref.fill(false);
  output_class::print_outputmes("", 2);
  output_class::print_outputmes("Read information for " + std::to_string(ncoh) +
                                    " atoms (out of " + std::to_string(na) + ")",
                                2);
  std::int32_t ngiven = 0;
  std::int32_t nref = 0;
  const bool with_given = have_list(q::shift);
  const bool with_ref = q::refcsl && have_list(q::shiftr);
  std::int32_t k = 0;
  for (int a = 1; a <= na; ++a) {
    if (!cohlist(a)) continue;
    ++k;
    const int r = q::iar(a);
    const int t = q::irlib(r);
    const std::int32_t group = t >= 1 && t <= lib.groupid.ubound() ? lib.groupid(t) : 0;
    if (group == 0) errmsg("Unknown spin type");
    const std::string resname = t >= 1 && t <= lib.resnames.ubound() ? lib.resnames(t).str() : "";
    const std::string resnum = r >= 1 && r <= resnums.ubound() ? resnums(r).str() : "";
    double mean = 999.0;
    double dev = 999.0;
    if (q::ncstat.allocated() && q::ncstat(a) >= 1) {
      mean = q::cstat(1, a);
      dev = q::cstat(2, a);
    } else {
      // Statistics of the atom itself come first, then those of its residue type. The atom's place
      // in the residue is carried over to the library: atom 104 in a residue starting at 101, with
      // library atoms starting at 41, gives 104 - 101 + 41 = 44.
      const int l = a - q::ifira(r) + q::ifirat(t);
      if (q::ncstab.allocated() && q::ncstab(l, t) >= 1) {
        mean = q::cstab(1, l, t);
        dev = q::cstab(2, l, t);
      } else {
        wrnmsg("In library no chemical shift statistics for " + trimmed(resname) + " " +
               trimmed(q::anam(a).str()) + " in residue " + trimmed(resnum));
      }
    }
    auto& c = atoms.cohs(k);
    atom_class::init_atom(c, k, a, q::iael(a), q::anam(a).str(), resname, r, t, resnum, mean, dev,
                          group, ngroups);
    atoms.atomcoh(a) = k;
    if (with_given) {
      const int g = shift_source(q::shift, a, ngiven, [](int) {});
      if (g != 0) {
        value_class::init_value(c.assfreq, q::shift(g, 1), q::dshift(g, 1));
        c.givenshift = true;
      }
    }
    if (with_ref) {
      const int h = shift_source(q::shiftr, a, nref, [&](int x) { atoms.atomref(x) = true; });
      if (h != 0) value_class::init_value(c.reffreq, q::shiftr(h, 1), c.tol);
    }
  }
  Array<int> stereoatoms;
  stereo(stereoatoms);
  // A second pass, because a heavy atom or stereo partner may have a higher number than the coh
  // that refers to it, and atomcoh is complete only after the first pass.
  for (long i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    const int a = c.atom;
    if (c.nucleus == 1 && q::iah.allocated()) {
      const int h = q::iah(a);
      const std::int32_t hc = h >= 1 && h <= na ? atoms.atomcoh(h) : 0;
      c.aux1 = hc;
      if (hc != 0) {
        auto& slots = atoms.cohs(hc).aux3;
        // Takes the first free of the three hydrogen slots of the heavy coh. When all are taken,
        // the last slot is overwritten.
        auto free = std::find(slots.begin(), slots.end(), 0);
        *(free != slots.end() ? free : slots.end() - 1) = static_cast<std::int32_t>(i);
      }
    }
    if (stereoatoms.allocated() && a <= stereoatoms.ubound() && stereoatoms(a) > 0)
      set_stereo(atoms, static_cast<std::int32_t>(i), stereoatoms(a));
  }
  // The shift-list entry map is left alone: it tells which atoms have a
  // shift, and the cohs only read shifts.
  if (ngiven > 0) {
    given = true;
    output_class::clean_out();
    add_int2out1(ngiven);
    add_str2out1("assigned frequencies found");
    print_outputint(2);
  }
  if (nref > 0) {
    reference = true;
    // used counts distinct reference entries, nref the hits. Two cohs that both take the shift of
    // one pseudo atom add 2 to nref but only 1 to used.
    std::int32_t used = 0;
    for (int a = 1; a <= na; ++a) used += atoms.atomref(a) ? 1 : 0;
    output_class::clean_out();
    add_int2out1(used);
    add_str2out1("reference frequencies could be related to");
    add_int2out1(nref);
    add_str2out1("atoms");
    print_outputint(3);
    // Counts reference shifts that no coh picked up, whether directly, through a pseudo atom or
    // through a member.
    std::int32_t nopeak = 0;
    for (int a = 1; a <= na; ++a)
      if (q::shift_given(q::shiftr(a, 1)) && !atoms.atomref(a)) ++nopeak;
    if (nopeak > 0) {
      output_class::clean_out();
      add_str2out1("No peaks for:");
      add_int2out1(nopeak);
      add_str2out1("reference frequencies");
      print_outputint(2);
    }
  }
}

// The cases follow atomic numbers, while acc is ordered H, N, C, P. Other nuclei keep the
// tolerance they had.
void set_acc(allatoms& atoms, const Array<double>& acc) {
  for (auto& c : atoms.cohs) {
    switch (c.nucleus) {
      case 1: c.tol = acc(1); break;
      case 7: c.tol = acc(2); break;
      case 6: c.tol = acc(3); break;
      case 15: c.tol = acc(4); break;
      default: break;
    }
  }
}

// Reads the given shifts again for existing cohs. Cohs without a shift in the list keep their
// assfreq; found reports whether anything was read, not whether every coh got a value.
void get_shifts(allatoms& atoms, bool& found) {
  found = false;
  std::int32_t count = 0;
  if (have_list(q::shift)) {
    for (auto& c : atoms.cohs) {
      const int g = shift_source(q::shift, c.atom, count, [](int) {});
      if (g != 0) {
        value_class::init_value(c.assfreq, q::shift(g, 1), q::dshift(g, 1));
        c.givenshift = true;
      }
    }
  }
  if (count > 0) {
    found = true;
    output_class::print_outputmes("chemical shifts for " + std::to_string(count) + " atoms found",
                                  2);
  }
}

void copy_shiftstofixfreq(allatoms& atoms) {
  for (auto& c : atoms.cohs) atom_class::copy_shifttofixfreq(c);
}

void copy_shiftstoexpfreq(allatoms& atoms, std::string_view mode, double factor) {
  for (auto& c : atoms.cohs) atom_class::copy_shifttoexpfreq(c, mode, factor);
}

// A pair is not switched back when the loop reaches the twin: after the exchange the twin holds a
// value on its own reference, for which switch_assfreq returns false.
void switch_twincoh(allatoms& atoms) {
  std::int32_t n = 0;
  for (auto& c : atoms.cohs) {
    if (!atom_class::switch_assfreq(c)) continue;
    value_class::switch_value(c.assfreq, c.twin->assfreq);
    ++n;
  }
  output_class::clean_out();
  output_class::add_str2out1("Switch ");
  output_class::add_int2out1(n);
  output_class::add_str2out1("frequencies");
  output_class::print_outputint(3);
}

void copy_shiftstoassfreq(allatoms& atoms) {
  for (auto& c : atoms.cohs) atom_class::copy_shifttoassfreq(c);
}

// The order matters: a coh without a reference first gets -2, but -1 replaces it if the coh
// matches through its twin's reference. Cohs with an unmatched reference keep their evalflag.
void check_matchassref(allatoms& atoms) {
  for (auto& c : atoms.cohs)
    if (!c.reffreq.valset) c.evalflag = -2;
  for (auto& c : atoms.cohs)
    if (atom_class::match_freqass(c)) c.evalflag = -1;
}

// Needs the same spin type. Beyond equal names, two names count as equivalent when the atom
// library maps them to the same form and the nuclei agree.
bool test_equivcoh(const allatoms& atoms, std::int32_t i, std::int32_t j) {
  const auto& a = atoms.cohs(i);
  const auto& b = atoms.cohs(j);
  if (a.spintype != b.spintype) return false;
  if (a.name.str() == b.name.str()) return true;
  return a.nucleus == b.nucleus &&
         atomlib_class::equiv(a.name.str()) == atomlib_class::equiv(b.name.str());
}

// Ids below 1 are empty entries and are skipped. Residues 12, 15 and 9 give 15 - 9 = 6; a list
// without valid ids gives 0.
std::int32_t get_seqrange(const allatoms& atoms, const Array<std::int32_t>& ids) {
  if (!ids.allocated() || ids.size() == 0) return 0;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  bool first = true;
  for (const auto id : ids) {
    if (id < 1) continue;
    const std::int32_t r = atoms.cohs(id).res;
    lo = first ? r : std::min(lo, r);
    hi = first ? r : std::max(hi, r);
    first = false;
  }
  return hi - lo;
}

}  // namespace allatoms_class

namespace assigndata_class {

// build_atoms must come first because the other steps work on its cohs. set_acc has to precede
// switch_twincoh, whose comparisons use tol, and switching makes sense only with both given and
// reference shifts.
void make_coh(assigndata& data) {
  allatoms_class::build_atoms(data.atoms, data.lib, data.haveshifts, data.haveref, data.ngroups,
                              data.seq.extnr);
  set_sequenceatoms(data);
  allatoms_class::set_acc(data.atoms, data.acc);
  set_coupledcohs(data);
  if (data.haveshifts && data.haveref) allatoms_class::switch_twincoh(data.atoms);
}

// Relies on the cohs of one residue being consecutive. For cohs with residues 5, 5, 5, 6, 6 it
// records 1 to 3 for residue 5 and 4 to 5 for residue 6; a residue split into two runs would be
// recorded twice.
void set_sequenceatoms(assigndata& data) {
  const auto& cohs = data.atoms.cohs;
  const long n = data.atoms.ncoh;
  long start = 1;
  for (long c = 1; c <= n; ++c) {
    if (c < n && cohs(c + 1).res == cohs(c).res) continue;
    const std::int32_t r = cohs(c).res;
    if (r >= 1 && data.seq.firstcoh.allocated() && r <= data.seq.firstcoh.ubound())
      sequence_class::set_atoms(data.seq, r, static_cast<std::int32_t>(start),
                                static_cast<std::int32_t>(c));
    start = c + 1;
  }
}

// Links the two delta carbons of a leucine in both directions, and only when both have a coh. It
// reads firstcoh and lastcoh, so set_sequenceatoms has to run before it.
void set_coupledcohs(assigndata& data) {
  if (!data.seq.firstcoh.allocated()) return;
  for (long r = 1; r <= data.seq.firstcoh.ubound(); ++r) {
    if (data.seq.resname(r).str() != "LEU") continue;
    std::int32_t cd1 = 0;
    std::int32_t cd2 = 0;
    for (std::int32_t c = data.seq.firstcoh(r); c >= 1 && c <= data.seq.lastcoh(r); ++c) {
      if (atom_class::match_name(data.atoms.cohs(c), "CD1")) cd1 = c;
      if (atom_class::match_name(data.atoms.cohs(c), "CD2")) cd2 = c;
    }
    if (cd1 != 0 && cd2 != 0) {
      data.atoms.cohs(cd1).coupled = cd2;
      data.atoms.cohs(cd2).coupled = cd1;
    }
  }
}

}  // namespace assigndata_class

}  // namespace quarn
