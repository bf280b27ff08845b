/*
 * Tests plot settings given by name and keeps the accepted ones in grafdata, where the drawing
 * routines read them. Colour, line width, dash pattern and fill are also written to the open file
 * at once, because the PostScript page holds them; font, sizes, alignment and coordinates only
 * change stored values. dashline and held record what the page contains, so that it can be put
 * right after a new page or a clipping. The panel layout in lay turns a panel number into a plot
 * area and may begin a new page.
 */
#include "plot/settings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interpreter/messages.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/psout.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace g = grafdata;

namespace {

constexpr std::string_view kColours =
    "black|white|red|green|blue|cyan|magenta|yellow|darkred|darkgreen|darkblue|darkyellow|"
    "lightred|lightgreen|lightblue|grey";
// Indexed by the position that inlist finds in kColours, less one, so both lists need the same
// order and length: "red" is third and takes kRgb[2], "1 0 0".
const char* const kRgb[] = {"0 0 0",       "1 1 1",       "1 0 0",       "0 1 0",
                            "0 0 1",       "0 1 1",       "1 0 1",       "1 1 0",
                            "0.8 0.0 0.0", "0.0 0.6 0.0", "0.0 0.0 0.8", "0.0 0.6 0.6",
                            "1.0 0.6 0.6", "0.6 1.0 0.6", "0.3 0.7 1.0", "0.7 0.7 0.7"};

// The dash line last written (what the PostScript page holds).
std::string dashline = "[ ] 0 setdash";

// What the page held when the clipping in force began.
struct Held {
  std::string rgb, width, dash;
  std::string font;
  bool bold = false, ital = false;
  double size = 0.0;
} held;

// The panel layout.
struct Layout {
  // panel is the one last selected, negative while no layout is on. pw and ph are the steps from
  // panel to panel, with the gaps gx and gy included; x0 and y1 are the left and top edges from
  // which panels are counted.
  int panel = -1, rows = 1, columns = 1;
  double pw = 0.0, ph = 0.0, x0 = 0.0, y1 = 0.0, gx = 0.0, gy = 0.0;
} lay;

void illegal(std::string_view name, std::string_view value) {
  errmsg("Illegal value " + strq(value) + " for plot parameter " + strq(name) + ".");
}

// 0 or less gives an empty procedure, 1 to 8 a tint and 9 to 15 a hatch: 3 takes kTint[2] and 9
// takes kHatch[0]. The caller must keep fill at 15 or below, as gseti does, since kHatch has seven
// entries.
std::string fillline(int fill) {
  static const float kTint[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.97f, 1.0f};
  static const char* const kHatch[] = {"2.2 5.2 45 hatch",
                                       "2.2 5.2 -45 hatch",
                                       "1.7 4 90 hatch",
                                       "1.7 4 0 hatch",
                                       "0.5 5.5 45 hatch 0.5 5.5 -45 hatch",
                                       "0.5 5.5 45 hatch",
                                       "0.5 5.5 -45 hatch"};
  if (fill <= 0) return "/fillmode { } def";
  if (fill <= 8) return "/fillmode {" + fmt_f(widen(kTint[fill - 1]), 5, 2) + " paint } def";
  return std::string("/fillmode { 1 paint ") + kHatch[fill - 9] + " } def";
}

// Colour value: a name (or unique beginning) or three numbers 0..1.
bool setcolour(std::string_view value) {
  const int k = inlist(trimr(value), kColours);
  if (k > 0) {
    g::rgb = kRgb[k - 1];
  } else {
    std::string v(trimr(value));
    std::replace(v.begin(), v.end(), ',', ' ');
    Array<Str<100>> w(1, 4);
    int n = 0;
    ssplit(v, w, n, 4);
    if (k < 0 || n != 3) return false;
    std::string t;
    for (int i = 1; i <= 3; ++i) {
      const auto r = list_read_r(w(i).str());
      // Written as a negated range so that a NaN is refused too. g::rgb is replaced only after all
      // three numbers have passed.
      if (!r || !(*r >= 0.0 && *r <= 1.0)) return false;
      // Six places for a number from 0 to 1 leave a leading blank, which keeps the three apart:
      // "1,0.5,0" becomes " 1.000 0.500 0.000".
      t += fmt_f(*r, 6, 3);
    }
    g::rgb = t;
  }
  psput(g::rgb.str() + " setrgbcolor");
  return true;
}

// Dash pattern: a name or numbers separated by commas. A pattern that
// PostScript refuses (a negative length, or all lengths zero as written)
// is illegal as well.
bool setdash(std::string_view value) {
  std::string p(trimr(value));
  // A blank value acts as "solid": without lengths the line is "[ ] 0 setdash", the text that
  // dashline starts with. "dashed" gives "[ 5 4 ] 0 setdash".
  if (p == "solid") p = "";
  else if (p == "dotted") p = "1";
  else if (p == "dashed") p = "5,4";
  else if (p == "dot-dashed") p = "5,2,1,2";
  if (p.size() > 100) p.resize(100);
  std::string line = "[";
  if (!p.empty()) {
    std::vector<std::string> fields;
    std::size_t b = 0;
    while (true) {
      const std::size_t c = p.find(',', b);
      fields.push_back(p.substr(b, c == std::string::npos ? std::string::npos : c - b));
      if (c == std::string::npos) break;
      b = c + 1;
    }
    if (fields.size() > 20) return false;
    bool ink = false;
    for (const std::string& f : fields) {
      // Two commas in a row, or one at either end, leave an empty field.
      if (f.empty()) return false;
      const auto r = list_read_r(trimr(f.substr(0, 10)));
      if (!r || *r < 0.0) return false;
      const std::string s = rshr(*r);
      if (s != "0") ink = true;
      line += " " + s;
    }
    if (!ink) return false;
  }
  line += " ] 0 setdash";
  // Only a pattern in force is kept: a frame puts the kept one back after
  // its dotted grid lines.
  g::dash = p;
  dashline = line;
  psput(line);
  return true;
}

// Both parts of "center,top" are tested before either is applied: a
// refused value changes no alignment.
bool setalign(std::string_view value) {
  int hal = g::ihalin, val = g::ivalin;
  const auto one = [&](std::string_view part) {
    const int k = inlist(part, "left|center|right|bottom|middle|top");
    if (k <= 0) return false;
    // Positions 1 to 3 and 4 to 6 both become 0 to 2, so "center,top" gives hal 1 and val 2, which
    // gtext uses as factors. The word itself tells the direction, so the parts may come in either
    // order.
    if (k <= 3) hal = k - 1;
    else val = k - 4;
    return true;
  };
  const std::string v(trimr(value));
  const std::size_t c = v.find(',');
  if (c == 0) return false;
  if (c == std::string::npos ? !one(v)
                             : !one(std::string_view(v).substr(0, c)) ||
                                   !one(std::string_view(v).substr(c + 1)))
    return false;
  g::ihalin = hal;
  g::ivalin = val;
  return true;
}

}  // namespace

