/*
 * Plots arrays by turning them into text lines and a list of gnuplot commands, writing both as
 * files and running gnuplot on the command file. The line plots go through lineplot, the meshes
 * through surface and the pixel plots through image, while plot3d and hist build their commands
 * themselves. On every path head comes first, because terminal and output must be set before
 * anything is drawn, and finish comes last: it adds the closing commands, writes both files and
 * starts gnuplot. Size and value checks run before finish, so a rejected call leaves the files of
 * an earlier one as they were.
 */
#include "plot/gnufor2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <limits>

#include "interpreter/messages.h"
#include "interpreter/sysserv.h"
#include "interpreter/whole_file.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn::gnufor2 {

namespace {

const char kDQ = '"';

// E15.7, except that a value whose exponent takes three digits keeps its
// letter (E15.7E3, after a blank): gnuplot reads 0.1000000+301 as 0.1 and
// a range [-0.1000000+301:...] as -0.1+301.
std::string e15(double v) {
  const std::string s = fmt_e(v, 15, 7);
  if (!std::isfinite(v) || s.find('E') != std::string::npos) return s;
  // The rows are built by joining fields without a separator, so a field that fills its width
  // would run into the one before it. For example -0.1000000E+301 takes all 15 characters and gets
  // a blank in front, which makes the field 16 wide; gnuplot splits at blanks, so the columns need
  // not line up.
  const std::string l = fmt_e(v, 15, 7, 3);
  return l.front() == ' ' ? l : " " + l;
}
// Used for float values, whose exponents have at most two digits, so the three-digit case of e15
// cannot arise here.
std::string e12(double v) { return fmt_e(v, 12, 4); }
std::string e10(double v) { return fmt_e(v, 10, 3); }
std::string i5(long v) { return fmt_i(v, 5); }
std::string trim(const std::string& s) { return std::string(trimr(s)); }

// A name inside gnuplot's double quotes, where a backslash starts an
// escape: a backslash or double quote of the name is escaped, so that
// gnuplot opens the file of that name.
std::string quoted(const std::string& name) {
  std::string q(1, kDQ);
  for (char c : name) {
    if (c == '\\' || c == kDQ) q += '\\';
    q += c;
  }
  return q + kDQ;
}

struct Files {
  std::string data, command;
};

// Calls with the same tag, or with none, get the same pair of names, so a later plot replaces the
// files of an earlier one. A caller that wants to keep both must give different tags.
Files names(const Options& o) {
  if (!o.file_tag) return {"data_file.txt", "command_file.txt"};
  return {"data_file_" + *o.file_tag + ".txt", "command_file_" + *o.file_tag + ".txt"};
}

// Writes the lines as a whole file (a free unit is still asked for, as the
// design does); the message prefix names the family of the caller. A file
// that cannot be opened or written ends the program: gnuplot would
// otherwise plot what an earlier call left.
void write_file(const std::string& name, const std::vector<std::string>& lines,
                const std::string& prefix, bool data) {
  int unit = 0;
  get_unit(unit);
  if (unit == 0) fatmsg(prefix + "Could not get a free input/output unit.");
  // The handler below serves two kinds of failure and sees this flag by reference. While the
  // constructor runs it is still false and the message speaks of opening; after it is set, a
  // failure is reported as one of writing.
  bool opened = false;
  WholeFile out(name, [&] {
    if (!opened)
      fatmsg(std::string("write_vector_data - fatal error! Could not open the terminal ") +
             (data ? "data file." : "command file."));
    fatmsg("Output file " + strq(name) + " cannot be written.");
  });
  opened = true;
  // The newline is added here, so an empty string among the lines becomes a blank line in the
  // file. The mesh and image routines rely on this to separate their scans.
  for (const std::string& l : lines) out.stream() << l << '\n';
  out.commit();
}

// In write_file these prefixes go only before the message about a missing free unit; the other two
// messages have their own text.
constexpr const char* kDataPrefix = "write_vector_data - fatal error! ";
constexpr const char* kDatePrefix = "write_vector_date - fatal error! ";

// Terminal and output lines; title3d gives the single blank of plot3d.
void head(std::vector<std::string>& c, const Options& o, bool title3d = false) {
  // The output file name is looked at only when a terminal is given; a window plot ignores it. A
  // terminal without a file name writes to a name made from the date and time.
  if (!o.terminal) {
    // Only the exact text "no" turns persistence off; an absent option or other text leaves the
    // window open after gnuplot ends.
    const std::string persist = o.persist && trim(*o.persist) == "no" ? "" : "persist";
    c.push_back("set terminal wxt " + persist + (title3d ? " title " : " title  ") + kDQ +
                "Gnuplot" + kDQ);
  } else {
    c.push_back("set terminal " + trim(output_terminal(*o.terminal)));
    c.push_back("set output " + quoted(o.output_file ? trim(*o.output_file) : my_date_and_time()));
  }
}

// An absent pause writes "pause 0", a negative one waits for RETURN whatever its size, and a value
// such as 2.5 is written as 0.250E+01 seconds. The q must stay the last line, as gnuplot reads
// nothing after it.
void tail(std::vector<std::string>& c, const Options& o) {
  if (!o.pause) c.push_back("pause 0");
  else if (*o.pause < 0.0f) c.push_back(std::string("pause -1 ") + kDQ + "press RETURN to continue" + kDQ);
  else c.push_back("pause " + trim(e10(*o.pause)));
  c.push_back("q");
}

// The order matters: the commands name the data file, so it has to be complete before gnuplot
// starts. The closing lines are appended to cmd here, so callers must have added their plot
// command already and must not add a tail of their own.
void finish(const Files& f, const std::vector<std::string>& data, std::vector<std::string>& cmd,
            const Options& o, const std::string& prefix) {
  write_file(f.data, data, prefix, true);
  tail(cmd, o);
  write_file(f.command, cmd, prefix, false);
  run_gnuplot(f.command);
}

// Points to vectors owned by the caller, which must stay alive until lineplot returns.
struct Curve {
  const Vec* x;
  const Vec* y;
};

// Takes one to four curves, since the colour tables below have four entries. Curve k fills columns
// 2k - 1 and 2k of a single data file.
void lineplot(const std::vector<Curve>& curves, const Options& o) {
  const std::size_t n = curves.size();
  for (const Curve& c : curves)
    if (c.x->size() != c.y->size()) fatmsg("subroutine plot ERROR: size(x) is not equal to size(y)");
  if (o.style && o.style->size() != 3 * n)
    fatmsg("subroutine plot ERROR: argument \"style\" has wrong number of characters");
  std::size_t rows = 0;
  for (const Curve& c : curves) rows = std::max(rows, c.x->size());
  std::vector<std::string> data;
  for (std::size_t i = 0; i < rows; ++i) {
    std::string row;
    for (const Curve& c : curves) {
      if (c.x->empty()) {  // nothing to repeat: gnuplot skips undefined values
        // Two fields as wide as those of e15, so that the curves after an empty one keep their
        // column numbers.
        row += std::string(12, ' ') + "NaN" + std::string(12, ' ') + "NaN";
        continue;
      }
      // The file needs full rows, so a shorter curve repeats its last point. With lengths 5 and 3,
      // rows 3 and 4 (from 0) use index 2 of the second curve again, which draws on the same spot
      // and adds no visible line.
      const std::size_t j = std::min(i, c.x->size() - 1);
      row += e15((*c.x)[j]) + e15((*c.y)[j]);
    }
    data.push_back(row);
  }
  const Files f = names(o);
  std::vector<std::string> cmd;
  head(cmd, o);
  cmd.push_back("unset key");
  if (o.polar && trim(*o.polar) == "yes") {
    // In polar mode the second column is the radius, so the largest absolute y bounds the plot in
    // every direction. Radii from -3 to 2 give the range -3 to 3 on both axes.
    double r = -std::numeric_limits<double>::max();
    for (const Curve& c : curves)
      for (double v : *c.y) r = std::max(r, std::fabs(v));
    const std::string t = trim(fit(e15(r), 20));
    cmd.push_back("set xrange [-" + t + ":" + t + "]");
    cmd.push_back("set yrange [-" + t + ":" + t + "]");
    cmd.push_back("set size square");
    cmd.push_back("set polar");
    cmd.push_back("set grid polar");
  } else {
    cmd.push_back("set grid");
  }
  // Curve k takes entry k - 1 of both tables, so an absent colour falls back to the default of its
  // own position.
  const std::optional<std::string>* colours[] = {&o.color1, &o.color2, &o.color3, &o.color4};
  const char* defaults[] = {"blue", "dark-green", "orange-red", "dark-salmon"};
  const std::string lw = o.linewidth ? trim(e10(*o.linewidth)) : "1";
  // For k = 2 the columns are 3:4, style characters 3 and 4 (from 0) give the point type, and
  // character 5 chooses: "-" joins the points by lines, anything else leaves them single. The
  // length check above keeps these positions in range.
  for (std::size_t k = 1; k <= n; ++k) {
    std::string l = (k == 1 ? "plot " : "     ") + quoted(f.data) + " using " +
                    std::to_string(2 * k - 1) + ":" + std::to_string(2 * k) + " with ";
    if (!o.style) l += "lines";
    else l += (*o.style)[3 * k - 1] == '-' ? "linespoints" : "points";
    if (o.style) l += " pointtype " + o.style->substr(3 * k - 3, 2);
    const std::optional<std::string>& c = *colours[k - 1];
    l += " linecolor rgb " + trim(fit(kDQ + trim(c ? *c : defaults[k - 1]) + kDQ, 20));
    l += " linewidth " + lw;
    // A comma and a backslash at the line end continue the command, so gnuplot reads all curves as
    // one plot. The last curve must not have them, or the pause line would be taken as part of it.
    if (k < n) l += ",\\";
    cmd.push_back(l);
  }
  finish(f, data, cmd, o, kDataPrefix);
}

// The palette line of images and surfaces.
std::string palette(const Options& o) {
  // The five model names need the word "model" in front; other text follows "set palette" as it
  // stands, so a caller can pass any setting gnuplot accepts there.
  if (!o.palette) return "set palette model CMY";
  const std::string p = trim(*o.palette);
  if (p == "RGB" || p == "HSV" || p == "CMY" || p == "YIQ" || p == "XYZ")
    return "set palette model " + p;
  return "set palette " + p;
}

void surface(const std::vector<std::string>& data, const Options& o) {
  const Files f = names(o);
  std::vector<std::string> cmd;
  head(cmd, o);
  cmd.push_back("set nokey");
  cmd.push_back(palette(o));
  // The pm3d text replaces the surface line and the contour line together, so contour has no
  // effect when both options are given.
  if (o.pm3d) {
    cmd.push_back("set " + *o.pm3d);
  } else {
    cmd.push_back("set surface");
    if (o.contour) {
      const std::string c = trim(*o.contour);
      // Text other than "surface" or "both" still switches contours on, in gnuplot's default
      // place, the base.
      cmd.push_back(c == "surface" ? "set contour surface"
                                   : c == "both" ? "set contour both" : "set contour");
    }
  }
  cmd.push_back("set hidden3d");
  cmd.push_back("set parametric");
  cmd.push_back("splot " + quoted(f.data) + " using 1:2:3 with lines palette");
  finish(f, data, cmd, o, kDatePrefix);
}

void rgbcheck(const Array3<int>& rgb) {
  for (long j = 1; j <= rgb.extent(3); ++j)
    for (long i = 1; i <= rgb.extent(2); ++i) {
      // Starts from channel 1, so the array needs at least one channel whenever it has pixels.
      // Both limits are gathered over the channels of a pixel and tested once, and the first bad
      // pixel ends the program.
      int lo = rgb(1, i, j), hi = lo;
      for (long c = 1; c <= rgb.extent(1); ++c) {
        lo = std::min(lo, rgb(c, i, j));
        hi = std::max(hi, rgb(c, i, j));
      }
      if (hi > 255 || lo < 0) fatmsg("image ERROR: a value of rgb(:,:,:) array is outside [0,255]");
    }
}

// Both vectors must be non-empty, because the iterators are dereferenced without a test; the
// callers check this first. The limits run from smallest to largest value, so descending
// coordinates still give an ascending axis.
template <class T>
void ranges(std::vector<std::string>& cmd, const std::vector<T>& x, const std::vector<T>& y) {
  const auto [x0, x1] = std::minmax_element(x.begin(), x.end());
  const auto [y0, y1] = std::minmax_element(y.begin(), y.end());
  cmd.push_back("set xrange [" + trim(e15(*x0)) + ":" + trim(e15(*x1)) + "]");
  cmd.push_back("set yrange [" + trim(e15(*y0)) + ":" + trim(e15(*y1)) + "]");
}

// With coords the axes stay and take the given range lines, which may be none for empty input,
// leaving the scale to gnuplot. Without it the coordinates are mere pixel indices, so border and
// tics are removed. The palette option counts only for grey images, since rgb data carry their own
// colours.
void image(const std::vector<std::string>& data, const Options& o, bool coords, bool grey,
           const std::vector<std::string>& range) {
  const Files f = names(o);
  std::vector<std::string> cmd;
  head(cmd, o);
  cmd.push_back("set nokey");
  if (coords) {
    cmd.insert(cmd.end(), range.begin(), range.end());
  } else {
    cmd.push_back("unset border");
    cmd.push_back("unset xtics");
    cmd.push_back("unset ytics");
  }
  cmd.push_back("unset colorbox");
  if (grey) cmd.push_back(palette(o));
  cmd.push_back("plot " + quoted(f.data) + (grey ? " with image" : " with rgbimage"));
  finish(f, data, cmd, o, kDatePrefix);
}

}  // namespace

