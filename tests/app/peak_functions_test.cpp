// Peak, peak-list, chemical-shift and spectrum functions of the command
// language, called through the function hook.
#include "app/peak_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../io/writer_molecule.h"
#include "app/language_bridge.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/expressions.h"
#include "data/spectradata.h"

namespace quarn {
namespace {

namespace q = quarndata;
namespace sd = spectradata;

// Calls sysfun, the function hook of the command language, by name and checks the type and value
// of the answer. These constants are the type codes that arguments and results carry; 0 in slot 1
// means declined. The tests start from a four-residue molecule without peak lists and with an
// empty spectrum table, and add data to the global arrays through make_peaks or by hand. call
// loads the operand slots; integer, real and text read slot 1 afterwards, so they show the latest
// result only.
constexpr int I = 1;
constexpr int R = 2;
constexpr int S = 4;

// Residues 1 GLY, 2 ALA, 3 LYS, 4 ALA; no peak list.
class PeakFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    writertest::make_molecule("GLY 1\nALA\nLYS\nALA\n");
    q::npkl = 0;
    q::npeaks = 0;
    old_nspec_ = sd::nspec;
    // The swap parks the existing spectrum table in the fixture and leaves an empty one behind.
    // TearDown swaps back, so make_peaks can allocate its own table without losing the first.
    old_spec_.swap(sd::spec);
  }
  void TearDown() override {
    q::npkl = 0;
    q::npeaks = 0;
    sd::nspec = old_nspec_;
    sd::spec.swap(old_spec_);
    // The error flag is global, so one raised in a test must not reach the next.
    tovrakdata::erflag = false;
  }

  // Calls the hook with integer, real or text arguments; returns the type
  // code of the result (0: declined).
  struct Arg {
    int type;
    double value;
    std::string text;
    // The constructors are implicit so that a braced list picks the code from the C++ type: 1 is
    // an integer, 1.0 a real, a literal a text.
    Arg(int v) : type(I), value(v) {}  // NOLINT
    Arg(double v) : type(R), value(v) {}  // NOLINT
    Arg(const char* t) : type(S), value(0), text(t) {}  // NOLINT
  };
  int call(std::string_view name, const std::vector<Arg>& a) {
    const int n = static_cast<int>(a.size());
    // At least one entry, because a function without arguments still needs a slot for its result.
    Array<int> args(1, std::max(n, 1));
    for (int i = 1; i <= std::max(n, 1); ++i) args(i) = i;
    for (int i = 1; i <= n; ++i) {
      const Arg& x = a[static_cast<std::size_t>(i - 1)];
      s.ttab(i) = x.type;
      s.itab(i) = static_cast<int>(x.value);
      s.rtab(i) = x.value;
      s.stab(i) = x.text;
      if (x.type == S) s.itab(i) = static_cast<int>(x.text.size());
    }
    // 9 is none of the codes above, so a function that leaves the type unset cannot pass for one
    // that declined or answered.
    if (n == 0) s.ttab(1) = 9;
    sysfun(name, args, n, s.itab, s.rtab, s.ctab, s.stab, s.ttab);
    return s.ttab(1);
  }
  int integer() const { return s.itab(1); }
  double real() const { return s.rtab(1); }
  std::string text() const { return s.stab(1).str(); }

  // Searches the atoms of residue r alone, whose range ends before ifira(r + 1); gives 0 when the
  // name is not there.
  static int atom(int r, const std::string& name) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (q::anam(a) == name) return a;
    return 0;
  }

  // Two peak lists (2 and 3 dimensions; list 1 of spectrum type 1 with its
  // dimensions swapped) and three peak entries.
  void make_peaks() {
    sd::nspec = 1;
    sd::spec.allocate(1, 1);
    sd::spec(1).name = "NOESY";
    sd::spec(1).ndim = 2;
    sd::spec(1).dimnam(1) = "H1";
    sd::spec(1).dimnam(2) = "H2";
    // The counts are set before alopkl and alopik, and the values follow once the arrays are
    // allocated and inipik has run on the entries.
    q::npkl = 2;
    alopkl();
    q::ndim(1) = 2, q::ndim(2) = 3;
    q::pklnam(1) = "a.peaks", q::pklnam(2) = "b.peaks";
    q::ipspec(1) = 1, q::ipspec(2) = 0;
    // Dimension 1 of list 1 is spectrum dimension 2 and the reverse, so dimlabel(1,1) is H2 while
    // dimnam(1,1) is H1.
    q::iperm(1, 1) = 2, q::iperm(2, 1) = 1;
    q::ipel(1, 1) = 1, q::ipel(2, 1) = 1, q::ipel(3, 2) = 7;
    q::npeaks = 3;
    alopik(3, 0);
    for (int e = 1; e <= 3; ++e) inipik(e);
    q::ipkl(1) = 1, q::ipkl(2) = 1, q::ipkl(3) = 2;
    // Entries 1 and 2 both belong to peak 5 of list 1. An entry is thus not the same as a peak,
    // and npeaks counts entries, 3 here.
    q::npk(1) = 5, q::npk(2) = 5, q::npk(3) = 1;
    q::inpk(1) = 2, q::inpk(2) = -1;
    q::ppm(1, 1) = 4.2, q::ppm(2, 1) = 8.1, q::ppm(3, 3) = 120.5;
    q::ipa(1, 1) = atom(2, "HA"), q::ipa(2, 1) = atom(2, "H");
    // Entry 2 gets an atom in one dimension only, which keeps it out of nassign.
    q::ipa(1, 2) = atom(2, "HA");
    q::ipa(1, 3) = atom(3, "H"), q::ipa(2, 3) = atom(3, "HA");
    q::vol(2) = 1.5e5;
    q::psel(3) = false;
  }

  OperandSlots s{26};
  std::int32_t old_nspec_ = 0;
  Array<sd::spectrum_type> old_spec_;
};

