// The plot-file reader: words of a line, numbers of data rows, blocks,
// scaling and errors.
#include "plot/grfread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/grafdata.h"
#include "plot/plot_fixture.h"

namespace quarn {
namespace {

using Lines = std::vector<std::string>;

TEST(GrfWords, QuotesEscapesCommentsAndWords) {
  struct Case {
    std::string line;
    Lines words;
  };
  // Quotes join text into the word around them, so x"1 2"y is one word, while empty or blank words
  // are dropped. A backslash protects a quote but not the comment sign. Only the first 1000
  // characters count: after 999 letters and a blank, the b is character 1001 and is lost. The
  // literal "\x02" "c" is split because the hex escape would otherwise swallow the c.
  const Case cases[] = {
      {"a \\\"b\\\" c", {"a", "\"b\"", "c"}},
      {"\"a \\\"b\\\" c\"", {"a \"b\" c"}},
      {"text \"#1 x\" # comment", {"text", "#1 x"}},
      {"\\#x", {}},
      {"\"\"", {}},
      {"\" \"", {}},
      {"\t \x01 # tab and control", {}},
      {"x\"1 2\"y", {"x1 2y"}},
      {"\"mixing time\"", {"mixing time"}},
      {"a\tb\x02" "c", {"a", "b", "c"}},
      {"open \"quote runs on # here", {"open", "quote runs on # here"}},
      {"end\\", {"end"}},
      {std::string(999, 'a') + " b", {std::string(999, 'a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    EXPECT_EQ(grfwords(c.line), c.words);
  }
  EXPECT_EQ(grfwords(std::string(600, 'a') + std::string(400, ' ') + "b").size(), 1u);
  std::string many;
  for (int i = 0; i < 500; ++i) many += "x ";
  // Each "x " takes two characters, so 500 words fill the 1000-character limit exactly and none is
  // lost.
  EXPECT_EQ(grfwords(many).size(), 500u);
}

TEST(GrfWords, Numbers) {
  struct Case {
    const char* word;
    bool ok;
    double value;
  };
  // Fortran forms are accepted: D as exponent letter, or a sign with no letter, so "1.5-3" is
  // 0.0015. A word of 25 characters passes and one of 26 does not. Overflow is refused, while
  // underflow counts as a valid zero.
  const Case cases[] = {
      {"1.5e-3", true, 1.5e-3}, {"1.5D-3", true, 1.5e-3},  {"1.5-3", true, 1.5e-3},
      {"1.0+3", true, 1000},    {"-.5", true, -0.5},       {"+7", true, 7},
      {"5.", true, 5},          {"3d2", true, 300},        {"2x", false, 0},
      {".", false, 0},          {"-", false, 0},           {"1.2.3", false, 0},
      {"1e", false, 0},         {"1e+", false, 0},         {"1 2", false, 0},
      {"12345678901234567890123456", false, 0},
      {"1234567890123456789012345", true, 1234567890123456789012345.0},
      {"1e999", false, 0},      {"-1.0+400", false, 0},    {"1e-999", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    double v = 0;
    EXPECT_EQ(grfnumber(c.word, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

// Runs a plot file the way the command does: draw() writes the text, splits a "file" command and
// passes it to cmdplo and then getgrf. PlotTest supplies the message list and the open and plot
// helpers.
class GrfRead : public testing_plot::PlotTest {
 protected:
  // Writes the plot file and draws it; returns the messages.
  Lines draw(const std::string& text, const std::string& extra = "") {
    grf_ = ::testing::TempDir() + "grfread_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".grf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the reader opens it.
    std::ofstream(grf_) << text;
    lines_.clear();
    Array<Str<1000>> p(1, 2);
    int n = 0;
    ssplit("file " + grf_ + " " + extra, p, n, 2);
    cmdplo(p, n);
    // An error from cmdplo means there is no plot file to read, so the reader is not called.
    if (!haverr()) getgrf(p, n);
    return lines_;
  }
  void TearDown() override {
    std::remove(grf_.c_str());
    std::remove(ps().c_str());
    PlotTest::TearDown();
  }
  // Swaps the four characters of ".grf" for ".ps". The name is meaningful only once draw() has set
  // grf_.
  std::string ps() const { return grf_.substr(0, grf_.size() - 4) + ".ps"; }
  std::string grf_;
};

TEST_F(GrfRead, WorkedExample) {
  const Lines msg = draw(
      "# decay of two peaks\ncolor=blue\n0.00  1.000  0.950\n0.05  0.780  0.700\n"
      "0.10  0.610  0.520\n0.20  0.370  0.290   # last point\n"
      "frame xtext=time ytext=intensity\nline x y1\nsquare x y2\n");
  EXPECT_TRUE(msg.empty());
  EXPECT_EQ(grafdata::ndat, 4);
  EXPECT_EQ(grafdata::ncrv, 2);
  EXPECT_EQ(grafdata::xu0, 0.0);
  // The scale adds 5% of the data range: 0.2 + 0.05 * 0.2 = 0.21. The lower x limit stays at 0
  // instead of going to -0.01. For y, the range 0.29 to 1.0 gives a margin of 0.0355 on both
  // sides.
  EXPECT_NEAR(grafdata::xu1, 0.21, 1e-7);
  EXPECT_NEAR(grafdata::yu0, 0.2545, 1e-7);
  EXPECT_NEAR(grafdata::yu1, 1.0355, 1e-7);
  EXPECT_TRUE(grafdata::closed);  // the output the reader opened is closed
  EXPECT_EQ(grafdata::iugrf, 0);
  EXPECT_TRUE(grafdata::list);
  std::ifstream in(ps());
  int squares = 0;
  bool blue = false;
  for (std::string l; std::getline(in, l);) {
    squares += l.find(" rect borderarea") != std::string::npos;
    blue = blue || l == "0 0 1 setrgbcolor";
  }
  EXPECT_EQ(squares, 5);  // the frame's outline and four marks
  EXPECT_TRUE(blue);
  // The worked fit over the rows (0,1), (1,3), (2,5).
  open();
  draw("0 1\n1 3\n2 5\nfit x y1 1 1 x\n");
  ASSERT_EQ(grafdata::mfit, 2);
  EXPECT_NEAR(grafdata::afit(1), 1.0, 1e-12);
  EXPECT_NEAR(grafdata::afit(2), 2.0, 1e-12);
  EXPECT_NEAR(grafdata::dafit(1), 0.913, 5e-4);
  EXPECT_NEAR(grafdata::dafit(2), 0.707, 5e-4);
  EXPECT_FALSE(grafdata::closed);  // the output opened before stays open
}

TEST_F(GrfRead, OneColumnBlockAndScale) {
  open();
  draw("5.2\n\n# a comment\n4.8\n3.9\n");
  EXPECT_EQ(grafdata::ndat, 3);
  EXPECT_EQ(grafdata::ncrv, 1);
  // With a single column the row number serves as x and the value moves to column 2. The blank
  // line and the comment neither end the block nor count as rows.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(grafdata::ydat(i, 1), i);
  EXPECT_EQ(grafdata::ydat(2, 2), 4.8);
  EXPECT_NEAR(grafdata::xu0, 0.9, 1e-8);
  EXPECT_NEAR(grafdata::xu1, 3.1, 1e-8);
  EXPECT_NEAR(grafdata::yu0, 3.835, 1e-8);
  EXPECT_NEAR(grafdata::yu1, 5.265, 1e-8);
}

TEST_F(GrfRead, ErrorsStopTheFile) {
  struct Case {
    const char* text;
    const char* error;
    int ndat, ncrv;
  };
  // The row count covers the rows accepted before the error, and the curve count is the number of
  // columns less one. In the last case the first row already fails, so there are no rows, but its
  // three words still give two curves.
  const Case cases[] = {
      {"# c\n1 2\n\n1 2 3\n", "Different number of columns in line 4 of plot file ", 1, 1},
      {"1 2\n3 2x\n", "Illegal number \"2x\" in line 2 of plot file ", 1, 1},
      {"1 2\nset color=bl\n", "Illegal value \"bl\" for plot parameter \"color\".", 1, 1},
      {"1 2\nfile other\n", "Illegal nested plot file in line 2 of plot file ", 1, 1},
      {"1 x 3\n", "Illegal number \"x\" in line 1 of plot file ", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    open();
    // A recognisable upper limit of 7 lets the check below tell an untouched scale from one
    // computed from data.
    plot("set X0=-3 X1=7");
    const Lines msg = draw(c.text);
    ASSERT_EQ(msg.size(), 1u);
    // The prefix "*** ERROR: " has 11 characters. The comparison stops before the file name, which
    // depends on the temporary directory.
    EXPECT_EQ(msg[0].substr(0, 11 + std::string(c.error).size()),
              std::string("*** ERROR: ") + c.error);
    tovrakdata::erflag = false;
    EXPECT_EQ(grafdata::ndat, c.ndat);
    EXPECT_EQ(grafdata::ncrv, c.ncrv);
    EXPECT_EQ(grafdata::iugrf, 0);
    if (c.ndat == 0) {
      EXPECT_EQ(grafdata::xu1, 7.0);  // an empty block leaves the scale
    }
  }
}

TEST_F(GrfRead, OwnOutputOnlyWhenNeeded) {
  // A first command ps opens the output itself (and it stays open); PS is
  // not that command.
  for (const char* first : {"ps", "PS"}) {
    SCOPED_TRACE(first);
    std::remove(ps().c_str());
    const std::string out = ::testing::TempDir() + "grfread_own.ps";
    draw(std::string(first) + " " + out + "\nline 0 0 1 1\n");
    tovrakdata::erflag = false;
    // With "ps" the reader leaves the opening to that command, so no file named after the plot
    // file appears. With "PS" it opens its own first.
    EXPECT_EQ(std::ifstream(ps()).good(), std::string(first) == "PS");
    // The output opened by "ps" outlives the plot file and would otherwise still be open on the
    // next pass.
    if (!grafdata::closed) gclose();
    std::remove(out.c_str());
  }
  // Data rows alone open nothing.
  std::remove(ps().c_str());
  draw("1 2\n3 4\n");
  EXPECT_TRUE(grafdata::closed);
  EXPECT_EQ(grafdata::ndat, 2);
  EXPECT_FALSE(std::ifstream(ps()).good());
}

// A plot file whose own PostScript file cannot be opened (a folder of its
// name) draws nothing and gives that error alone; a folder is no plot
// file.
TEST_F(GrfRead, UnopenedFilesGiveOneError) {
  // An empty plot file is drawn only to set grf_, so that ps() gives the name to block with a
  // directory.
  draw("");
  std::remove(ps().c_str());
  ASSERT_TRUE(std::filesystem::create_directory(ps()));
  Lines msg = draw("frame\nline 0 0 1 1\n");
  EXPECT_EQ(msg, Lines{"*** ERROR: Cannot open output plot file \"" + ps() + "\"."});
  tovrakdata::erflag = false;
  std::filesystem::remove(ps());
  const std::string folder = ::testing::TempDir() + "grfread_folder.grf";
  std::filesystem::create_directory(folder);
  lines_.clear();
  Array<Str<1000>> p(1, 2);
  int n = 0;
  ssplit("file " + folder, p, n, 2);
  // cmdplo is called directly because draw() would first write a regular file under its own name.
  cmdplo(p, n);
  EXPECT_EQ(lines_, Lines{"*** ERROR: Cannot open input plot file \"" + folder + "\"."});
  tovrakdata::erflag = false;
  std::filesystem::remove(folder);
  EXPECT_TRUE(grafdata::closed);
}

TEST_F(GrfRead, ListModeWithoutData) {
  open();
  plot("set mode=list");
  for (const char* c : {"line", "dot", "rectangle", "fit x y1 1 1"}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(plot(c), Lines{"*** ERROR: Missing list data."});
    tovrakdata::erflag = false;
  }
  EXPECT_EQ(plot("scale axis=x"), Lines{"*** ERROR: Missing list data for scaling."});
  tovrakdata::erflag = false;
  // List-mode drawing over a block: histogram bars and marks.
  draw("1 2 5\n2 4 6\n3 1 7\nset X0=0 X1=4 Y0=0 Y1=10\nrectangle\ncross\narc x y1 0.5\n"
       "errorbar x y1 y2\n");
  // The output is kept here, before the second open() below, so the two bar checks at the end
  // still refer to this drawing.
  std::vector<std::string> all = file();
  int rects = 0, strokes = 0, arcs = 0;
  for (const std::string& l : all) {
    rects += l.find(" rect borderarea") != std::string::npos;
    strokes += l == "stroke";
    arcs += l.find(" arcpath ") != std::string::npos;
  }
  EXPECT_EQ(rects, 3);
  // Crosses take two strokes at each of three points on two curves, 12 in all, and error bars
  // three at each of three points, 9 more.
  EXPECT_EQ(strokes, 3 * 2 * 2 + 3 * 3);
  EXPECT_EQ(arcs, 3);
  // A plot file that cannot be opened leaves the list data in force.
  open();
  plot("set mode=list");
  EXPECT_EQ(plot("file " + ::testing::TempDir() + "grfread_missing.grf").size(), 1u);
  tovrakdata::erflag = false;
  EXPECT_TRUE(grafdata::list);
  EXPECT_EQ(plot("dot x y2").size(), 0u);
  // The frame spans -250 to 250 on both axes, so x from 0 to 4 has 125 units per step and y from 0
  // to 10 has 50. The first bar runs from the edge to the midpoint 1.5, at -62.5, and up to y = 2,
  // at -150. The last runs from 2.5 to the right edge.
  EXPECT_NE(std::find(all.begin(), all.end(), "-250 -250 -62.5 -150 rect borderarea"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "62.5 -250 250 -200 rect borderarea"), all.end());
}

}  // namespace
}  // namespace quarn