void plot_1(const Vec& x, const Vec& y, const Options& o) { lineplot({{&x, &y}}, o); }

void plot_2(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Options& o) {
  lineplot({{&x1, &y1}, {&x2, &y2}}, o);
}

void plot_3(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Vec& x3,
            const Vec& y3, const Options& o) {
  lineplot({{&x1, &y1}, {&x2, &y2}, {&x3, &y3}}, o);
}

void plot_4(const Vec& x1, const Vec& y1, const Vec& x2, const Vec& y2, const Vec& x3,
            const Vec& y3, const Vec& x4, const Vec& y4, const Options& o) {
  lineplot({{&x1, &y1}, {&x2, &y2}, {&x3, &y3}, {&x4, &y4}}, o);
}

void plot3d(const Vec& x, const Vec& y, const Vec& z, const Options& o) {
  if (x.size() != y.size() || x.size() != z.size())
    fatmsg("subroutine plot3d ERROR: incompatible sizes of x(:),y(:) and z(:)");
  std::vector<std::string> data;
  // No blank lines are put between the points, so gnuplot joins them all into one curve in space.
  for (std::size_t i = 0; i < x.size(); ++i) data.push_back(e15(x[i]) + e15(y[i]) + e15(z[i]));
  const Files f = names(o);
  std::vector<std::string> cmd;
  head(cmd, o, true);
  cmd.push_back("set nokey");
  const std::string colour = pad(kDQ + trim(o.color ? *o.color : "blue") + kDQ, 100);
  const std::string lw = pad(o.linewidth ? e10(*o.linewidth) : "1", 100);
  cmd.push_back("splot " + quoted(f.data) + " using 1:2:3 with lines linecolor rgb" +
                colour + " linewidth " + lw);
  finish(f, data, cmd, o, kDatePrefix);
}

