// The function hook of the command language: dispatch by the number and
// types of the arguments, atom and angle texts, and the functions that
// belong to no family of data.
#include "app/program_functions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "app/language_bridge.h"
#include "app/geometry_functions.h"
#include "app/molecule_functions.h"
#include "app/peak_functions.h"
#include "app/plot_functions.h"
#include "app/restraint_functions.h"
#include "app/structure_functions.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "support/constants.h"

namespace quarn {

namespace {

using namespace quarndata;

constexpr std::array<std::string_view, 19> kAngleTextFunctions = {
    "angle", "anglelong", "angrange", "dclustersize", "dmean", "dnam",   "dnamlib",
    "dsel",  "dstddev",   "dval",     "iangle",       "ida",   "idord",  "idr",
    "interval", "intervals", "iprev", "lda",          "matchangle"};

constexpr std::array<std::string_view, 23> kAtomTextFunctions = {
    "anam",   "anamlib", "anamo",   "asel",    "atom",       "atomlong",  "coord",         "displacement",
    "dshift", "element", "heavyatom", "iamol", "iar",        "iatom",     "iaunit",        "ibond",
    "matchatom", "nbond", "numpro", "pseudoatom", "refshift", "shift",    "stereopartner"};

// Splits an atom or angle text into its name part and its residue, or
// returns false.
bool split_text(std::string& text, std::string& name, int& residue) {
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos) text[dot] = ' ';
  const std::size_t p = text.find(' ');
  if (p == std::string::npos || p == 0) return false;
  name = text.substr(0, p);
  std::string_view rest = std::string_view(text).substr(p);
  rest = triml(rest);
  const Str<10> rnumber = fit(rest, 10);
  for (int i = 1; i <= nr; ++i) {
    if (txteq(rnum(i).str(), rnumber.str())) {
      residue = i;
      return true;
    }
  }
  return false;
}

// Slot of the result and the evaluator's slot arrays.
struct Slots {
  int r;
  Array<int>& itab;
  Array<double>& rtab;
  Array<std::complex<double>>& ctab;
  Array<Str<1000>>& stab;
  Array<int>& ttab;

  void set_real(double x) {
    rtab(r) = x;
    ttab(r) = 2;
  }
  void set_complex(std::complex<double> z) {
    ctab(r) = z;
    ttab(r) = 3;
  }
  void set_string(std::string_view s) {
    stab(r) = s;
    itab(r) = static_cast<int>(stab(r).str().size());
    ttab(r) = 4;
  }
};

// Functions without arguments.
bool no_argument(std::string_view n, Slots& s) {
  if (n == "pi") {
    s.set_real(kPi);
  } else if (n == "rad") {
    s.set_real(kDegree);
  } else if (n == "quarndir" || n == "libdir") {
    s.set_string(libdir.str());
  } else {
    return false;
  }
  return true;
}

// Functions of one argument; an integer that no function of one integer
// takes is tried as a real, a real as a complex value.
bool one_argument(std::string_view n, Slots& s) {
  const int r = s.r;
  if (s.ttab(r) == 1) {
    s.rtab(r) = s.itab(r);
    s.ttab(r) = 2;
  }
  if (s.ttab(r) == 2) {
    if (n == "dummy") {
      // A double beyond the largest real fails like any other real
      // arithmetic of the language instead of giving Infinity.
      const double x = 2 * s.rtab(r);
      if (!std::isfinite(x)) return false;
      s.set_real(x);
      return true;
    }
    s.ctab(r) = {s.rtab(r), 0.0};
    s.ttab(r) = 3;
  }
  if (s.ttab(r) == 3) {
    if (n == "cdummy") {
      const std::complex<double> z = 2.0 * s.ctab(r);
      if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return false;
      s.set_complex(z);
      return true;
    }
    return false;
  }
  // A text argument: the residue index of a residue text comes with the
  // molecule functions.
  return false;
}

}  // namespace

int iatm(std::string& text) {
  std::string name;
  int i = 0;
  if (!split_text(text, name, i)) return 0;
  for (int a = ifira(i); a <= ifira(i + 1) - 1; ++a)
    if (txteq(anam(a).str(), name)) return a;
  return 0;
}

int iangl(std::string& text) {
  std::string name;
  int i = 0;
  if (!split_text(text, name, i)) return 0;
  for (int p = ifird(i); p <= ifird(i + 1) - 1; ++p) {
    const int k = idord(p);
    if (txteq(dnam(k).str(), name)) return k;
  }
  return 0;
}

bool takes_atom_text(std::string_view name) {
  return std::find(kAtomTextFunctions.begin(), kAtomTextFunctions.end(), name) != kAtomTextFunctions.end();
}

bool takes_angle_text(std::string_view name) {
  return std::find(kAngleTextFunctions.begin(), kAngleTextFunctions.end(), name) != kAngleTextFunctions.end();
}

void sysfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& ctab, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Slots s{args(1), itab, rtab, ctab, stab, ttab};
  const int r = s.r;

  // An atom or angle text as first argument becomes its number.
  if (nargs >= 1 && ttab(r) == 4) {
    const bool angle = takes_angle_text(n);
    if (angle || takes_atom_text(n)) {
      const int len = std::clamp(itab(r), 0, 1000);
      std::string text = stab(r).padded().substr(0, static_cast<std::size_t>(len));
      const int k = angle ? iangl(text) : iatm(text);
      stab(r) = text;
      itab(r) = k;
      ttab(r) = 1;
      if (n == "iatom" || n == "iangle") return;
      if (k == 0) {
        ttab(r) = 0;
        return;
      }
    }
  }

  if (nargs == 0) ttab(r) = 1;
  // The families of functions over the program's data; their names are
  // disjoint from those below. The geometry, restraint, peak and structure
  // functions join them as their data come into the program; until then
  // they are declined.
  if (molfun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;
  if (geofun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;
  if (resfun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;
  if (strfun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;
  if (pkfun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;
  if (plotfun(n, args, nargs, itab, rtab, ctab, stab, ttab)) return;

  bool done = false;
  if (nargs == 0) {
    done = no_argument(n, s);
  } else if (nargs == 1) {
    done = one_argument(n, s);
  }
  if (!done) ttab(r) = 0;
}

}  // namespace quarn
