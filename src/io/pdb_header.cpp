// Header and trailer records of PDB and mmCIF coordinate files.
//
// PDB: HEADER, EXPDTA ("SOLUTION NMR"), NUMMDL (the number of models, when
// known) and REMARK 99 always; with details also AUTHOR, JRNL,
// REMARK 1 to 4, 210 and 215, SEQRES, HELIX, TURN, SHEET, SSBOND, CISPEP and the unit-cell records of
// the PDB format version 3.20, and CONECT records of disulfide bridges in
// the trailer. mmCIF: the data block line, with details the entry, keywords,
// status, exptl ("SOLUTION NMR"), pdbx_nmr_ensemble (the number of models),
// entity (one per distinct chain), entity_poly (its polymer type),
// entity_poly_seq (numbered 1, 2, ... along the entity, as the
// label_seq_id of the atom rows; the author numbers stand in auth_seq_id),
// struct_asym, pdbx_poly_seq_scheme (both numberings) and atom_type
// categories,
// the secondary structure (struct_conf, struct_sheet and their relatives)
// and the cis peptide bonds (struct_mon_prot_cis), then the head of the
// atom_site loop.
//
// Deviations: no secondary-structure records without a selected structure.
// Disulfide bridges are found on the mean distances over the selected
// structures, or on the current structure when none is selected. (The
// write command makes the current structure the selected one for a file
// that holds it alone.) CONECT records name the serial numbers that the
// atoms received in the atom records (a bridge with an atom that was not
// written gets no CONECT record).
#include "analysis/pdb_sec_struct.h"
#include "io/pdb_header.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "io/coordinate_writer.h"
#include "io/residue_ids.h"
#include "molecule/build.h"
#include "molecule/resnum.h"
#include "support/clocks.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;

namespace {

bool is_pdb(int form) { return form >= form_pdb_bvalue && form <= form_pdb_occupancy; }
bool is_cif(int form) { return form == form_cif_bvalue || form == form_cif_occupancy; }

void line(std::ostream& out, std::string_view text) { out << text << '\n'; }

// Sulfur atoms with exactly one covalent bond.
// A cysteine sulfur free for a disulfide: one partner from the library, or a
// second one that is a sulfur of another residue, joined to it by a link of
// the sequence (a declared disulfide bridge).
bool ss_candidate(int a, bool molecule_rule) {
  if (qd::iael(a) != 16) return false;
  if (qd::nbond(a) == 2) {
    bool linked = false;
    for (int b = 1; b <= 2; ++b) {
      const int p = qd::ibond(b, a);
      linked = linked || (p > 0 && qd::iael(p) == 16 && qd::iar(p) != qd::iar(a));
    }
    if (!linked) return false;
  } else if (qd::nbond(a) != 1) {
    return false;
  }
  if (molecule_rule && qd::iamol.allocated() && qd::iamol(a) >= 2) return false;
  return true;
}

double mean_distance(int i, int j) {
  if (qd::nsstr < 1) return cdist(i, j, 0);
  double mean = 0, sd = 0, dmin = 0, dmax = 0;
  mdist(i, j, mean, sd, dmin, dmax);
  return mean;
}

// Disulfide pairs (i, j), i < j: the nearest later candidate when it is
// closer than 2.5 A.
std::vector<std::pair<int, int>> disulfides(bool molecule_rule) {
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i <= qd::na; ++i) {
    if (!ss_candidate(i, molecule_rule)) continue;
    double best = 1e10;
    int partner = 0;
    for (int j = i + 1; j <= qd::na; ++j) {
      if (!ss_candidate(j, molecule_rule)) continue;
      const double d = mean_distance(i, j);
      if (d < best) {
        best = d;
        partner = j;
      }
    }
    if (partner > 0 && best < 2.5) pairs.emplace_back(i, partner);
  }
  return pairs;
}

