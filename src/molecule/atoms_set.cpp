// The action set of the command "atoms": per-atom and per-residue data of
// the selected atoms, most of it from an expression evaluated per atom.
#include "molecule/atoms_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "calc/descriptors.h"
#include "calc/inertia.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atom_selection.h"
#include "molecule/build.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "molecule/selection.h"
#include "data/spectradata.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr const char* kSetOptions =
    "selection=*= type=*= mass=*= radius=*= vdwgroup=*= shift=*= protnum=*= calibration=*= "
    "tolerance=*= name=*= rname=*= residue=*= chain=*= observability=*= random=@r=1.0 "
    "occupancy=*= protlev=*= tauc=*= rho=*= undefined all";

// Proton number of an atom without a shift-list entry.
constexpr int kNoProton = -999999;

// The state of one set call: the selected atoms and their count.
struct SetCall {
  Array<bool> sel;
  int c = 0;

  int without = 0;     // selected atoms left out: they hold no value
  std::string lacking;  // what they lack, for the warning

  void recount() { c = count_selected(sel, q::na); }

  void report(std::string_view what, std::string_view verb = "set") const {
    if (without > 0) wrnmsg(plural(without, "atom") + " without " + lacking + " left unchanged.");
    putlin(2, std::string(what) + " of " + plural(c, "atom") + " " + std::string(verb) + ".");
  }
};

void illegal_function(std::string_view value) {
  errmsg("Illegal function " + strq(value) + ".");
}

// Expression on a per-atom real array; false after reporting a failure.
bool real_expression(const SetCall& s, const std::string& value, std::string_view name,
                     Array<double>& values) {
  bool err = false;
  funcrm(value, name, values, s.sel, q::na, err);
  if (err) illegal_function(value);
  return !err;
}

bool integer_expression(const SetCall& s, const std::string& value, std::string_view name,
                        Array<int>& values) {
  bool err = false;
  funcim(value, name, values, s.sel, q::na, err);
  if (err) illegal_function(value);
  return !err;
}

// The same on column 1 of a per-list array (atoms, lists).
template <class T>
bool column_expression(const SetCall& s, const std::string& value, std::string_view name,
                       Array2<T>& values) {
  Array<T> col(1, q::na);
  for (int k = 1; k <= q::na; ++k) col(k) = values(k, 1);
  bool ok;
  if constexpr (std::is_same_v<T, int>)
    ok = integer_expression(s, value, name, col);
  else
    ok = real_expression(s, value, name, col);
  if (ok)
    for (int k = 1; k <= q::na; ++k) values(k, 1) = col(k);
  return ok;
}

// Pseudo atoms in the selection bring their members in; members that come
// later in the pass are examined in turn.
void add_members(SetCall& s) {
  for (int k = 1; k <= q::na; ++k) {
    if (!s.sel(k) || q::iael(k) >= 1) continue;
    for (int m = 1; m <= q::nqa(k); ++m) s.sel(q::iqa(m, k)) = true;
  }
  s.recount();
}

void remove_shifts(const SetCall& s) {
  for (int k = 1; k <= q::na; ++k) {
    if (!s.sel(k)) continue;
    q::iprot(k, 1) = kNoProton;
    q::shift(k, 1) = q::no_shift;
  }
}

// The selected atoms that hold a value, for an expression that reads the
// present one: the stored marker of none has no meaning in an expression
// (999.0*1.01+0.1 would be a shift of 1009.09, -999999+1000 an entry
// number), so the atoms without a value keep having none; a warning counts
// them (once the expression has been evaluated).
template <class Has>
SetCall holding(const SetCall& s, Has has, std::string_view lacking) {
  SetCall t;
  t.sel.allocate(1, std::max(q::na, 1));
  int without = 0;
  for (int k = 1; k <= q::na; ++k) {
    t.sel(k) = s.sel(k) && has(k);
    if (s.sel(k) && !t.sel(k)) ++without;
  }
  t.recount();
  t.without = without;
  t.lacking = lacking;
  return t;
}

// Atoms of list 1 without a proton number get one: their own atom number,
// or one more than the largest number when that one is taken.
void number_protons(const SetCall& s) {
  q::NewShiftEntries entries;
  for (int k = 1; k <= q::na; ++k)
    if (s.sel(k) && q::iprot(k, 1) < 1) q::iprot(k, 1) = entries.give(k);
}

// Residues of the molecule with at least one selected atom.
Array<bool> selected_residues(const SetCall& s) {
  Array<bool> res(1, std::max(q::nr, 1));
  for (int r = 1; r <= q::nr; ++r) res(r) = false;
  for (int k = 1; k <= q::na; ++k)
    if (s.sel(k)) res(q::iar(k)) = true;
  return res;
}

