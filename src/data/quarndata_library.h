// Residue library of the central data: atom types, residue types (library
// entries) with their dihedral angles and atoms. Sized by alolib
// (data/library_store.h); filled by the library reader and the library
// command.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::quarndata {

// Sizes of the library.
inline std::int32_t nattyp = 0;  // atom types
inline std::int32_t naa = 0;     // residue types (library entries)
inline std::int32_t maxat = 0;   // largest number of atoms of a residue type
inline std::int32_t maxdih = 0;  // largest number of dihedral angles of a residue type

// Atom types 1..nattyp.
inline Array<Str<5>> attyp;    // atom-type name
inline Array<double> atrad;    // van der Waals radius
inline Array<int> iathb;       // hydrogen-bond class
inline Array<int> iatel;       // element code (0 pseudo, 1..199 real, >= 200 dummy)
inline Array<double> atmass;   // mass

// Residue types 1..naa.
inline Array<Str<5>> aatyp;    // kind of entry: first five characters of its keyword
inline Array<Str<5>> aanam;    // residue-type name (current)
inline Array<Str<5>> aanaml;   // residue-type name as read
inline Array<int> ndih;        // number of dihedral angles
inline Array<int> nat;         // number of atoms, overlap atoms included
inline Array<int> ifirat;      // first atom of the residue proper
inline Array<int> lasat;       // last atom of the residue proper

// Dihedral angles (angle 1..maxdih, type 1..naa).
inline Array2<Str<5>> dihnam;  // angle name (current)
inline Array2<Str<5>> dinaml;  // angle name as read
inline Array3<int> idihat;     // (4, angle, type) the four defining atoms
inline Array2<int> ldihat;     // last atom moved by the angle (0: none)

// Atoms (atom 1..maxat, type 1..naa).
inline Array2<Str<5>> atnam;   // atom name (current)
inline Array2<Str<5>> atnaml;  // atom name as read
inline Array2<int> iattyp;     // atom type
inline Array2<double> atchrg;  // partial charge
inline Array3<double> coord;   // (3, atom, type) standard coordinates
inline Array3<int> icon;       // (4, atom, type) covalently bound atoms, 0 = none
inline Array2<int> ipatom;     // pseudo atom representing the atom (0: none)
inline Array2<int> ncstab;     // number of shift values behind the statistics (0: none)
inline Array3<double> cstab;   // (4, atom, type) shift statistics

}  // namespace quarn::quarndata