// Without peak lists, peaks or spectra every function answers or declines;
// none reads outside its arrays. The reference shifts exist only once a
// shift list was read.
TEST_F(PeakFunctions, NoPeakListNoSpectrum) {
  q::iprotr.deallocate();
  q::shiftr.deallocate();
  const int ha = atom(2, "HA");
  // With the arrays gone there is nothing to index, so refshift has to decline, whether the atom
  // comes as a number or as text.
  EXPECT_EQ(call("refshift", {ha, 1}), 0);
  EXPECT_EQ(call("refshift", {"HA 2", 1}), 0);
  // List 1 is accepted even with npkl at 0 and answers 999.0, the value for no shift; list 2 is
  // declined.
  EXPECT_EQ(call("shift", {ha, 1}), R);
  EXPECT_EQ(real(), 999.0);
  EXPECT_EQ(call("dshift", {ha, 1}), R);
  EXPECT_EQ(real(), 999.0);
  EXPECT_EQ(call("shift", {ha, 2}), 0);
  EXPECT_EQ(call("nshifts", {}), I);
  EXPECT_EQ(integer(), 0);
  for (const char* n : {"npeaks", "nassign", "npkl"}) {
    EXPECT_EQ(call(n, {}), I) << n;
    EXPECT_EQ(integer(), 0) << n;
  }
  EXPECT_EQ(call("global_noise", {}), R);
  EXPECT_EQ(real(), 0.0);
  q::calcon = 2.5e8;
  EXPECT_EQ(call("calconst", {}), R);
  EXPECT_EQ(real(), 2.5e8);
  q::calcon = 0.0;
  const std::vector<std::pair<const char*, std::vector<Arg>>> declined = {
      {"ndim", {}},        {"ndim", {1}},          {"pklnam", {1}},          {"specnam", {1}},
      {"inpk", {1}},       {"vol", {1}},           {"psel", {1}},            {"ppm", {1, 1}},
      {"ipa", {1, 1}},     {"ipel", {1, 1}},       {"dimnam", {1, 1}},       {"dimlabel", {1, 1}},
      {"ppm_min", {1}},    {"ppm_max", {3}},       {"ppm_min", {9}},
      {"calscale", {"d**-6", 4.0, 0.0}},           {"spindiffcorr", {1, 2, 0}}, {"cstab", {5, 1}},
      {"cstab", {1, 0}},
  };
  for (const auto& [name, args] : declined) EXPECT_EQ(call(name, args), 0) << name;
  // No spin-diffusion corrections stored: an error and 0.
  EXPECT_EQ(call("spindiffcorr", {1, 2, 1}), R);
  EXPECT_EQ(real(), 0.0);
  EXPECT_TRUE(haverr());
  tovrakdata::erflag = false;

  // Arrays left over from a smaller molecule: atoms beyond them decline.
  q::iprotr.allocate(1, 2, 1, 1);
  q::shiftr.allocate(1, 2, 1, 1);
  EXPECT_EQ(call("refshift", {ha, 1}), 0);
}

