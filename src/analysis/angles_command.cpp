#include "analysis/angles_command.h"

#include "analysis/allostery.h"

#include <cmath>
#include <string>
#include <vector>

#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/superpose.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/listexpr.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

bool named(int a, std::string_view name) { return dnamed(a, name); }

// The angle selection of the action: the option "selection" or, when it
// is not given, a copy of the current one.
bool angle_selection(Array<bool>& sel) {
  sel = Array<bool>(1, std::max(q::nd, 1));
  for (int a = 1; a <= q::nd; ++a) sel(a) = false;
  if (trim(getpar("selection")).empty()) {
    for (int a = 1; a <= q::nd; ++a) sel(a) = q::dsel.allocated() && q::dsel(a);
    return true;
  }
  getsel("selection", 2, sel);
  return !haverr();
}

void select_or_count(Array<Str<1000>>& params, int& nparam, bool make_current) {
  quarn::params(params, nparam, "selection=*= save=*=");
  if (haverr()) return;
  const std::string save(trim(getpar("save")));
  if (!selection_name_fits(save)) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  if (make_current)
    for (int a = 1; a <= q::nd; ++a) q::dsel(a) = sel(a);
  if (!save.empty()) savsel(save, sel, 2);
  if (inflev() >= 4) {
    for (int r = 1; r <= q::nr; ++r) {
      std::string text;
      for (int k = q::ifird(r); k <= q::ifird(r + 1) - 1; ++k) {
        const int a = q::idord(k);
        if (!sel(a)) continue;
        const std::string name(trimr(q::dnam(a).str()));
        text += a > q::ndfree ? " (" + name + ")" : " " + name;
      }
      if (!text.empty())
        putlin(4, strn(q::rnam(r).str(), -5) + strn(q::rnum(r).str(), 5) + ":" + text);
    }
  }
  putlin(2, intp(count_selected(sel, q::nd)) + " out of " + plural(q::nd, "angle") + " selected.");
}

void delete_restraints(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= ");
  if (haverr()) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  // The other restraints of an OR group stay a group without the deleted ones.
  const int dropped = delete_restraints(q::naco, q::inaco, [&sel](int i) {
    const int a = q::iacod(i);
    return a >= 1 && a <= q::nd && sel(a);
  }, copaco);
  putlin(2, intp(dropped) + " angle restraints deleted.");
}

// Rebuilds the tree with the rotatable flag of residue-order position k
// given by rotatable(a) of the angle a there.
template <class Rule>
bool rebuild_tree(Rule rotatable) {
  Array<bool> free(1, q::nd);
  int nfree = 0;
  for (int k = 1; k <= q::nd; ++k) {
    free(k) = rotatable(q::idord(k));
    if (free(k)) ++nfree;
  }
  if (nfree == 0) {
    errmsg("No rotatable dihedral angles.");
    return false;
  }
  tree(free);
  if (haverr()) return false;
  gener();
  putlin(4, intp(q::ndfree) + " free and " + intp(q::nd - q::ndfree) + " fixed angles.");
  return true;
}

// Does turning angle a change a ring of its residue (a proline ring,
// closed by a ring-closing bond outside the tree)? It does when it moves
// one atom of the bond and not the other, unless the one left is the
// pivot of the turn.
bool in_ring(int a) {
  const int a3 = q::ida(3, a);
  const int last = std::min(q::na, q::lda(a));
  auto moved = [&](int i) { return i > a3 && i <= last; };
  for (int l = q::nlink0 + 1; l <= q::nlink; ++l) {
    const int i = q::ialink(1, l), j = q::ialink(2, l);
    if (q::iar(i) != q::iar(j) || moved(i) == moved(j)) continue;
    if ((moved(i) ? j : i) != a3) return true;
  }
  return false;
}

