/*
 * Answers calls of the command language for counts, residues, atoms and dihedral angles from the
 * arrays of the central data. molfun chooses by the number of arguments; with one argument the
 * residue, atom and angle families are tried in turn until one knows the name. A family returns
 * false just for a name it does not list, so true also covers a declined call and ends the search.
 * Arguments arrive as slot numbers, and slot args(1) also takes the result, so the arguments must
 * be read before the result is written.
 */
#include "app/molecule_functions.h"

#include "app/function_call.h"
#include "interpreter/messages.h"
#include "molecule/atom_selection.h"

#include <algorithm>
#include <array>
#include <string>

#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "calc/tree.h"
#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "molecule/resnum.h"
#include "support/constants.h"

namespace quarn {

namespace qd = quarndata;

namespace {

using Call = FunctionCall;

// Integer argument in slot k within lo..hi.
bool index_arg(const Array<int>& itab, const Array<int>& ttab, int k, long lo, long hi, int& v) {
  // Type code 1 is an integer; a real is refused even when its value is whole. When the range test
  // fails v has already been overwritten, so it may be used only after a true result.
  if (ttab(k) != 1) return false;
  v = itab(k);
  return v >= lo && v <= hi;
}

// Tests allocation before the bounds, so an array not yet set up makes the caller decline instead
// of reading outside it.
template <class A>
bool has(const A& a, long i) {
  return a.allocated() && i >= a.lbound() && i <= a.ubound();
}

std::string trimmed(std::string_view s) { return std::string(trimr(s)); }

bool no_argument(std::string_view n, Call& c) {
  // The table holds addresses, not values: it is built once, yet each call reads the count as it
  // stands then.
  static const std::array<std::pair<std::string_view, std::int32_t*>, 8> counts = {{
      {"na", &qd::na},
      {"nr", &qd::nr},
      {"nd", &qd::nd},
      {"ndfree", &qd::ndfree},
      {"naa", &qd::naa},
      {"nmol", &qd::nmol},
      {"leveli", &qd::leveli},
      {"nsel", &qd::nsel},
  }};
  for (const auto& [name, value] : counts) {
    if (n == name) {
      c.integer(*value);
      return true;
    }
  }
  return false;
}

bool residue_function(std::string_view n, Call& c, int k) {
  static constexpr std::array<std::string_view, 10> names = {
      "rnum", "chain", "irnum", "ext", "ichain", "irlev", "ifira", "ifird", "rnam", "rnamlib"};
  if (std::find(names.begin(), names.end(), n) == names.end()) return false;
  // These two arrays are also read one past the last residue, because a residue's last entry is
  // found from the start of the next. With ifira(3) = 40 and ifira(4) = 55, residue 3 owns atoms
  // 40 to 54, even when nr is 3.
  const bool plus = n == "ifira" || n == "ifird";
  int r = 0;
  if (!index_arg(c.itab, c.ttab, k, 1, qd::nr + (plus ? 1 : 0), r)) {
    c.decline();
    return true;
  }
  // The integer attributes share one bounds test through this pointer; null leaves the names that
  // give text or need the residue number text taken apart.
  const Array<int>* ia = n == "ichain" ? &qd::ichain
                         : n == "irlev" ? &qd::irlev
                         : n == "ifira" ? &qd::ifira
                         : n == "ifird" ? &qd::ifird
                                        : nullptr;
  if (ia != nullptr) {
    if (!has(*ia, r)) {
      c.decline();
    } else {
      c.integer((*ia)(r));
    }
    return true;
  }
  if (n == "rnam") {
    c.text(qd::rnam(r).str());
  } else if (n == "rnamlib") {
    c.text(qd::rnaml(r).str());
  } else if (n == "rnum") {
    c.text(qd::rnum(r).str());
  } else {
    Str<5> chain, ins;
    int number = 0;
    // One split serves the three remaining names, and just one of the tests below can then hold,
    // so a single result is written.
    rsplit(qd::rnum(r).str(), chain, number, ins, 0);
    if (n == "chain") c.text(chain.str());
    if (n == "irnum") c.integer(number);
    if (n == "ext") c.text(ins.str());
  }
  return true;
}

bool atom_function(std::string_view n, Call& c, int k) {
  static constexpr std::array<std::string_view, 18> names = {
      "anam",          "anamlib",     "anamo",   "atom",      "atomlong", "iar",
      "iamol",         "iaunit",      "element", "mass",      "stereopartner",
      "pseudoatom",    "numpro",      "heavyatom", "nbond",   "arad",     "arad0",
      "asel"};
  if (std::find(names.begin(), names.end(), n) == names.end()) return false;
  int a = 0;
  // An atom text has become a number in sysfun before this point, and a text that matches no atom
  // does not get here. Index 0 is therefore reached only by a literal integer, and only for
  // iaunit.
  if (!index_arg(c.itab, c.ttab, k, n == "iaunit" ? 0 : 1, qd::na, a)) {
    c.decline();
    return true;
  }
  auto int_of = [&](const Array<int>& arr) {
    if (has(arr, a))
      c.integer(arr(a));
    else
      c.decline();
  };
  auto real_of = [&](const Array<double>& arr, bool nonneg) {
    if (!has(arr, a)) {
      c.decline();
      return;
    }
    double v = arr(a);
    // With nonneg set a negative entry is given as 0, so a stored -1.0 yields 0.0; mass passes its
    // value unchanged.
    c.real(nonneg && v < 0.0 ? 0.0 : v);
  };
  if (n == "anam") {
    c.text(qd::anam(a).str());
  } else if (n == "anamlib") {
    c.text(qd::anaml(a).str());
  } else if (n == "anamo") {
    std::string out;
    pseutr(a, out, 5);
    c.text(trimmed(out));
  } else if (n == "atom") {
    // Atom name, blank, residue number text: the form that iatm splits at the first blank. The
    // longer form below puts the residue name in between and so does not follow it.
    c.text(qd::anam(a).str() + " " + qd::rnum(qd::iar(a)).str());
  } else if (n == "atomlong") {
    const int r = qd::iar(a);
    c.text(qd::anam(a).str() + " " + qd::rnam(r).str() + " " + qd::rnum(r).str());
  } else if (n == "iar") {
    int_of(qd::iar);
  } else if (n == "iamol") {
    int_of(qd::iamol);
  } else if (n == "iaunit") {
    int_of(qd::iaunit);
  } else if (n == "element") {
    int_of(qd::iael);
  } else if (n == "stereopartner") {
    int_of(qd::iap);
  } else if (n == "pseudoatom") {
    int_of(qd::iaq);
  } else if (n == "numpro") {
    int_of(qd::numpro);
  } else if (n == "heavyatom") {
    int_of(qd::iah);
  } else if (n == "nbond") {
    int_of(qd::nbond);
  } else if (n == "mass") {
    real_of(qd::amass, false);
  } else if (n == "arad") {
    real_of(qd::arad, true);
  } else if (n == "arad0") {
    real_of(qd::arad0, true);
  } else {  // asel
    // The language has no logical type code, so a flag is given as integer 1 or 0.
    if (has(qd::asel, a))
      c.integer(qd::asel(a) ? 1 : 0);
    else
      c.decline();
  }
  return true;
}

bool angle_function(std::string_view n, Call& c, int k) {
  static constexpr std::array<std::string_view, 10> names = {
      "dnam", "dnamlib", "angle", "anglelong", "idr", "lda", "idord", "iprev", "dval", "dsel"};
  if (std::find(names.begin(), names.end(), n) == names.end()) return false;
  int d = 0;
  // iprev is limited to the first ndfree angles, the others run over all nd.
  if (!index_arg(c.itab, c.ttab, k, 1, n == "iprev" ? qd::ndfree : qd::nd, d)) {
    c.decline();
    return true;
  }
  if (n == "dnam") {
    c.text(qd::dnam(d).str());
  } else if (n == "dnamlib") {
    c.text(qd::dnaml(d).str());
  } else if (n == "angle") {
    c.text(qd::dnam(d).str() + " " + qd::rnum(qd::idr(d)).str());
  } else if (n == "anglelong") {
    const int r = qd::idr(d);
    c.text(qd::dnam(d).str() + " " + qd::rnam(r).str() + " " + qd::rnum(r).str());
  } else if (n == "idr") {
    c.integer(qd::idr(d));
  } else if (n == "lda") {
    c.integer(qd::lda(d));
  } else if (n == "idord") {
    // The argument is here a position in the ordering, not an angle number; iangl walks the same
    // positions, from ifird of a residue up to the next residue's start.
    c.integer(qd::idord(d));
  } else if (n == "iprev") {
    if (has(qd::iprev, d))
      c.integer(qd::iprev(d));
    else
      c.decline();
  } else if (n == "dval") {
    // The stored angle may have run beyond one turn (dynamics, the last
    // psi taken from O); give it as the angle files do, -180..180.
    c.real(angmod(qd::dval(d)) * kDegree);
  } else {  // dsel
    c.integer(qd::dsel(d) ? 1 : 0);
  }
  return true;
}

bool two_arguments(std::string_view n, Call& c, const Array<int>& args) {
  const int k1 = args(1);
  const int k2 = args(2);
  int i = 0;
  int j = 0;
  // The language names the atom first, while the array has the component first, hence the swapped
  // indices; ibond and ida are swapped likewise, iasym is not.
  if (n == "coord") {
    if (index_arg(c.itab, c.ttab, k1, 1, qd::na, i) && index_arg(c.itab, c.ttab, k2, 1, 3, j))
      c.real(qd::coo(j, i));
    else
      c.decline();
  } else if (n == "ibond") {
    if (index_arg(c.itab, c.ttab, k1, 1, qd::na, i) && index_arg(c.itab, c.ttab, k2, 1, 4, j))
      c.integer(qd::ibond(j, i));
    else
      c.decline();
  } else if (n == "iasym") {
    if (index_arg(c.itab, c.ttab, k1, 1, qd::na, i) &&
        index_arg(c.itab, c.ttab, k2, 1, qd::nmol, j) && qd::iasym.allocated() &&
        i <= qd::iasym.ubound(1) && j <= qd::iasym.ubound(2))
      c.integer(qd::iasym(i, j));
    else
      c.decline();
  } else if (n == "ida") {
    if (index_arg(c.itab, c.ttab, k1, 1, qd::nd, i) && index_arg(c.itab, c.ttab, k2, 1, 4, j))
      c.integer(qd::ida(j, i));
    else
      c.decline();
  } else if (n == "matchatom" || n == "matchangle") {
    // Membership of one atom or angle in what a selection text selects,
    // evaluated into work flags: the stored selections stay as they are.
    const bool atoms = n == "matchatom";
    const int count = atoms ? qd::na : qd::nd;
    if (!index_arg(c.itab, c.ttab, k1, 1, count, i) || c.ttab(k2) != 4) {
      c.decline();
      return true;
    }
    // A string slot is 1000 characters wide and its length stands in itab; the clamp keeps a
    // length outside 0..1000 from reaching substr.
    const std::string text = c.stab(k2).str().substr(0, std::clamp(c.itab(k2), 0, 1000));
    Array<bool> flags(count);
    bool error = false;
    select(text, flags, atoms ? 1 : 2, error);
    // A selection that cannot be evaluated is both reported and declined, so it cannot be mistaken
    // for the 0 of an atom or angle that is not selected.
    if (error) {
      errmsg("Illegal selection " + strq(text) + ".");
      c.decline();
    } else {
      c.integer(flags(i) ? 1 : 0);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool molfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Call c{args, itab, rtab, stab, ttab};
  if (nargs == 0) return no_argument(n, c);
  if (nargs == 1) {
    const int k = args(1);
    // Handled ahead of the families because its argument is a text, which their index test would
    // decline.
    if (n == "rindex") {
      if (ttab(k) != 4) {
        c.decline();
        return true;
      }
      // The whole string against the 10-character text: characters past
      // the tenth must be blanks.
      const std::string s = stab(k).str().substr(0, std::clamp(itab(k), 0, 1000));
      // Stays 0 when no residue matches, which is a valid integer result and not a declined call;
      // the loop stops at the first match.
      int found = 0;
      if (lenstr(s) <= 10) {
        for (int r = 1; r <= qd::nr && found == 0; ++r)
          if (txteq(qd::rnum(r).str(), s)) found = r;
      }
      c.integer(found);
      return true;
    }
    return residue_function(n, c, k) || atom_function(n, c, k) || angle_function(n, c, k);
  }
  if (nargs == 2) return two_arguments(n, c, args);
  return false;
}

}  // namespace quarn