// Is there a peptide bond between residue r - 1 and residue r (the bond
// that the cis flag of residue r fixes when the molecule is built)? A flag
// on a nucleotide, or on the first residue after a linker, names none.
bool peptide_bond_before(int r) {
  for (int j = 1; j <= qd::nd; ++j)
    if (qd::idr(j) == r && peptide_bond_angle(j)) return true;
  return false;
}

// A cis peptide bond before residue r whose two residues are in the file.
bool cis_in_file(int r, const Array<bool>& flags) {
  if (!qd::cis(r) || !peptide_bond_before(r)) return false;
  for (const int u : {r - 1, r}) {
    bool used = false;
    for (int a = qd::ifira(u); a < qd::ifira(u + 1) && !used; ++a) used = flags(a);
    if (!used) return false;
  }
  return true;
}

void pdb_header(std::ostream& out, int n, const Array<bool>& flags, std::string_view version,
                int form, bool details, bool states) {
  static constexpr std::string_view months = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  const std::string date = uxdate();  // dd-mm-yyyy
  const int month = std::clamp((date[3] - '0') * 10 + (date[4] - '0'), 1, 12);
  const std::string pdbdate = date.substr(0, 2) + "-" +
                              std::string(months.substr(static_cast<std::size_t>(month - 1) * 3, 3)) +
                              "-" + date.substr(8, 2);
  const std::string vers(trimr(version));
  const std::string classification = details ? std::string("PROTEIN") : "STRUCTURE FROM QUARN " + vers;
  line(out, "HEADER    " + pad(classification, 40).substr(0, 40) + pdbdate + "   1PDB");
  // The method as the PDB format names it (a text of its own list, which
  // readers check); the number of models in NUMMDL. Files with the older
  // "NMR, n STRUCTURES" read as before: the reader takes no EXPDTA.
  line(out, "EXPDTA    SOLUTION NMR");
  if (n >= 1) line(out, "NUMMDL    " + fmt_col(n, 4));
  const std::string conformers = n >= 2 ? std::to_string(n) : std::string("1");
  if (details) {
    for (const char* text :
         {"AUTHOR    N.N.", "JRNL        AUTH   N.N.", "JRNL        TITL   NULL",
          "JRNL        REF    TO BE PUBLISHED", "JRNL        REFN", "REMARK   1", "REMARK   2",
          "REMARK   2 RESOLUTION. NOT APPLICABLE.", "REMARK   3", "REMARK   3 REFINEMENT."}) {
      line(out, text);
    }
    line(out, "REMARK   3   PROGRAM     : QUARN " + vers);
    line(out, "REMARK   3   AUTHORS     : THE QUARN DEVELOPERS");
    for (const char* text : {"REMARK   3", "REMARK   3  OTHER REFINEMENT REMARKS: NULL", "REMARK   4",
                             "REMARK   4 1PDB COMPLIES WITH FORMAT V. 3.20, 01-DEC-08"}) {
      line(out, text);
    }
    if (form == form_pdb_digits || form == form_pdb_occupancy) line(out, "REMARK  99 ");
  }
  if (form == form_pdb_digits) line(out, "REMARK  99 B-FACTOR COLUMN STORES ADDITIONAL COORDINATE DIGITS.");
  if (form == form_pdb_occupancy) line(out, "REMARK  99 B-FACTOR COLUMN STORES OCCUPANCY.");
  if (!details) return;

  const std::vector<std::string> remarks = {
      "REMARK 210",
      "REMARK 210 EXPERIMENTAL DETAILS",
      "REMARK 210  EXPERIMENT TYPE                : NMR",
      "REMARK 210  TEMPERATURE           (KELVIN) : NULL",
      "REMARK 210  PH                             : NULL",
      "REMARK 210  IONIC STRENGTH                 : NULL",
      "REMARK 210  PRESSURE                       : AMBIENT",
      "REMARK 210  SAMPLE CONTENTS                : NULL",
      "REMARK 210",
      "REMARK 210  NMR EXPERIMENTS CONDUCTED      : NOESY",
      "REMARK 210  SPECTROMETER FIELD STRENGTH    : NULL",
      "REMARK 210  SPECTROMETER MODEL             : NULL",
      "REMARK 210  SPECTROMETER MANUFACTURER      : NULL",
      "REMARK 210",
      "REMARK 210  STRUCTURE DETERMINATION.",
      "REMARK 210   SOFTWARE USED                 : QUARN " + vers,
      "REMARK 210   METHOD USED                   : TORSION ANGLE DYNAMICS",
      "REMARK 210",
      "REMARK 210 CONFORMERS, NUMBER CALCULATED   : NULL",
      "REMARK 210 CONFORMERS, NUMBER SUBMITTED    : " + conformers,
      "REMARK 210 CONFORMERS, SELECTION CRITERIA  : STRUCTURES WITH THE LEAST",
      "REMARK 210                                   RESTRAINT VIOLATIONS",
      "REMARK 210",
      "REMARK 210 BEST REPRESENTATIVE CONFORMER IN THIS ENSEMBLE : 1",
      "REMARK 210",
      "REMARK 210 REMARK: NULL",
      "REMARK 215",
      "REMARK 215 NMR STUDY",
      "REMARK 215 THE COORDINATES IN THIS ENTRY WERE GENERATED FROM SOLUTION",
      "REMARK 215 NMR DATA.  PROTEIN DATA BANK CONVENTIONS REQUIRE THAT",
      "REMARK 215 CRYST1 AND SCALE RECORDS BE INCLUDED, BUT THE VALUES ON",
      "REMARK 215 THESE RECORDS ARE MEANINGLESS."};
  for (const std::string& text : remarks) line(out, text);

  // SEQRES, one segment per run of residues with the same chain text.
  const bool molecule_rule = states && qd::nmol >= 2;
  std::vector<int> residues;
  for (int r = 1; r <= qd::nr; ++r) {
    if (molecule_rule && qd::irmol.allocated() && qd::irmol(r) >= 2) continue;
    for (int i = qd::ifira(r); i < qd::ifira(r + 1); ++i) {
      if (flags(i)) {
        residues.push_back(r);
        break;
      }
    }
  }
  for (std::size_t b = 0; b < residues.size();) {
    const std::string chain = chain_of(residues[b]);
    std::size_t e = b;
    while (e < residues.size() && chain_of(residues[e]) == chain) ++e;
    const int count = static_cast<int>(e - b);
    int record = 0;
    for (std::size_t k = b; k < e; k += 13) {
      std::string text = "SEQRES" + fmt_i(++record, 4) + " " + pad(chain, 1).substr(0, 1) +
                         fmt_i(count, 5) + "  ";
      for (std::size_t q = k; q < std::min(e, k + 13); ++q) {
        text += pdb_resnam(qd::rnam(residues[q]).str()) + " ";
      }
      line(out, text);
    }
    b = e;
  }

  // HELIX, TURN and SHEET of the selected structures (none without one),
  // the elements that "structures secondary" prints for them, of the
  // residues in the file.
  if (!states) pdb_sec_struct::use_ss_data(pdb_sec_struct::kRecordStructures, "file", &out, &flags);

  // SSBOND.
  int number = 0;
  for (const auto& [i, j] : disulfides(molecule_rule)) {
    const std::string ri = pdbrid(qd::rnum(qd::iar(i)).str(), 6);
    const std::string rj = pdbrid(qd::rnum(qd::iar(j)).str(), 6);
    line(out, "SSBOND" + fmt_i(++number, 4) + " CYS " + ri.substr(0, 1) + " " + ri.substr(1, 4) +
                  "    CYS " + rj.substr(0, 1) + " " + rj.substr(1, 4));
  }

  // CISPEP: the cis peptide bonds, before the residue that is marked cis,
  // for all models (model number 0), so that a sequence taken from the
  // file keeps them.
  number = 0;
  for (int r = 2; qd::cis.allocated() && r <= qd::nr && r <= qd::cis.ubound(); ++r) {
    if (!cis_in_file(r, flags)) continue;
    const std::string ri = pdbrid(qd::rnum(r - 1).str(), 6);
    const std::string rj = pdbrid(qd::rnum(r).str(), 6);
    line(out, "CISPEP" + fmt_i(++number, 4) + " " + pdb_resnam(qd::rnam(r - 1).str()) + " " +
                  ri.substr(0, 1) + " " + ri.substr(1, 5) + "   " + pdb_resnam(qd::rnam(r).str()) + " " +
                  rj.substr(0, 1) + " " + rj.substr(1, 5) + std::string(7, ' ') + fmt_i(0, 3));
  }

  for (const char* text : {"CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1",
                           "ORIGX1      1.000000  0.000000  0.000000        0.00000",
                           "ORIGX2      0.000000  1.000000  0.000000        0.00000",
                           "ORIGX3      0.000000  0.000000  1.000000        0.00000",
                           "SCALE1      1.000000  0.000000  0.000000        0.00000",
                           "SCALE2      0.000000  1.000000  0.000000        0.00000",
                           "SCALE3      0.000000  0.000000  1.000000        0.00000"}) {
    line(out, text);
  }
}

