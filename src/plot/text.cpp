/*
 * Writes marked-up text and axis labels as PostScript. gtext collects plain characters until a
 * mark-up code ends the run, and run writes them, selecting a font only when it differs from the
 * page's font recorded in grafdata. Centred and right-aligned text is written as a procedure that
 * the page executes twice, once to measure and once to show. glabel draws a tick, puts the value
 * into the label and calls gtext under a temporary alignment; labelnumber and expstr produce
 * powers of ten in the mark-up that gtext reads.
 */
#include "plot/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "interpreter/messages.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/lines.h"
#include "plot/psout.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/fixed_text.h"

namespace quarn {

namespace g = grafdata;

namespace {

// The font wanted for the next run; g::cfont, g::cbold, g::cital and g::csize tell the one the
// page holds.
struct Font {
  std::string family;
  bool bold = false, ital = false;
  double size = 0.0;
};

// Symbol has a single face, so bold and slant are ignored. Times calls its slanted face Italic and
// its plain one Roman, while the other families use Oblique and the bare name.
std::string psname(const Font& f) {
  if (f.family == "Symbol") return "Symbol";
  if (f.family == "Times") {
    if (f.bold && f.ital) return "Times-BoldItalic";
    if (f.bold) return "Times-Bold";
    if (f.ital) return "Times-Italic";
    return "Times-Roman";
  }
  if (f.bold && f.ital) return f.family + "-BoldOblique";
  if (f.bold) return f.family + "-Bold";
  if (f.ital) return f.family + "-Oblique";
  return f.family;
}

// Writes a run of characters in the font f, selecting the font first when
// the page's font differs.
void run(std::string& text, const Font& f, bool procedure) {
  if (text.empty()) return;
  // With no font listed yet, one is selected even if the recorded values happen to match.
  if (g::nfonts == 0 || g::cfont.str() != f.family || g::cbold != f.bold ||
      g::cital != f.ital || g::csize != f.size) {
    const std::string name = psname(f);
    psput("/" + name + " " + rshr(f.size) + " font");
    bool known = false;
    for (int i = 1; i <= g::nfonts; ++i) known = known || g::fonts(i).str() == name;
    // Each name is listed once. When the table is full the font is still selected, but its name is
    // not added.
    if (!known && g::nfonts < g::maxfonts) g::fonts(++g::nfonts) = name;
    g::cfont = f.family;
    g::cbold = f.bold;
    g::cital = f.ital;
    g::csize = f.size;
  }
  std::string s = "(";
  for (char c : text) {
    // Parentheses delimit a PostScript string and the backslash escapes, so "f(x)" is written as
    // (f\(x\)).
    if (c == '\\' || c == '(' || c == ')') s += '\\';
    s += c;
  }
  // Inside the procedure the operator is the name process, whose meaning gtext changes between
  // measuring and showing.
  psput(s + (procedure ? ") process" : ") show"));
  text.clear();
}

std::string rmoveto(double d) { return "0 " + rshr(d) + " rmoveto"; }

// The value written with a format such as "(F6.2)": F, E, ES or G with
// width and decimals; false for any other format and for a value that the
// format cannot hold.
bool formatted(std::string_view format, double v, std::string& out) {
  std::string f;
  // The first and last characters are taken to be the parentheses, so the format needs at least
  // two characters; glabel passes three or more.
  for (char c : format.substr(1, format.size() - 2))
    if (c != ' ') f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t k = 0;
  std::string kind;
  while (k < f.size() && std::isalpha(static_cast<unsigned char>(f[k]))) kind += f[k++];
  if (kind != "F" && kind != "E" && kind != "ES" && kind != "G") return false;
  const std::size_t dot = f.find('.', k);
  if (dot == std::string::npos || dot == k || dot + 1 >= f.size()) return false;
  int w = 0, d = 0;
  const char* b = f.data();
  auto rw = std::from_chars(b + k, b + dot, w);
  auto rd = std::from_chars(b + dot + 1, b + f.size(), d);
  // Both numbers must be read to their end, so a format such as "(ES10.3E2)" is refused. For
  // "(F6.2)", 3.14159 gives "3.14", while 1234.5 needs seven places and fails.
  if (rw.ec != std::errc() || rw.ptr != b + dot || rd.ec != std::errc() ||
      rd.ptr != b + f.size() || w < 1 || w > 100 || d < 0 || d >= w)
    return false;
  out = kind == "F" ? fmt_f(v, w, d) : kind == "E" ? fmt_e(v, w, d)
                                     : kind == "ES" ? fmt_es(v, w, d)
                                                    : fmt_g(v, w, d);
  out = std::string(triml(out));
  // A field of asterisks: the value does not fit the format.
  return out.find_first_not_of('*') != std::string::npos;
}

}  // namespace

void gtext(double x, double y, std::string_view text) {
  if (!psopen()) return;
  const std::string t(trimr(text));
  const double xp = xgrf(x), yp = ygrf(y);
  // Lowers the baseline by 0, 0.35 or 0.7 of the text size for bottom, middle and top: 8.4 for top
  // at size 12. For text turned by 90 degrees, "down" is to the right, hence xp + s.
  const double s = widen(static_cast<float>(g::ivalin) * 0.35f) * g::tsize;
  if (g::rotate) psput(rshr2(xp + s, yp) + " moveto 90 rotate");
  else psput(rshr2(xp, yp - s) + " moveto");
  const bool procedure = g::ihalin != 0;
  if (procedure) psput("/text {");
  const Font start{std::string(trimr(g::font.str())), g::bold, g::ital, g::tsize};
  Font f = start;
  double offset = 0.0;
  std::string pending;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const char n = i + 1 < t.size() ? t[i + 1] : '\0';
    // An "@" at the end or before any other character is ordinary text.
    if (c != '@' || n == '\0' || std::string_view("THCSbiN^v").find(n) == std::string_view::npos) {
      pending += c;
      continue;
    }
    ++i;
    // The characters so far belong to the old font and baseline, so they must go out before the
    // code takes effect.
    run(pending, f, procedure);
    switch (n) {
      case 'T': f.family = "Times"; break;
      case 'H': f.family = "Helvetica"; break;
      case 'C': f.family = "Courier"; break;
      case 'S': f.family = "Symbol"; break;
      case 'b': f.bold = true; break;
      case 'i': f.ital = true; break;
      case '^':
      case 'v': {
        const double to = n == '^' ? widen(0.4f) : -0.25;
        f.size = widen(0.8f) * start.size;
        // Moves are relative to the present baseline: from superscript straight to subscript at
        // size 12 it is (-0.25 - 0.4) * 12 = -7.8. Size and shift refer to the starting size, so
        // repeated codes do not add up.
        psput(rmoveto((to - offset) * start.size));
        offset = to;
        break;
      }
      default:  // 'N'
        f = start;
        if (offset != 0.0) psput(rmoveto(-offset * start.size));
        offset = 0.0;
    }
  }
  run(pending, f, procedure);
  if (procedure) {
    psput("} def");
    psput("/process { stringwidth pop add } def");
    // Each process adds a run's width to the 0 on the stack. The sum outlives grestore, which
    // undoes the moves and font changes of this pass. Times -0.5 for centred or -1 for right, it
    // shifts the start: a width of 40 aligned right moves by -40.
    psput("gsave 0 text grestore " + rshr(widen(static_cast<float>(g::ihalin) * -0.5f)) +
          " mul 0 rmoveto");
    psput("/process { show } def text");
  }
  if (offset != 0.0) psput(rmoveto(-offset * start.size));
  // Turned back by the opposite angle; a grestore would also undo the font that run has recorded
  // as the page's.
  if (g::rotate) psput("-90 rotate");
}

