// The round-trip table: every writer's file read back by its reader, on the
// real data sets 2l9r (NEF with three NOESY lists, the aromatic and the 15N
// list assigned and all calibrated as the automated NOE protocol leaves
// them: ambiguous peaks, support and quality values, restraints made from
// the peaks) and 2kpu (its deposited
// NEF file with lower and upper limits, its deposited bundle), through the
// read and write commands as a user gives them.
//
// Each row of the table names the format, the data it carries, the fields
// it holds (compared after the round trip, within the precision of the
// format's number fields) and the fields it cannot hold (not compared, and
// listed so that the table says what a user loses). Every field of a kind
// is one or the other: a field missing from both lists fails the test, so
// that a field added to a snapshot has to be placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/standard_library.h"
#include "common/test_data.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "data/spectradata.h"
#include "data/structure_store.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/read_command.h"
#include "io/write_command.h"
#include "peaks/peaks_command.h"
#include "restraints/noe_assign.h"
#include "spectra/spectrum_store.h"
#include "support/fixed_text.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace su = spectrum_util;

// ---- Snapshots ---------------------------------------------------------

// The fields of one kind of data: numbers and texts, one value per item
// (several per item for the vector fields, in item order).
struct Snapshot {
  std::map<std::string, std::vector<double>> num;
  std::map<std::string, std::vector<std::string>> text;
  std::set<std::string> names() const {
    std::set<std::string> n;
    for (const auto& [k, v] : num) n.insert(k);
    for (const auto& [k, v] : text) n.insert(k);
    return n;
  }
};

// The entries of peak list l (all lists for l = 0) and the list's own
// fields. Positions and assignments by the dimensions of the spectrum type
// (the stored order), so that a file with another column order compares.
Snapshot peak_fields(int l) {
  Snapshot s;
  auto& n = s.num;
  const int first = l == 0 ? 1 : l, last = l == 0 ? q::npkl : l;
  for (int p = first; p <= last; ++p) {
    n["list.ndim"].push_back(q::ndim(p));
    n["list.type"].push_back(q::ipspec(p));
    for (int d = 1; d <= q::ndim(p); ++d) n["list.tolerance"].push_back(q::tolpkl(d, p));
    s.text["list.name"].emplace_back(trimr(q::pklnam(p).str()));
  }
  for (int e = 1; e <= q::npeaks; ++e) {
    if (l != 0 && q::ipkl(e) != l) continue;
    n["peak.number"].push_back(q::npk(e));
    n["peak.list"].push_back(l == 0 ? q::ipkl(e) : 1);
    // The grouping into peaks: the entries of each peak.
    n["peak.entries"].push_back(q::inpk(e));
    for (int d = 1; d <= q::ndim(q::ipkl(e)); ++d) {
      n["peak.position"].push_back(q::ppm(d, e));
      n["peak.assignment"].push_back(q::ipa(d, e));
      n["peak.reference"].push_back(q::iparef(d, e));
    }
    n["peak.volume"].push_back(q::vol(e));
    n["peak.volume_given"].push_back(q::novol(e) && q::vol(e) == 0.0 ? 0 : 1);
    n["peak.height"].push_back(q::height(e));
    n["peak.colour"].push_back(q::icolor(e));
    s.text["peak.integration"].emplace_back(q::intmod(e).str());
    n["peak.quality"].push_back(q::qf(e));
    n["peak.contribution"].push_back(q::volcon(e));
    n["peak.support"].push_back(q::suppik(e));
    n["peak.map"].push_back(q::ipmap(e));
    n["peak.upper_limit"].push_back(q::pupl(e));
    n["peak.status"].push_back(q::istat(e));
    n["peak.selected"].push_back(q::psel(e) ? 1 : 0);
  }
  return s;
}

