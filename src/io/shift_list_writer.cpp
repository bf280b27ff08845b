// Writers of chemical-shift lists.
//
// XEASY: one line per entry, "(I6,2A,1X,A5,A4)": entry number, shift and
// deviation each right-justified in 8 columns (wider numbers with one
// leading blank), atom name, residue number right-justified in 4 columns.
// A longer residue number is written whole, an entry number of more than
// six digits whole after one blank, and a blank goes before a residue
// number when the atom name fills its field, so that the line reads back
// unchanged. Atoms
// with the entry number 0 (no entry) are left out, as in NMR-STAR.
//
// NMR-STAR: a "data_" line (STAR readers require one), optionally the
// sequence frames and the ambiguity-code comment, and the shift frame.
// Linker residues (molecule/linkers.h) are left out; the residues are
// numbered without them (2.1 and 3.0: through the molecule, one polymer).
// In 3.1 each chain (a new one after linker residues or where the chain
// part of the residue numbers changes) is an entity assembly of the
// assembly frame, chains of the same residue names one entity frame, and
// the rows give the chain's entity assembly, entity and place in the
// chain (Comp_index_ID) besides the author's chain and number. The 3.x
// frames carry Sf_framecode, Entry_ID (the name of the data block) and
// ID, the 3.1 rows Entry_ID and the list ID. A
// pseudo atom's entry is written for the atoms it stands for (a methyl
// pseudo atom in mode 2 under its own name); an atom's own valid entry is
// never overwritten. The saved atom selections AMB1 to AMB9 set the
// ambiguity codes of their atoms. A residue number, shift or deviation
// wider than its column is written whole after one blank, so that every
// row stays a list of separate values.
#include "io/shift_list_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "molecule/linkers.h"
#include "molecule/resnum.h"
#include "data/selectdata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kNoEntry = -999999;

// A residue name in five columns, or after one blank when it fills them
// (HISD+), so that the atom name after it stays a word of its own.
std::string name_field(std::string_view name) {
  const std::string_view t = trimr(name);
  return t.size() < 5 ? pad(t, 5) : std::string(t) + " ";
}

// A shift or deviation right-justified in w columns, a wider one whole
// after one blank (in exponent form beyond what 20 columns hold).
std::string shift_field(double v, int w) {
  const std::string fixed = fmt_f(v, 20, 3);
  return fixed[0] == '*' ? fmt_fw(v, w, 3) : sepstr(fixed, w);
}

// Row table of the NMR-STAR writer, one slot per atom.
struct Rows {
  Array<int> entry, code, from;  // from: the atom whose entry the slot holds
  Array<double> value, error;
  explicit Rows(int n) : entry(1, n), code(1, n), from(1, n), value(1, n), error(1, n) {
    entry.fill(0);
    code.fill(1);
    from.fill(0);
    value.fill(999.0);
    error.fill(0.0);
  }
  bool valid(int s) const { return entry(s) > 0 && value(s) <= 990.0; }
};

// Copies the entry of atom in list into slot with ambiguity code c.
void setshi(Rows& t, int slot, int atom, int list, int c) {
  if (q::iprot(atom, list) <= kNoEntry || t.valid(slot)) return;
  t.entry(slot) = q::iprot(atom, list);
  t.value(slot) = q::shift(atom, list);
  t.error(slot) = q::dshift(atom, list);
  t.code(slot) = c;
  t.from(slot) = atom;
}

bool methyl(int a) { return q::numpro(a) == 3 && q::iah(a) >= 1 && q::iael(q::iah(a)) == 6; }

// Residue number: right-justified in w columns, whole when longer, with a
// separating blank when needed.
std::string number_field(std::string_view rnum, int w) {
  const std::string_view n = trimr(rnum);
  if (static_cast<int>(n.size()) <= w) return fmt_a(n, w);
  return " " + std::string(n);
}