void gsets(std::string_view name, std::string_view value) {
  if (!psopen()) return;
  const std::string n(trimr(name));
  bool ok = true;
  if (n == "font") {
    const std::string v(trimr(value));
    ok = v == "Times" || v == "Helvetica" || v == "Courier" || v == "Symbol";
    // Nothing is written here; the text output selects the font when its next run of characters
    // needs it.
    if (ok) g::font = v;
  } else if (n == "color") {
    ok = setcolour(value);
  } else if (n == "dash") {
    ok = setdash(value);
  } else if (n == "align") {
    ok = setalign(value);
  } else if (n == "autoscale") {
    const std::string v(trimr(value));
    g::autox = g::autoy = false;
    if (v == "on" || v == "x,y" || v == "y,x") g::autox = g::autoy = true;
    else if (v == "x") g::autox = true;
    else if (v == "y") g::autoy = true;
    else ok = v == "off";
  } else {
    errmsg("Illegal plot parameter " + strq(n) + ".");
    return;
  }
  if (!ok) illegal(n, trimr(value));
}

void gsetr(std::string_view name, double value) {
  if (!psopen()) return;
  const std::string n(trimr(name));
  const auto bad = [&] {
    errmsg("Illegal value " + realp(value, 3) + " for plot parameter " + strq(n) + ".");
  };
  if (n == "linewidth") {
    if (value < 0.0) return bad();
    g::width = value;
    psput(rshr(value) + " setlinewidth");
  } else if (n == "textsize") {
    // A size that the file writes as 0, also as the smaller size of a
    // superscript, makes every later text fail in the PostScript.
    if (!(value > 0.0) || rshr(widen(0.8f) * value) == "0") return bad();
    g::tsize = value;
  } else if (n == "marksize") {
    if (!(value > 0.0)) return bad();
    // Kept as half the size, because marks and caps are drawn outwards from their centre: 6 is
    // stored as 3.
    g::sizem = value / 2.0;
  } else if (n == "x0") {
    // The case of the name matters: lower-case names set the plot area on the page, upper-case
    // ones the user coordinates.
    g::xd0 = value;
  } else if (n == "y0") {
    g::yd0 = value;
  } else if (n == "x1") {
    g::xd1 = value;
  } else if (n == "y1") {
    g::yd1 = value;
  } else if (n == "X0") {
    g::xu0 = value;
  } else if (n == "Y0") {
    g::yu0 = value;
  } else if (n == "X1") {
    g::xu1 = value;
  } else if (n == "Y1") {
    g::yu1 = value;
  } else {
    errmsg("Illegal plot parameter " + strq(n) + ".");
  }
}