bool is_number_char(char ch) { return std::string_view("0123456789+-").find(ch) != std::string_view::npos; }

// The residue-number text with its numeric part replaced by n.
std::string renumber(std::string_view text, int n) {
  const std::string t = pad(text, 10);
  std::size_t p = 1;
  while (p <= t.size() && !is_number_char(t[p - 1])) ++p;
  std::size_t qpos = p;
  while (qpos <= t.size() && is_number_char(t[qpos - 1])) ++qpos;
  return fit(sub(t, 1, static_cast<long>(p) - 1) + std::to_string(n) + sub(t, static_cast<long>(qpos), 10), 10);
}

// A residue number that a changed residue would share with another residue
// is refused, as the sequence reader refuses it: every lookup by number
// (restraints, shifts, peaks, coordinates) would find the first of the two
// only, and write seq would write a sequence that does not read back.
// Numbers that two residues already shared before the call stay allowed.
bool numbers_unique(const std::vector<std::string>& texts) {
  std::unordered_map<std::string, int> count;
  for (int r = 1; r <= q::nr; ++r) ++count[std::string(trimr(texts[static_cast<std::size_t>(r)]))];
  for (int r = 1; r <= q::nr; ++r) {
    const std::string text(trimr(texts[static_cast<std::size_t>(r)]));
    if (count[text] < 2 || text == trimr(q::rnum(r).str())) continue;
    errmsg("Duplicate residue number " + strp(text) + ".");
    return false;
  }
  return true;
}

bool set_residue_numbers(const SetCall& s, const std::string& value) {
  Array<int> number(1, q::na);
  for (int k = 1; k <= q::na; ++k) {
    number(k) = 0;
    if (!s.sel(k)) continue;
    Str<5> chain, insertion;
    rsplit(q::rnum(q::iar(k)).str(), chain, number(k), insertion, 0);
  }
  if (!integer_expression(s, value, "residue", number)) return false;
  // Numbers that the readers of sequences and restraints would refuse are
  // refused here too, before anything changes.
  for (int k = 1; k <= q::na; ++k) {
    if (!s.sel(k)) continue;
    const std::string text = renumber(q::rnum(q::iar(k)).str(), number(k));
    Str<5> chain, insertion;
    int back = 0;
    rsplit(text, chain, back, insertion, 0);
    if (resnum_ok(text) && back == number(k)) continue;
    errmsg("Illegal residue number " + strq(std::to_string(number(k))) + ".");
    return false;
  }
  std::vector<std::string> texts(static_cast<std::size_t>(q::nr) + 1);
  for (int r = 1; r <= q::nr; ++r) texts[static_cast<std::size_t>(r)] = q::rnum(r).str();
  for (int k = 1; k <= q::na; ++k)
    if (s.sel(k)) texts[static_cast<std::size_t>(q::iar(k))] = renumber(q::rnum(q::iar(k)).str(), number(k));
  if (!numbers_unique(texts)) return false;
  for (int r = 1; r <= q::nr; ++r) q::rnum(r) = texts[static_cast<std::size_t>(r)];
  setcha();
  return true;
}

// True when residue r holds an atom with a real element (codes 1 to 110).
bool has_real_atom(int r) {
  for (int k = q::ifira(r); k < q::ifira(r + 1); ++k)
    if (q::iael(k) >= 1 && q::iael(k) <= 110) return true;
  return false;
}

