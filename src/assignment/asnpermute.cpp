// Permutation tests of the search.
#include "assignment/asnpermute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "assignment/asnassignpass.h"
#include "assignment/asncontrol.h"
#include "assignment/asncohpeaks.h"
#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlinking.h"
#include "assignment/asnreseat.h"
#include "assignment/asnscore.h"
#include "assignment/asnspectra.h"
#include "assignment/asnvalues.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"

namespace quarn::assign_class {

namespace pl = peaklist_class;

// The spectrum list (one entry: spectrum id 6) whose expected peaks of the
// permuted cohs are watched.
const Array<std::int32_t> speclist = [] {
  Array<std::int32_t> a(1, 1);
  a(1) = 6;
  return a;
}();

namespace {

// The results kept per permutation.
struct Result {
  bool correct = false;   // every permuted coh agrees with its reference
  double fsum = 0.0;      // sum of frequency terms
  double resscore = 0.0;  // score of the residue
  double nwatched = 0.0;  // watched expected peaks with a measured peak
  double twindiff = 0.0;  // frequency differences to the stereo partners
  std::int32_t nagree = 0;  // cohs that agree with their reference
  std::int32_t nfreq = 0;   // permuted cohs that found a peak (have a frequency)
};

// Puts the active expected peaks of the non-zero cohs of row j into the
// watched list: those of the watched spectrum for every coh, all of them
// for the last coh of the row.
void watch_row(assigndata_class::assigndata& data, const Array2<std::int32_t>& cohs, long j,
               pl::peaklist& watched) {
  std::int32_t last = 0;
  for (long k = 1; k <= 3; ++k) {
    const std::int32_t c = cohs(j, k);
    if (c == 0) continue;
    assigndata_class::get_peaksofcoh(data, data.atoms.cohs(c), watched, &speclist);
    last = c;
  }
  if (last != 0) assigndata_class::get_peaksofcoh(data, data.atoms.cohs(last), watched);
}

// Fills the coh and frequency tables for residue r; false when an atom of
// the residue is missing or has neither a position nor a given frequency.
bool fill_tables(assigndata_class::assigndata& data, std::int32_t r, const Array<Str<5>>& names,
                 Array2<std::int32_t>& cohs, Array2<double>& freqs, pl::peaklist& watched) {
  const long n = names.size();
  cohs.fill(0);
  freqs.fill(0.0);
  pl::del_peaklist(watched);
  std::int32_t first = 0;
  std::int32_t last = -1;
  sequence_class::get_atomsres(data.seq, r, first, last);
  for (std::int32_t c = first; c <= last; ++c) {
    const auto& coh = data.atoms.cohs(c);
    for (long j = 1; j <= n; ++j) {
      if (trimr(names(j).str()) != trimr(coh.name.str())) continue;
      if (coh.state != 1 && !value_class::isset(coh.assfreq)) return false;
      cohs(j, 1) = c;
      cohs(j, 2) = coh.aux3[0];
      cohs(j, 3) = coh.aux3[1];
      // A coh without positions passes on its given frequency, and one
      // without either passes on none.
      for (long k = 1; k <= 3; ++k) {
        if (cohs(j, k) == 0) continue;
        const auto& x = data.atoms.cohs(cohs(j, k));
        freqs(j, k) = x.measfreq == no_freq && value_class::isset(x.assfreq) ? x.assfreq.val : x.measfreq;
      }
      watch_row(data, cohs, j, watched);
    }
  }
  // An atom without a coh in this residue would receive 0 ppm.
  for (long j = 1; j <= n; ++j)
    if (cohs(j, 1) == 0) return false;
  return true;
}

// Scores permutation perm just applied.
Result score_permutation(assigndata_class::assigndata& data, std::int32_t r,
                         const Array2<std::int32_t>& cohs, long n, pl::peaklist& watched) {
  Result res;
  res.resscore = data.seq.resscore(r);
  res.correct = true;
  for (long j = 1; j <= n; ++j) {
    for (long k = 1; k <= 3; ++k) {
      const std::int32_t c = cohs(j, k);
      if (c == 0) continue;
      const auto& coh = data.atoms.cohs(c);
      const bool agree = atom_class::match_freqass(coh);
      res.correct = res.correct && agree;
      if (data.haveref && agree) ++res.nagree;
      res.fsum += coh.fterm;
      if (coh.measfreq != no_freq) ++res.nfreq;
      if (k == 1 && coh.twinid != 0)
        res.twindiff += std::abs(coh.measfreq - data.atoms.cohs(coh.twinid).measfreq);
    }
  }
  std::int32_t id = 0;
  for (pl::tour(watched), pl::see_next(watched, id); id != 0; pl::see_next(watched, id))
    if (data.exps.exppeaks(id).asspeak != 0) res.nwatched += 1.0;
  return res;
}

// The assignment before a residue is tested: the given frequency of every
// coh and the placement of every expected peak.
struct Before {
  std::vector<value_class::value> given;
  struct Placement {
    std::int32_t state = 2;
    std::int32_t asspeak = 0;
    std::int32_t nsetaside = 0;
  };
  std::vector<Placement> peaks;
};

void remember(const assigndata_class::assigndata& data, Before& b) {
  b.given.clear();
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) b.given.push_back(data.atoms.cohs(c).assfreq);
  b.peaks.clear();
  for (std::int32_t id = 1; id <= data.exps.npeaks; ++id) {
    const auto& e = data.exps.exppeaks(id);
    b.peaks.push_back({e.state, e.asspeak, e.nsetaside});
  }
}

// Gives the cohs their given frequencies of before, except the cohs of the
// coh table when keep_table is set.
void restore_given(assigndata_class::assigndata& data, const Before& b, const Array2<std::int32_t>& cohs,
                   bool keep_table) {
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) {
    bool in_table = false;
    for (long j = 1; j <= cohs.extent(1) && keep_table && !in_table; ++j)
      for (long k = 1; k <= 3 && !in_table; ++k) in_table = cohs(j, k) == c;
    if (!in_table) data.atoms.cohs(c).assfreq = b.given[static_cast<std::size_t>(c - 1)];
  }
}

