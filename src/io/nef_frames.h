// Internal to the NEF reader (nef_reader.cpp, nef_restraints.cpp): the
// state of one reading pass and the frame handlers of the restraint and
// spectrum frames. Not for use outside these two units.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/quarndata_peaks.h"
#include "io/nef_spectrum_type.h"
#include "molecule/lookup.h"
#include "support/offset_array.h"

namespace quarn::nef {

// A residue of the file that the molecule lacks (a ligand, a residue the
// library does not know, a residue id outside the sequence such as @13):
// what was left out with it.
struct LeftOut {
  // Why: the library lacks the residue, its id is no residue number, or
  // rows name an id that the sequence does not have.
  enum Kind { library, id, outside };
  Kind kind = library;
  std::string name;                  // residue name ("" for ids outside the sequence)
  std::vector<std::string> numbers;  // residue ids (chain and sequence code)
  int shifts = 0, distances = 0, dihedrals = 0, rdcs = 0, peaks = 0, links = 0;
};

// State of one pass over a NEF file.
struct Reader {
  // What cannot be used (names not in the molecule, rows, items): 0 error
  // (the reading ends), 1 warning (it is left out), 2 left out silently.
  int mode = 0;
  // Damage to the file's structure (frames, loops): the same three.
  int damage_mode = 0;
  // unknown=error: tags of other categories, frame codes that differ from
  // the frame's name and residues the library lacks are errors, as a strict
  // reading has them.
  bool strict = false;
  // The atom names follow NEF's rules (numbers for stereospecific
  // assignments, x and y for the others): false for the files this program
  // wrote before it wrote NEF's names.
  bool nef_names = true;
  bool quarn_file = false;         // the meta data name this program
  bool quarn_names_marked = false; // ... and say the names are NEF's
  int line_no = 0;       // line of the current event
  std::string_view raw;  // its line as read (for messages; valid for the event)
  std::vector<std::string> words;  // the values of the current row
  int last_bad = 0;      // line of the last bad line reported
  int rows_left = 0;     // rows and items left out

  std::string frame_name;  // name given on the frame's "save_" line
  std::string frame_cat;   // category of the frame's first item
  std::string loop_cat;    // category of the current loop's tags
  std::vector<std::string> tags;  // tag names of the current loop
  bool first_row = false;  // the next data row is the loop's first
  std::string item_tag;    // tag of the current frame item
  std::string item_value;  // its value (rest of the line, left-adjusted)

  std::set<std::string> skipped;  // names of the frames skipped (take, skip; shift lists also ahead)
  std::set<std::string> shift_frames;  // names of the shift-list frames read (also those without rows)
  std::set<std::string> file_shift_frames;  // names of the shift-list frames the file holds (take, skip)
  int nef_frames = 0;                  // frames of a category nef_...
  int frames_taken = 0;                // frames that take and skip leave in
  std::vector<std::string> unknown_tags;  // tags not read, in order, once each
  std::map<std::string, int> left_ids;    // residue id -> entry of left
  std::vector<LeftOut> left;
  int left_out = -1;  // entry of left of the last reference that named one
  // Stereo pairs (pair ids, iap1) named stereospecifically (by their
  // numbers) and not (x, y, alternatives).
  std::set<int> stereo_named, plain_named;

  std::string file;      // the file's name, for messages
  bool system_seen = false;     // a molecular-system frame was read
  bool system_skipped = false;  // one was left out (take, skip)
  std::string data_frame_read;  // the first frame read that names atoms (shifts, restraints, spectra)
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
  std::vector<int> shift_rows;  // per atom: line of the row that gave its shift in that list (0 none)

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
  bool break_next = false;     // the next residue follows one left out: a new chain
  std::set<std::string> seq_numbers;     // the residue numbers of the sequence loop so far
  int breaks = 0;              // chain breaks bridged by linker residues
  int linkers_added = 0;       // linker residues put in

  // Restraint frames.
  int distance_lists = 0;  // distance frames met
  int dist_list = 0;       // list number of the current distance frame
  bool in_run = false;     // run_id holds the id of the rows before
  int run_id = 0;          // restraint id of the current run of rows
  int run_first = 0;       // first entry stored for the run (0: none yet)
  bool run_dropped = false;  // the run's restraint is left out (a row of it could not be used)
  // Lower limit of the distance restraint of the run, given beside its
  // upper limit (0: none); stored as a restraint of its own when the run
  // ends.
  double run_lower = 0.0;
  // The dihedral angle of four atoms, in either order (the first angle of
  // the molecule that has them), made at the first row of each dihedral
  // loop (and again should the molecule's atoms or angles change) instead
  // of a search of every angle for each row.
  std::map<std::array<int, 4>, int> dihedral_of;
  int dihedral_na = -1, dihedral_nd = -1;
  int tensor = 0;          // tensor slot of the current RDC frame
  std::string tensor_chain;  // chain code remembered for the tensor residue
  // Residue texts of the tensor residues that the RDC frames to be read
  // name, found before the reading; those missing from the sequence are
  // added to it, after linker residues.
  std::vector<std::string> tensor_residues;
  // The atom names that the file's rows give for each residue text, found
  // before the reading (the terminal forms of the residues).
  std::map<std::string, std::vector<std::string>> file_atoms;
  std::vector<std::string> tensors_added;  // tensor residues added
  int tensor_linkers = 0;                  // linker residues put in before them

