// The validation driver on the peptide of the end-to-end case
// validate-peptide (bundle, shifts, NOESY spectrum and its picked peaks):
// counting every peak entry from the first simulated one as simulated
// gives the run of the simulated list, a run without structures stops
// before anything is done, so does one whose spectrum type does not fit,
// given line widths must be usable, peak test data are taken only for the
// picked peaks and structures they were written for, and the match table
// has the places of the longest match list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../molecule/standard_molecule.h"
#include "analysis/validate.h"
#include "common/standard_library.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/read_command.h"
#include "spectra/spectrum_store.h"

namespace quarn::spectrum_paraphernalia {
namespace {

namespace q = quarndata;
namespace fs = std::filesystem;

void read(const std::vector<std::string>& words) {
  Array<Str<1000>> args(1, static_cast<long>(words.size()));
  for (std::size_t k = 0; k < words.size(); ++k) args(static_cast<long>(k) + 1) = words[k];
  int n = static_cast<int>(words.size());
  readf(args, n);
}

class ValidateDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("quarn-validate-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const fs::path fixture = fs::path(QUARN_SOURCE_DIR) / "tests/e2e/cases/validate-peptide";
    for (const char* f : {"peptide.seq", "peptide.prot", "bundle.pdb", "noesy.ucsf", "noesy.peaks"})
      fs::copy_file(fixture / f, dir_ / f, fs::copy_options::overwrite_existing);
    fs::current_path(dir_);
    tovrakdata::erflag = false;
    infos_ = tovrakdata::infos;
    infof_ = tovrakdata::infof;
    tovrakdata::infos = tovrakdata::infof = 1;
    ASSERT_TRUE(testing_library::read_standard_library());
    read({"seq", "peptide"});
    read({"prot", "peptide"});
    read({"pdb", "bundle"});
    read({"spectrum", "noesy.ucsf", "type=ucsf", "format=NOESY H1 H2", "lwidth=18;18"});
    read({"peaks", "noesy"});
    ASSERT_FALSE(haverr());
    q::radgyr = 6.1;
  }
  void TearDown() override {
    spectrum_util::destroy_public_spectra();
    dstroy();
    q::nr = q::na = q::nd = q::ndfree = 0;
    tovrakdata::erflag = false;
    // Later tests read the listings of the default information level.
    tovrakdata::infos = infos_;
    tovrakdata::infof = infof_;
    fs::current_path(here_);
    fs::remove_all(dir_);
  }
  // The zeta line of one run.
  std::string zeta(bool all_entries, bool& success) {
    bool get_peaks_test = false;
    return zeta(all_entries, false, get_peaks_test, success);
  }
  std::string zeta(bool all_entries, bool raw_intensity, bool& get_peaks_test, bool& success) {
    ValidateOptions o;
    o.all_entries = all_entries;
    o.raw_intensity = raw_intensity;
    tovrakdata::erflag = false;
    screen_.lines.clear();
    evaluate_structure(success, o, get_peaks_test);
    for (const std::string& l : screen_.lines)
      if (l.find("zeta value:") != std::string::npos) return l;
    return "";
  }
  testing_molecule::ScreenCapture screen_;
  fs::path here_, dir_;
  int infos_ = 0, infof_ = 0;
};

TEST_F(ValidateDriver, AllEntriesFromTheFirstSimulatedOne) {
  bool success = false;
  const std::string plain = zeta(false, success);
  ASSERT_TRUE(success);
  ASSERT_NE(plain, "");
  const int picked = spectrum_util::public_spectra.intensity(1).npeaks;
  const int simulated = spectrum_util::public_spectra.intensity(1).n_simulated;
  EXPECT_GT(simulated, 0);
  // The second run takes the picked list again and replaces the simulated
  // list of the first.
  EXPECT_EQ(zeta(true, success), plain);
  EXPECT_TRUE(success);
  EXPECT_EQ(spectrum_util::public_spectra.intensity(1).npeaks, picked);
  EXPECT_EQ(spectrum_util::public_spectra.intensity(1).n_simulated, simulated);
  EXPECT_EQ(q::npeaks - simulated, picked);
}

TEST_F(ValidateDriver, MatchTableHasThePlacesOfTheLongestMatchList) {
  bool success = false;
  ASSERT_NE(zeta(false, success), "");
  ASSERT_TRUE(success);
  const spectrum_util::Intensity& in = spectrum_util::public_spectra.intensity(1);
  const spectrum_util::PeakSet& set = spectrum_util::public_spectra.all_peaks(1);
  int longest = 0, total = 0;
  for (int i = 1; i <= set.n_measured; ++i) {
    longest = std::max(longest, set.peak(i).n_matches);
    total += std::max(set.peak(i).n_matches, 0);
  }
  EXPECT_GT(longest, 1);
  // Not one place per simulated peak for every picked peak.
  EXPECT_EQ(in.peak_match.extent(1), in.npeaks);
  EXPECT_EQ(in.peak_match.extent(2), longest);
  EXPECT_LT(longest, in.n_simulated);
  int placed = 0;
  for (int i = 1; i <= in.npeaks; ++i)
    for (int k = 1; k <= longest; ++k) placed += in.peak_match(i, k) != -999;
  EXPECT_EQ(placed, total);
  EXPECT_EQ(total, in.n_simulated - in.n_a);
}

TEST_F(ValidateDriver, RefusedBeforeAnythingChanges) {
  struct Case {
    const char* format;
    const char* atoms;
    const char* error;
  };
  // An unknown type, a type of three dimensions for the 2-D spectrum, and
  // atoms (the selection "C=") for a type without a dimension C...
  const Case cases[] = {
      {"NOSUCH H1 H2", "", "Spectrum type could not be determined"},
      {"N15NOESY H1 H2 N2", "", "Spectrum type \"N15NOESY\" has 3 dimensions, the spectrum 2."},
      {"NOESY H1 H2", "H*",
       "The option atoms selects the atoms of a dimension C..., which spectrum type \"NOESY\" does not have."}};
  const int entries = q::npeaks, lists = q::npkl;
  const std::string name(q::pklnam(1).str());
  for (const Case& c : cases) {
    spectrum_util::public_spectra.basis(1).format = c.format;
    ValidateOptions o;
    o.atoms = c.atoms;
    bool success = true, test = false;
    tovrakdata::erflag = false;
    screen_.lines.clear();
    evaluate_structure(success, o, test);
    EXPECT_FALSE(success) << c.format;
    EXPECT_NE(std::find(screen_.lines.begin(), screen_.lines.end(), std::string("*** ERROR: ") + c.error),
              screen_.lines.end())
        << c.format;
    EXPECT_EQ(q::npeaks, entries);
    EXPECT_EQ(q::npkl, lists);
    EXPECT_EQ(std::string(q::pklnam(1).str()), name);
  }
}

TEST_F(ValidateDriver, NoStructuresNoRun) {
  const int entries = q::npeaks;
  q::nsstr = 0;
  bool success = true;
  EXPECT_EQ(zeta(true, success), "");
  EXPECT_FALSE(success);
  EXPECT_TRUE(haverr());
  EXPECT_EQ(screen_.lines.back(), "*** ERROR: No structures selected!");
  EXPECT_EQ(q::npeaks, entries);
}

TEST_F(ValidateDriver, GivenLineWidthsMustBeUsable) {
  struct Case {
    double first, second;
    const char* error;
  };
  // Half widths as stored: lwidth="18" leaves the second axis at -499.5.
  const Case cases[] = {{9.0, -499.5, "No line width given for axis 2 of the spectrum: lwidth needs one width per axis."},
                        {9.0, -0.5, "No line width given for axis 2 of the spectrum: lwidth needs one width per axis."},
                        {0.0, 0.0, "Linewidth(s) 0.0 Hz. Exiting."},
                        {9.0, 0.1, "Linewidth(s) 0.0 Hz. Exiting."},
                        {9.0, 9.0, nullptr}};
  for (const Case& c : cases) {
    spectrum_util::public_spectra.basis(1).half_width[0] = c.first;
    spectrum_util::public_spectra.basis(1).half_width[1] = c.second;
    bool success = false;
    const std::string line = zeta(false, success);
    EXPECT_EQ(success, c.error == nullptr) << c.first << " " << c.second;
    if (c.error != nullptr) {
      EXPECT_EQ(line, "");
      EXPECT_NE(std::find(screen_.lines.begin(), screen_.lines.end(), std::string("*** ERROR: ") + c.error),
                screen_.lines.end())
          << c.first << " " << c.second;
    }
  }
}

TEST_F(ValidateDriver, PeakTestDataOfThisRunOnly) {
  bool success = false, test = false;
  const std::string plain = zeta(false, true, test, success);
  ASSERT_TRUE(success);
  // The data just written are this run's: taken, and the same score.
  test = true;
  EXPECT_EQ(zeta(false, true, test, success), plain);
  EXPECT_TRUE(success);
  EXPECT_TRUE(test);
  // Other structures: the stored distances are not theirs.
  const int nsstr = q::nsstr;
  q::nsstr = 2;
  const std::string two = zeta(false, true, test, success);
  EXPECT_TRUE(success);
  EXPECT_FALSE(test);
  test = false;
  EXPECT_EQ(zeta(false, true, test, success), two);
  EXPECT_NE(two, plain);
  // Other picked intensities.
  q::nsstr = nsstr;
  EXPECT_EQ(zeta(false, true, test, success), plain);
  const int first = q::npeaks - spectrum_util::public_spectra.intensity(1).n_simulated -
                    spectrum_util::public_spectra.intensity(1).npeaks + 1;
  q::vol(first) *= 100.0;
  test = true;
  const std::string louder = zeta(false, true, test, success);
  EXPECT_TRUE(success);
  EXPECT_FALSE(test);
  EXPECT_EQ(std::count(screen_.lines.begin(), screen_.lines.end(),
                       "*** WARNING: The .test file holds other peaks or structures. Proceeding with full validation."),
            1);
  test = false;
  EXPECT_EQ(zeta(false, true, test, success), louder);
}

// The overlay of two peak lists over the axes of the spectrum (H1, H2):
// the picked list against a second copy of itself gives every entry its
// copy with the value 1; against a copy written with its dimensions in the
// other order and H1 moved by a third of the 0.03 ppm width, its copy with
// exp(-1/9). The second call replaces both arrays.
TEST_F(ValidateDriver, OverlayOfPeakLists) {
  const int n = q::npeaks;
  ASSERT_EQ(n, 72);
  read({"peaks", "noesy", "append"});
  {
    std::ifstream in("noesy.peaks");
    std::ofstream out("swapped.peaks");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#SPECTRUM", 0) == 0) {
        out << "#SPECTRUM NOESY H2 H1\n";
      } else if (line.rfind("#", 0) == 0) {
        out << line << "\n";
      } else {
        std::istringstream f(line);
        int id = 0;
        double h1 = 0.0, h2 = 0.0;
        f >> id >> h1 >> h2;
        out << std::setw(7) << id << std::fixed << std::setprecision(3) << std::setw(9) << h2 << std::setw(9)
            << h1 + 0.01 << " 1 U   1.000E+03  0.000E+00 e 0  0 0\n";
      }
    }
  }
  read({"peaks", "swapped", "append"});
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::npeaks, 3 * n);
  Array<Str<1000>> names(2);
  names(1) = "noesy.peaks";
  names(2) = "noesy.peaks";
  Array<std::int32_t> matched;
  Array<float> values;
  overlay_peaklists(names, matched, values, 1);
  ASSERT_EQ(matched.size(), n);
  ASSERT_EQ(values.size(), n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(matched(i), n + i) << i;
    EXPECT_EQ(values(i), 1.0f) << i;
  }
  names(2) = "swapped.peaks";
  overlay_peaklists(names, matched, values, 1);
  ASSERT_EQ(matched.size(), n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_EQ(matched(i), 2 * n + i) << i;
    EXPECT_NEAR(values(i), std::exp(-1.0 / 9.0), 2e-5) << i;
  }
}

}  // namespace
}  // namespace quarn::spectrum_paraphernalia
