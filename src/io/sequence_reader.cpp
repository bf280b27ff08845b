#include "io/sequence_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "io/residue_ids.h"
#include "interpreter/results.h"
#include "io/coordinate_reader.h"
#include "io/read_command.h"
#include "io/star_syntax.h"
#include "molecule/build.h"
#include "molecule/linkers.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

using namespace quarndata;

// A line as the readers hold it: cut to 200 characters (unless whole),
// control characters as blanks, "#" and what follows as blanks. True when
// it held a "#".
bool hold(std::string& line, bool whole = false) {
  if (!whole && line.size() > 200) line.resize(cut_length(line, 200));
  blank_controls(line);
  const auto hash = line.find('#');
  if (hash != std::string::npos) line.replace(hash, std::string::npos, line.size() - hash, ' ');
  return hash != std::string::npos;
}

// Reads the next line as the readers hold it; hashed tells whether the
// line held a "#".
bool next_line(std::istream& in, std::string& line, int& count, bool* hashed = nullptr, bool whole = false) {
  if (!text_line(in, line)) return false;
  ++count;
  const bool hash = hold(line, whole);
  if (hashed != nullptr) *hashed = hash;
  return true;
}

// A line that breaks the rules: error with the line shown below it, and
// the sequence is dropped.
void line_error(int count, std::string_view line) {
  errmsg("Cannot read line " + intp(count) + ":@/" + strp(line));
  delseq();
}

// True when the word is the name of a library entry of any kind, or such a
// name with a "c" in front.
bool library_name(std::string_view word) {
  for (int k = 1; k <= naa; ++k) {
    const std::string_view n = trimr(aanam(k));
    if (trimr(word) == n) return true;
    if (word.size() > 1 && word[0] == 'c' && trimr(word.substr(1)) == n) return true;
  }
  return false;
}

// True when the word is exactly the name of a residue type of the library.
// Such a name may begin with a digit (modified nucleotides such as 5MC or
// 1MA), which otherwise marks a residue number: write seq writes these
// names, and read as numbers they renumbered the residue before and were
// lost.
bool residue_type_name(std::string_view word) {
  for (int k = 1; k <= naa; ++k) {
    if (trimr(aatyp(k)) == "RESID" && trimr(aanam(k)) == word) return true;
  }
  return false;
}

// Room for residue nr (with 500 more).
void grow_sequence() {
  salo(rnam, nr, 500);
  salo(rnum, nr, 500);
  lalo(cis, nr, 500);
}

// Cuts the sequence arrays to exactly nr residues.
void cut_sequence() {
  salo(rnam, nr, 0);
  salo(rnum, nr, 0);
  lalo(cis, nr, 0);
}

// Builds the molecule from the sequence just read; drops the sequence when
// the build fails.
bool build_sequence() {
  build();
  if (haverr()) {
    delseq();
    return false;
  }
  return true;
}

// True when the residue-number text has a number the program can hold;
// otherwise the error (line_error follows).
bool number_fits(std::string_view text) {
  if (resnum_ok(text)) return true;
  errmsg("Illegal residue number " + strp(trimr(text)) + ".");
  return false;
}

// Default number of a residue after one numbered prev: the same chain
// part and insertion, the number one higher.
std::string next_number(std::string_view prev) {
  Str<5> chain, insert;
  int number = 0;
  rsplit(prev, chain, number, insert, 0);
  return std::string(trimr(chain)) + intstr(number + 1) + std::string(trimr(insert));
}

}  // namespace