// The distance restraints of one kind (0 upper, 1 lower, 2 both).
Snapshot distance_fields(int kind) {
  Snapshot s;
  auto& n = s.num;
  for (int e = 1; e <= q::ndco; ++e) {
    const int f = q::indco(e) < 0 ? e + q::indco(e) : e;
    if (kind != 2 && (q::dco(f) >= 0.0) != (kind == 0)) continue;
    // A restraint is one of the atom pair, in either order.
    n["distance.atoms"].push_back(std::min(q::idcoa(1, e), q::idcoa(2, e)));
    n["distance.atoms"].push_back(std::max(q::idcoa(1, e), q::idcoa(2, e)));
    n["distance.bound"].push_back(q::dco(e));
    n["distance.pairs"].push_back(q::indco(e));
    n["distance.weight"].push_back(q::weidco(f));
    n["distance.peak"].push_back(q::idcpk(f));
    n["distance.peak_list"].push_back(q::idcpkl(f));
    n["distance.support"].push_back(q::supdco(e));
    n["distance.quality"].push_back(q::qfdco(f));
    n["distance.cap"].push_back(q::dcocap(f));
    n["distance.population"].push_back(q::dcopop(e));
    n["distance.list"].push_back(q::idcl(e));
    n["distance.id"].push_back(q::idcoid(e));
    n["distance.selected"].push_back(q::dcosel(e) ? 1 : 0);
    s.text["distance.comment"].emplace_back(q::dcocmt.allocated() && e <= q::dcocmt.ubound()
                                                ? std::string(trimr(q::dcocmt.get(e)))
                                                : std::string());
  }
  return s;
}

Snapshot angle_fields() {
  Snapshot s;
  auto& n = s.num;
  for (int k = 1; k <= q::naco; ++k) {
    n["angle.angle"].push_back(q::iacod(k));
    n["angle.bounds"].push_back(q::aco(1, k));
    n["angle.bounds"].push_back(q::aco(2, k));
    n["angle.weight"].push_back(q::weiaco(k));
    n["angle.group"].push_back(q::inaco(k));
    n["angle.id"].push_back(q::iacoid(k));
  }
  return s;
}

Snapshot rdc_fields() {
  Snapshot s;
  auto& n = s.num;
  for (int k = 1; k <= q::nrdc; ++k) {
    // A coupling is one of the atom pair, in either order.
    n["rdc.atoms"].push_back(std::min(q::irdca(1, k), q::irdca(2, k)));
    n["rdc.atoms"].push_back(std::max(q::irdca(1, k), q::irdca(2, k)));
    n["rdc.value"].push_back(q::rdc(k));
    n["rdc.tolerance"].push_back(q::tolrdc(k));
    n["rdc.weight"].push_back(q::weirdc(k));
    n["rdc.scale"].push_back(q::rdcsca(k));
    n["rdc.tensor"].push_back(q::irdct(k));
    n["rdc.group"].push_back(q::inrdc(k));
    n["rdc.id"].push_back(q::irdcid(k));
  }
  for (int t = 1; t <= q::nrten; ++t) {
    n["tensor.number"].push_back(q::irten(t));
    n["tensor.magnitude"].push_back(q::rdcmag(t));
    n["tensor.rhombicity"].push_back(q::rdcrho(t));
    for (int i = 1; i <= 4; ++i) n["tensor.atoms"].push_back(q::irtena(i, t));
  }
  return s;
}

// Shift list l: every atom with an entry.
Snapshot shift_fields(int l) {
  Snapshot s;
  auto& n = s.num;
  for (int a = 1; a <= q::na; ++a) {
    if (q::iprot(a, l) <= 0) continue;
    n["shift.atom"].push_back(a);
    n["shift.entry"].push_back(q::iprot(a, l));
    n["shift.value"].push_back(q::shift(a, l));
    n["shift.spread"].push_back(q::dshift(a, l));
  }
  s.text["shift.list_name"].emplace_back(trimr(q::cslnam(l).str()));
  return s;
}

Snapshot sequence_fields() {
  Snapshot s;
  for (int r = 1; r <= q::nr; ++r) {
    s.text["residue.name"].emplace_back(trimr(q::rnam(r).str()));
    s.text["residue.number"].emplace_back(trimr(q::rnum(r).str()));
    s.num["residue.cis"].push_back(q::cis(r) ? 1 : 0);
  }
  return s;
}