bool set_chains(const SetCall& s, std::string value) {
  int offset = 0;
  const bool plus = !value.empty() && value[0] == '+';
  if (plus) {
    const auto v = read_i(fit(sub(value, 2, 200), 20));
    if (!v) {
      errmsg("Illegal residue number offset " + strq(value) + ".");
      return false;
    }
    offset = *v > 0 ? static_cast<int>(*v) : 100;
    value = "+";
  }
  const Array<bool> res = selected_residues(s);
  // The new texts are made first and written only when all are sound, so
  // that a refused call leaves every residue number as it was. Chain
  // letters run through the printable characters (up to "~"); numbers stay
  // within the digits that the readers accept.
  std::vector<std::string> texts(static_cast<std::size_t>(q::nr) + 1);
  int letter = 'A';
  long long shift = 0;
  long long previous = 0;
  bool first = true;
  for (int r = 1; r <= q::nr; ++r) {
    if (!res(r)) continue;
    Str<5> chain, insertion;
    int n = 0;
    rsplit(q::rnum(r).str(), chain, n, insertion, 0);
    std::string text;
    if (value == "none") {
      text = std::to_string(n) + insertion.str();
    } else if (value == "*") {
      if (r > 1 && !has_real_atom(r - 1) && !has_real_atom(r)) ++letter;
      if (letter > '~') {
        errmsg("Too many chains: no chain identifier after " + strq("~") + ".");
        return false;
      }
      text = std::string(1, static_cast<char>(letter)) + std::to_string(n);
    } else if (plus) {
      long long m = n;
      if (!first && m <= previous) {
        const long long old = shift;
        m += shift;
        if (m <= previous) {
          shift = offset * (previous / offset + 1);
          m = ((n + old) % offset) + shift;
        }
      }
      text = std::to_string(m);
      if (!resnum_ok(text)) {
        errmsg("Illegal residue number " + strq(text) + ".");
        return false;
      }
      previous = m;
      first = false;
    } else {
      text = fit(value, 10) + std::to_string(n) + insertion.str();
      // The number must still be read back as the same number: a chain
      // text that ends in a digit or sign would run into it (chain 1 on
      // residue 5 gives 15), and a text that fills the field cuts it off.
      // A chain of more than five characters would be cut by the writers.
      Str<5> c, i;
      int back = 0;
      if (text.size() <= 10) rsplit(text, c, back, i, 0);
      if (text.size() > 10 || back != n || !resnum_ok(text)) {
        errmsg("Illegal chain identifier " + strq(value) + ".");
        return false;
      }
    }
    texts[static_cast<std::size_t>(r)] = text;
  }
  for (int r = 1; r <= q::nr; ++r)
    texts[static_cast<std::size_t>(r)] = res(r) ? fit(texts[static_cast<std::size_t>(r)], 10) : q::rnum(r).str();
  if (!numbers_unique(texts)) return false;
  for (int r = 1; r <= q::nr; ++r) q::rnum(r) = texts[static_cast<std::size_t>(r)];
  setcha();
  return true;
}

void set_undefined(const SetCall& s, bool all) {
  for (int k = 1; k <= q::na; ++k) {
    if (!s.sel(k)) continue;
    q::coo(1, k) = q::undefined_coordinate;
    if (all)
      for (int m = 1; m <= q::nsstr; ++m) q::coo(1, q::na * q::isstr(m) + k) = q::undefined_coordinate;
  }
}

