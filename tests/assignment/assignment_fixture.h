// Fixture of the assignment tests: a molecule of residue types from a
// small library (names only), shift lists of the program, and a clean
// assignment module before and after each test.
#pragma once

#include <string>
#include <vector>

#include "assignment/asncontrol.h"
#include "common/interpreter_fixture.h"
#include "data/quarndata.h"

namespace quarn::testing_asn {

class AssignmentTest : public testing_interp::InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    assigncs::asn_clean();
  }
  void TearDown() override {
    assigncs::asn_clean();
    quarndata::nr = 0;
    quarndata::naa = 0;
    quarndata::aanam.deallocate();
    quarndata::irlib.deallocate();
    quarndata::rnum.deallocate();
    quarndata::shift.deallocate();
    quarndata::iprot.deallocate();
    quarndata::npkl = 0;
    InterpreterTest::TearDown();
  }
  // Library types and a sequence given by type indices (1-based).
  static void molecule(const std::vector<std::string>& types, const std::vector<int>& residues) {
    namespace q = quarndata;
    q::naa = static_cast<int>(types.size());
    q::aanam.allocate(1, q::naa);
    for (int t = 1; t <= q::naa; ++t) q::aanam(t) = types[static_cast<std::size_t>(t - 1)];
    q::nr = static_cast<int>(residues.size());
    q::irlib.allocate(1, q::nr);
    q::rnum.allocate(1, q::nr);
    for (int r = 1; r <= q::nr; ++r) {
      q::irlib(r) = residues[static_cast<std::size_t>(r - 1)];
      q::rnum(r) = std::to_string(100 + r);
    }
  }
  // Program shift lists: atoms x lists, every shift set to value.
  static void shift_lists(int atoms, int lists, double value) {
    quarndata::shift.allocate(atoms, lists);
    quarndata::shift.fill(value);
    quarndata::iprot.allocate(atoms, lists);
    quarndata::iprot.fill(0);
    quarndata::npkl = lists;
  }
  // Runs the command with the given words.
  static void run(const std::vector<std::string>& words) {
    Array<Str<1000>> p(1, 40);
    int n = static_cast<int>(words.size());
    for (int i = 1; i <= n; ++i) p(i) = words[static_cast<std::size_t>(i - 1)];
    assigncs::asscs(p, n);
  }
  bool printed(const std::string& text) const {
    for (const auto& l : lines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// The twenty standard residue types.
inline const std::vector<std::string> kTwenty = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE",
    "LEU", "LYS", "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL"};

}  // namespace quarn::testing_asn
