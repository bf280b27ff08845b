// The command "library": checks and edits the residue library in memory.
#include "molecule/library_command.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/geometry.h"
#include "data/library_store.h"
#include "data/quarndata.h"
#include "app/reset.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/library_reader.h"
#include "io/sequence_reader.h"
#include "molecule/libchk.h"
#include "molecule/library_selection.h"
#include "molecule/lookup.h"
#include "molecule/selection.h"
#include "data/spectradata.h"
#include "support/constants.h"
#include "support/fixed_text.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The parameter's text as an owned string without trailing blanks; remove and rename test it with
// empty() to see whether an option was given.
std::string value(std::string_view name) { return std::string(trimr(getpar(name))); }

// Library atom flags (maxat x naa) of a selection text.
Array2<bool> library_atoms(std::string_view text) {
  // Both dimensions are at least 1, so an empty library still gives a valid array. The first one
  // must cover the maxat passed to sellib, which writes the flags of every j up to that limit.
  Array2<bool> flags(std::max(q::maxat, 1), std::max(q::naa, 1));
  int status = 0;
  sellib(text, 1, flags, q::maxat, status);
  return flags;
}

// The dihedral angle counterpart of library_atoms: mode 2 of sellib, with maxdih instead of maxat
// as the row limit.
Array2<bool> library_angles(std::string_view text) {
  Array2<bool> flags(std::max(q::maxdih, 1), std::max(q::naa, 1));
  int status = 0;
  sellib(text, 2, flags, q::maxdih, status);
  return flags;
}

// An entry counts as selected as soon as one of its atoms is flagged. Only the first nat(k) rows
// are read because sellib also sets flags in the unused rows up to maxat, for instance for "*"; an
// entry without atoms is therefore not selected.
bool any_atom(const Array2<bool>& flags, int k) {
  for (int j = 1; j <= q::nat(k); ++j)
    if (flags(j, k)) return true;
  return false;
}

// Hands the current counts to alolib as sizes, so q::naa and the others must be set before the
// call: copy_entry raises q::naa first, and remove has already lowered it.
void resize_library() { alolib(q::nattyp, q::naa, q::maxdih, q::maxat, spectradata::nspec); }

void check() {
  int mode = option("correct") ? 3 : 2;
  libchk(mode);
  if (!haverr()) putlin(2, "No severe library inconsistencies found.");
}

// Reverses the handedness of entries by changing the sign of every z coordinate. The whole entry
// is reflected even if the selection flags a single atom, since reflecting some of the atoms would
// distort the geometry. librot must follow the change of coordinates.
void mirror() {
  const Array2<bool> sel = library_atoms(value("residues"));
  int n = 0;
  for (int k = 1; k <= q::naa; ++k) {
    if (!any_atom(sel, k)) continue;
    for (int j = 1; j <= q::nat(k); ++j) q::coord(3, j, k) = -q::coord(3, j, k);
    librot(k);
    ++n;
  }
  putlin(2, plural(n, "residue") + " mirrored.");
}

void copy_entry() {
  const std::string residue = value("residue");
  const std::string from = value("from");
  int target = 0;
  int source = 0;
  // The loop does not stop at a hit, so with duplicate names the last entry wins. Both names are
  // looked up in one pass, and target stays 0 for a name that is not yet in the library.
  for (int k = 1; k <= q::naa; ++k) {
    if (q::aanam(k) == Str<5>(pad(residue, 5))) target = k;
    if (q::aanam(k) == Str<5>(pad(from, 5))) source = k;
  }
  // A name longer than an entry name matches none.
  if (from.size() > 5) source = 0;
  if (source == 0) {
    errmsg("Unknown residue " + strq(from) + ".");
    return;
  }
  // An entry name holds 5 characters: a longer one, cut, made a second
  // entry of the same name each time the command was given again (which
  // the library check then reported as duplicate residue names).
  if (!library_name_fits("Residue", residue)) return;
  if (!one_word_name(residue)) {
    errmsg("Illegal residue name " + strq(residue) + ".");
    return;
  }
  // An existing entry of that name is overwritten in place. For a new one the count is raised and
  // the arrays are resized first, so that column target exists when copaa writes to it. All name
  // checks come before this point, so a refused command leaves the library unchanged.
  if (target == 0) {
    ++q::naa;
    resize_library();
    target = q::naa;
  }
  copaa(source, target);
  // Set after the copy, so that it replaces whatever name copaa leaves in the target entry.
  q::aanam(target) = Str<5>(residue);
  putlin(2, "New residue " + strq(residue) + " copied from " + strq(from) + ".");
}

