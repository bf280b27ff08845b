// The command spectrum.
//
// Every per-dimension value of one command (labels, ranges, scales) comes
// from the spectrum it works on: spectrum 1, or the one named by specfile=.
#include "spectra/spectrum_command.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/spectradata.h"
#include "data/spectrum_type.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "spectra/contour_pick.h"
#include "spectra/global_cut.h"
#include "spectra/local_noise.h"
#include "spectra/pick_filter.h"
#include "spectra/spectrum_store.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace su = spectrum_util;

namespace {

// Largest step_size: the sub-point steps of the peak interpolation (the
// overlap pass holds window x step_size values per line).
constexpr double kMaxStepSize = 1000.0;

}  // namespace

double mdian3(const double* x, long n, long step) {
  long nz = 0;
  double sum0 = 0.0;
  for (long j = 0; j < n; ++j) {
    const double v = std::fabs(x[j * step]);
    if (v != 0.0) {
      ++nz;
      sum0 += v;
    }
  }
  double a = nz > 0 ? sum0 / static_cast<double>(nz) : 0.0;
  double eps = a;
  const double big = widen(1.0e30f);
  double am = -big, ap = big;
  const long limit = std::max(2L, nz / 20);
  for (int pass = 0; pass < 10000; ++pass) {
    long np = 0, nm = 0, ne = 0;
    double xp = big, xm = -big, sum = 0.0, sumx = 0.0;
    for (long j = 0; j < n; ++j) {
      const double v = std::fabs(x[j * step]);
      if (v == a && v != 0.0) ++ne;
      if (v == 0.0 || v == a) continue;
      if (v > a) {
        ++np;
        xp = std::min(xp, v);
      } else {
        ++nm;
        xm = std::max(xm, v);
      }
      const double w = 1.0 / (eps + std::fabs(v - a));
      sum += w;
      sumx += v * w;
    }
    double next = a;
    // Values equal to the estimate hold the ranks nm + 1 .. nm + ne: when
    // a middle rank is among them the estimate is the median, however
    // unequal the counts on either side (a constant sample, or whole
    // numbers with many repeats, which would otherwise be stepped over
    // pass after pass).
    if (ne > 0 && nm < nz / 2 + 1 && nm + ne >= (nz + 1) / 2) {
      auto ranked = [&](long k) { return k <= nm ? xm : k <= nm + ne ? a : xp; };
      return nz % 2 == 0 ? (ranked(nz / 2) + ranked(nz / 2 + 1)) / 2.0 : ranked((nz + 1) / 2);
    }
    if (np - nm >= limit) {
      am = a;
      next = xp + std::max(0.0, sumx / sum - a) * 1.5;
      if (next > ap) next = (a + ap) / 2.0;
    } else if (nm - np >= limit) {
      ap = a;
      next = xm + std::min(0.0, sumx / sum - a) * 1.5;
      if (next < am) next = (a + am) / 2.0;
    } else if (nz % 2 == 0) {
      return np == nm ? (xm + xp) / 2.0 : np > nm ? (a + xp) / 2.0 : (a + xm) / 2.0;
    } else {
      return np == nm ? a : np > nm ? xp : xm;
    }
    eps = 1.5 * std::fabs(next - a);
    a = next;
  }
  return a;
}

namespace {

// Sampling step of the global noise level for n values, nfirst along the
// first axis (never the length of that axis).
long noise_step(long n, long nfirst) {
  if (n > 1000000) return nfirst == 97 ? 103 : 97;
  if (n > 100000) return nfirst == 11 ? 13 : 11;
  return 1;
}

}  // namespace

double anoise(const double* x, long nfirst, long nrest) {
  const long n = nfirst * nrest;
  const long step = noise_step(n, nfirst);
  return mdian3(x, n / step, step);
}

void split2string(std::string_view text, std::string_view separator, int n, Array<Str<1000>>& items) {
  const std::string_view t = trimr(text);
  std::size_t start = 0;
  int k = 0;
  while (k < n) {
    const std::size_t p = k + 1 < n ? t.find(separator, start) : std::string_view::npos;
    items(items.lbound() + k) = t.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
    ++k;
    if (p == std::string_view::npos) break;
    start = p + separator.size();
  }
}

