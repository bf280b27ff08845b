// Chemical shifts of the shift list of a NEF file, for tests that need
// real shifts without the program's reader: the rows of the
// _nef_chemical_shift loop (chain, sequence code, residue, atom, value,
// uncertainty). A plain scan of the file's words; no validation beyond
// what the tests need.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace quarn::testing_nef {

struct NefShifts {
  std::map<std::pair<int, std::string>, double> shift;  // (sequence code, atom)
  std::map<int, std::string> residue;                   // sequence code -> residue name
};

// Empty when the file is missing.
inline NefShifts nef_shifts(const std::string& path) {
  std::ifstream in(path);
  NefShifts s;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.find("_nef_chemical_shift.value_uncertainty") != std::string::npos) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    std::istringstream words(line);
    std::string chain, seq, res, atom, value;
    if (!(words >> chain)) continue;
    if (chain == "stop_") break;
    if (!(words >> seq >> res >> atom >> value)) continue;
    s.shift[{std::stoi(seq), atom}] = std::stod(value);
    s.residue[std::stoi(seq)] = res;
  }
  return s;
}

}  // namespace quarn::testing_nef