void glabel(int axis, double value, std::string_view text) {
  if (!psopen()) return;
  if (axis != 1 && axis != -1 && axis != 2 && axis != -2) return;
  // The tick starts 0.8 line widths outside the plot area, clear of the frame line.
  const double fx = xpt(widen(0.8f) * g::width), fy = ypt(widen(0.8f) * g::width);
  const int hal = g::ihalin, val = g::ivalin;
  const bool rot = g::rotate;
  g::rotate = false;
  std::string t(trimr(text.substr(0, std::min<std::size_t>(text.size(), 64))));
  std::size_t at = std::string::npos;
  for (const char* code : {"@n", "@e", "@("}) {
    const std::size_t k = t.find(code);
    // Only one code is replaced: of the first places of the three codes, the one furthest right.
    if (k != std::string::npos && (at == std::string::npos || k > at)) at = k;
  }
  if (at != std::string::npos) {
    std::string num;
    std::size_t end = at + 2;
    if (t[at + 1] == '(') {
      const std::size_t close = t.find(')', at + 1);
      // Also refuses "@()", where nothing stands between the parentheses.
      if (close == std::string::npos || close < at + 3 ||
          !formatted(std::string_view(t).substr(at + 1, close - at), value, num)) {
        errmsg("Illegal label format " + strq(t.substr(at)) + ".");
        g::rotate = rot;
        return;
      }
      end = close + 1;
    } else {
      num = labelnumber(value, t[at + 1] == 'n');
    }
    t = t.substr(0, at) + num + t.substr(end);
    if (t.size() > 64) t.resize(64);
  }
  const bool blank = trimr(t).empty();
  // A tick without label is drawn at 0.6 of the full length. With g::sizem 3 a labelled tick is 6
  // long, and its text stands 1.8 times that, 10.8, from the tick's start.
  const double len = blank ? 2.0 * widen(0.6f) * g::sizem : 2.0 * g::sizem;
  const double tl = axis == 1 || axis == -1 ? ypt(len) : xpt(len);
  const double far = widen(1.8f) * tl;
  double lx = 0.0, ly = 0.0;
  switch (axis) {
    case 1:
      gline2(value, g::yu0 - fy - tl, value, g::yu0 - fy);
      // The alignment makes the text grow away from the frame: below the bottom edge its top is
      // the reference, at the left edge its right end.
      g::ihalin = 1, g::ivalin = 2, lx = value, ly = g::yu0 - fy - far;
      break;
    case -1:
      gline2(value, g::yu1 + fy, value, g::yu1 + fy + tl);
      g::ihalin = 1, g::ivalin = 0, lx = value, ly = g::yu1 + fy + far;
      break;
    case 2:
      gline2(g::xu0 - fx - tl, value, g::xu0 - fx, value);
      g::ihalin = 2, g::ivalin = 1, lx = g::xu0 - fx - far, ly = value;
      break;
    default:
      gline2(g::xu1 + fx, value, g::xu1 + fx + tl, value);
      g::ihalin = 0, g::ivalin = 1, lx = g::xu1 + fx + far, ly = value;
  }
  if (!blank) gtext(lx, ly, t);
  g::ihalin = hal;
  g::ivalin = val;
  g::rotate = rot;
}