// Puts every expected peak back on the measured peak it had before (or
// back to unassigned or set aside), so that the assignment and the shifts
// are those from before the test.
void restore_placements(assign& a, const Before& b) {
  auto& data = *a.data;
  std::vector<std::int32_t> moved;
  for (std::int32_t id = 1; id <= data.exps.npeaks; ++id) {
    auto& e = data.exps.exppeaks(id);
    const auto& was = b.peaks[static_cast<std::size_t>(id - 1)];
    if (e.state == was.state && e.asspeak == was.asspeak) continue;
    reset_peakass(a, e);
    moved.push_back(id);
  }
  for (const std::int32_t id : moved) {
    auto& e = data.exps.exppeaks(id);
    const auto& was = b.peaks[static_cast<std::size_t>(id - 1)];
    if (was.state == 1 && was.asspeak != 0) set_peakass(a, e, was.asspeak);
    e.state = was.state;
  }
  for (std::int32_t id = 1; id <= data.exps.npeaks; ++id)
    data.exps.exppeaks(id).nsetaside = b.peaks[static_cast<std::size_t>(id - 1)].nsetaside;
}

}  // namespace

void get_closepeak(assign& a, const exppeak_class::exppeak& e, std::int32_t& p) {
  p = 0;
  auto& data = *a.data;
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    if (c.state != 1 && !value_class::isset(c.assfreq)) return;
  }
  Array2<double> box(std::max(e.nrdim, 0), 2);
  Array<double> centre(1, std::max(e.nrdim, 0));
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const auto& c = data.atoms.cohs(e.cohs(d));
    const bool given = value_class::isset(c.assfreq);
    centre(d) = given ? c.assfreq.val : c.measfreq;
    const double half = given ? c.assfreq.dev : c.tol;
    box(d, 1) = centre(d) - half;
    box(d, 2) = centre(d) + half;
  }
  const auto& s = data.spec(e.specid);
  if (s.npeaks < 1) return;
  spec_class::search_closesttree(s, box, centre, p);
}

void fill_ass(assign& a) {
  auto& data = *a.data;
  while (pl::get_size2(a.toassign) > 0) {
    std::int32_t id = 0;
    pl::dequeue(a.toassign, id);
    if (id == 0) break;
    auto& e = data.exps.exppeaks(id);
    if (e.state != 2) continue;
    std::int32_t p = 0;
    get_closepeak(a, e, p);
    if (p != 0) {
      set_peakass(a, e, p);
    } else {
      reject_peakass(a, e);
    }
  }
}