// The chains of the NMR-STAR file: the residues other than linker
// residues (molecule/linkers.h), a new chain after linker residues and
// where the chain part of the residue numbers changes. Each chain is an
// entity assembly; chains of the same residue names are one entity.
struct StarChains {
  std::vector<std::vector<int>> residues;  // per chain, in sequence order
  std::vector<int> entity;                 // per chain, from 1
  Array<int> chain, position, serial;      // per residue (0 for a linker):
                                           // chain, place in it, place in all
  StarChains() : chain(1, std::max(q::nr, 1)), position(1, std::max(q::nr, 1)), serial(1, std::max(q::nr, 1)) {
    chain.fill(0);
    position.fill(0);
    serial.fill(0);
    Str<5> part, insertion, before;
    int number = 0, count = 0;
    bool gap = true;
    for (int r = 1; r <= q::nr; ++r) {
      if (linker_residue(r)) {
        gap = true;
        continue;
      }
      rsplit(q::rnum(r).str(), part, number, insertion, 0);
      if (gap || !(part == before)) residues.emplace_back();
      gap = false;
      before = part;
      residues.back().push_back(r);
      chain(r) = static_cast<int>(residues.size());
      position(r) = static_cast<int>(residues.back().size());
      serial(r) = ++count;
    }
    int entities = 0;
    for (std::size_t k = 0; k < residues.size(); ++k) {
      int e = 0;
      for (std::size_t j = 0; j < k && e == 0; ++j) {
        if (residues[j].size() != residues[k].size()) continue;
        bool same = true;
        for (std::size_t m = 0; m < residues[k].size() && same; ++m)
          same = q::rnam(residues[j][m]) == q::rnam(residues[k][m]);
        if (same) e = entity[j];
      }
      entity.push_back(e == 0 ? ++entities : e);
    }
  }
  int entities() const { return entity.empty() ? 0 : *std::max_element(entity.begin(), entity.end()); }
};

// The entry the data block names (its Entry_ID).
constexpr const char* kEntry = "assigned_chemical_shifts";

void one_letter_lines(std::ostream& out, const std::vector<int>& residues) {
  std::string line;
  for (std::size_t k = 0; k < residues.size(); ++k) {
    line += rcode(q::rnam(residues[k]).str());
    if (line.size() == 20 || k + 1 == residues.size()) {
      out << line << '\n';
      line.clear();
    }
  }
}

// Residue rows of the sequence: place, author number and name; in 3.1
// (entity given) the number within the chain, then the entry and entity.
void residue_lines(std::ostream& out, const std::vector<int>& residues, int entity = 0) {
  int k = 0;
  for (const int r : residues) {
    std::string author(trimr(q::rnum(r).str()));
    if (entity > 0) {
      Str<5> chain, insertion;
      int number = 0;
      rsplit(q::rnum(r).str(), chain, number, insertion, 0);
      author = intstr(number) + std::string(trimr(insertion.str()));
    }
    std::string row = fmt_col(++k, 5) + sepstr(author, 5) + "   " + std::string(trimr(sub(q::rnam(r).str(), 1, 4)));
    if (entity > 0) row += std::string(" ") + kEntry + " " + std::to_string(entity);
    out << row << '\n';
  }
}