// --- remove ---------------------------------------------------------------

// First kept atom from a towards b (either direction) other than skip; 0
// when none.
int first_kept(const Array<bool>& kept, int a, int b, int skip, int nat) {
  // Both ends are included and the direction follows from their order: a = 5, b = 3 tries 5, 4, 3.
  // Numbers outside 1..nat are passed over, so the callers may give limits such as 0 without a
  // check of their own.
  const int step = b >= a ? 1 : -1;
  for (int i = a; step > 0 ? i <= b : i >= b; i += step)
    if (i >= 1 && i <= nat && kept(i) && i != skip) return i;
  return 0;
}

// Closes the gaps in place. Since kept is at most k, copaa overwrites only an entry that was
// removed or has already been moved: with entry 2 of 4 selected, 3 goes to 2 and 4 to 3, and
// q::naa becomes 3. The arrays keep their old size until remove calls resize_library.
int remove_residues(const std::string& text) {
  const Array2<bool> sel = library_atoms(text);
  int kept = 0;
  int removed = 0;
  const int naa = q::naa;
  for (int k = 1; k <= naa; ++k) {
    if (any_atom(sel, k)) {
      ++removed;
      continue;
    }
    ++kept;
    if (kept != k) copaa(k, kept);
  }
  q::naa = kept;
  putlin(2, plural(removed, "residue") + " removed.");
  return removed;
}

