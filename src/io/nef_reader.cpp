// NMR Exchange Format (NEF) files, format versions 0.91 to 1.1: a STAR
// data block of save frames, read line by line in one pass.
//
// Syntax accepted: one "data_" block; save frames opened by "save_<name>"
// and closed by "save_"; frame items "_category.tag value" on one line;
// loops "loop_", tag lines, one line per data row, "stop_". Single quotes
// group nothing: they are replaced by blanks. "#" starts a comment only at
// the start of a line. Multi-line values (";" blocks) are not accepted.
// Frames read: nef_nmr_meta_data, nef_molecular_system,
// nef_chemical_shift_list, and (nef_restraints.cpp) the distance,
// dihedral and RDC restraint lists and nef_nmr_spectrum; other frames are
// read and ignored. Program-specific tags carry the prefix "quarn_".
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
// - Lines and words are not cut, and a data row of a loop that is read
//   must have one word per tag; a row with more or fewer words (a quoted
//   text with blanks, a value continued on the next line) is a bad line.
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
// - A spectrum's chemical_shift_list that names no list read before is
//   reported with the name; one that take or skip left out is accepted.
// - The options are given by name only, and "append" is refused: a NEF
//   file replaces the restraint, shift and peak lists.
// - A shift above 900 ppm in magnitude is an unassigned entry (negative
//   entry number), as in the shift lists.
// - A shift list that follows a spectrum keeps the peak lists read before;
//   shift list s and peak list s share the per-list slot s. A list holds
//   the shifts of its own rows alone (a new slot starts as a copy of the
//   one before it, whose shifts are cleared), so that it reads back whole.
// - A reading that ends inside the molecular system, before the molecule
//   is completed, drops the half-built molecule.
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
#include "io/sequence_reader.h"
#include "molecule/build.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "data/pointers.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace nef {