void sequence_frame(std::ostream& out, bool v31, const StarChains& c) {
  if (!v31) {
    std::vector<int> all;
    for (const auto& chain : c.residues) all.insert(all.end(), chain.begin(), chain.end());
    out << " \nsave_polymer\n   _Saveframe_category               monomeric_polymer\n";
    out << " \n        ##############################\n        #  Polymer residue sequence  #\n"
           "        ##############################\n \n";
    out << "\n   _Residue_count                             " << fmt_col(static_cast<int>(all.size()), 5) << '\n';
    out << "   _Mol_residue_sequence\n;\n";
    one_letter_lines(out, all);
    out << ";\n\n   loop_\n      _Residue_seq_code\n      _Residue_author_seq_code\n      _Residue_label\n \n";
    residue_lines(out, all);
    out << "   stop_\nsave_\n";
    return;
  }
  // The assembly: one entity assembly per chain.
  out << " \n    ####################################\n    #  Biological polymers and ligands #\n"
         "    ####################################\n \n";
  out << "save_assembly\n   _Assembly.Sf_category                     assembly\n"
         "   _Assembly.Sf_framecode                    assembly\n"
         "   _Assembly.Entry_ID                        " << kEntry << "\n"
         "   _Assembly.ID                              1\n\n   loop_\n      _Entity_assembly.ID\n"
         "      _Entity_assembly.Entity_assembly_name\n      _Entity_assembly.Entity_ID\n"
         "      _Entity_assembly.Asym_ID\n"
         "      _Entity_assembly.Entry_ID\n      _Entity_assembly.Assembly_ID\n \n";
  for (std::size_t k = 0; k < c.residues.size(); ++k) {
    Str<5> chain, insertion;
    int number = 0;
    rsplit(q::rnum(c.residues[k].front()).str(), chain, number, insertion, 2);
    // The whole chain code (AB, B2), as the readers look residues up.
    const std::string asym(trimr(chain.str()));
    const std::string e = std::to_string(c.entity[k]);
    out << fmt_i(static_cast<int>(k) + 1, 5) << " chain_" << std::to_string(k + 1) << " " << e << " " << asym << " "
        << kEntry << " 1\n";
  }
  out << "   stop_\nsave_\n";
  for (int e = 1; e <= c.entities(); ++e) {
    const auto first = std::find(c.entity.begin(), c.entity.end(), e);
    const std::vector<int>& residues = c.residues[static_cast<std::size_t>(first - c.entity.begin())];
    const std::string id = fmt_i(e, 0);
    out << " \nsave_entity_" << id << "\n   _Entity.Sf_category                       entity\n"
        << "   _Entity.Sf_framecode                      entity_" << id << "\n"
        << "   _Entity.Entry_ID                          " << kEntry << "\n"
        << "   _Entity.ID                                " << id << "\n"
        << "   _Entity.Polymer_seq_one_letter_code\n;\n";
    one_letter_lines(out, residues);
    out << ";\n\n   loop_\n      _Entity_comp_index.ID\n      _Entity_comp_index.Auth_seq_ID\n"
           "      _Entity_comp_index.Comp_ID\n      _Entity_comp_index.Entry_ID\n"
           "      _Entity_comp_index.Entity_ID\n \n";
    residue_lines(out, residues, e);
    out << "   stop_\nsave_\n";
  }
}

void ambiguity_comment(std::ostream& out) {
  static const char* const lines[] = {
      "###################################################################",
      "#       Chemical Shift Ambiguity Index Value Definitions          #",
      "#                                                                 #",
      "# The values other than 1 are used for those atoms with different #",
      "# chemical shifts that cannot be assigned to stereospecific atoms #",
      "# or to specific residues or chains.                              #",
      "#                                                                 #",
      "#   Index Value            Definition                             #",
      "#                                                                 #",
      "#      1             Unique (including isolated methyl protons,   #",
      "#                         geminal atoms, and geminal methyl       #",
      "#                         groups with identical chemical shifts)  #",
      "#                         (e.g. ILE HD11, HD12, HD13 protons)     #",
      "#      2             Ambiguity of geminal atoms or geminal methyl #",
      "#                         proton groups (e.g. ASP HB2 and HB3     #",
      "#                         protons, LEU CD1 and CD2 carbons, or    #",
      "#                         LEU HD11, HD12, HD13 and HD21, HD22,    #",
      "#                         HD23 methyl protons)                    #",
      "#      3             Aromatic atoms on opposite sides of          #",
      "#                         symmetrical rings (e.g. TYR HE1 and HE2 #",
      "#                         protons)                                #",
      "#      4             Intraresidue ambiguities (e.g. LYS HG and    #",
      "#                         HD protons or TRP HZ2 and HZ3 protons)  #",
      "#      5             Interresidue ambiguities (LYS 12 vs. LYS 27) #",
      "#      6             Intermolecular ambiguities (e.g. ASP 31 CA   #",
      "#                         in monomer 1 and ASP 31 CA in monomer 2 #",
      "#                         of an asymmetrical homodimer, duplex    #",
      "#                         DNA assignments, or other assignments   #",
      "#                         that may apply to atoms in one or more  #",
      "#                         molecule in the molecular assembly)     #",
      "#      9             Ambiguous, specific ambiguity not defined    #",
      "#                                                                 #",
      "###################################################################"};
  out << " \n     ###################################\n     #  Assigned chemical shift lists  #\n"
         "     ###################################\n \n";
  for (const char* l : lines) out << l << '\n';
}