// The stored structures: coordinates of every real atom that has them.
Snapshot structure_fields() {
  Snapshot s;
  auto& n = s.num;
  const int ns = nstored();
  n["structure.count"].push_back(ns);
  for (int k = 1; k <= ns; ++k) {
    n["structure.target"].push_back(q::target(k));
    for (int a = 1; a <= q::na; ++a) {
      if (q::iael(a) < 1) continue;
      const int c = q::na * k + a;
      for (int x = 1; x <= 3; ++x) n["structure.coordinates"].push_back(q::coo(x, c));
    }
  }
  for (int a = 1; a <= q::na; ++a) n["structure.occupancy"].push_back(q::aocc(a));
  return s;
}

// Spectrum s of the spectra in memory.
Snapshot spectrum_fields(int s) {
  Snapshot out;
  auto& n = out.num;
  const su::Basis& b = su::public_spectra.basis(s);
  n["spectrum.ndim"].push_back(b.ndim);
  const su::Intensity& in = su::public_spectra.intensity(s);
  for (int d = 1; d <= b.ndim; ++d) {
    const su::Axis& x = su::public_spectra.axes(s)(d);
    n["axis.points"].push_back(x.npoints);
    n["axis.ppm_max"].push_back(x.ppm_max);
    n["axis.ppm_min"].push_back(x.ppm_min);
    n["axis.frequency"].push_back(x.freq_mhz);
    n["axis.sweep"].push_back(x.sw_hz);
    out.text["axis.nucleus"].emplace_back(trimr(x.name.str()));
  }
  const Array4<float>& p = in.points;
  for (long i4 = 1; i4 <= p.extent(4); ++i4)
    for (long i3 = 1; i3 <= p.extent(3); ++i3)
      for (long i2 = 1; i2 <= p.extent(2); ++i2)
        for (long i1 = 1; i1 <= p.extent(1); ++i1) n["spectrum.points"].push_back(p(i1, i2, i3, i4));
  return out;
}

// ---- Comparison --------------------------------------------------------

// A field held by a format: equal after the round trip within tol
// (absolute, or relative to the value's magnitude when rel).
struct Held {
  const char* field;
  double tol = 0.0;
  bool rel = false;
};

// How many values differ; the first few described into report.
int differences(const Snapshot& a, const Snapshot& b, const Held& h, std::string& report) {
  const std::string f = h.field;
  if (a.text.count(f) > 0) {
    const auto& x = a.text.at(f);
    const auto& y = b.text.count(f) > 0 ? b.text.at(f) : std::vector<std::string>{};
    if (x.size() != y.size()) {
      report += f + ": " + std::to_string(x.size()) + " values before, " + std::to_string(y.size()) + " after\n";
      return 1;
    }
    int bad = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] == y[i]) continue;
      if (++bad <= 3) report += f + "[" + std::to_string(i) + "]: \"" + x[i] + "\" -> \"" + y[i] + "\"\n";
    }
    return bad;
  }
  const auto& x = a.num.at(f);
  const auto& y = b.num.count(f) > 0 ? b.num.at(f) : std::vector<double>{};
  if (x.size() != y.size()) {
    report += f + ": " + std::to_string(x.size()) + " values before, " + std::to_string(y.size()) + " after\n";
    return 1;
  }
  int bad = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double limit = h.rel ? h.tol * std::max(std::fabs(x[i]), 1e-30) : h.tol;
    if (std::fabs(x[i] - y[i]) <= limit * (1.0 + 1e-9)) continue;
    if (++bad <= 3) {
      std::ostringstream t;
      t.precision(10);
      t << f << "[" << i << "]: " << x[i] << " -> " << y[i] << "\n";
      report += t.str();
    }
  }
  return bad;
}

// One row of the table.
struct Row {
  const char* format;                   // as the table names it
  std::vector<std::string> write;       // the write command's words, FILE for the file
  std::vector<std::string> read;        // the read command's words
  std::function<Snapshot()> take;       // the fields before the write, after the read
  std::vector<Held> held;               // fields the format holds
  std::vector<const char*> not_held;    // fields it cannot hold
  std::function<Snapshot()> take_after = nullptr;  // when the read gives them elsewhere
};

