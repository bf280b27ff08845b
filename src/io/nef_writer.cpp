// Writer of NMR Exchange Format (NEF) files, format version 0.91.
//
// One data block "data_nef_file": meta data, molecular system, one frame
// per distinct chemical-shift list, one distance-restraint frame per
// restraint list, the dihedral-angle list, one RDC list per alignment
// tensor with an origin atom, and one spectrum frame per peak list with
// selected peaks.
// Frame items: tag from column 4, value from column 45 (meta data and
// molecular system) or 55 (all other frames). Missing values are ".".
//
// Choices:
// - The data option restricts the kinds written: meta data and the
//   molecular system are always written (the kinds "metadata", "quarndata"
//   and "sequence" are accepted and change nothing), the others (shifts,
//   upl, lol, aco, rdc, peaks) only when selected.
// - Every chemical-shift list is written (not only those of peak lists),
//   identical lists once. Frame codes are unique: a blank list or peak-list
//   name is replaced by the list number, a name used before gets "_" and
//   the list number appended, and blanks and characters outside printable
//   ASCII in names become "_".
// - Restraint ids are numbered by the writer, one for all rows of a
//   distance restraint, an angle OR group or an RDC group, a new one for
//   each restraint; the reader joins consecutive rows with equal ids.
// - Distance restraints: one frame per restraint list (the frames a NEF
//   file was read from, the files read), in store order. A lower limit
//   that follows its upper limit with the same atom pairs, weight and peak
//   (as the reader stores a row with both limits) is written in the upper
//   limit's rows, column lower_limit; another lower limit in a list of
//   upper limits has the upper limit "."; a list of lower limits alone has
//   no upper_limit column. The potential type says which bounds a list
//   holds (upper-bound, lower-bound, square-well, else undefined).
// - Peaks: the first entry's volume and height, "." for a volume that was
//   not given (and is still 0) or a height that the peak has not.
// - An alignment tensor without origin atom (its residue is not in the
//   molecule) is written with "." for its residue when it has restraints;
//   restraints of a tensor not yet defined (tensor 1 of an RDC file without
//   tensor lines) get a list with "." for magnitude and rhombicity.
// - A peak list without spectrum type or without written shift list gets
//   "." for its experiment type, axis codes or shift-list reference.
// - Atom names are NEF's (nefnam: HB%, HBx/HBy for pairs not assigned
//   stereospecifically, HB2/HB3 where they are), whatever the naming mode
//   of the other writers (pseudo); the meta data say so in the item
//   quarn_atom_names ("nef"), by which the reader tells these files from
//   those this program wrote before with its own names.
// - A spectrum read from a NEF file keeps what its frame said (experiment
//   classification and type, the columns of its dimension loop, its
//   transfers: quarndata::nefspc) as long as the list keeps its name,
//   dimensions and type; axis codes are isotopes (1H, 13C, 15N) also for
//   lists read from other formats. This program's spectrum type and the
//   type's dimension of each NEF dimension are items of its own
//   (quarn_spectrum_type, quarn_dimension).
// - The residue name is the first three characters of the program's name,
//   cut at the first character that is not a letter or digit (ALA+ gives
//   ALA, DA+ gives DA); the program's name is kept in the column
//   quarn_residue_name whenever the two differ, and a cis residue as "c"
//   followed by its name. A disulfide cysteine (CYSS) has the variant
//   "-HG" (the thiol proton removed).
// - Linker residues (molecule/linkers.h) are not in the molecular system:
//   the residues before and after them have the linking "end" and
//   "start", so that the reader puts them back into the chain break.
// - The RDC scale is written with at least six significant digits (G13.6),
//   so that the scale read back is the one used.
// - The unique identifier draws its ten digits from a generator of its own,
//   so the program's random-number sequence is not disturbed.
#include "io/nef_writer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/angle_restraint_writer.h"
#include "io/distance_writer.h"
#include "io/peak_list_writer.h"
#include "io/residue_ids.h"
#include "molecule/linkers.h"
#include "molecule/resnum.h"
#include "data/spectradata.h"
#include "data/spectrum_type.h"
#include "calc/descriptors.h"
#include "support/constants.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/conversion.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Gw.d of the weights and scales: the fixed form where it holds the d
// digits (ending in four blanks), else the exponent form with one digit
// before the point (100 as 1.00E+02), which keeps d + 1 digits where the
// 0.10E+03 form kept d (a weight 1234.5 read back as 1200).
std::string general(double v, int w, int d) {
  const std::string g = fmt_g(v, w, d);
  return g.size() >= 4 && g.compare(g.size() - 4, 4, "    ") == 0 ? g : fmt_es_lettered(v, w, d);
}

// Kinds of data, in the order of their names in the data option.
enum Kind { kMeta, kQuarn, kSequence, kShifts, kUpl, kLol, kAco, kRdc, kPeaks, kKinds };
const char* const kKindNames[kKinds] = {"metadata", "quarndata", "sequence", "shifts", "upl",
                                        "lol",      "aco",       "rdc",      "peaks"};

