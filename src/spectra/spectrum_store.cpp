// Spectra in memory: creating, completing, finding and freeing spectra.
#include "spectra/spectrum_store.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_summary.h"
#include "support/allocation.h"
#include "support/fortran_format.h"

namespace quarn::spectrum_util {

// The basis, axes and intensity lists share one numbering, and each step of a read sizes its list
// from the one before: allocate_axes needs ndim in the basis record, and the grids take their
// extents from npoints in the axis records.
PublicSpectra public_spectra;
std::int32_t num_dim_pub = 0;
Array<float> ppm_step_pub;
Array<float> obs_freq;
Array2<float> ppm_max_val;
Array<Str<6>> nuc;
Array<std::int32_t> num_data_points_pub;
double global_noise = 0.0;
bool debug_mode = false;
Array<RandomRef> public_random;

int spectrum_ndim(long s) {
  const Array<Basis>& b = public_spectra.basis;
  // A record whose ndim is still -999 counts as 0 and one with 6 as 4, so callers can loop up to
  // the result over 4-slot arrays.
  return s >= 1 && s <= b.size() ? std::clamp(b(s).ndim, 0, 4) : 0;
}

std::array<long, 4> grid_extents(int s) {
  std::array<long, 4> n{1, 1, 1, 1};
  const PublicSpectra& p = public_spectra;
  if (s < 1 || s > p.axes.size()) return n;
  const Array<Axis>& a = p.axes(s);
  for (long d = 1; d <= std::min(a.size(), 4L); ++d) n[static_cast<std::size_t>(d - 1)] = a(d).npoints;
  return n;
}

void allocate_basis(int n) {
  PublicSpectra& p = public_spectra;
  p.num_spectra = n;
  Array<Basis> list(std::max(n, 0));
  for (long s = 1; s <= std::min<long>(n, p.basis.size()); ++s) list(s) = p.basis(s);
  p.basis.swap(list);
  // Grids of spectrum n and beyond belong to the spectra being replaced;
  // spectrum n gets its own from its intensity reader.
  if (p.intensity.allocated() && p.intensity.size() >= n) {
    // With n = 2 and three records held, only record 1 survives. Records are moved because each
    // may own whole grids.
    Array<Intensity> kept(std::max(n - 1, 0));
    for (long s = 1; s <= kept.size(); ++s) kept(s) = std::move(p.intensity(s));
    p.intensity.swap(kept);
  }
}

void allocate_axes(int n) {
  PublicSpectra& p = public_spectra;
  Array<Array<Axis>> list(std::max(n, 0));
  for (long s = 1; s <= list.size(); ++s) {
    // A spectrum without a basis record gets an empty axis list. When ndim grows from 2 to 3, axes
    // 1 and 2 are carried over and axis 3 starts with default values.
    const int ndim = s <= p.basis.size() ? p.basis(s).ndim : 0;
    list(s).allocate(std::max(ndim, 0));
    if (s > p.axes.size()) continue;
    const Array<Axis>& old = p.axes(s);
    for (long d = 1; d <= std::min(old.size(), list(s).size()); ++d) list(s)(d) = old(d);
  }
  p.axes.swap(list);
}

void create_module_tables() {
  // The five tables are made together, so testing one of them is enough.
  if (ppm_step_pub.allocated()) return;
  num_data_points_pub.allocate(4);
  ppm_step_pub.allocate(4);
  obs_freq.allocate(4);
  ppm_max_val.allocate(2, 4);
  nuc.allocate(4);
}

void reset_module_tables() {
  create_module_tables();
  num_data_points_pub.fill(1);
  ppm_max_val.fill(0.0f);
}

void record_module_axis(int d, const Axis& a, std::string_view nucleus) {
  obs_freq(d) = a.freq_mhz;
  nuc(d) = nucleus;
  num_data_points_pub(d) = a.npoints;
  // Row 1 holds the lower limit and row 2 the upper, whatever the table's name suggests. These are
  // copies: limits that set_parameters computes later do not reach them.
  ppm_max_val(1, d) = a.ppm_min;
  ppm_max_val(2, d) = a.ppm_max;
}

void set_parameters(bool not_same_side, std::string_view lshape, const double* lwidth, int n, std::string_view type,
                    std::string_view format, bool headers, std::string_view water) {
  create_module_tables();
  Basis& b = public_spectra.basis(n);
  b.not_same_side = not_same_side;
  b.lshape = lshape;
  // lwidth must point to four values, whatever ndim is. Halving keeps the sign, so a negative
  // width still reads as not given.
  for (std::size_t d = 0; d < 4; ++d) b.half_width[d] = 0.5 * lwidth[d];
  b.file_type = type;
  b.format = format;
  if (!headers) fill_spectra_nuc(n);
  const bool bruker = trimr(type) == "bruker";
  // The tile total is a product gathered over the passes of the axis loop, so it starts at 1
  // before the loop.
  if (bruker) b.ntiles_total = 1;
  for (int d = 1; d <= b.ndim; ++d) {
    Axis& a = axis(n, d);
    if (bruker) {
      // Rounds up so that a partly filled last tile counts: 1000 points in tiles of 256 give 1255
      // / 256 = 4. The max keeps a tile size of 0 from dividing by zero.
      a.ntiles = (a.npoints + a.tile_size - 1) / std::max(a.tile_size, 1);
      // Unlike the tile total, these two products are complete after the inner loop, so they
      // restart at 1 on each pass and end with the same values.
      b.npoints_total = 1;
      b.tile_points = 1;
      for (int e = 1; e <= b.ndim; ++e) {
        b.npoints_total *= axis(n, e).npoints;
        b.tile_points *= axis(n, e).tile_size;
      }
      b.ntiles_total *= a.ntiles;
      // Hz divided by MHz is ppm: 6000 Hz at 600 MHz spans 10 ppm, so an upper limit of 11 gives a
      // lower limit of 1 and a centre of 6.
      a.ppm_min = a.ppm_max - a.sw_hz / a.freq_mhz;
      a.centre_ppm = (a.ppm_min + a.ppm_max) / 2.0f;
    } else if (trimr(type) == "ucsf") {
      const auto [low, high] = spectral_range(a);
      a.ppm_min = low;
      a.ppm_max = high;
    }
    // Must follow the branches above, which may replace the limits. The range is divided by the
    // number of points, not of intervals: 10 ppm over 1000 points gives 0.01.
    a.ppm_step = (a.ppm_max - a.ppm_min) / static_cast<float>(a.npoints);
    if (d <= 4) ppm_step_pub(d) = a.ppm_step;
  }
  fill_water_data(water, n);
}

namespace {

// The decimal number in the first 8 characters of text, blanks ignored;
// an all-blank text reads as 0.
std::optional<float> read_real8(std::string_view text) {
  // The cut to 8 characters comes before blanks are dropped, so blanks use up places; "1 2.5"
  // reads as 12.5.
  std::string digits;
  for (char c : text.substr(0, std::min<std::size_t>(8, text.size())))
    if (c != ' ') digits += c;
  if (digits.empty()) return 0.0f;
  const auto v = list_read_r(digits);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

// Unreadable text also becomes 0 here; a caller that must tell it from a blank uses read_real8, as
// fill_water_data does.
float string_to_real(std::string_view text) { return read_real8(text).value_or(0.0f); }

void fill_water_data(std::string_view text, int n) {
  const int ndim = public_spectra.basis(n).ndim;
  // Clearing comes first, so every early return below leaves the spectrum without a water band.
  for (int d = 1; d <= ndim; ++d) {
    axis(n, d).water_min = axis(n, d).water_max = -999.0f;
    axis(n, d).has_water = false;
  }
  const std::string t(trimr(text));
  if (t.empty() || t.find("..") == std::string::npos) return;
  const std::size_t c = t.find(',');
  // "4.6..4.9,H1" splits into the limits "4.6..4.9" and the label "H1". Without a comma the whole
  // text is taken as the label and the limits stay blank.
  const std::string a = fit(c == std::string::npos ? std::string() : t.substr(0, c), 20);
  const std::string label = fit(c == std::string::npos ? t : t.substr(c + 1), 20);
  int found = 0;
  for (int d = 1; d <= ndim && found == 0; ++d)
    if (txteq(axis(n, d).label, label)) found = d;
  if (found == 0) {
    errmsg("Incorrect dimension in waterline format. No waterline data stored.");
    return;
  }
  const std::size_t k = a.find("..");
  const std::string low = k == std::string::npos ? std::string() : a.substr(0, k);
  const std::string high = k == std::string::npos ? std::string() : a.substr(k + 2);
  const auto lo = read_real8(low), hi = read_real8(high);
  // The test on k is needed because blank limits read as 0: with the ".." only after the comma, lo
  // and hi would both look valid.
  if (k == std::string::npos || !lo || !hi) {
    errmsg("Illegal waterline limits " + strq(trimr(a)) + ". No waterline data stored.");
    return;
  }
  Axis& w = axis(n, found);
  w.water_min = *lo;
  w.water_max = *hi;
  w.has_water = true;
}

int get_spectrum_number(std::string_view name) {
  const std::string want = fit(name, 1000);
  const Array<Basis>& b = public_spectra.basis;
  for (long s = 1; s <= b.size(); ++s)
    if (b(s).name.str() == want) return static_cast<int>(s);
  errmsg("The spectrum " + strp(trimr(name)) + " was not found.");
  return -999;
}

void get_spectra_numbers(const Array<Str<200>>& names, Array<std::int32_t>& numbers) {
  // numbers needs at least as many entries as names. An unknown name stores -999 and the loop goes
  // on.
  for (long i = 1; i <= names.size(); ++i) numbers(i) = get_spectrum_number(names(i).str());
}

void get_peaklist_bounds(std::array<std::int32_t, 2>& bounds, int list) {
  namespace qd = quarndata;
  bool started = false;
  for (int i = 1; i <= qd::npeaks; ++i) {
    if (qd::ipkl(i) != list) continue;
    if (!started) {
      bounds = {i, i};
      started = true;
    }
    // Testing for the last entry first keeps ipkl(i + 1) within the store. Only the first run
    // counts: for lists 2 2 5 5 5 2, list 5 gives 3..5 and list 2 gives 1..2.
    if (i == qd::npeaks || qd::ipkl(i + 1) != list) {
      bounds[1] = i;
      return;
    }
  }
}

void PeakPairTable::set(long i, long j, float v) {
  QUARN_BOUNDS("PeakPairTable dim 1", i, 1L, n1_);
  QUARN_BOUNDS("PeakPairTable dim 2", j, 1L, n2_);
  // Any write makes the storage, even one of 0, and stored() is true from then on.
  if (!values_.allocated()) {
    if (detail::alo_count(sizeof(float), n1_, n2_) < 0) aloerr("spectrum_util", __LINE__);
    detail::alo_guard("spectrum_util", __LINE__, [&] { values_.allocate(n1_, n2_); });
  }
  values_(i, j) = v;
}

namespace {

// A fresh intensity record of spectrum s with its grids.
Intensity new_record(int s, bool with_map) {
  Intensity r;
  const std::array<long, 4> n = grid_extents(s);
  r.points.allocate(n[0], n[1], n[2], n[3]);
  if (with_map) r.peak_map.allocate(n[0], n[1], n[2], n[3]);
  return r;
}

}  // namespace

namespace {

// The validation's arrays of record s from its counts (work-array mode).
void allocate_work_arrays(int s) {
  Intensity& r = public_spectra.intensity(s);
  const int ndim = spectrum_ndim(s);
  // Positions and values need only the peak count, so they are made even while n_simulated is
  // unset, and arrays already present are kept.
  if (r.npeaks >= 1 && !r.peak_pos.allocated()) {
    detail::alo_guard("spectrum_util", __LINE__, [&] {
      r.peak_pos.allocate(ndim, r.npeaks);
      r.peak_val.allocate(r.npeaks);
    });
  }
  // Both counts must be set before the rest is made; -999 stops here, while a count of 0 goes on
  // and gives empty arrays.
  if (r.n_simulated < -998 || r.npeaks < -998) return;
  const long np = std::max(r.npeaks, 0), ns = std::max(r.n_simulated, 0);
  // One array already present is enough to refuse, and none of the six is then touched.
  if (r.peak_grid.allocated() || r.peak_pair.allocated() || r.peak_match.allocated() || r.sim_flag.allocated() ||
      r.sim_pos.allocated() || r.slice_noise.allocated()) {
    errmsg("allocating public_spectra_intensity%%volumes etc. failed");
    return;
  }
  detail::alo_guard("spectrum_util", __LINE__, [&] {
    r.peak_grid.allocate(4, np);
    r.peak_pair.allocate(np, np);
    r.peak_match.allocate(np, ns);
    r.sim_flag.allocate(ns);
    r.sim_pos.allocate(ndim, ns);
    r.slice_noise.allocate(np, ndim);
  });
  r.peak_match.fill(-999);
}

}  // namespace

void allocate_intensity(int n, bool resize) {
  Array<Intensity>& list = public_spectra.intensity;
  if (!resize && list.allocated()) {
    if (n >= 1 && n <= list.size()) allocate_work_arrays(n);
    return;
  }
  // An unchanged length renews every record, including those of earlier spectra. allocate_basis(n)
  // has by then cut a longer list to n - 1 records, so a read of spectrum n normally arrives here
  // with the earlier ones kept.
  const bool keep = list.allocated() && list.size() != n;
  Array<Intensity> fresh(std::max(n, 0));
  for (long s = 1; s <= fresh.size(); ++s) {
    if (keep && s <= list.size())
      fresh(s) = std::move(list(s));
    else
      fresh(s) = new_record(static_cast<int>(s), true);
  }
  list.swap(fresh);
}

void new_intensity_grid(int k) {
  Array<Intensity>& list = public_spectra.intensity;
  Array<Intensity> fresh(std::max(k, 0));
  // Stops before the last record, which is made anew below from the current axes.
  for (long s = 1; s < fresh.size(); ++s)
    if (s <= list.size()) fresh(s) = std::move(list(s));
  if (k >= 1) fresh(k) = new_record(k, false);
  list.swap(fresh);
}

void prepare_intensity(int k, bool validate) {
  if (!validate) {
    new_intensity_grid(k);
    return;
  }
  allocate_intensity(k, true);
  // A kept record of an earlier spectrum k may have another shape.
  const std::array<long, 4> n = grid_extents(k);
  Intensity& r = public_spectra.intensity(k);
  if (r.points.extent(1) != n[0] || r.points.extent(2) != n[1] || r.points.extent(3) != n[2] ||
      r.points.extent(4) != n[3]) {
    // The whole record is reset, not just its grids, so the old counts return to -999 and the work
    // arrays made for the earlier spectrum go too.
    r = Intensity();
    r.points.allocate(n[0], n[1], n[2], n[3]);
    r.peak_map.allocate(n[0], n[1], n[2], n[3]);
  }
}

void drop_spectrum(int k) {
  PublicSpectra& p = public_spectra;
  // Spectrum numbers are list positions, so removing any but the last would renumber those after
  // it.
  if (k < 1 || k != p.num_spectra) return;
  const auto shorten = [k](auto& list) {
    // A read may fail before every list has grown to k; a shorter list already holds only the
    // earlier spectra.
    if (!list.allocated() || list.size() < k) return;
    std::remove_reference_t<decltype(list)> kept(k - 1);
    for (long s = 1; s < k; ++s) kept(s) = std::move(list(s));
    list.swap(kept);
  };
  shorten(p.basis);
  shorten(p.axes);
  shorten(p.intensity);
  p.num_spectra = k - 1;
}

void destroy_public_spectra() {
  PublicSpectra& p = public_spectra;
  p.basis.deallocate();
  p.axes.deallocate();
  p.intensity.deallocate();
  p.all_peaks.deallocate();
  p.num_spectra = 0;
  // The random references belong to the spectra: a later spectrum of the
  // same number must not be scored against them.
  public_random.deallocate();
}

void remove_intensity_data(int s) {
  Array<Intensity>& list = public_spectra.intensity;
  // Only the points go; peak_map, the counts and the peak arrays stay, so users of the grid have
  // to test points.allocated().
  if (s >= 1 && s <= list.size()) list(s).points.deallocate();
}

}  // namespace quarn::spectrum_util
