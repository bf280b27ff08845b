/*
 * Runs plot commands as text through the fixture's plot() and checks three results: the messages
 * returned, the PostScript lines read back, and the values left in the global grafdata state.
 * Reading with drawn() or file() closes the plot, so a test that draws again has to call open()
 * first. Tests clear tovrakdata::erflag after an expected error so that it does not carry into the
 * next command. Since grafdata outlives a test, some tests also put changed values back by hand.
 */
#include "plot/plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plot/grafdata.h"
#include "plot/plot_fixture.h"
#include "plot/psout.h"
#include "plot/settings.h"

namespace quarn {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the fixture except the suite name, which also goes into the PostScript file
// name, as in plot_Plot_Clipping.ps.
class Plot : public testing_plot::PlotTest {};

// SetUp only initialises the plot state and never opens a file, so each command here meets a
// closed plot.
TEST_F(Plot, NothingWorksWithoutAnOpenFile) {
  for (const char* c : {"line 0 0 1 1", "set linewidth=2", "fit a b c d", "close", "newpage",
                        "layout rows=2", "write x"}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(plot(c), Lines{"*** ERROR: No plot file open."});
    // Each pass starts without an error, so its message is due to its own command alone.
    tovrakdata::erflag = false;
  }
}

// The program's normal end closes a plot still open (gend): the file is
// complete, and one that cannot be written (a link to /dev/full) is an
// error then. Nothing open, nothing happens.
TEST_F(Plot, EndClosesAnOpenPlotAndReportsAFailedWrite) {
  // SetUp leaves no plot open, so this first call covers the case with nothing to close.
  gend();
  EXPECT_FALSE(haverr());
  open();
  plot("line 0 0 1 1");
  gend();
  EXPECT_FALSE(haverr());
  EXPECT_TRUE(grafdata::closed);
  // gend() has already closed the plot, so file() only reads here and the page count below is the
  // work of gend().
  const Lines all = file();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[all.size() - 2], "%%Pages: 1");
  const std::string full = ::testing::TempDir() + "plot_end_full.ps";
  // A link left behind by an aborted run would make create_symlink throw.
  std::remove(full.c_str());
  std::filesystem::create_symlink("/dev/full", full);
  plot("ps " + full);
  plot("line 0 0 1 1");
  // plot() empties lines_ only when it starts. gend() is called directly, so the list is emptied
  // here to hold nothing but its message.
  lines_.clear();
  gend();
  EXPECT_TRUE(haverr());
  EXPECT_EQ(lines_, Lines{"*** ERROR: Output file \"" + full + "\" cannot be written."});
  tovrakdata::erflag = false;
  // Removes the link, not the device. TearDown would miss it because it deletes only file_.
  std::remove(full.c_str());
}

