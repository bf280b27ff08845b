// Quick plots of arrays through gnuplot: every routine writes a data file
// and a gnuplot command file ("data_file.txt" and "command_file.txt", or
// with a tag "data_file_<tag>.txt" and "command_file_<tag>.txt" in the
// working directory; both stay on disk) and runs gnuplot on the command
// file, returning when gnuplot has ended.
//
// A programming interface for code that wants a look at numbers; no
// command calls it. Every failure is fatal and ends the program: unequal
// array sizes, a missing free unit, a file that cannot be written, and a
// non-zero status of gnuplot. The default terminal is the window terminal
// wxt, which needs a display (gnuplot-nox, which has no such terminal,
// fails on it and so ends the program): pass a terminal such as "png" or
// "ps" with an output file to plot without one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/offset_array.h"

namespace quarn::gnufor2 {

// The optional parameters; an absent one selects the default, a present
// one is used even when blank.
struct Options {
  std::optional<std::string> style;     // 3 characters per curve: point type, "-" for lines
  std::optional<float> pause;           // absent: no wait; < 0: wait for RETURN; else seconds
  std::optional<std::string> color1, color2, color3, color4;  // curve colours
  std::optional<std::string> color;     // colour of plot3d and hist
  std::optional<std::string> terminal;  // absent: window (wxt); "ps": PostScript
  std::optional<std::string> output_file;  // absent: a date-and-time name
  std::optional<std::string> polar;     // "yes": polar plot
  std::optional<std::string> persist;   // "no": the window does not persist
  std::optional<std::string> file_tag;  // part of both file names
  std::optional<float> linewidth;       // absent: 1
  std::optional<std::string> palette;   // palette model name or other palette setting
  std::optional<std::string> pm3d;      // written after "set " instead of the surface lines
  std::optional<std::string> contour;   // "surface", "both" or other text
};

using Vec = std::vector<double>;
using VecF = std::vector<float>;

void plot_1(const Vec& x, const Vec& y, const Options& o = {});
void plot_2(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Options& o = {});
void plot_3(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Vec& x3,
            const Vec& y3, const Options& o = {});
void plot_4(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Vec& x3,
            const Vec& y3, const Vec& x4, const Vec& y4, const Options& o = {});
void plot3d(const Vec& x, const Vec& y, const Vec& z, const Options& o = {});

// gray(i, j): i along x, j along y. rgb(c, i, j): channel c = 1..3, values 0..255.
void image_1(const Array2<float>& gray, const Options& o = {});
void image_2(const VecF& x, const VecF& y, const Array2<float>& gray, const Options& o = {});
void image_3(const Array3<int>& rgb, const Options& o = {});
void image_4(const VecF& x, const VecF& y, const Array3<int>& rgb, const Options& o = {});

// xyz(1..3, i, j): the mesh point (i, j); z(i, j) over indices or over x, y.
void surf_1(const Array3<double>& xyz, const Options& o = {});
void surf_2(const Array2<double>& z, const Options& o = {});
void surf_3(const Vec& x, const Vec& y, const Array2<double>& z, const Options& o = {});

// Histogram of x in n bins from its smallest to its largest value.
void hist(const Vec& x, int n, const Options& o = {});

// A unit number 1..99 (not 5 or 6) with no file open on it, 0 when none.
void get_unit(int& unit);
// "date_dd-mm-yyyy_time_hh:mm:ss.mmm" from the local clock.
std::string my_date_and_time();
// "postscript landscape color" for "ps", else the terminal (35 characters at most).
std::string output_terminal(const std::string& terminal);
// Runs gnuplot on the command file; a non-zero status is fatal.
void run_gnuplot(const std::string& command_file);

}  // namespace quarn::gnufor2