// Removes the flagged atoms of entry k; condemns the angles that lose
// their axis or every moved atom. Returns the number removed.
int remove_atoms_of_entry(int k, const Array2<bool>& sel, Array2<bool>& condemned) {
  // Works in two phases: first all references are moved from removed to kept atoms in the old
  // numbering, then everything is renumbered and shifted down. The angles themselves stay in their
  // places, so that the angle numbers in condemned remain valid until compact_angles runs.
  const int nat = q::nat(k);
  Array<bool> kept(1, std::max(nat, 1));
  int removed = 0;
  for (int j = 1; j <= nat; ++j) {
    kept(j) = !sel(j, k);
    if (!kept(j)) ++removed;
  }
  if (removed == 0) return 0;

  // The limits of the residue proper shrink inwards to the nearest kept atoms: with limits 3 and 8
  // and both these atoms removed, they become 4 and 7 if those are kept. The second search already
  // uses the new lower limit.
  const int f = first_kept(kept, q::ifirat(k), q::lasat(k), 0, nat);
  if (f > 0) q::ifirat(k) = f;
  const int l = first_kept(kept, q::lasat(k), q::ifirat(k), 0, nat);
  if (l > 0) q::lasat(k) = l;

  for (int j = 1; j <= q::ndih(k); ++j) {
    // i1 and i4 are references, so assigning to them below changes the angle's definition in the
    // library; the axis atoms i2 and i3 are only read.
    int& i1 = q::idihat(1, j, k);
    const int i2 = q::idihat(2, j, k);
    const int i3 = q::idihat(3, j, k);
    int& i4 = q::idihat(4, j, k);
    // A last moved atom below 1 means that the angle moves everything up to the end of the entry.
    const int end = q::ldihat(j, k) < 1 ? nat : q::ldihat(j, k);
    bool moved = false;
    // The atoms after i3 up to end are those the angle moves; if none of them is kept, the angle
    // has no effect left.
    for (int i = i3 + 1; i <= end; ++i)
      if (i >= 1 && i <= nat && kept(i)) moved = true;
    // Two kept atoms are needed before i3: the axis atom i2 and another one to serve as i1.
    int below = 0;
    for (int i = 1; i < i3 && i <= nat; ++i)
      if (kept(i)) ++below;
    auto gone = [&](int i) { return i >= 1 && i <= nat && !kept(i); };
    if (!moved || gone(i2) || gone(i3) || below < 2) {
      condemned(j, k) = true;
      continue;
    }
    // A first atom that is kept is found at once and stays. Otherwise the nearest kept atom after
    // it and before i3 replaces it, or failing that the nearest one towards atom 1; i2 is skipped
    // because it already lies on the axis.
    int a = first_kept(kept, i1, i3 - 1, i2, nat);
    if (a == 0) a = first_kept(kept, i1, 1, i2, nat);
    i1 = a;
    // The fourth atom is replaced in the same way but in the other order, first back towards the
    // axis and then on to the last moved atom, so that it remains among the atoms the angle moves.
    int d = first_kept(kept, i4, i3 + 1, 0, nat);
    if (d == 0) d = first_kept(kept, i4, end, 0, nat);
    i4 = d;
    // The last moved atom retreats to the nearest kept one. Values below 1 are not touched, as
    // they stand for the whole rest of the entry.
    if (q::ldihat(j, k) > i3) q::ldihat(j, k) = first_kept(kept, q::ldihat(j, k), i3 + 1, 0, nat);
  }

  // New numbers of the kept atoms (0 for removed atoms and for 0).
  Array<int> map(0, nat);
  map(0) = 0;
  int n = 0;
  // With atom 2 of 5 removed, the map of atoms 1 to 5 is 1, 0, 2, 3, 4.
  for (int j = 1; j <= nat; ++j) map(j) = kept(j) ? ++n : 0;
  // Numbers outside 0..nat are passed through unchanged, as the map has no element for them.
  auto tr = [&](int i) { return i >= 0 && i <= nat ? map(i) : i; };
  for (int j = 1; j <= q::ndih(k); ++j) {
    for (int m = 1; m <= 4; ++m) q::idihat(m, j, k) = tr(q::idihat(m, j, k));
    q::ldihat(j, k) = tr(q::ldihat(j, k));
  }
  q::ifirat(k) = tr(q::ifirat(k));
  q::lasat(k) = tr(q::lasat(k));
  for (int j = 1; j <= nat; ++j) {
    if (!kept(j)) continue;
    // t is at most j and j ascends, so the shift in place does not overwrite the data of an atom
    // still to be moved.
    const int t = map(j);
    q::atnam(t, k) = q::atnam(j, k);
    q::atnaml(t, k) = q::atnaml(j, k);
    q::iattyp(t, k) = q::iattyp(j, k);
    q::atchrg(t, k) = q::atchrg(j, k);
    for (int i = 1; i <= 3; ++i) q::coord(i, t, k) = q::coord(i, j, k);
    for (int i = 1; i <= 4; ++i) q::cstab(i, t, k) = q::cstab(i, j, k);
    q::ncstab(t, k) = q::ncstab(j, k);
    q::ipatom(t, k) = tr(q::ipatom(j, k));
    std::array<int, 4> con{};
    for (int i = 1; i <= 4; ++i) con[i - 1] = tr(q::icon(i, j, k));
    // Connections to removed atoms have become 0; sorting puts the remaining ones first in
    // ascending order and the zeros last. With atom 3 of 5 removed, 1 3 5 0 becomes 1 0 4 0 and
    // then 1 4 0 0.
    std::sort(con.begin(), con.end(), [](int x, int y) {
      if ((x == 0) != (y == 0)) return y == 0;
      return x < y;
    });
    for (int i = 1; i <= 4; ++i) q::icon(i, t, k) = con[i - 1];
  }
  q::nat(k) = n;
  return removed;
}

// Closes the gaps the condemned angles leave in each entry and returns their number over all
// entries. With angle 2 of 4 condemned, 3 moves to 2 and 4 to 3, and ndih becomes 3.
int compact_angles(const Array2<bool>& condemned) {
  int removed = 0;
  for (int k = 1; k <= q::naa; ++k) {
    int n = 0;
    for (int j = 1; j <= q::ndih(k); ++j) {
      if (condemned(j, k)) {
        ++removed;
        continue;
      }
      // n counts every kept angle, also when nothing has to move; as long as no angle has been
      // dropped, source and destination are the same.
      if (++n == j) continue;
      q::dihnam(n, k) = q::dihnam(j, k);
      q::dinaml(n, k) = q::dinaml(j, k);
      for (int m = 1; m <= 4; ++m) q::idihat(m, n, k) = q::idihat(m, j, k);
      q::ldihat(n, k) = q::ldihat(j, k);
    }
    q::ndih(k) = n;
  }
  return removed;
}

