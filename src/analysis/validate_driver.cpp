// The validation of the selected structures against one spectrum in memory:
// the order of the steps, the data passed between them and the report.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "analysis/validate.h"
#include "data/quarndata.h"
#include "data/spectradata.h"
#include "data/spectrum_type.h"
#include "interpreter/messages.h"
#include "peaks/peak_calibrate.h"
#include "peaks/peaks_command.h"
#include "restraints/distance_information.h"
#include "spectra/line_shapes.h"
#include "spectra/line_widths.h"
#include "spectra/peak_distances.h"
#include "spectra/peak_neighbours.h"
#include "spectra/peak_testfile.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "spectra/validation_peaks.h"
#include "support/allocation.h"
#include "support/text_utils.h"

namespace quarn::spectrum_paraphernalia {

namespace su = spectrum_util;
namespace q = quarndata;

namespace {

constexpr const char* kSource = "spectrum_paraphernalia";

// Frees the validation's work arrays of spectrum s, so that a new run makes
// them anew in the shapes of its own counts.
void free_work_arrays(int s) {
  su::Intensity& in = su::public_spectra.intensity(s);
  in.peak_pos.deallocate();
  in.peak_val.deallocate();
  in.sim_pos.deallocate();
  in.peak_grid.deallocate();
  in.peak_pair.deallocate();
  in.list_a.deallocate();
  in.list_b.deallocate();
  in.peak_match.deallocate();
  in.sim_flag.deallocate();
  in.slice_noise.deallocate();
}

// The simulated list of the last validation and the picked list it was
// compared with. A later run must not take that simulated list for a
// picked list, also when the run failed or the spectrum was read anew.
struct LastLists {
  int simulated = 0;
  int picked = 0;
  Str<200> name;
};
LastLists last_lists;

// The picked peak list of spectrum s: the last list, unless the last list
// is the simulated list of an earlier validation -- that list is then
// removed and the picked list of that run is taken again.
int picked_list(int s) {
  const su::Intensity& in = su::public_spectra.intensity(s);
  const LastLists& l = last_lists;
  const bool stale = l.simulated >= 2 && l.simulated == q::npkl && l.picked >= 1 && l.picked < l.simulated &&
                     txteq(q::pklnam(l.simulated).str(), l.name.str()) &&
                     txteq(q::pklnam(l.picked).str(), "picked.peaks");
  if (!stale) return q::npkl;
  Array<Str<200>> par(2);
  par(1) = "delete";
  par(2) = "** list=" + std::to_string(l.simulated);
  int np = 2;
  quarn::peaks(par, np);
  if (haverr()) return 0;
  bool empty = true;
  for (int e = 1; e <= q::npeaks && empty; ++e) empty = q::ipkl(e) != l.simulated;
  if (empty) --q::npkl;
  const bool own = in.peak_list >= 1 && in.peak_list <= q::npkl && in.sim_list == l.simulated;
  return own ? in.peak_list : l.picked;
}

// The spectrum type of spectrum s must be known and have one dimension
// per axis of the spectrum (a 3-D type read with a 2-D spectrum would
// compare its simulated peaks on two of their axes); the option atoms is
// handed to the expected peaks as the selection "C=", of the dimension
// whose name begins with C, and is refused for a type without one, where
// it could only fail. False
// after an error; checked before anything changes.
bool spectrum_type_usable(int s, std::string_view atoms) {
  int ispec = -1;
  std::array<int, 8> iel{}, iperm{};
  pikspc(trimr(su::public_spectra.basis(s).format.str()), ispec, std::span<int>(iel), std::span<int>(iperm));
  if (ispec < 1) {
    errmsg("Spectrum type could not be determined");
    return false;
  }
  const spectradata::spectrum_type& t = spectradata::spec(ispec);
  const int n = su::spectrum_ndim(s);
  if (t.ndim != n) {
    errmsg("Spectrum type " + strq(trimr(t.name.str())) + " has " + intp(t.ndim) + " dimensions, the spectrum " +
           intp(n) + ".");
    return false;
  }
  // The selection "C=" names the dimension it abbreviates (C2 of C13NOESY).
  if (trimr(atoms).empty() || icoman("C", t.dimnam, t.ndim) != 0) return true;
  errmsg("The option atoms selects the atoms of a dimension C..., which spectrum type " + strq(trimr(t.name.str())) +
         " does not have.");
  return false;
}

// Whether the peak test data read into the peak set of spectrum s belong to
// this run: the same picked peaks (positions and intensities as written,
// 5 decimals and 5 digits) and the same simulated peaks (atom pairs, and
// their distances in the selected structures). Data of another picked list
// or of other structures would give their old score as this one's.
bool test_data_fit(int s, const std::array<std::int32_t, 2>& picked, const Array<std::int32_t>& entries, int nsim,
                   const std::array<std::int32_t, 8>& dims) {
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  const int np = std::max(su::public_spectra.intensity(s).npeaks, 0);
  if (set.n_measured != np || set.n_simulated != nsim || set.npeak != np + nsim || set.peak.size() < set.npeak)
    return false;
  const int ndim = std::min(su::spectrum_ndim(s), 3);
  for (int i = 1; i <= np; ++i) {
    const su::PeakRecord& p = set.peak(i);
    if (!p.measured || p.predicted || !p.ppm.allocated() || p.ppm.size() < ndim) return false;
    for (int d = 1; d <= ndim; ++d)
      if (!(std::abs(p.ppm(d) - q::ppm(dims[static_cast<std::size_t>(d - 1)], picked[0] + i - 1)) <= 1e-5))
        return false;
    const double v = q::vol(picked[0] + i - 1);
    if (!(std::abs(p.intensity - v) <= 1e-4 * std::max(std::abs(v), 1e-30))) return false;
  }
  for (int m = 1; m <= nsim; ++m) {
    const su::PeakRecord& p = set.peak(np + m);
    const int e = entries(m);
    if (p.measured || !p.predicted || p.atom1 != q::ipa(1, e) || p.atom2 != q::ipa(2, e)) return false;
    if (!(std::abs(p.distance - su::bundle_mean_distance(q::ipa(1, e), q::ipa(2, e))) <= 1e-5)) return false;
  }
  return true;
}

// Median of the values (a sorted copy).
double median_of(std::vector<double> v) { return su::median_sort(static_cast<int>(v.size()), v.data()); }

// Reference distance of the calibration by method.
bool reference_distance(int s, std::string_view method_text, double& dref) {
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  const std::string method(trimr(method_text));
  std::vector<double> v;
  for (int k = 1; k <= set.npeak; ++k) {
    const su::PeakRecord& p = set.peak(k);
    if (method == "new") {
      if (p.predicted) v.push_back(p.distance);
    } else if (p.measured && p.n_matches >= 1) {
      v.push_back(method == "no_dr6" ? set.peak(p.matches(1)).distance : p.distance);
    }
  }
  if (v.empty()) return false;
  dref = median_of(v);
  return true;
}

// Line widths (step 16): estimated when the first given width is negative.
// Given widths must be given for every axis and be above 0.1 Hz: a width
// left out (lwidth with fewer values than axes) or 0 would enter the line
// shapes and the neighbourhoods as it stands.
bool line_widths(int s) {
  su::Basis& b = su::public_spectra.basis(s);
  const int n = su::spectrum_ndim(s);
  if (b.half_width[0] >= 0.0) {
    for (int d = 1; d <= n; ++d) {
      const double w = b.half_width[static_cast<std::size_t>(d - 1)];
      if (w < 0.0) {
        errmsg("No line width given for axis " + intp(d) + " of the spectrum: lwidth needs one width per axis.");
        return false;
      }
      if (w <= 0.1) {
        errmsg("Linewidth(s) 0.0 Hz. Exiting.");
        return false;
      }
    }
    return true;
  }
  std::array<double, 4> est{};
  su::estimate_linewidth(est, s, 10, trimr(b.lshape.str()));
  if (haverr()) return false;
  std::array<double, 4> hz{};
  for (int d = 1; d <= n; ++d) {
    const std::size_t i = static_cast<std::size_t>(d - 1);
    hz[i] = su::ppm_diff_to_hertz(est[i], su::axis(s, d));
    if (hz[i] <= 0.1) {
      errmsg("Linewidth(s) 0.0 Hz. Exiting.");
      return false;
    }
  }
  for (int d = 1; d <= n; ++d) {
    const std::size_t i = static_cast<std::size_t>(d - 1);
    if (b.half_width[i] >= 0.0 && std::abs(b.half_width[i] - hz[i]) > 0.1)
      wrnmsg("Linewidth discrepancy. Using automatically determined linewidth.");
    b.half_width[i] = hz[i];
  }
  return true;
}

// Chooses the line shape that fits the spectrum better and takes its
// corrected intensities (step 17.4).
bool corrected_intensities(int s, const std::array<std::int32_t, 2>& picked) {
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  const int np = set.n_measured;
  double best = std::numeric_limits<double>::max();
  Array<double> corrected(std::max(np, 1));
  for (int shape = 1; shape <= 2; ++shape) {
    get_corrected_peak_intensities(s, 1, corrected, shape);
    if (haverr()) return false;
    double score = 0.0;
    su::check_spectra_fit(score, s, shape, corrected);
    if (score < best) {
      putlin(1, std::string(shape == 1 ? "chose LORENTZ" : "chose GAUSS") + ", fit score: " + realf(score, 0, 3));
      for (int j = 1; j <= np; ++j) {
        q::vol(picked[0] + j - 1) = corrected(j);
        set.peak(j).corr_intensity = corrected(j);
      }
      best = score;
    }
  }
  if (best == std::numeric_limits<double>::max()) {
    errmsg("spectrum_paraphernalia: no spectra fit found");
    return false;
  }
  return true;
}

// Calibration, upper limits and restraints of the simulated peaks, and the
// information content of every simulated record (step 19).
bool calibrate(int s, const ValidateOptions& o, int s0, int nsim, const std::array<std::int32_t, 2>& picked,
               const Array<double>& dist, const Array<std::int32_t>& corr, Array<double>& limits) {
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  if (set.n_matched < 1) {
    errmsg("No picked peak matches a simulated peak: the spectrum cannot be calibrated.");
    return false;
  }
  double dref = 0.0;
  if (!reference_distance(s, o.cal_method, dref)) {
    errmsg("No distances for the calibration of the spectrum.");
    return false;
  }
  const double c = calc_calibration_constant(dref, s, o.expon);
  if (c < 0.0) {
    errmsg("spectrum_paraphernalia: calibration constant < 0");
    return false;
  }
  // A constant of 0 (matched peaks of median intensity 0, or a reference
  // distance 0) would give every picked peak the distance 0, or 0/0 for a
  // peak of intensity 0; an infinite one (a huge expon) every peak an
  // infinite distance.
  if (!(c > 0.0)) {
    if (dref <= 0.0 && o.expon > 0)
      errmsg("Reference distance 0 of the calibration (cal_method " + std::string(trimr(o.cal_method)) +
             "): the spectrum cannot be calibrated.");
    else
      errmsg("Calibration constant 0 (median intensity of the matched peaks 0): the spectrum cannot be calibrated.");
    return false;
  }
  if (!std::isfinite(c)) {
    errmsg("Calibration constant not finite (expon " + intp(o.expon) + "): the spectrum cannot be calibrated.");
    return false;
  }
  dist_from_intensity(s, 6.0);
  if (haverr()) return false;
  set_pupl(s, s0, picked, dist, limits);
  if (haverr()) return false;
  Array<bool> sel(std::max(q::npeaks, 1));
  for (int e = 1; e <= q::npeaks; ++e) sel(e) = e >= s0;
  pikcal(1.0, false, true, sel);
  if (haverr()) return false;
  Array<double> info(std::max(q::ndco, 1));
  info.fill(0.0);
  Array<bool> rsel(std::max(q::ndco, 1));
  rsel.fill(true);
  dcoinf(rsel, 1, 0.5, 0.1, 10.0, q::radgyr, 0.0, 10, 0, info, true);
  if (haverr()) return false;
  // Restraints skip simulated peaks without a bound or with a self pair;
  // restraint r is mapped to its simulated peak through the peak it came
  // from. A simulated peak without a restraint carries no information.
  const int sim_list = su::public_spectra.intensity(s).sim_list;
  std::vector<int> sim_of_number;
  for (int m = 1; m <= nsim; ++m) {
    const int e = s0 + m - 1;
    if (q::ipkl(e) != sim_list || q::npk(e) < 0) continue;
    const std::size_t n = static_cast<std::size_t>(q::npk(e));
    if (sim_of_number.size() <= n) sim_of_number.resize(n + 1, 0);
    sim_of_number[n] = m;
  }
  for (int m = 1; m <= nsim; ++m) {
    su::PeakRecord& p = set.peak(corr(m));
    p.value_5 = 0.0;
    if (p.matches.allocated()) set.peak(p.matches(1)).value_5 = 0.0;
  }
  int r = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (q::indco(e) <= 0) continue;
    ++r;
    if (q::idcpkl(e) != sim_list || q::idcpk(e) < 0) continue;
    const std::size_t n = static_cast<std::size_t>(q::idcpk(e));
    const int m = n < sim_of_number.size() ? sim_of_number[n] : 0;
    if (m < 1) continue;
    su::PeakRecord& p = set.peak(corr(m));
    p.value_5 = info(r);
    if (p.matches.allocated()) set.peak(p.matches(1)).value_5 = info(r);
  }
  return true;
}

// Score lines and the class report (steps 22 and 23).
void report(int s, const std::string& name, const std::array<double, 3>& sums) {
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  const double zeta = su::public_spectra.basis(s).score_mean;
  putlin(1, "Distances compared for spectrum " + strp(name) + ", zeta value: " + realf(zeta, 5, 3) + ".");
  const int u = set.n_extra;
  if (u > 0) putlin(1, "zeta per peak (" + intp(u) + " used peaks): " + reale(zeta / u, 11, 3) + ".");
  const long cols = std::max(set.npeak, 1);
  Array2<std::int32_t> ml(7, cols), ms(7, cols), mu(7, cols);
  su::ClassCounts mc{}, sc{}, uc{}, omc{}, osc{}, ouc{};
  su::cluster_differences(ml, mc, ms, sc, mu, uc, s, omc, osc, ouc);
  su::produce_cluster_output(mc, "MATCHES (avrg. distances)");
  su::produce_cluster_output(sc, "MISSING PEAKS");
  su::produce_cluster_output(uc, "UNPREDICTED PEAKS");
  su::produce_class_contribution_output(sums);
}

}  // namespace

