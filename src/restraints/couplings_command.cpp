/*
 * Carries out the actions of the couplings command on the coupling restraints in q::cco and its
 * companion arrays. jcoupl parses the action word and runs the matching routine from its table.
 * The set and make actions turn the text of a Karplus curve into three coefficients through karpar
 * and store them in ckar. When no value is given, make takes the coupling from that curve,
 * averaged over the selected structures by mean_coupling.
 */
#include "restraints/couplings_command.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/listexpr.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/coupling_reader.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "restraints/rdc_command.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;
constexpr const char* kNoun = "coupling constant";

void select_or_count(Params& params, int& nparam, bool make_current) {
  Array<bool> flags;
  if (!select_entries(params, nparam, 5, q::ncco, make_current ? &q::ccosel : nullptr, flags)) return;
  report_selected(flags, q::ncco, kNoun, [](int i) {
    return strp(trimr(adescr(q::iccoa(1, i)))) + " - " + strp(trimr(adescr(q::iccoa(2, i)))) +
           strp(fmt_col(q::cco(i), 7, 2)) + " +/- " + strp(fmt_col(q::tolcco(i), 7, 2));
  });
}

void set(Params& params, int& nparam) {
  Array<bool> flags;
  int n = 0;
  if (!set_action(params, nparam, "selection=*= value=*= tolerance=*= weight=*= karpluscurve=*= ", 5, q::ncco,
                  kNoun,
                  {{.name = "value", .word = "Value", .reals = &q::cco},
                   {.name = "tolerance", .word = "Tolerance", .reals = &q::tolcco},
                   {.name = "weight", .word = "Weight", .reals = &q::weicco}},
                  flags, n))
    return;
  const std::string curve(trim(getpar("karpluscurve")));
  if (curve.empty()) return;
  Array<double> c(1, 3);
  karpar(curve, c);
  if (haverr()) return;
  // The curve is parsed once, before this loop, so an illegal one leaves the stored coefficients
  // of all restraints as they were.
  for (int i = 1; i <= q::ncco; ++i)
    if (flags(i))
      for (int k = 1; k <= 3; ++k) q::ckar(k, i) = c(k);
  putlin(2, "Karplus curve of " + plural(n, kNoun) + " set.");
}

void remove(Params& params, int& nparam) {
  const int deleted = orientation::delete_selected(params, nparam, 5, q::ncco, q::incco, copcco);
  if (deleted < 0) return;
  putlin(2, plural(deleted, kNoun) + " deleted.");
}

// Mean of the Karplus curve c over the selected structures at the dihedral
// angle of atoms i, the axis of k's rigid unit, and k. Structures in which
// one of the four atoms has no coordinates are left out; NaN when that
// leaves none.
double mean_coupling(int i, int k, const Array<double>& c) {
  const int u = std::max(q::iaunit(k), 0);
  const int atoms[4] = {i, q::ida(2, u), q::ida(3, u), k};
  double sum = 0.0;
  int n = 0;
  for (int j = 1; j <= q::nsstr; ++j) {
    const int s = q::isstr(j);
    // Atom a of structure s has the running number na * s + a: with na = 100, atom 7 of structure
    // 2 is 207.
    const long base = static_cast<long>(q::na) * s;
    if (!std::all_of(std::begin(atoms), std::end(atoms), [base](int a) { return q::atom_defined(base + a); }))
      continue;
    const double x = std::cos(tor(acoor(i, s), acoor(q::ida(2, u), s), acoor(q::ida(3, u), s), acoor(k, s)));
    sum += (c(3) * x + c(2)) * x + c(1);
    ++n;
  }
  // With no structure selected the sum is 0 and the divisor 1, giving 0; NaN is kept for
  // structures that were selected but all left out.
  return n > 0 || q::nsstr <= 0 ? sum / std::max(n, 1) : std::nan("");
}

