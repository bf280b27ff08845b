#include "molecule/build.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "calc/molecule_setup_hooks.h"
#include "calc/ring_closure.h"
#include "calc/shape_restraints.h"
#include "calc/target_lists.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "app/reset.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "calc/links.h"
#include "molecule/lookup.h"
#include "molecule/pseudo.h"
#include "molecule/resnum.h"
#include "data/selectdata.h"
#include "data/spectradata.h"
#include "support/allocation.h"
#include "support/constants.h"

namespace quarn {

namespace {

using namespace quarndata;

// Ends a failed set-up: no atoms, no angles, nothing of the molecule left.
void drop_molecule() {
  na = 0;
  nd = 0;
  dstroy();
}

// The molecule keeps angle m of entry v in residue i unless it reaches
// before the first residue or beyond the last.
bool kept(int m, int v, int i) {
  if (i == 1 && idihat(2, m, v) < ifirat(v)) return false;
  if (i == nr && idihat(3, m, v) >= lasat(v)) return false;
  return true;
}

Vec3 libcoord(int k, int v) { return {coord(1, k, v), coord(2, k, v), coord(3, k, v)}; }

// One of the four rules that find the three overlap positions of the
// previous entry p for the leading positions 1..3 of entry v; 0 when the
// rule fails for some j.
bool match_overlap(int rule, int p, int v, int lmax, int (&q)[4]) {
  for (int j = 1; j <= 3; ++j) {
    int found = 0;
    if (rule == 1 || rule == 3) {
      const Str<5>& want = rule == 1 ? atnaml(j, v) : atnaml(j, p);
      for (int k = nat(p); k >= 4 && found == 0; --k) {
        if (txteq(atnaml(k, p), want)) found = k;
      }
    } else if (rule == 2) {
      int count = 0;
      for (int k = nat(p); k >= 4 && found == 0; --k) {
        const int t = iattyp(k, p);
        if (t >= 1 && iatel(t) >= 900 && ++count == 4 - j) found = k;
      }
    } else {
      const int k = nat(p) - 3 + j;
      if (k >= 1 && k > lmax) found = k;
    }
    if (found == 0) return false;
    // The overlap atoms follow each other along the chain, so a name found
    // before the atom found for j-1 is another atom of that name: the 5'
    // phosphorus of a 3'-terminal nucleotide (DA-) is not the phosphorus of
    // a following residue.
    if ((rule == 1 || rule == 3) && j > 1 && found <= q[j - 1]) return false;
    q[j] = found;
  }
  return true;
}

void allocate_molecule() {
  im = 0;
  idr.allocate(1, nd);
  dval0.allocate(1, nd);
  dinvbl.allocate(1, nd);
  dnam.allocate(1, nd);
  dnaml.allocate(1, nd);
  ida.allocate(1, 4, -1, nd);
  lda.allocate(-1, nd);
  idord.allocate(0, nd);
  for (auto* a : {&iar, &iatyp, &iael, &nbond, &ihbond, &nalik, &iaq, &iaclass}) a->allocate(1, na);
  ibond.allocate(1, 4, 1, na);
  for (auto* a : {&arad, &arad0, &amass, &achrg, &aocc, &arho, &aizero, &aprotlev, &atauc})
    a->allocate(1, na);
  anam.allocate(1, na);
  anaml.allocate(1, na);
  anamo.allocate(1, na);
  rnaml.allocate(1, nr);
  joffst.allocate(1, std::max(maxat, 1), 1, nr);
}

// Releases the working arrays of a completed molecule.
template <class... A>
void release_all(A&... a) {
  ((a.allocated() ? a.deallocate() : void()), ...);
}

void allocate_working_arrays() {
  release_all(coo0, iah, iap, iapg, nqa, nqa1, iqa, numpro, pacorr, dsel, asel, drigid, ncstat,
              cstat, iap1, irmol, iamol, iasym, idsym, ipp, adisp, admax, ichain, irlev, iavdw,
              ifirav, iavgrp, iprot, shift, dshift, spectradata::pobs, spectradata::qasel,
              iavtyp);
  nmol = 1;
  coo0.allocate(1, 3, 0, na);
  for (auto* a : {&iah, &iap, &iapg, &nqa, &nqa1, &numpro, &ncstat, &iap1, &iamol, &iavdw, &iavgrp,
                  &iavtyp})
    a->allocate(1, na);
  iqa.allocate(1, 8, 1, na);
  for (auto* a : {&pacorr, &adisp, &admax, &spectradata::pobs}) a->allocate(1, na);
  cstat.allocate(1, 4, 1, na);
  dsel.allocate(1, nd);
  drigid.allocate(1, nd);
  asel.allocate(1, na);
  spectradata::qasel.allocate(1, na);
  irmol.allocate(1, nr);
  ichain.allocate(1, nr);
  irlev.allocate(1, nr);
  ifirav.allocate(1, nr + 1);
  iasym.allocate(1, na, 1, nmol);
  idsym.allocate(1, nd, 1, nmol);
  ipp.allocate(1, nmol, 1, nmol);
  iprot.allocate(1, na, 1, 1);
  shift.allocate(1, na, 1, 1);
  dshift.allocate(1, na, 1, 1);
}

// Substitute atoms of the terminal angles for angle values computed from
// coordinates; false after an error.
bool terminal_corrections() {
  bool last = false;
  if (nd >= 1 && ida(1, 1) == 0) {
    ida1 = 0;
    const int end = nr >= 2 ? ifira(2) - 1 : na;
    for (int a = 1; a <= end && ida1 == 0; ++a) {
      if (iaunit(a) == 0 && a != ida(2, 1) && a != ida(3, 1)) ida1 = a;
    }
    if (ida1 == 0) {
      errmsg(strp(dnam(1)) + " of the first residue cannot be calculated.");
      return false;
    }
    dcorr1 = tor(acoor(ida1, 0), acoor(ida(2, 1), 0), acoor(ida(3, 1), 0), acoor(ida(4, 1), 0));
    last = true;
  } else if (ndfree >= 1 && ida(4, ndfree) > na) {
    last = true;
  }
  if (last && nd >= 1) {
    const int k = idord(nd);
    if (ida(4, k) > na) {
      if (ida(3, k) >= na) {
        errmsg(strp(dnam(k)) + " of the last residue cannot be calculated.");
        return false;
      }
      ida4 = ida(3, k) + 1;
      dcorr4 = tor(acoor(ida(1, k), 0), acoor(ida(2, k), 0), acoor(ida(3, k), 0), acoor(ida4, 0));
    }
  }
  return true;
}

// Fails the completion: the half-built molecule is dropped together with
// its sequence, so that no later command finds a sequence without atoms.
void fail_iniseq() {
  if (!haverr()) seterr();
  drop_molecule();
  nr = 0;
}

}  // namespace

void build() {
  na = 0;
  nd = 0;
  if (nr == 0) {
    errmsg("No residues in sequence.");
    return;
  }
  ialo(irlib, nr, 0);
  ialo(ifird, nr + 1, 0);
  ialo(ifira, nr + 1, 0);

  // Counting pass.
  for (int i = 1; i <= nr; ++i) {
    ifira(i) = na + 1;
    const int v = residue_type(rnam(i).str());
    if (v == 0) {
      errmsg("Illegal residue type " + strq(rnam(i)) + ".");
      drop_molecule();
      return;
    }
    irlib(i) = v;
    na += lasat(v) - ifirat(v) + 1;
    for (int m = 1; m <= ndih(v); ++m) nd += kept(m, v, i) ? 1 : 0;
  }
  ifira(nr + 1) = na + 1;

  dstroy();
  allocate_molecule();

  for (int r = 1; r <= nr; ++r) rnaml(r) = aanaml(irlib(r));
  for (int a = 1; a <= na; ++a) {
    arho(a) = -1.0;
    aizero(a) = -1.0;
    iaclass(a) = 0;
    aprotlev(a) = 1.0;
    atauc(a) = 0.0;
  }
  joffst.fill(0);

  // Library positions of the first residue.
  {
    const int v = irlib(1);
    for (int k = 1; k <= nat(v); ++k) joffst(k, 1) = std::max(0, ifira(1) - ifirat(v) + k);
  }

  // Join every further residue to its predecessor through the three
  // overlap positions.
  for (int i = 2; i <= nr; ++i) {
    const int p = irlib(i - 1), v = irlib(i);
    int lmax = -1;
    for (int m = 1; m <= ndih(p); ++m) lmax = std::max(lmax, ldihat(m, p));
    int q[4] = {0, 0, 0, 0};
    int rule = 0;
    for (int t = 1; t <= 4 && rule == 0; ++t) {
      if (match_overlap(t, p, v, lmax, q)) rule = t;
    }
    if (rule == 0) {
      errmsg("Overlap atoms " + strp(atnam(1, v)) + ", " + strp(atnam(2, v)) + ", " +
             strp(atnam(3, v)) + " not found for residue " + strq(aanam(p)) + ".");
      drop_molecule();
      return;
    }
    if (rule != 1) {
      wrnmsg("Differently named overlap atoms for residues " + strq(aanam(p)) + " and " +
             strq(aanam(v)) + ".");
    }
    for (int j = 1; j <= 3; ++j) joffst(j, i) = ifira(i - 1) - ifirat(p) + q[j];
    for (int k = 4; k <= nat(v); ++k) joffst(k, i) = ifira(i) - ifirat(v) + k;
  }

  // Filling pass.
  nd = 0;
  ida(2, -1) = -1;
  ida(3, -1) = 0;
  ida(2, 0) = 0;
  ida(3, 0) = 1;
  lda(-1) = na + 1;
  lda(0) = na + 1;
  mdihat = 1;
  ndihat = 0;
  int previous = 0;
  for (int i = 1; i <= nr; ++i) {
    const int v = irlib(i);
    ifird(i) = nd + 1;
    for (int m = 1; m <= ndih(v); ++m) {
      if (!kept(m, v, i)) continue;
      const int a1 = idihat(1, m, v), a2 = idihat(2, m, v), a3 = idihat(3, m, v),
                a4 = idihat(4, m, v);
      if (i == 1 && a1 < ifirat(v)) mdihat = a1;
      if (i == nr && a4 > lasat(v)) ndihat = a4;
      ++nd;
      idr(nd) = i;
      dval0(nd) = tor(libcoord(a1, v), libcoord(a2, v), libcoord(a3, v), libcoord(a4, v));
      const Vec3 c2 = libcoord(a2, v), c3 = libcoord(a3, v);
      dinvbl(nd) = 1.0 / std::sqrt((c3[0] - c2[0]) * (c3[0] - c2[0]) +
                                   (c3[1] - c2[1]) * (c3[1] - c2[1]) +
                                   (c3[2] - c2[2]) * (c3[2] - c2[2]));
      const int pos[4] = {a1, a2, a3, a4};
      for (int n = 0; n < 4; ++n) ida(n + 1, nd) = std::min(joffst(pos[n], i), na + 1);
      const int l = ldihat(m, v);
      lda(nd) = l < 1 ? na + 1 : std::min(joffst(l, i), na + 1);
      dnam(nd) = dihnam(m, v);
      dnaml(nd) = dinaml(m, v);
    }
    for (int k = ifirat(v); k <= lasat(v); ++k) {
      const int a = joffst(k, i);
      if (a != previous + 1) {
        errmsg("Mismatch between residue " + strp(aanam(v)) + " " + strp(rnum(i)) +
               " and its predecessor.");
        drop_molecule();
        return;
      }
      previous = a;
      iar(a) = i;
      anam(a) = atnam(k, v);
      anaml(a) = atnaml(k, v);
      anamo(a) = atnam(k, v);
      iatyp(a) = iattyp(k, v);
      iael(a) = iatel(iattyp(k, v));
      achrg(a) = atchrg(k, v);
      int list[4] = {0, 0, 0, 0};
      int n = 0;
      for (int c = 1; c <= 4; ++c) {
        const int kc = icon(c, k, v);
        if (kc <= 0) continue;
        const int b = joffst(kc, i);
        if (b > 0 && b <= na) list[n++] = b;
      }
      // At most four partners: a plain insertion sort.
      for (int x = 1; x < n; ++x)
        for (int y = x; y > 0 && list[y - 1] > list[y]; --y) std::swap(list[y - 1], list[y]);
      nbond(a) = n;
      for (int c = 1; c <= 4; ++c) ibond(c, a) = list[c - 1];
      const int pa = ipatom(k, v);
      iaq(a) = pa < 1 ? pa : joffst(pa, i);
    }
  }
  ifird(nr + 1) = nd + 1;
  for (int p = 0; p <= nd; ++p) idord(p) = p;

  masmod = 2;
  malik = 0;
  for (int a = 1; a <= na; ++a) {
    const int t = iatyp(a);
    aocc(a) = 1.0;
    nalik(a) = 0;
    ihbond(a) = iathb(t) != 0 ? iathb(t) : exclusion_filler + a;
    arad0(a) = atrad(t);
    amass(a) = atmass(t);
  }

  if (whbond > 0.0 && molecule_setup_hooks.hbond_lists) molecule_setup_hooks.hbond_lists();
  if (whydpho > 0.0 && molecule_setup_hooks.hydrophobic_lists)
    molecule_setup_hooks.hydrophobic_lists();
}

bool peptide_bond_angle(int j) {
  const int b = ida(2, j), c = ida(3, j);
  return lda(j) > na && b >= 1 && b <= na && c >= 1 && c <= na && iael(b) == 6 && iael(c) == 7 &&
         iar(c) - 1 == iar(b);
}

void iniseq() {
  allocate_working_arrays();

  // Peptide bonds are fixed (trans, or cis where the sequence says so);
  // every other angle is rotatable and starts at 0.
  Array<bool> free(1, nd);
  for (int j = 1; j <= nd; ++j) {
    const bool peptide = peptide_bond_angle(j);
    dval(j) = peptide && !cis(idr(j)) ? kPi : 0.0;
    free(j) = !peptide;
  }

  tree(free);
  if (haverr()) return fail_iniseq();
  links();
  if (haverr()) return fail_iniseq();
  ring_closure_lists();

  for (int j = -6; j <= ndfree; ++j) dval(j) = 0.0;
  dval(0) = 1.0;
  i0styp = 1;
  drigid.fill(false);

  gener();
  pseudo();
  if (haverr()) return fail_iniseq();
  if (!terminal_corrections()) return fail_iniseq();
  // The exposure term passes over atoms without coordinates, so its list
  // is made once the coordinates of the new molecule exist.
  if (wsasa > 0.0 && molecule_setup_hooks.sasa_lists) molecule_setup_hooks.sasa_lists();

  for (int a = 1; a <= na; ++a) {
    arad(a) = arad0(a);
    iavgrp(a) = 1;
  }
  if (!molecule_setup_hooks.vdwatm) molecule_setup_hooks.vdwatm = &vdwatm;
  if (molecule_setup_hooks.vdwatm) molecule_setup_hooks.vdwatm();

  dsel.fill(true);
  asel.fill(true);

  setcha();

  // The new molecule starts without restraints, peaks, peak lists,
  // selected structures or saved selections.
  zero_data_counts();
  if (molecule_setup_hooks.multimer_restraints) molecule_setup_hooks.multimer_restraints();
  nsel = 0;
  // Nor with the shape restraints, fragments and swap group of the old one,
  // whose atom, residue and angle numbers would be read beyond the new
  // molecule's end or point at other atoms.
  ngyr = jgyr = 0;
  nacs = jacs = 0;
  nfra = nfragroup = 0;
  jaswap = 0;
  refcsl = false;

  // Shift statistics of the library atoms; atoms without their own take
  // those of their pseudo atom.
  for (int a = 1; a <= na; ++a) {
    const int r = iar(a), v = irlib(r);
    const int k = a - ifira(r) + ifirat(v);
    const int n = ncstab(k, v);
    if (n < 5) {
      ncstat(a) = 0;
    } else {
      ncstat(a) = n;
      for (int c = 1; c <= 4; ++c) cstat(c, a) = cstab(c, k, v);
    }
  }
  for (int pass = 1; pass <= 2; ++pass) {
    for (int a = 1; a <= na; ++a) {
      const int p = iaq(a);
      if (p > 0 && ncstat(a) < 1 && ncstat(p) > 0) {
        ncstat(a) = ncstat(p);
        for (int c = 1; c <= 4; ++c) cstat(c, a) = cstat(c, p);
      }
    }
  }

  irmol.fill(0);
  iamol.fill(0);
  iasym.fill(0);
  idsym.fill(0);
  ipp.fill(0);
  ippmax = 0;

  for (int a = 1; a <= na; ++a) {
    iprot(a, 1) = -999999;
    shift(a, 1) = no_shift;
    dshift(a, 1) = 0.0;
  }

  delsel("", 0);

  spectradata::pobs.fill(1.0);
  spectradata::qasel.fill(false);
}

void setcha() {
  Array<Str<5>> chains(1, nr), inserts(1, nr);
  Array<int> numbers(1, nr);
  bool anychain = false;
  msplit(chains, numbers, inserts, anychain);

  ichain(1) = 1;
  for (int r = 2; r <= nr; ++r) {
    bool start = false;
    if (anychain) {
      start = pad(chains(r), 5) != pad(chains(r - 1), 5);
    } else if (numbers(r) != numbers(r - 1) + 1 &&
               !(numbers(r) == numbers(r - 1) && !(inserts(r) == inserts(r - 1)))) {
      // (A residue with an insertion code, 52A after 52, continues the
      // chain.)
      for (int a = ifira(r); a < ifira(r + 1) && !start; ++a) start = iael(a) >= 1 && iael(a) <= 110;
    }
    ichain(r) = ichain(r - 1) + (start ? 1 : 0);
  }

  int longest = 0, run = 0;
  for (int r = 1; r <= nr; ++r) {
    run = (r > 1 && ichain(r) == ichain(r - 1)) ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  leveli = longest - 1;
  for (int r = 1; r <= nr; ++r) irlev(r) = r + ichain(r) * (leveli + 1);
  level = irlev(nr) - irlev(1);
  impi("level", level);
}

void rerun_vdw_setup() {
  // The van der Waals atom data, through the set-up step the molecule
  // build also calls, then the restraints active at the current level.
  if (molecule_setup_hooks.vdwatm != nullptr) molecule_setup_hooks.vdwatm();
  setlev();
}

}  // namespace quarn