namespace {

// Comma-separated items of an option value (none for a blank value).
std::vector<std::string> items_of(const std::string& value) {
  std::vector<std::string> out;
  const std::string v(trimr(value));
  if (v.empty()) return out;
  std::size_t p = 0;
  for (;;) {
    const std::size_t c = v.find(',', p);
    out.push_back(std::string(trim(v.substr(p, c == std::string::npos ? std::string::npos : c - p))));
    if (c == std::string::npos) break;
    p = c + 1;
  }
  return out;
}

// A number of an option list; false after an error naming the option.
bool number(const std::string& item, const char* option, double& value) {
  const auto v = list_read_r(trim(fit(item, 20)));
  if (!v || !std::isfinite(*v)) {
    errmsg("Illegal number " + strq(item) + " in parameter " + strq(option) + ".");
    return false;
  }
  value = *v;
  return true;
}

// Spectrum s held with its axes and grid; else an error.
bool usable(int s) {
  const su::PublicSpectra& p = su::public_spectra;
  if (s >= 1 && s <= p.num_spectra && s <= p.axes.size() && s <= p.intensity.size() &&
      p.intensity(s).points.allocated())
    return true;
  // A spectrum whose intensities were released (structures remove_int) is
  // still in memory.
  const bool held = s >= 1 && s <= p.num_spectra;
  errmsg(s == 1 && !held ? std::string("No spectrum in memory.") : "Spectrum " + intp(s) + " has no intensities.");
  return false;
}

// The spectrum of specfile= (1 when blank); -999 after an error.
int spectrum_of(const std::string& specfile) {
  const int s = lenstr(specfile) == 0 ? 1 : su::get_spectrum_number(trimr(specfile));
  if (s < 1 || !usable(s)) return -999;
  return s;
}

// Dimension of spectrum s whose label is item; 0 when none.
int dimension_of(int s, const std::string& item) {
  for (int d = 1; d <= su::public_spectra.basis(s).ndim; ++d)
    if (txteq(su::axis(s, d).label, item)) return d;
  return 0;
}

void global_noise_level() {
  if (!usable(1)) return;
  const Array4<float>& p = su::public_spectra.intensity(1).points;
  const long n = p.size();
  const long step = noise_step(n, p.extent(1));
  // Only the sampled points are copied (every step-th one), not the grid.
  std::vector<double> sample(static_cast<std::size_t>(n / step));
  for (std::size_t j = 0; j < sample.size(); ++j) sample[j] = p.data()[static_cast<long>(j) * step];
  su::global_noise = mdian3(sample.data(), static_cast<long>(sample.size()), 1);
  putlin(2, "Global noise level: " + reale(su::global_noise, 0, 2));
}

// The picking range, (2, 4), when it is not allocated yet.
void allocate_ppm_range() {
  if (!quarndata::ppm_range.allocated()) ralo2(quarndata::ppm_range, 2, 4, 0, 0);
}

// The option checks of the pick action; false after an error. The picking
// range goes to quarndata::ppm_range, dimension by dimension as it is read.
bool pick_options(int& s, pikpeak::ContourPick& g) {
  s = spectrum_of(getpar("specfile"));
  if (s < 1) return false;
  const int ndim = su::public_spectra.basis(s).ndim;
  // contourdim
  const std::vector<std::string> cd = items_of(getpar("contourdim"));
  if (cd.empty()) {
    errmsg("No dimensions for contour line creation selected.@/Please provide a selection via the parameter "
           "'contourdim'.");
    return false;
  }
  if (cd.size() > 2) {
    errmsg("Incorrect specification of parameter 'contourdim'.@/The number of specified dimensions has to be two.");
    return false;
  }
  const int first = dimension_of(s, cd[0]);
  const int second = cd.size() == 2 ? dimension_of(s, cd[1]) : 0;
  if (first == 0 || second == 0) {
    errmsg("Incorrect specification of parameter 'contourdim'.@/The number of selected dimensions has to be two.");
    return false;
  }
  if (first == second) {
    errmsg("Incorrect specification of parameter 'contourdim'.@/Two different dimensions have to be specified.");
    return false;
  }
  // scale
  std::array<double, 4> scale{1.0e10, 1.0e10, 1.0e10, 1.0e10};
  const std::vector<std::string> sc = items_of(getpar("scale"));
  if (!sc.empty()) {
    if (static_cast<int>(sc.size()) != ndim) {
      errmsg("Incorrect specification of parameter 'scale'.@/The number of specified factors has to match@/the "
             "dimensionality of the spectrum.");
      return false;
    }
    for (int d = 1; d <= ndim; ++d)
      if (!number(sc[static_cast<std::size_t>(d - 1)], "scale", scale[static_cast<std::size_t>(d - 1)])) return false;
  } else {
    for (int d = 1; d <= ndim; ++d) {
      const char c = su::axis(s, d).label(1);
      if (c == 'H') {
        scale[static_cast<std::size_t>(d - 1)] = widen(0.09f);
      } else if (c == 'C' || c == 'N') {
        scale[static_cast<std::size_t>(d - 1)] = widen(0.9f);
      } else {
        errmsg(std::string("No automatic line width detection for nucleus '") + c + "' available.");
        return false;
      }
    }
    if (!option("autoscale"))
      wrnmsg("No scaling parameters for contour line scaling are specified.@/Contour lines will be rescaled to "
             "default nucleus values.");
  }
  g.d1 = std::min(first, second);
  g.d2 = std::max(first, second);
  const double sf = scale[static_cast<std::size_t>(g.d1 - 1)], sg = scale[static_cast<std::size_t>(g.d2 - 1)];
  g.scale = sg > sf ? std::array<double, 2>{1.0, sg / sf} : sf > sg ? std::array<double, 2>{sf / sg, 1.0}
                                                                    : std::array<double, 2>{1.0, 1.0};
  g.window = 0;
  // The window in points, at most the size of the spectrum.
  for (int d = 1; d <= ndim; ++d) {
    const double w = 2.0 * scale[static_cast<std::size_t>(d - 1)] / su::axis(s, d).ppm_step;
    const int size = su::axis(s, d).npoints;
    g.window = std::max(g.window, std::fabs(w) < size ? static_cast<int>(std::lround(w)) : size);
  }
  // pickrange
  const std::vector<std::string> pr = items_of(getpar("pickrange"));
  if (!pr.empty() && static_cast<int>(pr.size()) != ndim) {
    errmsg("Incorrect specification of parameter 'pickrange'.@/The number of specified ranges has to match@/the "
           "dimensionality of the spectrum.");
    return false;
  }
  bool low_out = false, high_out = false;
  for (int d = 1; d <= ndim; ++d) {
    quarndata::ppm_range(1, d) = su::axis(s, d).ppm_min;
    quarndata::ppm_range(2, d) = su::axis(s, d).ppm_max;
  }
  for (int d = 1; d <= ndim && !pr.empty(); ++d) {
    const su::Axis& a = su::axis(s, d);
    double lo = a.ppm_min, hi = a.ppm_max;
    const std::string& item = pr[static_cast<std::size_t>(d - 1)];
    if (!item.empty()) {
      Array<Str<1000>> parts(2);
      split2string(item, "..", 2, parts);
      const auto l = list_read_r(trim(parts(1).str())), h = list_read_r(trim(parts(2).str()));
      if (!l || !h || !std::isfinite(*l) || !std::isfinite(*h) || item.find("..") == std::string::npos) {
        errmsg("Illegal range " + strq(item) + " in parameter 'pickrange'.");
        return false;
      }
      // Given from high to low, as spectra are drawn, it would hold no
      // point and pick nothing.
      if (*l > *h) {
        errmsg("Illegal range " + strq(item) + " in parameter 'pickrange': its lower limit lies above its upper "
               "limit.");
        return false;
      }
      lo = *l;
      hi = *h;
    }
    quarndata::ppm_range(1, d) = lo;
    quarndata::ppm_range(2, d) = hi;
    // A limit less than half a point outside the axis selects the same
    // points as the axis limit (the range as the summary prints it, rounded
    // to 4 decimals, often lies that little outside).
    const double slack = 0.5 * static_cast<double>(a.ppm_step);
    low_out = low_out || lo < a.ppm_min - slack;
    high_out = high_out || hi > a.ppm_max + slack;
  }
  if (low_out) errmsg("Incorrect spectral range for peak picking!");
  if (high_out) errmsg("Incorrect spectral range for peak picking!");
  if (low_out || high_out) return false;
  // sol, waterline, water_tol
  const std::vector<std::string> sol = items_of(getpar("sol"));
  if (static_cast<int>(sol.size()) > ndim) {
    errmsg("Incorrect specification of parameter 'sol'.@/The number of specified solvent regions cannot be "
           "@/higher than the dimensionality of the spectrum.");
    return false;
  }
  const std::vector<std::string> wl = items_of(getpar("waterline"));
  if (!sol.empty() && wl.size() > sol.size()) {
    errmsg("Incorrect specification of parameter 'waterline'.@/The number of solvent position has to be less or "
           "equal @/to the number of solvent dimensions specified in 'sol'.");
    return false;
  }
  for (const std::string& item : sol) {
    // A label of no dimension would leave its solvent band unremoved, and
    // the water line given for it unplaced, without a word.
    const int d = dimension_of(s, item);
    if (d == 0) {
      errmsg("Incorrect specification of parameter 'sol'.@/The label " + strq(item) +
             " is not a dimension of the spectrum.");
      return false;
    }
    g.solvent[static_cast<std::size_t>(d - 1)] = true;
  }
  // One value serves every dimension; several go to the dimensions of sol.
  auto place = [&](const std::vector<std::string>& values, const char* option, std::array<double, 4>& out) {
    out.fill(0.0);
    for (std::size_t k = 0; k < values.size(); ++k) {
      double v = 0.0;
      if (!number(values[k], option, v)) return false;
      if (values.size() == 1) {
        out.fill(v);
      } else if (k < sol.size()) {
        if (const int d = dimension_of(s, sol[k]); d > 0) out[static_cast<std::size_t>(d - 1)] = v;
      }
    }
    return true;
  };
  if (!place(wl, "waterline", g.waterline)) return false;
  const std::vector<std::string> wt = items_of(getpar("water_tol"));
  if (!wt.empty() && wt.size() != wl.size()) {
    errmsg("Incorrect specification of parameter 'water_tol'.@/The number of specified tolerance values has to "
           "be@/equal to the number of specified position in 'waterline'.");
    return false;
  }
  if (!place(wt, "water_tol", g.water_tol)) return false;
  g.method = iparam("method");
  g.step_size = rparam("step_size");
  g.diagonal_tol = rparam("diagonal_tol");
  g.sigcut = rparam("sigcut");
  g.include_diagonal = option("include_diagonal");
  g.only_neg = option("only_neg");
  g.only_pos = option("only_pos");
  g.half_pixel_cal = option("half_pixel_cal");
  g.userglobal = rparam("userglobal");
  g.search_area = iparam("search_area");
  g.factor = rparam("factor");
  g.basefactor = rparam("basefactor");
  g.contourfile = getpar("contourfile");
  g.resolve_ovlp = option("resolve_ovlp");
  g.cells = option("cells");
  g.autoscale = option("autoscale");
  return true;
}

// The filter method's own options; false after an error.
bool filter_options(int s, pikfil::PickFilter& f) {
  const int ndim = su::public_spectra.basis(s).ndim;
  const std::vector<std::string> ref = items_of(getpar("reference")), dims = items_of(getpar("dimensions"));
  const char* missing = "For restricted peak picking the parameters 'reference'@/and 'dimensions' have to be provided.";
  if (ref.empty()) {
    errmsg(missing);
    return false;
  }
  if (static_cast<int>(ref.size()) > ndim) {
    errmsg("Incorrect specification of parameter 'reference'.");
    return false;
  }
  if (dims.empty()) {
    errmsg(missing);
    return false;
  }
  if (static_cast<int>(dims.size()) > ndim) {
    errmsg("Incorrect specification of parameter 'dimensions'.");
    return false;
  }
  if (dims.size() != ref.size()) {
    errmsg("Number of specified labels in 'dimensions' has to equal@/the number of specified labels in 'reference'.");
    return false;
  }
  const std::vector<std::string> tol = items_of(getpar("piktol"));
  if (tol.empty()) {
    errmsg("No tolerances for accepting peaks in the restricted picking @/mode selected. Please provide tolerances "
           "via the parameter 'piktol'.");
    return false;
  }
  if (static_cast<int>(tol.size()) != ndim) {
    errmsg("Incorrect specification of parameter 'piktol'.@/The number of specified tolerances has to match the "
           "@/dimensionality of the spectrum in memory.");
    return false;
  }
  for (std::size_t d = 0; d < tol.size(); ++d)
    if (!number(tol[d], "piktol", f.piktol[d])) return false;
  f.reference = ref;
  f.dimensions = dims;
  return true;
}

// The format of the list picked in spectrum s: the one given when s was
// read, like its labels (that of the spectrum read last is another
// spectrum's when specfile= names an earlier one, or spectrum 1 is picked
// after a read with append).
std::string list_format(int s) { return std::string(trimr(su::public_spectra.basis(s).format.str())); }

// The format of the new list names a spectrum type of as many dimensions
// as spectrum s, and its dimensions; else an error, before anything is
// picked. A type of another number would give a list whose positions go to
// the type's columns only (the others lost) and which no reader takes back;
// a format the pickers cannot resolve would be reported once for every
// peak found, and no list made.
bool format_fits(int s) {
  std::string format = list_format(s);
  squeze(format, 1);
  const std::string_view text = trim(format);
  const std::string_view name = text.substr(0, text.find(' '));
  const int ndim = su::public_spectra.basis(s).ndim;
  const int t = spectrum_type_number(name);
  if (t >= 1 && spectradata::spec(t).ndim != ndim) {
    errmsg("Illegal peak list format " + strq(text) + " for a list of " + plural(ndim, "dimension") + ".");
    return false;
  }
  std::array<int, 8> elements{}, order{};
  int ispec = 0;
  pikspc(trimr(format), ispec, elements, order);
  return ispec >= 1;
}

// The pick methods: the options only the method checks (none: nullptr)
// and its picker (none: the method picks nothing), which replaces the
// peaks in memory.
struct Picker {
  bool (*check)(int s, pikfil::PickFilter& g);
  void (*pick)(pikfil::PickFilter& g, int s);
};

void global_pick(pikfil::PickFilter& g, int s) {
  const int n = pikpeak::global_cut(g, list_format(s), s);
  if (!haverr()) putlin(2, plural(n, "peak") + " picked.");
}

// With autoscale a first pass finds the scale factors of the picking pass.
void contour_pick(pikfil::PickFilter& g, int s) {
  if (g.autoscale) {
    pikpeak::ContourPick first = g;
    first.contourfile = " ";
    pikpeak::contour(first, list_format(s), s);
    g.scale = first.scale;
    if (haverr()) return;
  }
  g.autoscale = false;
  pikpeak::contour(g, list_format(s), s);
}

// In the order the option "action" of the pick action offers them.
constexpr CommandAction<Picker> kPickers[] = {
    {"global", {nullptr, global_pick}},
    {"local", {nullptr, nullptr}},
    {"contour", {nullptr, contour_pick}},
    {"filter",
     {filter_options, [](pikfil::PickFilter& g, int s) { pikfil::pfil(g, list_format(s), s); }}},
};
static_assert(own_routines(kPickers, [](const Picker& p) { return p.pick; }));

// Action noise.
void noise(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, "type=global|local=global **");
  if (haverr()) return;
  if (iparam("type") == 1) {
    params(args, nargs, " ");
    if (haverr()) return;
    global_noise_level();
    return;
  }
  params(args, nargs, "ncut=@r=2.5 specfile=*= ");
  if (haverr()) return;
  const int s = spectrum_of(getpar("specfile"));
  if (s < 1) return;
  allocate_ppm_range();
  pikpeak::local_noise(rparam("ncut"), s, {});
  putlin(2, "Local noise level has been determined.");
}

