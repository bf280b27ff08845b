/*
 * Calls the plotting routines and checks, as exact text, the data file, the command file and the
 * arguments they leave in the current directory. The base fixture moves the process into a scratch
 * directory and puts a script first on PATH, so relative names in the tests resolve there. A
 * derived fixture turns that script into a wrapper around the installed gnuplot and reads plotted
 * values back. Failing calls run in child processes that share the directory, so the parent can
 * inspect what they wrote. Calls with the same tag overwrite the same files, so a check must come
 * before the next such call.
 */
#include "plot/gnufor2.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "interpreter/messages.h"

namespace quarn::gnufor2 {
namespace {

namespace fs = std::filesystem;

// Runs in a scratch directory with a fake gnuplot first on PATH, which
// records its arguments (count, then one per line) and exits with
// $FAKE_GNUPLOT_STATUS.
class Gnufor2 : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two runs of the suite at once (two build trees on
    // one machine) out of each other's directories.
    dir_ = fs::path(::testing::TempDir()) /
           ("gnufor2_" + std::string(t->name()) + "_" + std::to_string(getpid()));
    // Files left under the same name would upset the later checks that a file does not exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    {
      // The inner block closes the stream before the script is used: its buffered text must be on
      // disk, and Linux refuses to execute a file that is still open for writing.
      std::ofstream f(dir_ / "bin" / "gnuplot");
      // The shell's printf repeats its format for each argument, and the quoted "$@" keeps a name
      // with blanks on one line. The record lands in the caller's working directory, where read()
      // looks. An unset or empty status variable gives exit code 0.
      f << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > gnuplot_args.txt\n"
           "exit ${FAKE_GNUPLOT_STATUS:-0}\n";
    }
    fs::permissions(dir_ / "bin" / "gnuplot", fs::perms::owner_all);
    // The old directory must be saved before the move, because TearDown has to leave the scratch
    // directory before deleting it.
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    // getenv may return null, which a std::string cannot be built from. The value is copied
    // because the setenv below may invalidate the pointer.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
    // A status inherited from the caller's environment would make the script fail in tests that
    // expect success.
    unsetenv("FAKE_GNUPLOT_STATUS");
  }
  // Runs even when a derived SetUp skips the test, so it relies only on members that the base
  // SetUp has filled by then.
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // A missing file gives an empty string, just as an empty file does. Checks against "" therefore
  // accept both; tests that care about existence ask the file system.
  static std::string read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_, old_cwd_;
  std::string old_path_;
};

// Runs body in a child process whose fatal message goes to stderr.
#define EXPECT_FATAL(body, message)                                                       \
  EXPECT_EXIT(                                                                            \
      {                                                                                   \
        set_screen_sink([](std::string_view l) {                                          \
          std::fprintf(stderr, "%.*s\n", static_cast<int>(l.size()), l.data());           \
        });                                                                               \
        body;                                                                             \
      },                                                                                  \
      ::testing::ExitedWithCode(1), message)