void image_1(const Array2<float>& gray, const Options& o) {
  std::vector<std::string> data;
  for (long j = 1; j <= gray.extent(2); ++j) {
    for (long i = 1; i <= gray.extent(1); ++i) data.push_back(i5(i) + i5(j) + e15(gray(i, j)));
    // The blank line closes the scan for this j. Here i runs fastest, and the other image and
    // surface routines use the same layout.
    data.emplace_back();
  }
  image(data, o, false, true, {});
}

void image_2(const VecF& x, const VecF& y, const Array2<float>& gray, const Options& o) {
  if (static_cast<long>(x.size()) != gray.extent(1) || static_cast<long>(y.size()) != gray.extent(2))
    fatmsg("image2 ERROR: sizes of x(:),y(:) and gray(:,:) are not compatible");
  std::vector<std::string> range;
  if (!x.empty() && !y.empty()) ranges(range, x, y);
  std::vector<std::string> data;
  for (long j = 1; j <= gray.extent(2); ++j) {
    for (long i = 1; i <= gray.extent(1); ++i)
      data.push_back(e12(x[static_cast<std::size_t>(i - 1)]) + e12(y[static_cast<std::size_t>(j - 1)]) +
                     e12(gray(i, j)));
    data.emplace_back();
  }
  image(data, o, true, true, range);
}

