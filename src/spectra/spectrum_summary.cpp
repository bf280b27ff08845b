// Summary, scaling, dump and axis labels of one spectrum in memory.
#include "spectra/spectrum_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn::spectrum_util {

namespace {

// The leading run of nucleus characters of an axis name ("15N-x" gives 15N).
std::string nucleus(std::string_view name) {
  // Reading stops at the first character outside this set, so "13CA" gives 13C, and a name that
  // starts with any other character gives an empty text.
  static constexpr std::string_view allowed = "hncopsdHNCOPSD0123456789";
  std::string n;
  for (char c : name.substr(0, std::min<std::size_t>(6, name.size()))) {
    if (allowed.find(c) == std::string_view::npos) break;
    n += c;
  }
  return n;
}

}  // namespace

void print_spectrum_data(const PublicSpectra& spectra, int selector) {
  // With -1 and no spectrum held this becomes 0, which the range test on the next line turns away.
  const int s = selector == -1 ? spectra.num_spectra : selector;
  if (s < 1 || s > spectra.basis.size() || s > spectra.axes.size()) return;
  const Basis& b = spectra.basis(s);
  const Array<Axis>& axes = spectra.axes(s);
  for (int d = 1; d <= std::min<long>(b.ndim, axes.size()); ++d) {
    const Axis& a = axes(d);
    putlin(3, "Dimension " + intn(d, 2) + " (" + strp(nucleus(a.name.str())) + ")");
    putlin(3, intn(a.npoints, 8) + " data points");
    putlin(3, intn(a.tile_size, 8) + " tile width");
    putlin(3, intn(a.ntiles, 8) + " tiles along axis");
    putlin(3, realf(a.freq_mhz, 8, 3) + " frequency (MHz)");
    putlin(3, realf(a.sw_hz, 8, 2) + " spectral width (Hz)");
    putlin(3, realf(a.centre_ppm, 8, 3) + " centre of data (ppm)");
    putlin(3, realf(a.ppm_min, 8, 4) + " - " + realf(a.ppm_max, 8, 4) + " spectral range (ppm)");
    putlin(3, realf(a.ppm_step, 8, 5) + " digital resolution (ppm)@/ ");
  }
  putlin(3, "Spectrum data");
  putlin(3, intn(b.npoints_total, 9) + " data points");
  putlin(3, intn(b.ntiles_total, 9) + " number of tiles");
  putlin(3, intn(b.tile_points, 9) + " points per tile@/ ");
}

// Works in two passes: the first only looks for the largest magnitude, the second writes. A
// refused factor therefore leaves the whole grid as it was, not partly scaled.
bool scale_spectrum_intensities(int s, double factor) {
  Array<Intensity>& list = public_spectra.intensity;
  if (s < 1 || s > list.size() || !list(s).points.allocated()) return true;
  Array4<float>& p = list(s).points;
  float* v = p.data();
  double largest = 0.0;
  // A NaN intensity compares false inside std::max and leaves the maximum alone. An infinite one
  // makes the test below refuse every finite factor except 0.
  for (long i = 0; i < p.size(); ++i) largest = std::max(largest, std::fabs(static_cast<double>(v[i])));
  // The finiteness test must stand on its own because a NaN product would compare false and pass.
  // Example: largest 1e30 with factor 1e10 gives 1e40, above the single precision limit of about
  // 3.4e38, and is refused.
  if (!std::isfinite(factor) || largest * std::fabs(factor) > std::numeric_limits<float>::max()) {
    errmsg("Illegal scale factor " + realp(factor, 6) + ": the intensities would leave the range of single "
           "precision.");
    return false;
  }
  for (long i = 0; i < p.size(); ++i) v[i] = static_cast<float>(static_cast<double>(v[i]) * factor);
  return true;
}

bool finite_intensities(const Array4<float>& grid, std::string_view kind, std::string_view path) {
  const float* v = grid.data();
  long bad = 0;
  // The loop runs through to the end instead of stopping at the first bad value because the
  // message reports the count. A grid of size 0 passes.
  for (long i = 0; i < grid.size(); ++i) bad += std::isfinite(v[i]) ? 0 : 1;
  if (bad == 0) return true;
  // The noun is spelled out here: the general plural appends an "s".
  errmsg(std::string(kind) + " " + strq(path) + " holds " +
         intp(static_cast<int>(std::min<long>(bad, std::numeric_limits<int>::max()))) +
         (bad == 1 ? " intensity that is not a finite number." : " intensities that are not finite numbers."));
  return false;
}

void print_spectrum_intensities(int s, std::ostream& out) {
  const PublicSpectra& p = public_spectra;
  if (s < 1 || s > p.intensity.size() || s > p.axes.size() || !p.intensity(s).points.allocated()) return;
  const int ndim = std::min<int>(p.basis(s).ndim, 4);
  const Array<Axis>& axes = p.axes(s);
  const std::array<long, 4> n = grid_extents(s);
  // Indices are 1-based. Only positions 1 to ndim are advanced below, so those of unused
  // dimensions stay at 1 and remain valid for the four-index read.
  std::array<long, 4> i{1, 1, 1, 1};
  for (;;) {
    std::string line;
    for (int d = 1; d <= ndim; ++d) {
      const Axis& a = axes(d);
      const long k = i[static_cast<std::size_t>(d - 1)];
      // The ppm scale runs against the index: point 1 lies at ppm_max. With ppm_max 10.0 and
      // ppm_step 0.5, index 3 is printed as 9.0.
      line += fmt_f(a.ppm_max - a.ppm_step * static_cast<float>(k - 1), 9, 5) + " " + fmt_i(k, 9) + " ";
    }
    line += fmt_e(p.intensity(s).points(i[0], i[1], i[2], i[3]), 13, 6);
    out << line << '\n';
    int d = ndim;
    // Counts like an odometer: a dimension that passes its extent goes back to 1 and carries into
    // the one before it. With extents 2 and 3, (1,3) is followed by (2,1). After (2,3) the carry
    // runs past dimension 1, d reaches 0 and the dump ends.
    while (d >= 1 && ++i[static_cast<std::size_t>(d - 1)] > n[static_cast<std::size_t>(d - 1)]) {
      i[static_cast<std::size_t>(d - 1)] = 1;
      --d;
    }
    if (d < 1) return;
  }
}

void fill_spectra_nuc(int s) {
  const Basis& b = public_spectra.basis(s);
  const std::string format(trimr(b.format.str()));
  Array<Axis>& axes = public_spectra.axes(s);
  std::size_t p = 0;
  int word = 0;  // words passed: the first names the spectrum type
  // Cleared first so that an axis without a word in the format does not keep the label of an
  // earlier call.
  for (int d = 1; d <= std::min<long>(b.ndim, axes.size()); ++d) axes(d).label = "";
  // The last word ends at format.size(), which puts p one beyond it and stops the loop. An empty
  // format makes one pass with word 0 and sets no label.
  while (p <= format.size()) {
    const std::size_t c = std::min(format.find(' ', p), format.size());
    // Word 0 is passed over, so "noesy h n" labels axis 1 "h" and axis 2 "n". Two blanks in a row
    // count as an empty word and move the later words up by one axis.
    if (word >= 1 && word <= std::min<long>(b.ndim, axes.size())) axes(word).label = format.substr(p, c - p);
    ++word;
    p = c + 1;
  }
}

}  // namespace quarn::spectrum_util