// Action pick.
void pick(Array<Str<1000>>& args, int& nargs) {
  allocate_ppm_range();
  std::string method;
  const Picker* picker = parse_action(kPickers, "=contour **", args, nargs, nullptr, method);
  if (picker == nullptr) return;
  params(args, nargs,
         "method=nodiag|diag=diag contourdim=*= specfile=*= scale=*= search_area=@i=3 diagonal_tol=@r=0.2 "
         "waterline=*=4.7 water_tol=*=0.1 plotname=*= step_size=@r=20.0 iunit=@i=1 userglobal=@r=0.0 piktol=*= "
         "sol=*= pickrange=*= reference=*= dimensions=*= sigcut=@r=1.0 ppm_plot1=@r=1.0 ppm_plot2=@r=1.0 "
         "factor=@r=1.3 ppm_plot3=@r=1.0 ppm_plot4=@r=1.0 basefactor=@r=3.0 contourfile=*= only_neg only_pos "
         "include_diagonal resolve_ovlp half_pixel_cal cells autoscale");
  if (haverr()) return;
  int s = 0;
  pikfil::PickFilter g;
  if (!pick_options(s, g) || picker->pick == nullptr) return;
  if (!(g.step_size > 0.0 && g.step_size <= kMaxStepSize)) {
    errmsg("Illegal step size " + realp(g.step_size, 6) + ".");
    return;
  }
  if (picker->check != nullptr && !picker->check(s, g)) return;
  if (!format_fits(s)) return;
  // The pickers replace the peaks in memory; one that fails (no peak
  // found, an illegal range) leaves them as they were.
  const PeakStoreCopy before;
  picker->pick(g, s);
  if (haverr()) before.restore();
}

}  // namespace

void spectrum(Array<Str<1000>>& args, int& nargs) {
  using Run = void (*)(Array<Str<1000>>& a, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"noise", noise},
      {"pick", pick},
      {"baseline", [](Array<Str<1000>>&, int&) {}},  // accepted; does nothing
  };
  static_assert(own_routines(actions));
  if (nargs < 1) {
    errmsg("No parameters.");
    return;
  }
  std::string action;
  const Run* run = parse_action(actions, "=noise **", args, nargs, nullptr, action);
  if (haverr()) return;
  setcmd("spectrum " + pad(action, 20));
  if (run != nullptr) (*run)(args, nargs);
}

}  // namespace quarn
