// Driver of the real-data check of the assigned-atom distances of spectrum
// peaks (atom_distances_2kpu.py): reads the standard library of LIBDIR and
// the bundle of a PDB file, makes 30 simulated peaks assigned to backbone
// atom pairs and 25 measured peaks matched to them (20 to one pair, 5 to two
// pairs), runs collect_atom_distances over all structures and prints
//   single RNUM ATOM RNUM ATOM DISTANCE            per simulated peak
//   ambiguous RNUM ATOM RNUM ATOM ... DISTANCE     per measured peak with two
// with the distances in 10 decimals, and writes the peak set as the peak
// test file "2kpu_check.test" in the working directory.
//
// Usage: atom_distances_driver LIBDIR PDBFILE
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "io/read_command.h"
#include "spectra/peak_distances.h"
#include "spectra/peak_testfile.h"
#include "spectra/spectrum_store.h"
#include "spectra/validation_peaks.h"
#include "support/fixed_text.h"

namespace q = quarn::quarndata;
namespace su = quarn::spectrum_util;

namespace {

// Atom `name` of residue r, 0 when it has none.
int atom(int r, const char* name) {
  for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
    if (quarn::txteq(q::anam(a).str(), name)) return a;
  return 0;
}

std::string label(int a) {
  return std::string(quarn::trim(q::rnum(q::iar(a)).str())) + " " + std::string(quarn::trimr(q::anam(a).str()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atom_distances_driver LIBDIR PDBFILE\n");
    return 2;
  }
  std::ifstream lib(std::string(argv[1]) + "/standard.lib");
  quarn::getlib(lib, 0);
  quarn::tovrakdata::infos = quarn::tovrakdata::infof = 1;  // results only
  quarn::Array<quarn::Str<1000>> args(1, 3);
  args(1) = "pdb";
  args(2) = argv[2];
  args(3) = "unknown=skip";
  int nargs = 3;
  quarn::readf(args, nargs);
  if (quarn::haverr() || q::nsstr < 2) {
    std::fprintf(stderr, "the bundle could not be read\n");
    return 1;
  }
  // 30 backbone pairs: CA(r)-CA(r+3) and N(r)-O(r+4) along the chain.
  std::vector<std::pair<int, int>> pairs;
  for (int r = 2; static_cast<int>(pairs.size()) < 30 && r + 4 <= q::nr; r += 2) {
    const int a = atom(r, "CA"), b = atom(r + 3, "CA"), c = atom(r, "N"), d = atom(r + 4, "O");
    if (a && b) pairs.emplace_back(a, b);
    if (c && d && pairs.size() < 30) pairs.emplace_back(c, d);
  }
  if (pairs.size() != 30) {
    std::fprintf(stderr, "not enough backbone atoms\n");
    return 1;
  }
  quarn::alopik(30, 0);
  for (int e = 1; e <= 30; ++e) {
    quarn::inipik(e);
    q::ipa(1, e) = pairs[static_cast<std::size_t>(e - 1)].first;
    q::ipa(2, e) = pairs[static_cast<std::size_t>(e - 1)].second;
  }
  q::npeaks = 30;
  su::allocate_basis(1);
  su::public_spectra.basis(1).ndim = 2;
  su::allocate_axes(1);
  const int measured = 25;
  su::allocate_all_peaks(1, measured + 30);
  su::PeakSet& set = su::public_spectra.all_peaks(1);
  set.n_measured = measured;
  quarn::Array<std::int32_t> map(30);
  for (int c = 1; c <= 30; ++c) {
    map(c) = measured + c;
    su::PeakRecord& p = set.peak(measured + c);
    p.atom1 = q::ipa(1, c);
    p.atom2 = q::ipa(2, c);
  }
  for (int i = 1; i <= measured; ++i) {
    su::PeakRecord& p = set.peak(i);
    p.measured = true;
    p.n_matches = i <= 20 ? 1 : 2;
    p.matches.allocate(p.n_matches);
    if (i <= 20) {
      p.matches(1) = measured + i;
    } else {
      p.matches(1) = measured + 20 + 2 * (i - 20) - 1;
      p.matches(2) = measured + 20 + 2 * (i - 20);
    }
  }
  quarn::Array<double> dist(30);
  su::collect_atom_distances(dist, {1, 30}, 1, map);
  for (int c = 1; c <= 30; ++c)
    std::printf("single %s %s %.10f\n", label(q::ipa(1, c)).c_str(), label(q::ipa(2, c)).c_str(), dist(c));
  for (int i = 21; i <= measured; ++i) {
    std::printf("ambiguous");
    for (int k = 1; k <= 2; ++k) {
      const su::PeakRecord& m = set.peak(set.peak(i).matches(k));
      std::printf(" %s %s", label(m.atom1).c_str(), label(m.atom2).c_str());
    }
    std::printf(" %.10f\n", set.peak(i).distance);
  }
  su::public_spectra.basis(1).name = "2kpu_check";
  set.n_simulated = 30;
  set.n_matched = measured;
  su::write_peak_testfile(1, false);
  if (quarn::haverr()) return 1;
  // The measured peaks with one match carry the distance of their match.
  for (int i = 1; i <= 20; ++i)
    if (set.peak(i).distance != dist(i)) {
      std::fprintf(stderr, "measured peak %d: %.10f, its match %.10f\n", i, set.peak(i).distance, dist(i));
      return 1;
    }
  return 0;
}
