// Header and trailer records of PDB and mmCIF coordinate files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/offset_array.h"

namespace quarn {

// Records that open a PDB (form 3..5) or mmCIF (form 6, 7) file; other
// forms write nothing. n: number of models (0 for an open-ended
// trajectory); flags: the atoms that will be written; details: the full
// set of deposition-style records; states: the write's option states or
// multistates is on; file: the name of the file (the mmCIF block name).
void pdbhed(std::ostream& out, int n, const Array<bool>& flags, std::string_view version,
            int form, bool details, bool states, std::string_view file);

// Records that close the file: for PDB, with details, CONECT records of the
// disulfide bridges, then END; for mmCIF the line "#".
void pdbend(std::ostream& out, int form, bool details);

// The chains of the atom rows of an mmCIF file and their entities: the
// residues that have a flagged atom (with states, of molecule 1 only when
// there are several molecules), grouped by the chain text of their
// residue numbers (rsplit mode 1) in the order the chains first occur.
// Chains with the same residues under the same numbers are one entity;
// entities are numbered from 1 in order of their first chain. The rows
// number each chain's residues 1, 2, ... (label_seq_id, the places in the
// entity's sequence) and give the author numbers in auth_seq_id.
struct CifChain {
  std::string asym;           // label_asym_id
  int entity = 0;             // label_entity_id
  std::vector<int> residues;  // in sequence order
};
std::vector<CifChain> cif_chains(const Array<bool>& flags, bool states);

// Entity of each residue r (entity(r), 0 for a residue of no chain) of
// these chains.
Array<int> cif_entity_of(const std::vector<CifChain>& chains);

// The chain code of residue r's number (rsplit mode 1: "A" when it has
// none), whole (AB, B2).
std::string chain_of(int r);

// Place of each residue r in its chain (1, 2, ...; 0 for a residue of no
// chain): its label_seq_id.
Array<int> cif_seq_id_of(const std::vector<CifChain>& chains);

// The _entity_poly.type of a chain by its residues' atoms: "polypeptide(L)"
// (N and CA), "polydeoxyribonucleotide" (C1' without O2'),
// "polyribonucleotide" (C1' and O2'), the quoted DNA/RNA hybrid, else
// "other".
std::string cif_polymer_type(const CifChain& chain);

// Data block name of an mmCIF file: the file name as given, without the
// part from its last "." on, every byte below "!" or above "~" replaced by
// "_" (empty for ".cif": the header then names the block "quarn").
std::string cif_block_name(std::string_view file);

}  // namespace quarn