namespace {

// Consecutive residues of one chain whose numbers do not follow each other
// (52 to 52A to 53 do): a gap in the residues of the file.
void report_number_gaps() {
  Array<Str<5>> chains(1, std::max(nr, 1)), inserts(1, std::max(nr, 1));
  Array<int> numbers(1, std::max(nr, 1));
  bool anychain = false;
  msplit(chains, numbers, inserts, anychain);
  const auto text = [](int r) { return std::string(trimr(rnam(r).str())) + " " + std::string(trimr(rnum(r).str())); };
  for (int r = 1; r < nr; ++r) {
    if (!(chains(r) == chains(r + 1))) continue;
    const int step = numbers(r + 1) - numbers(r);
    if (step == 1 || (step == 0 && !(inserts(r + 1) == inserts(r)))) continue;
    wrnmsg("Gap in the residue numbers between " + text(r) + " and " + text(r + 1) + ".");
  }
}

// Consecutive residues of two chains (both numbers with a chain part) that
// the library entries bond to each other (the first has overlap atoms of a
// following residue) because no
// linker residue stands between them: the chains of a sequence file are
// joined as written, so a multimer written without its linkers would be
// calculated as one chain.
void report_joined_chains() {
  Array<Str<5>> chains(1, std::max(nr, 1)), inserts(1, std::max(nr, 1));
  Array<int> numbers(1, std::max(nr, 1));
  bool anychain = false;
  msplit(chains, numbers, inserts, anychain);
  if (!anychain) return;
  const auto text = [](int r) { return std::string(trimr(rnam(r).str())) + " " + std::string(trimr(rnum(r).str())); };
  for (int r = 1; r < nr; ++r) {
    if (chains(r).blank() || chains(r + 1).blank() || chains(r) == chains(r + 1)) continue;
    if (linker_residue(r) || linker_residue(r + 1)) continue;
    const int t = irlib(r);
    if (lasat(t) == nat(t)) continue;
    wrnmsg("No linker residues between " + text(r) + " and " + text(r + 1) + ": chains " +
           std::string(trimr(chains(r).str())) + " and " + std::string(trimr(chains(r + 1).str())) + " are bonded.");
  }
}

}  // namespace

void delseq() {
  nr = 0;
  na = 0;
  nd = 0;
  if (rnum.allocated()) rnum.deallocate();
  if (rnam.allocated()) rnam.deallocate();
  if (cis.allocated()) cis.deallocate();
}

void getseq(std::istream& in, int mode) {
  nr = 0;
  nlink = 0;
  bool linked = false;
  std::string line;
  int count = 0;
  // A sequence line is read whole, with all its words, so that a line of
  // many residues keeps those beyond a fixed width or word count and no
  // name is cut (a cut name could read as another residue).
  Array<Str<20>> words(1, 100);
  std::unordered_set<std::string> earlier;  // numbers of residues 1..settled
  int settled = 0;
  bool skipped = false;  // the last residue name was skipped (mode 1, 2)
  while (next_line(in, line, count, nullptr, true)) {
    int most = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (static_cast<unsigned char>(line[i]) > 32 && (i == 0 || static_cast<unsigned char>(line[i - 1]) <= 32))
        ++most;
    if (words.size() < most) words.allocate(1, most);
    int n = 0;
    ssplit(line, words, n, most);
    if (n == 0) continue;

    if (std::string_view(words(1)) == "link") {
      if (n != 5) return line_error(count, line);
      if (!linked) {
        cut_sequence();
        if (!build_sequence()) return;
        linked = true;
      }
      int atoms[2] = {0, 0};
      for (int pair = 0; pair < 2; ++pair) {
        const Str<5> atom(words(2 + 2 * pair));
        // The residue number in full, as the writer gives it: cut to its
        // first 5 characters, A1234B named residue A1234.
        const std::string_view word = trimr(words(3 + 2 * pair));
        const Str<10> number(word);
        int r = 0;
        for (int i = 1; i <= nr && r == 0 && word.size() <= 10; ++i) {
          if (pad(rnum(i), 10) == pad(number, 10)) r = i;
        }
        if (r == 0) return line_error(count, line);
        for (int a = ifira(r); a < ifira(r + 1) && atoms[pair] == 0; ++a) {
          if (pad(anam(a), 5) == pad(atom, 5)) atoms[pair] = a;
        }
        if (atoms[pair] == 0) return line_error(count, line);
      }
      ++nlink;
      ialo2(ialink, 2, nlink, 0, 0);
      ialink(1, nlink) = atoms[0];
      ialink(2, nlink) = atoms[1];
      continue;
    }

    for (int w = 1; w <= n; ++w) {
      const std::string_view word = trimr(words(w));
      if (word == "link") return line_error(count, line);
      const bool number = (std::string_view("0123456789+-:").find(word[0]) != std::string_view::npos &&
                           !(word[0] != ':' && residue_type_name(word))) ||
                          (w == 2 && !library_name(word));
      if (number) {
        // The number of a residue skipped for its unknown name goes with
        // it and does not renumber the residue before (ALA 1 XYZ 2 keeps
        // ALA 1).
        if (skipped) continue;
        if (nr == 0 || linked) return line_error(count, line);
        const std::string_view text = word[0] == ':' ? word.substr(1) : word;
        if (!number_fits(text)) return line_error(count, line);
        rnum(nr) = text;
        // The numbers of the residues before this one are final: they are
        // looked up in a set, not compared one by one (which took seconds
        // for a file of 20 000 numbered residues).
        for (; settled < nr - 1; ++settled) earlier.insert(std::string(trimr(rnum(settled + 1).str())));
        if (earlier.count(std::string(trimr(rnum(nr).str()))) != 0) {
          errmsg("Duplicate residue number " + strp(rnum(nr)) + ".");
          return line_error(count, line);
        }
        continue;
      }
      if (linked) return line_error(count, line);
      ++nr;
      grow_sequence();
      const bool iscis = word.size() >= 2 && word[0] == 'c' && word[1] >= 'A' && word[1] <= 'Z';
      std::string name(sub(word, iscis ? 2 : 1, iscis ? 6 : 5));
      for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      rnam(nr) = name;
      cis(nr) = iscis;
      skipped = false;
      if (residue_type(name) != 0) {
        rnum(nr) = nr == 1 ? std::string("1") : next_number(rnum(nr - 1));
      } else if (mode == 0) {
        errmsg("Illegal residue name " + strq(name) + ".");
        return line_error(count, line);
      } else {
        if (mode == 1) wrnmsg("Illegal residue name " + strq(name) + ".");
        --nr;
        skipped = true;
      }
    }
  }
  cut_sequence();
  if (!linked && !build_sequence()) return;
  nlink0 = nlink;
  report_joined_chains();
}