void shift_head(std::ostream& out, const std::string& v) {
  static const char* const tags21[] = {"_Atom_shift_assign_ID", "_Residue_author_seq_code", "_Residue_seq_code",
                                       "_Residue_label",        "_Atom_name",               "_Atom_type",
                                       "_Chem_shift_value",     "_Chem_shift_value_error",  "_Chem_shift_ambiguity_type"};
  static const char* const tags30[] = {"ID",      "Auth_seq_ID", "Seq_ID",  "Comp_ID",       "Atom_ID",
                                       "Atom_type", "Val",       "Val_err", "Ambiguity_code"};
  static const char* const tags31[] = {"ID",          "Entity_assembly_ID", "Entity_ID",    "Comp_index_ID",
                                       "Comp_ID",     "Atom_ID",            "Atom_type",    "Atom_isotope_number",
                                       "Val",         "Val_err",            "Ambiguity_code", "Auth_asym_ID",
                                       "Auth_seq_ID", "Auth_comp_ID",       "Auth_atom_ID", "Entry_ID",
                                       "Assigned_chem_shift_list_ID"};
  if (v == "2.1" || v == "2.1.1") {
    out << " \nsave_shift_set_1\n   _Saveframe_category              assigned_chemical_shifts\n \n  loop_\n";
    for (const char* t : tags21) out << "     " << t << '\n';
  } else {
    out << " \nsave_assigned_chem_shift_list_1\n"
           "       _Assigned_chem_shift_list.Sf_category                  assigned_chemical_shifts\n"
           "       _Assigned_chem_shift_list.Sf_framecode                 assigned_chem_shift_list_1\n"
           "       _Assigned_chem_shift_list.Entry_ID                     " << kEntry << "\n"
           "       _Assigned_chem_shift_list.ID                           1\n \n  loop_\n";
    if (v == "3.0") {
      for (const char* t : tags30) out << "     _Atom_chem_shift." << t << '\n';
    } else {
      for (const char* t : tags31) out << "     _Atom_chem_shift." << t << '\n';
    }
  }
  out << " \n";
}

int isotope(int e) {
  switch (e) {
    case 1: return 1;
    case 6: return 13;
    case 7: return 15;
    case 9: return 19;
    case 15: return 31;
    case 48: return 113;
    default: return 0;
  }
}