void image_3(const Array3<int>& rgb, const Options& o) {
  rgbcheck(rgb);
  std::vector<std::string> data;
  for (long j = 1; j <= rgb.extent(3); ++j) {
    for (long i = 1; i <= rgb.extent(2); ++i)
      data.push_back(i5(i) + i5(j) + i5(rgb(1, i, j)) + i5(rgb(2, i, j)) + i5(rgb(3, i, j)));
    data.emplace_back();
  }
  image(data, o, false, false, {});
}

void image_4(const VecF& x, const VecF& y, const Array3<int>& rgb, const Options& o) {
  if (static_cast<long>(x.size()) != rgb.extent(2) || static_cast<long>(y.size()) != rgb.extent(3))
    fatmsg("image2 ERROR: sizes of x(:),y(:) and gray(:,:) are not compatible");
  // Comes after the size check and before any line is built, so bad colours end the program with
  // no file written.
  rgbcheck(rgb);
  std::vector<std::string> range;
  if (!x.empty() && !y.empty()) ranges(range, x, y);
  std::vector<std::string> data;
  for (long j = 1; j <= rgb.extent(3); ++j) {
    for (long i = 1; i <= rgb.extent(2); ++i)
      data.push_back(e12(x[static_cast<std::size_t>(i - 1)]) + e12(y[static_cast<std::size_t>(j - 1)]) +
                     i5(rgb(1, i, j)) + i5(rgb(2, i, j)) + i5(rgb(3, i, j)));
    data.emplace_back();
  }
  image(data, o, true, false, range);
}