void gseti(std::string_view name, int value) {
  if (!psopen()) return;
  const std::string n(trimr(name));
  if (n != "fill") {
    errmsg("Illegal plot parameter " + strq(n) + ".");
    return;
  }
  if (value < 0 || value > 15) {
    errmsg("Illegal value " + intp(value) + " for plot parameter " + strq(n) + ".");
    return;
  }
  g::ifill = value;
  psput(fillline(value));
}

void gsetl(std::string_view name, bool value) {
  if (!psopen()) return;
  const std::string n(trimr(name));
  if (n == "bold") g::bold = value;
  else if (n == "italic") g::ital = value;
  else if (n == "rotate") g::rotate = value;
  else if (n == "border") g::border = value;
  else errmsg("Illegal plot parameter " + strq(n) + ".");
}

void gredo() {
  if (!psopen()) return;
  psput(g::rgb.str() + " setrgbcolor");
  psput(rshr(g::width) + " setlinewidth");
  psput(dashline);
  psput(fillline(g::ifill));
}

void gheld() {
  // The values follow the member order of Held. There is one slot, so a second call before gunheld
  // replaces the first note. The width is kept as written, so that gunheld compares what the file
  // shows.
  held = {g::rgb.str(), rshr(g::width), dashline, g::cfont.str(), g::cbold, g::cital, g::csize};
}

void gunheld() {
  if (g::rgb.str() != held.rgb) psput(g::rgb.str() + " setrgbcolor");
  if (rshr(g::width) != held.width) psput(rshr(g::width) + " setlinewidth");
  if (dashline != held.dash) psput(dashline);
  // The restore has already brought the old font back, so only the record is reset; the next run
  // selects a font if it needs another. The fill procedure is a definition, not graphics state,
  // and survives the restore.
  g::cfont = held.font;
  g::cbold = held.bold;
  g::cital = held.ital;
  g::csize = held.size;
}

void glaout(int panel, int rows, int columns, double x0, double x1, double y0, double y1,
            double xgap, double ygap, double aspect) {
  if (!psopen()) return;
  if (rows >= 1) {
    // Defining a layout sets no plot area. The number counts as the panel last used, so 0 makes
    // panel 1 the next one.
    lay.panel = panel;
    if (panel < 0) return;
    lay.rows = rows;
    lay.columns = columns;
    lay.x0 = x0;
    lay.y1 = y1;
    lay.pw = (x1 - x0) / columns;
    lay.gx = xgap * lay.pw;
    // With a positive aspect the height follows from the width and y0 is not used. For pw 200, gx
    // 40, aspect 0.5 and ygap 0.2, ph is 160 * 0.5 / 0.8 = 100; less the gap of 20 this leaves 80,
    // half of the drawn width 160.
    lay.ph = aspect <= 0.0 ? (y1 - y0) / rows : (lay.pw - lay.gx) * aspect / (1.0 - ygap);
    lay.gy = ygap * lay.ph;
    // Sizes shrink more slowly than the panel: a smaller side of 300 or more gives 1 and text size
    // 12, a side of 150 gives about 0.66 and text size 8. The lower limit of 0.33 keeps text at
    // size 4.
    const double w = std::max(std::pow(std::min({lay.pw, lay.ph, 300.0}) / 300.0, widen(0.6f)),
                              widen(0.33f));
    g::sizem = 3.0 * w;
    g::tsize = std::round(12.0 * w);
    // Set through gsetr because the page must be told the line width, unlike the two sizes above.
    gsetr("linewidth", w);
    return;
  }
  if (lay.panel < 0) return;
  const int np = lay.rows * lay.columns;
  int next = panel >= 1 ? panel : lay.panel + 1;
  if (next > np) {
    gpage(1);
    // With 6 panels, the one after the last is 7 and becomes 1 on the new page; asking for 8 gives
    // panel 2 there.
    next = (next - 1) % np + 1;
  }
  lay.panel = next;
  // Panels run along the rows from the top left: with 3 columns, panel 4 is row 1, column 0.
  const int k = next - 1, row = k / lay.columns, col = k % lay.columns;
  // The gap lies at the left and the bottom of each panel, so xd1 and yd1 fall on the panel's own
  // edges.
  g::xd0 = lay.x0 + col * lay.pw + lay.gx;
  g::xd1 = lay.x0 + (col + 1) * lay.pw;
  g::yd1 = lay.y1 - row * lay.ph;
  g::yd0 = g::yd1 - lay.ph + lay.gy;
}

}  // namespace quarn
