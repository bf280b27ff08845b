// The symmetry restraints of molecules symdist on a trimer of three-residue
// chains (read from a NEF file, so that linker residues separate them),
// against the plain form of the rule: every image of every crosswise
// selected atom pair under the molecule pairs of its class, sorted, each
// column once.
#include "molecule/molecules_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calc/restraint_violations.h"
#include "common/interpreter_fixture.h"
#include "common/standard_library.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/coordinate_reader.h"
#include "io/coordinate_writer.h"
#include "io/nef_reader.h"
#include "molecule/selection.h"

namespace quarn {
namespace {

namespace q = quarndata;

using Column = std::array<int, 4>;

class Molecules : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    ASSERT_TRUE(testing_library::read_standard_library());
    std::string nef =
        "data_t\nsave_s\n _nef_molecular_system.sf_category nef_molecular_system\n loop_\n"
        "  _nef_sequence.chain_code\n  _nef_sequence.sequence_code\n  _nef_sequence.residue_name\n";
    for (const char* c : {"A", "B", "C"})
      for (const char* r : {"1 ALA", "2 VAL", "3 SER"}) nef += std::string("  ") + c + " " + r + "\n";
    std::istringstream in(nef + " stop_\nsave_\n");
    getnef(in, "t.nef", 0, "", "", 2);
    ASSERT_FALSE(haverr());
    run("define *");
    ASSERT_EQ(q::nmol, 3);
  }

  // The restraints made here name atoms of this trimer; later tests build
  // molecules of their own by hand.
  void TearDown() override {
    q::nsyd = 0;
    q::nide = 0;
    InterpreterTest::TearDown();
  }

  void run(const std::string& words) {
    std::istringstream in(words);
    Array<Str<1000>> params(1, 20);
    int n = 0;
    for (std::string w; in >> w;) params(++n) = w;
    molec(params, n);
  }

  // The rule as the molecules command describes it, collecting every image.
  static std::vector<Column> reference(const std::string& first, const std::string& second) {
    Array<bool> f, s;
    auto flags = [](const std::string& name) {
      Array<bool> a(1, q::na);
      for (int i = 1; i <= q::na; ++i) a(i) = name == "*" || txteq(q::anam(i), name);
      return a;
    };
    f = flags(first);
    s = flags(second);
    std::vector<Column> all;
    for (int a = 1; a <= q::na; ++a) {
      if (q::iamol(a) < 1) continue;
      for (int b = a + 1; b <= q::na; ++b) {
        if (!((f(a) && s(b)) || (s(a) && f(b))) || q::iamol(b) < 1) continue;
        const int c = q::ipp(q::iamol(a), q::iamol(b));
        if (c == 0) continue;
        for (int i = 1; i <= q::nmol; ++i) {
          for (int j = 1; j <= q::nmol; ++j) {
            if (q::ipp(i, j) != c) continue;
            const int a2 = q::iasym(a, i), b2 = q::iasym(b, j);
            const int lo = std::min(a2, b2), hi = std::max(a2, b2);
            if (lo == hi || (lo == a && hi == b)) continue;
            if (a < lo || (a == lo && hi > b)) all.push_back({a, b, lo, hi});
            else all.push_back({lo, hi, a, b});
          }
        }
      }
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }

  static std::vector<Column> made() {
    std::vector<Column> out;
    for (int k = 1; k <= q::nsyd; ++k) out.push_back({q::isyda(1, k), q::isyda(2, k), q::isyda(3, k), q::isyda(4, k)});
    return out;
  }
};

TEST_F(Molecules, SymdistHoldsEveryImageOnce) {
  struct Case {
    const char* contacts;  // empty: the default classes of define
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"", "CA", "CA"},
      {"", "CA", "*"},
      {"", "*", "*"},
      {"contacts 1,2=2,3", "CA", "*"},       // (1,2) and (2,3) one class, the others single
      {"contacts 1,2=2,1 3,1=0", "*", "*"},  // a negative class
      {"contacts 1,2 append", "HA", "CB"},
  };
  for (const Case& c : cases) {
    run("define");
    if (*c.contacts) run(c.contacts);
    ASSERT_FALSE(haverr()) << c.contacts;
    run(std::string("symdist first=") + c.first + " second=" + c.second);
    ASSERT_FALSE(haverr()) << c.contacts << " " << c.first << " " << c.second;
    const std::vector<Column> want = reference(c.first, c.second);
    EXPECT_GT(want.size(), 0u);
    EXPECT_EQ(made(), want) << c.contacts << " " << c.first << " " << c.second;
  }
}