void surf_1(const Array3<double>& xyz, const Options& o) {
  std::vector<std::string> data;
  for (long j = 1; j <= xyz.extent(3); ++j) {
    for (long i = 1; i <= xyz.extent(2); ++i)
      data.push_back(e15(xyz(1, i, j)) + e15(xyz(2, i, j)) + e15(xyz(3, i, j)));
    data.emplace_back();
  }
  surface(data, o);
}

void surf_2(const Array2<double>& z, const Options& o) {
  std::vector<std::string> data;
  for (long j = 1; j <= z.extent(2); ++j) {
    for (long i = 1; i <= z.extent(1); ++i)
      data.push_back(e15(static_cast<double>(i)) + e15(static_cast<double>(j)) + e15(z(i, j)));
    data.emplace_back();
  }
  surface(data, o);
}

void surf_3(const Vec& x, const Vec& y, const Array2<double>& z, const Options& o) {
  if (static_cast<long>(x.size()) != z.extent(1) || static_cast<long>(y.size()) != z.extent(2))
    fatmsg("subroutine surf_3 ERROR: sizes of x(:),y(:), and z(:,:) are incompatible");
  std::vector<std::string> data;
  for (long j = 1; j <= z.extent(2); ++j) {
    for (long i = 1; i <= z.extent(1); ++i)
      data.push_back(e15(x[static_cast<std::size_t>(i - 1)]) + e15(y[static_cast<std::size_t>(j - 1)]) +
                     e15(z(i, j)));
    data.emplace_back();
  }
  surface(data, o);
}