namespace {

constexpr std::size_t kMaxWord = 100;

bool begins(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

void split_words(Reader& r) {
  r.words.clear();
  const std::string& s = r.line;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    r.words.emplace_back(s.substr(i, std::min(j - i, kMaxWord)));
    i = j;
  }
}

// Library entry of kind "RESID" named name; 0 when there is none.
int residue_type(std::string_view name) {
  for (int k = 1; k <= q::naa; ++k) {
    if (txteq(q::aanam(k), name) && txteq(q::aatyp(k), "RESID")) return k;
  }
  return 0;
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

int column(const Reader& r, std::string_view name) {
  int found = 0;
  const int n = static_cast<int>(r.tags.size());
  for (int i = 1; i <= n; ++i) {
    const std::string& t = r.tags[static_cast<std::size_t>(i - 1)];
    if (t == name) return i;
    if (begins(t, name)) {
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

void bad_line_at(Reader& r, int line_no, const std::string& line) {
  const int keep_no = r.line_no;
  std::string keep = std::move(r.line);
  r.line_no = line_no;
  r.line = line;
  bad_line(r);
  r.line_no = keep_no;
  r.line = std::move(keep);
}

void bad_line(Reader& r) {
  if (r.mode >= 2) return;
  // Values are registered only for a message that is printed.
  const std::string text = "Cannot read line " + intp(r.line_no) + " in frame " + strq(r.frame_name) + ":@/" +
                           strp(r.line);
  if (r.mode == 0) {
    errmsg(text);
    r.stop = true;
    r.report = false;
  } else {
    wrnmsg(text);
  }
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
}

void end_run(Reader& r) {
  add_lower_limit(r);
  r.in_run = false;
  r.run_first = 0;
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
  if (r.item_tag != "format_version") return;
  const std::string& v = r.item_value;
  if (v != "0.91" && v != "1.0" && v != "1.1") wrnmsg("Unsupported NEF format version " + strq(v) + ".");
}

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
  if (residue_type(name) == 0) return bad_line(r);
  std::string_view chain = word(r, r.col[0]);
  if (chain == ".") chain = {};
  const std::string number = resid_text(trimr(chain), trimr(word(r, r.col[1])));
  if (number.size() > 10) return bad_line(r);
  if (!resnum_ok(number)) {
    const std::string text = "Illegal residue number " + strp(number) + ".";
    if (r.mode == 0) errmsg(text);
    else if (r.mode == 1) wrnmsg(text);
    return bad_line(r);
  }
  // A number the loop gave before (the residues so far are the loop's).
  if (!r.seq_numbers.insert(std::string(trimr(number))).second) return bad_line(r);
  append_residue(name, number, cis);
  r.seq_chain.emplace_back(trimr(chain));
  const std::string_view linking = r.col[6] != 0 ? word(r, r.col[6]) : std::string_view();
  r.seq_linking.emplace_back(linking == "." ? std::string_view() : linking);
}

// True when every atom of the library residue named name is a dummy atom
// (a linker residue).
bool linker_type(const Str<5>& name) {
  const int t = residue_type(name.str());
  if (t == 0) return false;
  for (int k = q::ifirat(t); k <= q::lasat(t); ++k) {
    if (q::iatel(q::iattyp(k, t)) < 200) return false;
  }
  return true;
}

// True when the residue type is a nucleotide (its residue proper holds the
// sugar atom C1').
bool nucleotide_type(const Str<5>& name) {
  const int t = residue_type(name.str());
  if (t == 0) return false;
  for (int k = q::ifirat(t); k <= q::lasat(t); ++k) {
    if (txteq(q::atnaml(k, t), "C1'")) return true;
  }
  return false;
}

// Linker residue names for a break after residue "before" and ahead of
// residue "after": the amino-acid linker LL between amino acids, LN between
// nucleotides, and at a change of kind the last linker LNA (nucleotide to
// amino acid) or LAN (amino acid to nucleotide). Empty when the library
// lacks one of them.
std::vector<std::string> linker_names(const Str<5>& before, const Str<5>& after, int count) {
  const bool na1 = nucleotide_type(before);
  const bool na2 = nucleotide_type(after);
  std::vector<std::string> names(static_cast<std::size_t>(std::max(count, 0)), na1 ? "LN" : "LL");
  if (!names.empty() && na1 != na2) names.back() = na1 ? "LNA" : "LAN";
  for (const auto& n : names) {
    if (residue_type(n) == 0) return {};
  }
  return names;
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
  std::vector<Str<5>> names;
  std::vector<Str<10>> numbers;
  std::vector<bool> cis;
  // Residue numbers in use (the sequence's and the linkers' so far).
  std::set<std::string, std::less<>> used;
  for (int k = 1; k <= q::nr; ++k) used.emplace(trimr(q::rnum(k).str()));
  auto taken = [&](const std::string& text) { return used.count(trimr(text)) > 0; };
  for (int i = 1; i <= q::nr; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    if (chain_break(r, u) && !linker_type(q::rnam(i - 1)) && !linker_type(q::rnam(i))) {
      const std::vector<std::string> kinds = linker_names(q::rnam(i - 1), q::rnam(i), r.linkers);
      if (kinds.empty()) {
        wrnmsg("Chains joined without linker residues between residues " + strp(q::rnum(i - 1)) + " and " +
               strp(q::rnum(i)) + ".");
      } else {
        // The highest residue number of the chain before the break.
        const std::string& chain = r.seq_chain[u - 1];
        int top = 0;
        for (int k = 1; k <= q::nr; ++k) {
          if (r.seq_chain[static_cast<std::size_t>(k - 1)] != chain) continue;
          Str<5> part, insertion;
          int number = 0;
          rsplit(q::rnum(k).str(), part, number, insertion, 0);
          top = std::max(top, number);
        }
        ++r.breaks;
        for (int n = 1; n <= r.linkers; ++n) {
          std::string text;
          do text = resid_text(chain, std::to_string(++top));
          while (taken(text));
          if (text.size() > 10 || !resnum_ok(text)) {
            errmsg("Illegal residue number " + strp(text) + ".");
            return;
          }
          names.emplace_back(kinds[static_cast<std::size_t>(n - 1)]);
          numbers.emplace_back(text);
          used.emplace(trimr(text));
          cis.push_back(false);
          ++r.linkers_added;
        }
      }
    }
    names.push_back(q::rnam(i));
    numbers.push_back(q::rnum(i));
    cis.push_back(q::cis(i));
  }
  const int n = static_cast<int>(names.size());
  if (n == q::nr) return;
  salo(q::rnam, n, 0);
  salo(q::rnum, n, 0);
  lalo(q::cis, n, 0);
  for (int i = 1; i <= n; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    q::rnam(i) = names[u];
    q::rnum(i) = numbers[u];
    q::cis(i) = cis[u];
  }
  q::nr = n;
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
    bad_line(r);
    return false;
  }
  r.seq_built = true;
  return true;
}

// Index of the entry of names 1..n (name(i)) that text abbreviates; 0 when
// none or several.
template <class Get>
int abbreviation(std::string_view text, int n, Get get) {
  const int k = detail::icoman_scan(text, 1000, n, get);
  return k > 0 ? k : 0;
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
  ianef(word(r, r.col[0]), word(r, r.col[1]), word(r, r.col[3]), r.mode);
  if (haverr()) return bad_line(r);
  int atoms[2] = {0, 0};
  int residues[2] = {0, 0};
  for (int p = 0; p < 2; ++p) {
    std::string_view chain = word(r, r.col[4 * p]);
    if (chain == ".") chain = {};
    const std::string text = resid_text(trimr(chain), trimr(word(r, r.col[4 * p + 1])));
    const int res = abbreviation(text, q::nr, [](int i) { return trimr(q::rnum(i)); });
    if (res == 0) return bad_line(r);
    const int first = q::ifira(res);
    const int a = abbreviation(word(r, r.col[4 * p + 3]), q::ifira(res + 1) - first,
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
  if (txteq(q::anam(atoms[0]), "SG") && txteq(q::anam(atoms[1]), "SG") && residues[0] != residues[1] &&
      txteq(q::rnam(residues[0]), "CYS") && txteq(q::rnam(residues[1]), "CYS") && residue_type("CYSS") != 0) {
    q::rnam(residues[0]) = "CYSS";
    q::rnam(residues[1]) = "CYSS";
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
    bad_line(r);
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
  if (q::na <= 0) return bad_line(r);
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
  }
  const int s = r.shift_list;
  const int a = ianef(word(r, r.col[0]), word(r, r.col[1]), word(r, r.col[3]), r.mode);
  if (a <= 0 || haverr()) return bad_line(r);
  double v = 0.0;
  if (!real_word(word(r, r.col[4]), v)) return bad_line(r);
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
  if (q::unassigned_shift(q::shift(a, s))) q::iprot(a, s) = -std::abs(q::iprot(a, s));
}

// ---- Dispatch ----------------------------------------------------------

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
  if (l == "nef_sequence") sequence_row(r);
  else if (l == "nef_covalent_links") links_row(r);
  else if (c == "nef_chemical_shift_list") shift_row(r);
  else if (c == "nef_distance_restraint_list") distance_row(r);
  else if (c == "nef_dihedral_restraint_list") dihedral_row(r);
  else if (c == "nef_rdc_restraint_list") rdc_row(r);
  else spectrum_row(r);
  r.first_row = false;
}

void loop_end(Reader& r) {
  if (r.frame_cat == "nef_molecular_system" && r.loop_cat == "nef_sequence" && !r.first_row) {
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
  if (r.frame_cat == "nef_molecular_system") molecular_system_end(r);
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
}

void report(const Reader& r, std::string_view file) {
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
    std::string kinds;
    if (lower > 0 && upper > 0) kinds = " (" + intp(upper) + " upper, " + intp(lower) + " lower limits)";
    putlin(3, "  Distance restraints   : " + intp(q::ndco) + kinds);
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

}  // namespace

}  // namespace nef

int ianef(std::string_view chain, std::string_view seq, std::string_view atom, int mode) {
  chain = trimr(chain);
  seq = trimr(seq);
  atom = trimr(atom);
  std::string text;
  if (chain == ".") {
    if (seq == "." && atom == ".") return 0;
    text = std::string(seq);
  } else {
    text = resid_text(chain, seq);
  }
  const int r = iresid(text, "*", mode);
  if (r < 1 || haverr()) return 0;
  return iatom(atom, r, mode);
}

namespace nef {
namespace {

// True when frames of the category are not read (options take and skip).
bool excluded(std::string_view cat, std::string_view take, std::string_view skip) {
  return take.empty() ? (!skip.empty() && skip.find(cat) != std::string_view::npos)
                      : take.find(cat) == std::string_view::npos;
}

// Residue texts (chain code and sequence code) of the tensor residues that
// the RDC frames name, from a first pass over the file; the stream is
// then set back to where it was. Nothing when it cannot be set back.
std::vector<std::string> tensor_residues(std::istream& in) {
  std::vector<std::string> found;
  const std::istream::pos_type start = in.tellg();
  if (start == std::istream::pos_type(-1)) return found;
  constexpr std::string_view kChain = "_nef_rdc_restraint_list.tensor_chain_code";
  constexpr std::string_view kSequence = "_nef_rdc_restraint_list.tensor_sequence_code";
  auto value = [](std::string_view line, std::string_view tag) {
    std::string v(trim(line.substr(tag.size())));
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  };
  std::string chain;
  std::string raw;
  while (std::getline(in, raw)) {
    for (char& ch : raw) {
      if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
    }
    const std::string_view line = trim(raw);
    if (begins(line, "save_")) {
      chain.clear();
    } else if (begins(line, kChain) && (line.size() == kChain.size() || line[kChain.size()] == ' ')) {
      chain = value(line, kChain);
      if (chain == ".") chain.clear();
    } else if (begins(line, kSequence) && (line.size() == kSequence.size() || line[kSequence.size()] == ' ')) {
      const std::string seq = value(line, kSequence);
      if (!seq.empty() && seq != ".") found.push_back(chain + seq);
    }
  }
  in.clear();
  in.seekg(start);
  if (!in) {
    in.clear();
    found.clear();
  }
  return found;
}

}  // namespace
}  // namespace nef

void getnef(std::istream& in, std::string_view file, int mode, std::string_view take, std::string_view skip,
            int linkers) {
  using namespace nef;
  Reader r;
  r.mode = mode;
  r.linkers = linkers;
  if (!excluded("nef_molecular_system", trimr(take), trimr(skip)) &&
      !excluded("nef_rdc_restraint_list", trimr(take), trimr(skip)))
    r.tensor_residues = tensor_residues(in);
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
  bool in_loop = false;
  bool loop_data = false;
  std::string raw;
  while (!r.stop && std::getline(in, raw)) {
    ++r.line_no;
    // Control characters, quotes and whole-line comments.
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
    r.line = std::string(trim(raw));
    if (r.line.empty()) continue;
    if (skipping) {
      if (begins(r.line, "save_")) {
        skipping = false;
        open_frame(r, "");
      }
      continue;
    }
    if (!in_data) {
      if (begins(r.line, "data_")) in_data = true;
      continue;
    }
    split_words(r);
    const std::string_view first = r.words.front();

    if (begins(r.line, "save_")) {
      if (in_loop) {
        bad_line(r);
        continue;
      }
      const std::string_view name = trim(std::string_view(r.line).substr(5));
      if (!name.empty()) {
        // A frame opened before the last one was closed: the line is bad,
        // and the open frame ends here.
        if (!r.frame_name.empty()) {
          bad_line(r);
          if (r.stop) continue;
          frame_end(r);
        }
        open_frame(r, name);
      } else {
        frame_end(r);
        open_frame(r, "");
      }
      continue;
    }
    if (first == "loop_") {
      // Loops do not nest: a "loop_" before the "stop_" of the loop open
      // is damage (read on, the rows after it belong to the open loop).
      if (r.frame_cat.empty() || in_loop) {
        bad_line(r);
        continue;
      }
      in_loop = true;
      loop_data = false;
      r.tags.clear();
      r.loop_cat.clear();
      r.first_row = true;
      r.columns_ok = false;
      end_run(r);
      continue;
    }
    if (first == "stop_") {
      if (r.frame_cat.empty() || !in_loop) {
        bad_line(r);
        continue;
      }
      in_loop = false;
      loop_data = false;
      end_run(r);
      loop_end(r);
      continue;
    }
    if (r.line[0] == '_') {
      // Items belong to a frame: outside one (a frame whose "save_" line is
      // damaged) they are bad lines, so that no frame is read without its
      // end.
      if (r.frame_name.empty()) {
        bad_line(r);
        continue;
      }
      if (loop_data) {
        bad_line(r);
        continue;
      }
      const std::size_t dot = r.line.find('.');
      const std::size_t blank = r.line.find(' ');
      if (dot == std::string::npos || dot == 1 || (blank != std::string::npos && blank < dot)) {
        bad_line(r);
        continue;
      }
      const std::string cat = r.line.substr(1, dot - 1);
      const std::string tag =
          r.line.substr(dot + 1, blank == std::string::npos ? std::string::npos : blank - dot - 1);
      if (tag.empty()) {
        bad_line(r);
        continue;
      }
      if (in_loop) {
        if (r.loop_cat.empty()) r.loop_cat = cat;
        if (cat != r.loop_cat) {
          bad_line(r);
          continue;
        }
        r.tags.push_back(tag.substr(0, kMaxWord));
        r.first_row = true;
        r.columns_ok = false;
        continue;
      }
      if (r.frame_cat.empty()) r.frame_cat = cat;
      if (cat != r.frame_cat) {
        bad_line(r);
        continue;
      }
      r.item_tag = tag;
      r.item_value = blank == std::string::npos ? std::string() : std::string(trim(r.line.substr(blank)));
      if (tag == "sf_category") {
        skipping = excluded(cat, take_t, skip_t);
        if (skipping) r.skipped.insert(r.frame_name);
        if (r.item_value != cat) bad_line(r);
        continue;
      }
      if (tag == "sf_framecode" && r.item_value != r.frame_name) {
        bad_line(r);
        continue;
      }
      frame_item(r);
      continue;
    }
    if (in_loop) {
      // Values without tags belong to no column.
      if (r.tags.empty()) {
        bad_line(r);
        continue;
      }
      loop_data = true;
      data_row(r);
      continue;
    }
    bad_line(r);
  }
  // A file without a data block is no NEF file (a file of another kind
  // read by mistake): it must not empty the lists in memory.
  if (!r.stop && !in_data) {
    errmsg("NEF file " + strq(file) + " holds no data block (no line \"data_...\").");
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
  if (r.report) report(r, file);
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
