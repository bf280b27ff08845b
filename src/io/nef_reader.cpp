// NMR Exchange Format (NEF) files, format versions 0.91 to 1.1: a STAR
// data block of save frames, read in one pass through the STAR syntax layer
// (io/star_syntax, NEF's options: each loop row begins a line, "#" begins a
// comment only at the start of a line, a loop ends at "stop_"). Quoted
// values of several words and text fields (";" lines) read wherever STAR
// has them.
// Frames read: nef_nmr_meta_data, nef_molecular_system,
// nef_chemical_shift_list, and (nef_restraints.cpp) the distance,
// dihedral and RDC restraint lists and nef_nmr_spectrum; other frames are
// read and ignored. Program-specific tags carry the prefix "quarn_". Atom
// names, tags and residues the molecule lacks: nef_names.cpp.
//
// What cannot be used, by the read command's unknown (mode):
// - not given: rows and items that cannot be used, residues the library
//   lacks, tags the reader does not know (NEF's rule) and frame codes that
//   differ from their frame's name are left out, each with a warning
//   (names of other programs' files); damage to the file's structure
//   (frames, loops, text fields) is an error;
// - error (strict): every one of them is an error, the reading ends;
// - warning: all of them warnings; skip: silent, with one line that counts
//   what was left out.
// A row that cannot be used leaves out its whole restraint (all rows of its
// restraint_id) or peak, so that no ambiguous restraint becomes stricter.
//
// Deliberate deviations and choices:
// - A residue named CYS becomes the disulfide form CYSS only when the file
//   marks it as bonded: a residue_variant that removes HG ("-HG"), or a
//   covalent link between the SG atoms of two cysteines (the molecule is
//   then built again before it is completed). A free cysteine stays CYS.
// - Protonation variants map to the library's forms: HIS "-HD1" to HISE,
//   "-HE2" to HISD, ASP "+HD2" to ASPH, GLU "+HE2" to GLUH.
// - cis_peptide "true" and residue_variant "cispeptide" both mark a cis
//   peptide bond; neither clears the other.
// - A data row of a loop that is read must have one value per tag; a line
//   whose values make up no whole row is a bad line (a row wrapped over
//   lines reads when its lines make it up exactly).
// - "?" written bare (unknown) reads as "." (not given), in items and rows.
// - "." in a numeric column is no number (the row is bad), except in the
//   columns where "." means "not given": value_uncertainty, weight,
//   lower_limit next to an upper limit (and upper_limit next to a lower
//   one), volume (0, marked as not given), height, scale, quarn_peak_id,
//   quarn_shift_number.
// - A lower limit beside an upper limit is kept as a lower-limit
//   restraint of its own right after the upper one (nef_restraints.cpp);
//   the further pairs of a restraint carry the bound 0, as in the store.
// - Loops do not nest: a "loop_" inside a loop, and values in a loop
//   without tags, are bad lines.
// - A spectrum's chemical_shift_list that names no list of the file is
//   reported with the name; one that take or skip left out is accepted,
//   and one whose frame follows the spectrum is tied when the file ends.
// - The options are given by name only, and "append" is refused: a NEF
//   file replaces the restraint, shift and peak lists.
// - A shift above 900 ppm in magnitude is an unassigned entry (negative
//   entry number), as in the shift lists.
// - Rows of one shift list that name one atom: the later row's values
//   stand, with a warning naming the atom and both lines (not with skip).
// - A shift list that follows a spectrum keeps the peak lists read before;
//   shift list s and peak list s share the per-list slot s while the file
//   is read, and at its end each peak list takes the shifts of the list
//   its spectrum names (the lists no peak list holds follow). A list holds
//   the shifts of its own rows alone (a new slot starts as a copy of the
//   one before it, whose shifts are cleared), so that it reads back whole.
// - A reading that ends inside the molecular system, before the molecule
//   is completed, drops the half-built molecule.
// - The molecular system must come before the frames that name atoms
//   (shift lists, restraint lists, spectra): a file that has one of them
//   before it, both read by take and skip, is refused with an error that
//   names the two frames, found by a first pass before anything in memory
//   changes (or, for input that cannot be read twice, at the molecular
//   system's first row).
// - Chain breaks: the library's residues join every residue to the next by
//   their overlap atoms, so two chains read one after the other would get a
//   bond. Where a new chain begins (a new chain code, a residue linked
//   "start" or "single", or one after a residue linked "end" or "single")
//   and neither side is already a linker residue of dummy atoms, the reader
//   puts in the given number of linker residues LL (option linkers). They
//   continue the numbering of the chain before the break above its highest
//   residue number. With no linker residues (linkers=0, or no LL in the
//   library) the chains are joined and a warning says so. The linking word
//   "break" is not used.
#include "io/nef_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/residue_ids.h"
#include "interpreter/options.h"
#include "io/nef_frames.h"
#include "io/star_syntax.h"
#include "io/sequence_reader.h"
#include "molecule/build.h"
#include "calc/descriptors.h"
#include "molecule/linkers.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "restraints/shift_check.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace nef {

namespace {

bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The line as messages show it: control characters and the quotes that
// delimit values as blanks, a whole-line comment removed, left-adjusted.
std::string held_line(std::string raw) {
  bool quoted = false;
  bool blank_before = true;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char& ch = raw[i];
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
    // A quote delimits a value only at its start or its end: the primes of
    // nucleotide atom names (H1', H2'') stay part of the name.
    const bool at_start = !quoted && (i == 0 || raw[i - 1] == ' ');
    const bool at_end = quoted && (i + 1 == raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t');
    if (ch == '\'' && (at_start || at_end)) {
      ch = ' ';
      quoted = !quoted;
    } else if (ch == '#' && !quoted && blank_before) {
      raw.resize(i);
      break;
    }
    if (ch != ' ') blank_before = false;
  }
  return std::string(trim(raw));
}

// Category and tag of a tag "_category.tag"; false when either is empty.
bool split_tag(std::string_view name, std::string& cat, std::string& tag) {
  const std::size_t dot = name.find('.');
  if (name.size() < 2 || name[0] != '_' || dot == std::string_view::npos || dot == 1 || dot + 1 == name.size())
    return false;
  cat = std::string(name.substr(1, dot - 1));
  tag = std::string(name.substr(dot + 1));
  return true;
}

// True when the comma-separated residue variant contains one of the parts.
bool variant_has(std::string_view variant, std::initializer_list<std::string_view> parts) {
  std::size_t start = 0;
  while (start <= variant.size()) {
    std::size_t end = variant.find(',', start);
    if (end == std::string_view::npos) end = variant.size();
    const std::string_view part = trim(variant.substr(start, end - start));
    for (const std::string_view p : parts) {
      if (part == p) return true;
    }
    start = end + 1;
  }
  return false;
}

// True when a residue variant removes the hydrogen of the SG atom, that is
// when the cysteine's sulfur is bonded to another atom.
bool disulfide_variant(std::string_view variant) { return variant_has(variant, {"-HG", "CYS_LL_DHG"}); }

// Library residue type of a protonation variant: histidine without one of
// its ring protons, aspartate and glutamate with the carboxyl proton; the
// name itself when the variant changes nothing the library distinguishes.
std::string protonation_variant(const std::string& name, std::string_view variant) {
  if (name == "HIS" && variant_has(variant, {"-HD1"})) return "HISE";
  if (name == "HIS" && variant_has(variant, {"-HE2"})) return "HISD";
  if (name == "ASP" && variant_has(variant, {"+HD2"})) return "ASPH";
  if (name == "GLU" && variant_has(variant, {"+HE2"})) return "GLUH";
  return name;
}

// True for the frames that name atoms of the molecule or make peak lists:
// read before the molecular system, they would be read against the
// molecule in memory and then lost with it when the molecular system
// builds the new one.
bool data_frame(std::string_view cat) {
  return cat == "nef_chemical_shift_list" || cat == "nef_distance_restraint_list" ||
         cat == "nef_dihedral_restraint_list" || cat == "nef_rdc_restraint_list" || cat == "nef_nmr_spectrum";
}

// Refuses a file whose molecular system follows a frame that names atoms:
// that frame would be read against the molecule in memory and then lost
// when the molecular system replaces the molecule.
void system_after_data(std::string_view file, const std::string& system, const std::string& data) {
  errmsg("NEF file " + strq(file) + " has its molecular system " + strq(system) + " after the frame " +
         strq(data) + ": the molecular system must come before the frames that name its atoms.");
}

// ---- Per-list slots ----------------------------------------------------

// Empties the per-list arrays (no shift list, no peak list).
void clear_slots(Reader& r) {
  q::npkl = 0;
  alopkl();
  r.nslots = 0;
  r.nshift = 0;
}

}  // namespace