// Atoms without coordinates in the current structure (the hydrogens of a
// crystal structure) would have none in the rigid units taken from it,
// for good: they take the places that the library geometry at the current
// angles gives them, fitted onto the atoms with coordinates of their
// residue and its neighbours.
void place_missing_atoms() {
  const int na = q::na;
  bool missing = false;
  for (int a = 1; a <= na && !missing; ++a) missing = !q::atom_defined(a);
  if (!missing) return;
  Array2<double> file, lib;
  file.allocate(1, 3, 0, na);
  lib.allocate(1, 3, 0, na);
  for (int a = 0; a <= na; ++a)
    for (int k = 1; k <= 3; ++k) file(k, a) = q::coo(k, a);
  Array<double> placement(-6, 0);
  for (int k = -6; k <= 0; ++k) placement(k) = q::dval(k);
  const int type = q::i0styp;
  drop_rigid_geometry();
  gencor(1);
  q::i0styp = 1;
  gener();
  for (int a = 0; a <= na; ++a)
    for (int k = 1; k <= 3; ++k) {
      lib(k, a) = q::coo(k, a);
      q::coo(k, a) = file(k, a);
    }
  for (int k = -6; k <= 0; ++k) q::dval(k) = placement(k);
  q::i0styp = type;
  for (int r = 1; r <= q::nr; ++r) {
    std::vector<int> fit, place;
    for (int a = 1; a <= na; ++a) {
      const int ra = q::iar(a);
      if (ra < r - 1 || ra > r + 1) continue;
      if (!q::coordinate_defined(lib(1, a), lib(2, a), lib(3, a))) continue;
      if (q::coordinate_defined(file(1, a), file(2, a), file(3, a))) {
        if (q::iael(a) >= 1 && q::iael(a) < 200) fit.push_back(a);
      } else if (ra == r) {
        place.push_back(a);
      }
    }
    if (place.empty() || fit.size() < 4) continue;
    const int n = static_cast<int>(fit.size()), nz = static_cast<int>(place.size());
    Array2<double> x(3, n), y(3, n), z(3, nz);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= 3; ++k) {
        x(k, i) = lib(k, fit[static_cast<std::size_t>(i - 1)]);
        y(k, i) = file(k, fit[static_cast<std::size_t>(i - 1)]);
      }
    for (int i = 1; i <= nz; ++i)
      for (int k = 1; k <= 3; ++k) z(k, i) = lib(k, place[static_cast<std::size_t>(i - 1)]);
    rmsd(x, y, n, 1, z, nz);
    for (int i = 1; i <= nz; ++i)
      for (int k = 1; k <= 3; ++k) q::coo(k, place[static_cast<std::size_t>(i - 1)]) = z(k, i);
  }
}

void set_angles(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= name=*= rname=*= value=*= free fixed rigid cis trans");
  if (haverr()) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  const int n = count_selected(sel, q::nd);
  if (n == 0) {
    putlin(2, "No angles selected.");
    return;
  }
  // A blank name could no longer be selected or written: refused before
  // anything changes.
  if (havpar("name") && trim(getpar("name")).empty()) {
    errmsg("An angle name cannot be blank.");
    return;
  }
  if (havpar("rname") && trim(getpar("rname")).empty()) {
    errmsg("A residue name cannot be blank.");
    return;
  }
  // The rigid units come from the current coordinates of the atoms that
  // define the dihedral angles; where one has none (the linker residues of
  // a structure read from a file, an atom the file left out), every atom
  // behind that angle would lose its position at the next build. Refused
  // before anything changes.
  if (option("rigid")) {
    for (int a = 1; a <= q::nd; ++a)
      for (int j = 1; j <= 3; ++j) {
        const int atom = q::ida(j, a);
        if (atom >= 1 && atom <= q::na && !q::atom_defined(atom)) {
          errmsg("@_Rigid units not taken: coordinates of " + strp(adescr(atom)) + " missing.");
          return;
        }
      }
  }
  if (havpar("name")) {
    const std::string name(trim(getpar("name")));
    for (int a = 1; a <= q::nd; ++a)
      if (sel(a)) q::dnam(a) = name == "*" ? q::dnaml(a).str() : name.substr(0, 5);
    putlin(2, "Angle name of " + plural(n, "angle") + " set.");
  }
  if (havpar("rname")) {
    const std::string name(trim(getpar("rname")));
    for (int a = 1; a <= q::nd; ++a) {
      if (!sel(a)) continue;
      const int r = q::idr(a);
      q::rnam(r) = name == "*" ? q::rnaml(r).str() : name.substr(0, 5);
    }
    putlin(2, "Residue name of " + plural(n, "angle") + " set.");
  }
  if (havpar("value")) {
    if (q::i0styp > 1) {
      errmsg("Cannot set angles in rigid structure.");
      return;
    }
    const std::string expr(trim(getpar("value")));
    Array<double> deg(1, q::nd);
    for (int a = 1; a <= q::nd; ++a) deg(a) = q::dval(a) * kDegree;
    bool err = false;
    funcrm(expr, "value", deg, sel, q::nd, err);
    if (err) {
      errmsg("Illegal function " + strq(expr) + ".");
      return;
    }
    bool fixed = false;
    for (int a = 1; a <= q::nd; ++a) {
      if (!sel(a)) continue;
      q::dval(a) = deg(a) / kDegree;
      if (a > q::ndfree) fixed = true;
    }
    if (fixed) gencor(1);
    gener();
    putlin(2, "Value of " + plural(n, "angle") + " set.");
  }
  // The tree rebuilds renumber the angles: the later options follow the
  // angles, so the flags are carried by residue-order position.
  Array<bool> at(1, q::nd);
  for (int k = 1; k <= q::nd; ++k) at(k) = sel(q::idord(k));
  auto refresh = [&] {
    for (int k = 1; k <= q::nd; ++k) sel(q::idord(k)) = at(k);
  };
  // The rebuilt tree takes the library geometry: rigid units taken from
  // coordinates before are lost unless this command takes them again.
  const bool held = q::coorig.allocated() && !option("rigid") && (option("free") || option("fixed"));
  if (option("free")) {
    if (!rebuild_tree([&](int a) { return a <= q::ndfree || sel(a); })) return;
    refresh();
    putlin(2, plural(n, "angle") + " made rotatable.");
  }
  if (option("fixed")) {
    if (!rebuild_tree([&](int a) { return a <= q::ndfree && !sel(a); })) return;
    refresh();
    putlin(2, plural(n, "angle") + " fixed.");
    // A ring closes only where its angles fit together: a fixed one that
    // does not fit leaves it open, however long the calculation.
    int m = 0;
    for (int a = 1; a <= q::nd; ++a)
      if (sel(a) && in_ring(a)) ++m;
    if (m > 0)
      wrnmsg(plural(m, "fixed angle") + " in a ring: the ring closes only if the fixed values fit it.");
  }
  if (held && !q::coorig.allocated())
    wrnmsg("Rigid units from coordinates dropped: the library geometry is used again.");
  if (option("cis") || option("trans")) {
    const bool cis = option("cis");
    int m = 0;
    for (int a = 1; a <= q::nd; ++a) {
      if (!sel(a) || !named(a, "OMEGA")) continue;
      q::cis(q::idr(a)) = cis;
      ++m;
    }
    putlin(2, plural(m, "OMEGA angle") + (cis ? " set cis." : " set trans."));
  }
  if (option("rigid")) {
    for (int k = 1; k <= q::nd; ++k) q::drigid(k) = at(k);
    place_missing_atoms();
    gencor(0);
    gener();
    putlin(2, plural(n, "rigid unit") + " taken from current coordinates (not library).");
  }
}