class RoundTripTable : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = set_screen_sink([this](std::string_view l) { lines_.emplace_back(l); });
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 1;
    ASSERT_TRUE(testing_library::read_standard_library());
    // A directory of its own, made atomically (a name from the process id
    // alone may be another process's on a shared /tmp).
    std::string name = (std::filesystem::temp_directory_path() / "quarn-roundtrip-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    set_screen_sink(previous_);
    tovrakdata::erflag = false;
    tovrakdata::infos = tovrakdata::infof = 3;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }

  // Runs a command handler on the words; false (with the screen in the
  // failure) after an error.
  template <class F>
  bool run(F handler, const std::vector<std::string>& words) {
    Array<Str<1000>> args(1, 50);
    int n = 0;
    for (const std::string& w : words) args(++n) = w;
    lines_.clear();
    handler(args, n);
    if (!haverr()) return true;
    ADD_FAILURE() << "command failed:";
    for (const std::string& w : words) ADD_FAILURE() << "  " << w;
    for (const std::string& l : lines_) ADD_FAILURE() << l;
    tovrakdata::erflag = false;
    return false;
  }
  bool read(const std::vector<std::string>& w) { return run(readf, w); }
  bool peaks_command(const std::vector<std::string>& w) {
    return run([](Array<Str<1000>>& a, int& n) { peaks(a, n); }, w);
  }
  bool write(const std::vector<std::string>& w) {
    return run([](Array<Str<1000>>& a, int& n) { writef(a, n, "roundtrip"); }, w);
  }

  // Writes, reads back and compares one row; before: the data as written.
  void check(const Row& r, const std::string& name) {
    SCOPED_TRACE(std::string(r.format) + " (" + name + ")");
    const Snapshot before = r.take();
    // Every field of the snapshot is placed in the row.
    std::set<std::string> placed;
    for (const Held& h : r.held) placed.insert(h.field);
    for (const char* f : r.not_held) placed.insert(f);
    for (const std::string& f : before.names()) EXPECT_EQ(placed.count(f), 1u) << "field " << f << " not placed";
    for (const std::string& f : placed) EXPECT_EQ(before.names().count(f), 1u) << "no field " << f;
    const std::string path = file(name);
    auto with_file = [&](const std::vector<std::string>& w) {
      std::vector<std::string> out;
      for (const std::string& x : w) out.push_back(x == "FILE" ? path : x);
      return out;
    };
    ASSERT_TRUE(write(with_file(r.write)));
    const int written = message_count(" written, ");
    ASSERT_TRUE(read(with_file(r.read)));
    // The count of the read message is the count written.
    const int got = message_count(" read, ");
    if (written >= 0 && got >= 0) {
      EXPECT_EQ(got, written) << "count of the write and the read message";
    }
    const Snapshot after = r.take_after ? r.take_after() : r.take();
    for (const Held& h : r.held) {
      std::string report;
      EXPECT_EQ(differences(before, after, h, report), 0) << report;
    }
  }

  // The number after the text in the last command's screen lines, -1
  // when no line holds it.
  int message_count(const std::string& text) const {
    for (const std::string& l : lines_) {
      const std::size_t p = l.find(text);
      if (p != std::string::npos) return std::atoi(l.c_str() + p + text.size());
    }
    return -1;
  }

  // Selects the entries of peak list l alone.
  static void select_list(int l) {
    for (int e = 1; e <= q::npeaks; ++e) q::psel(e) = q::ipkl(e) == l;
  }

  std::filesystem::path dir_;
  std::vector<std::string> lines_;
  ScreenSink previous_;
};

// Distance-restraint files (upl, lol): what they hold and lack.
const std::vector<Held> kDistanceFile = {{"distance.atoms"},
                                         {"distance.bound", 5e-3},
                                         {"distance.pairs"},
                                         {"distance.weight", 5e-3, true},
                                         {"distance.peak"},
                                         {"distance.peak_list"},
                                         {"distance.support", 5e-3},
                                         {"distance.quality", 5e-3},
                                         {"distance.cap", 5e-3},
                                         {"distance.population", 5e-3},
                                         {"distance.comment"}};
const std::vector<const char*> kDistanceFileLacks = {"distance.list", "distance.id", "distance.selected"};

