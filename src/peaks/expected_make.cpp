// Generation of expected peaks (from transfer paths or from the assignments
// of a measured list) and the through-space partner tables.
#include <algorithm>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/spectrum_type.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "peaks/expected_peaks.h"
#include "support/conversion.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn::spectradata {

namespace q = quarndata;

namespace {

// Distances between levels of an extended chain, in single precision.
constexpr float leveldist[19] = {1.0f,  2.1f,  3.8f,  6.5f,  9.4f,  12.2f, 15.0f,
                                  17.9f, 20.7f, 23.5f, 26.3f, 29.2f, 32.0f, 34.8f,
                                  37.7f, 40.6f, 43.3f, 46.2f, 49.1f};

// An atom whose type number lies outside the table matches no pattern, not even a general one.
bool type_is(int atom, std::string_view pattern) {
  const int t = q::iatyp(atom);
  if (t < 1 || t > q::nattyp) return false;
  return match(trimr(q::attyp(t).str()), trimr(pattern));
}

// Members of a marked group share one representative, so comparing representatives tells whether
// two atoms count as the same signal. That is what the diagonal tests below rely on.
int representative(int atom) {
  return qasel.allocated() && qasel(atom) && q::iaq(atom) > 0 ? q::iaq(atom) : atom;
}

// Enters the contact from both sides, so that it can be followed from either atom. noes must
// already be allocated for 1..na.
void admit(int a, int b) {
  noes(a).push_back(b);
  noes(b).push_back(a);
}

bool defined(int atom) { return q::atom_defined(atom); }

// Peak lists are looked up by this shortened form, so whatever follows the first lennam characters
// plays no part in the comparison.
std::string base_name(std::string_view name) {
  const std::string_view t = trimr(name);
  return std::string(t.substr(0, static_cast<std::size_t>(lennam(t))));
}

}  // namespace

bool fits_list_name(std::string_view name) {
  // Taken from the field that stores the name, so the limit follows if that field is widened.
  // Trailing blanks do not count.
  constexpr std::size_t width = decltype(exppeak_list::name)::capacity;
  if (trimr(name).size() <= width) return true;
  errmsg("List name " + strq(trimr(name)) + " too long (at most " + intp(static_cast<int>(width)) +
         " characters).");
  return false;
}

int generic_range(double limit) {
  int range = 0;
  for (int k = 1; k <= 18; ++k)
    if (limit > widen(leveldist[k])) range = k;
  return std::min(range, 3);
}

// Enters into noes the pairs of a p1 atom and a p2 atom that lie within limit in at least nstruct
// of the selected structures. nstruct should be 1 or more, since a count of 0 would otherwise
// admit any pair; expmak uses makexpdistnostruct for that case.
void makexpdist(std::string_view p1, std::string_view p2, double limit, int nstruct,
                bool diagonal) {
  Array<bool> marked(1, std::max(q::na, 1));
  for (int a = 1; a <= q::na; ++a) marked(a) = type_is(a, p2);
  Array<double> values(1, std::max(q::nsstr, 1));
  // A structure that lacks an atom of the pair (a bundle read without its
  // protons, say) does not make it near: two such atoms would stand 0 A
  // apart at the placeholder point. Each structure's atoms are looked at
  // only when some selected structure lacks an atom.
  std::vector<std::vector<bool>> placed;
  if (q::nsstr > 0 && !q::placed_where_incomplete().empty()) {
    placed.resize(static_cast<std::size_t>(q::nsstr) + 1);
    for (int s = 1; s <= q::nsstr; ++s) placed[static_cast<std::size_t>(s)] = q::placed_in_structure(q::isstr(s));
  }
  auto placed_in = [&](int s, int a, int b) {
    // An empty table means that no selected structure lacks atoms, so every pair passes.
    if (placed.empty()) return true;
    const std::vector<bool>& p = placed[static_cast<std::size_t>(s)];
    if (a == b) return static_cast<bool>(p[static_cast<std::size_t>(a)]);
    return distab_placed(a, b, p);
  };
  for (int j = 1; j <= q::na; ++j) {
    // Pseudo atoms are skipped as starting points; a group comes in through its members and is
    // measured at its representative.
    if (!defined(j) || !type_is(j, p1) || q::nqa(j) > 0) continue;
    const int rj = representative(j);
    for (int i = 1; i <= q::na; ++i) {
      if (!marked(i) || !defined(i)) continue;
      const int ri = representative(i);
      int count = 0;
      if (q::nsstr > 0) {
        double mean = 0, sd = 0, dmin = 0, dmax = 0;
        // Atoms with the same representative are at distance 0 by definition, so distab is not
        // asked. The placement test below then looks at the two real atoms instead of the shared
        // representative.
        if (rj == ri) {
          for (int s = 1; s <= q::nsstr; ++s) values(s) = 0.0;
        } else {
          distab(rj, ri, values, mean, sd, dmin, dmax);
        }
        // With 20 structures, nstruct 15 and a limit of 5.0, any 15 structures within 5.0 A are
        // enough; they need not be the first ones.
        for (int s = 1; s <= q::nsstr; ++s)
          if (values(s) <= limit && (rj == ri ? placed_in(s, j, j) && placed_in(s, i, i) : placed_in(s, rj, ri)))
            ++count;
      }
      if (count >= nstruct && (diagonal || rj != ri)) admit(j, i);
    }
  }
}