void nmrstar(std::ostream& out, int list, int mode, const std::string& v, int& count) {
  out << "data_" << kEntry << "\n";
  const StarChains chains;
  if (mode == 3) {
    sequence_frame(out, v == "3.1", chains);
    ambiguity_comment(out);
  }
  shift_head(out, v);
  Rows t(q::na);
  // The dummy atoms of linker residues belong to no entity of the file:
  // their shifts (set by hand) have no row that reads back.
  int on_linkers = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (q::iprot(a, list) <= kNoEntry || !q::asel(a)) continue;
    if (linker_residue(q::iar(a))) {
      // Entry number 0 is no entry: only a linker atom with one loses it.
      if (q::iprot(a, list) != 0) ++on_linkers;
      continue;
    }
    if (q::iael(a) > 0 || (mode == 2 && methyl(a))) {
      setshi(t, a, a, list, q::iapg(a) < 1 ? 1 : 2);
      continue;
    }
    const int r = q::iar(a);
    for (int e = q::ifira(r); e < q::ifira(r + 1); ++e) {
      if (q::iaq(e) != a) continue;
      if (q::iael(e) != 0) {
        setshi(t, e, a, list, q::iapg(e) != 0 ? 2 : 1);
      } else if (methyl(e)) {
        setshi(t, e, a, list, 2);
      } else {
        for (int k = q::ifira(r); k < q::ifira(r + 1); ++k) {
          if (q::iaq(k) == e) setshi(t, k, a, list, q::iap(k) != 0 ? 2 : 1);
        }
      }
    }
  }
  // A shift that got no row (a pseudo atom's whose atoms all have shifts
  // of their own) is named: the file would lose it without a word. An
  // entry without a value whose row took its pseudo atom's shift loses
  // nothing.
  {
    Array<bool> written(1, std::max(1, q::na));
    written.fill(false);
    for (int s = 1; s <= q::na; ++s) {
      if (t.entry(s) != 0 && t.from(s) >= 1) written(t.from(s)) = true;
    }
    std::vector<std::string> lost;
    for (int a = 1; a <= q::na; ++a) {
      if (!q::shift_entry(q::iprot(a, list)) || !q::asel(a) || written(a) ||
          !q::shift_given(q::shift(a, list)) || linker_residue(q::iar(a)))
        continue;
      lost.emplace_back(trimr(adesc(a)));
    }
    const bool one = lost.size() == 1;
    if (!lost.empty())
      wrnmsg(plural(static_cast<int>(lost.size()), "shift") + " not written (" + (one ? "a pseudo atom" : "pseudo atoms") +
             " whose atoms have shifts of their own; write nef keeps " + (one ? "it" : "them") +
             "): " + strp(names_and_more(lost, 10)) + ".");
    if (on_linkers > 0) wrnmsg(plural(on_linkers, "shift") + " of linker atoms not written.");
  }
  Array<bool> flags(1, std::max(1, q::na));
  for (int n = 1; n <= 9; ++n) {
    bool notfound = true;
    recsel("AMB" + std::to_string(n), flags, 1, notfound);
    if (notfound) continue;
    for (int a = 1; a <= q::na; ++a) {
      if (flags(a)) t.code(a) = n;
    }
  }
  // One shift written out for several atoms (a pseudo atom's) counts once;
  // in NMR-STAR 3.1 its rows name the pseudo atom by its library name as
  // the author's atom, so that they read back as the one shift. The row
  // IDs are the entry numbers, which the reader takes back. The rows of
  // one entry share its number, the tie the reader knows them by, except
  // with details in 3.1 (a file to deposit, whose row IDs are unique):
  // there the further rows of an entry, tied by their author's atom, are
  // numbered on after the largest entry number.
  const bool unique_ids = mode == 3 && v == "3.1";
  int next = 0;
  for (int s = 1; s <= q::na; ++s) next = std::max(next, std::abs(t.entry(s)));
  count = 0;
  Array<bool> counted(1, std::max(1, q::na));
  counted.fill(false);
  if (unique_ids) {
    // The further rows need numbers above the largest entry number.
    long long further = 0;
    for (int s = 1; s <= q::na; ++s) {
      if (t.entry(s) == 0) continue;
      const int from = t.from(s) >= 1 ? t.from(s) : s;
      if (counted(from)) ++further;
      counted(from) = true;
    }
    counted.fill(false);
    if (next + further > 2147483647LL) {
      errmsg("Entry numbers up to " + intp(next) + " leave no row numbers for the " +
             plural(static_cast<int>(further), "further row") + " of their atoms.");
      return;
    }
  }
  for (int s = 1; s <= q::na; ++s) {
    if (t.entry(s) == 0) continue;
    const int from = t.from(s) >= 1 ? t.from(s) : s;
    const bool further = counted(from);
    // A row of an entry without a value (999.0) reads back as unassigned: no shift.
    if (!further && q::shift_given(t.value(s))) ++count;
    counted(from) = true;
    const int id = unique_ids && further ? ++next : std::abs(t.entry(s));
    const int e = std::max(1, static_cast<int>(q::iael(s)));
    const std::string type = e <= 110 ? pad(q::elnam(e).str(), 2) : "  ";
    const int r = q::iar(s);
    std::string row = fmt_col(id, 9);
    if (v != "3.1") {
      row += sepstr(trimr(q::rnum(r).str()), 5) + fmt_col(chains.serial(r), 6) + "   " + name_field(q::rnam(r).str()) +
             pad(q::anamo(s).str(), 5) + " " + type + shift_field(t.value(s), 9) +
             shift_field(t.error(s), 8) + fmt_i(t.code(s), 3);
    } else {
      int iso = isotope(e);
      if (iso == 0) {
        wrnmsg("@_Unknown isotope " + intp(e) + " of element " + strp(type) + " for atom " + strp(adescr(s)) + ".");
        iso = e;
      }
      Str<5> chain, insertion;
      int number = 0;
      rsplit(q::rnum(r).str(), chain, number, insertion, 2);
      const int c = chains.chain(r);
      row += fmt_col(c, 5) + fmt_col(c >= 1 ? chains.entity[static_cast<std::size_t>(c - 1)] : 0, 3) +
             fmt_col(chains.position(r), 6) + "   " + name_field(q::rnam(r).str()) + pad(q::anamo(s).str(), 5) + " " + type +
             fmt_i(iso, 4) + shift_field(t.value(s), 8) + shift_field(t.error(s), 7) +
             fmt_i(t.code(s), 3) + " " + std::string(trimr(chain.str())) +
             sepstr(intstr(number) + std::string(trimr(insertion.str())), 6) + "   " + pad(q::rnam(r).str(), 5) +
             " " + pad(from == s ? q::anamo(s).str() : q::anam(from).str(), 5) + " " + kEntry + " 1";
    }
    out << trimr(row) << '\n';
  }
  out << "   stop_\nsave_\n";
}

}  // namespace