// Pins the number layout too: each column is 15 characters wide with a mantissa below one, so 1 is
// written as 0.1000000E+01, and a minus sign takes one of the two leading blanks.
TEST_F(Gnufor2, LinePlotsWriteTheirFiles) {
  plot_1({1, 2}, {0.5, -3});
  EXPECT_EQ(read("data_file.txt"), "  0.1000000E+01  0.5000000E+00\n  0.2000000E+01 -0.3000000E+01\n");
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt persist title  \"Gnuplot\"\nunset key\nset grid\n"
            "plot \"data_file.txt\" using 1:2 with lines linecolor rgb \"blue\" linewidth 1\n"
            "pause 0\nq\n");
  EXPECT_EQ(read("gnuplot_args.txt"), "1\ncommand_file.txt\n");

  Options o;
  // Three characters serve each curve: "10-" gives linespoints with point type 10, and "05." gives
  // points alone with point type 05.
  o.style = "10-05.";
  o.pause = -1.0f;
  o.polar = "yes";
  o.persist = "no";
  o.linewidth = 2.0f;
  // The polar range is 2.5, the largest y of the two curves. Its lower limit is a bare minus sign
  // put before the same 15-character field, which explains the blanks after the sign. With persist
  // set to "no" the word is dropped but both blanks around it stay.
  plot_2({0, 1}, {1, 2.5}, {0}, {-1}, o);
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt  title  \"Gnuplot\"\nunset key\n"
            "set xrange [-  0.2500000E+01:  0.2500000E+01]\n"
            "set yrange [-  0.2500000E+01:  0.2500000E+01]\n"
            "set size square\nset polar\nset grid polar\n"
            "plot \"data_file.txt\" using 1:2 with linespoints pointtype 10 linecolor rgb \"blue\" "
            "linewidth  0.200E+01,\\\n"
            "     \"data_file.txt\" using 3:4 with points pointtype 05 linecolor rgb \"dark-green\" "
            "linewidth  0.200E+01\n"
            "pause -1 \"press RETURN to continue\"\nq\n");
  // A shorter curve repeats its last point.
  EXPECT_EQ(read("data_file.txt"),
            "  0.0000000E+00  0.1000000E+01  0.0000000E+00 -0.1000000E+01\n"
            "  0.1000000E+01  0.2500000E+01  0.0000000E+00 -0.1000000E+01\n");

  Options t;
  t.terminal = "png";
  t.output_file = "out.png";
  t.pause = 5.0f;
  t.file_tag = "run1";
  plot_4({1}, {1}, {2}, {2}, {3}, {3}, {4}, {4}, t);
  const std::string c = read("command_file_run1.txt");
  // The first two lines take 17 and 21 characters, so the last two of the 40 show that "unset key"
  // follows directly, with no title or persist text for this terminal.
  EXPECT_EQ(c.substr(0, 40), "set terminal png\nset output \"out.png\"\nun");
  EXPECT_NE(c.find("using 7:8 with lines linecolor rgb \"dark-salmon\" linewidth 1\npause  0.500E+01\nq\n"),
            std::string::npos);
  // Eight columns of 15 characters and a newline make 121, so the single point of each curve gives
  // exactly one row.
  EXPECT_EQ(read("data_file_run1.txt").size(), 121u);
  plot_3({1, 2, 3}, {1, 2, 3}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {7, 8}, {7, 8});
  const std::string d = read("data_file.txt");
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 5);
  // A row of six columns is 90 characters plus a newline, so offset 4 * 91 starts the fifth and
  // last row. The first curve has run out after three points and repeats 3; the third has run out
  // after two and repeats 8.
  EXPECT_EQ(d.substr(4 * 91, 90),
            "  0.3000000E+01  0.3000000E+01  0.5000000E+01  0.5000000E+01  0.8000000E+01  0.8000000E+01");
}

TEST_F(Gnufor2, Plot3dAndTerminals) {
  Options o;
  o.terminal = "ps";
  plot3d({1}, {2}, {3}, o);
  const std::string c = read("command_file.txt");
  // The prefix is 40 characters for the terminal line and 12 up to the opening quote. With no
  // output file named, a 33-character name starting with "date_" fills offsets 52 to 84, and the
  // closing quote stands at 85.
  EXPECT_EQ(c.substr(0, 52), "set terminal postscript landscape color\nset output \"");
  EXPECT_EQ(c.substr(52, 33).substr(0, 5), "date_");
  EXPECT_EQ(c.substr(85, 2), "\"\n");
  // The runs of 94 and 99 blanks belong to the expected text, so trimming that padding in the
  // writer would fail here although gnuplot ignores extra blanks.
  EXPECT_NE(c.find("set nokey\nsplot \"data_file.txt\" using 1:2:3 with lines linecolor rgb\"blue\"" +
                   std::string(94, ' ') + " linewidth 1" + std::string(99, ' ') + "\npause 0\nq\n"),
            std::string::npos);
  EXPECT_EQ(read("data_file.txt"), "  0.1000000E+01  0.2000000E+01  0.3000000E+01\n");
  plot3d({1}, {2}, {3});
  EXPECT_EQ(read("command_file.txt").substr(0, 41), "set terminal wxt persist title \"Gnuplot\"\n");
  const std::string dt = my_date_and_time();
  ASSERT_EQ(dt.size(), 33u);
  // The digits change from call to call, so only the separators are compared. The fields between
  // them have 2, 2 and 4 characters for the date and 2, 2, 2 and 3 for the time.
  EXPECT_EQ(dt.substr(7, 1) + dt.substr(10, 1) + dt.substr(15, 6) + dt.substr(23, 1) + dt.substr(26, 1) +
                dt.substr(29, 1),
            "--_time_::.");
  EXPECT_EQ(output_terminal("png"), "png");
}