// Stands in for makexpdist when there are no coordinates: each p2 atom in the residues around a p1
// atom counts as near. A range of 2 at residue 1 covers residues 1 to 3, as the window is cut at
// the chain ends.
void makexpdistnostruct(std::string_view p1, std::string_view p2, double limit, bool diagonal) {
  const int range = generic_range(limit);
  Array<bool> marked(1, std::max(q::na, 1));
  for (int a = 1; a <= q::na; ++a) marked(a) = type_is(a, p2);
  for (int u = 1; u <= q::na; ++u) {
    if (!type_is(u, p1) || q::nqa(u) > 0) continue;
    const int ru = representative(u);
    const int r0 = q::iar(u);
    for (int r = std::max(1, r0 - range); r <= std::min(r0 + range, q::nr); ++r)
      for (int j = q::ifira(r); j < q::ifira(r + 1); ++j) {
        if (!marked(j)) continue;
        if (diagonal || ru != representative(j)) admit(u, j);
      }
  }
}

// Returns the number of peaks on the list and sets npaths to the number with an assignment. expmak
// needs both, to tell a missing list from an unassigned one.
int makexplist(atom_paths& pkls, std::string_view base, bool same, int ndim, int& npaths) {
  int found = 0;
  npaths = 0;
  for (int i = 1; i <= q::npeaks; ++i) {
    const int l = q::ipkl(i);
    if (l < 1 || l > q::npkl || !txteq(base_name(q::pklnam(l).str()), base)) continue;
    ++found;
    bool any = false;
    for (int d = 1; d <= 8; ++d) any = any || q::ipa(d, i) != 0;
    // A peak without any assigned dimension makes no path, but it has already been counted in
    // found.
    if (!any) continue;
    ++npaths;
    adjust_pkls(pkls, ndim, npaths);
    atom_path& e = pkls(npaths);
    if (!e.atoms.allocated() || e.atoms.size() != ndim) e.atoms.allocate(1, ndim);
    for (int d = 1; d <= ndim; ++d) {
      int a = q::ipa(d, i);
      // Same replacement as in representative, with a range check first because a dimension may be
      // unassigned.
      if (a >= 1 && a <= q::na && qasel.allocated() && qasel(a) && q::iaq(a) > 0) a = q::iaq(a);
      e.atoms(d) = a;
    }
    e.ipath = 1;
    e.prob = q::vol(i);
    bool known = true;
    for (int d = 1; d <= ndim; ++d) known = known && q::shift_given(q::ppm(d, i));
    // The link to the measured peak is its place on the list, not its path number: if the second
    // of three peaks is unassigned, the third becomes path 2 but keeps ipeak 3. It is 0 for
    // another list or when a shift is unknown.
    e.ipeak = same && known ? found : 0;
    e.dist = -1.0;
  }
  crop_pkls(pkls, npaths);
  return found;
}

