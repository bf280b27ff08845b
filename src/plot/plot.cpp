/*
 * Carries out one plot command: cmdplo finds the subcommand, notes it in the output, and calls the
 * matching function here or in the drawing units. In list mode, listtable first evaluates the
 * parameters of the data commands for all rows, and the functions then draw from that table
 * instead of parsing single values. Options are taken by successive parses, each working on what
 * the one before left in p and q. Settings, the data block and the last fit live in grafdata and
 * carry over from one command to the next.
 */
#include "plot/plot.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "interpreter/expressions.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/tovrakdata.h"
#include "plot/coords.h"
#include "plot/frame.h"
#include "plot/gfit.h"
#include "plot/grafdata.h"
#include "plot/lines.h"
#include "plot/psout.h"
#include "plot/settings.h"
#include "plot/shapes.h"
#include "plot/text.h"

namespace quarn {

namespace g = grafdata;

namespace {

constexpr std::string_view kFirst =
    "*command=ps|mif|close|file|set|line|polygon|curve|shape|rectangle|arc|dot|square|caro|plus|"
    "cross|triangle|errorbar|spline|longspline|fit|clip|text|label|layout|frame|scale|write|"
    "comment|function|newpage=set **";
// Indexed by the number of the choice in kFirst, so both lists must keep the same order; a new
// subcommand goes into both at the same place.
const char* const kWords[] = {"ps",     "mif",       "close",    "file",       "set",
                              "line",   "polygon",   "curve",    "shape",      "rectangle",
                              "arc",    "dot",       "square",   "caro",       "plus",
                              "cross",  "triangle",  "errorbar", "spline",     "longspline",
                              "fit",    "clip",      "text",     "label",      "layout",
                              "frame",  "scale",     "write",    "comment",    "function",
                              "newpage"};
// Subcommands whose parameters are expressions over the data rows in list mode.
constexpr std::string_view kListCommands =
    " line spline longspline curve shape rectangle arc dot square caro plus cross triangle "
    "errorbar fit scale ";

using Params = Array<Str<1000>>;

// One parse against def; true when the parse itself reported no error (an
// error flag set before stays set).
bool parse(Params& p, int& q, std::string_view def) {
  // The flag is cleared first because an error left from earlier would otherwise look like a
  // failure of this parse.
  const bool before = tovrakdata::erflag;
  tovrakdata::erflag = false;
  params(p, q, def);
  const bool bad = tovrakdata::erflag;
  tovrakdata::erflag = before || bad;
  return !bad;
}

// Rebuilds free text from parameters from..q with one blank between them, cut to the 1000
// characters a parameter string holds. An empty first parameter still gets its blank.
std::string joined(const Params& p, int from, int q) {
  std::string t;
  for (int i = from; i <= q; ++i) {
    if (!t.empty() || i > from) t += ' ';
    t += p(i).str();
  }
  if (t.size() > 1000) t.resize(1000);
  return t;
}

// Choice k of a list separated by bars, counted from 1 as iparam does: word("a4|letter", 2) is
// "letter". k must not exceed the number of choices.
std::string word(std::string_view choices, int k) {
  std::size_t b = 0;
  for (int i = 1; i < k; ++i) b = choices.find('|', b) + 1;
  const std::size_t e = choices.find('|', b);
  return std::string(choices.substr(b, e == std::string_view::npos ? e : e - b));
}

// Returns false so that listtable can report and fail in one statement.
bool illegal_expression(std::string_view e) {
  errmsg("Illegal expression " + strq(e) + ".");
  return false;
}

// The list-mode table: column j holds parameter j evaluated for every
// data row, with x and y1..yn naming the columns of the data block.
bool listtable(const Params& p, int q, int ncol, Array2<double>& r) {
  // The table is at least ncol wide even when fewer parameters are given; arc needs the spare
  // columns for its defaults.
  const int n = g::ndat, nv = g::ncrv + 1, nc = std::max({ncol, q, 1});
  r.allocate(n, nc);
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= n; ++i) r(i, j) = 0.0;
  Array<std::string> names(1, nv);
  Array<int> types(1, nv);
  // Holds the variables one after another, n values each: with 10 rows, row 3 of y1 (k = 2) is at
  // 13.
  Array<double> rv(1, nv * n);
  for (int k = 1; k <= nv; ++k) {
    // Whole names: y100 .. y109 cut to three characters would all be y10.
    names(k) = k == 1 ? std::string("x") : "y" + std::to_string(k - 1);
    types(k) = 2;
    for (int i = 1; i <= n; ++i) rv((k - 1) * n + i) = g::ydat(i, k);
  }
  Array<int> iv(1, 1);
  Array<std::complex<double>> cv(1, 1);
  Array<double> res(1, n);
  for (int j = 1; j <= q; ++j) {
    int error = 0;
    rmeva(p(j).str(), names, nv, iv, rv, cv, types, n, n, res, error);
    if (error != 0) return illegal_expression(p(j).str());
    for (int i = 1; i <= n; ++i) r(i, j) = res(i);
  }
  return true;
}

// Keeps at least one element, so the array is valid for n = 0 as well.
Array<double> column(const Array2<double>& a, int j, int n) {
  Array<double> c(1, std::max(n, 1));
  for (int i = 1; i <= n; ++i) c(i) = a(i, j);
  return c;
}

// The options are spread over three parses, and the ** in the first two leaves what they do not
// know to the next. A later parse that fails does not undo settings already made. havpar guards
// each setting, so the defaults in the definitions, such as textsize 0, do not overwrite a value
// the user left out.
void set(Params& p, int& q) {
  if (!parse(p, q,
             "** textsize=@r=0 rotate=on|off=off font=Times|Helvetica|Courier|Symbol=Times "
             "align=*=left weight=regular|bold=regular angle=regular|italic|oblique=regular"))
    return;
  if (havpar("textsize")) gsetr("textsize", rparam("textsize"));
  if (havpar("rotate")) gsetl("rotate", iparam("rotate") == 1);
  if (havpar("font")) gsets("font", word("Times|Helvetica|Courier|Symbol", iparam("font")));
  if (havpar("align")) gsets("align", getpar("align"));
  if (havpar("weight")) gsetl("bold", iparam("weight") == 2);
  // Choices 2 and 3, italic and oblique, mean the same here.
  if (havpar("angle")) gsetl("italic", iparam("angle") >= 2);
  if (!parse(p, q,
             "** linewidth=@r=0 marksize=@r=0 dash=*= fill=@i=-1 border=on|off=on x0=@r=0 "
             "y0=@r=0 x1=@r=0 y1=@r=0 X0=@r=0 Y0=@r=0 X1=@r=0 Y1=@r=0"))
    return;
  if (havpar("linewidth")) gsetr("linewidth", rparam("linewidth"));
  if (havpar("marksize")) gsetr("marksize", rparam("marksize"));
  if (havpar("dash")) gsets("dash", getpar("dash"));
  if (havpar("fill")) gseti("fill", iparam("fill"));
  if (havpar("border")) gsetl("border", iparam("border") == 1);
  for (const char* n : {"x0", "y0", "x1", "y1", "X0", "Y0", "X1", "Y1"})
    if (havpar(n)) gsetr(n, rparam(n));
  if (parse(p, q, "** mode=normal|list=normal autoscale=on|off|x|y|x,y=on color=*=black")) {
    if (havpar("mode")) g::list = iparam("mode") == 2;
    if (havpar("autoscale")) gsets("autoscale", word("on|off|x|y|x,y", iparam("autoscale")));
    if (havpar("color")) gsets("color", getpar("color"));
  }
  parse(p, q, " ");
}

// In list mode no parameter draws every y column against x, one parameter is a y expression
// against the x column, and with more the first is x and each other one a y. So "line x y1 2*y1"
// draws two lines. Outside list mode the parameters are coordinate pairs.
void lines(const Params& p, int q, int kind, bool listed, const Array2<double>& r) {
  if (listed) {
    Array<double> x = column(g::ydat, 1, g::ndat);
    if (q == 0) {
      for (int k = 1; k <= g::ncrv; ++k) gline(x, column(g::ydat, k + 1, g::ndat), g::ndat, kind);
    } else if (q == 1) {
      gline(x, column(r, 1, g::ndat), g::ndat, kind);
    } else {
      x = column(r, 1, g::ndat);
      for (int j = 2; j <= q; ++j) gline(x, column(r, j, g::ndat), g::ndat, kind);
    }
    return;
  }
  if (q % 2 != 0) {
    errmsg("Odd number of coordinates.");
    return;
  }
  // Odd parameters are x and even ones y: parameter 3 goes to x(2) and parameter 4 to y(2).
  // Without parameters n is 0 and gline draws nothing.
  const int n = q / 2;
  Array<double> x(1, std::max(n, 1)), y(1, std::max(n, 1));
  for (int i = 1; i <= q; ++i) {
    bool err = false;
    const double v = reva(p(i).str(), err);
    if (err) {
      illegal_expression(p(i).str());
      return;
    }
    (i % 2 == 1 ? x((i + 1) / 2) : y(i / 2)) = v;
  }
  gline(x, y, n, kind);
}

// Least-squares fit over the list table: column 2 holds the y values, column 3 their standard
// deviations, and the columns from 4 on the basis functions, one per coefficient. "fit x y1 0.1 1
// x" has q = 5, so m = 2: a1 belongs to the constant 1 and a2 to x.
void fit(int q, bool listed, const Array2<double>& r) {
  const int m = q - 3;
  if (q < 4) {
    g::mfit = 0;
    errmsg("Missing parameter.");
    return;
  }
  if (!listed) {
    errmsg("Missing list data.");
    return;
  }
  const int n = g::ndat;
  Array<double> y = column(r, 2, n), s = column(r, 3, n);
  // Weights come from the standard deviations only when all are positive;
  // a fit that mixes them would divide by zero, and one so small that its
  // weight overflows (below about 1e-308) would make every result NaN.
  if (s(1) > 0.0)
    for (int i = 1; i <= n; ++i)
      if (!(s(i) > 0.0) || !std::isfinite(1.0 / s(i))) {
        errmsg("Illegal standard deviation " + realp(s(i), 3) + " in data row " + intp(i) + ".");
        return;
      }
  // The results of the last fit stay until this one has succeeded.
  Array<double> a(1, m), da(1, m);
  double chisq = 0.0, prob = 0.0;
  // The table stores whole columns one after another, so skipping 3 * n values points at the first
  // basis function; n is also the distance from one column to the next.
  gfit(y, s, n, r.data() + static_cast<std::size_t>(3) * n, n, m, a, da, chisq, prob);
  if (haverr()) return;
  // Coefficients beyond the range of the numbers (data of 1e300 fitted by
  // basis functions of 1e-300) came out infinite or NaN.
  for (int k = 1; k <= m; ++k)
    if (!std::isfinite(a(k)) || !std::isfinite(da(k))) {
      errmsg("Fit coefficient " + intp(k) + " out of range.");
      return;
    }
  // Reached only after all checks, so parameters, errors, chi-square and probability in the plot
  // state belong to the same fit.
  g::mfit = m;
  g::afit = std::move(a);
  g::dafit = std::move(da);
  g::chisq = chisq;
  g::prob = prob;
  // The probability is kept as a fraction and shown in per cent: 0.25 appears as 25.
  putlin(3, "chi^2 = " + realp(g::chisq, 2) + ", probability " + "= " + realp(100.0 * g::prob, 1) +
                " %%");
  for (int k = 1; k <= m; ++k)
    putlin(3, "a" + intp(k) + " = " + reale(g::afit(k), 0, 2) + " +/- " + realp(g::dafit(k), 2));
}

// Without expressions the ranges come from the data block itself, even when list mode is off:
// column 1 for x, the y columns together for y. Expressions need the list table, and all of them
// share one range.
void scale(int q, bool listed, const Array2<double>& r) {
  if (g::ndat < 1 || (q > 0 && !listed)) {
    errmsg("Missing list data for scaling.");
    return;
  }
  // Must be read before any further parse replaces the options; cmdplo has taken axis and exact
  // already.
  const bool exact = option("exact");
  if (iparam("axis") == 1) {
    if (q > 0) autos(r, 1, g::ndat, q, g::xu0, g::xu1, exact);
    else autos(g::ydat, 1, g::ndat, 1, g::xu0, g::xu1, exact);
  } else {
    if (q > 0) autos(r, 1, g::ndat, q, g::yu0, g::yu1, exact);
    else autos(g::ydat, 2, g::ndat, g::ncrv, g::yu0, g::yu1, exact);
  }
}

// Samples each expression at 200 x values over the user x range, both ends included, and joins
// them by straight lines. It needs no data block. An illegal expression ends the command, but
// functions before it stay drawn.
void function(const Params& p, int q) {
  Array<double> x(1, 200), y(1, 200);
  for (int i = 1; i <= 200; ++i) x(i) = g::xu0 + (i - 1) * (g::xu1 - g::xu0) / 199.0;
  Array<std::string> names(1, 1);
  names(1) = "x";
  Array<int> types(1, 1), iv(1, 1);
  types(1) = 2;
  Array<std::complex<double>> cv(1, 1);
  for (int j = 1; j <= q; ++j) {
    // x serves as the value array of the only variable, so one call evaluates all 200 samples.
    int error = 0;
    rmeva(p(j).str(), names, 1, iv, x, cv, types, 200, 200, y, error);
    if (error != 0) {
      illegal_expression(p(j).str());
      return;
    }
    gline(x, y, 200, kLine);
  }
}

void rectangle(Params& p, int q, bool listed, const Array2<double>& r) {
  if (!listed) {
    if (parse(p, q, "x1=@r y1=@r x2=@r y2=@r"))
      grect(rparam("x1"), rparam("y1"), rparam("x2"), rparam("y2"));
  } else if (q == 4) {
    for (int i = 1; i <= g::ndat; ++i) grect(r(i, 1), r(i, 2), r(i, 3), r(i, 4));
  } else if (q == 0) {
    for (int i = 1; i <= g::ndat; ++i) {
      const double left = i == 1 ? g::xu0 : (g::ydat(i - 1, 1) + g::ydat(i, 1)) / 2.0;
      const double right = i == g::ndat ? g::xu1 : (g::ydat(i, 1) + g::ydat(i + 1, 1)) / 2.0;
      grect(left, 0.0, right, g::ydat(i, 2));
    }
  } else {
    errmsg("Illegal number of parameters.");
  }
}

void arc(Params& p, int q, bool listed, Array2<double>& r) {
  if (!listed) {
    if (parse(p, q, "x=@r y=@r a=@r b=@r=0 t1=@r=0 t2=@r=360"))
      garc(rparam("x"), rparam("y"), rparam("a"), rparam("b"), rparam("t1"), rparam("t2"));
    return;
  }
  if (q < 3 || q > 6) {
    errmsg("Illegal number of parameters.");
    return;
  }
  // Fills what was left out in the spare table columns: b equals a, and the angles run from 0 to
  // 360. This is why r can be changed here and cmdplo asks for 6 columns.
  for (int i = 1; i <= g::ndat; ++i) {
    if (q == 3) r(i, 4) = r(i, 3);
    if (q <= 4) r(i, 5) = 0.0;
    if (q <= 5) r(i, 6) = 360.0;
    garc(r(i, 1), r(i, 2), r(i, 3), r(i, 4), r(i, 5), r(i, 6));
  }
}

// The count is checked before the mode, since x, y1 and y2 are needed either way; in list mode
// they are columns 1 to 3 of the table.
void errorbar(Params& p, int q, bool listed, const Array2<double>& r) {
  if (q != 3) {
    errmsg("Illegal number of parameters for an errorbar.");
  } else if (listed) {
    for (int i = 1; i <= g::ndat; ++i) gbar(r(i, 1), r(i, 2), r(i, 3));
  } else if (parse(p, q, "x=@r y1=@r y2=@r")) {
    gbar(rparam("x"), rparam("y1"), rparam("y2"));
  }
}

// Reads its parameters as lines does: none for all y columns, one for a y expression, more for x
// followed by y expressions. type is the subcommand itself, such as "dot".
void marks(Params& p, int q, const std::string& type, bool listed, const Array2<double>& r) {
  if (!listed) {
    if (parse(p, q, "x=@r y=@r")) gmark(rparam("x"), rparam("y"), type);
    return;
  }
  const int n = g::ndat;
  if (q == 0) {
    for (int k = 1; k <= g::ncrv; ++k)
      for (int i = 1; i <= n && !haverr(); ++i) gmark(g::ydat(i, 1), g::ydat(i, k + 1), type);
  } else if (q == 1) {
    for (int i = 1; i <= n; ++i) gmark(g::ydat(i, 1), r(i, 1), type);
  } else {
    for (int j = 2; j <= q; ++j)
      for (int i = 1; i <= n; ++i) gmark(r(i, 1), r(i, j), type);
  }
}

void frame(Params& p, int q) {
  if (!parse(p, q,
             "xtext=*= ytext=*= tics=off|x|y|x,y=x,y labels=off|x|y|x,y=x,y ygap=@r=0.0 "
             "panel=0<@i=1 grid zero"))
    return;
  // Choice 4 is "x,y", so it switches on both axes, while 2 and 3 stand for x or y alone.
  const int tics = iparam("tics"), labels = iparam("labels");
  gframe(getpar("xtext"), getpar("ytext"), tics == 2 || tics == 4, tics == 3 || tics == 4,
         labels == 2 || labels == 4, labels == 3 || labels == 4, rparam("ygap"),
         havpar("panel") ? iparam("panel") : 0, option("grid"), option("zero"));
}

}  // namespace