void set_permutation(assign& a, const Array2<std::int32_t>& cohs, const Array2<double>& freqs,
                     const Array<std::int32_t>& perm) {
  auto& data = *a.data;
  const long n = perm.size();
  for (long i = 1; i <= n; ++i)
    for (long k = 1; k <= 3; ++k)
      if (cohs(i, k) != 0) reset_coh(a, cohs(i, k));
  double score = 0.0;
  score_class::score_ass(data, score);
  for (long i = 1; i <= n; ++i)
    for (long k = 1; k <= 3; ++k)
      if (cohs(i, k) != 0 && freqs(perm(i), k) != no_freq) set_cohassfreq(a, cohs(i, k), freqs(perm(i), k));
  fill_ass(a);
}

void permute_atoms(assign& a, std::int32_t restype, const Array<Str<5>>& names, std::int32_t mode) {
  auto& data = *a.data;
  const long n = names.allocated() ? names.size() : 0;
  if (n < 1 || n > max_permute_atoms) return;
  output_class::print_outputint(1);
  Array2<std::int32_t> cohs(n, 3);
  Array2<double> freqs(n, 3);
  Array<std::int32_t> perm(1, n);
  Array<std::int32_t> best(1, n);
  pl::peaklist watched;
  for (std::int32_t r = 1; r <= data.seq.nres; ++r) {
    if (data.seq.irlib(r) != restype) continue;
    if (!fill_tables(data, r, names, cohs, freqs, watched)) continue;
    // The neighbours of the tested cohs hold their frequencies while the
    // expected peaks are re-placed: a neighbour whose only assigned
    // expected peak is released would otherwise have no frequency left,
    // and the peak could not be placed again.
    Before before;
    remember(data, before);
    for (long j = 1; j <= n; ++j)
      for (long k = 1; k <= 3; ++k)
        if (cohs(j, k) != 0) keep_neighfreqs(a, cohs(j, k));
    Result first;
    Result kept;
    std::int32_t mbest = 0;
    bool flag = true;
    for (std::int32_t m = 1;; ++m) {
      math_class::get_permutation(perm, flag);
      if (m > 1 && flag) break;
      set_permutation(a, cohs, freqs, perm);
      double score = 0.0;
      score_class::score_ass(data, score);
      const Result res = score_permutation(data, r, cohs, n, watched);
      if (m == 1) first = res;
      // A coh left without any peak has no frequency term at all (0), which
      // would beat the negative term of a fitting but unusual shift: the
      // frequency mode first asks that as many cohs as possible keep a peak.
      const bool better =
          m == 1 || (mode == 2 ? res.twindiff < kept.twindiff
                               : res.nfreq > kept.nfreq || (res.nfreq == kept.nfreq && res.fsum > kept.fsum));
      if (better) {
        kept = res;
        mbest = m;
        best = perm;
      }
      score_class::score_ass(data, score);
    }
    output_class::add_str2out1(data.seq.resname(r).str());
    output_class::add_int2out1(r);
    if (mbest == 1) {
      // Keeping is keeping: the nearest peaks of the residue's own
      // frequencies need not be the peaks the search chose, so the
      // assignment from before the test is put back as it was.
      restore_placements(a, before);
      restore_given(data, before, cohs, false);
      double score = 0.0;
      score_class::score_ass(data, score);
      output_class::add_str2out1("keep");
    } else {
      set_permutation(a, cohs, freqs, best);
      restore_given(data, before, cohs, true);
      output_class::add_str2out1("permute");
      if (data.haveref) {
        output_class::add_int2out1(first.nagree);
        output_class::add_str2out1("->");
        output_class::add_int2out1(kept.nagree);
        output_class::add_real2out1(first.nwatched);
        output_class::add_str2out1("->");
        output_class::add_real2out1(kept.nwatched);
      }
    }
    output_class::print_outputint(1);
  }
  pl::del_peaklist(watched);
}

