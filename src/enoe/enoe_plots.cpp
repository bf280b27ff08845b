/*
 * Turns the stored peak records into plot command text, with one panel per cross peak or mirror
 * pair in plotbuildup and one per diagonal peak in plotdecay. Each routine collects its whole text
 * in one string and writes it at the end. A build-up panel is made in a fixed order: curves and
 * deviations, y range, measured data with its drawing commands, then simulated data with its own,
 * then the labels. The codes in opt choose the curves, the labels and the y range. Curves are
 * vectors indexed by mixing time from 1, with element 0 kept for time zero.
 */
#include "enoe/enoe_plots.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "enoe/enoe_data.h"
#include "enoe/enoe_output.h"
#include "enoe/enoe_sharedfun.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace ed = enoe_data;
namespace sf = enoe_sharedfun;

namespace {

const char* const kRule = "# ----------------------------------------------------------";
const char* const kLayout = "layout rows=5 columns=3 x0=-275 x1=275 y0=-325 y1=325 xgap=0.25 ygap=0.3";
// This prefix and the two below end inside an open quotation mark, so whatever appends the label
// must also close it.
const char* const kTitle = "text (plotx0+plotx1)*0.5 ploty1+0.05*(ploty1-ploty0) \"@b";
const char* const kText1 = "text (plotx0+plotx1)*0.25 ploty1-0.1*(ploty1-ploty0) \"@b";
const char* const kText2 = "text (plotx0+plotx1)*0.25 ploty1-0.2*(ploty1-ploty0) \"@b";
const char* const kChi = "@Sc@N@^2@N";

std::string tim(double v) { return fmt_f(v, 8, 4); }
std::string sci(double v) { return fmt_es(v, 15, 4); }
std::string fix2(double v) { return fmt_f(v, 10, 2); }

// The rate of a decay's model line: four decimals, or with an exponent
// when that does not fit eight places (asterisks make no expression).
std::string rate(double v) {
  // 999.9999 just fills the eight places; 1000 would need nine and so takes the exponent form.
  const std::string f = fmt_f(v, 8, 4);
  return f.find('*') == std::string::npos ? f : sci(v);
}

// The text without blanks, padded to 200 characters.
std::string squeezed(std::string text) {
  squeze(text, 0);
  return pad(text, 200);
}

bool any(const Array<int>& opt, int code) {
  for (long i = opt.lbound(); i <= opt.ubound(); ++i)
    if (opt(i) == code) return true;
  return false;
}

// The times may stand in any order: 0.04, 0.08, 0.02 gives 0.08. Needs at least one mixing time,
// as the first is read without a test.
double largest_time() {
  double t = ed::u_time(1);
  for (int k = 2; k <= ed::u_nt; ++k) t = std::max(t, ed::u_time(k));
  return t;
}

// v divided by its mean over 1..n (0 where the mean is 0: nothing to scale).
std::vector<double> scaled(const std::vector<double>& v, int from) {
  double mean = 0.0;
  const int n = ed::u_nt;
  for (int k = 1; k <= n; ++k) mean += v[k];
  mean /= n;
  std::vector<double> out(v.size(), 0.0);
  // Element 0 does not enter the mean, and elements below from stay 0. With from = 1, the values
  // 0, 1, 2, 3 have mean 2 and become 0, 0.5, 1, 1.5.
  for (std::size_t k = from; k < v.size(); ++k) out[k] = mean != 0.0 ? v[k] / mean : 0.0;
  return out;
}

// Deviation of the scaled curve y from the scaled simulation f; -1 with
// fewer than two mixing times or no signal.
double deviation(const std::vector<double>& f, const std::vector<double>& y) {
  const int n = ed::u_nt;
  if (n < 2) return -1.0;
  double sum = 0.0, top = 0.0;
  for (int k = 1; k <= n; ++k) {
    // Differences count in units of 0.1. For two times with f = 1, 1 and y = 0.8, 1.2, d is 2 and
    // -2, the sum 8, and the result sqrt(8 / 1) / 1.2, about 2.36.
    const double d = (f[k] - y[k]) / widen(0.1f);
    sum += d * d;
    top = std::max(top, std::abs(y[k]));
  }
  return top > 0.0 ? std::sqrt(sum / (n - 1)) / top : -1.0;
}

// "function ..." of the two-spin build-up of record p.
std::string model_line(const ed::CrossPeak& p, const Array<int>& opt) {
  // One model line serves both measured series of a peak; when code 2 is present it uses the
  // corrected rate, even if code 1 is given too.
  const double sigma = any(opt, 2) ? p.sigcorr : p.sigexp;
  Array<int> s(1, 3);
  for (int k = 1; k <= 3; ++k) s(k) = static_cast<int>(p.seff(k));
  const double lp = sf::lambda_p(p.rho1, p.rho2, s, sigma);
  const double lm = sf::lambda_m(p.rho1, p.rho2, s, sigma);
  // s(2) multiplies and then divides, which puts the model on the per-proton scale that measured()
  // gives the points. Squeezing joins the fixed-width numbers to their signs, so that "-    3"
  // becomes "-3".
  return "function " + squeezed(fmt_i(1, 5) + "*-" + fmt_i(s(2), 5) + "*(" + sci(sigma) + ")*(exp(" + sci(-lm) +
                                "*x)-exp(" + sci(-lp) + "*x))/" + sci(lp - lm) + "/" + fmt_i(s(2), 5)) +
         "\n";
}

// Curve of measured build-up divided by the proton count (index 1..n).
std::vector<double> measured(const ed::CrossPeak& p, bool corrected) {
  std::vector<double> y(ed::u_nt + 1, 0.0);
  const int s2 = static_cast<int>(p.seff(2));
  // seff(2), cut to an integer, is the divisor and must not be 0. Element 0 of the result stays 0.
  for (int k = 1; k <= ed::u_nt; ++k) y[k] = p.buildup(k) / s2 * (corrected ? p.bupcorravg(k) : 1.0);
  return y;
}

void buildup_panel(const ed::CrossPeak& c, const ed::CrossPeak* m, const Array<int>& opt, std::string& text) {
  using enoe_output::atom_label;
  const int n = ed::u_nt;
  const std::vector<double> zero(n + 1, 0.0);
  const auto y1 = measured(c, false), y2 = measured(c, true);
  const auto y3 = m ? measured(*m, false) : zero, y4 = m ? measured(*m, true) : zero;
  // The scaled curves do not follow the order of the raw ones: y5 and y7 belong to c, y6 and y8 to
  // its mirror. The data columns and the curves calls below rely on this numbering.
  const auto y5 = scaled(y1, 1), y6 = m ? scaled(y3, 1) : zero, y7 = scaled(y2, 1), y8 = m ? scaled(y4, 1) : zero;
  std::vector<double> f(n + 1, 0.0), t(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) {
    f[k] = c.fullavg(k);
    t[k] = c.twospinavg(k);
  }
  const auto fs = scaled(f, 1), ts = scaled(t, 1);
  // d1 sets the uncorrected points against fullavg, d2 the corrected points against twospinavg;
  // with a mirror peak, each becomes the mean of the two peaks' deviations.
  double d1 = deviation(fs, y5), d2 = deviation(ts, y7);
  if (m) {
    d1 = (d1 + deviation(fs, y6)) * 0.5;
    d2 = (d2 + deviation(ts, y8)) * 0.5;
  }
  // Effective distance of the panel: the geometric mean with the mirror.
  const double reff = m ? std::sqrt(c.reffcorr * m->reffcorr) : std::abs(c.reffcorr);

  const bool raw = any(opt, 1) || any(opt, 2) || any(opt, 3) || any(opt, 4) || any(opt, 5);
  double ymax = -HUGE_VAL;
  const auto top = [&](const std::vector<double>& v, int from) {
    for (int k = from; k <= n; ++k) ymax = std::max(ymax, v[k]);
  };
  // Raw and scaled curves differ in size, so the range comes from one group: codes 3 and 4 take
  // precedence over 6 to 9, and with none of these the measured raw points alone decide. The zero
  // curves of a missing mirror cannot raise a positive maximum.
  if (any(opt, 3) || any(opt, 4)) {
    for (const std::vector<double>* v : {&y1, &y2, &y3, &y4}) top(*v, 1);
    top(f, 0);
    top(t, 0);
  } else if (any(opt, 6) || any(opt, 7) || any(opt, 8) || any(opt, 9)) {
    for (const auto* v : {&y5, &y6, &y7, &y8}) top(*v, 1);
    top(fs, 0);
    top(ts, 0);
  } else {
    for (const auto* v : {&y1, &y2, &y3, &y4}) top(*v, 1);
  }

  // First data block: the time and then y1 to y8, always eight columns, so the column names mean
  // the same with or without a mirror peak.
  for (int k = 1; k <= n; ++k) {
    text += tim(ed::u_time(k));
    for (const auto* v : {&y1, &y2, &y3, &y4, &y5, &y6, &y7, &y8}) text += "   " + sci((*v)[k]);
    text += "\n";
  }
  // A panel without signal (nothing above 0) still needs a y range above
  // its Y0 of 0, or the plot command refuses its frame.
  const double ytop = ymax > 0.0 ? ymax + ymax / 10.0 : 1.0;
  text += "X0=0 Y0=0\n";
  // The margin keeps the last point off the frame: a largest time of 0.08 gives X1=0.0850.
  text += "X1=" + std::string(trim(tim(largest_time() + widen(0.005f)))) + " Y1=" + std::string(trim(sci(ytop))) +
          "\n";
  text += "color=black\n";
  text += raw ? "frame xtext=\"mixing time[s]\" ytext=\"normalized intensity / multi\"\n"
              : "frame xtext=\"mixing time[s]\" ytext=\"scaled normalized intensity\"\n";
  text += "clip on\n";
  // Refers to columns of the first data block, so it must run before the second block is written.
  const auto curves = [&](const ed::CrossPeak& p, const char* colour, const char* raw_y, const char* corr_y,
                          const char* s_raw, const char* s_corr) {
    const std::string col = std::string("color=") + colour + "\n";
    if (any(opt, 1)) text += col + "dot x " + raw_y + "\n";
    if (any(opt, 2)) text += col + "cross x " + corr_y + "\n";
    if (any(opt, 1) || any(opt, 2)) text += model_line(p, opt);
    if (any(opt, 6)) text += col + "dot x " + s_raw + "\n";
    if (any(opt, 7)) text += col + "cross x " + s_corr + "\n";
  };
  curves(c, "green", "y1", "y2", "y5", "y7");
  if (m) curves(*m, "blue", "y3", "y4", "y6", "y8");
  // Second data block, starting at time 0 with zeros so that the simulated curves begin at the
  // origin. From here y1 to y4 mean f, t, fs and ts, which is what the longspline commands draw.
  for (int k = 0; k <= n; ++k) {
    text += tim(k == 0 ? 0.0 : ed::u_time(k));
    for (const std::vector<double>* v : std::initializer_list<const std::vector<double>*>{&f, &t, &fs, &ts}) text += "   " + sci((*v)[k]);
    text += "\n";
  }
  if (any(opt, 3)) text += "color=black\nlongspline x y1\n";
  if (any(opt, 4)) text += "color=red\nlongspline x y2\n";
  if (any(opt, 8)) text += "color=black\nlongspline x y3\n";
  if (any(opt, 9)) text += "color=red\nlongspline x y4\n";
  text += "clip off\n";
  // One peak of the pair without its own normalisation is enough to mark the whole panel.
  const bool default_norm = !c.normalizable || (m && !m->normalizable);
  text += std::string(kTitle) + atom_label(c.dimatoms(1)) + "   " + atom_label(c.dimatoms(2)) +
          (default_norm ? " default-norm" : "") + "\"\n";
  const auto line = [&](const char* colour, const char* prefix, const std::string& label, double v) {
    text += std::string("color=") + colour + "\n" + prefix + label + fix2(v) + "\"\n";
  };
  if (any(opt, 1) || any(opt, 5)) {
    line("green", kText1, std::string("o ") + kChi + " = ", c.chiexp);
    if (m) line("blue", kText2, std::string("o ") + kChi + " = ", m->chiexp);
  }
  if (any(opt, 2) || any(opt, 5)) {
    line("green", kText1, std::string("+ ") + kChi + " =  ", c.chicorr);
    if (m) line("blue", kText2, std::string("+ ") + kChi + " = ", m->chicorr);
  }
  // Codes 6 and 8 show d1, codes 7 and 9 show d2; the effective distance goes with either.
  for (const auto& [codes, d] : {std::pair{any(opt, 6) || any(opt, 8), d1}, std::pair{any(opt, 7) || any(opt, 9), d2}}) {
    if (!codes) continue;
    line("black", kText1, std::string(kChi) + " = ", d);
    line("black", kText2, "reff= ", reff);
  }
  text += std::string(kRule) + "\n";
}

}  // namespace