// A text as one STAR word: quoted where it holds blanks or would read as
// something else (a comment, a tag, a quoted word, a reserved word, the
// mark "?" of an unknown value), with the quote mark that it does not hold
// before a blank, as a text field where it holds both or a line end. "."
// stays the mark of a missing value, which an empty text becomes.
std::string star_word(std::string_view v) {
  if (v.empty()) return ".";
  auto lower = [&](std::size_t n) {
    std::string t(v.substr(0, std::min(n, v.size())));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const std::string head = lower(5);
  const bool blanks = std::any_of(v.begin(), v.end(), space);
  const bool special = std::string_view("#_$'\"[];").find(v.front()) != std::string_view::npos || v == "?" ||
                       head == "loop_" || head == "stop_" || head == "save_" || head == "data_" ||
                       lower(7) == "global_";
  if (!blanks && !special) return std::string(v);
  // A quote mark ends a quoted word where a blank follows it.
  const auto ends = [&](char mark) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      if (v[i] == mark && space(v[i + 1])) return true;
    }
    return false;
  };
  const bool lines = v.find('\n') != std::string_view::npos || v.find('\r') != std::string_view::npos;
  if (!lines && !ends('\'')) return "'" + std::string(v) + "'";
  if (!lines && !ends('"')) return "\"" + std::string(v) + "\"";
  return "\n;" + std::string(v) + "\n;\n";
}

// Line shapes.
std::string tag_line(std::string_view tag, std::string_view value, std::size_t column) {
  std::string s = "   " + std::string(tag);
  s = s.size() + 1 < column ? pad(s, column - 1) : s + ' ';
  return s + star_word(value);
}

class NefOut {
 public:
  explicit NefOut(std::ostream& out) : out_(out) {}
  void line(std::string_view s) { out_ << trimr(s) << '\n'; }
  void tag45(std::string_view tag, std::string_view value) { line(tag_line(tag, value, 45)); }
  void tag55(std::string_view tag, std::string_view value) { line(tag_line(tag, value, 55)); }
  // Opens save frame <category><suffix> with its category and frame code tags.
  void frame_start(std::string_view category, std::string_view suffix, std::size_t column) {
    const std::string cat(category), code = cat + std::string(suffix);
    line("save_" + code);
    line(tag_line("_" + cat + ".sf_category", cat, column));
    line(tag_line("_" + cat + ".sf_framecode", code, column));
  }
  void loop_start() {
    line("");
    line("   loop_");
  }
  void loop_tag(std::string_view tag) { line("      " + std::string(tag)); }
  void loop_end() { line("   stop_"); }

 private:
  std::ostream& out_;
};

// Rows of texts in columns as wide as their widest text (the first right-
// aligned in 6 columns), a blank between, each one STAR word.
void write_rows(NefOut& o, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<std::string>> words(rows.size());
  std::vector<std::size_t> width;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (width.size() < rows[r].size()) width.resize(rows[r].size(), 0);
    if (rows[r].empty()) continue;
    words[r].push_back(fmt_a(rows[r][0], 6));
    for (std::size_t c = 1; c < rows[r].size(); ++c) {
      words[r].push_back(star_word(rows[r][c]));
      // A text field stands on lines of its own and widens no column.
      if (words[r][c].find('\n') == std::string::npos) width[c] = std::max(width[c], words[r][c].size());
    }
  }
  for (const auto& row : words) {
    std::string line = row.empty() ? std::string() : row[0];
    for (std::size_t c = 1; c < row.size(); ++c)
      line += " " + (row[c].find('\n') == std::string::npos ? pad(row[c], width[c]) : row[c]);
    o.line(line);
  }
}

// Parses the data option into kind flags; false after an error.
bool data_kinds(std::string_view data, bool (&on)[kKinds]) {
  for (bool& b : on) b = true;
  const std::string_view v = trim(data);
  if (v.empty() || v == "all" || v == "*") return true;
  std::string text(v);
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  Array<Str<20>> words(1, 20);
  int n = 0;
  ssplit(text, words, n, 20);
  if (text[0] != '-') {
    for (bool& b : on) b = false;
  }
  for (int i = 1; i <= n; ++i) {
    std::string w(trimr(words(i).str()));
    const bool off = !w.empty() && w[0] == '-';
    if (off) w.erase(0, 1);
    const int k = w.empty() ? 0 : detail::icoman_scan(w, 20, kKinds, [](int i) -> std::string_view { return kKindNames[i - 1]; });
    if (k <= 0) {
      errmsg("Illegal NEF data type " + strq(w) + ".");
      return false;
    }
    on[k - 1] = !off;
  }
  return true;
}

// Creation date: local time with milliseconds and three further zeros.
std::string creation_date() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return fmt_i(tm.tm_year + 1900, 4) + "-" + fmt_i(tm.tm_mon + 1, 2, 2) + "-" + fmt_i(tm.tm_mday, 2, 2) + "T" +
         fmt_i(tm.tm_hour, 2, 2) + ":" + fmt_i(tm.tm_min, 2, 2) + ":" + fmt_i(tm.tm_sec, 2, 2) + "." +
         fmt_i(ms, 3, 3) + "000";
}