// Makes slot s (at most one beyond the slots in use) exist in the per-list
// arrays, without changing the peak-list count.
void make_slot(Reader& r, int s) {
  if (s <= r.nslots) return;
  const int keep = q::npkl;
  q::npkl = s;
  alopkl();
  q::npkl = keep;
  r.nslots = s;
}

// ---- Shared services ---------------------------------------------------

// The tag equal to name, else the only tag that name abbreviates. A tag
// that goes on after name with "_" is another field of the loop, not a
// longer spelling of this one (value_uncertainty beside value,
// volume_uncertainty beside volume): a loop without the column itself
// has it absent instead of reading the uncertainties as its values.
int column(const Reader& r, std::string_view name) {
  int found = 0;
  const int n = static_cast<int>(r.tags.size());
  for (int i = 1; i <= n; ++i) {
    const std::string& t = r.tags[static_cast<std::size_t>(i - 1)];
    if (t == name) return i;
    if (begins(t, name) && t[name.size()] != '_') {
      if (found != 0) found = -1;
      else found = i;
    }
  }
  return found > 0 ? found : 0;
}

std::string_view word(const Reader& r, int c) {
  if (c < 1 || c > static_cast<int>(r.words.size())) return {};
  return r.words[static_cast<std::size_t>(c - 1)];
}

namespace {

void report_bad(Reader& r, int mode, int line_no, const std::string* text) {
  // Once per line: a line may break more than one rule.
  if (line_no == r.last_bad) return;
  r.last_bad = line_no;
  ++r.rows_left;
  if (mode >= 2) return;
  // Values are registered only for a message that is printed.
  const std::string message = "Cannot read line " + intp(line_no) + " in frame " + strq(r.frame_name) + ":@/" +
                              strp(text != nullptr ? *text : held(r));
  if (mode == 0) {
    errmsg(message);
    r.stop = true;
    r.report = false;
  } else {
    wrnmsg(message);
  }
}

}  // namespace

std::string held(const Reader& r) { return held_line(std::string(r.raw)); }

void bad_line_at(Reader& r, int line_no, const std::string& line) {
  const int keep_bad = r.last_bad;
  report_bad(r, r.mode, line_no, &line);
  if (keep_bad != line_no && line_no != r.line_no) r.last_bad = keep_bad;
}

void bad_line(Reader& r) { report_bad(r, r.mode, r.line_no, nullptr); }

void damaged_line(Reader& r) { report_bad(r, r.damage_mode, r.line_no, nullptr); }

void no_molecule(Reader& r) {
  if (r.system_seen) return bad_line(r);
  if (r.system_skipped)
    errmsg("No sequence present: the molecular system of NEF file " + strq(r.file) + " is left out (take, skip).");
  else
    errmsg("No sequence present: NEF file " + strq(r.file) + " has no molecular system.");
  r.stop = true;
  r.report = false;
}

bool int_word(std::string_view w, int& v) {
  if (w.empty() || w == ".") return false;
  const auto x = read_i(w);
  if (!x || *x > 2147483647LL || *x < -2147483647LL) return false;
  v = static_cast<int>(*x);
  return true;
}

bool real_word(std::string_view w, double& v) {
  if (w.empty() || w == ".") return false;
  const auto x = read_f(w);
  if (!x) return false;
  v = *x;
  return true;
}

void next_id(Reader& r, int id) {
  if (r.in_run && id == r.run_id) return;
  add_lower_limit(r);
  r.in_run = true;
  r.run_id = id;
  r.run_first = 0;
  r.run_dropped = false;
}

void end_run(Reader& r) {
  add_lower_limit(r);
  r.in_run = false;
  r.run_first = 0;
  r.run_dropped = false;
  r.in_peak = false;
}

void drop_run(Reader& r, int& count) {
  if (r.run_first > 0 && r.run_first <= count + 1) count = r.run_first - 1;
  r.run_first = 0;
  r.run_lower = 0.0;
  r.run_dropped = true;
}

void join(Reader& r, Array<int>& pointer, int k) {
  if (r.run_first == 0) {
    r.run_first = k;
    pointer(k) = 1;
    return;
  }
  ++pointer(r.run_first);
  pointer(k) = r.run_first - k;
}

// ---- Meta data ---------------------------------------------------------