void make(Params& params, int& nparam) {
  Array<bool> a, b;
  if (!parse_pair_selections(params, nparam,
                             "first=* second=* value=@r=1.0 tolerance=0.0<@r=1.0 weight=0.0<@r=1.0 "
                             "karpluscurve=*= ",
                             a, b))
    return;
  // Stands for no value given: the test against 1000 below then sends each pair to mean_coupling.
  double value = 1.0e10;
  if (havpar("value")) {
    value = rparam("value");
  } else if (q::nsstr == 0) {
    return;
  }
  const double tol = rparam("tolerance"), wei = rparam("weight");
  Array<double> c(1, 3);
  for (int k = 1; k <= 3; ++k) c(k) = 0.0;
  const std::string curve(trim(getpar("karpluscurve")));
  if (!curve.empty()) {
    karpar(curve, c);
    if (haverr()) return;
  }
  int added = 0, unplaced = 0;
  int id = orientation::next_identifier(q::iccoid, q::ncco);
  for (int i = 1; i <= q::na; ++i) {
    if (!a(i)) continue;
    for (int k = 1; k <= q::na; ++k) {
      // A pair whose atoms are both in both selections would turn up twice; it is kept for i < k,
      // which also drops an atom paired with itself. With 5 and 9 in both, (5, 9) stays and (9, 5)
      // goes; with 9 only in the first and 5 only in the second, (9, 5) stays.
      if (!b(k) || (i >= k && a(k) && b(i))) continue;
      int x = i, y = k;
      // The order matters to mean_coupling, which takes the dihedral axis from the unit of its
      // second atom.
      sorta(x, y);
      if (!coupld(x, y)) continue;
      const double j = value < 1000.0 ? value : mean_coupling(x, y, c);
      if (std::isnan(j)) {
        ++unplaced;
        continue;
      }
      const int m = q::ncco + 1;
      // Room for entry m is requested before its fields are written, and ncco is raised after they
      // are filled. Skipped pairs use up no identifier.
      alocco(m, 0);
      q::iccoid(m) = id++;
      q::iccoa(1, m) = x;
      q::iccoa(2, m) = y;
      for (int l = 1; l <= 3; ++l) q::ckar(l, m) = c(l);
      q::cco(m) = j;
      q::tolcco(m) = tol;
      q::weicco(m) = wei;
      q::ccosel(m) = true;
      q::incco(m) = 1;
      for (int s = 1; s <= selectdata::njsl; ++s) selectdata::jsl(m, s) = false;
      q::ncco = m;
      ++added;
    }
  }
  if (unplaced > 0)
    wrnmsg(plural(unplaced, kNoun) + " not added: atoms without coordinates in the selected structures.");
  putlin(2, plural(added, kNoun) + " added.");
}

}  // namespace

void karpar(std::string_view curve, Array<double>& c) {
  const std::string text(curve);
  const auto illegal = [&text] { errmsg("Illegal Karplus curve " + strq(text) + "."); };
  const std::size_t open = text.find("cos(");
  if (open == std::string::npos) return illegal();
  const std::size_t close = text.find(')', open + 5);
  if (close == std::string::npos || close <= open + 4) return illegal();
  const std::string name = text.substr(open + 4, close - open - 4);
  if (trim(name).empty()) return illegal();
  Array<double> x(1, 5), y(1, 5);
  for (int k = 0; k < 4; ++k) x(k + 1) = k * 0.7853981633974483;
  x(5) = kPi;
  for (int k = 1; k <= 5; ++k) y(k) = x(k);
  bool err = false;
  funcr(text, std::string(trim(name)), y, 5, err);
  if (err) return illegal();
  // At 90 degrees the cosine is 0 and leaves C; at 0 and 180 degrees the curve is A + B + C and A
  // - B + C. Values of 10, 2 and 8 at 0, 90 and 180 degrees give C = 2, B = 1 and A = 7.
  const double cc = y(3), bb = (y(1) - y(5)) * 0.5, aa = (y(1) + y(5)) * 0.5 - cc;
  const double eps = widen(0.0001f);
  for (int k = 1; k <= 5; ++k) {
    const double cx = std::cos(x(k));
    // The points at 0, 90 and 180 degrees fit by construction, so 45 and 135 degrees decide
    // whether the curve has the Karplus form. The negated comparison also rejects NaN.
    if (!(std::fabs((aa * cx + bb) * cx + cc - y(k)) < eps)) return illegal();
  }
  c(1) = cc;
  c(2) = bb;
  c(3) = aa;
}

void jcoupl(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set},
      {"delete", remove},
      {"make", make},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=select **", params, nparam, "couplings ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
