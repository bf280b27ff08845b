// Runs one routine of the gnuplot interface on numbers read from a file,
// for the checks of gnuplot_2kpu.py:
//   gnufor2_driver hist|image_1|surf_1|plot_2 TERMINAL OUTPUT FILE [TAG]
// hist reads one value per line (36 bins); image_1 and surf_1 read a matrix,
// one row per line; plot_2 reads lines "x y1 y2" and draws y1 and y2
// against x.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/gnufor2.h"

int main(int argc, char** argv) {
  using namespace quarn;
  if (argc < 5) {
    std::cerr << "usage: gnufor2_driver hist|image_1|surf_1|plot_2 TERMINAL OUTPUT FILE [TAG]\n";
    return 2;
  }
  const std::string what = argv[1];
  gnufor2::Options o;
  o.terminal = argv[2];
  o.output_file = argv[3];
  if (argc > 5) o.file_tag = argv[5];
  std::ifstream in(argv[4]);
  std::vector<std::vector<double>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    if (!r.empty()) rows.push_back(r);
  }
  if (rows.empty()) return 2;
  if (what == "hist") {
    std::vector<double> x;
    for (const auto& r : rows) x.push_back(r[0]);
    gnufor2::hist(x, 36, o);
  } else if (what == "image_1" || what == "surf_1") {
    const long n1 = static_cast<long>(rows.size()), n2 = static_cast<long>(rows[0].size());
    if (what == "image_1") {
      Array2<float> g(n1, n2);
      for (long i = 1; i <= n1; ++i)
        for (long j = 1; j <= n2; ++j) g(i, j) = static_cast<float>(rows[i - 1][j - 1]);
      gnufor2::image_1(g, o);
    } else {
      Array3<double> xyz(3, n1, n2);
      for (long i = 1; i <= n1; ++i)
        for (long j = 1; j <= n2; ++j) {
          xyz(1, i, j) = static_cast<double>(i);
          xyz(2, i, j) = static_cast<double>(j);
          xyz(3, i, j) = rows[i - 1][j - 1];
        }
      o.pm3d = "pm3d";
      gnufor2::surf_1(xyz, o);
    }
  } else if (what == "plot_2") {
    std::vector<double> x, y1, y2;
    for (const auto& r : rows) {
      x.push_back(r[0]);
      y1.push_back(r[1]);
      y2.push_back(r[2]);
    }
    o.style = "07-01-";
    gnufor2::plot_2(x, y1, x, y2, o);
  } else {
    return 2;
  }
  return 0;
}