namespace {

// Residue key of a coordinate record: the chain code (a PDB chain
// character, a whole mmCIF chain code) followed by the residue number as
// left-adjusted text and the insertion code, when there is one (52 and 52A
// are two residues).
std::string residue_key(std::string_view chain, long long number, char insertion = ' ') {
  std::string key = resid_text(chain, intstr(static_cast<int>(number)));
  if (insertion != ' ') key += insertion;
  return key;
}

bool in_keys(const std::vector<std::string>& keys, const std::string& key) {
  for (const std::string& k : keys) {
    if (k == key) return true;
  }
  return false;
}

// Reading state of extseq for the record formats (PDB, mmCIF).
struct Extract {
  std::string_view chains;
  int mode = 0;
  bool pdb = true;
  std::string chain0;  // the first chain met (empty: none yet)
  bool all_a = true;
  std::vector<std::string> cispep, ssbond;
  // Residues followed by a cis peptide bond: mmCIF rows that name only the
  // first residue of the bond (files without the pdbx_..._2 items).
  std::vector<std::string> cis_before;
  std::vector<std::string> chain;  // the chain of each residue
  // The atom names of each residue in the file (PDB records, mmCIF rows),
  // by which a terminal nucleotide finds its terminal form.
  std::vector<std::vector<std::string>> atoms;
  // Within a model (after a MODEL record, rows with a model number) the
  // first residue coming again is a second chain of its code, not the
  // next structure.
  bool in_model = false;
};

enum class Step { next, stop, error };

// Residue steps of one ATOM record: chain, selection, key, repetition and
// library check.
// The chain is a PDB chain character or a whole mmCIF chain code (AB,
// B2) of letters and digits.
Step add_residue(Extract& x, std::string_view chain, long long number, std::string_view rname, int count,
                 const std::string& line, char insertion = ' ', std::string_view atom = {}) {
  const auto alnum = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  if (chain.empty() || !std::all_of(chain.begin(), chain.end(), alnum)) {
    line_error(count, line);
    return Step::error;
  }
  if (x.chain0.empty()) x.chain0 = chain;
  const std::string_view sel = trimr(x.chains);
  if (sel == "first") {
    if (chain != x.chain0) return Step::stop;
  } else if (sel != "*" && sel != "all") {
    if (sel != chain) return Step::next;
  }
  // A key that the residue-number text cannot hold whole (a long mmCIF
  // chain code) would be cut and run into another residue's.
  const std::string key = residue_key(chain, number, insertion);
  if (key.size() > 10 || !number_fits(key)) {
    if (key.size() > 10) errmsg("Illegal residue number " + key + ".");
    line_error(count, line);
    return Step::error;
  }
  if (nr > 0) {
    if (txteq(rnum(nr), key)) {
      if (!atom.empty() && x.atoms.size() == static_cast<std::size_t>(nr)) x.atoms.back().emplace_back(atom);
      return Step::next;
    }
    if (txteq(rnum(1), key)) {
      if (!x.in_model) return Step::stop;
      errmsg(repeated_residue_message(key));
      line_error(count, line);
      return Step::error;
    }
  }
  const std::string name = fit(rname, 5);
  if (residue_type(name) == 0) {
    if (x.mode == 0) {
      errmsg("Illegal residue name " + strq(name) + ".");
      line_error(count, line);
      return Step::error;
    }
    if (x.mode == 1) wrnmsg("Illegal residue name " + strq(name) + ".");
    return Step::next;
  }
  ++nr;
  grow_sequence();
  rnum(nr) = key;
  rnam(nr) = name;
  cis(nr) = false;
  if (x.pdb) {
    if (in_keys(x.ssbond, key)) rnam(nr) = "CYSS";
  }
  cis(nr) = in_keys(x.cispep, key) || (nr > 1 && x.chain.size() + 1 == static_cast<std::size_t>(nr) &&
                                         x.chain.back() == chain && in_keys(x.cis_before, std::string(trimr(rnum(nr - 1).str()))));
  x.chain.emplace_back(chain);
  x.atoms.emplace_back();
  if (!atom.empty()) x.atoms.back().emplace_back(atom);
  if (chain != "A") x.all_a = false;
  return Step::next;
}

// True when library entry t has an atom of the name (overlap atoms not
// counted).
bool entry_has_atom(int t, std::string_view name) {
  const Str<5> wanted = fit(name, 5);
  for (int k = ifirat(t); k <= lasat(t); ++k) {
    if (atnam(k, t) == wanted) return true;
  }
  return false;
}

// Atoms of library entry t that the file does not give for a residue
// whose atoms it names; its hydrogens only count when the file gives one
// (overlap and pseudo atoms never).
int atoms_not_given(int t, const std::vector<std::string>& names, bool hydrogens) {
  int n = 0;
  for (int k = ifirat(t); k <= lasat(t); ++k) {
    const int el = iatel(iattyp(k, t));
    if (el < 1 || el >= 200 || (el == 1 && !hydrogens)) continue;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& a) { return fit(a, 5) == atnam(k, t); })) ++n;
  }
  return n;
}

