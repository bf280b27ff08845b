// The command molecules: a multimer of identical molecules in one sequence.
// define (which residues form which molecule, the equivalent atoms and
// dihedral angles, the default class table of molecule pairs) and contacts
// (edits the class table) are here; identity and symdist make identity and
// symmetry restraints (molecules_restraints), symmetrize, principal and
// intrainter rewrite restraints and peak assignments by symmetry
// (molecules_rewrite), sort renumbers the molecules of the structures of a
// bundle (molecules_sort).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

void molec(Array<Str<1000>>& params, int& nparam);

// The actions, entered with the parameters that follow the action word.
void molecules_define(Array<Str<1000>>& params, int& nparam);
void molecules_contacts(Array<Str<1000>>& params, int& nparam);
void molecules_identity(Array<Str<1000>>& params, int& nparam);
void molecules_symdist(Array<Str<1000>>& params, int& nparam);
void molecules_symmetrize(Array<Str<1000>>& params, int& nparam);
void molecules_principal(Array<Str<1000>>& params, int& nparam);
void molecules_intrainter();
void molecules_sort(Array<Str<1000>>& params, int& nparam);

namespace multimer {

// The molecule pairs (i, j) of class c in table order (i outer, j inner).
std::vector<std::pair<int, int>> class_pairs(int c);
// True when some atom has an equivalent in molecule 1 (a multimer is
// defined).
bool defined();
// The one warning of an action about items skipped for want of an
// equivalent atom; nothing when n is 0.
void warn_skipped(int n, std::string_view noun);

}  // namespace multimer

}  // namespace quarn
