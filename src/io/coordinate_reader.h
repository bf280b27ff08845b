// Reader of coordinate files: the program's own coordinate format, PDB and
// mmCIF. One call reads one structure into the current structure.
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Reads the next structure of the coordinate file open on `in` into slot 0:
// coordinates and occupancies of the atoms of the molecule, the dihedral
// angles computed from them, and the structure type (i0styp: 1 built from
// the angles, 2 rigid; 0 on entry lets the reader decide).
//
// format: 1 own format, 2 PDB, 3 PDB whose B-factor column may carry extra
// coordinate digits (turned into 2 on the first structure when the file
// does not declare them), 4 mmCIF. chains: "*" or "all" every chain,
// "first" the first chain met, else a chain identifier (wildcards allowed).
// hetatm: HETATM records count like ATOM records. tf: the structure's
// target-function value (0 when the file gives none). next: 0 for the
// first structure of a file, else the value the previous call returned;
// on return -1 when no structure follows, else the line number where the
// next one starts. mode: a name not in the molecule is 0 an error, 1 a
// warning, 2 skipped silently. nmiss and nfree carry the counts of missing
// atoms and defined free angles of the first structure (-1 before the
// first call) so that a bundle reports only what changes. stored: the
// caller stores the structure and then loads a stored one into slot 0,
// which sets up the reference geometry of the tree again; a structure that
// stays rigid then leaves it as it was (nothing reads it in between).
// Errors set the error flag.
void getcor(std::istream& in, int& format, std::string_view chains, bool hetatm, double& tf,
            int& next, int mode, int& nmiss, int& nfree, bool stored = false);

// Target-function value written as "f=" or "f =" in a header line; 0 when
// the line has none or it does not read.
double gettf(std::string_view line);

// The items of the mmCIF atom_site loop that the coordinate and sequence
// readers use, by their tag names: the first eleven the coordinate reader
// needs. A loop's columns for them (from 1; 0: not in the loop) come from
// star::loop_columns with the category "atom_site".
namespace atom_site {
enum Item : unsigned char {
  label_atom_id, label_alt_id, label_comp_id, label_asym_id, label_entity_id, label_seq_id,
  Cartn_x, Cartn_y, Cartn_z, occupancy, B_iso_or_equiv,
  group_PDB, pdbx_PDB_ins_code, auth_seq_id, auth_comp_id, pdbx_PDB_model_num, auth_asym_id, count
};
inline constexpr int required = B_iso_or_equiv + 1;
inline constexpr std::string_view items[count] = {
    "label_atom_id", "label_alt_id", "label_comp_id", "label_asym_id", "label_entity_id", "label_seq_id",
    "Cartn_x", "Cartn_y", "Cartn_z", "occupancy", "B_iso_or_equiv",
    "group_PDB", "pdbx_PDB_ins_code", "auth_seq_id", "auth_comp_id", "pdbx_PDB_model_num", "auth_asym_id"};
using Columns = std::array<int, count>;
// The tag of an item, for messages: "_atom_site.Cartn_x".
inline std::string tag(Item i) { return "_atom_site." + std::string(items[i]); }
}  // namespace atom_site

// Word col (counted from 1) of the mmCIF row w where the row gives a value
// there: "" for col 0 (no such column), a short row, "?" and ".".
std::string_view cif_value(const std::vector<std::string>& w, int col);

// The insertion code of an mmCIF row (columns of the author number and
// pdbx_PDB_ins_code; 0: none): the code where the row gives an author
// number, which it belongs to (1001, 1001A and 1001B are three residues),
// else ' '.
char cif_insertion(const std::vector<std::string>& w, int auth, int ins);

// The residue number of an mmCIF atom row (columns of the label and the
// author number; 0: none): the author's number (auth_seq_id), as PDB files
// and the archive number residues, or label_seq_id (the place in the
// entity's sequence) where the row gives no author number ("." or "?").
// False when neither gives an integer of at most 10 digits; why then says
// which value.
bool cif_residue_number(const std::vector<std::string>& w, int seq, int auth, long long& number,
                        std::string& why);

// The chain code of an mmCIF atom row (columns of label_asym_id and
// auth_asym_id; 0: none): the author's chain (auth_asym_id), as PDB files
// name it, else label_asym_id, whole (AB, B2); "" where neither gives one.
std::string cif_chain(const std::vector<std::string>& w, int label, int auth);

}  // namespace quarn