namespace {

// The leucine test: three carbon-proton pairs whose frequencies are
// permuted as pairs.
constexpr std::array<const char*, 6> kLeuNames = {"CG", "CD1", "CD2", "HG", "QD1", "QD2"};

// Pair o (1..3) is (cohs[o-1], cohs[o+2]). Releases the six cohs, gives
// the pair at position perm(o) the frequencies pair o had before the test
// and places the released expected peaks on their nearest measured peaks.
void apply_leu(assign& a, const std::array<std::int32_t, 6>& cohs, const std::array<double, 6>& freqs,
               const Array<std::int32_t>& perm) {
  for (const std::int32_t c : cohs) reset_coh(a, c);
  for (long o = 1; o <= 3; ++o) {
    const auto to = static_cast<std::size_t>(perm(o) - 1);
    const auto from = static_cast<std::size_t>(o - 1);
    set_cohassfreq(a, cohs[to], freqs[from]);
    set_cohassfreq(a, cohs[to + 3], freqs[from + 3]);
  }
  fill_ass(a);
}

}  // namespace

void permute_leu(assign& a, std::ostream& out) {
  auto& data = *a.data;
  auto& cohs = data.atoms.cohs;
  for (std::int32_t r = 1; r <= data.seq.nres; ++r) {
    if (trimr(data.seq.resname(r).str()) != "LEU") continue;
    std::array<std::int32_t, 6> ids{};
    std::int32_t first = 0;
    std::int32_t last = -1;
    sequence_class::get_atomsres(data.seq, r, first, last);
    for (std::int32_t c = first; c <= last; ++c)
      for (std::size_t k = 0; k < kLeuNames.size(); ++k)
        if (atom_class::match_name(cohs(c), kLeuNames[k])) ids[k] = c;
    // A residue with a missing atom, or one without a frequency, is not
    // tested (it would pass on 999.0 as a frequency).
    std::array<double, 6> freqs{};
    bool usable = true;
    for (std::size_t k = 0; k < ids.size() && usable; ++k) {
      if (ids[k] == 0) {
        usable = false;
        break;
      }
      const auto& c = cohs(ids[k]);
      if (c.state == 1)
        freqs[k] = c.measfreq;
      else if (value_class::isset(c.assfreq))
        freqs[k] = c.assfreq.val;
      else
        usable = false;
    }
    if (!usable) continue;
    out << " LEU " << fmt_i(r, 0) << '\n';
    pl::peaklist watched;
    pl::peaklist watched2;
    pl::init_peaklist(watched);
    pl::init_peaklist(watched2);
    assigndata_class::find_differingpeaks(data, ids[3], ids[4], watched, watched2);
    assigndata_class::find_differingpeaks(data, ids[3], ids[5], watched, watched2);
    out << " atoms ";
    for (const std::int32_t c : ids) out << ' ' << fmt_i(c, 0);
    out << '\n';
    for (std::size_t k = 0; k < 3; ++k) out << ' ' << kLeuNames[k] << ' ' << shortest(cohs(ids[k]).reffreq.val, 6) << '\n';

    Array<std::int32_t> perm(1, 3);
    std::vector<std::array<std::int32_t, 3>> perms;
    std::int32_t bestres = 0, bestfreq = 0, bestass = 0;
    double maxres = 0.0, maxfreq = 0.0;
    std::int32_t maxass = 0;
    std::vector<bool> correct;
    std::int32_t correct1 = 0, correct2 = 0;
    bool flag = true;
    for (std::int32_t m = 1;; ++m) {
      math_class::get_permutation(perm, flag);
      if (m > 1 && flag) break;
      perms.push_back({perm(1), perm(2), perm(3)});
      apply_leu(a, ids, freqs, perm);
      out << '\n' << ' ' << fmt_i(m, 0) << " perm " << fmt_i(perm(1), 0) << ' ' << fmt_i(perm(2), 0) << ' '
          << fmt_i(perm(3), 0) << '\n';
      // The frequency terms are those of this permutation: scored first.
      double score = 0.0;
      score_class::score_ass(data, score);
      double fsum = 0.0;
      bool ok = true;
      for (std::size_t k = 0; k < 3; ++k) {
        fsum += cohs(ids[k]).fterm;
        ok = ok && atom_class::match_freqass(cohs(ids[k]));
      }
      std::int32_t nagree = 0;
      for (const auto* list : {&watched, &watched2}) {
        for (std::int32_t k = 1; k <= pl::get_size2(*list); ++k) {
          const std::int32_t id = pl::see_id(*list, k);
          const auto& e = data.exps.exppeaks(id);
          const bool agree = e.state == 1 && exppeak_class::cohs_match(e, data.atoms) == e.nrdim;
          if (agree) ++nagree;
          out << ' ' << fmt_i(id, 0) << ' ' << (agree ? 'T' : 'F') << '\n';
        }
      }
      const double res = data.seq.resscore(r);
      out << "Score " << fmt_f(res, 8, 3) << fmt_f(fsum, 8, 3) << '\n';
      if (ok) {
        out << " CORRECT\n";
        if (correct1 == 0)
          correct1 = m;
        else if (correct2 == 0)
          correct2 = m;
      }
      correct.push_back(ok);
      if (m == 1 || res > maxres) {
        maxres = res;
        bestres = m;
      }
      if (m == 1 || fsum > maxfreq) {
        maxfreq = fsum;
        bestfreq = m;
      }
      if (m == 1 || nagree > maxass) {
        maxass = nagree;
        bestass = m;
      }
    }
    const auto& pbest = perms[static_cast<std::size_t>(bestres - 1)];
    out << " max in  " << fmt_i(pbest[0], 0) << ' ' << fmt_i(pbest[1], 0) << ' ' << fmt_i(pbest[2], 0) << '\n';
    if (bestres == correct1 || bestres == correct2) out << " *** Inf correct\n";
    if (correct[static_cast<std::size_t>(bestfreq - 1)]) out << " *** freq correct\n";
    if (correct[static_cast<std::size_t>(bestass - 1)]) out << " *** ass correct\n";
    // The residue gets its own frequencies back.
    Array<std::int32_t> identity(1, 3);
    for (long o = 1; o <= 3; ++o) identity(o) = static_cast<std::int32_t>(o);
    apply_leu(a, ids, freqs, identity);
    double score = 0.0;
    score_class::score_ass(data, score);
    pl::del_peaklist(watched);
    pl::del_peaklist(watched2);
  }
}

}  // namespace quarn::assign_class