// Fields of the peak snapshot that no peak-list file holds.
const std::vector<const char*> kPeakStoreOnly = {"peak.reference", "peak.upper_limit", "peak.selected",
                                                  "list.name"};

std::vector<const char*> plus(std::vector<const char*> a, const std::vector<const char*>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 2l9r as the automated NOE protocol leaves it: the NEF file (sequence,
// shifts, restraints with lower limits, RDCs, three NOESY lists), the
// peaks calibrated and assigned (several assignments per peak, quality,
// contribution and support values), upper limits made from the peaks.
TEST_F(RoundTripTable, AssignedPeaksAndRestraints2l9r) {
  const std::string nef = test_data::data_file("real/2l9r/2l9r.nef");
  ASSERT_TRUE(read({"nef", nef}));
  ASSERT_TRUE(peaks_command({"simplecal"}));
  // The 13C list of 3098 peaks left unassigned: it would take most of the
  // time of the test (a minute in the sanitizer build).
  for (const char* list : {"** list=3", "** list=1"}) {
    ASSERT_TRUE(peaks_command({"select", list}));
    ASSERT_TRUE(run(assnoe, {}));
  }
  ASSERT_TRUE(peaks_command({"select", "**"}));
  ASSERT_TRUE(peaks_command({"calibrate", "simple"}));
  ASSERT_GT(q::npeaks, 4216 + 400);  // several assignments for many of the 1118 peaks
  // A height on every fifth peak and a volume not given on one, as a NEF
  // file may have them (2l9r gives volumes and no heights).
  for (int e = 1; e <= q::npeaks; ++e) {
    const int f = q::inpk(e) < 0 ? e + q::inpk(e) : e;
    if (q::npk(f) % 5 == 0) q::height(e) = 0.5 * q::vol(f);
  }
  q::vol(1) = 0.0;
  q::novol(1) = true;
  for (int e = 2; e <= 1 + q::inpk(1) - 1; ++e) {
    q::vol(e) = 0.0;
    q::novol(e) = true;
  }
  const std::string saved = file("saved.nef");
  ASSERT_TRUE(write({"nef", saved}));

  // NEF: everything at once.
  check({"NEF peaks", {"nef", "FILE"}, {"nef", "FILE"}, [] { return peak_fields(0); },
         {{"list.ndim"}, {"list.type"}, {"list.name"}, {"peak.number"}, {"peak.list"}, {"peak.entries"},
          {"peak.position", 5e-4}, {"peak.assignment"}, {"peak.volume", 5e-4, true}, {"peak.volume_given"},
          {"peak.height", 5e-4, true}, {"peak.colour"}},
         {"list.tolerance", "peak.reference", "peak.integration", "peak.quality", "peak.contribution",
          "peak.support", "peak.map", "peak.upper_limit", "peak.status", "peak.selected"}},
        "a.nef");
  ASSERT_TRUE(read({"nef", saved}));
  check({"NEF distance restraints", {"nef", "FILE"}, {"nef", "FILE"}, [] { return distance_fields(2); },
         {{"distance.atoms"}, {"distance.bound", 5e-3}, {"distance.pairs"}, {"distance.weight", 5e-3},
          {"distance.peak"}, {"distance.list"}},
         {"distance.peak_list", "distance.support", "distance.quality", "distance.cap", "distance.population",
          "distance.id", "distance.selected", "distance.comment"}},
        "d.nef");
  check({"NEF angle restraints", {"nef", "FILE"}, {"nef", "FILE"}, [] { return angle_fields(); },
         {{"angle.angle"}, {"angle.bounds", 1e-3}, {"angle.weight", 5e-3}, {"angle.group"}}, {"angle.id"}},
        "g.nef");
  check({"NEF RDC restraints", {"nef", "FILE"}, {"nef", "FILE"}, [] { return rdc_fields(); },
         {{"rdc.atoms"}, {"rdc.value", 5e-4}, {"rdc.tolerance", 5e-4}, {"rdc.weight", 5e-3}, {"rdc.scale", 5e-6, true},
          {"rdc.tensor"}, {"rdc.group"}, {"tensor.number"}, {"tensor.magnitude", 5e-5}, {"tensor.rhombicity", 5e-5},
          {"tensor.atoms"}},
         {"rdc.id"}},
        "r.nef");
  check({"NEF shifts", {"nef", "FILE"}, {"nef", "FILE"}, [] { return shift_fields(1); },
         {{"shift.atom"}, {"shift.entry"}, {"shift.value", 5e-4}, {"shift.spread", 5e-4}, {"shift.list_name"}}, {}},
        "s.nef");
  check({"NEF sequence", {"nef", "FILE"}, {"nef", "FILE"}, [] { return sequence_fields(); },
         {{"residue.name"}, {"residue.number"}, {"residue.cis"}}, {}},
        "q.nef");

  // Peak-list files, one list each (an NMRView file holds one spectrum).
  const std::vector<Held> xeasy = {{"list.ndim"}, {"list.type"}, {"list.tolerance", 5e-5}, {"peak.number"},
                                   {"peak.list"}, {"peak.entries"}, {"peak.position", 5e-4}, {"peak.assignment"},
                                   {"peak.volume", 5e-7, true}, {"peak.colour"}, {"peak.integration"},
                                   {"peak.quality", 5e-4}, {"peak.contribution", 1e-4}, {"peak.support", 5e-3},
                                   {"peak.map"}};
  for (int l = 1; l <= 3; ++l) {
    ASSERT_TRUE(read({"nef", saved}));
    select_list(l);
    const Snapshot list = peak_fields(l);
    for (const bool names : {false, true}) {
      std::vector<std::string> w = {"peaks", "FILE"};
      if (names) w.push_back("names");
      check({names ? "XEASY peaks, atom names" : "XEASY peaks", w, {"peaks", "FILE"}, [&] { return list; }, xeasy,
             plus({"peak.volume_given", "peak.height", "peak.status"}, kPeakStoreOnly), [] { return peak_fields(1); }},
            "x" + std::to_string(l) + (names ? "n" : "") + ".peaks");
    }
    check({"NMRView peaks", {"xpk", "FILE"}, {"xpk", "FILE"}, [&] { return list; },
           {{"list.ndim"}, {"list.type"}, {"list.tolerance", 5e-5}, {"peak.number"}, {"peak.list"}, {"peak.entries"},
            {"peak.position", 5e-4}, {"peak.assignment"}, {"peak.volume", 5e-4}, {"peak.status"}},
           plus({"peak.volume_given", "peak.height", "peak.colour", "peak.integration", "peak.quality",
                 "peak.contribution", "peak.support", "peak.map"},
                kPeakStoreOnly),
           [] { return peak_fields(1); }},
          "n" + std::to_string(l) + ".xpk");
    ASSERT_TRUE(read({"nef", saved}));
    select_list(l);
    // Sparky names no spectrum type: given on reading (format=, the type
    // and its dimensions in the file's column order); without it the reader
    // takes the type from the assignments, as for an XEASY list without one.
    const spectradata::spectrum_type& type = spectradata::spec(q::ipspec(l));
    std::string format = "format=" + std::string(trimr(type.name.str()));
    for (int k = 1; k <= q::ndim(l); ++k) format += " " + std::string(trimr(type.dimnam(q::iperm(k, l)).str()));
    check({"Sparky peaks", {"sparky", "FILE"}, {"peaks", "FILE", format}, [&] { return list; },
           {{"list.ndim"}, {"peak.number"}, {"peak.list"}, {"peak.entries"}, {"peak.position", 5e-4},
            {"peak.assignment"}, {"peak.volume", 5e-4, true}},
           plus({"list.type", "list.tolerance", "peak.volume_given", "peak.height", "peak.colour",
                 "peak.integration", "peak.quality", "peak.contribution", "peak.support", "peak.map", "peak.status"},
                kPeakStoreOnly),
           [] { return peak_fields(1); }},
          "p" + std::to_string(l) + ".sparky");
  }

  // Restraint, shift and sequence files.
  ASSERT_TRUE(read({"nef", saved}));
  check({"upper limits (upl)", {"upl", "FILE"}, {"upl", "FILE"}, [] { return distance_fields(0); },
         kDistanceFile, kDistanceFileLacks},
        "x.upl");
  ASSERT_TRUE(read({"nef", saved}));
  check({"angle restraints (aco)", {"aco", "FILE"}, {"aco", "FILE"}, [] { return angle_fields(); },
         {{"angle.angle"}, {"angle.bounds", 1e-3}, {"angle.weight", 5e-3}, {"angle.group"}}, {"angle.id"}},
        "x.aco");
  check({"RDC restraints (rdc)", {"rdc", "FILE"}, {"rdc", "FILE"}, [] { return rdc_fields(); },
         {{"rdc.atoms"}, {"rdc.value", 5e-4}, {"rdc.tolerance", 5e-4}, {"rdc.weight", 5e-3}, {"rdc.scale", 5e-4},
          {"rdc.tensor"}, {"rdc.group"}, {"tensor.number"}, {"tensor.magnitude", 5e-4}, {"tensor.rhombicity", 5e-4},
          {"tensor.atoms"}},
         {"rdc.id"}},
        "x.rdc");
  check({"shifts (prot)", {"prot", "FILE"}, {"prot", "FILE"}, [] { return shift_fields(1); },
         {{"shift.atom"}, {"shift.entry"}, {"shift.value", 5e-4}, {"shift.spread", 5e-4}}, {"shift.list_name"}},
        "x.prot");
  check({"shifts (NMR-STAR)", {"bmrb", "FILE"}, {"bmrb", "FILE"}, [] { return shift_fields(1); },
         {{"shift.atom"}, {"shift.entry"}, {"shift.value", 5e-4}, {"shift.spread", 5e-4}}, {"shift.list_name"}},
        "x.str");
  // A shift written out for the atoms of a pseudo atom is one shift again,
  // under its entry number: in 3.1 tied by the author's atom name (every
  // row has an ID of its own), in 2.1 by the one ID of its rows.
  for (const char* version : {"nmrstar=3.1", "nmrstar=2.1"}) {
    const std::string format = std::string("shifts (NMR-STAR, details, ") + version + ")";
    check({format.c_str(), {"bmrb", "FILE", "details", version},
           {"bmrb", "FILE"}, [] { return shift_fields(1); },
           {{"shift.atom"}, {"shift.entry"}, {"shift.value", 5e-4}, {"shift.spread", 5e-4}}, {"shift.list_name"}},
          "xd.str");
  }
  check({"sequence (seq)", {"seq", "FILE"}, {"seq", "FILE"}, [] { return sequence_fields(); },
         {{"residue.name"}, {"residue.number"}, {"residue.cis"}}, {}},
        "x.seq");
}

// 2kpu: the deposited NEF file (a lower limit beside every upper limit) and
// the deposited bundle, in every coordinate form.
TEST_F(RoundTripTable, DepositedRestraintsAndBundle2kpu) {
  ASSERT_TRUE(read({"nef", test_data::data_file("real/2kpu/2kpu.nef")}));
  int lowers = 0;
  for (int e = 1; e <= q::ndco; ++e) lowers += q::indco(e) > 0 && q::dco(e) < 0.0 ? 1 : 0;
  EXPECT_EQ(lowers, 841);  // every row of the file has both limits
  check({"NEF distance restraints", {"nef", "FILE"}, {"nef", "FILE"}, [] { return distance_fields(2); },
         {{"distance.atoms"}, {"distance.bound", 5e-3}, {"distance.pairs"}, {"distance.weight", 5e-3},
          {"distance.peak"}, {"distance.list"}},
         {"distance.peak_list", "distance.support", "distance.quality", "distance.cap", "distance.population",
          "distance.id", "distance.selected", "distance.comment"}},
        "k.nef");

  // The two kinds of limits in files of their own.
  const std::string saved = file("saved.nef");
  ASSERT_TRUE(write({"nef", saved}));
  const Snapshot upper = distance_fields(0), lower = distance_fields(1);
  check({"upper limits (upl)", {"upl", "FILE"}, {"upl", "FILE"}, [&] { return upper; }, kDistanceFile,
         kDistanceFileLacks, [] { return distance_fields(0); }},
        "k.upl");
  ASSERT_TRUE(read({"nef", saved}));
  check({"lower limits (lol)", {"lol", "FILE"}, {"lol", "FILE"}, [&] { return lower; }, kDistanceFile,
         kDistanceFileLacks, [] { return distance_fields(1); }},
        "k.lol");

  // Four conformers of the bundle (reduced from 20 for the time it takes).
  // A bundle written with "all" is superimposed on its first structure:
  // the bundle compared is one that is so already.
  ASSERT_TRUE(read({"pdb", test_data::data_file("real/2kpu/2kpu.pdb"), "unknown=skip"}));
  q::nsstr = 4;
  ASSERT_TRUE(write({"cor", file("four.cor"), "all"}));
  ASSERT_TRUE(read({"cor", file("four.cor")}));
  const Snapshot bundle = structure_fields();
  struct Coordinates {
    const char* format;
    std::vector<std::string> write;
    const char* kind;
    double tol;
  };
  const Coordinates forms[] = {
      {"PDB", {"pdb", "FILE", "all"}, "pdb", 1.0e-4},
      {"PDB, details", {"pdb", "FILE", "all", "details"}, "pdb", 1.0e-4},
      {"PDB, B-factor column", {"pdb", "FILE", "all", "bfactor=0"}, "pdb", 5.0e-4},
      {"mmCIF", {"cif", "FILE", "all"}, "cif", 5.0e-5},
      {"mmCIF, details", {"cif", "FILE", "all", "details"}, "cif", 5.0e-5},
      {"own coordinates (cor)", {"cor", "FILE", "all"}, "cor", 5.0e-5},
  };
  int k = 0;
  for (const Coordinates& c : forms) {
    // The bundle of four as the file holds it; the read replaces it.
    ASSERT_TRUE(read({"cor", file("four.cor")}));
    const std::string name = "b" + std::to_string(++k) + "." + c.kind;
    check({c.format, c.write, {c.kind, "FILE"}, [&] { return bundle; },
           {{"structure.count"}, {"structure.coordinates", c.tol}},
           {"structure.target", "structure.occupancy"}, [] { return structure_fields(); }},
          name);
  }
}

// A spectrum (UCSF, the fixture of the spectrum cases) in the writers'
// forms.
TEST_F(RoundTripTable, Spectra) {
  ASSERT_TRUE(read({"seq", std::string(QUARN_SOURCE_DIR) + "/tests/e2e/cases/spectrum-ucsf/x.seq"}));
  const std::string hn = std::string(QUARN_SOURCE_DIR) + "/tests/e2e/cases/spectrum-ucsf/hn";
  struct Form {
    const char* type;
    const char* name;  // the file (Bruker: 2rr beside its parameter files; XEASY: s.3D.param, s.3D.16)
    Held points;       // Bruker: 32-bit integers; XEASY: compressed 16-bit codes
    bool nucleus;      // the file names the nucleus of each axis
  };
  const Form forms[] = {{"UCSF", "s.ucsf", {"spectrum.points", 1e-6, true}, true},
                        {"Bruker", "2rr", {"spectrum.points", 0.5}, true},
                        {"XEASY", "s", {"spectrum.points", 0.05, true}, false}};
  for (const Form& f : forms) {
    ASSERT_TRUE(read({"spectrum", hn, "type=ucsf", "format=N15HSQC N H"}));
    const Snapshot s = spectrum_fields(1);
    std::string type = "type=" + std::string(f.type);
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    std::vector<Held> held = {{"spectrum.ndim"}, {"axis.points"}, {"axis.ppm_max", 1e-4}, {"axis.ppm_min", 1e-4},
                              {"axis.frequency", 1e-4}, {"axis.sweep", 1e-2}, f.points};
    std::vector<const char*> lacks;
    if (f.nucleus) held.push_back({"axis.nucleus"});
    else lacks.push_back("axis.nucleus");
    check({f.type, {"spectrum", "FILE", type}, {"spectrum", "FILE", type, "format=N15HSQC N H"}, [&] { return s; },
           held, lacks, [] { return spectrum_fields(1); }},
          f.name);
  }
}

}  // namespace
}  // namespace quarn