// Removes the selected atom types that no atom refers to; a selected type still in use is kept
// without a message. The types are compacted in place, then the type numbers of the library and of
// the molecule are translated.
void remove_types(const std::string& text) {
  const int nt = q::nattyp;
  Array<bool> used(1, std::max(nt, 1));
  for (int t = 1; t <= nt; ++t) used(t) = false;
  auto mark = [&](int t) {
    if (t >= 1 && t <= nt) used(t) = true;
  };
  for (int k = 1; k <= q::naa; ++k)
    for (int j = 1; j <= q::nat(k); ++j) mark(q::iattyp(j, k));
  // The atoms of a built molecule keep their types as well.
  for (int a = 1; a <= q::na && q::iatyp.allocated() && a <= q::iatyp.ubound(); ++a) mark(q::iatyp(a));
  Array<bool> sel(1, std::max(nt, 1));
  int status = 0;
  sellis(text, sel, q::attyp, nt, status);
  Array<int> map(1, std::max(nt, 1));
  int n = 0;
  int removed = 0;
  for (int t = 1; t <= nt; ++t) {
    if (nt >= 1 && sel(t) && !used(t)) {
      map(t) = 0;
      ++removed;
      continue;
    }
    // With type 2 of 4 removed, types 3 and 4 become 2 and 3. n never exceeds t, so the properties
    // can be shifted within the same arrays.
    map(t) = ++n;
    q::attyp(n) = q::attyp(t);
    q::atrad(n) = q::atrad(t);
    q::iathb(n) = q::iathb(t);
    q::iatel(n) = q::iatel(t);
    q::atmass(n) = q::atmass(t);
  }
  // Every type number in use has a nonzero entry in the map, because mark saw the same atoms.
  // Numbers outside 1..nt are left as they are.
  auto tr = [&](int& t) {
    if (t >= 1 && t <= nt) t = map(t);
  };
  for (int k = 1; k <= q::naa; ++k)
    for (int j = 1; j <= q::nat(k); ++j) tr(q::iattyp(j, k));
  for (int a = 1; a <= q::na && q::iatyp.allocated() && a <= q::iatyp.ubound(); ++a) tr(q::iatyp(a));
  q::nattyp = n;
  putlin(2, plural(removed, "unused atom type") + " removed.");
}

// The steps depend on their order: residues, atoms, angles, types. Each selection is evaluated
// after the steps before it, so that its entry numbers refer to the library as it then is.
void remove() {
  const std::string residues = value("residues");
  const std::string atoms = value("atoms");
  const std::string angles = value("angles");
  const std::string types = value("types");
  // Sized for the library before any removal; entries can only become fewer, so it stays large
  // enough. It collects the angles to drop both from the removal of atoms and from the angle
  // selection.
  Array2<bool> condemned(std::max(q::maxdih, 1), std::max(q::naa, 1));
  for (int k = 1; k <= std::max(q::naa, 1); ++k)
    for (int j = 1; j <= std::max(q::maxdih, 1); ++j) condemned(j, k) = false;
  int removed = 0;
  if (!residues.empty()) removed += remove_residues(residues);
  if (!atoms.empty()) {
    const Array2<bool> sel = library_atoms(atoms);
    int n = 0;
    for (int k = 1; k <= q::naa; ++k) n += remove_atoms_of_entry(k, sel, condemned);
    putlin(2, plural(n, "atom") + " removed.");
    removed += n;
  }
  if (!angles.empty()) {
    // No angle has been moved yet, so these angle numbers agree with those that
    // remove_atoms_of_entry used for condemned.
    const Array2<bool> sel = library_angles(angles);
    for (int k = 1; k <= q::naa; ++k)
      for (int j = 1; j <= q::ndih(k); ++j)
        if (sel(j, k)) condemned(j, k) = true;
  }
  const int n = compact_angles(condemned);
  // Angles can also go because their atoms went, so the count is reported even without an angle
  // selection.
  if (!angles.empty() || n > 0) putlin(2, plural(n, "angle") + " removed.");
  removed += n;
  // Comes last, so that types used only by the residues and atoms just removed count as unused.
  // These removals do not add to removed, as remove_types itself adapts the type numbers of the
  // molecule.
  if (!types.empty()) remove_types(types);
  if (removed > 0) {
    dstroy();
    delseq();
  }
  resize_library();
}

// --- rename ---------------------------------------------------------------