TEST_F(Gnufor2, ImagesWriteTheirFiles) {
  Array2<float> g(2, 2);
  // The first index runs fastest in the file, and a blank line ends each value of the second. Four
  // different values make a swap of the two indices visible in the expected text.
  g(1, 1) = 1, g(2, 1) = 2, g(1, 2) = 3, g(2, 2) = 4;
  image_1(g);
  EXPECT_EQ(read("data_file.txt"),
            "    1    1  0.1000000E+01\n    2    1  0.2000000E+01\n\n"
            "    1    2  0.3000000E+01\n    2    2  0.4000000E+01\n\n");
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt persist title  \"Gnuplot\"\nset nokey\nunset border\nunset xtics\n"
            "unset ytics\nunset colorbox\nset palette model CMY\nplot \"data_file.txt\" with image\n"
            "pause 0\nq\n");
  Options o;
  o.palette = "HSV";
  // With coordinates given, border and tics are kept and the ranges come from the vectors. The
  // data columns shrink to 12 characters, so the first row is 3 * 12 + 1 = 37 long.
  image_2({1.0f, 4.0f}, {0.5f, 2.0f}, g, o);
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt persist title  \"Gnuplot\"\nset nokey\n"
            "set xrange [  0.1000000E+01:  0.4000000E+01]\nset yrange [  0.5000000E+00:  0.2000000E+01]\n"
            "unset colorbox\nset palette model HSV\nplot \"data_file.txt\" with image\npause 0\nq\n");
  EXPECT_EQ(read("data_file.txt").substr(0, 37), "  0.1000E+01  0.5000E+00  0.1000E+01\n");
  // The first index selects the three colour components, the other two the pixel. The value 255 is
  // the upper limit that image_3 accepts; the failure test below tries 256 and -1.
  Array3<int> rgb(3, 1, 2);
  rgb(1, 1, 1) = 0, rgb(2, 1, 1) = 255, rgb(3, 1, 1) = 7;
  rgb(1, 1, 2) = 1, rgb(2, 1, 2) = 2, rgb(3, 1, 2) = 3;
  image_3(rgb);
  EXPECT_EQ(read("data_file.txt"), "    1    1    0  255    7\n\n    1    2    1    2    3\n\n");
  EXPECT_NE(read("command_file.txt").find("unset colorbox\nplot \"data_file.txt\" with rgbimage\n"),
            std::string::npos);
  // The vector lengths 1 and 2 must match the last two extents of rgb. The 41 characters are two
  // columns of 12, three of 5, the newline and the blank line after the block.
  image_4({2.0f}, {1.0f, 3.0f}, rgb);
  EXPECT_EQ(read("data_file.txt").substr(0, 41), "  0.2000E+01  0.1000E+01    0  255    7\n\n");
  // Unlike CMY and HSV, this name is written without the word "model", as gnuplot's own syntax for
  // a gray palette requires.
  o.palette = "gray";
  image_1(g, o);
  EXPECT_NE(read("command_file.txt").find("set palette gray\n"), std::string::npos);
}

TEST_F(Gnufor2, SurfacesWriteTheirFiles) {
  // The elements are not set here; the zero in the third column below relies on the array starting
  // out zeroed.
  Array2<double> z(3, 2);
  surf_2(z);
  const std::string d = read("data_file.txt");
  // Two blocks of three rows, each followed by a blank line, make 2 * (3 + 1) = 8 lines. A row is
  // 46 characters with its newline, so the first blank line stands at 3 * 46.
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 8);
  EXPECT_EQ(d.substr(0, 46), "  0.1000000E+01  0.1000000E+01  0.0000000E+00\n");
  EXPECT_EQ(d.substr(3 * 46, 1), "\n");
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt persist title  \"Gnuplot\"\nset nokey\nset palette model CMY\n"
            "set surface\nset hidden3d\nset parametric\n"
            "splot \"data_file.txt\" using 1:2:3 with lines palette\npause 0\nq\n");
  struct Case {
    std::optional<std::string> pm3d, contour;
    const char* lines;
  };
  // The expected pieces are contiguous, so they also show what is absent: with pm3d set, neither
  // "set surface" nor the requested contour appears between the two lines. "base" is written as a
  // plain "set contour".
  const Case cases[] = {{"pm3d at s", "both", "set pm3d at s\nset hidden3d"},
                        {std::nullopt, "base", "set surface\nset contour\nset hidden3d"},
                        {std::nullopt, "surface", "set surface\nset contour surface\nset hidden3d"},
                        {std::nullopt, "both", "set surface\nset contour both\nset hidden3d"}};
  for (const Case& c : cases) {
    Options o;
    o.pm3d = c.pm3d;
    o.contour = c.contour;
    surf_3({1, 2, 3}, {5, 6}, z, o);
    EXPECT_NE(read("command_file.txt").find(c.lines), std::string::npos) << c.lines;
  }
  EXPECT_EQ(read("data_file.txt").substr(0, 30), "  0.1000000E+01  0.5000000E+01");
  Array3<double> xyz(3, 1, 1);
  xyz(1, 1, 1) = 1, xyz(2, 1, 1) = 2, xyz(3, 1, 1) = 3;
  surf_1(xyz);
  EXPECT_EQ(read("data_file.txt"), "  0.1000000E+01  0.2000000E+01  0.3000000E+01\n\n");
}