namespace {

// Format versions read: 0.91, which the writer writes, and the current
// 1.0 and 1.1, whose frames and tags read here are the same.
void meta_item(Reader& r) {
  const std::string& v = r.item_value;
  if (r.item_tag == "program_name") r.quarn_file = v == "QUARN";
  if (r.item_tag == "quarn_atom_names") r.quarn_names_marked = v == "nef";
  if (r.item_tag != "format_version") return;
  if (v != "0.91" && v != "1.0" && v != "1.1") wrnmsg("Unsupported NEF format version " + strq(v) + ".");
}

// The files this program wrote before it wrote NEF's atom names name no
// stereospecific assignment by numbers.
void meta_end(Reader& r) { r.nef_names = !r.quarn_file || r.quarn_names_marked; }

// ---- Molecular system --------------------------------------------------

// Clears the sequence at the start of a sequence loop; the residues read
// from then on are a molecule still to be built.
void start_sequence(Reader& r) {
  r.residues.reset();
  q::nr = 0;
  q::nlink = 0;
  r.link_atoms.clear();
  r.seq_chain.clear();
  r.seq_linking.clear();
  r.seq_numbers.clear();
  r.seq_pending = true;
}

// True when a residue of the sequence read so far has the number text.
bool numbered(const std::string& number) {
  for (int i = 1; i <= q::nr; ++i) {
    if (txteq(q::rnum(i), number)) return true;
  }
  return false;
}

// Appends a residue to the sequence read so far.
void append_residue(const std::string& name, const std::string& number, bool cis) {
  ++q::nr;
  salo(q::rnam, q::nr, 500);
  salo(q::rnum, q::nr, 500);
  lalo(q::cis, q::nr, 500);
  q::rnam(q::nr) = name;
  q::rnum(q::nr) = number;
  q::cis(q::nr) = cis;
}

void sequence_row(Reader& r) {
  if (r.first_row) start_sequence(r);
  if (!r.columns_ok) {
    r.col = {column(r, "chain_code"), column(r, "sequence_code"), column(r, "residue_name"),
             column(r, "residue_variant"), column(r, "cis_peptide"), column(r, "quarn_residue_name"),
             column(r, "linking")};
    if (r.col[0] == 0 || r.col[1] == 0 || r.col[2] == 0) return bad_line(r);
    r.columns_ok = true;
  }
  std::string name(word(r, r.col[2]).substr(0, 5));
  bool cis = r.col[4] != 0 && word(r, r.col[4]) == "true";
  const std::string_view own = word(r, r.col[5]);
  if (r.col[5] != 0 && own != ".") {
    if (own.size() >= 2 && own[0] == 'c' && own[1] >= 'A' && own[1] <= 'Z') {
      cis = true;
      name = std::string(own.substr(1, 5));
    } else {
      name = std::string(own.substr(0, 5));
    }
  } else if (r.col[3] != 0) {
    const std::string_view variant = word(r, r.col[3]);
    if (variant == "cispeptide") cis = true;
    if (name == "CYS" && disulfide_variant(variant)) name = "CYSS";
    const std::string protonated = protonation_variant(name, variant);
    if (residue_type(protonated) != 0) name = protonated;
  }
  std::string_view chain = word(r, r.col[0]);
  if (chain == ".") chain = {};
  const std::string number = resid_text(trimr(chain), trimr(word(r, r.col[1])));
  // A residue the library lacks (a ligand), or whose id is no residue
  // number: left out with what names it (a strict reading refuses it). A
  // quoted chain code may hold blanks, which no residue number can: every
  // command and file would take it for two words.
  if (residue_type(name) == 0) {
    if (r.strict) return bad_line(r);
    return leave_out(r, number, LeftOut::library, word(r, r.col[2]));
  }
  if (number.size() > 10 || !resnum_ok(number) || number.find_first_of(" \t") != std::string::npos) {
    if (!r.strict) return leave_out(r, number, LeftOut::id, word(r, r.col[2]));
    if (number.size() > 10) return bad_line(r);
    errmsg("Illegal residue number " + strp(number) + ".");
    return bad_line(r);
  }
  // A number the loop gave before (the residues so far are the loop's).
  if (!r.seq_numbers.insert(std::string(trimr(number))).second) return bad_line(r);
  append_residue(name, number, cis);
  r.seq_chain.emplace_back(trimr(chain));
  const std::string_view linking = r.col[6] != 0 ? word(r, r.col[6]) : std::string_view();
  r.seq_linking.emplace_back(linking == "." ? std::string_view() : linking);
  // After a residue left out a new chain begins, so that its neighbours
  // are not bonded across the gap.
  if (r.break_next) r.seq_linking.back() = "start";
  r.break_next = false;
}

// True when residue i (from 1) of the sequence loop begins a new chain.
bool chain_break(const Reader& r, std::size_t i) {
  if (i == 0 || i >= r.seq_chain.size()) return false;
  const std::string& before = r.seq_linking[i - 1];
  const std::string& here = r.seq_linking[i];
  return r.seq_chain[i] != r.seq_chain[i - 1] || before == "end" || before == "single" || here == "start" ||
         here == "single";
}

// Puts linker residues into the chain breaks of the sequence read, before
// the molecule is built.
void insert_linkers(Reader& r) {
  r.residues.reset();
  if (static_cast<int>(r.seq_chain.size()) != q::nr) return;
  std::vector<bool> starts;
  std::vector<std::string> chains;
  for (std::size_t u = 0; u < r.seq_chain.size(); ++u) {
    starts.push_back(chain_break(r, u));
    chains.push_back(resid_text(r.seq_chain[u], ""));
  }
  LinkerCount added;
  insert_linkers(starts, chains, r.linkers, added);
  r.breaks += added.breaks;
  r.linkers_added += added.residues;
}

// Appends the tensor residues that the RDC frames name and the sequence
// lacks: residue TEN of the library, numbered as the frame names it, after
// linker residues LL (at most the linkers option) on the free numbers
// below it, so that the tensor can turn freely against the molecule. The
// residues are appended in the order of their numbers.
void add_tensor_residues(Reader& r) {
  r.residues.reset();
  if (r.tensor_residues.empty() || residue_type("TEN") == 0 || q::nr <= 0) return;
  struct Tensor {
    std::string text;
    std::string prefix;
    int number = 0;
  };
  std::vector<Tensor> tensors;
  for (const std::string& text : r.tensor_residues) {
    if (text.size() > 10 || !resnum_ok(text) || iresid(text, "*", 2) > 0) continue;
    bool again = false;
    for (const Tensor& t : tensors) again = again || t.text == text;
    if (again) continue;
    Str<5> chain, insertion;
    int number = 0;
    rsplit(text, chain, number, insertion, 0);
    // The chain part is the text before the number.
    const std::size_t digits = text.find_first_of("0123456789+-");
    if (digits == std::string::npos) continue;
    tensors.push_back({text, text.substr(0, digits), number});
  }
  std::stable_sort(tensors.begin(), tensors.end(),
                   [](const Tensor& a, const Tensor& b) { return a.number < b.number; });
  const bool have_linker = residue_type("LL") != 0;
  for (const Tensor& t : tensors) {
    Str<5> chain, insertion;
    int top = 0;
    rsplit(q::rnum(q::nr).str(), chain, top, insertion, 0);
    const std::string before(trimr(q::rnum(q::nr).str()));
    int linkers = 0;
    if (have_linker) {
      for (int k = std::max(top + 1, t.number - r.linkers); k < t.number; ++k) {
        const std::string text = t.prefix + std::to_string(k);
        if (text.size() > 10 || numbered(text)) continue;
        append_residue("LL", text, false);
        ++linkers;
      }
    }
    append_residue("TEN", t.text, false);
    if (linkers == 0)
      wrnmsg("Tensor residue " + strp(t.text) + " follows residue " + strp(before) + " without linker residues.");
    r.tensor_linkers += linkers;
    r.tensors_added.push_back(t.text);
  }
}

// Builds the molecule from the sequence read; false (molecule dropped)
// when the build fails.
bool build_molecule(Reader& r) {
  r.residues.reset();
  salo(q::rnam, q::nr, 0);
  salo(q::rnum, q::nr, 0);
  lalo(q::cis, q::nr, 0);
  r.seq_pending = false;
  build();
  if (haverr()) {
    delseq();
    r.seq_built = false;
    damaged_line(r);
    return false;
  }
  r.seq_built = true;
  return true;
}

// Index of the entry of names 1..n (name(i)) that text names exactly; 0
// when none. A link's atoms are found as its first atom is: a residue
// number or atom name that the molecule lacks is no beginning of another
// (residue 3 is not residue 30, atom S not SG), so that such a link is
// refused instead of joining other atoms.
template <class Get>
int named_entry(std::string_view text, int n, Get get) {
  const std::string_view t = trimr(text);
  if (t.empty()) return 0;
  for (int i = 1; i <= n; ++i) {
    if (txteq(t, get(i))) return i;
  }
  return 0;
}

void links_row(Reader& r) {
  if (!r.columns_ok) {
    r.col.clear();
    for (const char* s : {"1", "2"}) {
      for (const char* c : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"})
        r.col.push_back(column(r, std::string(c) + s));
    }
    for (int c : r.col) {
      if (c == 0) return bad_line(r);
    }
    r.columns_ok = true;
  }
  r.links_read = true;
  if (q::nr <= 0 || q::na <= 0) return bad_line(r);
  std::vector<int> found;
  // A link to a residue left out goes with it.
  const Ref ref = reference(r, word(r, r.col[0]), word(r, r.col[1]), word(r, r.col[3]), Use::link, found);
  if (ref == Ref::left_out || left_residue(r, word(r, r.col[4]), word(r, r.col[5])))
    return count_left(r, Use::link);
  if (ref != Ref::atoms || haverr()) return bad_line(r);
  int atoms[2] = {0, 0};
  int residues[2] = {0, 0};
  for (int p = 0; p < 2; ++p) {
    std::string_view chain = word(r, r.col[4 * p]);
    if (chain == ".") chain = {};
    const std::string text = resid_text(trimr(chain), trimr(word(r, r.col[4 * p + 1])));
    const int res = named_entry(text, q::nr, [](int i) { return trimr(q::rnum(i)); });
    if (res == 0) return bad_line(r);
    const int first = q::ifira(res);
    const int a = named_entry(word(r, r.col[4 * p + 3]), q::ifira(res + 1) - first,
                               [first](int i) { return trimr(q::anam(first + i - 1)); });
    if (a == 0) return bad_line(r);
    atoms[p] = first + a - 1;
    residues[p] = res;
  }
  ++q::nlink;
  ialo2(q::ialink, 2, q::nlink, 0, 0);
  q::ialink(1, q::nlink) = atoms[0];
  q::ialink(2, q::nlink) = atoms[1];
  for (int p = 0; p < 2; ++p) r.link_atoms.emplace_back(residues[p], std::string(trimr(q::anam(atoms[p]))));
  // A bond between the sulfurs of two cysteines: both take the disulfide
  // form, which lacks the sulfur's hydrogen.
  // A terminal cysteine (CYS+, CYS-) takes the terminal disulfide form.
  const auto disulfide = [](int res) {
    const std::string name(trimr(q::rnam(res).str()));
    if (name.compare(0, 3, "CYS") != 0 || (name.size() != 3 && name != "CYS+" && name != "CYS-")) return std::string();
    const std::string bonded = "CYSS" + name.substr(3);
    return residue_type(bonded) != 0 ? bonded : std::string();
  };
  const std::string first = disulfide(residues[0]), second = disulfide(residues[1]);
  if (txteq(q::anam(atoms[0]), "SG") && txteq(q::anam(atoms[1]), "SG") && residues[0] != residues[1] &&
      !first.empty() && !second.empty()) {
    q::rnam(residues[0]) = first;
    q::rnam(residues[1]) = second;
    r.rebuild = true;
  }
}

// Completes the molecule at the end of the molecular-system frame: builds
// it again when residues changed form, enters the links read and runs
// iniseq.
void molecular_system_end(Reader& r) {
  r.residues.reset();
  // A sequence loop that never ended (its "stop_" lost) was not built: its
  // residues, which have no atoms, go, so that no later frame looks them up.
  if (r.seq_pending) {
    delseq();
    r.seq_pending = false;
  }
  if (!r.seq_built && !r.links_read) return;
  if (q::nr <= 0) return;
  if ((r.rebuild || !r.seq_built) && !build_molecule(r)) return;
  const int nlinks = static_cast<int>(r.link_atoms.size()) / 2;
  q::nlink = nlinks;
  if (nlinks > 0) ialo2(q::ialink, 2, nlinks, 0, 0);
  for (int k = 1; k <= nlinks; ++k) {
    for (int p = 1; p <= 2; ++p) {
      const auto& [res, name] = r.link_atoms[static_cast<std::size_t>(2 * (k - 1) + p - 1)];
      int atom = 0;
      for (int a = q::ifira(res); a < q::ifira(res + 1) && atom == 0; ++a) {
        if (txteq(q::anam(a), name)) atom = a;
      }
      q::ialink(p, k) = atom;
    }
  }
  q::nlink0 = nlinks;
  iniseq();
  r.seq_built = false;
  r.links_read = false;
  if (haverr()) {
    damaged_line(r);
    return;
  }
  clear_slots(r);
  // The molecule is complete: the frames after it look its residues up
  // through an index.
  r.residues.emplace();
}

// ---- Chemical-shift lists ----------------------------------------------

void shift_row(Reader& r) {
  if (!r.columns_ok) {
    r.col = {column(r, "chain_code"), column(r, "sequence_code"), column(r, "residue_name"),
             column(r, "atom_name"),  column(r, "value"),         column(r, "value_uncertainty"),
             column(r, "quarn_shift_number")};
    for (int i = 0; i < 6; ++i) {
      if (r.col[static_cast<std::size_t>(i)] == 0) return bad_line(r);
    }
    r.columns_ok = true;
  }
  if (q::na <= 0) return no_molecule(r);
  if (r.shift_list == 0) {
    r.shift_list = ++r.nshift;
    make_slot(r, r.shift_list);
    q::cslnam(r.shift_list) = r.frame_name.size() > 24 ? r.frame_name.substr(24) : std::string();
    // A new slot starts as a copy of the list before it: the list holds
    // the shifts of its own rows alone.
    for (int a = 1; a <= q::na; ++a) {
      q::iprot(a, r.shift_list) = 0;
      q::shift(a, r.shift_list) = q::no_shift;
      q::dshift(a, r.shift_list) = 0.0;
    }
    r.shift_rows.assign(static_cast<std::size_t>(q::na) + 1, 0);
  }
  const int s = r.shift_list;
  std::vector<int> atoms;
  const Ref ref = reference(r, word(r, r.col[0]), word(r, r.col[1]), word(r, r.col[3]), Use::shift, atoms);
  if (ref == Ref::left_out) return count_left(r, Use::shift);
  if (ref != Ref::atoms || haverr()) return bad_line(r);
  const int a = atoms.front();
  double v = 0.0;
  if (!real_word(word(r, r.col[4]), v)) return bad_line(r);
  // Two rows of one list that name one atom (HB2 and HBx, HE1 and HEx of a
  // methyl group, a name given twice): the later row's values replace the
  // earlier ones, which is said.
  int& given = r.shift_rows[static_cast<std::size_t>(a)];
  if (given > 0 && r.mode <= 1)
    wrnmsg("Lines " + intp(given) + " and " + intp(r.line_no) + " of frame " + strq(r.frame_name) + " give " +
           strq(adesc(a)) + " two shifts: the row of line " + intp(r.line_no) + " (" + realf(v, 0, 3) +
           " ppm) replaces that of line " + intp(given) + " (" + realf(q::shift(a, s), 0, 3) + " ppm).");
  given = r.line_no;
  q::shift(a, s) = v;
  const std::string_view dv = word(r, r.col[5]);
  if (dv != ".") {
    if (!real_word(dv, v)) return bad_line(r);
    q::dshift(a, s) = v;
  }
  q::iprot(a, s) = a;
  if (r.col[6] != 0 && word(r, r.col[6]) != ".") {
    int n = 0;
    if (!int_word(word(r, r.col[6]), n)) return bad_line(r);
    q::iprot(a, s) = n;
  }
  // A shift above 900 ppm in magnitude marks an unassigned entry, as in the
  // shift lists: it is held with a negative entry number.
  if (!q::shift_given(q::shift(a, s))) q::iprot(a, s) = -std::abs(q::iprot(a, s));
  // A number held there would mark the atom as one without entry.
  if (q::iprot(a, s) <= q::no_shift_entry) {
    if (r.mode <= 1) {
      const std::string text = "Shift number " + intp(std::abs(q::iprot(a, s))) + " of " + strq(adesc(a)) +
                               " cannot be held (unassigned: at most 999998; negative: at least -999998).";
      if (r.mode == 0) errmsg(text);
      else wrnmsg(text);
    }
    q::iprot(a, s) = q::no_shift_entry;
    return bad_line(r);
  }
}

// ---- Dispatch ----------------------------------------------------------

// True for the categories of the frames that are read.
bool handled_frame(std::string_view c) {
  return c == "nef_nmr_meta_data" || c == "nef_molecular_system" || c == "nef_chemical_shift_list" ||
         c == "nef_distance_restraint_list" || c == "nef_dihedral_restraint_list" ||
         c == "nef_rdc_restraint_list" || c == "nef_nmr_spectrum";
}

void frame_item(Reader& r) {
  const std::string& c = r.frame_cat;
  if (c == "nef_nmr_meta_data") meta_item(r);
  else if (c == "nef_distance_restraint_list") distance_item(r);
  else if (c == "nef_rdc_restraint_list") rdc_item(r);
  else if (c == "nef_nmr_spectrum") spectrum_item(r);
}

// True when a row of the current loop is read at all.
bool handled_loop(const Reader& r) {
  const std::string& c = r.frame_cat;
  const std::string& l = r.loop_cat;
  if (c == "nef_molecular_system") return l == "nef_sequence" || l == "nef_covalent_links";
  if (c == "nef_chemical_shift_list") return l == "nef_chemical_shift";
  if (c == "nef_distance_restraint_list") return l == "nef_distance_restraint";
  if (c == "nef_dihedral_restraint_list") return l == "nef_dihedral_restraint";
  if (c == "nef_rdc_restraint_list") return l == "nef_rdc_restraint";
  if (c == "nef_nmr_spectrum")
    return l == "nef_spectrum_dimension" || l == "nef_spectrum_dimension_transfer" || l == "nef_peak";
  return false;
}

void data_row(Reader& r) {
  if (!handled_loop(r)) return;
  const std::string& c = r.frame_cat;
  const std::string& l = r.loop_cat;
  const bool first = r.first_row;
  if (r.words.size() != r.tags.size()) {
    // The sequence is still cleared on the loop's first row.
    if (first && l == "nef_sequence") start_sequence(r);
    r.first_row = false;
    if (r.in_run) end_run(r);
    return bad_line(r);
  }
  // Without the first pass (a stream that cannot be set back) the order
  // is found here; the error gives the data in memory back.
  if (c == "nef_molecular_system" && !r.data_frame_read.empty()) {
    system_after_data(r.file, r.frame_name, r.data_frame_read);
    r.stop = true;
    r.report = false;
    return;
  }
  if (l == "nef_sequence") sequence_row(r);
  else if (l == "nef_covalent_links") links_row(r);
  else if (c == "nef_chemical_shift_list") shift_row(r);
  else if (c == "nef_distance_restraint_list") distance_row(r);
  else if (c == "nef_dihedral_restraint_list") dihedral_row(r);
  else if (c == "nef_rdc_restraint_list") rdc_row(r);
  else spectrum_row(r);
  r.first_row = false;
}

// NEF names every residue by its component (MET for MET+, DA for DA-): a
// residue at the start or end of a chain (as far as the library's forms can
// stand there) whose atoms in the file include
// one that only the library's terminal form has (H1, H2, H3, OXT, HO5',
// HO3') takes that form, as a sequence taken from coordinates does, so
// that its shifts and restraints are not lost. The program's own files
// give the form in quarn_residue_name.
void terminal_residues(Reader& r) {
  // The columns are the sequence loop's only when its rows were read (a
  // damaged loop header can leave those of another loop).
  if (r.col.size() != 7 || r.col[5] != 0 || r.file_atoms.empty() ||
      static_cast<int>(r.seq_chain.size()) != q::nr)
    return;
  for (int i = 1; i <= q::nr; ++i) {
    const std::size_t u = static_cast<std::size_t>(i - 1);
    const auto names = r.file_atoms.find(std::string(trimr(q::rnum(i).str())));
    if (names == r.file_atoms.end()) continue;
    const bool last = i == q::nr || chain_break(r, u + 1);
    // Tensor residues may still follow the last one.
    const bool end = i == q::nr && r.tensor_residues.empty();
    const std::string form = terminal_form(q::rnam(i).str(), i == 1, last, end, names->second);
    if (!form.empty()) q::rnam(i) = form;
  }
}

void loop_end(Reader& r) {
  if (r.frame_cat == "nef_molecular_system" && r.loop_cat == "nef_sequence" && !r.first_row) {
    terminal_residues(r);
    insert_linkers(r);
    if (haverr()) {
      r.stop = true;
      return;
    }
    add_tensor_residues(r);
    build_molecule(r);
  }
}

void frame_end(Reader& r) {
  if (data_frame(r.frame_cat) && r.data_frame_read.empty()) r.data_frame_read = r.frame_name;
  if (r.frame_cat == "nef_nmr_meta_data") meta_end(r);
  else if (r.frame_cat == "nef_molecular_system") molecular_system_end(r);
  else if (r.frame_cat == "nef_nmr_spectrum") spectrum_end(r);
}

// Resets the frame state for a new frame of the given name.
void open_frame(Reader& r, std::string_view name) {
  r.frame_name = std::string(name);
  r.frame_cat.clear();
  r.seq_built = false;
  r.links_read = false;
  r.rebuild = false;
  r.shift_list = 0;
  r.dist_list = 0;
  r.tensor = 0;
  r.tensor_chain.clear();
  r.peak_list = 0;
  r.type_line_no = 0;
  r.type_line.clear();
  r.axes.clear();
  r.transfers.clear();
  r.type_resolved = false;
  r.derived.reset();
  r.isotope_axes = false;
  r.type_named = false;
  r.spec_dims = {};
  r.spec_transfers.clear();
  r.dim_named = {};
  r.library_type_line_no = 0;
  r.library_type_line.clear();
}

void report(const Reader& r, std::string_view file) {
  // Without warnings (unknown=skip), what was left out in one line.
  if (r.mode >= 2 && (r.rows_left > 0 || !r.left.empty() || !r.unknown_tags.empty())) {
    std::vector<std::string> parts;
    if (r.rows_left > 0) parts.push_back(plural(r.rows_left, "line") + " that could not be used");
    int ids = 0, rows = 0;
    for (const LeftOut& l : r.left) {
      ids += static_cast<int>(l.numbers.size());
      rows += l.shifts + l.distances + l.dihedrals + l.rdcs + l.peaks + l.links;
    }
    if (ids > 0) parts.push_back(plural(ids, "residue") + " not in the molecule (and " + plural(rows, "item") +
                                 " that name them)");
    if (!r.unknown_tags.empty()) parts.push_back(plural(static_cast<int>(r.unknown_tags.size()), "tag") + " not known");
    std::string list;
    for (std::size_t i = 0; i < parts.size(); ++i)
      list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    putlin(2, "Left out of NEF file " + strq(file) + ": " + list + ".");
  }
  const bool details = inflev() > 2;
  putlin(2, "NEF file " + strq(file) + (details ? " read:" : " read."));
  putlin(3, "  Sequence              : " + plural(q::nr, "residue"));
  if (r.linkers_added > 0)
    putlin(3, "  Chain breaks          : " + intp(r.breaks) + " (" + plural(r.linkers_added, "linker residue") + ")");
  if (!r.tensors_added.empty()) {
    std::string list;
    for (const std::string& t : r.tensors_added) list += (list.empty() ? "" : ", ") + t;
    putlin(3, "  Tensor residues       : " + list + " (" + plural(r.tensor_linkers, "linker residue") + ")");
  }
  if (q::nlink0 > 0) putlin(3, "  Special covalent links: " + intp(q::nlink0));
  if (q::ndco > 0) {
    // The restraints of each kind, when there are both.
    int upper = 0, lower = 0;
    for (int k = 1; k <= q::ndco; ++k) {
      if (q::indco(k) < 1) continue;
      if (q::dco(k) < 0.0) ++lower;
      else ++upper;
    }
    // Restraints, not rows: the further atom pairs of a restraint are rows
    // of their own.
    std::string kinds;
    if (lower > 0 && upper > 0) kinds = " (" + intp(upper) + " upper, " + intp(lower) + " lower limits)";
    putlin(3, "  Distance restraints   : " + intp(upper + lower) + kinds);
  }
  if (q::naco > 0) putlin(3, "  Angle restraints      : " + intp(q::naco));
  if (q::nrdc > 0) putlin(3, "  RDC restraints        : " + intp(q::nrdc));
  for (int s = 1; s <= r.nshift; ++s) {
    int n = 0;
    for (int a = 1; a <= q::na; ++a) {
      if (q::iprot(a, s) > 0) ++n;
    }
    putlin(3, "  Chemical shift list " + intp(s) + " : " + strp(q::cslnam(s)) + " (" + plural(n, "shift") + ")");
  }
  // Peaks, not rows: the rows of one peak_id are one peak (pikpoi).
  int total = 0;
  for (int l = 1; l <= q::npkl; ++l) {
    int n = 0;
    for (int e = 1; e <= q::npeaks; ++e) {
      if (q::ipkl(e) == l && q::inpk(e) > 0) ++n;
    }
    total += n;
    putlin(3, "  Peak list " + intp(l) + "           : " + strp(q::pklnam(l)) + " (" + plural(n, "peak") + ")");
  }
  if (q::npeaks > 0) putlin(3, "  Peaks total           : " + intp(total));
}

// True when per-list slots a and b hold the same shifts (name, entry
// numbers, values and deviations).
bool same_slot(int a, int b) {
  if (!txteq(q::cslnam(a), q::cslnam(b))) return false;
  for (int k = 1; k <= q::na; ++k) {
    if (q::iprot(k, a) != q::iprot(k, b) || q::shift(k, a) != q::shift(k, b) || q::dshift(k, a) != q::dshift(k, b))
      return false;
  }
  return true;
}

// Each peak list takes the shifts of the shift list that its spectrum
// names: peak list l and shift list l share slot l while the file is read,
// so a spectrum naming another list (or one that came after a later shift
// list) held the wrong shifts. The slots of the peak lists get the lists
// named, and the shift lists that no peak list then holds follow them in
// the order of the file. Nothing moves when every list already holds the
// shifts it names.
// The spectra that name a shift list whose frame came after them take it
// now; a frame without rows made no list, which is said as for a frame
// before the spectrum.
void tie_late_shift_lists(Reader& r) {
  for (const Reader::LateShiftList& late : r.late_shift_lists) {
    const int known = shift_list_named(r, late.name);
    if (known != 0) {
      r.peak_shift_list[static_cast<std::size_t>(late.peak_list)] = known;
      continue;
    }
    const std::string frame = r.frame_name;
    r.frame_name = late.frame;
    shift_list_not_held(r, late.frame, late.name, true);
    bad_line_at(r, late.line_no, late.line);
    r.frame_name = frame;
    if (r.stop) return;
  }
}

void attach_shift_lists(Reader& r) {
  const int npkl = q::npkl;
  const auto named = [&r](int l) {
    return static_cast<std::size_t>(l) < r.peak_shift_list.size() ? r.peak_shift_list[static_cast<std::size_t>(l)]
                                                                   : 0;
  };
  bool moves = false;
  for (int l = 1; l <= npkl && !moves; ++l) moves = named(l) >= 1 && !same_slot(l, named(l));
  if (!moves) return;
  struct List {
    std::string name;
    std::vector<int> number;
    std::vector<double> value, deviation;
  };
  std::vector<List> lists(static_cast<std::size_t>(r.nshift) + 1);
  for (int s = 1; s <= r.nshift; ++s) {
    List& list = lists[static_cast<std::size_t>(s)];
    list.name = q::cslnam(s).str();
    for (int a = 1; a <= q::na; ++a) {
      list.number.push_back(q::iprot(a, s));
      list.value.push_back(q::shift(a, s));
      list.deviation.push_back(q::dshift(a, s));
    }
  }
  // The list each peak list's slot holds (0: a copy of another slot, kept).
  std::vector<int> holds(static_cast<std::size_t>(npkl) + 1, 0);
  std::vector<bool> held(static_cast<std::size_t>(r.nshift) + 1, false);
  for (int l = 1; l <= npkl; ++l) {
    int s = named(l);
    if (s < 1 && l <= r.nshift) s = l;
    holds[static_cast<std::size_t>(l)] = s;
    if (s >= 1) held[static_cast<std::size_t>(s)] = true;
  }
  std::vector<int> rest;
  for (int s = 1; s <= r.nshift; ++s) {
    if (!held[static_cast<std::size_t>(s)]) rest.push_back(s);
  }
  const auto put = [&lists](int slot, int s) {
    const List& list = lists[static_cast<std::size_t>(s)];
    q::cslnam(slot) = list.name;
    for (int a = 1; a <= q::na; ++a) {
      q::iprot(a, slot) = list.number[static_cast<std::size_t>(a - 1)];
      q::shift(a, slot) = list.value[static_cast<std::size_t>(a - 1)];
      q::dshift(a, slot) = list.deviation[static_cast<std::size_t>(a - 1)];
    }
  };
  for (int k = r.nslots + 1; k <= npkl + static_cast<int>(rest.size()); ++k) make_slot(r, k);
  for (int l = 1; l <= npkl; ++l) {
    if (holds[static_cast<std::size_t>(l)] >= 1) put(l, holds[static_cast<std::size_t>(l)]);
  }
  for (std::size_t i = 0; i < rest.size(); ++i) put(npkl + 1 + static_cast<int>(i), rest[i]);
}

}  // namespace

}  // namespace nef

