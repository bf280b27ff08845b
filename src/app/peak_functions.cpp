#include "app/peak_functions.h"

#include <algorithm>
#include <type_traits>

#include "app/function_call.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_peaks.h"
#include "enoe/enoe_spdfm.h"
#include "data/spectradata.h"
#include "restraints/calibrate.h"
#include "spectra/spectrum_store.h"

namespace quarn {

namespace qd = quarndata;
namespace sd = spectradata;

namespace {

using Call = FunctionCall;

constexpr int kDims = 8;

template <class A>
bool has(const A& a, long i) {
  return a.allocated() && i >= a.lbound() && i <= a.ubound();
}

// Column of a per-atom-and-list array: present when the array holds it.
template <class A>
bool has2(const A& a, long i, long j) {
  return a.allocated() && i >= a.lbound(1) && i <= a.ubound(1) && j >= a.lbound(2) && j <= a.ubound(2);
}

// Peak entries that count as assignments (assigned_entry).
int assigned_entries() {
  int k = 0;
  for (int e = 1; e <= qd::npeaks && e <= qd::ipa.ubound(2); ++e)
    if (assigned_entry(e)) ++k;
  return k;
}

// Peak list l (1..npkl) whose per-list arrays hold it.
bool peak_list(int l) { return l >= 1 && l <= qd::npkl && has(qd::ndim, l); }

// Spectrum type of list l, or 0 when it has none.
int spectrum_type(int l) {
  if (!has(qd::ipspec, l)) return 0;
  const int t = qd::ipspec(l);
  return t >= 1 && t <= sd::nspec && has(sd::spec, t) ? t : 0;
}

bool no_argument(std::string_view n, Call& c) {
  if (n == "npeaks") {
    c.integer(qd::npeaks);
  } else if (n == "nassign") {
    c.integer(qd::npeaks > 0 && qd::ipa.allocated() ? assigned_entries() : 0);
  } else if (n == "npkl") {
    c.integer(qd::npkl);
  } else if (n == "ndim") {
    if (peak_list(1))
      c.integer(qd::ndim(1));
    else
      c.decline();
  } else if (n == "nshifts") {
    // Shifts of list 1 (an entry holding 999.0 is none); the arrays hold
    // that list once a molecule exists.
    int k = 0;
    for (int a = 1; a <= qd::na && has2(qd::iprot, a, 1); ++a)
      if (qd::has_shift(a, 1)) ++k;
    c.integer(k);
  } else if (n == "global_noise") {
    c.real(spectrum_util::global_noise);
  } else if (n == "calconst") {
    c.real(qd::calcon);
  } else {
    return false;
  }
  return true;
}

// Attribute of peak entry k (1..npeaks).
template <class T>
void entry(Call& c, const Array<T>& a) {
  int e = 0;
  if (!c.index(1, 1, qd::npeaks, e) || !has(a, e)) {
    c.decline();
  } else if constexpr (std::is_same_v<T, double>) {
    c.real(a(e));
  } else if constexpr (std::is_same_v<T, bool>) {
    c.integer(a(e) ? 1 : 0);
  } else {
    c.integer(a(e));
  }
}

bool one_argument(std::string_view n, Call& c) {
  if (n == "inpk") {
    entry(c, qd::inpk);
  } else if (n == "npk") {
    entry(c, qd::npk);
  } else if (n == "ipkl") {
    entry(c, qd::ipkl);
  } else if (n == "vol") {
    entry(c, qd::vol);
  } else if (n == "psel") {
    entry(c, qd::psel);
  } else if (n == "ndim" || n == "pklnam" || n == "specnam") {
    int l = 0;
    if (!c.index(1, 1, qd::npkl, l) || !peak_list(l)) {
      c.decline();
    } else if (n == "ndim") {
      c.integer(qd::ndim(l));
    } else if (n == "pklnam") {
      c.text(has(qd::pklnam, l) ? qd::pklnam(l).str() : "");
    } else {
      const int t = spectrum_type(l);
      if (t == 0)
        c.decline();
      else
        c.text(sd::spec(t).name.str());
    }
  } else if (n == "ppm_min" || n == "ppm_max") {
    // Axis d of the last spectrum in memory, 0 beyond its dimensions;
    // declined when no spectrum is held.
    namespace su = spectrum_util;
    const int s = su::nspectra();
    int d = 0;
    if (s < 1 || s > su::public_spectra.axes.size() || !c.index(1, 1, 8, d)) {
      c.decline();
    } else if (d > std::min<long>(su::public_spectra.basis(s).ndim, su::public_spectra.axes(s).size())) {
      c.real(0.0);
    } else {
      c.real(n == "ppm_min" ? su::axis(s, d).ppm_min : su::axis(s, d).ppm_max);
    }
  } else {
    return false;
  }
  return true;
}

// Dimension name of list l's spectrum type for list dimension d (d itself,
// or the spectrum dimension it stands for).
void dimension_name(Call& c, bool permuted) {
  int l = 0;
  int d = 0;
  if (!c.index(1, 1, qd::npkl, l) || !peak_list(l) || !c.index(2, 1, std::min(qd::ndim(l), kDims), d)) {
    c.decline();
    return;
  }
  const int t = spectrum_type(l);
  if (permuted) d = has2(qd::iperm, d, l) ? qd::iperm(d, l) : 0;
  if (t == 0 || d < 1 || d > kDims || !has(sd::spec(t).dimnam, d)) {
    c.decline();
    return;
  }
  c.text(sd::spec(t).dimnam(d).str());
}

// Chemical shift, spread or reference shift of atom k in list l; 999.0 when
// the atom has no entry in the list.
void atom_shift(std::string_view n, Call& c) {
  int a = 0;
  int l = 0;
  if (!c.index(1, 1, qd::na, a) || !c.index(2, 1, std::max(qd::npkl, 1), l)) {
    c.decline();
    return;
  }
  const bool reference = n == "refshift";
  const Array2<int>& entries = reference ? qd::iprotr : qd::iprot;
  const Array2<double>& values = reference ? qd::shiftr : n == "dshift" ? qd::dshift : qd::shift;
  if (!has2(entries, a, l) || !has2(values, a, l)) {
    c.decline();
    return;
  }
  c.real(entries(a, l) < 1 ? qd::no_shift : values(a, l));
}

// Statistic k of the residue library's chemical-shift statistics for atom i.
void library_statistic(Call& c) {
  int k = 0;
  int i = 0;
  if (!c.index(1, 1, 4, k) || !c.index(2, 1, qd::na, i) || !has(qd::iar, i)) {
    c.decline();
    return;
  }
  const int r = qd::iar(i);
  const int t = has(qd::irlib, r) ? qd::irlib(r) : 0;
  if (t < 1 || t > qd::naa || !has(qd::ifira, r) || !has(qd::ifirat, t)) {
    c.decline();
    return;
  }
  const int j = i - qd::ifira(r) + qd::ifirat(t);
  if (!has2(qd::ncstab, j, t) || qd::ncstab(j, t) < 1) {
    c.real(qd::no_shift);
    return;
  }
  c.real(qd::cstab(k, j, t));
}

bool two_arguments(std::string_view n, Call& c) {
  if (n == "ppm") {
    int e = 0;
    int d = 0;
    if (!c.index(2, 1, qd::npeaks, e) || !has(qd::ipkl, e) || !peak_list(qd::ipkl(e)) ||
        !c.index(1, 1, std::min(qd::ndim(qd::ipkl(e)), kDims), d) || !has2(qd::ppm, d, e)) {
      c.decline();
    } else {
      c.real(qd::ppm(d, e));
    }
  } else if (n == "ipa") {
    int k = 0;
    int e = 0;
    if (!c.index(1, 1, kDims, k) || !c.index(2, 1, qd::npeaks, e) || !has2(qd::ipa, k, e))
      c.decline();
    else
      c.integer(qd::ipa(k, e));
  } else if (n == "ipel") {
    int d = 0;
    int l = 0;
    if (!c.index(2, 1, qd::npkl, l) || !peak_list(l) || !c.index(1, 1, std::min(qd::ndim(l), kDims), d) ||
        !has2(qd::ipel, d, l))
      c.decline();
    else
      c.integer(qd::ipel(d, l));
  } else if (n == "dimnam" || n == "dimlabel") {
    dimension_name(c, n == "dimlabel");
  } else if (n == "shift" || n == "dshift" || n == "refshift") {
    atom_shift(n, c);
  } else if (n == "cstab") {
    library_statistic(c);
  } else {
    return false;
  }
  return true;
}

bool three_arguments(std::string_view n, Call& c) {
  if (n == "calscale") {
    // Calibration function text, average distance and minimal volume.
    auto number = [&](int k, double& v) {
      const int s = c.args(k);
      if (c.ttab(s) == 1) v = c.itab(s);
      else if (c.ttab(s) == 2) v = c.rtab(s);
      else return false;
      return true;
    };
    double dref = 0.0, vmin = 0.0;
    bool error = true;
    double scale = 0.0;
    if (c.ttab(c.args(1)) == 4 && number(2, dref) && number(3, vmin))
      scale = calsca(trimr(c.stab(c.args(1)).str()), dref, vmin, error);
    if (error)
      c.decline();
    else
      c.real(scale);
  } else if (n == "spindiffcorr") {
    // Two atom numbers and a time point of the stored corrections.
    int a1 = 0, a2 = 0, k = 0;
    if (c.index(1, 1, qd::na, a1) && c.index(2, 1, qd::na, a2) && c.index(3, 1, 1000000000, k))
      c.real(enoe_spdcorr::spdcorrsel(a1, a2, k));
    else
      c.decline();
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool pkfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
           Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
           Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Call c{args, itab, rtab, stab, ttab};
  switch (nargs) {
    case 0:
      return no_argument(n, c);
    case 1:
      // Functions of one integer; other arguments are left to the general
      // handling of one argument.
      if (ttab(args(1)) != 1) return false;
      return one_argument(n, c);
    case 2:
      return two_arguments(n, c);
    case 3:
      return three_arguments(n, c);
    default:
      return false;
  }
}

}  // namespace quarn
