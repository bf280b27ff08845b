// Validation peak sets, random references and water-band removal.
#include "spectra/validation_peaks.h"

#include <algorithm>
#include <string>
#include <utility>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "peaks/peaks_command.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn::spectrum_util {

namespace {

// t validation peak records at their initial values for spectrum s.
Array<PeakRecord> new_records(long s, int t) {
  Array<PeakRecord> r;
  detail::alo_guard("spectrum_util", __LINE__, [&] {
    // A negative t gives an empty array. Only ppm is filled by hand, because its length depends on
    // the dimensions of spectrum s; the other fields start from the initializers of PeakRecord.
    r.allocate(std::max(t, 0));
    for (PeakRecord& p : r) {
      p.ppm.allocate(spectrum_ndim(s));
      p.ppm.fill(-999.0);
    }
  });
  return r;
}

}  // namespace

// Builds a complete new list, moves the entries worth keeping into it and swaps it in at the end.
// An n of 0 or less leaves an empty list.
void allocate_all_peaks(int n, int count) {
  Array<PeakSet>& list = public_spectra.all_peaks;
  const long b = list.allocated() ? list.size() : 0;
  Array<PeakSet> fresh;
  detail::alo_guard("spectrum_util", __LINE__, [&] { fresh.allocate(std::max(n, 0)); });
  for (long e = 1; e <= fresh.size(); ++e) {
    const bool kept = n >= b && e <= b;
    // Of the kept entries, just entry n can be renewed, and only when its record count differs.
    // Growing from 3 to 5 entries with count 40 moves 1 to 3 over, leaves 4 without records and
    // gives 5 its 40.
    if (kept && !(e == n && list(e).npeak != count)) {
      fresh(e) = std::move(list(e));
      continue;
    }
    // Shrinking from 5 entries to 3 comes here for all three: 1 and 2 get fresh records in their
    // old number, 3 gets count. Their other totals, such as n_measured, return to 0.
    const int t = e == n ? count : e <= b ? list(e).npeak : 0;
    fresh(e).peak = new_records(e, t);
    fresh(e).npeak = std::max(t, 0);
  }
  list.swap(fresh);
}

void allocate_random(int n) {
  if (n < 1) return;
  Array<RandomRef>& list = public_random;
  // The list only grows, so a smaller n leaves the entries of later spectra in place.
  if (list.size() < n) {
    Array<RandomRef> grown;
    detail::alo_guard("spectrum_util", __LINE__, [&] { grown.allocate(n); });
    for (long e = 1; e <= list.size(); ++e) grown(e) = std::move(list(e));
    list.swap(grown);
  }
  const Array<Intensity>& in = public_spectra.intensity;
  const long np = n <= in.size() ? std::max(in(n).npeaks, 0) : 0;
  const long na = std::max(quarndata::na, 0);
  RandomRef& r = list(n);
  // The atom tables are allocated square, so the first extent is enough to test them. A change in
  // the number of peaks or of atoms renews all three tables together.
  const bool fits = r.unmatched.allocated() && r.unmatched.size() == np && r.pair_peak.extent(1) == na &&
                    r.missing_pair.extent(1) == na;
  // The marks of an entry that fits stay as they are; they are not cleared here.
  if (fits) return;
  detail::alo_guard("spectrum_util", __LINE__, [&] {
    r.unmatched.allocate(np);
    r.missing_pair.allocate(na, na);
    r.pair_peak.allocate(na, na);
  });
  r.unmatched.fill(false);
  r.missing_pair.fill(false);
  r.pair_peak.fill(-999);
}

void fill_random(int n, std::string_view mode) {
  if (n < 1 || n > public_random.size() || n > public_spectra.all_peaks.size()) return;
  RandomRef& r = public_random(n);
  const PeakSet& set = public_spectra.all_peaks(n);
  const long na = r.pair_peak.extent(1);
  // Three characters decide, so a longer mode that begins with "all" counts as well.
  const bool all = trimr(mode.substr(0, std::min<std::size_t>(3, mode.size()))) == "all";
  for (int i = 1; i <= std::min<long>(set.npeak, set.peak.size()); ++i) {
    const PeakRecord& p = set.peak(i);
    // Unset atoms hold -999 and fail this test, which keeps them from being used as table indices.
    const bool pair = p.atom1 >= 1 && p.atom1 <= na && p.atom2 >= 1 && p.atom2 <= na;
    if (p.measured) {
      if (p.n_matches != 0) {
        // When several measured peaks carry the same atom pair, the last one in record order
        // stays.
        if (pair) r.pair_peak(p.atom1, p.atom2) = i;
      } else if (i <= r.unmatched.size()) {
        // The record number serves directly as the measured peak number, which relies on measured
        // peaks coming first in the set.
        r.unmatched(i) = true;
      }
    } else if (all && p.predicted && !p.matches.allocated() && pair) {
      r.missing_pair(p.atom1, p.atom2) = true;
    }
  }
}

std::string water_selection(int s, int d, int dim) {
  const Axis& a = axis(s, d);
  // A band given upper limit first (water=4.8..4.6) is the same band, and a
  // limit keeps all its digits (F0.3: the selection language refuses a
  // descending range and the asterisks of a limit too wide for F8.3).
  const double lo = std::min(a.water_min, a.water_max), hi = std::max(a.water_min, a.water_max);
  return "** ppm" + std::to_string(dim) + "=" + fmt_f(lo, 0, 3) + ".." + fmt_f(hi, 0, 3) +
         " list=" + std::to_string(public_spectra.intensity(s).sim_list);
}

void get_peaks_outside_waterline(Array<std::int32_t>& peaks, int /*count*/, int s, const Array<std::int32_t>& dims,
                                 int& remaining, int first) {
  if (peaks.allocated()) peaks.deallocate();
  const int ndim = spectrum_ndim(s);
  for (int d = 1; d <= ndim; ++d) {
    // Each band gets its own delete run, so a peak is removed if it lies in the band of any one
    // axis.
    if (!axis(s, d).has_water) continue;
    Array<Str<200>> par(2);
    par(1) = "delete";
    par(2) = water_selection(s, d, dims(d));
    int np = 2;
    quarn::peaks(par, np);
  }
  // Read after the deletions because they change npeaks. With 120 peaks left and first at 100,
  // remaining is 20 and the list holds 101 to 120.
  remaining = quarndata::npeaks - first;
  // If first exceeds npeaks, the list is empty while remaining stays negative.
  detail::alo_guard("spectrum_util", __LINE__, [&] { peaks.allocate(std::max(remaining, 0)); });
  for (int k = 1; k <= remaining; ++k) peaks(k) = first + k;
}

}  // namespace quarn::spectrum_util