// The options after the random subset, in their fixed order; false when
// one failed (the error is reported).
bool apply_options(SetCall& s) {
  namespace sp = spectradata;
  auto value = [](std::string_view name) { return std::string(trimr(getpar(name))); };
  auto given = [&](std::string_view name) { return !value(name).empty(); };

  struct Relaxation {
    const char* option;
    const char* what;
    Array<double>* values;
  };
  for (const Relaxation& o : {Relaxation{"protlev", "Protonation level", &q::aprotlev},
                              Relaxation{"tauc", "TauC", &q::atauc},
                              Relaxation{"rho", "rho", &q::arho}}) {
    if (!given(o.option)) continue;
    add_members(s);
    const bool ok = real_expression(s, value(o.option), o.option, *o.values);
    if (o.values == &q::arho)
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::iaclass(k) = 0;
    if (!ok) return false;
    s.report(o.what);
  }

  if (given("name")) {
    const std::string v = value("name");
    if (!one_word_name(v)) {
      errmsg("Illegal atom name " + strq(v) + ".");
      return false;
    }
    for (int k = 1; k <= q::na; ++k)
      if (s.sel(k)) q::anam(k) = v == "*" ? q::anaml(k) : Str<5>(v);
    s.report("Atom name");
  }
  if (given("rname")) {
    const std::string v = value("rname");
    if (!one_word_name(v)) {
      errmsg("Illegal residue name " + strq(v) + ".");
      return false;
    }
    for (int k = 1; k <= q::na; ++k) {
      if (!s.sel(k)) continue;
      const int r = q::iar(k);
      q::rnam(r) = v == "*" ? q::rnaml(r) : Str<5>(v);
    }
    s.report("Residue name");
  }
  if (given("type")) {
    const std::string v = value("type");
    int type = 0;
    if (v != "*") {
      for (int t = 1; t <= q::nattyp && type == 0; ++t)
        if (q::attyp(t) == Str<5>(v)) type = t;
      if (type == 0) {
        illegal_function(v);
        return false;
      }
    }
    for (int k = 1; k <= q::na; ++k) {
      if (!s.sel(k)) continue;
      if (type > 0) {
        q::iatyp(k) = type;
      } else {
        const int r = q::iar(k);
        const int l = q::irlib(r);
        q::iatyp(k) = q::iattyp(k - q::ifira(r) + q::ifirat(l), l);
      }
    }
    s.report("Atom type");
  }
  if (given("mass")) {
    const std::string v = value("mass");
    if (v == "cluster") {
      q::masmod = 2;
    } else {
      if (v == "*") {
        for (int k = 1; k <= q::na; ++k)
          if (s.sel(k)) q::amass(k) = q::atmass(q::iatyp(k));
      } else {
        // A negative mass makes bodies of negative inertia, on which the
        // dynamics stops; the masses stay as they were.
        Array<double> m = q::amass;
        if (!real_expression(s, v, "mass", m)) return false;
        for (int k = 1; k <= q::na; ++k) {
          if (s.sel(k) && !(m(k) >= 0.0 && std::isfinite(m(k)))) {
            errmsg("Illegal mass " + realf(m(k), 0, 4) + " of atom " + strp(adescr(k)) + ".");
            return false;
          }
        }
        q::amass = std::move(m);
      }
      q::masmod = 1;
    }
    inerta();
    if (v == "cluster")
      putlin(2, "Standard cluster masses set.");
    else
      s.report("Mass");
  }
  if (given("radius")) {
    const std::string v = value("radius");
    if (v == "*") {
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::arad(k) = q::arad0(k);
    } else if (!real_expression(s, v, "radius", q::arad)) {
      return false;
    }
    rerun_vdw_setup();
    s.report("Radius");
  }
  if (given("vdwgroup")) {
    const std::string v = value("vdwgroup");
    if (v == "bundle") {
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::iavgrp(k) = q::nmol < 2 ? 1 : q::iamol(k);
    } else if (!integer_expression(s, v, "vdwgroup", q::iavgrp)) {
      return false;
    }
    rerun_vdw_setup();
    s.report("Van der Waals group");
  }
  // Shifts set while no shift list exists make list 1.
  if (given("shift") || given("protnum") || given("tolerance")) shifts_list1();
  if (given("shift")) {
    const std::string v = value("shift");
    if (v == "none") {
      remove_shifts(s);
      s.report("Chemical shift", "removed");
    } else if (uses_name(v, "shift")) {
      const SetCall t = holding(s, [](int k) { return q::shift_given(q::shift(k, 1)); }, "a chemical shift");
      if (!column_expression(t, v, "shift", q::shift)) return false;
      number_protons(t);
      t.report("Chemical shift");
    } else {
      if (!column_expression(s, v, "shift", q::shift)) return false;
      number_protons(s);
      s.report("Chemical shift");
    }
  }
  if (given("protnum")) {
    const std::string v = value("protnum");
    if (v == "none") {
      remove_shifts(s);
      s.report("Chemical shift", "removed");
    } else if (v == "*") {
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::iprot(k, 1) = k;
    } else {
      const SetCall t = uses_name(v, "protnum")
                            ? holding(s, [](int k) { return q::shift_entry(q::iprot(k, 1)); }, "a shift-list entry")
                            : s;
      if (!column_expression(t, v, "protnum", q::iprot)) return false;
      t.report("Proton number");
    }
  }
  if (given("tolerance")) {
    const std::string v = value("tolerance");
    if (v == "none") {
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::dshift(k, 1) = 0.0;
      s.report("Chemical shift tolerance", "removed");
    } else {
      if (!column_expression(s, v, "tolerance", q::dshift)) return false;
      s.report("Chemical shift tolerance");
    }
  }
  if (given("calibration")) {
    const std::string v = value("calibration");
    first_list_calibration();
    if (v == "none") {
      for (int k = 1; k <= q::na; ++k)
        if (s.sel(k)) q::acal(k, 1) = 0.0;
      s.report("Calibration constant", "removed");
    } else {
      if (!column_expression(s, v, "calibration", q::acal)) return false;
      s.report("Calibration constant");
    }
  }
  if (given("residue")) {
    if (!set_residue_numbers(s, value("residue"))) return false;
    s.report("Residue number");
  }
  if (given("chain")) {
    if (!set_chains(s, value("chain"))) return false;
    s.report("Chain identifier");
  }
  if (given("occupancy")) {
    if (!real_expression(s, value("occupancy"), "occupancy", q::aocc)) return false;
    s.report("Occupancy");
  }
  if (given("observability")) {
    if (!real_expression(s, value("observability"), "observability", sp::pobs)) return false;
    s.report("Observation probability");
  }
  if (option("undefined")) {
    set_undefined(s, option("all"));
    putlin(2, "Coordinates of " + plural(s.c, "atom") + " set undefined.");
  }
  return true;
}

}  // namespace

void atoms_set(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, kSetOptions);
  if (haverr()) return;
  SetCall s;
  s.sel.allocate(1, q::na);
  getsel("selection", 1, s.sel);
  if (haverr()) return;
  const double random = rparam("random");
  s.recount();
  if (s.c == 0) {
    putlin(2, "No atoms selected.");
    return;
  }
  if (random < 1.0) {
    std::int32_t seed = q::iseed;  // the stored seed stays as it is
    keep_random(s.sel, q::na, random, seed);
    s.recount();
  }
  apply_options(s);
}

}  // namespace quarn
