// The molecule of the central data: residues, atoms and dihedral angles as
// parallel arrays, the map from library positions to molecule atoms, the
// covalent links and the exclusion slots of the van der Waals check.
//
// Counts (nr, na, nd, ndfree, nmol, level, leveli) are in quarndata.h; the
// current structure (coo, dval, ias) belongs to the structure store and the
// chemical-shift lists (iprot, shift, dshift) to the peak-list store.
//
// Numbering: atoms of residue r are ifira(r)..ifira(r+1)-1 (ifira(nr+1) =
// na+1); the angles of residue r are idord(p) for p = ifird(r)..ifird(r+1)-1
// (ifird(nr+1) = nd+1). In ida and lda the atom 0 stands for an atom before
// the first residue and na+1 for one after the last.
//
// build (molecule/build.h) allocates and fills the arrays it builds, after
// the full reset (app/reset.h) released the previous ones; iniseq
// allocates the working arrays; the full reset releases them all again
// except ifira, ifird and irlib, which belong with the sequence.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::quarndata {

// ---------------------------------------------------------------------------
// Per residue, 1..nr unless stated.

inline Array<Str<5>> rnam;    // residue name from the sequence (current library name)
inline Array<Str<10>> rnum;   // residue-number text: [chain part] number [insertion]
inline Array<bool> cis;       // the peptide bond of this residue is cis
inline Array<Str<5>> rnaml;   // library entry's first name (aanaml)
inline Array<int> irlib;      // library entry (residue type 1..naa)
inline Array<int> ifira;      // 1..nr+1: first atom; ifira(nr+1) = na+1
inline Array<int> ifird;      // 1..nr+1: first idord position; ifird(nr+1) = nd+1
inline Array<int> ichain;     // chain number, from 1, non-decreasing
inline Array<int> irlev;      // residue level r + ichain(r)*(leveli+1)
inline Array<int> irmol;      // molecule of the residue in a multimer; 0 after set-up
inline Array<int> ifirav;     // 1..nr+1: first van der Waals atom of the residue

// ---------------------------------------------------------------------------
// Per atom, 1..na unless stated.

inline Array<Str<5>> anam;    // atom name (current library name)
inline Array<Str<5>> anaml;   // atom name as the library first defined it
inline Array<Str<5>> anamo;   // output name (renewed by the writers)
inline Array<int> iar;        // residue of the atom
inline Array<int> iatyp;      // atom type (library atom-type index)
inline Array<int> iael;       // element code: 0 pseudo, 1..199 real, >= 200 dummy
inline Array<double> achrg;   // partial charge
inline Array<double> amass;   // mass
inline Array<double> arad0;   // van der Waals radius as set
inline Array<double> arad;    // working van der Waals radius
inline Array<int> ihbond;     // hydrogen-bond class (100000 + atom when none)
inline Array<double> aocc;    // occupancy
inline Array<int> nbond;      // number of covalent partners, 0..4
inline Array2<int> ibond;     // (1..4, 1..na) partners ascending, then 0
inline Array<int> nalik;      // highest exclusion slot of the atom; 0 none
inline Array<int> iaq;        // pseudo atom representing the atom; <= 0 none
inline Array<int> iah;        // heavy atom of the atom
inline Array<int> nqa;        // number of atoms a pseudo atom represents
inline Array<int> nqa1;       // leading members of iqa with a positive element code
inline Array2<int> iqa;       // (1..m, 1..na) atoms represented by a pseudo atom
inline Array<int> numpro;     // number of protons the atom stands for
inline Array<double> pacorr;  // pseudo-atom correction (A)
inline Array<int> iap;        // stereo partner (negative while stereo-assigned); 0 none
inline Array<int> iapg;       // partner within a pair of stereo groups
inline Array<int> iap1;       // stereo-pair identifier; -a without partner
inline Array<bool> asel;      // atom selection flags
inline Array<int> ncstat;     // number of database values behind cstat; 0 none
inline Array2<double> cstat;  // (1..4, 1..na) chemical-shift statistics
inline Array<int> iamol;      // molecule of the atom in a multimer
inline Array2<int> iasym;     // (1..na, 1..nmol) symmetry-equivalent atoms
inline Array<double> adisp;   // displacement over structures
inline Array<double> admax;   // largest displacement over structures
inline Array<double> arho;    // relaxation rate; -1.0 none
inline Array<double> aizero;  // initial intensity; -1.0 none
inline Array<int> iaclass;    // class of the relaxation fit
inline Array<double> aprotlev;  // protonation level
inline Array<double> atauc;   // rotational correlation time
inline Array<int> iavdw;      // van der Waals atom list
inline Array<int> iavgrp;     // van der Waals check group
inline Array<int> iavtyp;     // van der Waals type
inline Array2<double> coo0;   // (1..3, 0..na) reference coordinates of the tree frames
inline Array<int> iaunit;     // 0..na: angle moving the atom's rigid unit; 0 base unit

// ---------------------------------------------------------------------------
// Per dihedral angle, 1..nd unless stated.

inline Array<Str<5>> dnam;    // angle name (current library name)
inline Array<Str<5>> dnaml;   // angle name as the library first defined it
inline Array<int> idr;        // residue of the angle
inline Array2<int> ida;       // (1..4, -1..nd) defining atoms; ida(2..3,j) the bond
inline Array<int> lda;        // -1..nd: last atom moved; na+1 open-ended
inline Array<int> idord;      // 0..nd: angle at each residue-ordered position
inline Array<double> dval0;   // reference value (rad) in the library coordinates
inline Array<double> dinvbl;  // inverse length (1/A) of the rotatable bond
inline Array<bool> dsel;      // angle selection flags
inline Array<bool> drigid;    // rigid-unit flags
inline Array2<int> idsym;     // (1..nd, 1..nmol) symmetry-equivalent angles

// ---------------------------------------------------------------------------
// Library-to-molecule map and terminal markers.

inline Array2<int> joffst;    // (1..maxat, 1..nr) molecule atom of library position
inline std::int32_t mdihat = 1;  // first-residue position of an angle atom before it
inline std::int32_t ndihat = 0;  // last-residue position of an angle atom after it
inline std::int32_t ida1 = 0;    // substitute for the missing first atom of angle 1
inline std::int32_t ida4 = 0;    // substitute for a fourth atom beyond the molecule
inline double dcorr1 = 0.0;      // offset of angle 1 computed with ida1 (rad)
inline double dcorr4 = 0.0;      // offset of angle ndfree computed with ida4 (rad)

// Multimer table (1..nmol, 1..nmol) of the molecules command and its size.
inline Array2<int> ipp;
inline std::int32_t ippmax = 0;

// Scalars of the molecule.
inline std::int32_t masmod = 2;  // mass model of the dynamics
inline std::int32_t malik = 0;   // number of exclusion slots

// ---------------------------------------------------------------------------
// Covalent links: special links of the sequence first (nlink0 of them),
// then ring-closing bonds found by links().

inline std::int32_t nlink0 = 0;
inline std::int32_t nlink = 0;
inline Array2<int> ialink;    // (1..2, 1..nlink) the two atoms of each link

// Exclusion slots (1..malik, 1..na): link number for an end of the link in
// that slot, nlink+1 in slot 1 for a free sulfur, filler 100000 + atom.
inline Array2<int> isbond;
// As isbond, but minus the link number for a bonded neighbour of an end.
inline Array2<int> icntct;

// Filler of the exclusion slots: distinct per atom, above every link number.
inline constexpr int exclusion_filler = 100000;

}  // namespace quarn::quarndata
