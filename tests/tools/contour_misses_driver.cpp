// Driver of the real-data check of contour picking (contour_2kpu.py): reads
// a UCSF spectrum, sets its global noise level as "spectrum noise" does and
// tells, for each grid point read from standard input (natural indices,
// one point a line, as many indices as the spectrum has dimensions), which
// step of contour picking keeps the local maximum at or next to that point
// from becoming a peak, with the defaults of "spectrum pick" (levels 1.3
// apart from three times the noise level, neighbourhood diag, diagonal
// tolerance 0.2 ppm). One word a point:
//   no-maximum   no local maximum within one point along every dimension
//   threshold    the maximum lies below the threshold
//   dip          the dip test rejects it
//   diagonal     it lies within the diagonal tolerance
//   levels       fewer than two contour levels
//   open         no closed line around it at any level: every line runs out
//                of the window (into a neighbour)
//   unresolved   closed lines around it hold two other maxima
//   small        closed lines only near the top, never two consecutive
//                ones of 6 vertices or more
//   roundness    two consecutive closed lines of 6 vertices or more, but
//                the roundness (or with it the dent factor) fails
//   dent         as roundness, with only the dent factor failing
//   accepted     the maximum passes (a miss is then the position or a
//                duplicate)
//
// Usage: contour_misses_driver SPECTRUM FORMAT D1 D2 W S1 S2
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "io/ucsf_spectrum.h"
#include "spectra/contour_pick.h"
#include "spectra/contour_trace.h"
#include "spectra/spectrum_command.h"
#include "spectra/spectrum_store.h"

namespace su = quarn::spectrum_util;
namespace pk = quarn::pikpeak;

namespace {

// The largest local maximum within one point of g along every dimension;
// false when there is none.
bool maximum_near(const pk::SwapFrame& f, const pk::Point4& g, pk::Point4& p) {
  bool any = false;
  double best = -1.0;
  pk::Point4 d{-1, -1, -1, -1};
  const auto span = [&](std::size_t k) { return static_cast<int>(k) < f.ndim ? 1 : -1; };
  for (d[3] = -1; d[3] <= 1; ++d[3])
    for (d[2] = -1; d[2] <= 1; ++d[2])
      for (d[1] = -1; d[1] <= 1; ++d[1])
        for (d[0] = -1; d[0] <= 1; ++d[0]) {
          bool inside = true;
          pk::Point4 q{};
          for (std::size_t k = 0; k < 4; ++k) {
            if (span(k) < 0 && d[k] != 0) inside = false;
            q[k] = g[k] + d[k];
          }
          if (!inside) continue;
          pk::Point4 r = q;
          const double v = f.get_swap_int(r);
          if (r != q || !f.is_swapped_max(v, 2, q) || !(std::fabs(v) > best)) continue;
          best = std::fabs(v);
          p = q;
          any = true;
        }
  return any;
}

std::string verdict(const pk::SwapFrame& f, const pk::Point4& g, int W) {
  pk::Point4 p{};
  if (!maximum_near(f, g, p)) return "no-maximum";
  pk::Point4 q = p;
  const double I = f.get_swap_int(q);
  double n = 0.0, t = 0.0;
  pk::noise_threshold(f, p, 3.0, n, t);
  if (!(std::fabs(I) > t)) return "threshold";
  if (!pk::passes_dip_test(f, p, I)) return "dip";
  if (f.letter[0] == f.letter[1] && pk::check_diagonal(f, p, 1, 2, 0.2, true)) return "diagonal";
  const std::vector<double> levels = pk::contour_levels(I, t, 1.3);
  if (levels.empty()) return "levels";
  pk::ContourStore store;
  std::vector<pk::Point4> unresolved;
  pk::trace_levels(f, p, I, levels, pk::window_half(f, p, W), 2, store, unresolved);
  if (pk::accept_scan(f, store, p, false, false).found) return "accepted";
  if (!unresolved.empty()) return "unresolved";
  if (store.count == 0) return "open";
  // Consecutive closed lines of 6 vertices or more, and what fails there.
  bool pair = false, round = true;
  std::vector<double> turns, angles;
  for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
    bool both = true;
    for (std::size_t j = k; j <= k + 1; ++j) both = both && store.stored[j] && store.line[j].size() >= 6;
    if (!both) continue;
    pair = true;
    for (std::size_t j = k; j <= k + 1; ++j) {
      const pk::Polygon& c = store.line[j];
      if (pk::roundness(pk::get_area(c), pk::get_circumference(c)) <= 0.7) round = false;
    }
  }
  if (!pair) return "small";
  return round ? "dent" : "roundness";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: contour_misses_driver SPECTRUM FORMAT D1 D2 W S1 S2\n");
    return 2;
  }
  quarn::set_screen_sink([](std::string_view) {});
  const double none[8] = {-999, -999, -999, -999, -999, -999, -999, -999};
  bool ok = false;
  su::read_ucsf_headers(argv[1], ok, true, none, "lorentz", false, argv[2], false, "");
  if (ok) su::get_ucsf_intensities(argv[1], ok, false, false);
  if (!ok) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  quarn::Array<quarn::Str<1000>> args(1, 1);
  args(1) = "noise";
  int nargs = 1;
  quarn::spectrum(args, nargs);
  pk::SwapFrame f = pk::swap_frame(1, std::atoi(argv[3]), std::atoi(argv[4]));
  f.scale = {std::atof(argv[6]), std::atof(argv[7])};
  const int W = std::atoi(argv[5]);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::array<int, 4> natural{1, 1, 1, 1};
    for (int d = 0; d < f.ndim; ++d) in >> natural[static_cast<std::size_t>(d)];
    pk::Point4 g{};
    for (std::size_t k = 0; k < 4; ++k) g[k] = natural[static_cast<std::size_t>(f.nat[k] - 1)];
    std::printf("%s\n", verdict(f, g, W).c_str());
  }
  return 0;
}