std::string labelnumber(double v, bool fixed) {
  std::string t = fixed ? fmt_f(v, 20, 5) : fmt_es(v, 20, 5);
  // An exponent of three digits takes the place of the letter (1.00000-300),
  // which shortening would cut to another number: write the letter.
  if (!fixed && t.find('E') == std::string::npos) t = fmt_es(v, 20, 5, 3);
  int n = 0;
  shrink(t, n);
  expstr(t, n);
  return t;
}

void expstr(std::string& text, int& length) {
  const std::size_t a = text.find('E'), b = text.find('e');
  std::size_t at = std::string::npos;
  if (a != std::string::npos) at = a;
  // If both letters occur, the later of their first places counts.
  if (b != std::string::npos && (at == std::string::npos || b > at)) at = b;
  if (at == std::string::npos) return;
  std::string digits(trim(std::string_view(text).substr(at + 1, 10)));
  // from_chars does not accept a leading plus sign.
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  long e = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), e);
  // Anything but a whole integer after the letter leaves text and length untouched.
  if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return;
  const bool one = text.substr(0, at) == "1";
  text = text.substr(0, at) + " x 10@^" + std::to_string(e) + "@N";
  // A mantissa of exactly 1 is dropped with its " x ": "1E+03" becomes "10@^3@N".
  if (one) text.erase(0, 4);
  length = static_cast<int>(trimr(text).size());
}

}  // namespace quarn