// The molecule's residue, atom and angle names from the library.
void refresh_molecule_names() {
  // Atoms and angles are matched by their second names, anaml with atnaml and dnaml with dinaml,
  // because rename changes only the first ones. Residues find their entry through irlib, and those
  // without a valid entry keep their names.
  if (q::nr < 1 || !q::irlib.allocated()) return;
  for (int r = 1; r <= q::nr; ++r) {
    const int k = q::irlib(r);
    if (k < 1 || k > q::naa) continue;
    q::rnam(r) = q::aanam(k);
    q::rnaml(r) = q::aanaml(k);
    if (q::na < 1) continue;
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      for (int j = 1; j <= q::nat(k); ++j)
        if (q::anaml(a) == q::atnaml(j, k)) {
          q::anam(a) = q::atnam(j, k);
          break;
        }
    if (q::nd < 1) continue;
    for (int p = q::ifird(r); p < q::ifird(r + 1); ++p) {
      // The angles of residue r are the positions ifird(r) to ifird(r + 1) - 1 of a list; idord
      // turns such a position into the angle number.
      const int d = q::idord(p);
      for (int j = 1; j <= q::ndih(k); ++j)
        if (q::dnaml(d) == q::dinaml(j, k)) {
          q::dnam(d) = q::dihnam(j, k);
          break;
        }
    }
  }
}

// The name "*" restores the name kept in aanaml, dinaml or atnaml; any other text becomes the new
// name. All names are checked before the first change, so a bad one leaves the whole library as it
// was.
void rename() {
  const std::string selection = value("selection");
  const std::string residue = value("residue");
  const std::string angle = value("angle");
  const std::string atom = value("atom");
  auto verb = [](const std::string& v) { return std::string(v == "*" ? "reset" : "set"); };
  // A name with a blank inside would not read back from the files it is
  // written to; nothing is renamed then.
  for (const auto& [name, what] : {std::pair{&residue, "residue"}, std::pair{&angle, "angle"},
                                   std::pair{&atom, "atom"}})
    if (!name->empty() && !one_word_name(*name)) {
      errmsg("Illegal " + std::string(what) + " name " + strq(*name) + ".");
      return;
    }
  // Library names hold 5 characters: a longer one was cut without notice
  // (and then no longer matched the name in the user's files).
  for (const auto& [name, what] : {std::pair{&residue, "Residue"}, std::pair{&angle, "Angle"},
                                   std::pair{&atom, "Atom"}})
    if (!library_name_fits(what, *name)) return;
  Array2<bool> sel;
  Array2<bool> dsel;
  // Both selections are evaluated before any renaming. Otherwise a new residue name given in the
  // same command would change what "@ALA" selects for the atoms and angles.
  if (!residue.empty() || !atom.empty()) sel = library_atoms(selection);
  if (!angle.empty()) dsel = library_angles(selection);
  if (!residue.empty()) {
    int n = 0;
    for (int k = 1; k <= q::naa; ++k) {
      if (!any_atom(sel, k)) continue;
      ++n;
      q::aanam(k) = residue == "*" ? q::aanaml(k) : Str<5>(residue);
    }
    putlin(2, "Names of " + plural(n, "residue") + " " + verb(residue) + ".");
  }
  if (!angle.empty()) {
    int n = 0;
    for (int k = 1; k <= q::naa; ++k)
      for (int j = 1; j <= q::ndih(k); ++j) {
        if (!dsel(j, k)) continue;
        ++n;
        q::dihnam(j, k) = angle == "*" ? q::dinaml(j, k) : Str<5>(angle);
      }
    putlin(2, "Names of " + plural(n, "angle") + " " + verb(angle) + ".");
  }
  if (!atom.empty()) {
    int n = 0;
    for (int k = 1; k <= q::naa; ++k)
      for (int j = 1; j <= q::nat(k); ++j) {
        if (!sel(j, k)) continue;
        ++n;
        q::atnam(j, k) = atom == "*" ? q::atnaml(j, k) : Str<5>(atom);
      }
    putlin(2, "Names of " + plural(n, "atom") + " " + verb(atom) + ".");
  }
  refresh_molecule_names();
}

// --- replace --------------------------------------------------------------

// Molecule atom named like library atom a of entry k in residue r (or its
// neighbour for overlap atoms), selected and with coordinates; 0 when none.
int molecule_atom(int a, int k, int r, const Array<bool>& sel) {
  // Atoms outside ifirat..lasat overlap with the neighbours: with limits 3 and 12, atom 2 is
  // looked up in residue r - 1 and atom 13 in r + 1.
  const int rr = a < q::ifirat(k) ? r - 1 : a > q::lasat(k) ? r + 1 : r;
  if (rr < 1 || rr > q::nr) return 0;
  for (int m = q::ifira(rr); m < q::ifira(rr + 1); ++m) {
    if (q::anam(m) != q::atnam(a, k)) continue;
    // The first atom of that name decides: if it is not selected, the search ends without a
    // result.
    if (!sel(m)) return 0;
    // A coordinate of 1.0e9 or more in magnitude marks an atom without a position.
    const double big = std::max({std::abs(q::coo(1, m)), std::abs(q::coo(2, m)), std::abs(q::coo(3, m))});
    return big < 1.0e9 ? m : 0;
  }
  return 0;
}