// PDB records and the mmCIF files of other programs name a residue by its
// chemical component (DA for DA+ and DA-, G for G+, ALA for ALA+, ASP for
// ASPH-). A residue whose atoms in the file are not all atoms of the entry
// of that name takes a form that has them all, where the form can stand
// (terminal_places): the first residue of the molecule its 5'- or
// N-terminal form (name and "+": HO5', H1, H2, H3), the last one of a chain
// its 3'- or C-terminal form (name and "-": HO3', OXT), an amino
// acid the variant of its three letters that has its protons (ASPH with
// HD2, GLUH with HE2), each with the terminal mark the place asks for. Of
// several such forms the one with the fewest atoms the file does not give
// is taken, of equal ones the first in this order: the name, its variants.
// A residue whose atoms are all atoms of the entry of its name keeps that
// name (HIS for a HISD without HE2, CYS for a CYSS without SSBOND record),
// and so does an amino acid read with unknown=skip or warning, whose
// atoms that the entry lacks are passed over as asked.
// True for the nucleotides of the library.
bool nucleotide(const std::string& n) {
  static constexpr std::string_view names = " A C G U DA DC DG DT ";
  return names.find(" " + n + " ") != std::string_view::npos;
}

// The terminal forms a residue can take where it stands. A 5'- or
// N-terminal form has no atoms of a residue before it, so that no linker
// can join it: only the first residue of the molecule takes one. A
// 3'-terminal nucleotide has no phosphorus for the linker after it to join
// (the build refuses it): only the last residue of the molecule; a
// C-terminal amino acid may end any chain.
void terminal_places(const std::string& name, bool molecule_first, bool chain_last, bool molecule_last, bool& plus,
                     bool& minus) {
  plus = molecule_first;
  minus = chain_last && (molecule_last || !nucleotide(name));
}

