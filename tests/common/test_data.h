// Where tests and benchmarks find their data files.
//
// The data directory is $QUARN_DATA_DIR when that is set, else the
// repository's data/ (QUARN_DATA_DIR of the build). The repository carries
// every file its tests must have; a check that misses one of them fails.
// Large optional data (the synthetic spectra) are not in the repository:
// they are looked for in the data directory, then in ../shared/data beside
// the repository, and a check that finds them in neither place is skipped
// with the missing file named.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarn::test_data {

// The data directory.
inline std::string data_dir() {
  const char* env = std::getenv("QUARN_DATA_DIR");
  if (env != nullptr && *env != '\0') return env;
  return QUARN_DATA_DIR;
}

// Path of a file the repository carries, relative to the data directory
// (for example "real/2kpu/2kpu.pdb"); the caller fails when it is missing.
inline std::string data_file(const std::string& relative) { return data_dir() + "/" + relative; }

// The whole text of a file ("" when it cannot be read).
inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The places an optional file is looked for, in order.
inline std::vector<std::string> optional_data_dirs() {
  return {data_dir(), std::string(QUARN_SOURCE_DIR) + "/../shared/data"};
}

// Path of an optional data file, or "" when no place has it.
inline std::string optional_data_file(const std::string& relative) {
  for (const std::string& dir : optional_data_dirs()) {
    const std::string path = dir + "/" + relative;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return "";
}

// The reason given when an optional file is missing.
inline std::string missing_optional(const std::string& relative) {
  std::string why = "optional data file " + relative + " not found in";
  const char* sep = " ";
  for (const std::string& dir : optional_data_dirs()) {
    why += sep + dir;
    sep = " or ";
  }
  return why;
}

}  // namespace quarn::test_data
