// Peak positions of one spectrum frame of a NEF file, for tests and
// benchmarks that need real peak lists without the program's reader: the
// columns position_1 .. position_k of the frame's _nef_peak loop. A plain
// scan of the file's words (the peak rows carry no quoted values); no
// validation beyond what the tests need.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarn::testing_nef {

// Rows of positions (each of k values) of the peaks of the frame named
// frame ("save_" + frame opens it); empty when the file or frame is
// missing.
inline std::vector<std::vector<double>> nef_peak_positions(const std::string& path,
                                                           const std::string& frame) {
  std::ifstream in(path);
  std::vector<std::vector<double>> rows;
  std::string line;
  bool in_frame = false, in_loop = false, in_data = false;
  std::vector<std::string> tags;
  std::vector<int> pos_col;
  while (std::getline(in, line)) {
    std::istringstream ws(line);
    std::vector<std::string> words;
    for (std::string w; ws >> w;) words.push_back(w);
    if (words.empty()) continue;
    if (!in_frame) {
      in_frame = words[0] == "save_" + frame;
      continue;
    }
    if (words[0] == "save_") break;
    if (words[0] == "loop_") {
      in_loop = true;
      in_data = false;
      tags.clear();
      continue;
    }
    if (!in_loop) continue;
    if (words[0] == "stop_") {
      if (!pos_col.empty()) break;
      in_loop = false;
      continue;
    }
    if (!in_data && words[0][0] == '_') {
      tags.push_back(words[0]);
      continue;
    }
    if (!in_data) {
      in_data = true;
      pos_col.clear();
      for (int k = 1;; ++k) {
        const std::string tag = "_nef_peak.position_" + std::to_string(k);
        int c = -1;
        for (std::size_t i = 0; i < tags.size(); ++i)
          if (tags[i] == tag) c = static_cast<int>(i);
        if (c < 0) break;
        pos_col.push_back(c);
      }
    }
    if (pos_col.empty()) continue;
    std::vector<double> p;
    for (int c : pos_col) p.push_back(std::stod(words.at(static_cast<std::size_t>(c))));
    rows.push_back(p);
  }
  return rows;
}

}  // namespace quarn::testing_nef