// Builds expected peaks either from the assignments of a peak list (file given) or from the
// transfer paths of a spectrum type. Type, name, dimension selections and source are checked
// first, and existing expected peaks are deleted only after that, so an error return leaves them
// in place.
void expmak(Array<Str<1000>>& args, int nargs, std::string_view name, std::string_view type,
            std::string_view file, double probability, double distance, double maxdistance,
            int structures, bool diagonal, bool append, bool generic_warning) {
  // A longer name would be stored cut and never found again (appending
  // would make a second list of the cut name).
  if (!fits_list_name(name)) return;
  // Spectrum type.
  int t = 0;
  if (!trimr(type).empty()) {
    t = spectrum_type_number(type);
    if (t == 0) {
      errmsg("Unknown spectrum type " + strq(trimr(type)) + ".");
      return;
    }
  } else {
    // Without a type option the first peak list of this name supplies the type; if there is none,
    // the name itself is tried as a spectrum type.
    int list = 0;
    for (int k = 1; k <= q::npkl && list == 0; ++k)
      if (txteq(base_name(q::pklnam(k).str()), name)) list = k;
    if (list > 0) {
      t = q::ipspec(list);
      if (t < 1 || t > nspec) {
        errmsg("Peak list " + strq(trimr(name)) + " has no spectrum type.");
        return;
      }
    } else {
      t = spectrum_type_number(name);
    }
    if (t == 0) {
      errmsg("Unknown spectrum type or list name " + strq(trimr(name)) + ".");
      return;
    }
  }
  spectrum_type& st = spec(t);
  const int ndim = st.ndim;
  const std::string tname(trimr(st.name.str()));
  // Appended peaks of another spectrum type would make one list of two
  // kinds of peaks (of other dimensions, even), copied and compared as the
  // list's own type.
  if (append) {
    const int l = find_listnr(trimr(name));
    if (l > 0 && explists(l).ispec != t) {
      const int o = explists(l).ispec;
      errmsg("Expected-peak list " + strq(trimr(name)) + " holds peaks of spectrum type " +
             strq(o >= 1 && o <= nspec ? trimr(spec(o).name.str()) : std::string_view("?")) +
             ", not " + strq(tname) + ".");
      return;
    }
  }

  // Dimension selections.
  std::string definition;
  // Each dimension becomes an optional selection option: dimensions H and N give "H=*= N=*=".
  for (int d = 1; d <= ndim; ++d) {
    if (d > 1) definition += ' ';
    definition += std::string(trimr(st.dimnam(d).str())) + "=*=";
  }
  int n = nargs;
  params(args, n, definition);
  if (haverr()) return;
  dimension_flags flags(8, std::max(q::na, 1));
  // A dimension whose option is not given admits all atoms.
  flags.fill(true);
  for (int d = 1; d <= ndim; ++d) {
    const std::string dn(trimr(st.dimnam(d).str()));
    if (trimr(getpar(dn)).empty()) continue;
    Array<bool> sel(1, std::max(q::na, 1));
    sel.fill(true);
    getsel(dn, 1, sel);
    if (haverr()) return;
    for (int a = 1; a <= q::na; ++a) flags(d, a) = sel(a);
    // Peaks carry pseudo atoms in place of marked members, so selecting a member must admit its
    // pseudo atom too. This needs a loop of its own: within the copying loop, a pseudo atom
    // numbered after its member would have its flag overwritten again.
    for (int a = 1; a <= q::na; ++a)
      if (qasel.allocated() && qasel(a) && flags(d, a) && q::iaq(a) > 0) flags(d, q::iaq(a)) = true;
  }

  // Every observed position must exist in the path.
  if (trimr(file).empty())
    for (int p = 1; p <= st.npath; ++p)
      for (int d = 1; d <= ndim; ++d) {
        const int pos = st.paths(p).dimpos(d);
        if (pos < 1 || pos > st.paths(p).npos) {
          errmsg("Spectrum type " + strq(tname) + " does not give the atom of dimension " +
                 strp(trimr(st.dimnam(d).str())) + ".");
          return;
        }
      }

  atom_paths pkls;
  int total = 0;
  if (!trimr(file).empty()) {
    const std::string base = base_name(file);
    const bool same = txteq(name, base);
    // Peaks taken from the list of the same name count as certain unless a probability was given.
    const double prob = same && probability < 0.0 ? 1.0 : probability;
    int npaths = 0;
    const int found = makexplist(pkls, base, same, ndim, npaths);
    // A refused list leaves the expected peaks made before as they were.
    if (!same && found == 0) {
      errmsg("Cannot find peaks with list name " + strq(base) + ".");
      return;
    }
    if (!same && npaths == 0) {
      errmsg("Cannot get peaks from assignment.");
      return;
    }
    if (!append) del_exppeaks();
    total = fill_expik(expik, pkls, npaths, name, t, ndim, nexp, flags, diagonal, prob);
    putlin(3, "Expected peaks read from peak list " + strq(base) + ".");
  } else {
    if (!append) del_exppeaks();
    // Zero or a negative number means all selected structures, and a number above that is cut: 50
    // with 20 selected gives 20.
    const int nstruct = structures > 0 ? std::min(structures, q::nsstr) : q::nsstr;
    if (st.hasnoe && nstruct == 0 && generic_warning)
      wrnmsg("No structures selected for generating expected NOESY peaks. Generation will be "
             "based on expected contacts in a generic streched polypeptid chain.");
    for (int p = 1; p <= st.npath; ++p) {
      const transfer_path& path = st.paths(p);
      // Empties the work list, so that paths of the previous round are not added again.
      crop_pkls(pkls, 0);
      double limit = 0.0;
      if (path.noeto > 0) {
        limit = distance > 0.0 ? distance : path.noedist;
        // A path that reaches beyond maxdistance is left out altogether, not shortened: 5.0 with
        // maxdistance=4.0 gives no peaks. Leaving here is early enough that noes has not been
        // allocated yet.
        if (maxdistance > 0.0 && limit > maxdistance) continue;
        noes.allocate(1, std::max(q::na, 1));
        const std::string_view p1 = path.atyp(path.noefrom).str();
        const std::string_view p2 = path.atyp(path.noeto).str();
        if (nstruct == 0)
          makexpdistnostruct(p1, p2, limit, diagonal);
        else
          makexpdist(p1, p2, limit, nstruct, diagonal);
      }
      makexppath(pkls, path);
      const int count = size_pkls(pkls);
      for (int i = 1; i <= count; ++i) pkls(i).ipath = p;
      // Only what fill_expik reports as added goes into the total, which can differ from the
      // number of paths found.
      const int added =
          fill_expik(expik, pkls, count, name, t, ndim, nexp, flags, diagonal, probability);
      total += added;
      // The partner table belongs to this path's atom types and limit, so it must be gone before
      // the next path fills its own.
      del_noes();
      std::string text = plural(added, "expected peak") + " for path " + intp(p) +
                         " of spectrum " + strq(tname);
      if (path.noeto > 0)
        text += " (d <= " + realp(limit, 2) + " A in >= " + plural(nstruct, "structure") + ").";
      else
        text += ".";
      putlin(3, text);
    }
  }
  crop_pkls(pkls, 0);
  // An empty result is only a warning; by now the earlier peaks are deleted unless append was
  // given.
  if (total == 0) wrnmsg("No expected peaks for " + strq(trimr(name)) + ".");
  putlin(2, plural(total, "expected peak") + " created for peak list " + strq(trimr(name)) +
                " of spectrum type " + strq(tname) + ".");
}

}  // namespace quarn::spectradata
