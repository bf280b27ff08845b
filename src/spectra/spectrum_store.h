// Spectra in memory (module spectrum_util): per spectrum a basis record, a
// list of axis records and an intensity record, all numbered from 1 in list
// order, and the module-wide values of the spectrum read last.
//
// Grid indices are 1-based; index 1 of an axis lies at its highest ppm and
// indices grow towards lower ppm by ppm_step per point. A spectrum has 1 to
// 4 dimensions; the intensity grid always has four, extent 1 beyond ndim.
// -999 marks an integer or real that is not set.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "spectra/validation_records.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::spectrum_util {

// One axis of a spectrum.
struct Axis {
  Str<6> name;    // nucleus name as the file gives it
  Str<6> label;   // dimension label from the format text
  std::int32_t npoints = 0;
  std::int32_t tile_size = 0;
  std::int32_t ntiles = 0;
  float sw_hz = 0.0f;
  float centre_ppm = 0.0f;
  float freq_mhz = 0.0f;
  float ppm_min = 0.0f;
  float ppm_max = 0.0f;
  float ppm_step = 0.0f;
  float water_min = -999.0f;
  float water_max = -999.0f;
  bool has_water = false;
};

// Identity, sizes and read settings of a spectrum.
struct Basis {
  std::int32_t ndim = 0;
  std::int32_t ncomp = 0;
  std::int32_t file_version = 0;
  std::int32_t npoints_total = 0;
  std::int32_t ntiles_total = 0;
  std::int32_t tile_points = 0;
  std::array<double, 4> half_width{};  // half the line width in Hz; negative: not given
  double cal_const = 0.0;
  double dist_cutoff = 0.0;
  Str<10> file_type;
  Str<7> lshape;
  Str<1> byte_order;
  Str<1000> name;
  Str<200> format;
  bool not_same_side = false;
  bool is_noesy = false;
  double score_mean = -999.0;
  double score_median = -999.0;
  double score_ratio = -999.0;
};

// A table of 32-bit reals, one per pair of measured peaks, whose storage is
// made at its first write: a table that is present but never written costs
// no memory (a 7000-peak list would otherwise hold 196 MB). Present or
// absent and its shape behave as for an Array2; an element not yet written
// reads as 0.
class PeakPairTable {
 public:
  void allocate(long n1, long n2) {
    values_.deallocate();
    n1_ = std::max(n1, 0L);
    n2_ = std::max(n2, 0L);
    present_ = true;
  }
  void deallocate() { *this = PeakPairTable(); }
  bool allocated() const { return present_; }
  long extent(int dim) const { return dim == 1 ? n1_ : n2_; }
  long size() const { return n1_ * n2_; }
  // True once an element has been written (the storage is made).
  bool stored() const { return values_.allocated(); }
  float operator()(long i, long j) const {
    QUARN_BOUNDS("PeakPairTable dim 1", i, 1L, n1_);
    QUARN_BOUNDS("PeakPairTable dim 2", j, 1L, n2_);
    return values_.allocated() ? values_(i, j) : 0.0f;
  }
  // Writes element (i, j), making the storage (all 0) at the first write;
  // a failed allocation ends the program.
  void set(long i, long j, float v);

 private:
  Array2<float> values_;
  long n1_ = 0, n2_ = 0;
  bool present_ = false;
};

// Intensity grid of a spectrum, a second grid of the same shape for the
// structure validation, and the validation's counts and per-peak work
// arrays (npeaks measured peaks, n_simulated simulated peaks).
struct Intensity {
  Array4<float> points;    // first index fastest, along dimension 1
  Array4<float> peak_map;
  Array2<double> peak_pos;           // (ndim, npeaks) ppm of the measured peaks
  Array<double> peak_val;            // (npeaks) their intensities
  Array2<double> sim_pos;            // (ndim, n_simulated) ppm of the simulated peaks
  Array2<std::int32_t> peak_grid;    // (4, npeaks) grid indices of the measured peaks
  PeakPairTable peak_pair;           // (npeaks, npeaks) one value per pair of measured peaks
  Array<std::int32_t> list_a;        // (n_a) lists of the peak matching
  Array<std::int32_t> list_b;        // (n_b)
  Array2<std::int32_t> peak_match;   // (npeaks, n_simulated) matched simulated peaks; -999 empty
  Array<bool> sim_flag;              // (n_simulated) matched flag per simulated peak
  Array2<float> slice_noise;         // (npeaks, ndim) noise level of a peak along an axis
  std::int32_t n_simulated = -999;
  std::int32_t npeaks = -999;
  std::int32_t peak_list = -999;
  std::int32_t sim_list = -999;
  std::int32_t n_a = -999;
  std::int32_t n_b = -999;
};