// Does angle a move a heavy atom?
bool moves_heavy_atom(int a) {
  const int last = std::min(q::na, q::lda(a));
  for (int i = q::ida(3, a) + 1; i <= last; ++i)
    if (q::iael(i) > 1) return true;
  return false;
}

// A ruler over the structure positions: 1 in a field of w1, 5 in a field
// of w1 + 2, then every fifth structure in a field of 5. Plain text, not
// message arguments: a line has room for few of those, and a bundle can
// have many structures.
std::string ruler(int w1) {
  std::string text = fmt_i(1, w1);
  if (q::nsstr >= 5) text += fmt_i(5, w1 + 2);
  for (int s = 10; s <= q::nsstr; s += 5) text += fmt_i(s, 5);
  return text;
}

void split(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= structures=@i=1 decrease=@r=4.0 all");
  if (haverr()) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  if (q::nsstr <= 0) {
    errmsg("No structures selected.");
    return;
  }
  const int minsize = iparam("structures");
  const double decrease = rparam("decrease");
  const bool all = option("all");
  putlin(2, "Split angles:    mean1  mean2    dev   #" + ruler(2));
  Array<double> x(1, q::nsstr);
  Array<int> icl(1, q::nsstr), at(1, q::nsstr);
  int count = 0;
  for (int a = 1; a <= q::ndfree; ++a) {
    if (!sel(a) || (!all && !moves_heavy_atom(a))) continue;
    // The structures in which the angle has a value; at(k): the position
    // of value k in the selection.
    int nx = 0;
    for (int s = 1; s <= q::nsstr; ++s) {
      if (!angle_defined(a, q::isstr(s))) continue;
      ++nx;
      x(nx) = q::dval(q::nd * q::isstr(s) + a);
      at(nx) = s;
    }
    if (nx == 0) continue;
    double mean = 0, dev = 0, mean1 = 0, mean2 = 0, dev2 = 0;
    angave(x, nx, mean, dev, mean1, mean2, dev2, icl, false);
    std::string marker(q::nsstr, ' ');
    int e = 0;
    for (int k = 1; k <= nx; ++k)
      if (icl(k) == 2) {
        ++e;
        marker[at(k) - 1] = '+';
      }
    if (e >= minsize && dev > decrease * dev2) {
      ++count;
      putlin(2, std::string(trimr(ddescr(a))) + realf(mean1 * kDegree, 8, 1) +
                    realf(mean2 * kDegree, 7, 1) + realf(dev2 * kDegree, 7, 1) + intn(e, 4) + " " +
                    std::string(trimr(marker)));
    }
  }
  putlin(2, plural(count, "split dihedral angle distribution") + ".");
}

// Actions flip and ramachandran.
void flip_or_rama(Array<Str<1000>>& params, int& nparam, bool flips) {
  quarn::params(params, nparam, "selection=*= ");
  if (haverr()) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  if (flips)
    flip(sel);
  else
    rama(sel);
}

void allostery(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= clusters=@i=2 balance=@r=0.5");
  if (haverr()) return;
  Array<bool> sel;
  if (!angle_selection(sel)) return;
  astery(sel, iparam("clusters"), rparam("balance"));
}

}  // namespace

void angles(Array<Str<1000>>& params, int& nparam) {
  using Params = Array<Str<1000>>;
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set_angles},
      {"delete", delete_restraints},
      {"flip", [](Params& p, int& n) { flip_or_rama(p, n, true); }},
      {"ramachandran", [](Params& p, int& n) { flip_or_rama(p, n, false); }},
      {"split", split},
      {"allostery", allostery},
  };
  static_assert(own_routines(actions));
  // Without an action word the command does nothing.
  if (nparam <= 0) return;
  std::string action;
  if (const Run* run = parse_action(actions, "=list **", params, nparam, "angles ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
