// Texts, labels, shapes, marks and frames as written to the PostScript
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "plot/frame.h"
#include "plot/grafdata.h"
#include "plot/plot_fixture.h"
#include "plot/shapes.h"
#include "plot/text.h"

namespace quarn {
namespace {

using Lines = std::vector<std::string>;

// Fixture for comparing PostScript output line by line. Each out() starts a new file, so cases
// don't inherit the plot range or font line of the one before; rotation is the exception and is
// switched off in TearDown.
class Drawing : public testing_plot::PlotTest {
 protected:
  void TearDown() override {
    grafdata::rotate = false;  // rotation outlives files
    PlotTest::TearDown();
  }
  // The lines drawn by the last of the plot commands, run on a new file.
  Lines out(std::initializer_list<std::string> commands) {
    // Opening again gives every call the default range and a first font line. A test that wants to
    // see no font line draws a throwaway text first.
    open();
    for (const std::string& c : commands) plot(c);
    return drawn();
  }
};

TEST_F(Drawing, TextWithMarkUp) {
  EXPECT_EQ(out({"text -250 -250 abc"}),
            (Lines{"-250 -250 moveto", "/Helvetica 12 font", "(abc) show"}));
  EXPECT_EQ(out({"text -250 -250 abc", "text 0 0 abc"}),
            (Lines{"0 0 moveto", "(abc) show"}));  // no second font line
  // The superscript rises by 4.8 (0.4 of size 12) and is set at 9.6 (0.8 of 12). @N undoes both
  // before the rest of the text is shown.
  EXPECT_EQ(out({"text 0 0 x", "text 0 0 m@^2@N s"}), (Lines{"0 0 moveto", "(m) show", "0 4.8 rmoveto", "/Helvetica 9.6 font",
                            "(2) show", "0 -4.8 rmoveto", "/Helvetica 12 font", "( s) show"}));
  // Parentheses and backslashes are escaped, as PostScript strings require. An @ that begins no
  // known code is printed as it stands.
  EXPECT_EQ(out({"text 0 0 x", "text 0 0 (a)\\b a@ a@x"}), (Lines{"0 0 moveto", "(\\(a\\)\\\\b a@ a@x) show"}));
  // Subscript after superscript goes down from the baseline; the text
  // ends back on it; family, weight and slant changes.
  EXPECT_EQ(out({"text 0 0 x", "text 0 0 @Tx@^a@vb@b@ic"}), (Lines{"0 0 moveto", "/Times-Roman 12 font", "(x) show", "0 4.8 rmoveto",
                            "/Times-Roman 9.6 font", "(a) show", "0 -7.8 rmoveto", "(b) show",
                            "/Times-BoldItalic 9.6 font", "(c) show", "0 3 rmoveto"}));
  out({"text 0 0 x", "text 0 0 @Tx@b@ic @Hy", "newpage", "text 0 0 @Tz"});
  const Lines all = file();
  // Fonts are listed once, in order of first use, also across pages. The last one shows that @H
  // changes the family but keeps the bold and slanted style set before it.
  EXPECT_EQ(all.back(), "%%DocumentFonts: Helvetica Times-Roman Times-BoldItalic Helvetica-BoldOblique ");
  // A page begun with a reset keeps the fonts of the pages before it in
  // the list; the next file starts a list of its own.
  out({"text 0 0 a", "newpage reset", "set font=Courier", "text 0 0 b"});
  EXPECT_EQ(file().back(), "%%DocumentFonts: Helvetica Courier ");
  out({"text 0 0 @Sc"});
  // The default Helvetica is missing here because no text was shown in it.
  EXPECT_EQ(file().back(), "%%DocumentFonts: Symbol ");
}

TEST_F(Drawing, AlignedAndRotatedText) {
  // The text width is known only to the PostScript interpreter, so the text is run twice: first
  // with process adding up the string widths, then with process showing them. Centring shifts by
  // -0.5 of the sum. Top alignment moves by 8.4 (0.7 of size 12), along x because the text is
  // rotated.
  EXPECT_EQ(out({"set align=center,top rotate=on", "text 0 0 ab"}), (Lines{"8.4 0 moveto 90 rotate", "/text {", "/Helvetica 12 font",
                            "(ab) process", "} def", "/process { stringwidth pop add } def",
                            "gsave 0 text grestore -0.5 mul 0 rmoveto",
                            "/process { show } def text", "-90 rotate"}));
  // Coordinates without a text draw nothing.
  EXPECT_TRUE(out({"text 0 0"}).empty());
  const Lines d = out({"set align=right,middle rotate=off", "text 0 0 a"});
  // Middle alignment lowers the text by half of 8.4, and right alignment shifts it by its whole
  // width.
  EXPECT_EQ(d[0], "0 -4.2 moveto");
  EXPECT_EQ(d[6], "gsave 0 text grestore -1 mul 0 rmoveto");
}

TEST_F(Drawing, LabelsAndNumberCodes) {
  struct Case {
    double value;
    const char* text;
    const char* shown;  // the show line of the label; empty: the error
  };
  const Case cases[] = {
      {2.5, "@n", "(2.5) process"},
      {1000, "@e", "(10) process"},
      {1500, "@e", "(1.5 x 10) process"},
      {2, "t = @(F5.1) s", "(t = 2.0 s) process"},
      {2, "@(es9.2)", "(2.00E+00) process"},
      {0.5, "@(G10.3)", "(0.500) process"},
      {2, "@n and @(E9.2)", "(@n and 0.20E+01) process"},
      {2, "@()", ""},
      {2, "@(F)", ""},
      {2, "@(I5)", ""},
      {2, "@(F5.1", ""},
      {100000, "@(F5.1)", ""},
      {-5, "x @(E3.1)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    open();
    plot("set rotate=on");
    // std::to_string passes 2.5 as 2.500000, so the expected text also shows that @n drops
    // trailing zeros. Refused formats include empty or unclosed ones, the integer code I, and
    // widths too small for the value, such as 100000 in F5.1.
    const Lines msg = plot("label x " + std::to_string(c.value) + " " + c.text);
    const bool rotate = grafdata::rotate;
    const int align = grafdata::ihalin;
    const Lines d = drawn();
    if (*c.shown == '\0') {
      // The message quotes the label from its first @ onwards, so "x @(E3.1)" is reported as
      // "@(E3.1)".
      const std::string t = std::string(c.text).substr(std::string(c.text).find('@'));
      EXPECT_EQ(msg, Lines{"*** ERROR: Illegal label format \"" + t + "\"."});
      EXPECT_TRUE(d.empty());
      tovrakdata::erflag = false;
    } else {
      ASSERT_GE(d.size(), 8u);
      EXPECT_EQ(d[6], c.shown);
    }
    // A label is drawn with an alignment of its own. The user's rotation and alignment must be in
    // force again afterwards, also when the format was refused.
    EXPECT_TRUE(rotate);
    EXPECT_EQ(align, 0);
  }
}

TEST_F(Drawing, LabelTicksOnTheFourEdges) {
  // The tick runs from 0.8 to 6.8 outside the edge at -250, and the text begins 4.8 further out,
  // at -261.6. Below the bottom edge the text height 8.4 is taken off as well, which puts the
  // baseline at -270.
  EXPECT_EQ(out({"label bottom 0 @n"}),
            (Lines{"0 -256.8 newpath moveto", "0 -250.8 lineto", "stroke", "0 -270 moveto", "/text {", "/Helvetica 12 font", "(0) process",
                            "} def", "/process { stringwidth pop add } def",
                            "gsave 0 text grestore -0.5 mul 0 rmoveto",
                            "/process { show } def text"}));
  // Blank: the shorter tick and no text.
  EXPECT_EQ(out({"label top 10"}), (Lines{"10 250.8 newpath moveto", "10 254.4 lineto", "stroke"}));
  Lines d = out({"label left 10 a"});
  EXPECT_EQ(d[0], "-256.8 10 newpath moveto");
  // The side labels are centred on the tick's height: 10 - 4.2 = 5.8.
  EXPECT_EQ(d[3], "-261.6 5.8 moveto");
  d = out({"label right 10 a"});
  EXPECT_EQ(d[0], "250.8 10 newpath moveto");
  EXPECT_EQ(d[3], "261.6 5.8 moveto");
}

TEST_F(Drawing, ExponentToMarkUp) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.5", "2.5"},          {"1E-05", "10@^-5@N"},  {"-2.5e+12", "-2.5 x 10@^12@N"},
      {"1.5E+03", "1.5 x 10@^3@N"}, {"1E+00", "10@^0@N"},
  };
  for (const auto& [in, out] : cases) {
    std::string t = in;
    int n = -1;
    expstr(t, n);
    EXPECT_EQ(t, out);
    // Text without an exponent is left alone and n is not set, so it keeps its -1. Otherwise a
    // mantissa of 1 is dropped, as are the plus sign and leading zeros of the exponent.
    EXPECT_EQ(n, t == in ? -1 : static_cast<int>(t.size()));
  }
}

TEST(LabelNumber, ExponentsOfThreeDigitsKeepTheirValue) {
  const std::pair<double, const char*> cases[] = {
      {1500, "1.5 x 10@^3@N"},        {1.0e-300, "10@^-300@N"},
      {2.5e150, "2.5 x 10@^150@N"},   {-4.0e-120, "-4 x 10@^-120@N"},
      {1.0e99, "10@^99@N"},
  };
  for (const auto& [v, shown] : cases) {
    SCOPED_TRACE(shown);
    EXPECT_EQ(labelnumber(v, false), shown);
  }
}

TEST_F(Drawing, ShapesAndMarks) {
  struct Case {
    const char* set;
    const char* command;
    Lines lines;
  };
  // On the page from -250 to 250, x = 262 maps to 12 and y = 568 to 34. A y half axis of 6 shrinks
  // to 3, since 1000 units cover 500 points.
  const char* scaled = "set X0=0 X1=500 Y0=0 Y1=1000";
  const Case cases[] = {
      {"set", "rectangle 100 50 -100 -50", {"-100 -50 100 50 rect borderarea"}},
      {"set X0=0 X1=500 Y0=0 Y1=1000 border=off", "rectangle 0 0 1 1",
       {"-250 -250 -249 -249.5 rect area"}},
      // b = 0: a circle on the page; b > 0: its own page half axis.
      {scaled, "arc 262 568 6", {"12 34 6 6 0 360 arcpath borderarea"}},
      {scaled, "arc 262 568 6 6 0 90", {"12 34 6 3 0 90 arcpath borderarea"}},
      // A half axis below a tenth of a point draws nothing.
      {scaled, "arc 262 568 0.04", {}},
      {scaled, "arc 262 568 6 0.05", {}},
      {"set", "dot 12 34", {"12 34 3 3 0 360 arcpath borderarea"}},
      {"set", "square 0 0", {"-3 -3 3 3 rect borderarea"}},
      {"set", "caro 0 0",
       {"0 -4.2 newpath moveto", "4.2 0 lineto", "0 4.2 lineto", "-4.2 0 lineto",
        "closepath borderarea"}},
      {"set", "plus 0 0",
       {"0 -4.2 newpath moveto", "0 4.2 lineto", "stroke", "-4.2 0 newpath moveto",
        "4.2 0 lineto", "stroke"}},
      {"set", "cross 0 0",
       {"-3 -3 newpath moveto", "3 3 lineto", "stroke", "-3 3 newpath moveto", "3 -3 lineto",
        "stroke"}},
      {"set", "triangle 0 0",
       {"-3 -1.7 newpath moveto", "3 -1.7 lineto", "0 3.5 lineto", "closepath borderarea"}},
      {"set marksize=12", "errorbar 0 5 -5",
       {"-6 5 newpath moveto", "6 5 lineto", "stroke", "-6 -5 newpath moveto", "6 -5 lineto",
        "stroke", "0 5 newpath moveto", "0 -5 lineto", "stroke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(out({c.set, c.command}), c.lines);
  }
  open();
  // Mark types must match in full and in lower case; neither a capital nor an abbreviation is
  // accepted.
  for (const char* type : {"Dot", "do"}) {
    lines_.clear();
    gmark(0, 0, type);
    EXPECT_EQ(lines_, Lines{std::string("*** ERROR: Illegal mark type \"") + type + "\"."});
    tovrakdata::erflag = false;
  }
  EXPECT_EQ(plot("dot"), Lines{"*** ERROR: Missing parameter \"x\"."});
  tovrakdata::erflag = false;
}

TEST_F(Drawing, TickSpacing) {
  struct Case {
    double a, b;
    int i1, i2;
    double step;
  };
  const Case cases[] = {
      {0, 10, 0, 10, 1},        {0, 35, 0, 7, 5},         {-1, 1, -5, 5, 0.2},
      {0, 0.07, 0, 14, 0.005},  {0, 100, 0, 10, 10},      {0.5, 2.5, 3, 12, 0.2},
      {0, 20000, 0, 10, 2000},  {0, 0.0005, 0, 10, 5e-5}, {-180, 180, -3, 3, 50},
      {-7.3, -2.1, -14, -5, 0.5}, {1, 1, 1, 0, 0},        {2, 1, 1, 0, 0},
      {1e10, 1e10 + 1, 1, 0, 0},  // whole tick numbers too large: none
  };
  // Ticks lie at i * step for i from i1 to i2: for 0.5 to 2.5 the indices 3 to 12 with step 0.2
  // give 0.6 to 2.4. Without ticks the result is 1, 0 and step 0, so a loop over the indices does
  // nothing. The starting value 99 shows that all three are set.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    int i1 = 99, i2 = 99;
    double step = 99;
    ticpts(c.a, c.b, i1, i2, step);
    EXPECT_EQ(i1, c.i1);
    EXPECT_EQ(i2, c.i2);
    EXPECT_NEAR(step, c.step, 1e-12 * c.step);
  }
}

// The lines of the frame that show labels, and the count of ticks.
struct FrameOut {
  Lines labels;
  int ticks = 0;
};

FrameOut frame_lines(const Lines& d) {
  FrameOut f;
  for (const std::string& l : d) {
    // The length test comes first because size() - 9 is unsigned and would wrap around on a
    // shorter line, making substr throw.
    if (l.size() > 9 && l.substr(l.size() - 9) == ") process") f.labels.push_back(l);
    // Zero lines begin with newpath moveto too, so they are counted among the ticks.
    if (l.find("newpath moveto") != std::string::npos) ++f.ticks;
  }
  return f;
}

TEST_F(Drawing, FrameTicksAndLabels) {
  struct Case {
    const char* range;
    Lines labels;
    int ticks;
  };
  const Case cases[] = {
      {"X0=0 X1=100", {"(0) process", "(20) process", "(40) process", "(60) process",
                       "(80) process", "(100) process"}, 11},
      {"X0=0.5 X1=2.5", {"(0.8) process", "(1.2) process", "(1.6) process", "(2) process",
                         "(2.4) process"}, 10},
      // Powers of ten: the exponent is a run of its own.
      {"X0=0 X1=20000", {"(0) process", "(4 x 10) process", "(3) process", "(8 x 10) process",
                         "(3) process", "(1.2 x 10) process", "(4) process",
                         "(1.6 x 10) process", "(4) process", "(2 x 10) process",
                         "(4) process"}, 11},
      {"X0=0 X1=0.0005", {"(0) process", "(10) process", "(-4) process", "(2 x 10) process",
                          "(-4) process", "(3 x 10) process", "(-4) process",
                          "(4 x 10) process", "(-4) process", "(5 x 10) process",
                          "(-4) process"}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const Lines d = out({std::string("set ") + c.range, "frame tics=x"});
    const FrameOut f = frame_lines(d);
    // Labels stand at every second tick, where the index is even: from 0.5 to 2.5 the first tick,
    // 0.6, has index 3 and stays bare, and 0.8 with index 4 is labelled.
    EXPECT_EQ(f.labels, c.labels);
    EXPECT_EQ(f.ticks, c.ticks);
    // Outline, clip, fill again; the clip ends with the page.
    EXPECT_EQ(d[d.size() - 2], "/fillmode { } def");
    EXPECT_EQ(d[d.size() - 3], "gsave -250 -250 250 250 rect gsave area grestore clip");
    // The outline runs 0.5, half the line width of 1, outside the area that is clipped.
    EXPECT_EQ(d[d.size() - 4], "-250.5 -250.5 250.5 250.5 rect borderarea");
  }
}

TEST_F(Drawing, FrameTextsGridAndErrors) {
  const Lines d = out({"set X0=-5 X1=5 Y0=1 Y1=5", "frame xtext=x ytext=y labels=off zero"});
  const FrameOut f = frame_lines(d);
  EXPECT_EQ(f.labels, (Lines{"(x) process", "(y) process"}));
  // 11 x and 9 y ticks and one zero line (x only: 0 is no tick of 1..5).
  EXPECT_EQ(f.ticks, 21);
  EXPECT_NE(std::find(d.begin(), d.end(), "[ 1 8 ] 0 setdash"), d.end());
  EXPECT_NE(std::find(d.begin(), d.end(), "0 -250 newpath moveto"), d.end());
  EXPECT_NE(std::find(d.begin(), d.end(), "-261 0 moveto 90 rotate"), d.end());
  // The y text was rotated and centred, so these checks show that the frame puts the drawing
  // settings back.
  EXPECT_FALSE(grafdata::rotate);
  EXPECT_EQ(grafdata::ihalin, 0);
  EXPECT_EQ(grafdata::width, 1.0);
  // A refused dash pattern leaves the one in force: the grid puts it back
  // and the frame reports nothing.
  open();
  plot("set dash=dashed");
  plot("set dash=3,,2");
  tovrakdata::erflag = false;
  EXPECT_EQ(grafdata::dash.str(), "5,4");
  EXPECT_TRUE(plot("frame grid tics=off").empty());
  const Lines g = drawn();
  const auto dotted = std::find(g.begin(), g.end(), "[ 1 8 ] 0 setdash");
  ASSERT_NE(dotted, g.end());
  // The search starts at the dotted pattern, because the dashes must return after the grid and not
  // merely occur before it.
  EXPECT_NE(std::find(dotted, g.end(), "[ 5 4 ] 0 setdash"), g.end());
  // ygap puts the y text that far from the edge.
  EXPECT_EQ(out({"frame ytext=y tics=off ygap=20"})[0], "-270 0 moveto 90 rotate");
  // An empty or inverted range: the outline without ticks.
  for (const char* range : {"X0=1 X1=1", "Y0=2 Y1=1"}) {
    SCOPED_TRACE(range);
    open();
    plot(std::string("set ") + range);
    EXPECT_EQ(plot("frame"), Lines{"*** ERROR: Illegal plot range."});
    tovrakdata::erflag = false;
    // Neither a clip nor a tick is written after the range error.
    EXPECT_EQ(drawn(), (Lines{"/fillmode { } def", "-250.5 -250.5 250.5 250.5 rect borderarea",
                              "/fillmode { } def"}));
  }
}

TEST_F(Drawing, FramesInALayoutBeginANewPage) {
  open();
  plot("layout rows=2 columns=2");
  // Four frames fill the 2 by 2 layout, and the fifth begins the second page. Both pages carry the
  // same "1 1" page line, so counting that line counts the pages.
  for (int i = 0; i < 5; ++i) plot("frame");
  int pages = 0;
  for (const std::string& l : file()) pages += l == "%%Page: 1 1";
  EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace quarn
