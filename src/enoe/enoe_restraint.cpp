/*
 * Turns effective distances into pairs of restraint entries, a lower limit stored as a negative
 * bound followed by an upper limit stored as a positive one. putuplol goes through the cross peaks
 * once, treats a mirror pair at its first member, gathers the widening factors in a Factors object
 * and hands both bounds to add_entry. The three flag arrays run parallel to the restraint list by
 * entry number and become the saved selections at the end. Pairing, normalisation classes,
 * deviations and effective distances must already be in the records.
 */
#include "enoe/enoe_restraint.h"

#include <cmath>
#include <string>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_output.h"
#include "interpreter/messages.h"
#include "molecule/atomproperties.h"
#include "calc/descriptors.h"
#include "data/selectdata.h"
#include "data/pointers.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;
namespace ed = enoe_data;
namespace ap = atomproperties;

namespace {

// Upper limit in angstrom that replaces the scaled distance when Factors::fixed_upper is set.
constexpr double kFixedUpper = 8.0;

// Multipliers for the lower and upper limit, neutral at 1, with the text that tells the user which
// ones were applied. Successive factors multiply, so their order matters only where putuplol
// assigns instead of scaling.
struct Factors {
  double fl = 1.0;
  double fu = 1.0;
  bool fixed_upper = false;
  std::string tags;

  void scale(double lo, double up, const std::string& tag) {
    fl *= lo;
    fu *= up;
    append(tag);
  }
  // Trailing blanks go first, so tags stay separated by just the blank that each one starts with.
  void append(const std::string& tag) { tags = std::string(trimr(tags)) + tag; }
};

// Class of the normalising atom. putuplol needs a class above 0 to use a direction at all; 1 is
// what an atom's own diagonal fit receives, and anything higher counts as generic normalisation.
int norm_class(const ed::CrossPeak& c) { return ed::u_norm == 1 ? c.iclass1 : c.iclass2; }

bool pseudo(int a) { return q::iael(a) <= 0; }
bool aromatic(int a) { return ap::aaro(ap::iagc(a)); }

// Methyl, methylene and aromatic pseudo-atom factors of atom a.
void group_factors(int a, Factors& f) {
  // Called once for each atom of the pair, so factors of both atoms multiply. The last two tests
  // both accept aqq atoms, which therefore get the methylene factor twice: 1.1 becomes 1.21.
  const int gc = ap::iagc(a);
  if (ap::agroup(gc, 6, 1, 3)) f.scale(ed::u_errlolmeth, ed::u_erruplmeth, " *errMeth");
  if ((ap::agroup(gc, 6, 1, 2) && pseudo(a)) || ap::aqq(a))
    f.scale(ed::u_errlolmethyleneq, ed::u_erruplmethyleneq, " *errMethyleneQ");
  if ((aromatic(a) && pseudo(a)) || ap::aqq(a))
    f.scale(ed::u_errlolmethyleneq, ed::u_erruplmethyleneq, " *errMethyleneQ");
}

// Upper limits of unidirectional eNOEs that involve aromatic atoms.
void aromatic_rule(int a, int b, int ni, bool generic, Factors& f) {
  // The order of the cases matters. Here a and b are still dimensions 1 and 2, as add_entry sorts
  // them later, and ni is the normalising atom. A pseudo atom in a decides first, whatever the
  // normalisation; after that, nothing is applied when b itself is the normalising atom.
  if (!aromatic(a) && !aromatic(b)) return;
  if (aromatic(a) && pseudo(a)) {
    f.fixed_upper = true;
    f.append(" SET TO 8A  (upl)");
  } else if (b == ni) {
  } else if (generic) {
    f.fixed_upper = true;
    f.append(" *errAro(lol) SET TO 8A (upl)");
  } else if (aromatic(b) && !pseudo(b)) {
    f.scale(ed::u_errlolarouni, ed::u_erruplarouni, " *errAro");
  } else if (aromatic(b)) {
    // Only the lower factor is scaled here, because the fixed upper limit makes fu irrelevant.
    f.fl *= ed::u_errlolarouni;
    f.fixed_upper = true;
    f.append(" *errAro(lol) SET TO 8A (upl)");
  }
}

// Appends restraint entry k (grown geometrically) with its flags.
void add_entry(int& k, int a, int b, double bound, const std::string& comment, Array<bool>* flags[3],
               const bool set[3]) {
  ++k;
  alodco(k, k);
  inidco(k);
  // a and b are copies, so sorting them leaves the caller's order alone for the label text and the
  // second call.
  sorta(a, b);
  q::idcoa(1, k) = a;
  q::idcoa(2, k) = b;
  q::dco(k) = bound;
  q::dcocmt(k) = comment;
  for (int s = 0; s < 3; ++s) {
    Array<bool>& fl = *flags[s];
    // Growing to twice the entry number keeps copying rare: from 2 places, entry 3 makes it 6 and
    // entry 7 makes it 14. New places start as false.
    if (k > fl.ubound()) {
      Array<bool> grown(1, 2 * k);
      grown.fill(false);
      for (long i = 1; i <= fl.ubound(); ++i) grown(i) = fl(i);
      fl = std::move(grown);
    }
    fl(k) = set[s];
  }
}

}  // namespace