TEST_F(Gnufor2, Histogram) {
  Vec x;
  for (int i = 0; i <= 10; ++i) x.push_back(i);
  // The values 0 to 10 in ten bins give width 1, so the first row holds the centre 0.5 and the
  // count 1. The last bin takes both 9 and 10. The y range ends at 1.2 times that largest count,
  // 2.4, and the x range extends one bin width beyond the data, from -1 to 11.
  hist(x, 10);
  const std::string d = read("data_file.txt");
  EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 10);
  EXPECT_EQ(d.substr(0, 31), "  0.5000000E+00  0.1000000E+01\n");
  // The largest value is counted in the last bin.
  EXPECT_EQ(d.substr(9 * 31), "  0.9500000E+01  0.2000000E+01\n");
  EXPECT_EQ(read("command_file.txt"),
            "set terminal wxt persist title  \"Gnuplot\"\nset nokey\n"
            "set yrange [0.0:  0.2400000E+01]\nset xrange [ -0.1000000E+01:  0.1100000E+02]\n"
            "set xtic nomirror rotate by -45 \n"
            "set xtics  -0.1000000E+01,  0.1000000E+01,  0.1100000E+02\n"
            "set style data histograms\nset style fill solid border -1\n"
            "plot \"data_file.txt\" using 1:2 with boxes linecolor rgb\"blue\"\npause 0\nq\n");
  Options o;
  o.color = "red";
  hist(x, 10, o);
  EXPECT_NE(read("command_file.txt").find("with boxes linecolor rgb\"red\"\n"), std::string::npos);
}

TEST_F(Gnufor2, FileTagReachesGnuplotAsOneArgument) {
  Options o;
  // Blank, quotes and semicolon would each split or end a word in a shell command line. The
  // recorded count of 1 shows that the name arrives whole.
  o.file_tag = "a b\"c'd;e";
  plot_1({1}, {1}, o);
  EXPECT_EQ(read("gnuplot_args.txt"), "1\ncommand_file_a b\"c'd;e.txt\n");
  EXPECT_TRUE(fs::exists("data_file_a b\"c'd;e.txt"));
  // A tag far beyond the old length of the command line.
  o.file_tag = std::string(150, 'x');
  plot_1({1}, {1}, o);
  EXPECT_EQ(read("gnuplot_args.txt"), "1\ncommand_file_" + std::string(150, 'x') + ".txt\n");
}