void cif_header(std::ostream& out, int n, const Array<bool>& flags, std::string_view version,
                bool details, bool states, std::string_view file) {
  const std::string block = cif_block_name(file);
  // A data block needs a name: "data_" alone would take the next word of
  // the file for it. A file name without one (".cif") gives the block and
  // the entry the program's name.
  const std::string entry = block.empty() ? std::string("quarn") : block;
  line(out, "data_" + entry);
  if (details) {
    const std::string date = uxdate();  // dd-mm-yyyy
    // The entry's categories name it (their key), as validators ask.
    line(out, "#");
    line(out, "_entry.id   " + entry);
    line(out, "#");
    line(out, "_struct_keywords.entry_id        " + entry);
    line(out, "_struct_keywords.pdbx_keywords   'Structure from QUARN " + std::string(trimr(version)) + "'");
    line(out, "#");
    line(out, "_pdbx_database_status.entry_id      " + entry);
    line(out, "_pdbx_database_status.status_code   ?");
    line(out, "_pdbx_database_status.recvd_initial_deposition_date   " + date.substr(6, 4) + "-" +
                  date.substr(3, 2) + "-" + date.substr(0, 2));
    line(out, "#");
    line(out, "_exptl.entry_id   " + entry);
    line(out, "_exptl.method     'SOLUTION NMR'");
    line(out, "#");
    line(out, "_pdbx_nmr_ensemble.entry_id                             " + entry);
    line(out, "_pdbx_nmr_ensemble.conformers_submitted_total_number   " + std::to_string(std::max(n, 1)));
    line(out, "_pdbx_nmr_ensemble.representative_conformer            1");
    // One entity per distinct chain (readers attach the sequence to the
    // entity that the atom rows name), its sequence by the label numbers
    // of the rows.
    const std::vector<CifChain> chains = cif_chains(flags, states);
    int entities = 0;
    for (const CifChain& c : chains) entities = std::max(entities, c.entity);
    if (entities <= 1) {
      for (const char* text : {"#", "_entity.id     1", "_entity.type   polymer"}) line(out, text);
    } else {
      for (const char* text : {"#", "loop_", "_entity.id", "_entity.type"}) line(out, text);
      for (int e = 1; e <= entities; ++e) line(out, fmt_i(e, 3) + " polymer");
    }
    // The polymer type of each entity, and its sequence numbered along it
    // (the label_seq_id of the rows: 1, 2, ...; num must rise by one per
    // residue, a repeated num would mean alternative residues).
    std::vector<const CifChain*> first(static_cast<std::size_t>(entities) + 1, nullptr);
    for (const CifChain& c : chains) {
      if (first[static_cast<std::size_t>(c.entity)] == nullptr) first[static_cast<std::size_t>(c.entity)] = &c;
    }
    for (const char* text : {"#", "loop_", "_entity_poly.entity_id", "_entity_poly.type"}) line(out, text);
    for (int e = 1; e <= entities; ++e) line(out, fmt_i(e, 3) + " " + cif_polymer_type(*first[static_cast<std::size_t>(e)]));
    for (const char* text : {"#", "loop_", "_entity_poly_seq.entity_id", "_entity_poly_seq.num",
                             "_entity_poly_seq.mon_id", "_entity_poly_seq.hetero"}) {
      line(out, text);
    }
    for (int e = 1; e <= entities; ++e) {
      int seq = 0;
      for (const int r : first[static_cast<std::size_t>(e)]->residues)
        line(out, fmt_i(e, 5) + fmt_col(++seq, 6) + " " + pdb_resnam(qd::rnam(r).str()) + " n");
    }
    // The chains and their entities, and the residues of the atom rows
    // under the chain, entity and number that the rows give them:
    // structure readers (mkdssp) build the polymers from this scheme.
    for (const char* text : {"#", "loop_", "_struct_asym.id", "_struct_asym.entity_id"}) line(out, text);
    for (const CifChain& c : chains) line(out, c.asym + fmt_col(c.entity, 3));
    for (const char* text : {"#", "loop_", "_pdbx_poly_seq_scheme.asym_id", "_pdbx_poly_seq_scheme.entity_id",
                             "_pdbx_poly_seq_scheme.seq_id", "_pdbx_poly_seq_scheme.mon_id",
                             "_pdbx_poly_seq_scheme.pdb_seq_num", "_pdbx_poly_seq_scheme.auth_seq_num",
                             "_pdbx_poly_seq_scheme.pdb_mon_id", "_pdbx_poly_seq_scheme.auth_mon_id",
                             "_pdbx_poly_seq_scheme.pdb_strand_id", "_pdbx_poly_seq_scheme.pdb_ins_code",
                             "_pdbx_poly_seq_scheme.hetero"}) {
      line(out, text);
    }
    for (const CifChain& c : chains) {
      int seq = 0;
      for (const int r : c.residues) {
        Str<5> chain, insertion;
        int number = 0;
        rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
        const std::string mon = pdb_resnam(qd::rnam(r).str());
        const std::string ins = insertion.str().empty() ? std::string(".") : std::string(trimr(insertion.str()));
        line(out, c.asym + fmt_col(c.entity, 3) + fmt_col(++seq, 6) + " " + mon + fmt_col(number, 6) + fmt_col(number, 6) +
                      " " + mon + " " + qd::rnam(r).padded() + " " + c.asym + " " + ins + " n");
      }
    }
    line(out, "#");
    line(out, "loop_");
    line(out, "_atom_type.symbol");
    std::set<std::string> symbols;
    // Atoms of no element (linker atoms, "?") name no atom type: the
    // symbol is a mandatory field.
    for (int a = 1; a <= qd::na; ++a) {
      if (flags(a) && element_symbol(qd::iael(a)) != "?") symbols.insert(element_symbol(qd::iael(a)));
    }
    for (const std::string& s : symbols) line(out, s);
    // Helices, turns and sheets of the selected structures, as the PDB
    // header gives them.
    const Array<int> seq_id = cif_seq_id_of(chains);
    if (!states) pdb_sec_struct::write_cif_sec_struct(pdb_sec_struct::kRecordStructures, out, &flags, &seq_id);
    // The cis peptide bonds (as CISPEP in PDB files), so that a sequence
    // taken from the file keeps them.
    bool head = false;
    int number = 0;
    for (int r = 2; qd::cis.allocated() && r <= qd::nr && r <= qd::cis.ubound(); ++r) {
      // Both residues in the chains of the atom rows.
      if (!cis_in_file(r, flags) || seq_id(r - 1) == 0 || seq_id(r) == 0) continue;
      if (!head) {
        for (const char* text :
             {"#", "loop_", "_struct_mon_prot_cis.pdbx_id", "_struct_mon_prot_cis.label_comp_id",
              "_struct_mon_prot_cis.label_seq_id", "_struct_mon_prot_cis.label_asym_id",
              "_struct_mon_prot_cis.label_alt_id", "_struct_mon_prot_cis.pdbx_label_comp_id_2",
              "_struct_mon_prot_cis.pdbx_label_seq_id_2", "_struct_mon_prot_cis.pdbx_label_asym_id_2",
              "_struct_mon_prot_cis.pdbx_auth_seq_id_2", "_struct_mon_prot_cis.pdbx_PDB_ins_code_2",
              "_struct_mon_prot_cis.pdbx_PDB_model_num"}) {
          line(out, text);
        }
        head = true;
      }
      std::string row = fmt_col(++number, 3);
      for (const int u : {r - 1, r}) {
        Str<5> chain, insertion;
        int seq = 0;
        rsplit(qd::rnum(u).str(), chain, seq, insertion, 1);
        row += " " + pdb_resnam(qd::rnam(u).str()) + fmt_col(seq_id(u), 6) + " " + std::string(trimr(chain.str()));
        if (u < r) row += " .";
        if (u == r) {
          const std::string ins(trimr(insertion.str()));
          row += fmt_col(seq, 6) + " " + (ins.empty() ? std::string("?") : ins) + " 1";
        }
      }
      line(out, row);
    }
  }
  for (const char* text :
       {"#", "loop_", "_atom_site.group_PDB", "_atom_site.id", "_atom_site.type_symbol",
        "_atom_site.label_atom_id", "_atom_site.label_alt_id", "_atom_site.label_comp_id",
        "_atom_site.label_asym_id", "_atom_site.label_entity_id", "_atom_site.label_seq_id",
        "_atom_site.pdbx_PDB_ins_code", "_atom_site.Cartn_x", "_atom_site.Cartn_y",
        "_atom_site.Cartn_z", "_atom_site.occupancy", "_atom_site.B_iso_or_equiv",
        "_atom_site.pdbx_formal_charge", "_atom_site.auth_seq_id", "_atom_site.auth_comp_id",
        "_atom_site.auth_asym_id", "_atom_site.auth_atom_id", "_atom_site.pdbx_PDB_model_num"}) {
    line(out, text);
  }
}

}  // namespace