// For each library entry the first residue of the same name in which every atom is found supplies
// the coordinates; later residues of that name are ignored. An entry without such a residue keeps
// its own.
void replace() {
  if (q::nr < 1) {
    errmsg("No data present.");
    return;
  }
  Array<bool> sel(1, std::max(q::na, 1));
  getsel("selection", 1, sel);
  if (haverr()) return;
  int replaced = 0;
  for (int k = 1; k <= q::naa; ++k) {
    for (int r = 1; r <= q::nr; ++r) {
      if (q::rnam(r) != q::aanam(k)) continue;
      // The first residue has no predecessor and the last no successor, so neither can supply the
      // overlap atoms of an entry that has them on that side.
      if (r == 1 && q::ifirat(k) > 1) continue;
      if (r == q::nr && q::lasat(k) < q::nat(k)) continue;
      Array<int> found(1, std::max(q::nat(k), 1));
      bool complete = true;
      for (int a = 1; a <= q::nat(k) && complete; ++a) {
        found(a) = molecule_atom(a, k, r, sel);
        complete = found(a) > 0;
      }
      if (!complete) continue;
      // Runs only when found is filled for all atoms, so an entry does not end up with a mixture
      // of old and new coordinates.
      for (int a = 1; a <= q::nat(k); ++a)
        for (int i = 1; i <= 3; ++i) q::coord(i, a, k) = q::coo(i, found(a));
      librot(k);
      putlin(3, "Coordinates of library entry " + strp(q::aanam(k).str()) + " replaced.");
      ++replaced;
      break;
    }
  }
  putlin(2, "Coordinates of " + plural(replaced, "residue") + " replaced.");
}

// --- reposition -----------------------------------------------------------

Vec3 library_point(int a, int k) { return {q::coord(1, a, k), q::coord(2, a, k), q::coord(3, a, k)}; }

std::string vector_text(const Vec3& v) {
  return realf(v[0], 12, 6) + realf(v[1], 12, 6) + realf(v[2], 12, 6);
}