// The real gnuplot (the set-up installs it) behind a wrapper that keeps
// what it prints on its error stream, warnings included, in gnuplot_err.txt.
class RealGnuplot : public Gnufor2 {
 protected:
  void SetUp() override {
    // The base must run first: it creates dir_, fills old_path_ and installs the script that is
    // replaced below.
    Gnufor2::SetUp();
    std::string real;
    // The saved PATH is searched because the current one starts with the script. Empty entries are
    // passed over, and the first executable found ends the loop.
    std::stringstream dirs(old_path_);
    for (std::string d; std::getline(dirs, d, ':') && real.empty();)
      if (!d.empty() && access((d + "/gnuplot").c_str(), X_OK) == 0) real = d + "/gnuplot";
    // The macro returns from SetUp, so the wrapper is not written and the test body does not run.
    if (real.empty()) GTEST_SKIP() << "gnuplot is not installed";
    {
      std::ofstream f(dir_ / "bin" / "gnuplot");
      // Rewriting the file keeps its execute permission. The found path contains a slash, so the
      // shell does not look it up on PATH and start the wrapper again; exec hands gnuplot's exit
      // status straight to the caller. Appending gathers the errors of several calls until a test
      // removes the file.
      f << "#!/bin/sh\nexec " << real << " \"$@\" 2>>gnuplot_err.txt\n";
    }
    real_ = real;
  }
  // The points gnuplot reads from a data file with the given columns.
  std::vector<std::pair<double, double>> table(const std::string& data, const std::string& cols) {
    {
      // The block closes the script file before gnuplot is started on it.
      std::ofstream f("table.gp");
      f << "set table \"table.txt\"\nplot \"" << data << "\" using " << cols << " with lines\n";
    }
    EXPECT_EQ(std::system((real_ + " table.gp 2>>gnuplot_err.txt").c_str()), 0);
    std::vector<std::pair<double, double>> points;
    std::ifstream in("table.txt");
    for (std::string l; std::getline(in, l);) {
      std::istringstream w(l);
      double x, y;
      // Rows whose first two words do not both read as numbers are skipped; further text after the
      // two numbers is ignored. Callers compare the number of points as well, so a lost row is
      // noticed.
      if (l.empty() || l[0] == '#' || !(w >> x >> y)) continue;
      points.emplace_back(x, y);
    }
    return points;
  }
  std::string real_;
};

// Every routine's files run through gnuplot to a terminal without a
// display, with not a line on gnuplot's error stream.
TEST_F(RealGnuplot, EveryRoutineRunsCleanly) {
  Array2<float> g(3, 2);
  Array3<int> rgb(3, 3, 2);
  Array2<double> z(3, 2);
  Array3<double> xyz(3, 3, 2);
  // Values that vary with both indices keep the plotted ranges from being empty, which gnuplot
  // would warn about. The largest colour value is 40 * 3 + 3 + 2 = 125, inside the accepted 0 to
  // 255.
  for (long j = 1; j <= 2; ++j)
    for (long i = 1; i <= 3; ++i) {
      g(i, j) = static_cast<float>(i * j);
      z(i, j) = static_cast<double>(i + j);
      for (long c = 1; c <= 3; ++c) {
        rgb(c, i, j) = static_cast<int>(40 * c + i + j);
        xyz(c, i, j) = static_cast<double>(c * i + j);
      }
    }
  struct Case {
    const char* name;
    std::function<void(const Options&)> call;
  };
  const Case cases[] = {
      {"plot_1", [](const Options& o) { plot_1({1, 2, 3}, {0.5, -3, 2}, o); }},
      {"plot_2 polar", [](const Options& o) {
         // The options arrive const and are shared by the cases, so a case that needs more
         // settings changes its own copy.
         Options p = o;
         p.polar = "yes";
         p.style = "10-05.";
         p.linewidth = 2.0f;
         plot_2({0, 1, 2}, {1, 2.5, 1}, {0.5}, {-1}, p);
       }},
      {"plot_4",
       [](const Options& o) { plot_4({1, 2}, {1, 2}, {2}, {2}, {3, 4, 5}, {3, 1, 2}, {4}, {4}, o); }},
      {"plot3d", [](const Options& o) { plot3d({1, 2}, {2, 3}, {3, 1}, o); }},
      {"image_1", [&](const Options& o) { image_1(g, o); }},
      {"image_2", [&](const Options& o) { image_2({1, 2, 4}, {10, 20}, g, o); }},
      {"image_3", [&](const Options& o) { image_3(rgb, o); }},
      {"image_4", [&](const Options& o) { image_4({1, 2, 4}, {10, 20}, rgb, o); }},
      {"surf_1", [&](const Options& o) { surf_1(xyz, o); }},
      {"surf_2 contour", [&](const Options& o) {
         Options p = o;
         p.contour = "both";
         p.palette = "HSV";
         surf_2(z, p);
       }},
      {"surf_3 pm3d", [&](const Options& o) {
         Options p = o;
         p.pm3d = "pm3d at s";
         p.palette = "rgbformulae 7,5,15";
         surf_3({1, 2, 3}, {5, 6}, z, p);
       }},
      {"hist", [](const Options& o) { hist({0, 1, 2, 2, 3, 7, 9, 10}, 5, o); }},
  };
  for (const char* terminal : {"dumb", "svg"})
    for (const Case& c : cases) {
      Options o;
      o.terminal = terminal;
      o.output_file = "plot.out";
      // Removing the earlier output makes the size check below speak for this call alone. Should
      // no file appear, file_size throws and the test fails.
      fs::remove("plot.out");
      c.call(o);
      EXPECT_EQ(read("gnuplot_err.txt"), "") << c.name << " " << terminal;
      EXPECT_GT(fs::file_size("plot.out"), 100u) << c.name << " " << terminal;
      // The wrapper appends, so warnings kept here would be charged to the next case too.
      fs::remove("gnuplot_err.txt");
    }
}