void plotbuildup(const Array<int>& opt, const std::string& file) {
  std::string text = std::string("#enoe intensity vs. mixing time\n \nalign=center\n") + kLayout +
                     "\nautoscale=off\n" + kRule + "\n";
  for (int i = 1; i <= ed::ncross; ++i) {
    const ed::CrossPeak& c = ed::crosspeak(i);
    // The second peak of a mirror pair is already drawn in blue in the panel of the first.
    if (c.idir == 2) continue;
    buildup_panel(c, c.idir == 1 ? &ed::crosspeak(c.ipartner) : nullptr, opt, text);
  }
  // The result can be dropped because write_text_file has already reported a failure.
  enoe_output::write_text_file(file, text);
}

void plotdecay(const Array<int>& opt, const std::string& file) {
  // Data, y range and model must share this factor; the function command below spells it out again
  // as 1000000, so change both together. An intensity of 2.5E+07 is plotted as 25.
  constexpr double kScale = 1000000.0;
  std::string text = std::string("#diag intensity vs. mixing time\n \nalign=center\n") + kLayout + "\n" + kRule + "\n";
  const int n = ed::u_nt;
  for (int i = 1; i <= ed::ndiag; ++i) {
    const ed::DiagPeak& d = ed::diagpeak(i);
    double vmin = HUGE_VAL, top = 0.0, sum = 0.0;
    for (int k = 1; k <= n; ++k) {
      const double v = d.intens(k) / kScale;
      text += tim(ed::u_time(k)) + "   " + sci(v) + "\n";
      vmin = std::min(vmin, v);
      top = std::max(top, std::abs(v));
      const double model = d.izero * std::exp(-d.rho * ed::u_time(k)) / kScale;
      sum += (model - v) * (model - v);
    }
    text += "X0=0 Y0=" + squeezed(sci(vmin - vmin / 10.0)) + "\n";
    // The padding added by squeezed separates X1 from Y1. Y1 is the model's value at time 0.
    text += "X1=" + squeezed(tim(largest_time() + widen(0.005f))) + "Y1=" + squeezed(sci(d.izero / kScale)) + "\n";
    text += "color=black\nframe xtext=\"mixing time[s]\" ytext=\"intensity * 10@^5@N [a.u.]\"\nclip off\n";
    text += std::string(kTitle) + enoe_output::atom_label(d.dimatoms(1)) + "\"\n";
    text += "clip on\ncolor=green\ndot x y1\n";
    text += "function " + squeezed("(" + sci(d.izero) + ")*exp(-" + rate(d.rho) + "*x)/" + fmt_i(1000000, 8)) +
            "\n";
    if (any(opt, 5)) {
      // Unlike deviation(), this compares unscaled curves and has no 0.1 unit. Points 4 and 2
      // against model values 4.1 and 1.9 give sqrt(0.02 / 1) / 4, printed as 0.04. With one mixing
      // time or all intensities zero it shows -1 instead of dividing by zero.
      const double dev = n >= 2 && top > 0.0 ? std::sqrt(sum / (n - 1)) / top : -1.0;
      text += "color=black\ntext (plotx0+plotx1)*0.70 ploty1-0.1*(ploty1-ploty0) \"@b" + std::string(kChi) + " = " +
              fix2(dev) + "\"\n";
    }
    text += std::string(kRule) + "\n";
  }
  enoe_output::write_text_file(file, text);
}

}  // namespace quarn