std::string chain_of(int r) {
  Str<5> chain, insertion;
  int number = 0;
  rsplit(qd::rnum(r).str(), chain, number, insertion, 1);
  return chain.str();
}

std::vector<CifChain> cif_chains(const Array<bool>& flags, bool states) {
  const bool molecule_rule = states && qd::nmol >= 2 && qd::irmol.allocated();
  std::vector<CifChain> chains;
  for (int r = 1; r <= qd::nr; ++r) {
    if (molecule_rule && qd::irmol(r) >= 2) continue;
    bool used = false;
    for (int a = qd::ifira(r); a < qd::ifira(r + 1) && !used; ++a) used = flags(a);
    if (!used) continue;
    const std::string asym(trimr(chain_of(r)));
    auto c = std::find_if(chains.begin(), chains.end(), [&](const CifChain& x) { return x.asym == asym; });
    if (c == chains.end()) c = chains.insert(chains.end(), CifChain{asym, 0, {}});
    c->residues.push_back(r);
  }
  // The residues of a chain as the rows give them: name and number.
  const auto same = [](const CifChain& a, const CifChain& b) {
    if (a.residues.size() != b.residues.size()) return false;
    for (std::size_t k = 0; k < a.residues.size(); ++k) {
      const int r = a.residues[k], u = b.residues[k];
      Str<5> ca, ia, cb, ib;
      int na = 0, nb = 0;
      rsplit(qd::rnum(r).str(), ca, na, ia, 1);
      rsplit(qd::rnum(u).str(), cb, nb, ib, 1);
      if (!(qd::rnam(r) == qd::rnam(u)) || na != nb || !(ia == ib)) return false;
    }
    return true;
  };
  int entities = 0;
  for (std::size_t k = 0; k < chains.size(); ++k) {
    for (std::size_t j = 0; j < k && chains[k].entity == 0; ++j) {
      if (same(chains[j], chains[k])) chains[k].entity = chains[j].entity;
    }
    if (chains[k].entity == 0) chains[k].entity = ++entities;
  }
  return chains;
}

