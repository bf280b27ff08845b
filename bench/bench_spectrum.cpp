// Spectra in memory: the 3-D spectrum noesy_hsqc.ucsf of the synthetic
// 2kpu data (256 x 64 x 128 = 2.1 M points; optional data, the benchmark
// is skipped without it).
//
//   BM_ReadUcsf        headers and intensities read into spectrum 1
//   BM_GlobalNoise     "spectrum noise": the sampled median of every 97th
//                      point
//   BM_LocalNoise      "spectrum noise type=local": windowed deviations
//                      along every grid line of each dimension
//   BM_PickGlobal      "spectrum pick global" with sigcut=2e4: every local
//                      maximum above the threshold, refined by splines
//                      (957 peaks; the standard library gives the type)
//   BM_PickContour     "spectrum pick" (contour picking) in the H1-H2
//                      planes with the global noise level: maxima above
//                      three times the noise, traced level by level
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "common/test_data.h"
#include "interpreter/messages.h"
#include "io/library_reader.h"
#include "io/ucsf_spectrum.h"
#include "peaks/pikpeak_data.h"
#include "spectra/local_noise.h"
#include "spectra/spectrum_command.h"
#include "spectra/spectrum_store.h"

namespace {

namespace su = quarn::spectrum_util;

const double kNoWidths[8] = {-999, -999, -999, -999, -999, -999, -999, -999};

// Reads the spectrum into spectrum 1; false when it is missing or bad.
bool read_spectrum(const std::string& file) {
  bool ok = false;
  su::read_ucsf_headers(file, ok, true, kNoWidths, "lorentz", false, "N15NOESY H1 N2 H2", false, "");
  if (ok) su::get_ucsf_intensities(file, ok, false, false);
  return ok;
}

// Reads the standard library once (spectrum types for the picked list).
bool library() {
  static const bool ok = [] {
    std::ifstream lib(std::string(QUARN_SOURCE_DIR) + "/lib/standard.lib");
    if (!lib) return false;
    quarn::getlib(lib, 0);
    return !quarn::haverr();
  }();
  return ok;
}

// Reads the library and the spectrum, and names the format of the picked
// list and the axis labels; false when a read fails.
bool read_for_picking(const std::string& file) {
  if (!library() || !read_spectrum(file)) return false;
  quarn::pikpeak::spec_format = "N15NOESY H1 N2 H2";
  su::axis(1, 1).label = "H1";
  su::axis(1, 2).label = "N2";
  su::axis(1, 3).label = "H2";
  return true;
}

// The spectrum file, or "" after marking the benchmark skipped.
std::string spectrum_file(benchmark::State& state) {
  const std::string file = quarn::test_data::optional_data_file("synthetic/2kpu/noesy_hsqc.ucsf");
  if (file.empty()) state.SkipWithError(quarn::test_data::missing_optional("synthetic/2kpu/noesy_hsqc.ucsf").c_str());
  return file;
}

// Runs one spectrum command line.
void command(const std::string& line) {
  quarn::Array<quarn::Str<1000>> args(1, 20);
  int n = 0;
  std::size_t p = 0;
  while (p < line.size()) {
    const std::size_t e = line.find(' ', p);
    args(++n) = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
    p = e == std::string::npos ? line.size() : e + 1;
  }
  quarn::spectrum(args, n);
}

void BM_ReadUcsf(benchmark::State& state) {
  const std::string file = spectrum_file(state);
  if (file.empty()) return;
  quarn::set_screen_sink([](std::string_view) {});
  for (auto _ : state)
    if (!read_spectrum(file)) state.SkipWithError("read failed");
  quarn::set_screen_sink({});
}
BENCHMARK(BM_ReadUcsf)->Unit(benchmark::kMillisecond);

void BM_GlobalNoise(benchmark::State& state) {
  const std::string file = spectrum_file(state);
  if (file.empty()) return;
  quarn::set_screen_sink([](std::string_view) {});
  if (!read_spectrum(file)) state.SkipWithError("read failed");
  for (auto _ : state) {
    command("noise");
    if (quarn::haverr()) state.SkipWithError("noise level failed");
  }
  quarn::set_screen_sink({});
}
BENCHMARK(BM_GlobalNoise)->Unit(benchmark::kMillisecond);

void BM_LocalNoise(benchmark::State& state) {
  const std::string file = spectrum_file(state);
  if (file.empty()) return;
  quarn::set_screen_sink([](std::string_view) {});
  if (!read_spectrum(file)) state.SkipWithError("read failed");
  for (auto _ : state) {
    command("noise type=local");
    if (quarn::haverr()) state.SkipWithError("local noise failed");
  }
  quarn::set_screen_sink({});
}
BENCHMARK(BM_LocalNoise)->Unit(benchmark::kMillisecond);

void BM_PickGlobal(benchmark::State& state) {
  const std::string file = spectrum_file(state);
  if (file.empty()) return;
  quarn::set_screen_sink([](std::string_view) {});
  if (!read_for_picking(file)) state.SkipWithError("read failed");
  for (auto _ : state) {
    command("pick global contourdim=H1,H2 sigcut=2e4 scale=0.05,0.5,0.05");
    if (quarn::haverr()) state.SkipWithError("picking failed");
  }
  quarn::set_screen_sink({});
}
BENCHMARK(BM_PickGlobal)->Unit(benchmark::kMillisecond);

void BM_PickContour(benchmark::State& state) {
  const std::string file = spectrum_file(state);
  if (file.empty()) return;
  quarn::set_screen_sink([](std::string_view) {});
  if (!read_for_picking(file)) state.SkipWithError("read failed");
  su::loc_noise.deallocate();
  command("noise");
  for (auto _ : state) {
    command("pick contourdim=H1,H2 scale=0.05,0.5,0.05");
    if (quarn::haverr()) state.SkipWithError("picking failed");
  }
  quarn::set_screen_sink({});
}
BENCHMARK(BM_PickContour)->Unit(benchmark::kMillisecond);

}  // namespace