// gnuplot reads back the values that were plotted, whatever their size: a
// three-digit exponent keeps its letter (0.1000000+301 would be read as
// 0.1); values that gnuplot cannot draw leave their points undefined.
TEST_F(RealGnuplot, DataFilesReadBackAsPlotted) {
  const Vec x = {1, 2, 3, 4, 5, 6};
  // The exponents lie on both sides of the three-digit limit. As the mantissa is below one, the
  // written exponent is one higher: 1.0e300 becomes 0.1E+301, and -1.0e-99 becomes -0.1E-98, which
  // needs only two digits.
  const Vec y = {1.0e300, -2.5e-200, -1.0e-99, 12.5, -1.0e100, 7.0e-101};
  Options o;
  o.terminal = "dumb";
  o.output_file = "plot.out";
  plot_1(x, y, o);
  EXPECT_EQ(read("gnuplot_err.txt"), "");
  const auto points = table("data_file.txt", "1:2");
  ASSERT_EQ(points.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    EXPECT_EQ(points[i].first, x[i]);
    // A ratio is compared because seven written digits leave an absolute error near 1e293 for the
    // largest value, yet a relative one below 1e-7.
    EXPECT_NEAR(points[i].second / y[i], 1.0, 1e-7) << i;
  }
  std::istringstream rows(read("data_file.txt"));
  std::vector<std::string> row;
  for (std::string l; std::getline(rows, l);) row.push_back(l);
  ASSERT_EQ(row.size(), 6u);
  EXPECT_EQ(row[0], "  0.1000000E+01 0.1000000E+301");
  // A negative number with a three-digit exponent fills all 15 places, so a blank is still put
  // before it and the row grows by one character. Without that blank the two columns would run
  // together.
  EXPECT_EQ(row[1], "  0.2000000E+01 -0.2500000E-199");
  EXPECT_EQ(row[2], "  0.3000000E+01 -0.1000000E-98");
  EXPECT_EQ(row[3], "  0.4000000E+01  0.1250000E+02");
  // The polar range takes the same form.
  o.polar = "yes";
  plot_1({0, 1}, {1, 1.0e150}, o);
  EXPECT_NE(read("command_file.txt").find("set xrange [- 0.1000000E+151: 0.1000000E+151]\n"),
            std::string::npos);
  o.polar.reset();
  plot_1({1, 2, 3, 4, 5}, {std::nan(""), HUGE_VAL, 4, -HUGE_VAL, 6}, o);
  EXPECT_EQ(read("gnuplot_err.txt"), "");
  const auto finite = table("data_file.txt", "1:2");
  // The not-a-number and the two infinities drop out while their rows draw no complaint, leaving
  // the third and fifth points.
  ASSERT_EQ(finite.size(), 2u);
  EXPECT_EQ(finite[0], std::make_pair(3.0, 4.0));
  EXPECT_EQ(finite[1], std::make_pair(5.0, 6.0));
}

// Names with blanks, quotes, backslashes and UTF-8 reach gnuplot intact:
// it reads the data file and writes the output file of exactly that name.
TEST_F(RealGnuplot, OddNamesReachGnuplot) {
  Options o;
  o.terminal = "dumb";
  o.file_tag = "a b\"c'd\\e é";
  o.output_file = "out \"x\"\\y é.txt";
  plot_1({1, 2}, {3, 4}, o);
  EXPECT_EQ(read("gnuplot_err.txt"), "");
  EXPECT_TRUE(fs::exists("data_file_a b\"c'd\\e é.txt"));
  EXPECT_GT(fs::file_size("out \"x\"\\y é.txt"), 100u);
  // In gnuplot's double-quoted strings a backslash starts an escape, so quotes and backslashes of
  // the name are doubled up with one in the command file. The UTF-8 bytes pass unchanged.
  EXPECT_NE(read("command_file_a b\"c'd\\e é.txt")
                .find("set output \"out \\\"x\\\"\\\\y é.txt\"\nunset key\n"),
            std::string::npos);
  hist({1, 2, 3}, 2, o);
  EXPECT_EQ(read("gnuplot_err.txt"), "");
}

