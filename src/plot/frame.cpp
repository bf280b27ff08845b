#include "plot/frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interpreter/messages.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/lines.h"
#include "plot/psout.h"
#include "plot/settings.h"
#include "plot/shapes.h"
#include "plot/text.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"

namespace quarn {

namespace g = grafdata;

namespace {

// Tick numbers must stay whole numbers of modest size.
constexpr double kMaxTick = 1.0e8;
// Points between the edge of the page and the turned y-axis title.
constexpr double kTitleMargin = 2.0;

bool ticks_defined(double a, double b) {
  if (!(std::isfinite(a) && std::isfinite(b) && b > a)) return false;
  int i1 = 0, i2 = 0;
  double step = 0.0;
  ticpts(a, b, i1, i2, step);
  return step > 0.0;
}

// The outline just outside the plot area, with an empty fill; the fill
// setting is written again afterwards. With clip the area clips later
// drawing.
void outline(double hx, double hy, bool clip) {
  const int fill = g::ifill;
  const bool border = g::border;
  gseti("fill", 0);
  g::border = true;
  grect(g::xu0 - hx, g::yu0 - hy, g::xu1 + hx, g::yu1 + hy);
  g::border = false;
  if (clip) gclip(2, g::xu0, g::yu0, g::xu1, g::yu1);
  gseti("fill", fill);
  g::border = border;
}

// The outline of a plot area without a usable user range, in page
// coordinates.
void page_outline() {
  const int fill = g::ifill;
  gseti("fill", 0);
  const double h = g::width / 2.0;
  psput(rshr2(std::min(g::xd0, g::xd1) - h, std::min(g::yd0, g::yd1) - h) + " " +
        rshr2(std::max(g::xd0, g::xd1) + h, std::max(g::yd0, g::yd1) + h) + " rect borderarea");
  gseti("fill", fill);
}

// Draws the ticks of one axis (1 x, 2 y); returns false after an error.
// f receives the widest y label in characters.
bool axis_ticks(int axis, bool labels, int& f) {
  const double a = axis == 1 ? g::xu0 : g::yu0, b = axis == 1 ? g::xu1 : g::yu1;
  int i1 = 0, i2 = 0;
  double step = 0.0;
  ticpts(a, b, i1, i2, step);
  const double big = std::max(std::fabs(i1 * step), std::fabs(i2 * step));
  const bool fixed = big >= widen(0.001f) && big < 10000.0;
  const std::string code = fixed ? "@n" : "@e";
  for (int k = i1; k <= i2; ++k) {
    const bool labelled = labels && k % 2 == 0;
    glabel(axis, k * step, labelled ? code : "");
    if (haverr()) return false;
    if (axis == 2 && labelled) {
      const std::string t = labelnumber(k * step, fixed);
      f = std::max(f, static_cast<int>(trimr(t).size()) - (fixed ? 0 : 7));
    }
  }
  return true;
}

void lines_at_ticks(bool grid, bool zero) {
  const double w = g::width;
  const std::string dash = g::dash.str();
  gsetr("linewidth", 0.5);
  gsets("dash", "1,8");
  int i1 = 0, i2 = 0;
  double step = 0.0;
  ticpts(g::xu0, g::xu1, i1, i2, step);
  for (int k = i1; k <= i2; ++k)
    if ((grid && k % 2 == 0) || (zero && k == 0)) gline2(k * step, g::yu0, k * step, g::yu1);
  ticpts(g::yu0, g::yu1, i1, i2, step);
  for (int k = i1; k <= i2; ++k)
    if ((grid && k % 2 == 0) || (zero && k == 0)) gline2(g::xu0, k * step, g::xu1, k * step);
  gsetr("linewidth", w);
  gsets("dash", dash);
}

}  // namespace

void ticpts(double a, double b, int& i1, int& i2, double& step) {
  i1 = 1, i2 = 0, step = 0.0;
  if (!(std::isfinite(a) && std::isfinite(b) && b > a)) return;
  const double r = (b - a) * widen(0.1f);
  const double e = std::log10(r);
  const double p = std::pow(10.0, e >= 0.0 ? std::trunc(e) : std::trunc(e) - 1.0);
  const double q = r / p;
  const double s = q < 1.5 ? p : q < 3.5 ? p * 2.0 : q < 7.5 ? p * 5.0 : p * 10.0;
  const double ta = std::trunc(a / s), tb = std::trunc(b / s);
  if (!(s > 0.0) || std::fabs(ta) > kMaxTick || std::fabs(tb) > kMaxTick) return;
  step = s;
  i1 = static_cast<int>(ta);
  if (a > 0.0 && a > i1 * step * widen(1.0001f)) ++i1;
  i2 = static_cast<int>(tb);
  if (b < 0.0 && b < i2 * step * widen(1.0001f)) --i2;
}

void gframe(std::string_view xtext, std::string_view ytext, bool xtics, bool ytics, bool xlabels,
            bool ylabels, double ygap, int panel, bool grid, bool zero) {
  if (!psopen()) return;
  glaout(panel, 0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  if (haverr()) return;
  gclip(0, 0.0, 0.0, 0.0, 0.0);
  if (!ticks_defined(g::xu0, g::xu1) || !ticks_defined(g::yu0, g::yu1)) {
    errmsg("Illegal plot range.");
    page_outline();
    return;
  }
  const double hx = xpt(g::width / 2.0), hy = ypt(g::width / 2.0);
  const int hal = g::ihalin, val = g::ivalin;
  g::ihalin = 1;
  auto stop = [&] {
    g::ihalin = hal;
    g::ivalin = val;
  };
  int f = 0;
  if ((xtics && !axis_ticks(1, xlabels, f)) || (ytics && !axis_ticks(2, ylabels, f))) return stop();
  if (!trimr(xtext).empty()) {
    g::ivalin = 2;
    gtext((g::xu0 + g::xu1) / 2.0,
          g::yu0 - hy - ypt(3.0 * g::sizem + widen(1.2f) * g::tsize), xtext);
    if (haverr()) return stop();
  }
  if (!trimr(ytext).empty()) {
    const bool rot = g::rotate;
    g::rotate = true;
    g::ivalin = 0;
    // Beside the number labels, but never closer to the edge of the page
    // than a margin of its own: the turned text reaches one text size to
    // the left of its base line.
    const double gap = 3.5 * g::sizem + widen(0.72f * static_cast<float>(f)) * g::tsize;
    const double page_left = -(g::port ? g::xpaper : g::ypaper) / 2.0;
    const double nearest = page_left + kTitleMargin + g::tsize;
    double d = ygap != 0.0 ? xpt(ygap) : xpt(gap) + hx;
    if (ygap == 0.0 && g::xd0 - gap - g::width / 2.0 < nearest) d = xpt(std::max(g::xd0 - nearest, 0.0));
    gtext(g::xu0 - d, (g::yu0 + g::yu1) / 2.0, ytext);
    g::rotate = rot;
    if (haverr()) return stop();
  }
  if (grid || zero) lines_at_ticks(grid, zero);
  outline(hx, hy, true);
  stop();
}

}  // namespace quarn