namespace quarn::assigncs {

void asn_permutation(std::string_view residue, std::string_view atoms, std::string_view attribute) {
  const std::string type(trimr(std::string(residue.substr(0, std::min<std::size_t>(5, residue.size())))));
  Array<Str<5>> names;
  string_class::split(atoms, ',', names);
  const long n = names.allocated() ? names.size() : 0;
  // "atoms=" splits into one blank name: no atoms either.
  if (n < 1 || (n == 1 && trimr(names(1).str()).empty())) {
    errmsg("No atoms given for permutation.");
    return;
  }
  if (n > assign_class::max_permute_atoms) {
    errmsg("Too many atoms for permutation: at most " +
           std::to_string(assign_class::max_permute_atoms) + ".");
    return;
  }
  // Before initdata (or after clean) there is no sequence to search, and
  // every residue type would be reported missing from it.
  if (callstatus < 2) {
    errmsg("initdata has not been called");
    return;
  }
  const auto& seq = data.seq;
  const int r0 = seq.resname.allocated() ? string_class::find_index(seq.resname, type) : 0;
  if (r0 == 0) {
    wrnmsg("Residue type " + type + " not in sequence.");
    return;
  }
  const std::int32_t restype = seq.irlib(r0);
  // Every name must be an atom of some residue of the type.
  for (long j = 1; j <= n; ++j) {
    bool found = false;
    for (std::int32_t r = 1; r <= seq.nres && !found; ++r) {
      if (seq.irlib(r) != restype) continue;
      std::int32_t first = 0;
      std::int32_t last = -1;
      sequence_class::get_atomsres(seq, r, first, last);
      for (std::int32_t c = first; c <= last && !found; ++c)
        found = atom_class::match_name(data.atoms.cohs(c), names(j).str());
    }
    if (!found) {
      errmsg("Atom " + std::string(trimr(names(j).str())) + " not in residue type " + type + ".");
      return;
    }
  }
  asn_permute_resatoms(restype, names, trimr(attribute) == "neighbour" ? 2 : 1);
}

void asn_permute_resatoms(std::int32_t restype, const Array<Str<5>>& names, std::int32_t mode) {
  assign_class::assign a;
  assign_class::init_assign(a, data);
  assign_class::permute_atoms(a, restype, names, mode);
  assign_class::del_assign(a);
}

}  // namespace quarn::assigncs