std::string sepstr(std::string_view text, int width) {
  const std::string t(trim(text));
  const int blanks = std::max(1, width - static_cast<int>(t.size()));
  return std::string(static_cast<std::size_t>(blanks), ' ') + t;
}

char rcode(std::string_view name) {
  static constexpr std::string_view names =
      "ALAARGASNASPCYSGLNGLUGLYHISILELEULYSMETPHEPROSERTHRTRPTYRVALADECYTGUATHYURAA  C  G  T  U  ";
  static constexpr std::string_view codes = "ARNDCQEGHILKMFPSTWYVACGTUACGTU";
  const std::string n = pad(trimr(name), 5);
  std::string three = (n.substr(0, 4) == "RADE" || n.substr(0, 4) == "RCYT" || n.substr(0, 4) == "RGUA")
                          ? n.substr(1, 3)
                          : n.substr(0, 3);
  // Deoxynucleotides DA, DC, DG, DT.
  if (three[0] == 'D' && three[2] == ' ' && std::string_view("ACGT").find(three[1]) != std::string_view::npos)
    return three[1];
  // Terminal and charged forms (ALA+, DA+) count by their letters.
  for (char& c : three) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = ' ';
  }
  if (three[0] == 'D' && three[2] == ' ' && std::string_view("ACGT").find(three[1]) != std::string_view::npos)
    return three[1];
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (names.substr(3 * i, 3) == three) return codes[i];
  }
  return 'X';
}

void putpro(std::ostream& out, int list, int mode, std::string_view version, bool multiple, int& count) {
  count = 0;
  // An unassigned shift is read back with its entry number negated: a
  // number that the store would then hold as no entry is refused.
  for (int i = 1; i <= q::na && !multiple; ++i) {
    const int entry = q::iprot(i, list);
    if (entry <= kNoEntry || !q::asel(i) || q::shift_given(q::shift(i, list)) || std::abs(entry) < 999999)
      continue;
    errmsg("Entry number " + intp(std::abs(entry)) + " of " + strq(adesc(i)) +
           " is too large for an unassigned shift (at most 999998).");
    return;
  }
  if (mode == 1) {
    if (multiple) {
      count = q::ncu;
      for (int i = 1; i <= q::ncu; ++i) {
        const int a = q::iacu(i);
        std::string name = pad(q::anamo(a).str(), 5);
        std::string row = fmt_col(a, 6) + shift_field(q::cu(i), 8) + shift_field(q::dcu(i), 8) + " " + name;
        append_field(row, number_field(q::rnum(q::iar(a)).str(), 4));
        out << trimr(row) << '\n';
      }
      return;
    }
    for (int i = 1; i <= q::na; ++i) {
      // Entry number 0: no entry (a list made empty by the store), as in
      // the NMR-STAR form.
      if (!q::shift_entry(q::iprot(i, list)) || !q::asel(i)) continue;
      // An entry without a value (999.0) is written as the format's
      // unassigned row, but it is no shift.
      if (q::has_shift(i, list)) ++count;
      // The entry number of an unassigned entry is written without its
      // sign: its shift above 900 ppm marks it. Any other negative entry
      // keeps its sign, so that it reads back as it is held.
      const int entry = !q::shift_given(q::shift(i, list)) ? std::abs(q::iprot(i, list)) : q::iprot(i, list);
      std::string row = fmt_col(entry, 6) + shift_field(q::shift(i, list), 8) + shift_field(q::dshift(i, list), 8) +
                        " " + pad(q::anamo(i).str(), 5);
      append_field(row, number_field(q::rnum(q::iar(i)).str(), 4));
      out << trimr(row) << '\n';
    }
    return;
  }
  const std::string v(trimr(version));
  if (v != "2.1" && v != "2.1.1" && v != "3.0" && v != "3.1") {
    errmsg("Unsupported NMR-STAR format " + strq(v) + ".");
    return;
  }
  nmrstar(out, list, mode, v, count);
}

}  // namespace quarn
