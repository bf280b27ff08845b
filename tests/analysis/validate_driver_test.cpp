// The validation driver on the peptide of the end-to-end case
// validate-peptide (bundle, shifts, NOESY spectrum and its picked peaks):
// counting every peak entry from the first simulated one as simulated
// gives the run of the simulated list, and a run without structures stops
// before anything is done.
#include <gtest/gtest.h>

#include <filesystem>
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
    ValidateOptions o;
    o.all_entries = all_entries;
    bool get_peaks_test = false;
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

}  // namespace
}  // namespace quarn::spectrum_paraphernalia