TEST_F(Molecules, SymdistNumberKeepsExactlyThatManyNewOnes) {
  run("symdist first=CA second=*");
  const std::vector<Column> all = made();
  ASSERT_GT(all.size(), 20u);
  const std::set<Column> full(all.begin(), all.end());
  run("symdist first=CA second=CA");
  const std::vector<Column> ca = made();
  for (int number : {0, 1, 7}) {
    run("symdist first=CA second=CA");
    run("symdist first=CA second=* append number=" + std::to_string(number));
    const std::vector<Column> got = made();
    // The restraints held before stay; exactly number new ones come in.
    EXPECT_EQ(got.size(), ca.size() + static_cast<std::size_t>(number));
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_TRUE(std::includes(got.begin(), got.end(), ca.begin(), ca.end()));
    for (const Column& x : got) EXPECT_TRUE(full.count(x)) << x[0] << " " << x[1];
  }
}

// The molecules as states (alternate locations) of a PDB file while the
// molecules defined differ in size: the writer gives an atom a state only
// in the molecules where it has an equivalent, and the reader refuses a
// state without equivalent (both took atom 0 before).
TEST_F(Molecules, StatesOfMoleculesOfUnequalSize) {
  Array<bool> flags(1, q::na);
  for (int a = 1; a <= q::na; ++a) flags(a) = coordinate_atom(a, form_pdb_digits);
  std::ostringstream equal;
  putcor(equal, form_pdb_digits, 1, flags, 0.0, false, false, false, true);
  run("define A1..A3 B1..B2 C1..C3");
  ASSERT_FALSE(haverr());
  ASSERT_EQ(q::nmol, 3);
  int first = 0;
  for (int a = 1; a <= q::na; ++a) first += q::iamol(a) == 1 && flags(a) ? 1 : 0;
  ASSERT_GT(first, 0);
  std::ostringstream unequal;
  putcor(unequal, form_pdb_digits, 1, flags, 0.0, false, false, false, true);
  std::istringstream lines(unequal.str());
  std::map<char, int> states;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("ATOM", 0) == 0) ++states[line.at(16)];
  EXPECT_EQ(states, (std::map<char, int>{{'A', first}, {'C', first}}));
  // Each molecule as a state of the residues of molecule 1: one without
  // equivalents there keeps its own residues (B1, B2).
  std::ostringstream multi;
  putcor(multi, form_pdb_digits, 1, flags, 0.0, false, false, true, false);
  std::istringstream mlines(multi.str());
  std::map<std::string, int> chains;
  for (std::string line; std::getline(mlines, line);)
    if (line.rfind("ATOM", 0) == 0) ++chains[line.substr(16, 1) + line.substr(21, 1)];
  EXPECT_EQ(chains["AA"], first);
  EXPECT_EQ(chains["CA"], first);
  EXPECT_GT(chains["BB"], 0);
  EXPECT_GT(chains[" B"], 0);  // B3, in no molecule
  EXPECT_EQ(chains.size(), 4u);

  std::istringstream in(equal.str());
  int format = 2, next = 0, nmiss = -1, nfree = -1;
  double tf = 0.0;
  getcor(in, format, "*", false, tf, next, 0, nmiss, nfree);
  EXPECT_TRUE(haverr());
  EXPECT_NE(lasterror().find("no atom equivalent"), std::string::npos) << lasterror();
  tovrakdata::erflag = false;
}

}  // namespace
}  // namespace quarn