namespace nef {
namespace {

// True when frames of the category are not read (options take and skip).
bool excluded(std::string_view cat, std::string_view take, std::string_view skip) {
  return take.empty() ? (!skip.empty() && skip.find(cat) != std::string_view::npos)
                      : take.find(cat) == std::string_view::npos;
}

// What a first pass over the file finds before it is read.
struct Prescan {
  // Residue texts (chain code and sequence code) of the tensor residues
  // that the RDC frames name.
  std::vector<std::string> tensor_residues;
  // A molecular-system frame that follows a data frame (both read by the
  // options take and skip): their names; empty when the order is right.
  std::string late_system, data_before;
  // Names of the shift-list frames read and left out by take and skip.
  std::set<std::string> shift_frames, skipped_shift_frames;
  // The atom names that the rows of the frames read give for each residue
  // text (chain code and sequence code).
  std::map<std::string, std::vector<std::string>> atoms;
};

// The columns of a loop that name atoms: for each atom_name column (also
// atom_name_1 ...) those of its chain_code and sequence_code.
std::vector<std::array<int, 3>> atom_columns(const std::vector<std::string>& tags) {
  std::vector<std::array<int, 3>> found;
  const auto find = [&](const std::string& tag) {
    for (std::size_t c = 0; c < tags.size(); ++c) {
      if (tags[c] == tag) return static_cast<int>(c);
    }
    return -1;
  };
  for (const std::string& t : tags) {
    if (t.compare(0, 9, "atom_name") != 0) continue;
    const std::string suffix = t.substr(9);
    const int a = find(t), c = find("chain_code" + suffix), q = find("sequence_code" + suffix);
    if (c >= 0 && q >= 0) found.push_back({a, c, q});
  }
  return found;
}

// The first pass: the frames read by take and skip, their categories
// found as the reading finds them; the stream is then set back to where
// it was. Nothing found when it cannot be set back.
Prescan prescan(std::istream& in, std::string_view take, std::string_view skip, bool strict, bool tensors) {
  Prescan found;
  const std::istream::pos_type start = in.tellg();
  if (start == std::istream::pos_type(-1)) return found;
  std::string chain, frame, cat;
  bool in_data = false;
  bool skipped = false;
  std::vector<std::string> loop_tags;
  std::vector<std::array<int, 3>> columns;
  star::Parser p(in, star::Options::nef());
  for (;;) {
    const star::Item& e = p.next();
    if (e.kind == star::Event::end) break;
    if (!in_data) {
      in_data = e.kind == star::Event::data_block;
      continue;
    }
    if (e.kind == star::Event::frame_start || e.kind == star::Event::frame_end) {
      // A data frame read closes here (or where the next one opens).
      if (!skipped && data_frame(cat) && found.data_before.empty()) found.data_before = frame;
      if (cat == "nef_chemical_shift_list") (skipped ? found.skipped_shift_frames : found.shift_frames).insert(frame);
      frame = e.kind == star::Event::frame_start ? e.name : std::string();
      cat.clear();
      skipped = false;
      chain.clear();
      continue;
    }
    if (e.kind == star::Event::loop_start) {
      loop_tags.clear();
      columns.clear();
    } else if (e.kind == star::Event::loop_tag) {
      std::string loop_cat, tag;
      loop_tags.push_back(split_tag(e.name, loop_cat, tag) ? tag : std::string());
      columns.clear();
    } else if (e.kind == star::Event::loop_row && !skipped && data_frame(cat)) {
      if (columns.empty()) columns = atom_columns(loop_tags);
      for (const auto& c : columns) {
        if (static_cast<std::size_t>(std::max({c[0], c[1], c[2]})) >= e.values.size()) continue;
        std::string_view chain = e.values[static_cast<std::size_t>(c[1])].given();
        if (chain == ".") chain = {};
        std::vector<std::string>& names =
            found.atoms[resid_text(trimr(chain), trimr(e.values[static_cast<std::size_t>(c[2])].given()))];
        // Alternatives A|B name each atom.
        std::string_view name = e.values[static_cast<std::size_t>(c[0])].given();
        for (std::size_t bar = name.find('|');; bar = name.find('|')) {
          const std::string one(trimr(name.substr(0, bar)));
          if (std::find(names.begin(), names.end(), one) == names.end()) names.push_back(one);
          if (bar == std::string_view::npos) break;
          name.remove_prefix(bar + 1);
        }
      }
    }
    if (e.kind != star::Event::item || frame.empty()) continue;
    std::string item_cat, tag;
    if (!split_tag(e.name, item_cat, tag)) continue;
    const std::string value(e.value.given());
    if (cat.empty()) {
      cat = item_cat;
      if (tag == "sf_category" && !strict && value != item_cat && handled_frame(value)) cat = value;
    }
    if (tag == "sf_category") {
      skipped = excluded(cat, take, skip);
      if (!skipped && cat == "nef_molecular_system" && !found.data_before.empty() && found.late_system.empty())
        found.late_system = frame;
    }
    if (!tensors || skipped) continue;
    if (e.name == "_nef_rdc_restraint_list.tensor_chain_code") {
      chain = e.value.text == "." ? std::string() : std::string(trimr(e.value.text));
    } else if (e.name == "_nef_rdc_restraint_list.tensor_sequence_code") {
      const std::string seq(trim(e.value.text));
      if (!seq.empty() && seq != ".") found.tensor_residues.push_back(chain + seq);
    }
  }
  in.clear();
  in.seekg(start);
  if (!in) {
    in.clear();
    found = Prescan();
  }
  return found;
}

}  // namespace
}  // namespace nef