// Ten random digits from a generator of this writer's own.
std::string uuid_digits() {
  std::random_device device;
  std::mt19937 gen(device() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> digit(0, 9);
  std::string s;
  for (int i = 0; i < 10; ++i) s += static_cast<char>('0' + digit(gen));
  return s;
}

// Integer or real written without blanks.
std::string bare(const std::string& s) { return std::string(trim(s)); }

// The NEF names of the atoms, made once per file (putnef).
std::vector<std::string> nef_names;

// True when atom a belongs to a linker residue.
bool linker_atom(int a) { return a >= 1 && a <= q::na && linker_residue(q::iar(a)); }

// Atom reference: residue identifier, a blank and the NEF name.
std::string atom_ref(int a) {
  const std::string name = a >= 1 && static_cast<std::size_t>(a) < nef_names.size() ? nef_names[static_cast<std::size_t>(a)] : nefnam(a);
  return nefrid(q::iar(a)) + " " + (name.size() < 5 ? pad(name, 5) : name);
}

// Frame-code suffix from a name: blanks, control characters and bytes
// outside ASCII (which STAR readers refuse in a frame code) become "_", a
// blank name the list number, a name used before gets "_" and the number;
// the result is remembered in used.
std::string unique_name(std::string_view name, int list, std::set<std::string>& used) {
  std::string s(trim(name));
  for (char& c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 127) c = '_';
  }
  if (s.empty()) s = intstr(list);
  std::string base = s;
  for (int n = 1; used.count(s) != 0; ++n) s = base + "_" + intstr(list) + (n > 1 ? "_" + intstr(n) : "");
  used.insert(s);
  return s;
}

// ---- Meta data and molecular system ------------------------------------

void meta_data(NefOut& o, std::string_view version) {
  o.line("data_nef_file");
  o.line(" ");
  o.line("# NMR meta data");
  o.line("");
  const std::string date = creation_date();
  const std::string uuid = "QUARN-" + date + "-" + uuid_digits();
  o.frame_start("nef_nmr_meta_data", "", 45);
  o.tag45("_nef_nmr_meta_data.format_name", "nmr_exchange_format");
  o.tag45("_nef_nmr_meta_data.format_version", "0.91");
  o.tag45("_nef_nmr_meta_data.program_name", "QUARN");
  o.tag45("_nef_nmr_meta_data.program_version", trim(version));
  o.tag45("_nef_nmr_meta_data.creation_date", date);
  o.tag45("_nef_nmr_meta_data.uuid", uuid);
  // The atom names follow NEF's rules (the reader takes numbers for
  // stereospecific assignments only in files that say so).
  o.tag45("_nef_nmr_meta_data.quarn_atom_names", "nef");
  o.line("save_");
}

