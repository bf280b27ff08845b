// Simulated and joined peak lists of a validation, the matching of the
// simulated with the picked list, and the overlay of two peak lists.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "analysis/validate.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/spectrum_type.h"
#include "peaks/expected_peaks.h"
#include "peaks/peak_match.h"
#include "peaks/peaks_command.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "spectra/validation_peaks.h"
#include "support/allocation.h"
#include "support/sorting.h"

namespace quarn::spectrum_paraphernalia {

namespace su = spectrum_util;
namespace q = quarndata;

namespace {

// Creates the simulated peak list of a spectrum, matches it with the picked list and joins both
// into one peak set. simulate_peaks_outside_waterline provides the list, the entry numbers and the
// axis mapping; peaklist_matching turns the output of overlay_peaklists into match lists per
// picked peak; get_joined_peaklist builds the records from these. The results pass through
// su::public_spectra, so the order matters. Matching also relies on n_simulated and an allocated
// sim_flag, which the simulation step does not set. In the joined set the np picked peaks come
// first and simulated entry m has number np + m.
constexpr const char* kSource = "spectrum_paraphernalia";

// "peaks delete <selection>".
void delete_peaks(const std::string& selection) {
  Array<Str<200>> par(2);
  par(1) = "delete";
  par(2) = selection;
  int np = 2;
  quarn::peaks(par, np);
}

}  // namespace

// Converts a ppm position, one value per axis, into a grid index folded into the extents of the
// spectrum, so that a position outside the spectral window still finds its aliased point.
std::array<std::int32_t, 4> folded_grid_index(int s, const Array<double>& pos) {
  const int n = su::spectrum_ndim(s);
  Array<su::Axis> axes(n);
  for (int a = 1; a <= n; ++a) axes(a) = su::axis(s, a);
  std::array<std::int32_t, 4> index = su::index_from_coordinates(pos, axes);
  const std::array<long, 4> ext = su::grid_extents(s);
  std::array<std::int32_t, 4> upper{}, lower{1, 1, 1, 1};
  // Unused dimensions get the range 1 to 1: a 1024 x 512 plane has the upper limits 1024, 512, 1,
  // 1.
  for (std::size_t a = 0; a < 4; ++a) upper[a] = static_cast<std::int32_t>(std::max(ext[a], 1L));
  su::fold_indices(upper, lower, index, su::public_spectra.basis(s).not_same_side);
  return index;
}

// Expects an index within the extents, as folded_grid_index delivers it; a spectrum without grid
// data reads as 0.
double grid_value(int s, const std::array<std::int32_t, 4>& g) {
  const Array4<float>& grid = su::public_spectra.intensity(s).points;
  if (!grid.allocated()) return 0.0;
  return static_cast<double>(grid(g[0], g[1], g[2], g[3]));
}

// Replaces the peak set of spectrum s by `count` empty records. Growing the list moves its
// elements to new storage, so references into all_peaks taken before the call must not be used
// afterwards.
void fresh_peak_set(int s, int count) {
  Array<su::PeakSet>& list = su::public_spectra.all_peaks;
  const long want = std::max<long>(s, su::nspectra());
  if (!list.allocated() || list.size() < want) {
    Array<su::PeakSet> grown;
    detail::alo_guard(kSource, __LINE__, [&] { grown.allocate(want); });
    // The sets of the other spectra are carried over; only that of s is reset below.
    for (long e = 1; e <= (list.allocated() ? list.size() : 0); ++e) grown(e) = std::move(list(e));
    list.swap(grown);
  }
  su::PeakSet& set = list(s);
  set = su::PeakSet();
  const int ndim = su::spectrum_ndim(s);
  detail::alo_guard(kSource, __LINE__, [&] {
    set.peak.allocate(std::max(count, 0));
    for (su::PeakRecord& p : set.peak) {
      p.ppm.allocate(ndim);
      // Marks a coordinate that has not been set.
      p.ppm.fill(-999.0);
    }
  });
  set.npeak = std::max(count, 0);
}

// Generates the expected peaks for the spectrum type, loads them as a new central list, prunes it
// and collects the remaining entries outside the waterline. On an error it returns early, with
// `entries` unallocated if that happens before the collection step.
void simulate_peaks_outside_waterline(int first, int s, int& nsim, std::array<std::int32_t, 8>& dims,
                                      std::string_view atoms, Array<std::int32_t>& entries) {
  if (entries.allocated()) entries.deallocate();
  nsim = 0;
  su::Basis& basis = su::public_spectra.basis(s);
  const std::string type_text(trimr(basis.format.str()));
  int ispec = -1;
  std::array<int, 8> iel{}, iperm{};
  pikspc(type_text, ispec, std::span<int>(iel), std::span<int>(iperm));
  if (ispec < 1) {
    errmsg("Spectrum type could not be determined");
    return;
  }
  const int ndim = su::spectrum_ndim(s);
  dims.fill(0);
  // dims maps a spectrum axis to its ppm column in the peak list; the 0 entries stand for axes the
  // spectrum does not have.
  for (int d = 1; d <= ndim; ++d) dims[static_cast<std::size_t>(d - 1)] = iperm[static_cast<std::size_t>(d - 1)];
  // Overwrites the cutoff in the basis, which serves the simulation here and the scoring in
  // compare_structure_to_dist_from_spectrum later.
  basis.dist_cutoff = 4.5;
  const std::string tname = type_text.substr(0, type_text.find(' '));
  Array<Str<1000>> args(1, 1);
  int nargs = 0;
  if (!trimr(atoms).empty()) {
    args(1) = "C=" + std::string(trimr(atoms));
    nargs = 1;
  }
  spectradata::expmak(args, nargs, tname, "", "", -1.0, basis.dist_cutoff, -1.0, q::nsstr, true, false);
  if (haverr()) return;
  // A copy that adds nothing need not raise an error, so the peak count before and after decides
  // whether a list was created.
  const int before = q::npeaks;
  spectradata::expcop(tname, tname + ".peaks", true);
  if (haverr()) return;
  if (q::npeaks <= before) {
    errmsg("No simulated peaks for spectrum type " + strq(tname) + ".");
    return;
  }
  su::Intensity& in = su::public_spectra.intensity(s);
  // The new list stands at the end of the central arrays, so its last peak gives the list number.
  in.sim_list = q::ipkl(q::npeaks);
  // List and dimension numbers are written in full: a list number of 10 or
  // more must not turn into a selection of every list.
  const std::string list = std::to_string(in.sim_list);
  // Removes peaks with an unknown shift, one dimension at a time, for example "**
  // ppm2=999.0..1000.0 list=12". All deletions must come before the entries are collected, since
  // those are positions in the central arrays.
  for (int d = 1; d <= ndim; ++d) {
    delete_peaks("** ppm" + std::to_string(d) + "=999.0..1000.0 list=" + list);
    if (haverr()) return;
  }
  delete_peaks("Q*,* list=" + list);
  if (haverr()) return;
  Array<std::int32_t> dmap(8);
  for (int d = 1; d <= 8; ++d) dmap(d) = dims[static_cast<std::size_t>(d - 1)];
  su::get_peaks_outside_waterline(entries, 0, s, dmap, nsim, first - 1);
  if (haverr()) return;
  if (in.sim_pos.allocated()) in.sim_pos.deallocate();
  detail::alo_guard(kSource, __LINE__, [&] { in.sim_pos.allocate(ndim, std::max(nsim, 0)); });
  // Column m of sim_pos belongs to entries(m), with the list's ppm columns brought into the axis
  // order of the spectrum.
  for (int m = 1; m <= nsim; ++m)
    for (int d = 1; d <= ndim; ++d) in.sim_pos(d, m) = q::ppm(dims[static_cast<std::size_t>(d - 1)], entries(m));
}

// Runs the peak matching command on the two named lists and copies its global results, which a
// later run may replace. `matched` stays unallocated if there is no result, while `values` is
// allocated even when empty.
void overlay_peaklists(const Array<Str<1000>>& names, Array<std::int32_t>& matched, Array<float>& values, int s) {
  if (matched.allocated()) matched.deallocate();
  if (values.allocated()) values.deallocate();
  // The dimension labels of the format text name the peak-list dimensions;
  // the axis (nucleus) names of the file do not.
  std::string dims;
  const int n = su::spectrum_ndim(s);
  for (int a = 1; a <= n; ++a) {
    if (a > 1) dims += '+';
    dims += std::string(trimr(su::axis(s, a).label.str()));
  }
  // Labels HN and N give "HN+N,HN+N", the same dimensions for both lists; a single label still
  // gets its "+".
  if (n == 1) dims += '+';
  dims = dims + "," + dims;
  Array<Str<1000>> opt(3);
  opt(1) = fit("dimensions=" + dims, 200);
  opt(2) = fit("peaks=" + std::string(trimr(names(1).str())) + "," + std::string(trimr(names(2).str())), 200);
  opt(3) = "maxpeaks=30000";
  int nopt = 3;
  peakmatch::pmatch(opt, nopt);
  if (peakmatch::peaknums_maxmatch.allocated()) {
    detail::alo_guard(kSource, __LINE__, [&] { matched.allocate(peakmatch::peaknums_maxmatch.size()); });
    for (long i = 1; i <= matched.size(); ++i) matched(i) = peakmatch::peaknums_maxmatch(i);
  }
  const long nv = peakmatch::values_maxmatch.allocated() ? peakmatch::values_maxmatch.size() : 0;
  detail::alo_guard(kSource, __LINE__, [&] { values.allocate(nv); });
  for (long i = 1; i <= nv; ++i) values(i) = static_cast<float>(peakmatch::values_maxmatch(i));
}

// On return match(m) holds the central number of the picked peak matched to simulated entry m, or
// 0, and `matched` holds the picked peaks with at least one match, numbered from 1 in ascending
// order.
void peaklist_matching(int s, Array<std::int32_t>& matched, Array<std::int32_t>& match,
                       const std::array<std::int32_t, 8>& dims) {
  if (matched.allocated()) matched.deallocate();
  if (match.allocated()) match.deallocate();
  su::Intensity& in = su::public_spectra.intensity(s);
  Array<Str<1000>> names(2);
  names(1) = q::pklnam(in.sim_list).str();
  names(2) = q::pklnam(in.peak_list).str();
  Array<float> values;
  overlay_peaklists(names, match, values, s);
  const int ns = std::max(in.n_simulated, 0), np = std::max(in.npeaks, 0);
  // The first list's entries are numbered from 1 in the order of the
  // central peak arrays: entry m of the simulated list is its m-th.
  std::array<std::int32_t, 2> simb{0, -1}, pickb{0, -1};
  su::get_peaklist_bounds(simb, in.sim_list);
  su::get_peaklist_bounds(pickb, in.peak_list);
  // The results are buffered because `match` is reallocated to exactly ns elements; entries the
  // matching did not cover become 0, meaning no match.
  Array<std::int32_t> m2e(std::max(ns, 1));
  Array<float> mval(std::max(ns, 1));
  for (int m = 1; m <= ns; ++m) {
    const long i = m;
    m2e(m) = match.allocated() && i <= match.size() ? match(i) : 0;
    mval(m) = values.allocated() && i <= values.size() ? values(i) : 0.0f;
  }
  detail::alo_guard(kSource, __LINE__, [&] { match.allocate(std::max(ns, 0)); });
  for (int m = 1; m <= ns; ++m) match(m) = m2e(m);
  const int ndim = su::spectrum_ndim(s);
  for (int m = 1; m <= ns; ++m)
    for (int d = 1; d <= ndim; ++d) in.sim_pos(d, m) = q::ppm(dims[static_cast<std::size_t>(d - 1)], simb[0] + m - 1);
  // n_a counts simulated entries without a match, n_b below counts picked peaks without one.
  in.n_a = 0;
  for (int m = 1; m <= ns; ++m)
    if (match(m) == 0) ++in.n_a;
  in.sim_flag.fill(false);
  std::vector<std::vector<int>> lists(static_cast<std::size_t>(np) + 1);
  std::vector<std::vector<double>> vals(static_cast<std::size_t>(np) + 1);
  for (int m = 1; m <= ns; ++m) {
    if (match(m) == 0) continue;
    // Turns a central number into one within the picked list: with a first entry of 101, match 105
    // is peak 5. Numbers outside the list are skipped, which also protects the vectors indexed by
    // pk.
    const int pk = match(m) - pickb[0] + 1;
    if (pk < 1 || pk > np) continue;
    lists[static_cast<std::size_t>(pk)].push_back(m);
    vals[static_cast<std::size_t>(pk)].push_back(static_cast<double>(mval(m)));
  }
  in.n_b = 0;
  for (int p = 1; p <= np; ++p)
    if (lists[static_cast<std::size_t>(p)].empty()) ++in.n_b;
  detail::alo_guard(kSource, __LINE__, [&] { in.list_b.allocate(in.n_b); });
  // As many places per picked peak as its longest match list needs.
  std::size_t places = 1;
  for (const std::vector<int>& l : lists) places = std::max(places, l.size());
  detail::alo_guard(kSource, __LINE__, [&] { in.peak_match.allocate(np, static_cast<long>(places)); });
  // -999 marks a free place: a peak with two matches in a table of four places keeps -999 in the
  // last two.
  in.peak_match.fill(-999);
  std::vector<int> out;
  for (int p = 1; p <= np; ++p) {
    std::vector<int>& l = lists[static_cast<std::size_t>(p)];
    std::vector<double>& v = vals[static_cast<std::size_t>(p)];
    if (l.empty()) continue;
    std::vector<int> perm(l.size());
    // Sorting reorders the values, and perm tells where each one stood, counted from 1. The
    // simulated entries are stored in that order, and the first place matters most:
    // get_joined_peaklist takes the atoms of the peak from it.
    rsort(v.data(), perm.data(), static_cast<int>(l.size()), 0);
    for (std::size_t k = 0; k < l.size(); ++k) {
      const int m = l[static_cast<std::size_t>(perm[k] - 1)];
      in.peak_match(p, static_cast<int>(k) + 1) = m;
      in.sim_flag(m) = true;
    }
    out.push_back(p);
  }
  detail::alo_guard(kSource, __LINE__, [&] { matched.allocate(static_cast<long>(out.size())); });
  for (std::size_t k = 0; k < out.size(); ++k) matched(static_cast<long>(k) + 1) = out[k];
}

// Builds a new peak set from both lists. The grid indices, picked intensities and match table must
// be ready, and `entries` must still point to the simulated peaks in the central arrays.
void get_joined_peaklist(int s, const std::array<std::int32_t, 2>& picked, const Array<std::int32_t>& entries,
                         Array<std::int32_t>& corr, const Array<std::int32_t>& match,
                         const std::array<std::int32_t, 8>& dims) {
  su::Intensity& in = su::public_spectra.intensity(s);
  const int np = std::max(in.npeaks, 0), ns = std::max(in.n_simulated, 0);
  corr.fill(-999);
  int with_match = 0, sim_free = 0;
  const int places = static_cast<int>(in.peak_match.allocated() ? in.peak_match.extent(2) : 0);
  for (int p = 1; p <= np; ++p)
    if (places >= 1 && in.peak_match(p, 1) != -999) ++with_match;
  for (int m = 1; m <= ns; ++m)
    if (!in.sim_flag(m)) ++sim_free;
  // Must precede the reference below, as it may move the storage of all peak sets.
  fresh_peak_set(s, np + ns);
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  set.n_measured = np;
  set.n_simulated = ns;
  set.npeak = np + ns;
  set.n_matched = with_match;
  set.n_unflagged = sim_free;
  set.n_b = in.n_b;
  const int ndim = su::spectrum_ndim(s);
  const su::RandomRef* ref = s <= su::public_random.size() ? &su::public_random(s) : nullptr;
  // Without a reference na is 0, so pair_ok rejects every pair and `ref` is not dereferenced in
  // the conditions that follow it.
  const long na = ref ? ref->pair_peak.extent(1) : 0;
  const auto pair_ok = [na](int a, int b) { return a >= 1 && b >= 1 && a <= na && b <= na; };
  for (int i = 1; i <= np; ++i) {
    su::PeakRecord& p = set.peak(i);
    p.measured = true;
    for (int d = 1; d <= ndim; ++d) p.ppm(d) = q::ppm(dims[static_cast<std::size_t>(d - 1)], picked[0] + i - 1);
    for (int a = 1; a <= 4; ++a) p.grid_pos[static_cast<std::size_t>(a - 1)] = in.peak_grid(a, i);
    p.intensity = in.peak_val(i);
    p.atom1 = 0;
    p.atom2 = 0;
    int nm = 0;
    for (int k = 1; k <= places; ++k)
      if (in.peak_match(i, k) != -999) ++nm;
    p.n_matches = nm;
    // An unmatched picked peak that is flagged unmatched in the reference too is left out of the
    // score; for a matched peak the pair test further down replaces this value.
    p.counted = !(ref && i <= ref->unmatched.size() && ref->unmatched(i));
    if (nm >= 1) {
      const int e = entries(in.peak_match(i, 1));
      p.atom1 = q::ipa(1, e);
      p.atom2 = q::ipa(2, e);
      detail::alo_guard(kSource, __LINE__, [&] { p.matches.allocate(nm); });
      // Matches are stored as joined numbers: with 50 picked peaks, simulated entry 3 becomes 53.
      for (int k = 1; k <= nm; ++k) p.matches(k) = np + in.peak_match(i, k);
      p.counted = !(pair_ok(p.atom1, p.atom2) && ref->pair_peak(p.atom1, p.atom2) == i);
    }
  }
  // Runs after the picked records are complete, because the partner's match list is consulted
  // here.
  for (int m = 1; m <= ns; ++m) {
    const int k = np + m;
    corr(m) = k;
    su::PeakRecord& p = set.peak(k);
    Array<double> pos(ndim);
    for (int d = 1; d <= ndim; ++d) pos(d) = in.sim_pos(d, m);
    p.grid_pos = folded_grid_index(s, pos);
    p.predicted = true;
    for (int d = 1; d <= ndim; ++d) p.ppm(d) = pos(d);
    // A simulated peak has no picked height, so its intensity is the grid value at the predicted
    // position.
    p.intensity = grid_value(s, p.grid_pos);
    p.atom1 = q::ipa(1, entries(m));
    p.atom2 = q::ipa(2, entries(m));
    const int mp = match.allocated() && m <= match.size() ? match(m) : 0;
    if (mp >= 1) {
      detail::alo_guard(kSource, __LINE__, [&] { p.matches.allocate(1); });
      p.matches(1) = mp;
      const su::PeakRecord& partner = set.peak(mp);
      // True if the partner lists a different simulated entry first, so this one is only a further
      // candidate for the same picked peak.
      p.aux_flag = partner.matches.allocated() && partner.matches(1) != k;
      p.counted = !(pair_ok(p.atom1, p.atom2) && ref->pair_peak(p.atom1, p.atom2) == mp);
    } else {
      // `matches` stays unallocated here, which is how the scoring recognises a missing peak. A
      // pair that is also missing in the reference does not count.
      p.counted = !(pair_ok(p.atom1, p.atom2) && ref->missing_pair(p.atom1, p.atom2));
    }
  }
}

}  // namespace quarn::spectrum_paraphernalia