void cmdplo(const Array<Str<1000>>& params, int nparam) {
  // The parses shorten and change the parameters, so they work on a copy and the caller's array
  // stays as it is.
  Params p = params;
  int q = nparam;
  if (!parse(p, q, kFirst)) return;
  const std::string cmd = kWords[iparam("command") - 1];
  setcmd("plot " + cmd);
  // The subcommand is written into the output as a comment. gcomnt reports an error when no file
  // is open, so this also stops drawing commands without output; the four excepted ones must work
  // without it.
  if (cmd != "ps" && cmd != "mif" && cmd != "close" && cmd != "file") {
    gcomnt("");
    if (haverr()) return;
    gcomnt(joined(p, 1, q).empty() ? cmd : cmd + " " + joined(p, 1, q));
  }
  // Axis and exact have to be removed before listtable, which would try to evaluate them as
  // expressions.
  if (cmd == "scale" && !parse(p, q, "axis=x|y ** exact")) return;
  // The blanks around cmd make whole words match. polygon is not in the list, so it takes plain
  // coordinate pairs even in list mode.
  const bool listed = g::list && g::ndat >= 1 &&
                      kListCommands.find(" " + cmd + " ") != std::string_view::npos;
  // scale and fit pass through because they report missing data themselves.
  if (g::list && g::ndat < 1 && cmd != "scale" && cmd != "fit" &&
      kListCommands.find(" " + cmd + " ") != std::string_view::npos) {
    errmsg("Missing list data.");
    return;
  }
  Array2<double> r;
  if (listed && !listtable(p, q, cmd == "arc" ? 6 : std::max(q, 1), r)) return;

  if (cmd == "ps" || cmd == "mif") {
    if (!parse(p, q,
               "file=@f." + cmd + " orientation=portrait|landscape=portrait  size=a4|letter=a4"))
      return;
    g::list = false;
    gopen(getpar("file"), cmd, word("portrait|landscape", iparam("orientation")),
          word("a4|letter", iparam("size")));
  } else if (cmd == "close") {
    if (parse(p, q, " ")) gclose();
  } else if (cmd == "file") {
    if (!parse(p, q, "file=@f.grf")) return;
    // A file that cannot be opened leaves the list data as they were.
    gfile(getpar("file"));
    // gfile has only named the input; getgrf draws it later and turns list mode on again at the
    // first data row.
    if (g::iugrf > 0) g::list = false;
  } else if (cmd == "set") {
    set(p, q);
  } else if (cmd == "line" || cmd == "polygon" || cmd == "curve" || cmd == "shape" ||
             cmd == "spline" || cmd == "longspline") {
    const int kind = cmd == "line"      ? kLine
                     : cmd == "polygon" ? kPolygon
                     : cmd == "curve"   ? kCurve
                     : cmd == "shape"   ? kShape
                     : cmd == "spline"  ? kSpline
                                        : kLongSpline;
    lines(p, q, kind, listed, r);
  } else if (cmd == "fit") {
    fit(q, listed, r);
  } else if (cmd == "clip") {
    // Four parameters set a new clip rectangle. Otherwise clipping is switched off or on without
    // coordinates, and "on" is the default.
    if (q == 4) {
      if (parse(p, q, "x1=@r y1=@r x2=@r y2=@r"))
        gclip(2, rparam("x1"), rparam("y1"), rparam("x2"), rparam("y2"));
    } else if (parse(p, q, "action=off|on=on")) {
      gclip(iparam("action") == 1 ? 0 : 1, 0.0, 0.0, 0.0, 0.0);
    }
  } else if (cmd == "newpage") {
    // With reset the new page starts from the initial settings; without it gpage puts the current
    // ones into force again.
    if (parse(p, q, "reset")) gpage(option("reset") ? 0 : 1);
  } else if (cmd == "layout") {
    if (parse(p, q,
              "rows=0<@i<=1000=1 columns=0<@i<=1000=1 x0=@r=-250.0 x1=@r=250.0 y0=@r=-325.0 y1=@r=325.0 "
              "xgap=0.0<@r<1.0=0.2 ygap=0.0<@r<1.0=0.2 aspect=@r=0.0"))
      glaout(0, iparam("rows"), iparam("columns"), rparam("x0"), rparam("x1"), rparam("y0"),
             rparam("y1"), rparam("xgap"), rparam("ygap"), rparam("aspect"));
  } else if (cmd == "scale") {
    scale(q, listed, r);
  } else if (cmd == "write") {
    gwrite(joined(p, 1, q));
  } else if (cmd == "comment") {
    gcomnt(joined(p, 1, q));
  } else if (cmd == "function") {
    function(p, q);
  } else if (cmd == "rectangle") {
    rectangle(p, q, listed, r);
  } else if (cmd == "arc") {
    arc(p, q, listed, r);
  } else if (cmd == "errorbar") {
    errorbar(p, q, listed, r);
  } else if (cmd == "text") {
    // x and y are taken off the front and everything left is the text; without any text nothing is
    // drawn.
    if (parse(p, q, "*x=@r *y=@r **") && q > 0)
      gtext(rparam("x"), rparam("y"), joined(p, 1, q));
  } else if (cmd == "label") {
    if (parse(p, q, "*axis=x|y|bottom|left|top|right *position=@r **")) {
      // x and bottom share code 1, y and left code 2; top and right are the negatives of the axis
      // they lie opposite to.
      const int codes[] = {1, 2, 1, 2, -1, -2};
      glabel(codes[iparam("axis") - 1], rparam("position"), joined(p, 1, q));
    }
  } else if (cmd == "frame") {
    frame(p, q);
  } else {
    // What remains are the mark shapes: dot, square, caro, plus, cross and triangle. A new
    // subcommand without a branch of its own would end up here as a mark type.
    marks(p, q, cmd, listed, r);
  }
}

}  // namespace quarn
