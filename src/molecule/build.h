// Setting up the molecule from the sequence and the residue library:
// build (atoms, dihedral angles, overlap joins, library values), iniseq
// (working arrays, tree, links, coordinates, pseudo atoms, chains, empty
// data sets) and setcha (chains and residue levels).
#pragma once

namespace quarn {

// Builds the molecule's atoms and dihedral angles from the sequence (nr,
// rnam, rnum, cis) and the library; runs the full reset. Errors ("No
// residues in sequence.", "Illegal residue type ...", "Overlap atoms ...
// not found ...", "Mismatch between residue ...") set the error flag and,
// except the first, leave na = nd = 0 with all molecule arrays released.
void build();

// Completes the molecule that build has just made. On an error (tree,
// links, pseudo atoms, terminal angles) the half-built molecule is dropped:
// na = nd = 0, full reset, error flag set.
void iniseq();

// Dihedral angle j is a peptide bond: open-ended, from a carbon to a
// nitrogen of the next residue. iniseq fixes it (trans, or cis where the
// residue idr(j) is flagged so).
bool peptide_bond_angle(int j);

// Chain numbers, residue levels, leveli, level and the language variable
// "level" from the residue-number texts.
void setcha();

// Re-runs the set-ups that depend on corr14, vdwmode and the atoms' radii
// and van der Waals groups while a molecule exists: the van der Waals atom
// data and the restraints of the current level.
void rerun_vdw_setup();

}  // namespace quarn