void molecular_system(NefOut& o) {
  o.line("");
  o.line("");
  o.line("# Molecular system");
  o.line("");
  o.frame_start("nef_molecular_system", "", 45);

  // Linker residues are left out (the reader puts them back into the chain
  // breaks); the residues on either side of them end and start a chain.
  const int nr = q::nr;
  std::vector<std::string> linking(static_cast<std::size_t>(nr) + 1, "."), variant = linking, own = linking;
  std::vector<int> written;
  for (int i = 1; i <= nr; ++i) {
    if (!linker_residue(i)) written.push_back(i);
  }
  bool has_link = false, has_var = false, has_cis = false, has_own = false;
  std::size_t wlink = 1, wvar = 1;
  for (std::size_t k = 0; k < written.size(); ++k) {
    const int i = written[k];
    const auto u = static_cast<std::size_t>(i);
    const int t = q::irlib(i);
    bool starts = q::ifirat(t) == 1, ends = q::lasat(t) == q::nat(t);
    if (k > 0 && written[k - 1] != i - 1) starts = true;
    if (k + 1 < written.size() && written[k + 1] != i + 1) ends = true;
    if (starts || ends) linking[u] = starts && ends ? "single" : starts ? "start" : "end";
    const std::string name(trimr(q::rnam(i).str()));
    if (name == "CYSS") variant[u] = "-HG";
    if (name != nef_residue_name(name)) own[u] = name;
    const bool cis = q::cis.allocated() && q::cis(i);
    if (cis) own[u] = "c" + name;
    has_link = has_link || linking[u] != ".";
    has_var = has_var || variant[u] != ".";
    has_cis = has_cis || cis;
    has_own = has_own || own[u] != ".";
    wlink = std::max(wlink, linking[u].size());
    wvar = std::max(wvar, variant[u].size());
  }
  o.loop_start();
  o.loop_tag("_nef_sequence.chain_code");
  o.loop_tag("_nef_sequence.sequence_code");
  o.loop_tag("_nef_sequence.residue_name");
  if (has_link) o.loop_tag("_nef_sequence.linking");
  if (has_var) o.loop_tag("_nef_sequence.residue_variant");
  if (has_cis) o.loop_tag("_nef_sequence.cis_peptide");
  if (has_own) o.loop_tag("_nef_sequence.quarn_residue_name");
  o.line("");
  for (const int i : written) {
    const auto u = static_cast<std::size_t>(i);
    std::string row = "    " + std::string(trimr(nefrid(i)));
    std::string sep = " ";
    auto add = [&](const std::string& v, std::size_t w) {
      row += sep + pad(v, w);
      sep = "  ";
    };
    if (has_link) add(linking[u], wlink);
    if (has_var) add(variant[u], wvar);
    if (has_cis) add(q::cis(i) ? "true" : ".", 4);
    if (has_own) add(own[u], own[u].size());
    o.line(row);
  }
  o.loop_end();

  // A link to an atom of a linker residue names a residue that the loop
  // above leaves out: the row could not be read back.
  std::vector<int> links;
  for (int k = 1; k <= q::nlink0; ++k) {
    const int a = q::ialink(1, k), b = q::ialink(2, k);
    if (linker_atom(a) || linker_atom(b)) {
      wrnmsg("@_Covalent link between " + strp(adescr(a)) + " and " + strp(adescr(b)) + " skipped.");
      continue;
    }
    links.push_back(k);
  }
  if (!links.empty()) {
    o.loop_start();
    for (const char* s : {"1", "2"}) {
      for (const char* c : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"})
        o.loop_tag(std::string("_nef_covalent_links.") + c + s);
    }
    o.line("");
    for (const int k : links) o.line("      " + atom_ref(q::ialink(1, k)) + "  " + atom_ref(q::ialink(2, k)));
    o.loop_end();
  }
  o.line("save_");
}

// ---- Chemical-shift lists ----------------------------------------------

int shift_lists() { return q::iprot.allocated() ? static_cast<int>(q::iprot.ubound(2)) : 0; }

bool shift_written(int a, int l) { return q::asel(a) && q::iprot(a, l) >= -999998 && q::shift(a, l) < 990.0; }

// Writes the shift lists; code(l) receives the frame-code suffix of the
// frame list l refers to (empty: none).
void shifts(NefOut& o, std::vector<std::string>& code, std::set<std::string>& used) {
  const int nl = shift_lists();
  code.assign(static_cast<std::size_t>(std::max(nl, q::npkl)) + 1, std::string());
  bool heading = false;
  for (int l = 1; l <= nl; ++l) {
    bool any = false;
    for (int a = 1; a <= q::na && !any; ++a) any = shift_written(a, l);
    if (!any) continue;
    int ref = l;
    for (int m = 1; m < l && ref == l; ++m) {
      if (code[static_cast<std::size_t>(m)].empty()) continue;
      if (same_shift_values(m, l)) ref = m;
    }
    if (ref != l) {
      code[static_cast<std::size_t>(l)] = code[static_cast<std::size_t>(ref)];
      continue;
    }
    if (!heading) {
      o.line("");
      o.line("");
      o.line("# Chemical shifts");
      heading = true;
    }
    const std::string name = unique_name(q::cslnam(l).str(), l, used);
    code[static_cast<std::size_t>(l)] = name;
    o.line("");
    o.frame_start("nef_chemical_shift_list", "_" + name, 55);
    bool numbers = false;
    for (int a = 1; a <= q::na && !numbers; ++a) numbers = shift_written(a, l) && q::iprot(a, l) != a;
    o.loop_start();
    for (const char* t : {"chain_code", "sequence_code", "residue_name", "atom_name", "value", "value_uncertainty"})
      o.loop_tag(std::string("_nef_chemical_shift.") + t);
    if (numbers) o.loop_tag("_nef_chemical_shift.quarn_shift_number");
    o.line("");
    for (int a = 1; a <= q::na; ++a) {
      if (!shift_written(a, l)) continue;
      std::string row = "    " + atom_ref(a) + spaced(fmt_fw(q::shift(a, l), 8, 3)) + spaced(fmt_fw(q::dshift(a, l), 8, 3));
      if (numbers) row += fmt_col(q::iprot(a, l), 8);
      o.line(row);
    }
    o.loop_end();
    o.line("save_");
  }
}

// ---- Restraint lists ---------------------------------------------------

// The lower-limit restraint that follows the upper-limit restraint f as its
// twin (the same atom pairs and selection, list, weight and peak: as the
// reader stores a row with both limits), else 0.
int lower_twin(int f) {
  const int n = q::indco(f);
  const int g = f + n;
  if (n < 1 || g > q::ndco || q::dco(f) < 0.0 || q::dco(g) >= 0.0 || q::indco(g) != n) return 0;
  if (q::weidco(g) != q::weidco(f) || q::idcpk(g) != q::idcpk(f) || q::idcl(g) != q::idcl(f)) return 0;
  for (int i = 0; i < n; ++i) {
    if (q::idcoa(1, f + i) != q::idcoa(1, g + i) || q::idcoa(2, f + i) != q::idcoa(2, g + i) ||
        q::dcosel(f + i) != q::dcosel(g + i))
      return 0;
  }
  return g;
}

// One frame per restraint list, its restraints in store order: upper
// limits with the lower limit of each twin in the lower_limit column, and
// the list's other lower limits with the upper limit "."; a list of lower
// limits alone has the lower_limit column only.
void distances(NefOut& o, const bool (&on)[kKinds]) {
  auto selected_row = [](int f) {
    for (int r = f; r < f + q::indco(f); ++r) {
      if (q::dcosel(r)) return true;
    }
    return false;
  };
  const std::size_t size = static_cast<std::size_t>(std::max(q::ndco, 0)) + 1;
  std::vector<int> twin(size, 0);
  std::vector<bool> in_twin(size, false);
  // A restraint with an atom of a linker residue (a metal or a tether that
  // the calculation holds by a dummy atom) names a residue that the
  // molecular system leaves out: its rows could not be read back.
  auto linker_row = [](int f) {
    for (int r = f; r < f + q::indco(f); ++r) {
      if (q::dcosel(r) && (linker_atom(q::idcoa(1, r)) || linker_atom(q::idcoa(2, r)))) return r;
    }
    return 0;
  };
  std::map<int, std::vector<int>> frames;  // restraints written, by list
  bool peaks = false;
  for (int f = 1; f <= q::ndco; ++f) {
    if (q::dcosel(f) && q::idcpk(f) >= 1) peaks = true;
    if (q::indco(f) <= 0 || !selected_row(f) || in_twin[static_cast<std::size_t>(f)]) continue;
    const bool upper = q::dco(f) >= 0.0;
    if (!on[upper ? kUpl : kLol]) continue;
    if (const int r = linker_row(f); r != 0) {
      wrnmsg(std::string(upper ? "@_Upper" : "@_Lower") + " distance limit between " + strp(adescr(q::idcoa(1, r))) +
             " and " + strp(adescr(q::idcoa(2, r))) + " skipped.");
      continue;
    }
    frames[q::idcl(f)].push_back(f);
    if (!upper || !on[kLol]) continue;
    const int g = lower_twin(f);
    if (g == 0) continue;
    twin[static_cast<std::size_t>(f)] = g;
    in_twin[static_cast<std::size_t>(g)] = true;
  }
  if (frames.empty()) return;
  o.line("");
  o.line("");
  o.line("# Distance restraints");
  int list = 0;
  for (const auto& [key, restraints] : frames) {
    int uppers = 0, lowers = 0, twins = 0;
    for (const int f : restraints) {
      if (q::dco(f) >= 0.0) ++uppers;
      else ++lowers;
      if (twin[static_cast<std::size_t>(f)] != 0) ++twins;
    }
    const bool upper_column = uppers > 0;
    const bool lower_column = lowers > 0 || twins > 0;
    std::string potential = "undefined";
    if (lowers == 0 && twins == 0) potential = "upper-bound-parabolic";
    else if (uppers == 0) potential = "lower-bound-parabolic";
    else if (lowers == 0 && twins == uppers) potential = "square-well-parabolic";
    const std::string n = intstr(++list);
    o.line("");
    o.frame_start("nef_distance_restraint_list", "_" + n, 55);
    o.tag55("_nef_distance_restraint_list.potential_type", potential);
    o.loop_start();
    for (const char* tag : {"index_id", "restraint_id", "restraint_combination_id", "chain_code_1",
                            "sequence_code_1", "residue_name_1", "atom_name_1", "chain_code_2", "sequence_code_2",
                            "residue_name_2", "atom_name_2", "weight"})
      o.loop_tag(std::string("_nef_distance_restraint.") + tag);
    if (lower_column) o.loop_tag("_nef_distance_restraint.lower_limit");
    if (upper_column) o.loop_tag("_nef_distance_restraint.upper_limit");
    if (peaks) o.loop_tag("_nef_distance_restraint.quarn_peak_id");
    o.line("");
    const std::string none = "       .";
    int c = 0, id = 0;
    for (const int f : restraints) {
      ++id;
      const bool upper = q::dco(f) >= 0.0;
      const int g = twin[static_cast<std::size_t>(f)];
      for (int r = f; r < f + q::indco(f); ++r) {
        if (!q::dcosel(r)) continue;
        std::string row = fmt_col(++c, 6) + fmt_col(id, 6) + " ." + " " + atom_ref(q::idcoa(1, r)) + " " +
                          atom_ref(q::idcoa(2, r)) + spaced(general(q::weidco(f), 9, 2));
        if (lower_column) row += !upper ? spaced(bound_field(-q::dco(f), 8)) : g != 0 ? spaced(bound_field(-q::dco(g), 8)) : none;
        if (upper_column) row += upper ? spaced(bound_field(q::dco(f), 8)) : none;
        if (peaks) row = std::string(trimr(row)) + (q::idcpk(f) != 0 ? fmt_col(q::idcpk(f), 7) : "      .");
        o.line(row);
      }
    }
    o.loop_end();
    o.line("save_");
  }
}

void dihedrals(NefOut& o) {
  if (q::naco <= 0) return;
  o.line("");
  o.line("");
  o.line("# Dihedral angle restraints");
  o.line("");
  o.frame_start("nef_dihedral_restraint_list", "_1", 55);
  o.tag55("_nef_dihedral_restraint_list.potential_type", "square-well-parabolic");
  o.loop_start();
  for (const char* t : {"index_id", "restraint_id", "restraint_combination_id"})
    o.loop_tag(std::string("_nef_dihedral_restraint.") + t);
  for (const char* j : {"1", "2", "3", "4"}) {
    for (const char* t : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"})
      o.loop_tag(std::string("_nef_dihedral_restraint.") + t + j);
  }
  for (const char* t : {"weight", "lower_limit", "upper_limit", "name"})
    o.loop_tag(std::string("_nef_dihedral_restraint.") + t);
  o.line("");
  int c = 0, id = 0;
  std::map<int, int> group_id;  // first restraint of a group -> its id
  for (int k = 1; k <= q::naco; ++k) {
    const int g = q::iacod(k);
    // An angle with an atom of a linker residue (the phi of the first
    // residue after a chain break) names a residue that the molecular
    // system leaves out: the row could not be read back.
    bool ok = true;
    for (int i = 1; i <= 4; ++i)
      ok = ok && q::ida(i, g) >= 1 && q::ida(i, g) <= q::na && !linker_residue(q::iar(q::ida(i, g)));
    if (!ok) {
      const int r = q::idr(g);
      wrnmsg("Restraint on " + strp(q::dnam(g).str()) + " of " + strp(q::rnam(r).str()) + " " +
             strp(q::rnum(r).str()) + " skipped.");
      continue;
    }
    const int first = q::inaco(k) < 0 ? k + q::inaco(k) : k;
    auto it = group_id.find(first);
    const int rid = it != group_id.end() ? it->second : (group_id[first] = ++id);
    double lo = q::aco(1, k), hi = q::aco(2, k);
    aconor(lo, hi);
    std::string row = fmt_col(++c, 6) + fmt_col(rid, 6) + (q::inaco(k) == 1 ? " ." : " 1");
    for (int i = 1; i <= 4; ++i) row += " " + atom_ref(q::ida(i, g));
    std::string lower = fmt_fw(lo * kDegree, 7, 1), upper = fmt_fw(hi * kDegree, 7, 1);
    widen_limits(lo * kDegree, hi * kDegree, lower, upper);
    row += spaced(general(q::weiaco(k), 9, 2)) + spaced(lower) + spaced(upper) + " " + std::string(trimr(q::dnam(g).str()));
    o.line(row);
  }
  o.loop_end();
  o.line("save_");
}

void rdcs(NefOut& o) {
  // A tensor is written when it has an origin atom or restraints; one
  // without origin (its residue is not in the molecule) gets "." for the
  // tensor residue, so that its restraints are kept.
  auto has_rows = [](int t) {
    for (int k = 1; k <= q::nrdc; ++k) {
      if (q::rdcsel(k) && q::irdct(k) == t) return true;
    }
    return false;
  };
  // Restraints may refer to tensor 1 before any tensor is defined.
  int ntensors = q::nrten;
  for (int k = 1; k <= q::nrdc; ++k) {
    if (q::rdcsel(k)) ntensors = std::max(ntensors, q::irdct(k));
  }
  auto origin_of = [](int t) { return t <= q::nrten ? q::irtena(4, t) : 0; };
  bool any = false;
  for (int t = 1; t <= ntensors; ++t) any = any || origin_of(t) >= 1 || has_rows(t);
  if (!any) return;
  o.line("");
  o.line("");
  o.line("# Residual dipolar couplings");
  for (int t = 1; t <= ntensors; ++t) {
    const int origin = origin_of(t);
    const bool rows = has_rows(t);
    if (origin < 1 && !rows) continue;
    const bool known = t <= q::nrten;
    const std::string m = intstr(known ? q::irten(t) : t);
    const int r = origin >= 1 ? q::iar(origin) : 0;
    Str<5> chain = ".", insertion;
    int number = 0;
    if (r >= 1) rsplit(q::rnum(r).str(), chain, number, insertion, 2);
    const std::string seq = r >= 1 ? intstr(number) + std::string(trimr(insertion.str())) : ".";
    o.line("");
    o.frame_start("nef_rdc_restraint_list", "_" + m, 55);
    o.tag55("_nef_rdc_restraint_list.potential_type", "parabolic");
    // A tensor whose magnitude and rhombicity are both 0 (what the reader
    // makes of ".") is written with "." again.
    const bool given = known && (q::rdcmag(t) != 0.0 || q::rdcrho(t) != 0.0);
    o.tag55("_nef_rdc_restraint_list.tensor_magnitude", given ? bare(fmt_fw(q::rdcmag(t), 11, 4)) : ".");
    o.tag55("_nef_rdc_restraint_list.tensor_rhombicity", given ? bare(fmt_fw(q::rdcrho(t), 11, 4)) : ".");
    o.tag55("_nef_rdc_restraint_list.tensor_chain_code", trimr(chain.str()));
    o.tag55("_nef_rdc_restraint_list.tensor_sequence_code", seq);
    o.tag55("_nef_rdc_restraint_list.tensor_residue_name", r >= 1 ? std::string(trimr(q::rnam(r).str())) : ".");
    if (rows) {
      o.loop_start();
      for (const char* s : {"index_id", "restraint_id", "restraint_combination_id", "chain_code_1", "sequence_code_1",
                            "residue_name_1", "atom_name_1", "chain_code_2", "sequence_code_2", "residue_name_2",
                            "atom_name_2", "weight", "target_value", "target_value_uncertainty", "scale"})
        o.loop_tag(std::string("_nef_rdc_restraint.") + s);
      o.line("");
      int c = 0, id = 0;
      std::map<int, int> group_id;
      for (int k = 1; k <= q::nrdc; ++k) {
        if (!q::rdcsel(k) || q::irdct(k) != t) continue;
        const int first = q::inrdc(k) < 0 ? k + q::inrdc(k) : k;
        auto it = group_id.find(first);
        const int rid = it != group_id.end() ? it->second : (group_id[first] = ++id);
        o.line(fmt_col(++c, 6) + fmt_col(rid, 9) + (q::inrdc(k) == 1 ? " ." : " 1") + " " + atom_ref(q::irdca(1, k)) +
               " " + atom_ref(q::irdca(2, k)) + spaced(general(q::weirdc(k), 9, 2)) + spaced(fmt_fw(q::rdc(k), 8, 3)) +
               spaced(fmt_fw(q::tolrdc(k), 8, 3)) + spaced(general(q::rdcsca(k), 13, 6)));
      }
      o.loop_end();
    }
    o.line("save_");
  }
}

// ---- Spectra and peaks -------------------------------------------------

// NEF's axis code of an element: its isotope.
std::string isotope(int element) {
  const std::string code = element_isotope(element);
  return code.empty() ? "." : code;
}

// True for an isotope as NEF's axis codes give it: a mass number and an
// element (1H, 13C, 15N, 19F).
bool isotope_code(std::string_view code) {
  std::size_t i = 0;
  while (i < code.size() && code[i] >= '0' && code[i] <= '9') ++i;
  return i > 0 && i < code.size() && std::isupper(static_cast<unsigned char>(code[i])) != 0 &&
         std::all_of(code.begin() + static_cast<std::ptrdiff_t>(i) + 1, code.end(),
                     [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
}

// NEF dimension k of list p holds column iperm(k, p).
int column_of(int p, int k) { return q::iperm(k, p) >= 1 && q::iperm(k, p) <= 8 ? q::iperm(k, p) : k; }

// The dimension loop: the columns that a NEF file gave (read), else the
// isotope of each dimension's element; this program's dimension names of
// the list's spectrum type.
void dimensions(NefOut& o, int p, int d, const q::NefSpectrum* read) {
  const int t = q::ipspec(p);
  using Field = std::string q::NefDimension::*;
  struct Column {
    const char* tag;
    Field field;
  };
  const Column optional[] = {{"spectrometer_frequency", &q::NefDimension::spectrometer_frequency},
                             {"spectral_width", &q::NefDimension::spectral_width},
                             {"value_first_point", &q::NefDimension::value_first_point},
                             {"folding", &q::NefDimension::folding},
                             {"absolute_peak_positions", &q::NefDimension::absolute_peak_positions},
                             {"is_acquisition", &q::NefDimension::is_acquisition}};
  // Rows of texts, one column after another.
  std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(d));
  std::vector<std::string> tags = {"dimension_id", "axis_unit", "axis_code"};
  for (int k = 1; k <= d; ++k) {
    const int j = column_of(p, k);
    const q::NefDimension* given = read != nullptr ? &read->dims[static_cast<std::size_t>(j - 1)] : nullptr;
    std::string unit = given != nullptr && !given->axis_unit.empty() ? given->axis_unit : "ppm";
    // The isotope the file gave (an earlier file of this program gave the
    // type's dimension names instead), else that of the dimension's element.
    std::string axis = given != nullptr && isotope_code(given->axis_code) ? given->axis_code : ".";
    if (axis == ".") {
      const int el = t >= 1 && j <= spectradata::spec(t).ndim ? spectrum_dimension_element(t, j) : q::ipel(j, p);
      axis = isotope(el);
    }
    rows[static_cast<std::size_t>(k - 1)] = {intstr(k), unit, axis};
  }
  for (const Column& c : optional) {
    bool any = false;
    for (int k = 1; k <= d && read != nullptr; ++k) any = any || !(read->dims[column_of(p, k) - 1].*c.field).empty();
    if (!any) continue;
    tags.emplace_back(c.tag);
    for (int k = 1; k <= d; ++k) {
      const std::string& v = read->dims[static_cast<std::size_t>(column_of(p, k) - 1)].*c.field;
      rows[static_cast<std::size_t>(k - 1)].push_back(v.empty() ? "." : v);
    }
  }
  if (t >= 1) {
    tags.emplace_back("quarn_dimension");
    for (int k = 1; k <= d; ++k) {
      const int j = column_of(p, k);
      const std::string n = j <= spectradata::spec(t).ndim ? std::string(trimr(spectradata::spec(t).dimnam(j).str())) : "";
      rows[static_cast<std::size_t>(k - 1)].push_back(n.empty() ? "." : n);
    }
  }
  o.loop_start();
  for (const std::string& tag : tags) o.loop_tag("_nef_spectrum_dimension." + tag);
  write_rows(o, rows);
  o.loop_end();
}

// The transfer loop of a list read from a NEF file.
void transfers(NefOut& o, int p, int d, const q::NefSpectrum& read) {
  auto dimension = [p, d](int column) {
    for (int k = 1; k <= d; ++k) {
      if (column_of(p, k) == column) return k;
    }
    return 0;
  };
  std::vector<std::vector<std::string>> rows;
  for (const q::NefTransferRow& t : read.transfers) {
    const int k1 = dimension(t.column1), k2 = dimension(t.column2);
    if (k1 < 1 || k2 < 1) continue;
    rows.push_back({intstr(k1), intstr(k2), t.type.empty() ? "." : t.type, t.indirect.empty() ? "." : t.indirect});
  }
  if (rows.empty()) return;
  o.loop_start();
  for (const char* tag : {"dimension_1", "dimension_2", "transfer_type", "is_indirect"})
    o.loop_tag(std::string("_nef_spectrum_dimension_transfer.") + tag);
  write_rows(o, rows);
  o.loop_end();
}

void spectra(NefOut& o, const std::vector<std::string>& code, std::set<std::string>& used) {
  bool any = false;
  for (int e = 1; e <= q::npeaks && !any; ++e) any = q::psel(e);
  if (!any) return;
  o.line("");
  o.line("");
  o.line("# Peaks");
  for (int p = 1; p <= q::npkl; ++p) {
    bool has = false, assigned = false, colour = false;
    const int d = q::ndim(p);
    for (int e = 1; e <= q::npeaks; ++e) {
      if (!q::psel(e) || q::ipkl(e) != p) continue;
      has = true;
      for (int k = 1; k <= d; ++k) assigned = assigned || q::ipa(k, e) >= 1;
      colour = colour || q::icolor(e) != 1;
    }
    if (!has) continue;
    const int t = q::ipspec(p);
    const std::string name = unique_name(q::pklnam(p).str(), p, used);
    const std::string& ref = code[static_cast<std::size_t>(p)];
    // What a NEF file said of the list, when it was read from one.
    const q::NefSpectrum* read = nullptr;
    if (q::nefspc.allocated() && q::nefspc.size() >= p && q::nefspc(p).ndim == d && q::nefspc(p).type == t &&
        q::nefspc(p).list == trimr(q::pklnam(p).str()))
      read = &q::nefspc(p);
    const std::string type = t >= 1 ? std::string(trimr(spectradata::spec(t).name.str())) : ".";
    o.line("");
    o.frame_start("nef_nmr_spectrum", "_" + name, 55);
    o.tag55("_nef_nmr_spectrum.num_dimensions", intstr(d));
    o.tag55("_nef_nmr_spectrum.chemical_shift_list", ref.empty() ? "." : "nef_chemical_shift_list_" + ref);
    if (read != nullptr && !read->classification.empty())
      o.tag55("_nef_nmr_spectrum.experiment_classification", read->classification);
    o.tag55("_nef_nmr_spectrum.experiment_type",
            read != nullptr && !read->experiment_type.empty() ? read->experiment_type : type);
    if (t >= 1) o.tag55("_nef_nmr_spectrum.quarn_spectrum_type", type);
    dimensions(o, p, d, read);
    if (read != nullptr && !read->transfers.empty()) transfers(o, p, d, *read);

    o.loop_start();
    for (const char* s : {"index_id", "peak_id", "volume", "height"}) o.loop_tag(std::string("_nef_peak.") + s);
    for (int k = 1; k <= d; ++k) o.loop_tag("_nef_peak.position_" + intstr(k));
    if (assigned) {
      for (int k = 1; k <= d; ++k) {
        for (const char* s : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"})
          o.loop_tag(std::string("_nef_peak.") + s + intstr(k));
      }
    }
    if (colour) o.loop_tag("_nef_peak.quarn_color");
    o.line("");
    int c = 0;
    int last_first = 0;  // first entry of the peak of the row before
    for (int e = 1; e <= q::npeaks; ++e) {
      if (!q::psel(e) || q::ipkl(e) != p) continue;
      const int f = q::inpk(e) < 0 ? e + q::inpk(e) : e;
      // Rows of one peak_id in a row are one peak: a second peak of that
      // number right after the first (after a sort) would be joined to it.
      if (last_first != 0 && f != last_first && q::npk(f) == q::npk(last_first)) {
        adjacent_peaks_error(p, q::npk(f), "a NEF");
        return;
      }
      last_first = f;
      // A volume or height that the peak does not have is ".".
      const std::string none = std::string(10, ' ') + ".";
      std::string row = fmt_col(++c, 7) + fmt_col(q::npk(f), 7) +
                        (q::novol(f) && q::vol(f) == 0.0 ? none : spaced(fmt_es_lettered(q::vol(f), 11, 3))) +
                        (q::height(f) == q::no_height ? none : spaced(fmt_es_lettered(q::height(f), 11, 3)));
      for (int k = 1; k <= d; ++k) row += spaced(fmt_fw(q::ppm(q::iperm(k, p), e), 9, 3));
      const std::size_t positions = row.size();
      if (assigned) {
        for (int k = 1; k <= d; ++k) {
          const int a = q::ipa(q::iperm(k, p), e);
          // A longer atom reference (a long sequence code) is written whole.
          const std::string ref = a < 1 ? ".    . .   ." : atom_ref(a);
          row = std::string(trimr(row)) + "  " + (ref.size() < 15 ? pad(ref, 15) : ref);
        }
      }
      if (colour) {
        const std::size_t at = assigned ? positions + 17 * static_cast<std::size_t>(d) : positions;
        row = std::string(trimr(row));
        if (row.size() < at) row = pad(row, at);
        row += fmt_col(q::icolor(e), 4);
      }
      o.line(row);
    }
    o.loop_end();
    o.line("save_");
  }
}

}  // namespace

std::string nef_residue_name(std::string_view name) {
  const std::string s(trimr(pdb_resnam(name)));
  return s.empty() || !std::isalnum(static_cast<unsigned char>(s[0])) ? "." : s;
}

std::string nefrid(int r) {
  if (r < 1) return ".  .      .";
  Str<5> chain, insertion;
  int number = 0;
  rsplit(q::rnum(r).str(), chain, number, insertion, 2);
  const std::string seq = intstr(number) + std::string(trimr(insertion.str()));
  const std::string name = pad(nef_residue_name(trimr(q::rnam(r).str())), 3);
  const std::string code = star_word(trimr(chain.str()));
  if (seq.size() <= 4) return code + " " + fmt_a(seq, 4) + " " + name;
  return pad(code, 5) + " " + pad(seq, 20) + " " + name;
}

void putnef(std::ostream& out, std::string_view data, std::string_view version, std::string_view file,
            std::string* report) {
  bool on[kKinds];
  if (!data_kinds(data, on)) return;
  NefOut o(out);
  nef_names.assign(1, std::string());
  for (int a = 1; a <= q::na; ++a) nef_names.push_back(nefnam(a));
  meta_data(o, version);
  molecular_system(o);
  std::vector<std::string> code;
  std::set<std::string> shift_codes, spectrum_codes;
  if (on[kShifts]) shifts(o, code, shift_codes);
  else code.assign(static_cast<std::size_t>(q::npkl) + 1, std::string());
  distances(o, on);
  if (on[kAco]) dihedrals(o);
  if (on[kRdc]) rdcs(o);
  if (on[kPeaks]) spectra(o, code, spectrum_codes);
  nef_names.clear();
  const std::string done = "NMR exchange format file " + strq(file) + " written.";
  if (report != nullptr) {
    *report = done;
  } else {
    putlin(2, done);
  }
}

}  // namespace quarn