void terminal_forms(const Extract& x) {
  if (x.atoms.size() != static_cast<std::size_t>(nr) || x.chain.size() != static_cast<std::size_t>(nr)) return;
  for (int i = 1; i <= nr; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const bool last = i == nr || x.chain[k] != x.chain[k + 1];
    const std::string name(trimr(rnam(i).str()));
    const int t = residue_type(name);
    if (t == 0 || (x.mode != 0 && !nucleotide(name))) continue;
    const std::vector<std::string>& names = x.atoms[k];
    const auto has_all = [&](int e) {
      return std::all_of(names.begin(), names.end(), [&](const std::string& a) { return entry_has_atom(e, a); });
    };
    if (has_all(t)) continue;
    std::vector<std::string> bases{name};
    if (name.size() == 3) {
      for (int e = 1; e <= naa; ++e) {
        const std::string v(trimr(aanam(e).str()));
        if (v.size() == 4 && v.compare(0, 3, name) == 0 && v[3] >= 'A' && v[3] <= 'Z' && residue_type(v) == e)
          bases.push_back(v);
      }
    }
    bool plus = false, minus = false;
    terminal_places(name, i == 1, last, i == nr, plus, minus);
    std::vector<std::string> forms;
    for (const std::string& b : bases) {
      if (b != name) forms.push_back(b);
      if (plus) forms.push_back(b + "+");
      if (minus) forms.push_back(b + "-");
    }
    const bool hydrogens = std::any_of(names.begin(), names.end(), [](const std::string& a) {
      const std::size_t p = a.find_first_not_of("0123456789");
      return p != std::string::npos && a[p] == 'H';
    });
    int best = 0, fewest = 0;
    std::string chosen;
    for (const std::string& f : forms) {
      const int v = f.size() <= 5 ? residue_type(f) : 0;
      if (v == 0 || !has_all(v)) continue;
      const int n = atoms_not_given(v, names, hydrogens);
      if (best == 0 || n < fewest) {
        best = v;
        fewest = n;
        chosen = f;
      }
    }
    if (best != 0) rnam(i) = fit(chosen, 5);
  }
}

// Integer of a fixed-column field.
bool field_int(std::string_view line, long from, long to, long long& v) {
  const auto r = read_i(sub(line, from, to));
  if (!r) return false;
  v = *r;
  return true;
}

// One PDB record.
Step pdb_record(Extract& x, bool hetatm, int count, const std::string& line) {
  const std::string rec = pad(sub(line, 1, 6), 6);
  // The one-character chain of a PDB record ("A" when blank).
  auto chain_at = [&](long col) {
    const char c = chr(line, static_cast<std::size_t>(col));
    return std::string(1, c == ' ' ? 'A' : c);
  };
  if (rec == "ENDMDL") return Step::stop;
  if (rec == "MODEL ") x.in_model = true;
  if (rec == "CISPEP") {
    long long number = 0, model = 0;
    if (!field_int(line, 31, 35, number) || !field_int(line, 43, 46, model)) {
      line_error(count, line);
      return Step::error;
    }
    if (model <= 1) x.cispep.push_back(residue_key(chain_at(30), number, chr(line, 36)));
    return Step::next;
  }
  if (rec == "SSBOND") {
    long long n1 = 0, n2 = 0;
    if (!field_int(line, 17, 21, n1) || !field_int(line, 31, 35, n2)) {
      line_error(count, line);
      return Step::error;
    }
    x.ssbond.push_back(residue_key(chain_at(16), n1, chr(line, 22)));
    x.ssbond.push_back(residue_key(chain_at(30), n2, chr(line, 36)));
    return Step::next;
  }
  if (rec == "ATOM  " || (hetatm && rec == "HETATM")) {
    long long number = 0;
    if (!field_int(line, 23, 26, number)) {
      line_error(count, line);
      return Step::error;
    }
    if (const std::string chain = pdb_long_chain(line); !chain.empty()) {
      errmsg(long_chain_message(chain));
      line_error(count, line);
      return Step::error;
    }
    return add_residue(x, chain_at(22), number, trim(sub(line, 18, 21)), count, line, chr(line, 27),
                       pdb_atom_name(sub(line, 13, 16)));
  }
  return Step::next;
}