Array<int> cif_seq_id_of(const std::vector<CifChain>& chains) {
  Array<int> seq(1, std::max(qd::nr, 1));
  seq.fill(0);
  for (const CifChain& c : chains) {
    int k = 0;
    for (const int r : c.residues) seq(r) = ++k;
  }
  return seq;
}

std::string cif_polymer_type(const CifChain& chain) {
  bool peptide = false, deoxy = false, ribo = false, other = false;
  for (const int r : chain.residues) {
    bool n = false, ca = false, c1 = false, o2 = false;
    for (int a = qd::ifira(r); a < qd::ifira(r + 1); ++a) {
      // Real atoms only: pseudo and dummy atoms name no chemistry.
      if (qd::iael(a) < 1 || qd::iael(a) >= 200) continue;
      const std::string_view name = trimr(qd::anam(a).str());
      n = n || name == "N";
      ca = ca || name == "CA";
      c1 = c1 || name == "C1'";
      o2 = o2 || name == "O2'";
    }
    if (c1 && o2) ribo = true;
    else if (c1) deoxy = true;
    else if (n && ca) peptide = true;
    else other = true;
  }
  if (other || (peptide && (deoxy || ribo)) || chain.residues.empty()) return "other";
  if (peptide) return "polypeptide(L)";
  if (deoxy && ribo) return "'polydeoxyribonucleotide/polyribonucleotide hybrid'";
  return deoxy ? "polydeoxyribonucleotide" : "polyribonucleotide";
}