void evaluate_structure(bool& success, const ValidateOptions& o, bool& get_peaks_test) {
  su::debug_mode = o.debug;
  success = false;
  if (q::nsstr < 1) {
    errmsg("No structures selected!");
    return;
  }
  if (q::radgyr < 0.0) {
    errmsg("Radius of gyration not calculated!");
    return;
  }
  if (q::npkl < 1) {
    errmsg("No peak list has been read.");
    return;
  }
  int s = 0;
  if (trimr(o.spectra).empty()) {
    s = su::nspectra();
    if (s < 1) {
      errmsg("No spectrum in memory.");
      return;
    }
  } else {
    s = su::get_spectrum_number(trim(o.spectra));
    if (s < 1) return;
  }
  const std::string name(trimr(su::public_spectra.basis(s).name.str()));
  if (!spectrum_type_usable(s, o.atoms)) return;
  su::Intensity& in = su::public_spectra.intensity(s);
  const int list = picked_list(s);
  if (list < 1) return;
  std::array<std::int32_t, 2> picked{0, -1};
  su::get_peaklist_bounds(picked, list);
  if (picked[1] < picked[0]) {
    errmsg("Peak list " + strq(trimr(q::pklnam(list).str())) + " holds no peaks to validate the structures with.");
    return;
  }
  q::pklnam(list) = "picked.peaks";
  free_work_arrays(s);
  in.npeaks = std::max(picked[1] - picked[0] + 1, 0);
  in.peak_list = list;
  const int s0 = q::npeaks + 1;
  su::allocate_random(s);

  int nsim = 0;
  std::array<std::int32_t, 8> dims{};
  Array<std::int32_t> entries;
  simulate_peaks_outside_waterline(s0, s, nsim, dims, o.atoms, entries);
  // Every peak entry from s0 to the end of the central arrays counts as
  // simulated. (Counting all entries of the arrays, the picked ones
  // included, would take the simulated range beyond the last entry.)
  if (o.all_entries && !haverr()) nsim = std::max(q::npeaks - s0 + 1, 0);
  if (q::npkl > list && q::npeaks >= s0 && q::ipkl(q::npeaks) == q::npkl) {
    last_lists.simulated = q::npkl;
    last_lists.picked = list;
    last_lists.name = q::pklnam(q::npkl).str();
  }
  if (haverr()) return;
  if (q::npeaks < 1) {
    errmsg("No structure and no peaks have been read!");
    return;
  }
  in.n_simulated = nsim;
  {
    // The simulated positions are kept across the making of the other
    // arrays. The match table is made without places: the matching gives
    // it as many per picked peak as the longest match list needs, not one
    // per simulated peak (npeaks x n_simulated, 300 MB for 13,600 picked
    // and 5,500 simulated peaks).
    Array2<double> sim_pos;
    sim_pos.swap(in.sim_pos);
    in.n_simulated = 0;
    su::allocate_intensity(s, false);
    in.n_simulated = nsim;
    in.sim_pos.swap(sim_pos);
    if (haverr()) return;
    detail::alo_guard(kSource, __LINE__, [&] { in.sim_flag.allocate(std::max(nsim, 0)); });
    in.sim_flag.fill(false);
  }
  const int ndim = su::spectrum_ndim(s);
  for (int i = 1; i <= in.npeaks; ++i) {
    for (int j = 1; j <= ndim; ++j) in.peak_pos(j, i) = q::ppm(dims[static_cast<std::size_t>(j - 1)], picked[0] + i - 1);
    in.peak_val(i) = q::vol(picked[0] + i - 1);
  }

  if (get_peaks_test) {
    // The stored data hold no correspondence of simulated peaks and records,
    // which new intensities and distances would need.
    if (!o.raw_intensity) {
      errmsg("get_peaks_test needs raw_intensity: the .test file holds no peak correspondence.");
      return;
    }
    bool ok = false;
    su::read_peak_test_data(s, ok);
    if (!ok) {
      wrnmsg("The .test file could not be read. Proceeding with full validation.");
      get_peaks_test = false;
    } else if (!test_data_fit(s, picked, entries, nsim, dims)) {
      wrnmsg("The .test file holds other peaks or structures. Proceeding with full validation.");
      get_peaks_test = false;
    }
  }
  Array<std::int32_t> corr(std::max(nsim, 1));
  corr.fill(-999);
  if (!get_peaks_test) {
    Array<std::int32_t> matched, match;
    peaklist_matching(s, matched, match, dims);
    if (haverr()) return;
    mark_peak_locations(s);
    for (long m = 1; m <= match.size(); ++m)
      if (match(m) > 0) match(m) = match(m) - picked[0] + 1;
    get_joined_peaklist(s, picked, entries, corr, match, dims);
    if (haverr()) return;
    for (int m = 1; m <= nsim; ++m) {
      if (corr(m) == -999) {
        errmsg("spectrum_paraphernalia DEBUG: corresponding not filled properly.");
        return;
      }
    }
  }
  if (o.random || o.random_no_missing) {
    su::fill_random(s, o.random ? "all" : "nom");
    success = true;
    return;
  }
  if (!line_widths(s)) return;

  su::PeakSet& set = su::public_spectra.all_peaks(s);
  Array<double> vol_copy, dist(std::max(nsim, 1));
  const bool skip17 = get_peaks_test && o.raw_intensity;
  if (!skip17) {
    std::array<double, 4> w{};
    for (int d = 1; d <= ndim; ++d)
      w[static_cast<std::size_t>(d - 1)] =
          su::hertz_diff_to_ppm(su::public_spectra.basis(s).half_width[static_cast<std::size_t>(d - 1)], su::axis(s, d));
    su::get_neighbours_in_ellipse(s, 10.0, w);
    for (long e = s0; e <= q::vol.size(); ++e) q::vol(e) = -9990000.0;
    detail::alo_guard(kSource, __LINE__, [&] { vol_copy.allocate(std::max(in.npeaks, 0)); });
    for (int j = 1; j <= in.npeaks; ++j) vol_copy(j) = q::vol(picked[0] + j - 1);
    if (!o.raw_intensity) {
      if (!corrected_intensities(s, picked)) {
        for (int j = 1; j <= in.npeaks; ++j) q::vol(picked[0] + j - 1) = vol_copy(j);
        return;
      }
    } else {
      for (int j = 1; j <= in.npeaks; ++j) set.peak(j).corr_intensity = q::vol(picked[0] + j - 1);
    }
    su::collect_atom_distances(dist, {s0, s0 + nsim - 1}, s, corr);
  }
  const auto restore = [&](const Array<double>& limits) {
    if (vol_copy.allocated())
      for (int j = 1; j <= in.npeaks; ++j) q::vol(picked[0] + j - 1) = vol_copy(j);
    if (limits.allocated() && q::pupl.allocated())
      for (int j = 1; j <= std::min<int>(in.npeaks, static_cast<int>(limits.size())); ++j)
        q::pupl(picked[0] + j - 1) = limits(j);
  };
  Array<double> ops(std::max<int>(q::nr, 1));
  calc_avrg_ops(ops);
  Array<double> limits;
  if (!get_peaks_test && !calibrate(s, o, s0, nsim, picked, dist, corr, limits)) {
    restore(limits);
    return;
  }
  calc_peak_weights(ops, s, o.weight_mode, o.weight_factor);
  std::array<double, 3> sums{};
  compare_structure_to_dist_from_spectrum(s, 1, sums, o.error_function, o.peak_mode);
  report(s, name, sums);
  restore(limits);
  su::write_peak_testfile(s, false);
  success = !haverr();
}

}  // namespace quarn::spectrum_paraphernalia
