// Internal to the NEF reader (nef_reader.cpp, nef_restraints.cpp): the
// state of one reading pass and the frame handlers of the restraint and
// spectrum frames. Not for use outside these two units.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/nef_spectrum_type.h"
#include "molecule/lookup.h"
#include "support/offset_array.h"

namespace quarn::nef {

// State of one pass over a NEF file.
struct Reader {
  int mode = 0;          // names not in the molecule: 0 error, 1 warning, 2 skip
  int line_no = 0;       // lines read so far
  std::string line;      // the current line after quote and comment handling
  std::vector<std::string> words;  // the current line split into words

  std::string frame_name;  // name given on the frame's "save_" line
  std::string frame_cat;   // category of the frame's first item
  std::string loop_cat;    // category of the current loop's tags
  std::vector<std::string> tags;  // tag names of the current loop
  bool first_row = false;  // the next data row is the loop's first
  std::string item_tag;    // tag of the current frame item
  std::string item_value;  // its value (rest of the line, left-adjusted)

  std::set<std::string> skipped;  // names of the frames skipped (take, skip)

  bool stop = false;  // the reading ends (bad line in error mode, tensor failure)
  bool report = true;  // the final report follows the end of the reading

  // Column numbers (into words) of the current loop, found on its first row;
  // 0 for an absent column. Their meaning depends on the loop.
  std::vector<int> col;
  bool columns_ok = false;

  // Chemical-shift lists and peak lists.
  int nshift = 0;  // shift lists read
  int nslots = 0;  // per-list slots in use (the larger of shift and peak lists)
  int shift_list = 0;  // list the current shift frame writes (0 before its first row)

  // Molecular system.
  std::optional<ResidueIndex> residues;  // lookups of the complete molecule (none while it changes)
  bool seq_pending = false;    // residues of a sequence loop wait for the build
  bool seq_built = false;      // the sequence loop of this frame built the molecule
  bool links_read = false;     // a covalent-links loop was read in this frame
  bool rebuild = false;        // a residue became the disulfide form after the build
  std::vector<std::pair<int, std::string>> link_atoms;  // (residue, atom name), two per link
  int linkers = 0;             // linker residues put into each chain break
  std::vector<std::string> seq_chain;    // chain code of each residue of the sequence loop
  std::vector<std::string> seq_linking;  // its linking word ("" when not given)
  std::set<std::string> seq_numbers;     // the residue numbers of the sequence loop so far
  int breaks = 0;              // chain breaks bridged by linker residues
  int linkers_added = 0;       // linker residues put in

  // Restraint frames.
  int distance_lists = 0;  // distance frames met
  int dist_list = 0;       // list number of the current distance frame
  bool in_run = false;     // run_id holds the id of the rows before
  int run_id = 0;          // restraint id of the current run of rows
  int run_first = 0;       // first entry stored for the run (0: none yet)
  // Lower limit of the distance restraint of the run, given beside its
  // upper limit (0: none); stored as a restraint of its own when the run
  // ends.
  double run_lower = 0.0;
  int tensor = 0;          // tensor slot of the current RDC frame
  std::string tensor_chain;  // chain code remembered for the tensor residue
  // Residue texts of the tensor residues that the RDC frames to be read
  // name, found before the reading; those missing from the sequence are
  // added to it, after linker residues.
  std::vector<std::string> tensor_residues;
  std::vector<std::string> tensors_added;  // tensor residues added
  int tensor_linkers = 0;                  // linker residues put in before them

  // Spectrum frame.
  int peak_list = 0;  // list of the current spectrum frame (0: none yet)
  int nef_dims = 0;   // dimensions of the current peak loop
  bool assigned = false;  // the peak loop has assignment columns
  int height_col = 0;     // column of the peak heights (0: none)
  // A spectrum without a library type: the line that should have given it
  // (experiment_type, else the first dimension row with an axis code; 0
  // when neither came), the axis codes and transfers for taking the type
  // from the dimensions, and the type taken.
  int type_line_no = 0;
  std::string type_line;
  std::vector<std::string> axes;
  std::vector<NefTransfer> transfers;
  bool type_resolved = false;
  std::optional<NefDerivedType> derived;
};

// Column lookup in the current loop's tags: the tag equal to name, else the
// only tag beginning with it; 0 when none or several.
int column(const Reader& r, std::string_view name);
// Word of column c of the current row (empty when c is out of range).
std::string_view word(const Reader& r, int c);
// Reports the current line as bad by mode (0: error and stop, 1: warning,
// 2: nothing).
void bad_line(Reader& r);
// The same for an earlier line of the frame (number and text as held).
void bad_line_at(Reader& r, int line_no, const std::string& line);

// Makes per-list slot s (at most one beyond those in use) exist in the
// per-list arrays without changing the peak-list count.
void make_slot(Reader& r, int s);

// Numbers read from words: an integer, a real. "." and empty words are not
// numbers.
bool int_word(std::string_view w, int& v);
bool real_word(std::string_view w, double& v);

// Restraint and spectrum frames (nef_restraints.cpp).
void distance_item(Reader& r);
void distance_row(Reader& r);
void dihedral_row(Reader& r);
void rdc_item(Reader& r);
void rdc_row(Reader& r);
void spectrum_item(Reader& r);
void spectrum_row(Reader& r);
// End of a spectrum frame: the type taken from the dimensions when the
// frame named none of the library (reported, one line per frame).
void spectrum_end(Reader& r);

// Grouping by restraint id: rows with equal ids in a row form one
// restraint. next_id is called with the id of each row as soon as it is
// read (a row whose id cannot be read ends the run: end_run); join stores
// the group pointer of the entry k just made for the row.
void next_id(Reader& r, int id);
void end_run(Reader& r);
// The lower limit of the run that ends (run_lower) becomes a restraint of
// its own right after it: the same atom pairs, id, weight and peak, the
// bound minus the limit.
void add_lower_limit(Reader& r);
void join(Reader& r, Array<int>& pointer, int k);

}  // namespace quarn::nef