void hist(const Vec& x, int n, const Options& o) {
  if (n < 1 || x.empty())
    fatmsg("subroutine hist ERROR: no values or fewer than one bin");
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  const double xmin = *lo, xmax = *hi;
  // For values from 0 to 10 and n = 5 the bins are 2 wide: 3 gives floor(1.5) = 1, and 10 gives 5,
  // which is moved down to the last bin, 4.
  const double dx = (xmax - xmin) / n;
  // Written as a negated test so that a NaN width is refused as well as a zero one.
  if (!(dx > 0.0)) fatmsg("subroutine hist ERROR: all values are equal");
  // The counts use indices 0 to n - 1; the extra last element stays 0 and affects neither the
  // maximum nor the output.
  std::vector<double> count(static_cast<std::size_t>(n) + 1, 0.0);
  for (double v : x) {
    // The largest values fall on the upper edge of the last bin: count
    // them in it.
    const long k = std::min<long>(static_cast<long>(std::floor((v - xmin) / dx)), n - 1);
    count[static_cast<std::size_t>(std::max<long>(k, 0))] += 1.0;
  }
  const double cmax = *std::max_element(count.begin(), count.end());
  // The margin is n / 10 bins, a tenth of the whole range on either side. For 0 to 10 in 5 bins it
  // is 0.5 * 2 = 1, and the axis runs from -1 to 11.
  const double margin = static_cast<double>(static_cast<float>(n) / 10.0f) * dx;
  const std::string tdx = trim(e15(dx)), tymax = trim(e15(static_cast<double>(1.2f) * cmax));
  const std::string txlo = trim(e15(xmin - margin)), txhi = trim(e15(xmax + margin));
  std::vector<std::string> data;
  // Boxes are drawn around their x value, so the bin centre is written: bin 0 of the example above
  // is at 0 + 0 + 1 = 1.
  for (int k = 0; k < n; ++k) data.push_back(e15(xmin + k * dx + dx / 2.0) + e15(count[static_cast<std::size_t>(k)]));
  const Files f = names(o);
  std::vector<std::string> cmd;
  head(cmd, o);
  cmd.push_back("set nokey");
  cmd.push_back("set yrange [0.0:" + tymax + "]");
  cmd.push_back("set xrange [" + txlo + ":" + txhi + "]");
  cmd.push_back("set xtic nomirror rotate by -45 ");
  // Tics start at the left margin and step by one bin. With 5 bins the margin is half a bin and
  // they fall on the bin centres; with 10 bins it is a whole one and they fall on the edges.
  cmd.push_back("set xtics " + txlo + "," + tdx + "," + txhi);
  cmd.push_back("set style data histograms");
  cmd.push_back("set style fill solid border -1");
  const std::string colour = o.color ? fit(kDQ + *o.color + kDQ, 100) : std::string("\"blue\"");
  cmd.push_back("plot " + quoted(f.data) + " using 1:2 with boxes linecolor rgb" + colour);
  finish(f, data, cmd, o, kDatePrefix);
}

void get_unit(int& unit) {
  unit = 0;
  for (int u = 1; u <= 99; ++u) {
    // By Fortran custom these two units are standard input and output. The search returns the
    // lowest free number but does not reserve it, so a second call gives the same one until a file
    // is opened on it.
    if (u == 5 || u == 6) continue;
    if (!outisopen(u)) {
      unit = u;
      return;
    }
  }
}

std::string my_date_and_time() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The time_t value holds whole seconds, so the milliseconds are taken from the same clock
  // reading.
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The month counts from 0 and the year from 1900, hence the additions. The second width asks for
  // leading zeros, so 5 March gives 05-03.
  return "date_" + fmt_i(tm.tm_mday, 2, 2) + "-" + fmt_i(tm.tm_mon + 1, 2, 2) + "-" +
         fmt_i(tm.tm_year + 1900, 4, 4) + "_time_" + fmt_i(tm.tm_hour, 2, 2) + ":" +
         fmt_i(tm.tm_min, 2, 2) + ":" + fmt_i(tm.tm_sec, 2, 2) + "." + fmt_i(ms, 3, 3);
}

std::string output_terminal(const std::string& terminal) {
  // The result is brought to 35 characters, and head trims the padding again.
  return fit(trim(terminal) == "ps" ? std::string("postscript landscape color") : terminal, 35);
}

void run_gnuplot(const std::string& command_file) {
  // Quoted for the shell so that the name reaches gnuplot as one argument.
  std::string q = "'";
  // Inside single quotes the shell takes every character literally except the quote itself. A
  // quote in the name therefore closes the string, adds an escaped quote and opens the string
  // again: a'b becomes 'a'\''b'.
  for (char c : trim(command_file)) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  q += "'";
  if (isystm("gnuplot " + q) != 0) fatmsg("RUN_GNUPLOT - Fatal error!");
}

}  // namespace quarn::gnufor2