Array<int> cif_entity_of(const std::vector<CifChain>& chains) {
  Array<int> entity(1, std::max(qd::nr, 1));
  entity.fill(0);
  for (const CifChain& c : chains) {
    for (const int r : c.residues) entity(r) = c.entity;
  }
  return entity;
}

std::string cif_block_name(std::string_view file) {
  std::string name(trimr(file.substr(0, std::min<std::size_t>(file.size(), 500))));
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // A block code is printable ASCII: readers refuse a file whose name has
  // other letters (Zoë, ß-Faltblatt) in it as the code of its block.
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < '!' || u >= 127) c = '_';
  }
  return name;
}

void pdbhed(std::ostream& out, int n, const Array<bool>& flags, std::string_view version,
            int form, bool details, bool states, std::string_view file) {
  if (is_pdb(form)) pdb_header(out, n, flags, version, form, details, states);
  if (is_cif(form)) cif_header(out, n, flags, version, details, states, file);
}

void pdbend(std::ostream& out, int form, bool details) {
  if (is_cif(form)) {
    line(out, "#");
    return;
  }
  if (!is_pdb(form)) return;
  if (details) {
    std::vector<std::pair<int, int>> bonds;
    for (const auto& [i, j] : disulfides(false)) {
      const int si = written_serial(i);
      const int sj = written_serial(j);
      if (si < 1 || sj < 1) continue;
      bonds.emplace_back(si, sj);
      bonds.emplace_back(sj, si);
    }
    std::stable_sort(bonds.begin(), bonds.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [a, b] : bonds) line(out, "CONECT" + fmt_i(a, 5) + fmt_i(b, 5));
  }
  line(out, "END   ");
}

}  // namespace quarn