void getnef(std::istream& in, std::string_view file, int mode, std::string_view take, std::string_view skip,
            int linkers) {
  using namespace nef;
  Reader r;
  r.file = std::string(file);
  // Not given: what cannot be used is left out with a warning, damage to
  // the file's structure is an error.
  r.mode = mode < 0 ? 1 : mode;
  r.damage_mode = mode < 0 ? 0 : mode;
  r.strict = mode == 0;
  r.linkers = linkers;
  // The molecular system builds the molecule that every later frame names:
  // a file that has it after such a frame is refused before anything in
  // memory changes.
  if (!excluded("nef_molecular_system", trimr(take), trimr(skip))) {
    Prescan found = prescan(in, trimr(take), trimr(skip), r.strict,
                            !excluded("nef_rdc_restraint_list", trimr(take), trimr(skip)));
    if (!found.late_system.empty()) return system_after_data(file, found.late_system, found.data_before);
    r.tensor_residues = std::move(found.tensor_residues);
    r.file_atoms = std::move(found.atoms);
    r.file_shift_frames = std::move(found.shift_frames);
    r.skipped.merge(found.skipped_shift_frames);
  }
  q::ndco = 0;
  q::ndcl = 0;
  q::naco = 0;
  q::nrten = 0;
  q::nrdc = 0;
  q::npeaks = 0;
  clear_slots(r);

  const std::string_view take_t = trimr(take);
  const std::string_view skip_t = trimr(skip);
  bool in_data = false;
  bool skipping = false;
  bool loop_open = false;     // a loop of the frame is read (its tags and rows)
  bool loop_refused = false;  // a loop outside a frame: each of its lines is bad
  star::Parser p(in, star::Options::nef());
  while (!r.stop) {
    star::Item& e = p.next();
    if (e.kind == star::Event::end) break;
    r.line_no = e.line;
    r.raw = e.text;
    // Lines before the data block are no part of the file's data.
    if (!in_data) {
      in_data = e.kind == star::Event::data_block;
      continue;
    }
    // A frame left out by take or skip: everything up to its end.
    if (skipping) {
      // What the meta data say of the atom names counts all the same.
      if (e.kind == star::Event::item && r.frame_cat == "nef_nmr_meta_data") {
        std::string cat, tag;
        r.item_value = e.value.given();
        if (split_tag(e.name, cat, tag) && (tag == "program_name" || tag == "quarn_atom_names")) {
          r.item_tag = tag;
          meta_item(r);
        }
      }
      if (e.kind == star::Event::frame_end || e.kind == star::Event::frame_start) {
        if (r.frame_cat == "nef_nmr_meta_data") meta_end(r);
        skipping = false;
        open_frame(r, e.kind == star::Event::frame_start ? e.name : std::string());
      }
      continue;
    }
    switch (e.kind) {
      case star::Event::damage:
        // A "save_" that ends no frame ends nothing; a value without its
        // tag, or a tag without its value, leaves out only that item.
        if (e.damage == star::Damage::frame_end_outside) break;
        if (!r.frame_name.empty() && (e.damage == star::Damage::stray_value ||
                                      e.damage == star::Damage::missing_value ||
                                      e.damage == star::Damage::unclosed_quote))
          bad_line(r);
        else
          damaged_line(r);
        break;
      case star::Event::data_block:
      case star::Event::global_block:
        damaged_line(r);
        break;
      case star::Event::frame_start:
        open_frame(r, e.name);
        break;
      case star::Event::frame_end:
        frame_end(r);
        open_frame(r, "");
        break;
      case star::Event::loop_start:
        // Loops belong to a frame whose category is known.
        if (r.frame_cat.empty()) {
          loop_refused = true;
          damaged_line(r);
          break;
        }
        loop_open = true;
        r.tags.clear();
        r.loop_cat.clear();
        r.first_row = true;
        r.columns_ok = false;
        end_run(r);
        break;
      case star::Event::loop_end:
        if (!loop_open) {
          if (loop_refused || r.frame_cat.empty()) damaged_line(r);
          loop_refused = false;
          break;
        }
        loop_open = false;
        end_run(r);
        loop_end(r);
        break;
      case star::Event::loop_tag: {
        if (!loop_open) {
          if (loop_refused) damaged_line(r);
          break;
        }
        // A tag of another category than the loop's first (a misspelling),
        // or one the reader does not know, is a column left out.
        std::string cat, tag;
        const bool split = split_tag(e.name, cat, tag);
        if (split && r.loop_cat.empty()) r.loop_cat = cat;
        if (!split || cat != r.loop_cat) {
          if (r.strict) {
            bad_line(r);
            break;
          }
          tag.clear();
        } else if (handled_frame(r.frame_cat) && !known_tag(r.frame_cat, r.loop_cat, tag)) {
          tag.clear();
        }
        if (tag.empty()) {
          if (handled_frame(r.frame_cat)) unknown_tag(r, e.name);
          tag = "?" + e.name;  // no column lookup finds it
        }
        r.tags.push_back(tag);
        r.first_row = true;
        r.columns_ok = false;
        break;
      }
      case star::Event::loop_row:
        if (!loop_open) {
          if (loop_refused) damaged_line(r);
          break;
        }
        // The texts are taken over, but for an unknown value (given()).
        r.words.resize(e.values.size());
        for (std::size_t i = 0; i < e.values.size(); ++i) {
          if (e.values[i].unknown()) r.words[i] = e.values[i].given();
          else r.words[i].swap(e.values[i].text);
        }
        data_row(r);
        break;
      case star::Event::item: {
        // Items belong to a frame: outside one (a frame whose "save_" line
        // is damaged) they are bad lines, so that no frame is read without
        // its end.
        if (r.frame_name.empty()) {
          damaged_line(r);
          break;
        }
        std::string cat, tag;
        if (!split_tag(e.name, cat, tag)) {
          if (r.strict) bad_line(r);
          else if (handled_frame(r.frame_cat)) unknown_tag(r, e.name);
          break;
        }
        r.item_tag = tag;
        r.item_value = e.value.given();
        // The frame's category is its first item's, or the value of its
        // sf_category where the tag's category is misspelled.
        if (r.frame_cat.empty()) {
          r.frame_cat = cat;
          if (tag == "sf_category" && !r.strict && r.item_value != cat && handled_frame(r.item_value))
            r.frame_cat = r.item_value;
          if (r.frame_cat == "nef_molecular_system") r.system_seen = true;
        }
        if (tag == "sf_category") {
          if (r.frame_cat.rfind("nef_", 0) == 0) ++r.nef_frames;
          skipping = excluded(r.frame_cat, take_t, skip_t);
          if (skipping) r.skipped.insert(r.frame_name);
          else ++r.frames_taken;
          if (!skipping && r.frame_cat == "nef_chemical_shift_list") r.shift_frames.insert(r.frame_name);
          // A molecular system left out builds no molecule.
          if (skipping && r.frame_cat == "nef_molecular_system") {
            r.system_seen = false;
            r.system_skipped = true;
          }
          if (cat != r.frame_cat && !r.strict) unknown_tag(r, e.name);
          if (r.item_value != r.frame_cat || (cat != r.frame_cat && r.strict)) bad_line(r);
          break;
        }
        if (cat != r.frame_cat) {
          if (r.strict) bad_line(r);
          else if (handled_frame(r.frame_cat)) unknown_tag(r, e.name);
          break;
        }
        if (tag == "sf_framecode" && r.item_value != r.frame_name) {
          if (r.strict) {
            bad_line(r);
            break;
          }
          // The frame is read under its name, which other frames use.
          if (r.mode < 2)
            wrnmsg("Frame " + strq(r.frame_name) + " has the frame code " + strq(r.item_value) +
                   ": it is read under its name.");
          r.item_value = r.frame_name;
        }
        if (handled_frame(r.frame_cat) && !known_tag(r.frame_cat, "", tag)) {
          unknown_tag(r, e.name);
          break;
        }
        frame_item(r);
        break;
      }
      case star::Event::end:
        break;
    }
  }
  const bool in_loop = loop_open;
  // A file without a data block is no NEF file (a file of another kind
  // read by mistake): it must not empty the lists in memory.
  if (!r.stop && !in_data) {
    errmsg("NEF file " + strq(file) + " holds no data block (no line \"data_...\").");
    r.stop = true;
    r.report = false;
  }
  // Nor is one whose data block holds no NEF frame (an NMR-STAR or mmCIF
  // file): it must not empty the lists in memory and keep the molecule.
  if (!r.stop && r.nef_frames == 0) {
    errmsg("NEF file " + strq(file) + " holds no NEF frame (no save frame of a category \"nef_...\").");
    r.stop = true;
    r.report = false;
  }
  // A take or skip that leaves out every frame (a mistyped category) reads
  // nothing: it must not empty the lists in memory either.
  if (!r.stop && r.frames_taken == 0 && (!take_t.empty() || !skip_t.empty())) {
    errmsg("No frame of NEF file " + strq(file) + " is read with " +
           (!take_t.empty() ? "take=" + strq(take_t) : "skip=" + strq(skip_t)) + ".");
    r.stop = true;
    r.report = false;
  }
  // The file must not end inside a frame.
  if (!r.stop && (!r.frame_name.empty() || in_loop)) {
    errmsg("Unexpected end of file in frame " + strq(r.frame_name) + ".");
    r.stop = true;
    r.report = false;
  }
  // Rows of one peak (consecutive, equal peak_id) form one peak.
  if (q::npeaks > 0) pikpoi();
  // A molecule read or built but not completed is dropped.
  if (r.seq_pending || r.seq_built) {
    r.residues.reset();
    delseq();
    q::nlink = 0;
    q::nlink0 = 0;
  }
  if (!r.stop) tie_late_shift_lists(r);
  if (!r.stop) finish_names(r);
  if (r.report) report(r, file);
  // As for a shift list read on its own: a shift given both for a pseudo
  // atom and for atoms that it stands for is reported, once per list of
  // the file (numbered as in the report), before the lists are shared out
  // to the peak lists.
  if (!r.stop && !haverr())
    for (int s = 1; s <= r.nshift; ++s) chkcsl(s, [](std::string_view t) { wrnmsg(t); });
  if (!r.stop) attach_shift_lists(r);
}