struct PublicSpectra {
  Array<Array<Axis>> axes;   // axes(s)(d): axis d of spectrum s
  Array<Intensity> intensity;
  Array<Basis> basis;
  Array<PeakSet> all_peaks;  // validation peak set of each spectrum
  std::int32_t num_spectra = 0;
};

extern PublicSpectra public_spectra;
extern std::int32_t num_dim_pub;
extern Array<float> ppm_step_pub;          // 4 entries once set
extern Array<float> obs_freq;              // 4 entries once set
extern Array2<float> ppm_max_val;          // (2, 4) once set
extern Array<Str<6>> nuc;                  // 4 entries once set
extern Array<std::int32_t> num_data_points_pub;  // 4 entries once set
extern double global_noise;
extern bool debug_mode;                    // the validation writes its debug files
extern Array<RandomRef> public_random;     // random reference per spectrum; lives for the run

// Number of spectra held.
inline int nspectra() { return public_spectra.num_spectra; }
// Axis d of spectrum s.
inline Axis& axis(int s, int d) { return public_spectra.axes(s)(d); }
// Number of dimensions of spectrum s, 0..4 (0 for a number that names no
// spectrum).
int spectrum_ndim(long s);
// Extents N1..N4 of spectrum s's grid: npoints per axis, 1 beyond ndim (all
// 1 when the spectrum has no axes).
std::array<long, 4> grid_extents(int s);

// Number of the spectrum a read creates: num_spectra + 1 with append, else
// 1 (the new spectrum takes the place of spectrum 1); and the number of the
// spectrum whose headers a read has just stored.
inline int spectrum_number_for_read(bool append) { return append ? public_spectra.num_spectra + 1 : 1; }
inline int spectrum_just_read(bool append) { return append ? public_spectra.num_spectra : 1; }

// Creates the per-dimension module arrays (ppm_step_pub, obs_freq,
// ppm_max_val, nuc, num_data_points_pub) when absent.
void create_module_tables();
// The module arrays at the start of a read: created when absent, point
// counts 1 and ppm limits 0 in every entry.
void reset_module_tables();
// Axis d of the spectrum being read entered in the module arrays
// (frequency, nucleus, points, ppm limits).
void record_module_axis(int d, const Axis& a, std::string_view nucleus);

// Resizes the basis list to n entries (n = number of the spectrum about to
// be read), keeping records 1..min(n, old length); sets num_spectra to n.
// The intensity records from n on are dropped with the spectra they
// belonged to.
void allocate_basis(int n);
// Resizes the axis lists to n entries; entry s gets ndim of basis record s
// axis records, those of spectra 1..min(n, old length) kept.
void allocate_axes(int n);
// Completes spectrum n after its header values are stored (labels, line
// widths, ppm ranges, water band).
void set_parameters(bool not_same_side, std::string_view lshape, const double* lwidth, int n, std::string_view type,
                    std::string_view format, bool headers, std::string_view water);
// Stores the water band "low..high,label" in the axes of spectrum n.
void fill_water_data(std::string_view text, int n);
// The decimal number in the first 8 characters of text, blanks ignored.
float string_to_real(std::string_view text);

// Number of the first spectrum named name (trailing blanks ignored, case
// significant); -999 and an error when there is none.
int get_spectrum_number(std::string_view name);
// get_spectrum_number for each name.
void get_spectra_numbers(const Array<Str<200>>& names, Array<std::int32_t>& numbers);
// First and last entry of peak list `list`'s run of consecutive entries in
// the central peak store; unchanged when the list has no entry.
void get_peaklist_bounds(std::array<std::int32_t, 2>& bounds, int list);

// Resize mode (resize true): the intensity list gets n entries, records
// 1..min(n, m) kept unless n equals the old length m, new records with
// their grids. Work-array mode (resize false) creates the validation's
// arrays of record n from its counts npeaks and n_simulated (an absent
// list is created as in resize mode instead); arrays already present give
// the error "allocating public_spectra_intensity%volumes etc. failed".
void allocate_intensity(int n, bool resize);
// The intensity list of an intensity reader without validation: k entries,
// records 1..k-1 kept, record k a new grid (without the validation's map).
void new_intensity_grid(int k);
// Removes spectrum k, the last one held, with its axes and grid (after a
// read that failed): the lists keep the k - 1 spectra before it.
void drop_spectrum(int k);
// The grid of spectrum k for its intensity reader, of the extents of its
// axes: with validate the full record of the validation (allocate_intensity,
// a kept record of another shape made anew), else new_intensity_grid.
void prepare_intensity(int k, bool validate);
// Frees every spectrum with its validation results and random reference;
// num_spectra becomes 0.
void destroy_public_spectra();
// Frees the intensity grid of spectrum s when present.
void remove_intensity_data(int s);


}  // namespace quarn::spectrum_util
