// Secondary-structure elements of the selected structures (from dssp):
// helices with their class, sheets with their strands in the order they
// lie side by side, and turns, written as PDB HELIX, TURN and SHEET
// records (PDB format 3.30 columns; SHEET registrations name the amide N
// and the carbonyl O of one backbone hydrogen bond between neighbouring
// strands), as screen tables of helices and strands, or as one overview
// table of helices and strands.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/secondary_structure.h"
#include "support/offset_array.h"

namespace quarn::pdb_sec_struct {

// One strand of a sheet: residues [start, end] and the sense relative to
// the previous strand (0 first, 1 parallel, -1 antiparallel).
struct Strand {
  int start, end, sense;
};

// Registration of a strand: its residue and the previous strand's residue
// of one hydrogen bond, with the first letters of the two atom names.
struct Registration {
  int cur = -1000, prev = -1000;
  char cur_atom = ' ', prev_atom = ' ';
};

// Sheet slot: its strands in walk order and, for a slot opened at a
// branch strand, the sheet it branches from (0 otherwise).
struct Sheet {
  std::vector<Strand> strands;
  int branch_of = 0;
};

// A helix element: residues [start, end] and its PDB class (1 right-handed
// alpha, 6 left-handed alpha, 3 pi, 5 3-10).
struct Helix {
  int start, end, cls;
};

// HELIX records (file) or the helix table (screen) of the helices in order.
void write_pdb_helix(const std::vector<Helix>& h, std::ostream* out, bool file);
// TURN records: identifiers T01 to T99, then 100, 101, ...
void write_pdb_turns(const std::vector<std::pair<int, int>>& turns, std::ostream& out);
// SHEET records with registrations (file) or the strand table (screen);
// sheets without strands are skipped, the others named A, B, ...
void write_pdb_sheet(const std::vector<Sheet>& sheets, const std::vector<std::vector<Registration>>& reg,
                     std::ostream* out, bool file);

// Class of each "H" element of ranges (residues from 1): 6 (left-handed
// alpha) when the chirality string has fewer "+" than "-" within it, else 1.
std::vector<int> get_helix_chirality(const std::string& chirality, const std::vector<std::pair<int, int>>& ranges);
// The element with the smallest start residue above position among the
// helices and the strands (the first of them on a tie): its type (the
// helix class, 4 for a strand), start and end; type -1000 when there is
// none.
void get_next_range(const std::vector<Helix>& helices, const std::vector<std::pair<int, int>>& strands,
                    int position, int& type, int& start, int& end);

// Runs of two or more equal letters of class "HIGEt" (1..5) in summary:
// pairs (start, end) per class, in residue order.
std::vector<std::vector<std::pair<int, int>>> analyze_summary(const std::string& summary);

// The sheets of the strand elements, from the sheet string and the bridge
// lines of dssp.
std::vector<Sheet> get_sheet_topology(const std::vector<std::pair<int, int>>& strands, const SsStrings& ss);

// The sheets rearranged so that every strand element lies in exactly one
// of them: a strand that an earlier sheet holds already is left out (the
// new strands after it follow the strand before them when that one ends a
// sheet, else they open a sheet of their own), and a strand that no sheet
// holds forms a sheet alone.
std::vector<Sheet> one_sheet_per_strand(const std::vector<Sheet>& sheets,
                                        const std::vector<std::pair<int, int>>& strands);

// One registration per strand (from the second of each sheet) from the
// backbone hydrogen bonds of the bundle; the distance restraints are left
// as they were.
std::vector<std::vector<Registration>> get_hbond_data(const std::vector<Sheet>& sheets);

// The secondary-structure elements that every mode shows: helices, the
// strands, the sheet topology (sheet slots as the walk finds them, which
// the overview letters), the sheets with every strand once, and for the
// records the turns and one registration per strand (empty registrations
// otherwise).
struct Elements {
  std::vector<Helix> helices;
  std::vector<std::pair<int, int>> strands;
  std::vector<Sheet> topology;
  std::vector<Sheet> sheets;
  std::vector<std::pair<int, int>> turns;
  std::vector<std::vector<Registration>> registrations;
};
// The elements of the selected structures (hydrogen bonds in at least nmin
// of them), with turns and registrations when records is true; false, and
// no elements, on an error of dssp (no selected structure) or without
// secondary structure. Every mode of use_ss_data and the mmCIF records
// take their elements from here.
bool secondary_elements(int nmin, bool records, Elements& e, const Array<bool>* written = nullptr);
// The same for the records of a file, false without a selected structure
// (and no error then). With written (one flag per atom: the atoms of the
// file) only the elements whose first and last residues have atoms in the
// file are kept, and a sheet is cut where a strand is left out: each run
// of the strands on either side becomes a sheet of its own, so that the
// records name no residue that the file does not hold (a file of one chain
// of a dimer) and no two strands as neighbours that are not.
bool file_elements(int nmin, Elements& e, const Array<bool>* written = nullptr);

// The same elements as mmCIF categories: struct_conf_type and struct_conf
// (helices HELX_P, turns TURN_P), struct_sheet, struct_sheet_order,
// struct_sheet_range and pdbx_struct_sheet_hbond, the residues named as in
// the atom rows of the coordinate writer. Nothing without elements.
// With label_seq the label numbers of the residues are their places in
// their chains as the atom rows number them (label_seq_id).
void write_cif_sec_struct(int nmin, std::ostream& out, const Array<bool>* written = nullptr,
                          const Array<int>* label_seq = nullptr);

// Assigns the secondary structure of the selected structures (hydrogen
// bonds in at least nmin of them) and writes, by mode: "file" HELIX, TURN
// and SHEET records to out; "scrn" the helix and strand tables; "oviw" the
// overview table. In mode "file" without selected structures nothing is
// written. The records of coordinate files (write ... details and ssf)
// use the threshold kRecordStructures.
void use_ss_data(int nmin, std::string_view mode, std::ostream* out, const Array<bool>* written = nullptr);

// Structure threshold of the secondary-structure records of coordinate
// files: a hydrogen bond found in one selected structure counts, as in
// "structures secondary" at its default, so that the records are the
// elements that it prints for the same structures.
inline constexpr int kRecordStructures = 1;

}  // namespace quarn::pdb_sec_struct