// Places one atom by its distance to atom1, the angle atom-atom1-atom2 and the torsion
// atom-atom1-atom2-atom3. A value that is not given is taken from the present coordinates, so
// giving one alone changes just that one.
void reposition() {
  const std::string residue = value("residue");
  int k = 0;
  for (int e = 1; e <= q::naa && k == 0; ++e)
    if (residue.size() <= 5 && q::aanam(e) == Str<5>(residue)) k = e;
  if (k == 0) {
    errmsg("Unknown residue " + strq(residue) + ".");
    return;
  }
  int atoms[4] = {0, 0, 0, 0};
  const char* names[4] = {"atom", "atom1", "atom2", "atom3"};
  for (int m = 0; m < 4; ++m) {
    const std::string name = value(names[m]);
    for (int j = 1; j <= q::nat(k) && atoms[m] == 0; ++j)
      if (name.size() <= 5 && q::atnam(j, k) == Str<5>(name)) atoms[m] = j;
    if (atoms[m] == 0) {
      errmsg("Unknown atom " + strq(name) + " of residue " + strq(q::aanam(k).str()) + ".");
      return;
    }
  }
  const Vec3 p = library_point(atoms[0], k);
  const Vec3 a = library_point(atoms[1], k);
  const Vec3 b = library_point(atoms[2], k);
  const Vec3 c = library_point(atoms[3], k);
  // The frame of atom1, atom2 and atom3 and, when the bond angle is taken
  // from the current position, the atom itself must be apart from atom1:
  // otherwise the new position is not defined (it came out NaN) and the
  // entry is left as it is.
  const auto length = [](const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  const Vec3 ab{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  const Vec3 cb{c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const Vec3 pa{p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  constexpr double apart = 1.0e-6;  // library coordinates have 4 decimals
  const std::string entry = strq(q::aanam(k).str());
  // The cross product divided by the length of ab is the distance of atom3 from the line through
  // atom1 and atom2. Multiplying the limit by that length instead avoids a division.
  if (length(ab) < apart || length(cross(ab, cb)) < apart * length(ab)) {
    errmsg("Atoms " + strq(value(names[1])) + ", " + strq(value(names[2])) + " and " + strq(value(names[3])) +
           " of residue " + entry + " lie on one line.");
    return;
  }
  if (!havpar("angle") && length(pa) < apart) {
    errmsg("Atoms " + strq(value(names[0])) + " and " + strq(value(names[1])) + " of residue " + entry +
           " coincide: give the bond angle.");
    return;
  }
  double bond = 0.0;
  if (havpar("bond")) {
    bond = rparam("bond");
  } else {
    bond = std::sqrt((p[0] - a[0]) * (p[0] - a[0]) + (p[1] - a[1]) * (p[1] - a[1]) +
                     (p[2] - a[2]) * (p[2] - a[2]));
  }
  // Angles are given and printed in degrees but used in radians; dividing by kDegree converts
  // them, so 90 becomes about 1.5708.
  const double theta = havpar("angle") ? rparam("angle") / kDegree : bangle(p, a, b);
  double phi = 0.0;
  if (havpar("torsion")) {
    phi = rparam("torsion") / kDegree;
  } else {
    putlin(2, "use calculated torsion angle");
    phi = tor(p, a, b, c);
  }
  const Vec3 u = unit({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
  // This is the part of the direction atom2 to atom3 at right angles to the axis u. A torsion of 0
  // therefore puts the atom on the same side as atom3.
  const Vec3 n = unit(cross(cross(u, {c[0] - b[0], c[1] - b[1], c[2] - b[2]}), u));
  Vec3 d{};
  // The offset from atom1 for torsion 0, with angle theta to the direction back to atom2. For
  // theta = 120 degrees and bond 1.0 it is about 0.866 n + 0.5 u.
  for (int i = 0; i < 3; ++i) d[i] = bond * (std::sin(theta) * n[i] - std::cos(theta) * u[i]);
  // Turning the offset about the axis u sets the torsion and leaves the bond length and angle as
  // they are. The nine elements are stored by columns: row i uses i, i + 3 and i + 6.
  const auto rot = rotmat(u, phi);
  for (int i = 0; i < 3; ++i)
    q::coord(i + 1, atoms[0], k) = a[i] + rot[i] * d[0] + rot[i + 3] * d[1] + rot[i + 6] * d[2];
  putlin(2, realf(bond, 12, 6) + realf(theta * kDegree, 12, 6) + realf(phi * kDegree, 12, 6));
  putlin(2, vector_text(u));
  // Prints the offset before the move: p and a are copies taken before the new coordinates were
  // stored.
  putlin(2, vector_text({p[0] - a[0], p[1] - a[1], p[2] - a[2]}));
  putlin(2, vector_text(a));
  putlin(2, "Atom " + strq(q::atnam(atoms[0], k).str()) + " of residue " + strq(q::aanam(k).str()) +
                " repositioned.");
}

}  // namespace

void libary(Array<Str<1000>>& params, int& nparam) {
  // Each action's options and routine.
  struct Run {
    // The names in this text must be those the routine asks for with value, option, havpar or
    // rparam.
    const char* options;
    void (*run)();
  };
  static constexpr CommandAction<Run> actions[] = {
      {"check", {"correct", check}},
      {"mirror", {"residues=*", mirror}},
      {"new", {"residue=* from=*", copy_entry}},
      {"remove", {"residues=*= angles=*= atoms=*= types=*= ", remove}},
      {"rename", {"selection=*= residue=*= angle=*= atom=*= ", rename}},
      {"replace", {"selection=*= ", replace}},
      {"reposition",
       {"residue=* atom=* atom1=* atom2=* atom3=* bond=@r=-1.0 angle=@r=-1.0 torsion=@r=0.0", reposition}},
  };
  static_assert(own_routines(actions, [](const Run& r) { return r.run; }));
  std::string action;
  const Run* a = parse_action(actions, "=check **", params, nparam, "library ", action);
  if (a == nullptr) return;
  // Must run before the routine, which reads its options from the parsed parameters. The qualified
  // name is needed because the argument params hides the function.
  quarn::params(params, nparam, a->options);
  if (haverr()) return;
  a->run();
}

}  // namespace quarn