// Integer word of an mmCIF row (at most 10 digits).
bool word_int(const std::string& w, long long& v) {
  if (w.size() > 11) return false;
  const auto r = list_read_i(w);
  if (!r || *r > 2147483647LL || *r < -2147483647LL) return false;
  v = *r;
  return true;
}

// The residues of an mmCIF file: the rows of its atom_site loop, up to the
// end of the loop (or a row of another model), and the cis peptide bonds of
// a struct_mon_prot_cis loop before it. The syntax layer reads the file
// (rows by line); the loops are found by their tags, and a comment or blank
// line among the rows ends nothing (CIF allows them anywhere).
Step cif_records(std::istream& in, Extract& x, bool hetatm) {
  using namespace atom_site;
  star::Parser p(in, star::Options::by_line(star::Options::mmcif()));
  // The loop being read (struct_mon_prot_cis, atom_site or another); its
  // columns are taken at its first row.
  enum class Loop { other, cis, atoms } loop = Loop::other;
  bool first_row = false;
  Columns col{};
  constexpr std::string_view cis_items[] = {"pdbx_label_seq_id_2", "pdbx_label_asym_id_2", "pdbx_auth_seq_id_2",
                                            "pdbx_PDB_ins_code_2", "pdbx_auth_asym_id_2"};
  constexpr std::string_view cis_first_items[] = {"label_seq_id", "label_asym_id", "auth_seq_id", "pdbx_PDB_ins_code",
                                                  "auth_asym_id"};
  std::array<int, 5> cis_col{}, cis_first_col{};
  bool atom_rows = false;  // an atom row of the atom_site loop was read
  bool have_model = false;
  long long model0 = 0;
  std::vector<std::string> w;
  std::string line;
  for (;;) {
    star::Item& e = p.next();
    if (e.kind == star::Event::end) break;
    if (e.kind == star::Event::loop_start) {
      loop = Loop::other;
      first_row = true;
      continue;
    }
    if (e.kind == star::Event::loop_end) {
      if (loop == Loop::atoms && atom_rows) return Step::stop;
      loop = Loop::other;
      first_row = false;
      continue;
    }
    if (e.kind != star::Event::loop_row) continue;
    if (first_row) {
      first_row = false;
      if (star::loop_columns(p.tags(), "atom_site", items, col)) loop = Loop::atoms;
      else if (star::loop_columns(p.tags(), "struct_mon_prot_cis", cis_items, cis_col)) {
        loop = Loop::cis;
        star::loop_columns(p.tags(), "struct_mon_prot_cis", cis_first_items, cis_first_col);
      }
    }
    if (loop == Loop::other) continue;
    w.resize(e.values.size());
    for (std::size_t i = 0; i < w.size(); ++i) w[i].swap(e.values[i].text);
    const int count = e.line;
    line = e.text;
    hold(line);
    const int ncol = static_cast<int>(p.tags().size());
    if (loop == Loop::cis) {
      // A cis peptide bond before the second residue: that residue is
      // marked cis (as by CISPEP records). It is named as the atom rows
      // name it: author chain and number, else the label ones. A file
      // without the second residue's items (as some tools write it) names
      // the first residue, and the residue after it is marked.
      const bool first_only = cis_col[0] == 0 && cis_col[2] == 0 && (cis_first_col[0] > 0 || cis_first_col[2] > 0);
      const auto [cis_seq, cis_asym, cis_auth, cis_ins, cis_auth_asym] = first_only ? cis_first_col : cis_col;
      if ((cis_seq == 0 && cis_auth == 0) || static_cast<int>(w.size()) < std::max({ncol, cis_seq, cis_asym})) {
        line_error(count, line);
        return Step::error;
      }
      long long number = 0;
      std::string why;
      if (!cif_residue_number(w, cis_seq, cis_auth, number, why)) {
        line_error(count, line);
        return Step::error;
      }
      std::string chain = cif_chain(w, cis_asym, cis_auth_asym);
      if (chain.empty()) chain = "A";
      (first_only ? x.cis_before : x.cispep).push_back(residue_key(chain, number, cif_insertion(w, cis_auth, cis_ins)));
      continue;
    }
    // Without the group_PDB column every row of the atom_site loop is an
    // atom.
    if (col[group_PDB] > 0) {
      const std::string group = static_cast<int>(w.size()) >= col[group_PDB] ? w[col[group_PDB] - 1] : std::string();
      if (group != "ATOM" && !(hetatm && group == "HETATM")) continue;
    }
    atom_rows = true;
    // A row that does not read: the line, then the reason.
    const auto row_error = [&](const std::string& why) {
      line_error(count, line);
      errmsg(why);
      return Step::error;
    };
    if (col[label_comp_id] == 0 || col[label_seq_id] == 0)
      return row_error("The atom_site loop has no item " + tag(col[label_comp_id] == 0 ? label_comp_id : label_seq_id) +
                       ".");
    const int largest = std::max({col[label_comp_id], col[label_asym_id], col[label_seq_id], col[pdbx_PDB_model_num]});
    if (static_cast<int>(w.size()) < largest)
      return row_error("The row has " + plural(static_cast<int>(w.size()), "value") + " for " + intp(ncol) + " items.");
    long long number = 0, model = 1;
    std::string why;
    if (!cif_residue_number(w, col[label_seq_id], col[auth_seq_id], number, why)) return row_error(why);
    if (col[pdbx_PDB_model_num] > 0 && !word_int(w[col[pdbx_PDB_model_num] - 1], model))
      return row_error("The model number " + strq(w[col[pdbx_PDB_model_num] - 1]) +
                       " (pdbx_PDB_model_num) is not an integer.");
    if (!have_model) {
      have_model = true;
      model0 = model;
    } else if (model != model0) {
      return Step::stop;
    }
    // The author's chain, whole (AB, B2), else the label's; "A" when the
    // row names none.
    std::string chain = cif_chain(w, col[label_asym_id], col[auth_asym_id]);
    if (chain.empty()) chain = "A";
    // The insertion code of the author number (as the coordinate reader
    // takes it).
    const char insertion = cif_insertion(w, col[auth_seq_id], col[pdbx_PDB_ins_code]);
    // The author's residue name where it is given in full (HISD+, CYSS).
    std::string_view name = cif_value(w, col[auth_comp_id]);
    if (name.empty()) name = w[col[label_comp_id] - 1];
    const std::string_view atom = cif_value(w, col[label_atom_id]);
    x.in_model = col[pdbx_PDB_model_num] > 0;
    const Step s = add_residue(x, chain, number, name, count, line, insertion, atom);
    if (s != Step::next) return s;
  }
  if (in.bad()) {
    line_error(p.lines_read() + 1, "");
    return Step::error;
  }
  return Step::stop;
}

}  // namespace