using Gnufor2Death = Gnufor2;

TEST_F(Gnufor2Death, FailuresAreFatal) {
  // Set in the parent and inherited by the child that EXPECT_FATAL starts.
  setenv("FAKE_GNUPLOT_STATUS", "1", 1);
  EXPECT_FATAL(plot_1({1}, {1}), "RUN_GNUPLOT - Fatal error!");
  EXPECT_TRUE(fs::exists("command_file.txt"));  // written before gnuplot ran
  // The calls below must fail by their own arguments, not by the script's status. Removing the
  // files next lets the last two checks prove that none of those calls wrote anything.
  unsetenv("FAKE_GNUPLOT_STATUS");
  fs::remove("command_file.txt");
  fs::remove("data_file.txt");
  Options o;
  o.style = "05.x";
  EXPECT_FATAL(plot_1({1}, {1}, o), "argument \"style\" has wrong number of characters");
  // The expected message is a regular expression, so literal parentheses and brackets need a
  // backslash.
  EXPECT_FATAL(plot_1({1, 2}, {1}), "subroutine plot ERROR: size\\(x\\) is not equal to size\\(y\\)");
  EXPECT_FATAL(plot3d({1}, {1}, {}), "subroutine plot3d ERROR");
  Array3<int> rgb(3, 2, 1);
  rgb(2, 2, 1) = 256;
  EXPECT_FATAL(image_3(rgb), "outside \\[0,255\\]");
  rgb(2, 2, 1) = -1;
  EXPECT_FATAL(image_3(rgb), "outside \\[0,255\\]");
  EXPECT_FATAL(image_4({1}, {1}, rgb), "image2 ERROR");
  Array2<float> g(2, 2);
  EXPECT_FATAL(image_2({1}, {1, 2}, g), "image2 ERROR");
  Array2<double> z(2, 2);
  EXPECT_FATAL(surf_3({1, 2}, {1}, z), "subroutine surf_3 ERROR");
  // Three equal values span no range to divide into bins. The next two calls cover no values at
  // all and a bin count of zero.
  EXPECT_FATAL(hist({1, 1, 1}, 3), "subroutine hist ERROR");
  EXPECT_FATAL(hist({}, 3), "subroutine hist ERROR");
  EXPECT_FATAL(hist({1, 2}, 0), "subroutine hist ERROR");
  EXPECT_FALSE(fs::exists("command_file.txt"));
  EXPECT_FALSE(fs::exists("data_file.txt"));
}

// A file that cannot be opened or written ends the program before gnuplot
// runs.
TEST_F(Gnufor2Death, UnwritableFilesAreFatal) {
  Options o;
  o.file_tag = "t";
  // A directory of that name makes the open fail whatever the user's rights, which a permission
  // bit would not do for root.
  fs::create_directory("data_file_t.txt");
  EXPECT_FATAL(plot_1({1}, {1}, o), "Could not open the terminal data file\\.");
  fs::remove("data_file_t.txt");
  // This device opens normally but refuses every write for lack of space, so the call gets past
  // the open and fails on the write. Removing the link later leaves the device alone.
  fs::create_symlink("/dev/full", "data_file_t.txt");
  EXPECT_FATAL(plot_1({1}, {1}, o), "Output file \"data_file_t.txt\" cannot be written\\.");
  fs::remove("data_file_t.txt");
  fs::create_directory("command_file_t.txt");
  EXPECT_FATAL(plot_1({1}, {1}, o), "Could not open the terminal command file\\.");
  fs::remove("command_file_t.txt");
  fs::create_symlink("/dev/full", "command_file_t.txt");
  EXPECT_FATAL(plot_1({1}, {1}, o), "Output file \"command_file_t.txt\" cannot be written\\.");
  EXPECT_FALSE(fs::exists("gnuplot_args.txt"));
  // The data file is complete although the command file failed, which fixes the order: data first,
  // then commands, then gnuplot.
  EXPECT_EQ(read("data_file_t.txt"), "  0.1000000E+01  0.1000000E+01\n");
}

}  // namespace
}  // namespace quarn::gnufor2