void read_nef(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& /*kind*/,
              const std::string& file, int mode) {
  // The options only by name: a word after the file name is no value of
  // take (which would read the sequence alone and drop every list).
  params(args, nargs, "* take=*= skip=*= linkers=@i=" + std::to_string(kNefLinkers) + " append");
  if (haverr()) return;
  if (nargs > 0) {
    errmsg("Illegal parameter " + strq(args(1).str()) +
           " of read nef: its options are take=, skip=, linkers= and unknown=.");
    return;
  }
  if (option("append")) {
    errmsg("append nef: a NEF file replaces every restraint, shift and peak list in memory and cannot be "
           "appended; read it with read nef.");
    return;
  }
  // A longer text would be cut silently, and with it the categories at its
  // end: refused before anything in memory changes.
  for (const char* name : {"take", "skip"}) {
    if (trimr(getpar(name)).size() > 200) {
      errmsg("Value of " + std::string(name) + "= of read nef too long (at most 200 characters).");
      return;
    }
  }
  const std::string take = fit(getpar("take"), 200);
  const std::string skip = fit(getpar("skip"), 200);
  const int linkers = iparam("linkers");
  if (linkers < 0) {
    errmsg("Negative number of linker residues.");
    return;
  }
  if (linkers > kNefMaxLinkers) {
    errmsg("Illegal number of linker residues " + intp(linkers) + " (at most " + intp(kNefMaxLinkers) + ").");
    return;
  }
  getnef(in, file, mode, take, skip, linkers);
  if (haverr()) return;
  putlin(2, "NMR exchange format file " + strq(file) + " read.");
}

}  // namespace quarn