std::string terminal_form(std::string_view name, bool molecule_first, bool chain_last, bool molecule_last,
                          const std::vector<std::string>& names) {
  const std::string base(trimr(name));
  const int t = residue_type(base);
  if (t == 0) return {};
  bool plus = false, minus = false;
  terminal_places(base, molecule_first, chain_last, molecule_last, plus, minus);
  std::vector<std::string> forms;
  if (plus) forms.push_back(base + "+");
  if (minus) forms.push_back(base + "-");
  for (const std::string& f : forms) {
    const int v = f.size() <= 5 ? residue_type(f) : 0;
    if (v == 0) continue;
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& a) { return entry_has_atom(v, a) && !entry_has_atom(t, a); }))
      return f;
  }
  return {};
}

void extseq(std::istream& in, int format, std::string_view chains, bool hetatm, int mode,
            LinkerCount* linkers) {
  if (format < 0 || format > 4) fatmsg("Illegal file format.");
  nr = 0;
  nlink = 0;
  Extract x;
  x.chains = chains;
  x.mode = mode;
  x.pdb = format == 2 || format == 3;
  x.all_a = format >= 2;
  std::string line;
  int count = 0;
  bool hashed = false;
  Array<Str<20>> words(1, 7);

  if (format == 4 && cif_records(in, x, hetatm) == Step::error) return;
  while (format != 4 && next_line(in, line, count, &hashed)) {
    if (format == 0) {
      if (count > 1 && hashed) break;
      int n = 0;
      ssplit(line, words, n, 2);
      if (n < 2) continue;
      const std::string_view w1 = words(1);
      bool numeric = false;
      for (std::size_t i = 0; i < 3 && i < w1.size(); ++i) {
        if (std::string_view("0123456789+-").find(w1[i]) != std::string_view::npos) numeric = true;
      }
      if (!numeric) continue;
      if (!number_fits(w1)) return line_error(count, line);
      ++nr;
      grow_sequence();
      rnum(nr) = w1;
      rnam(nr) = fit(words(2), 5);
      cis(nr) = false;
    } else if (format == 1) {
      if (count <= 3) continue;
      int n = 0;
      ssplit(line, words, n, 7);
      if (n < 7) continue;
      if (nr > 0) {
        if (txteq(rnum(nr), fit(words(3), 10))) continue;
        if (txteq(rnum(1), fit(words(3), 10))) break;
      }
      if (!number_fits(words(3))) return line_error(count, line);
      ++nr;
      grow_sequence();
      rnum(nr) = words(3);
      rnam(nr) = fit(words(4), 5);
      cis(nr) = false;
    } else if (format == 2 || format == 3) {
      const Step s = pdb_record(x, hetatm, count, line);
      if (s == Step::error) return;
      if (s == Step::stop) break;
    }
  }
  if (in.bad()) return line_error(count + 1, "");

  if (format >= 2) terminal_forms(x);
  cut_sequence();
  if (x.all_a) {
    for (int i = 1; i <= nr; ++i) rnum(i) = sub(rnum(i), 2, 10);
  } else if (static_cast<int>(x.chain.size()) == nr) {
    // Each chain of the file a chain of the molecule: linker residues
    // between them, as a NEF file of the same molecule gets them.
    std::vector<bool> starts;
    std::vector<std::string> prefixes;
    for (int i = 1; i <= nr; ++i) {
      const std::string& c = x.chain[static_cast<std::size_t>(i - 1)];
      starts.push_back(i > 1 && c != x.chain[static_cast<std::size_t>(i - 2)]);
      prefixes.push_back(resid_text(c, ""));
    }
    LinkerCount added;
    if (!insert_linkers(starts, prefixes, kChainLinkers, added)) return delseq();
    if (linkers != nullptr) *linkers = added;
  }
  if (!build_sequence()) return;
  nlink0 = nlink;
  report_number_gaps();
  std::string bonds;
  for (std::size_t i = 0; i + 1 < x.ssbond.size(); i += 2) {
    std::string a = x.ssbond[i], b = x.ssbond[i + 1];
    if (x.all_a) {
      a = a.substr(1);
      b = b.substr(1);
    }
    if (!bonds.empty()) bonds += ' ';
    bonds += std::string(trimr(a)) + "-" + std::string(trimr(b));
  }
  sresul("ssbonds", fit(bonds, 200));
}

}  // namespace quarn

namespace quarn {

void install_molecule_hooks() {
  molecule_hooks.build = &build;
  molecule_hooks.iniseq = &iniseq;
  molecule_hooks.delseq = &delseq;
}

namespace {
// The read command finds the molecule set-up once this unit is linked.
const bool hooks_installed = (install_molecule_hooks(), true);
}  // namespace

}  // namespace quarn