  // Spectrum frame.
  int peak_list = 0;  // list of the current spectrum frame (0: none yet)
  bool in_peak = false;      // peak_run_id holds the peak_id of the rows before
  int peak_run_id = 0;
  int peak_run_first = 0;    // first entry of that peak (0: none yet)
  bool peak_dropped = false; // the peak is left out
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
  // A library type whose dimensions the frame gives by isotope (1H, 13C)
  // instead of by the type's dimension names: matched at the first peak.
  bool isotope_axes = false;
  bool type_named = false;  // an experiment_type that is no library type
  // What the frame says of its dimensions and transfers, by NEF dimension,
  // kept with the list (quarndata::nefspc) when the frame ends.
  std::array<quarndata::NefDimension, 8> spec_dims;
  std::vector<quarndata::NefTransferRow> spec_transfers;
  // The library type's dimension that the dimension row of each NEF
  // dimension named (0: no row, or one that could not be used), and the
  // line of the frame's experiment_type (or quarn_spectrum_type) that gave
  // a library type.
  std::array<int, 8> dim_named{};
  int library_type_line_no = 0;
  std::string library_type_line;
  // Shift list (1..nshift) that each peak list's spectrum names by its
  // chemical_shift_list (0: none, or one left out by take or skip), by
  // peak list from 1.
  std::vector<int> peak_shift_list;
  // A spectrum that names a shift list whose frame comes later in the
  // file: the list is looked up when the file ends.
  struct LateShiftList {
    int peak_list = 0;
    std::string name, frame, line;
    int line_no = 0;
  };
  std::vector<LateShiftList> late_shift_lists;
};

// Column lookup in the current loop's tags: the tag equal to name, else the
// only tag beginning with it; 0 when none or several.
int column(const Reader& r, std::string_view name);
// Word of column c of the current row (empty when c is out of range).
std::string_view word(const Reader& r, int c);
// Reports the current line as bad by mode (0: error and stop, 1: warning,
// 2: nothing); once per line.
void bad_line(Reader& r);
// A row that names atoms while there is no molecule: without a molecular
// system in the file the reading ends with an error (no sequence is
// present), else the row is bad (the file's molecule could not be built).
void no_molecule(Reader& r);
// The same by the mode for damage to the file's structure.
void damaged_line(Reader& r);
// The same for an earlier line of the frame (number and text as held).
void bad_line_at(Reader& r, int line_no, const std::string& line);
// The current line as messages show it (quotes and comments blanked,
// left-adjusted).
std::string held(const Reader& r);

// Makes per-list slot s (at most one beyond those in use) exist in the
// per-list arrays without changing the peak-list count.
void make_slot(Reader& r, int s);

// Numbers read from words: an integer, a real. "." and empty words are not
// numbers.
bool int_word(std::string_view w, int& v);
bool real_word(std::string_view w, double& v);

// ---- Names (nef_names.cpp) ----------------------------------------------

// True when the tag (without "_category.") is one of NEF's, or of this
// program, for frames of frame_cat and, in a loop, loops of loop_cat.
bool known_tag(std::string_view frame_cat, std::string_view loop_cat, std::string_view tag);
// A tag not read, for the one line that names them.
void unknown_tag(Reader& r, std::string_view tag);

// What a row does with an atom reference.
enum class Use { shift, distance, dihedral, rdc, peak, link };
// What an atom reference gives: atoms (one, or the alternatives that
// "A|B" names), no atom (".  .  ."), a residue left out (counted, no
// message), or nothing usable (reported by mode as the lookups report).
enum class Ref { atoms, none, left_out, bad };
// (For Ref::left_out, r.left_out is the residue's entry; count_left counts
// the row, or the restraint or peak, that it leaves out.)
Ref reference(Reader& r, std::string_view chain, std::string_view seq, std::string_view name, Use use,
              std::vector<int>& atoms);
void count_left(Reader& r, Use use);
// True when the residue of chain and sequence code was left out (r.left_out
// set).
bool left_residue(Reader& r, std::string_view chain, std::string_view seq);
// A sequence row of residue id (chain and sequence code) and name that the
// molecule cannot have: left out with what names it.
void leave_out(Reader& r, const std::string& id, LeftOut::Kind kind, std::string_view name,
               std::string_view shown = {});
// Marks the pairs named stereospecifically (and never otherwise) as
// assigned; reports the residues left out and the tags not read.
void finish_names(Reader& r);

// Restraint and spectrum frames (nef_restraints.cpp).
void distance_item(Reader& r);
void distance_row(Reader& r);
void dihedral_row(Reader& r);
void rdc_item(Reader& r);
void rdc_row(Reader& r);
void spectrum_item(Reader& r);
// The shift list read under a spectrum's chemical_shift_list value
// ("nef_chemical_shift_list_" and its name), 0 when none is.
int shift_list_named(const Reader& r, std::string_view frame);
// Says, by the mode, that frame names a chemical shift list the file does
// not give it: one whose frame was read holds no shifts, another is not in
// the file before the frame.
void shift_list_not_held(const Reader& r, std::string_view frame, std::string_view name, bool frame_read);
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
// Leaves out the restraint of the run: its entries stored so far (count,
// the store's count, goes back to before them) and its rows still to come.
void drop_run(Reader& r, int& count);

}  // namespace quarn::nef