void putuplol(double chin, double chinc) {
  if (inflev() >= 4) {
    const char* const labels[] = {"@/u_errStereo:        ", "@/u_errUni:           ", "@/u_errMeth:          ",
                                  "@/u_errMethyleneQ:    ", "@/u_errAro:           ", "@/u_errGen:           ",
                                  "@/u_errBi:            "};
    const double values[] = {ed::u_errstereo, ed::u_erruni,  ed::u_errmeth, ed::u_errmethyleneq,
                             ed::u_erraro,    ed::u_errgen, ed::u_errbi};
    std::string text;
    for (int i = 0; i < 7; ++i) text += labels[i] + fmt_f(values[i], 8, 2);
    putlin(4, text);
  }
  // Smallest magnitude of a bound. It keeps lower limits negative and upper limits positive, which
  // is how the two kinds are told apart.
  const double small = widen(0.01f);
  Array<bool> uniflag(1, 2), biflag(1, 2), genflag(1, 2);
  uniflag.fill(false);
  biflag.fill(false);
  genflag.fill(false);
  Array<bool>* flags[3] = {&uniflag, &biflag, &genflag};
  int k = 0, unusable = 0;
  alodco(0, 0, 1000);
  // The comparison is strict. The deviation of -1 that enoesig stores for fewer than two time
  // points passes any positive threshold.
  const auto passes = [&](const ed::CrossPeak& p) {
    return (chin <= 0.0 || p.chiexp < chin) && (chinc <= 0.0 || p.chicorr < chinc);
  };
  for (int i = 1; i <= ed::ncross; ++i) {
    const ed::CrossPeak& c = ed::crosspeak(i);
    // The second member of a mirror pair was already handled through its partner with idir 1;
    // going on would enter the same eNOE twice.
    if (c.idir == 2) continue;
    const ed::CrossPeak* m = c.idir == 1 ? &ed::crosspeak(c.ipartner) : nullptr;
    bool own = norm_class(c) > 0 && passes(c);
    bool mir = m != nullptr && norm_class(*m) > 0 && passes(*m);
    if (!own && !mir) continue;
    const bool bi = own && mir;
    const ed::CrossPeak& d = own ? c : *m;  // the direction of a unidirectional eNOE
    // Atoms and normalising atom come from the direction that is used, so they are swapped
    // relative to c when only the mirror peak qualifies.
    const int a = d.dimatoms(1), b = d.dimatoms(2), ni = d.inorm(1);
    const int nj = bi ? m->inorm(1) : 0;
    const bool generic = (own && norm_class(c) > 1) || (mir && norm_class(*m) > 1);
    // Geometric mean for two directions: 3.0 and 3.4 give about 3.19. A NaN in either one carries
    // over and is caught by the next test.
    const double r = bi ? std::sqrt(c.reffcorr * m->reffcorr) : d.reffcorr;
    if (!std::isfinite(r) || r <= 0.0) {
      ++unusable;
      continue;
    }

    Factors f;
    if (bi && !(c.single1 && c.single2) && ed::u_errstereoflag == 1) {
      // A negative setting selects the spread found among the member pairs instead of a fixed
      // error. The larger deviation of the two directions counts: 0.2 gives factors 0.8 and 1.2,
      // while 1 or more would make the lower factor zero or negative, so it becomes small.
      if (ed::u_errstereo < 0.0) {
        const double big = std::max(c.reffdev, m->reffdev);
        f.fu = 1.0 + big;
        f.fl = big < 1.0 ? 1.0 - big : small;
        f.append(" *errStereo(" + fmt_f(big, 8, 4) + ")");
      } else {
        f.fl = ed::u_errlolstereo;
        f.fu = ed::u_erruplstereo;
        f.append(" *errStereo(" + fmt_f(ed::u_errstereo, 8, 4) + ")");
      }
    }
    if (!bi) f.scale(ed::u_errloluni, ed::u_errupluni, " *errUni");
    group_factors(a, f);
    group_factors(b, f);
    if (generic) {
      // Assignment discards the stereo, unidirectional and group factors and their tags, so this
      // has to come after them.
      f.fl = ed::u_errlolgen;
      f.fu = ed::u_erruplgen;
      f.tags = " *errGen";
    } else if (bi && ed::u_errbi != 0.0) {
      f.scale(ed::u_errlolbi, ed::u_erruplbi, " *errBi");
    }
    // Runs last so that its factors and the fixed limit survive the reset for generic
    // normalisation.
    if (!bi) aromatic_rule(a, b, ni, generic, f);

    using enoe_output::atom_label;
    std::string text = (bi ? "bi-dir   reff=" : "uni-dir  reff=") + fmt_f(r, 5, 2) + "; " + atom_label(a) + "   " +
                       atom_label(b) + "; norm i-->j: ";
    text += bi ? atom_label(ni) + " ,norm j-->i: " + atom_label(nj) : atom_label(ni, "  ");
    if (lenstr(f.tags) > 0) text = std::string(trimr(text)) + "; applied: " + std::string(trimr(f.tags));

    // Rates fall with the sixth power of the distance, hence the sixth root of the proton product.
    // Three protons against one give 3^(-1/6), about 0.83.
    const double scale = std::pow(1.0 / (q::numpro(a) * q::numpro(b)), 0.16666666666666666);
    const double lower = f.fl * scale * r;
    // The fixed limit is taken as it is, without the proton scaling or fu.
    const double upper = f.fixed_upper ? kFixedUpper : f.fu * scale * r;
    const bool set[3] = {!bi, bi, generic};
    // A lower factor of 0 or below (an error of 100 % or more) leaves no
    // lower limit: the bound stays negative, -0.01, and never turns into
    // an upper limit.
    add_entry(k, a, b, lower < small ? -small : -lower, text, flags, set);
    // Both entries of an eNOE carry the same flags, which the halved count in the messages relies
    // on.
    add_entry(k, a, b, std::max(small, upper), text, flags, set);
  }
  q::ndco = k;
  alodco(k, 0, -9999);
  dcopoi();
  if (unusable > 0)
    wrnmsg(plural(unusable, "eNOE") + " without a finite positive effective distance left out.");
  struct Saved {
    const char* name;
    Array<bool>* flags;
    const char* noun;
    const char* text;
  };
  const Saved saved[] = {
      {"UNIDIR", &uniflag, "uni-directional eNOE",
       " selected. Write with: distances select UNIDIR; distances select \"-GENNORM\"; write upl UNIDIR.upl"},
      {"BIDIR", &biflag, "bi-directional eNOE",
       " selected. Write with: distances select BIDIR; distances select \"-GENNORM\"; write upl BIDIR.upl"},
      {"GENNORM", &genflag, "gen. normalized eNOE",
       " selected. Write with: distances select GENNORM; write upl GENNORM.upl"},
  };
  for (const Saved& s : saved) {
    // The working flag arrays can be longer than the list, so a copy of k entries is saved. An
    // empty list still gets one place, set to false.
    Array<bool> fl(1, std::max(k, 1));
    fl.fill(false);
    int n = 0;
    for (int e = 1; e <= k; ++e) {
      fl(e) = (*s.flags)(e);
      if (fl(e)) ++n;
    }
    savsel(s.name, fl, 4);
    // Every eNOE is a lower and an upper limit.
    putlin(2, plural(n / 2, s.noun) + s.text);
  }
}

}  // namespace quarn
