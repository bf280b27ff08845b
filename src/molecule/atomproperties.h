// Chemical classes of one atom of the current molecule, answered from the
// covalent structure and the dihedral-angle bookkeeping alone. The
// functions read the central data and change nothing; atom numbers must be
// valid (1..na), pseudo atoms must have members.
#pragma once

#include <cstdint>

namespace quarn::atomproperties {

// A real atom other than hydrogen.
bool aheavy(int a);
// A real atom (hydrogen included).
bool areal(int a);
// A dummy atom.
bool adummy(int a);
// A labile proton (a pseudo atom answers for its first member).
bool alabil(int a);
// On the axis of an open-ended dihedral angle of its residue.
bool amain(int a);
// Not moved by any closed dihedral angle of its own residue.
bool abb(int a);
// Element el (-1: any) with n bonded partners of element el2 (el2 < 0: any
// element); n = -1 asks for at least one such partner (or el2 < 0), n < -1
// for any number.
bool agroup(int a, int el, int el2, int n);
// Member of an aromatic system, from the bond graph.
bool aaro(int a);
// Defined coordinates in the current structure; with mode 1 also in every
// selected structure.
bool acoo(int a, int mode);
// A pseudo atom some of whose members are represented by other pseudo atoms.
bool aqq(int a);
// Centre atom of the atom's chemical group: its heavy atom, or that atom's
// single bond partner when it has only one bond.
std::int32_t iagc(int a);

}  // namespace quarn::atomproperties