TEST_F(PeakFunctions, ShiftsOfTheLists) {
  q::npkl = 2;
  alopkl();
  const int ha = atom(2, "HA");
  const int h = atom(3, "H");
  q::iprot(ha, 1) = 4, q::shift(ha, 1) = 4.25, q::dshift(ha, 1) = 0.02;
  q::iprot(h, 1) = -3, q::shift(h, 1) = 8.0;  // unassigned entry
  q::iprot(ha, 2) = 1, q::shift(ha, 2) = 4.3;
  q::iprotr(ha, 2) = 2, q::shiftr(ha, 2) = 4.1;
  // iprotr decides, not the stored 4.0: with -999999 refshift gives 999.0.
  q::iprotr(ha, 1) = -999999, q::shiftr(ha, 1) = 4.0;

  EXPECT_EQ(call("shift", {"HA 2", 1}), R);
  EXPECT_DOUBLE_EQ(real(), 4.25);
  EXPECT_EQ(call("dshift", {ha, 1}), R);
  EXPECT_DOUBLE_EQ(real(), 0.02);
  EXPECT_EQ(call("shift", {h, 1}), R);
  EXPECT_EQ(real(), 999.0);
  EXPECT_EQ(call("dshift", {h, 1}), R);
  EXPECT_EQ(real(), 999.0);
  EXPECT_EQ(call("shift", {ha, 2}), R);
  EXPECT_DOUBLE_EQ(real(), 4.3);
  EXPECT_EQ(call("refshift", {ha, 2}), R);
  EXPECT_DOUBLE_EQ(real(), 4.1);
  EXPECT_EQ(call("refshift", {ha, 1}), R);
  EXPECT_EQ(real(), 999.0);
  EXPECT_EQ(call("shift", {ha, 3}), 0);
  EXPECT_EQ(call("shift", {"XX 2", 1}), 0);
  // A real list number is declined even when it is whole.
  EXPECT_EQ(call("shift", {ha, 1.0}), 0);
  // ha has a shift in both lists and counts once; the negative entry of h does not count.
  EXPECT_EQ(call("nshifts", {}), I);
  EXPECT_EQ(integer(), 1);
  // Shift statistics of the standard library (BMRB statistics: mean and
  // standard deviation of ALA HA are 4.237 and 0.419 ppm); none for O.
  EXPECT_EQ(call("cstab", {1, ha}), R);
  EXPECT_DOUBLE_EQ(real(), 4.237);
  EXPECT_EQ(call("cstab", {2, ha}), R);
  EXPECT_DOUBLE_EQ(real(), 0.419);
  EXPECT_EQ(call("cstab", {1, atom(2, "O")}), R);
  EXPECT_EQ(real(), 999.0);
}

TEST_F(PeakFunctions, PeaksAndPeakLists) {
  make_peaks();
  EXPECT_EQ(call("npeaks", {}), I);
  EXPECT_EQ(integer(), 3);
  EXPECT_EQ(call("nassign", {}), I);
  EXPECT_EQ(integer(), 2);  // entries 1 and 3
  EXPECT_EQ(call("npkl", {}), I);
  EXPECT_EQ(integer(), 2);

  struct IntCase {
    const char* name;
    std::vector<Arg> args;
    int value;
  };
  // ndim without an argument answers for list 1. ipa takes dimensions up to 8 whatever the list
  // has, so dimension 8 of an entry in a 2-dimensional list gives 0 and is not declined; ppm stops
  // at the dimensions of the list.
  const std::vector<IntCase> ints = {
      {"inpk", {2}, -1},     {"npk", {1}, 5},      {"ipkl", {3}, 2},       {"psel", {3}, 0},
      {"psel", {1}, 1},      {"ndim", {}, 2},      {"ndim", {2}, 3},       {"ipa", {8, 1}, 0},
      {"ipa", {2, 3}, atom(3, "HA")},              {"ipel", {3, 2}, 7},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(call(c.name, c.args), I) << c.name;
    EXPECT_EQ(integer(), c.value) << c.name;
  }
  EXPECT_EQ(call("vol", {2}), R);
  EXPECT_DOUBLE_EQ(real(), 1.5e5);
  EXPECT_EQ(call("ppm", {2, 1}), R);
  EXPECT_DOUBLE_EQ(real(), 8.1);
  EXPECT_EQ(call("ppm", {3, 3}), R);
  EXPECT_DOUBLE_EQ(real(), 120.5);

  struct TextCase {
    const char* name;
    std::vector<Arg> args;
    const char* value;
  };
  const std::vector<TextCase> texts = {
      {"pklnam", {2}, "b.peaks"},
      {"specnam", {1}, "NOESY"},
      {"dimnam", {1, 1}, "H1"},
      {"dimlabel", {1, 1}, "H2"},  // list dimension 1 holds spectrum dimension 2
      {"dimlabel", {1, 2}, "H1"},
  };
  for (const TextCase& c : texts) {
    EXPECT_EQ(call(c.name, c.args), S) << c.name;
    EXPECT_EQ(text(), c.value) << c.name;
  }

  // Beyond the dimensions of the entry's list, beyond 8, beyond the counts,
  // and lists without a spectrum type.
  const std::vector<std::pair<const char*, std::vector<Arg>>> declined = {
      {"ppm", {3, 1}},   {"ppm", {1, 4}},    {"ipa", {9, 1}},    {"ipa", {1, 0}},   {"inpk", {4}},
      {"vol", {2.0}},    {"ndim", {3}},      {"pklnam", {0}},    {"specnam", {2}},  {"dimnam", {2, 1}},
      {"dimnam", {1, 3}}, {"dimlabel", {2, 1}}, {"ipel", {3, 1}},
  };
  for (const auto& [name, args] : declined) EXPECT_EQ(call(name, args), 0) << name;
}

}  // namespace
}  // namespace quarn