// Each case either writes exactly one line and prints nothing, or prints one error and writes
// nothing.
TEST_F(Plot, SettingsWriteTheirLineOrAreRefused) {
  struct Case {
    const char* set;
    const char* line;  // last line written; empty: the error below
    const char* error;
  };
  // The accepted cases also pin down the number formats: linewidth=2.26 is rounded to 2.3, and
  // fill=3 becomes 0.30. In the refused ones, one bad component rejects the whole list, as 1.5
  // does in 0.2,1.5,0, and an empty component is an error wherever it stands.
  const Case cases[] = {
      {"color=blu", "0 0 1 setrgbcolor", ""},
      {"color=darkyellow", "0.0 0.6 0.6 setrgbcolor", ""},
      {"color=0.2,0.4,1", " 0.200 0.400 1.000 setrgbcolor", ""},
      {"color=bl", "", "Illegal value \"bl\" for plot parameter \"color\"."},
      {"color=0.2,1.5,0", "", "Illegal value \"0.2,1.5,0\" for plot parameter \"color\"."},
      {"color=0.5,0.5", "", "Illegal value \"0.5,0.5\" for plot parameter \"color\"."},
      {"dash=2.5,1", "[ 2.5 1 ] 0 setdash", ""},
      {"dash=dashed", "[ 5 4 ] 0 setdash", ""},
      {"dash=solid", "[ ] 0 setdash", ""},
      {"dash=3,,2", "", "Illegal value \"3,,2\" for plot parameter \"dash\"."},
      {"dash=,3", "", "Illegal value \",3\" for plot parameter \"dash\"."},
      {"dash=-1,2", "", "Illegal value \"-1,2\" for plot parameter \"dash\"."},
      {"dash=0.01,0", "", "Illegal value \"0.01,0\" for plot parameter \"dash\"."},
      {"fill=3", "/fillmode { 0.30 paint } def", ""},
      {"fill=8", "/fillmode { 1.00 paint } def", ""},
      {"fill=13", "/fillmode { 1 paint 0.5 5.5 45 hatch 0.5 5.5 -45 hatch } def", ""},
      {"fill=16", "", "Illegal value 16 for plot parameter \"fill\"."},
      {"fill=-1", "", "Illegal value -1 for plot parameter \"fill\"."},
      {"linewidth=2.26", "2.3 setlinewidth", ""},
      {"linewidth=-1", "", "Illegal value -1.0 for plot parameter \"linewidth\"."},
      {"textsize=0", "", "Illegal value 0.0 for plot parameter \"textsize\"."},
      {"textsize=0.06", "", "Illegal value 0.06 for plot parameter \"textsize\"."},
      {"marksize=0", "", "Illegal value 0.0 for plot parameter \"marksize\"."},
      {"colr=red", "", "Illegal parameter \"colr=red\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // drawn() closes the file at the end of each pass, so every case opens it again.
    open();
    const Lines msg = plot(std::string("set ") + c.set);
    const Lines d = drawn();
    // Looks at the first character of the expected line: an empty string means that the error is
    // expected instead.
    if (*c.line) {
      EXPECT_TRUE(msg.empty());
      ASSERT_EQ(d.size(), 1u);
      EXPECT_EQ(d[0], c.line);
    } else {
      EXPECT_EQ(msg, Lines{std::string("*** ERROR: ") + c.error});
      EXPECT_TRUE(d.empty());
    }
    tovrakdata::erflag = false;
  }
}

// Checks stored values rather than output, since these settings act on later drawing. The order
// matters: each block builds on what the one before has left in grafdata.
TEST_F(Plot, AlignmentAutoscaleAndStoredValues) {
  open();
  plot("set align=c");
  EXPECT_EQ(grafdata::ihalin, 1);
  plot("set align=right,t");
  EXPECT_EQ(grafdata::ihalin, 2);
  EXPECT_EQ(grafdata::ivalin, 2);
  EXPECT_EQ(plot("set align=,top").size(), 1u);
  tovrakdata::erflag = false;
  // A refused value changes neither alignment.
  EXPECT_EQ(plot("set align=left,up"),
            Lines{"*** ERROR: Illegal value \"left,up\" for plot parameter \"align\"."});
  tovrakdata::erflag = false;
  // Still 2 and 2 from right,t. The valid left in front of the bad up must not be stored on its
  // own.
  EXPECT_EQ(grafdata::ihalin, 2);
  EXPECT_EQ(grafdata::ivalin, 2);
  plot("set autoscale=x");
  EXPECT_TRUE(grafdata::autox);
  EXPECT_FALSE(grafdata::autoy);
  // Upper and lower case name different settings: X0 goes to xu0, while x1 goes to xd1.
  plot("set marksize=5 textsize=9 X0=1 x1=100 weight=bold rotate=on");
  // Half of the marksize given: 5 is stored as 2.5.
  EXPECT_EQ(grafdata::sizem, 2.5);
  EXPECT_EQ(grafdata::tsize, 9.0);
  EXPECT_EQ(grafdata::xu0, 1.0);
  EXPECT_EQ(grafdata::xd1, 100.0);
  EXPECT_TRUE(grafdata::bold);
  EXPECT_TRUE(grafdata::rotate);
  plot("newpage reset");
  EXPECT_EQ(grafdata::tsize, 12.0);
  EXPECT_EQ(grafdata::xu0, -250.0);
  EXPECT_TRUE(grafdata::rotate);  // kept across pages
  // Neither the page change nor its reset clears this global, so it is switched off by hand for
  // the tests that follow.
  grafdata::rotate = false;
}

// The first argument of glaout picks the panel and 0 takes the next one. In the 2 by 2 layout
// panels are 200 wide and 260 high, with gaps of 50 and 65 between them.
TEST_F(Plot, PanelLayout) {
  open();
  plot("layout rows=2 columns=2");
  // Reading the output closes the plot, so the same layout is set up again in a new file for the
  // panel checks below.
  EXPECT_EQ(drawn(), Lines{"0.9 setlinewidth"});
  open();
  plot("layout rows=2 columns=2");
  EXPECT_EQ(grafdata::tsize, 11.0);
  EXPECT_NEAR(grafdata::sizem, 2.69, 0.005);
  // Reads grafdata at each call, so it gives the corners of the panel chosen last, in the order
  // left, right, bottom, top.
  const auto corners = [] {
    return std::vector<double>{grafdata::xd0, grafdata::xd1, grafdata::yd0, grafdata::yd1};
  };
  glaout(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(corners(), (std::vector<double>{-200, 0, 65, 325}));
  // Skips panels 2 and 3 on the same page. Panel 4 is the last one, which is why the next call
  // with 0 needs a new page.
  glaout(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(corners(), (std::vector<double>{50, 250, -260, 0}));
  glaout(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // fifth: a new page, panel 1
  EXPECT_EQ(grafdata::npage, 2);
  EXPECT_EQ(corners(), (std::vector<double>{-200, 0, 65, 325}));
  // A number beyond the four panels counts on from the first: 8 - 4 = 4. The page number rises by
  // one only.
  glaout(8, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // a new page, panel 4
  EXPECT_EQ(grafdata::npage, 3);
  EXPECT_EQ(corners(), (std::vector<double>{50, 250, -260, 0}));
  plot("newpage reset");  // the layout ends
  glaout(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(corners(), (std::vector<double>{-250, 250, -250, 250}));
}

TEST_F(Plot, LineKinds) {
  struct Case {
    const char* command;
    Lines lines;
  };
  // A curve takes 3n + 1 points, a shape 3n, because its last piece ends at its first point: hence
  // 4 4 5 5 0 0. Too few points for a line or shape draw nothing and are no error. The spline
  // points lie on a straight line, so one lineto is enough, and longspline carries that line on to
  // -250 and 250. Coordinates are expressions, rounded to one decimal: 3*2 gives 6 and 0.04 gives
  // 0.
  const Case cases[] = {
      {"line 0 0", {}},
      {"line 10 20 30.5 20", {"10 20 newpath moveto", "30.5 20 lineto", "stroke"}},
      {"polygon 0 0 1 1", {"0 0 newpath moveto", "1 1 lineto", "closepath borderarea"}},
      {"curve 0 0 1 1 2 2 3 3", {"0 0 newpath moveto", "1 1 2 2 3 3 curveto", "stroke"}},
      {"curve 0 0 1 1 2 2 3 3 4 4 5 5 6 6",
       {"0 0 newpath moveto", "1 1 2 2 3 3 curveto", "4 4 5 5 6 6 curveto", "stroke"}},
      {"shape 0 0 1 1 2 2 3 3 4 4 5 5",
       {"0 0 newpath moveto", "1 1 2 2 3 3 curveto", "4 4 5 5 0 0 curveto",
        "closepath borderarea"}},
      {"shape 0 0 1 1 2 2", {}},
      {"spline 0 0 1 1 2 2", {"0 0 newpath moveto", "2 2 lineto", "stroke"}},
      {"longspline -1 -1 0 0 1 1", {"-250 -250 newpath moveto", "250 250 lineto", "stroke"}},
      {"line 3*2 1+1 -4 0.04", {"6 2 newpath moveto", "-4 0 lineto", "stroke"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    open();
    EXPECT_TRUE(plot(c.command).empty());
    EXPECT_EQ(drawn(), c.lines);
  }
  // Without a border the closing operator changes from borderarea to area. Only the last line is
  // compared, as the path itself is covered above.
  open();
  plot("set border=off");
  plot("polygon 0 0 1 1");
  EXPECT_EQ(drawn().back(), "closepath area");
}

TEST_F(Plot, DrawingErrors) {
  struct Case {
    const char* command;
    const char* error;
  };
  // The fit cases show the order of checks: three words fail on the parameter count, and only with
  // four is the absent list data reported. Equal x-values are refused for a spline just like
  // falling ones.
  const Case cases[] = {
      {"line 0 0 1", "Odd number of coordinates."},
      {"line 0 0 1 (", "Illegal expression \"(\"."},
      {"shape 0 0 1 1 2 2 3 3", "Illegal number of points."},
      {"curve 0 0 1 1 2 2", "Illegal number of points."},
      {"spline 0 0 0 1", "x-values for spline are not increasing."},
      {"spline 1 0 0 1", "x-values for spline are not increasing."},
      {"function sin(", "Illegal expression \"sin(\"."},
      {"clip on", "No previous clip path."},
      {"scale axis=x", "Missing list data for scaling."},
      {"fit 1 2 3", "Missing parameter."},
      {"fit 1 2 3 4", "Missing list data."},
      {"errorbar 0 0", "Illegal number of parameters for an errorbar."},
      {"cross 0", "Missing parameter \"y\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    open();
    EXPECT_EQ(plot(c.command), Lines{std::string("*** ERROR: ") + c.error});
    // A refused command must leave no half-written path behind.
    EXPECT_TRUE(drawn().empty());
    tovrakdata::erflag = false;
  }
}

TEST_F(Plot, FunctionDrawsTwoHundredPoints) {
  open();
  plot("set X0=0 X1=1 Y0=0 Y1=1");
  plot("function 2*x x*x");
  const Lines d = drawn();
  // Each of the two functions writes 201 lines: one moveto, 199 lineto and a stroke. The second
  // therefore starts at index 201, has its last point at 400 and its stroke at 401.
  ASSERT_EQ(d.size(), 402u);
  // The ranges 0 to 1 are mapped to -250 to 250, so the first point of 2*x, at 0 0, lands in the
  // lower left corner.
  EXPECT_EQ(d[0], "-250 -250 newpath moveto");
  EXPECT_EQ(d[200], "stroke");
  EXPECT_EQ(d[400], "250 250 lineto");  // 1*1 at the right edge
}

// The corners may be given in either order; the rectangle is written from lower left to upper
// right. With X running from 0 to 2, the x-values 2 and 0 stand for 250 and -250, so the last clip
// gives the same rectangle as the first.
TEST_F(Plot, Clipping) {
  open();
  plot("clip 250 250 -250 -250");
  plot("clip off");
  plot("clip on");
  plot("set X0=0 X1=2");
  plot("clip 2 -250 0 250");
  // Reads the whole file, because drawn() would give only what follows the last command.
  const Lines all = file();
  Lines clips;
  for (const std::string& l : all)
    if (l.rfind("gsave", 0) == 0 || l == "grestore") clips.push_back(l);
  // Turning clipping on again reuses the old rectangle but paints it with area, so its border is
  // not drawn twice. A new clip first ends the active one, and the final grestore comes from
  // closing the page.
  EXPECT_EQ(clips, (Lines{"gsave -250 -250 250 250 rect gsave borderarea grestore clip",
                          "grestore", "gsave -250 -250 250 250 rect gsave area grestore clip",
                          "grestore", "gsave -250 -250 250 250 rect gsave borderarea grestore clip",
                          "grestore"}));
}

TEST_F(Plot, SettingsHoldOnAfterClipping) {
  // The end of clipping restores the graphics state of its beginning: what
  // was set in between is written again, the font chosen again.
  open();
  plot("clip 0 0 10 10");
  plot("set color=red linewidth=2 textsize=20");
  plot("text 0 0 a");
  plot("clip off");
  plot("text 0 0 b");
  Lines d = drawn();
  // The size stays 20 after clipping, but grestore has dropped the font, so the second text has to
  // select it again before show.
  EXPECT_EQ(d, (Lines{"0 0 moveto", "/Helvetica 20 font", "(b) show"}));
  Lines all = file();
  auto at = std::find(all.begin(), all.end(), "grestore");
  ASSERT_NE(at, all.end());
  EXPECT_EQ(Lines(at, at + 3), (Lines{"grestore", "1 0 0 setrgbcolor", "2 setlinewidth"}));
  // Nothing changed while clipping: the restore alone. At the end of the
  // page nothing is written again.
  open();
  plot("set dash=dotted");
  plot("clip 0 0 10 10");
  plot("clip off");
  plot("clip on");
  plot("set dash=solid");
  all = file();
  // Searches the new file from its start: the first grestore belongs to clip off, the second,
  // looked for from at + 1, to the end of the page.
  at = std::find(all.begin(), all.end(), "grestore");
  ASSERT_NE(at, all.end());
  EXPECT_EQ(*(at + 1), "");
  at = std::find(at + 1, all.end(), "grestore");
  ASSERT_NE(at, all.end());
  // The dash did change inside this second clip, yet it is not written again because the page ends
  // right after it.
  EXPECT_EQ(*(at + 1), "end");
}

// Settings made on the first page must appear in the setup of the second. They come in a fixed
// order, color, linewidth, dash and fill, not in the order of the set command.
TEST_F(Plot, PagesCarryTheirSettings) {
  open("orientation=landscape");
  plot("set linewidth=2 color=red fill=3 dash=dotted");
  plot("newpage");
  const Lines all = file();
  std::size_t p2 = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == "% ------ Page 2 ------") p2 = i;
  // Zero means that the title was not found; stopping here keeps the slice below from reading the
  // wrong page.
  ASSERT_GT(p2, 0u);
  const Lines page2(all.begin() + static_cast<long>(p2) + 2, all.begin() + static_cast<long>(p2) + 14);
  EXPECT_EQ(page2, (Lines{"%%Page: 1 1", "/saveobj save def", "%%BeginSetup", "1 setlinejoin",
                          "90 rotate", "1 0 0 setrgbcolor", "2 setlinewidth", "[ 1 ] 0 setdash",
                          "/fillmode { 0.30 paint } def", "%%EndSetup", "tovrakdict begin",
                          "421 -297.5 translate"}));
  EXPECT_EQ(all[all.size() - 2], "%%Pages: 2");
}

TEST_F(Plot, FitOfTheDataBlock) {
  open();
  grafdata::list = true;
  grafdata::ndat = 3;
  grafdata::ncrv = 1;
  // Column 1 holds x = 0, 1, 2 and column 2 holds y1 = 2x + 1, giving 1, 3, 5. The fit should
  // therefore return exactly 1 and 2.
  grafdata::ydat.allocate(3, 2);
  for (int i = 1; i <= 3; ++i) {
    grafdata::ydat(i, 1) = i - 1;
    grafdata::ydat(i, 2) = 2 * (i - 1) + 1;
  }
  // The words are x, y, the standard deviation 1, and then the functions to fit, 1 and x. The
  // errors follow from the matrix (3 3; 3 5) with determinant 6: sqrt(5/6) = 0.91 and sqrt(3/6) =
  // 0.71.
  const Lines msg = plot("fit x y1 1 1 x");
  ASSERT_EQ(msg.size(), 3u);
  // Only the text around the chi^2 value is compared: the fit is exact, so the number itself is
  // mere rounding noise.
  EXPECT_EQ(msg[0].substr(0, 12), "    chi^2 = ");
  EXPECT_EQ(msg[0].substr(msg[0].size() - 23), ", probability = 100.0 %");
  EXPECT_EQ(msg[1], "    a1 = 1.00E+00 +/- 0.91");
  EXPECT_EQ(msg[2], "    a2 = 2.00E+00 +/- 0.71");
  ASSERT_EQ(grafdata::mfit, 2);
  EXPECT_NEAR(grafdata::afit(2), 2.0, 1e-12);
  // Standard deviations that turn non-positive after a positive first one
  // are refused; the last fit stays.
  EXPECT_EQ(plot("fit x y1 2-x 1 x 2*x"),
            Lines{"*** ERROR: Illegal standard deviation 0.0 in data row 3."});
  tovrakdata::erflag = false;
  EXPECT_EQ(grafdata::mfit, 2);
  EXPECT_EQ(plot("fit x y1 1"), Lines{"*** ERROR: Missing parameter."});
  // Unlike the refused deviation, a missing parameter does discard the last fit.
  EXPECT_EQ(grafdata::mfit, 0);
  tovrakdata::erflag = false;
  // List-mode drawing and scaling over the data block.
  open();
  grafdata::list = true;
  // With exact the limits are the smallest and largest y, 1 and 5. Without it, the x-axis below
  // keeps 0 but its upper end moves from 2 to 2.1, 5 percent of the range.
  plot("scale axis=y exact");
  EXPECT_EQ(grafdata::yu0, 1.0);
  EXPECT_EQ(grafdata::yu1, 5.0);
  plot("scale axis=x");
  EXPECT_EQ(grafdata::xu0, 0.0);
  EXPECT_NEAR(grafdata::xu1, 2.1, 1e-7);
  // More expressions than an arc takes are evaluated without harm.
  EXPECT_EQ(plot("arc x y1 1 1 0 360 7 8"),
            Lines{"*** ERROR: Illegal number of parameters."});
  tovrakdata::erflag = false;
  // Without coordinates the command draws the data block: three rows give one moveto, two lineto
  // and a stroke.
  plot("line");
  EXPECT_EQ(drawn().size(), 4u);
  grafdata::list = false;
  grafdata::ndat = 0;
}

}  // namespace
}  // namespace quarn
