// NEF reader, continued: the tags that NEF (1.1) and this program define,
// atom references by NEF's naming rules, the residues the molecule lacks,
// and what the reading left out.
//
// Atom names (NEF's convention; tried after the molecule's own names and
// the forms of the name lookup, which read HB%, HDx%, HBx, QB):
// - NEF 1.0 wrote the x and y of non-stereospecific names in capitals
//   (HAX, H5X, HGX%): read as x and y;
// - x or y in place of the digit inside a name (HGx1, a proton of one of
//   the two methyl groups of a valine): the first or the last atom that
//   the digit stands for;
// - HN, the amide proton of several programs: H;
// - wildcards ("%" digits, "*" any text) that the name lookup took as one
//   atom of a group without a pseudo atom (H% as H1): the group's atoms as
//   alternatives; a name that matches no atom by NEF's rules (H% as HA):
//   not in the molecule;
// - alternatives "A|B|..." (HB2|HB3): the pseudo atom that has exactly their
//   atoms, else the atoms one by one (the further atom pairs of a distance
//   restraint, the further assignments of a peak); a shift row takes the
//   first. They say nothing stereospecific.
// A name of a stereo pair by its number (HB2, HD1%, CG1) assigns the pair
// stereospecifically, unless the file names it by x or y, or by
// alternatives, as well; files this program wrote before it wrote NEF's
// names (program QUARN without the item quarn_atom_names) assign nothing.
//
// Residues: a sequence row whose residue the library lacks (a ligand) or
// whose id is no residue number is left out, with every row that names it
// (restraints whole, shifts, peaks whole), and one warning per residue
// type counts them; so are rows naming residue ids outside the sequence
// that NEF gives unassigned residues (@13, @13-1).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/nef_frames.h"
#include "io/nef_reader.h"
#include "io/residue_ids.h"
#include "molecule/atoms_actions.h"
#include "molecule/lookup.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/text_utils.h"

namespace quarn::nef {

namespace q = quarndata;

namespace {

// ---- Tags ----------------------------------------------------------------

struct Category {
  const char* name;
  const char* frame;  // frame category of a loop; nullptr for a frame
  std::vector<std::string_view> tags;
};

// NEF 1.1 (and the 0.91 names index_id that this program wrote), with
// this program's own tags. A tag ending in "_" takes a dimension or atom
// number after it.
const std::vector<Category>& categories() {
  static const std::vector<Category> table = {
      {"nef_nmr_meta_data", nullptr,
       {"sf_category", "sf_framecode", "format_name", "format_version", "program_name", "program_version",
        "creation_date", "uuid", "coordinate_file_name", "quarn_atom_names"}},
      {"nef_related_entries", "nef_nmr_meta_data", {"database_name", "database_accession_code"}},
      {"nef_program_script", "nef_nmr_meta_data", {"program_name", "script_name", "script"}},
      {"nef_run_history", "nef_nmr_meta_data",
       {"run_number", "program_name", "program_version", "script_name", "script"}},
      {"nef_molecular_system", nullptr, {"sf_category", "sf_framecode"}},
      {"nef_sequence", "nef_molecular_system",
       {"index", "chain_code", "sequence_code", "residue_name", "linking", "residue_variant", "cis_peptide",
        "quarn_residue_name"}},
      {"nef_covalent_links", "nef_molecular_system",
       {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"}},
      {"nef_chemical_shift_list", nullptr, {"sf_category", "sf_framecode"}},
      {"nef_chemical_shift", "nef_chemical_shift_list",
       {"chain_code", "sequence_code", "residue_name", "atom_name", "value", "value_uncertainty", "element",
        "isotope_number", "quarn_shift_number"}},
      {"nef_distance_restraint_list", nullptr, {"sf_category", "sf_framecode", "potential_type", "restraint_origin"}},
      {"nef_distance_restraint", "nef_distance_restraint_list",
       {"index", "index_id", "restraint_id", "restraint_combination_id", "chain_code_", "sequence_code_",
        "residue_name_", "atom_name_", "weight", "target_value", "target_value_uncertainty", "lower_linear_limit",
        "lower_limit", "upper_limit", "upper_linear_limit", "quarn_peak_id"}},
      {"nef_dihedral_restraint_list", nullptr, {"sf_category", "sf_framecode", "potential_type", "restraint_origin"}},
      {"nef_dihedral_restraint", "nef_dihedral_restraint_list",
       {"index", "index_id", "restraint_id", "restraint_combination_id", "chain_code_", "sequence_code_",
        "residue_name_", "atom_name_", "weight", "target_value", "target_value_uncertainty", "lower_linear_limit",
        "lower_limit", "upper_limit", "upper_linear_limit", "name"}},
      {"nef_rdc_restraint_list", nullptr,
       {"sf_category", "sf_framecode", "potential_type", "restraint_origin", "tensor_magnitude",
        "tensor_rhombicity", "tensor_chain_code", "tensor_sequence_code", "tensor_residue_name"}},
      {"nef_rdc_restraint", "nef_rdc_restraint_list",
       {"index", "index_id", "restraint_id", "restraint_combination_id", "chain_code_", "sequence_code_",
        "residue_name_", "atom_name_", "weight", "target_value", "target_value_uncertainty", "lower_linear_limit",
        "lower_limit", "upper_limit", "upper_linear_limit", "scale", "distance_dependent"}},
      {"nef_nmr_spectrum", nullptr,
       {"sf_category", "sf_framecode", "num_dimensions", "chemical_shift_list", "experiment_classification",
        "experiment_type", "quarn_spectrum_type"}},
      {"nef_spectrum_dimension", "nef_nmr_spectrum",
       {"dimension_id", "axis_unit", "axis_code", "spectrometer_frequency", "spectral_width", "value_first_point",
        "folding", "absolute_peak_positions", "is_acquisition", "quarn_dimension"}},
      {"nef_spectrum_dimension_transfer", "nef_nmr_spectrum",
       {"dimension_1", "dimension_2", "transfer_type", "is_indirect"}},
      {"nef_peak", "nef_nmr_spectrum",
       {"index", "index_id", "peak_id", "volume", "volume_uncertainty", "height", "height_uncertainty",
        "position_", "position_uncertainty_", "chain_code_", "sequence_code_", "residue_name_", "atom_name_",
        "quarn_color"}},
  };
  return table;
}

bool in_list(const std::vector<std::string_view>& tags, std::string_view tag) {
  for (const std::string_view t : tags) {
    if (t == tag) return true;
    // Numbered tags: the name, then a number from 1.
    if (t.back() == '_' && tag.size() > t.size() && tag.substr(0, t.size()) == t) {
      const std::string_view n = tag.substr(t.size());
      if (n[0] != '0' && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    }
  }
  return false;
}

// ---- Atom names ------------------------------------------------------------

// Atoms of residue res in order.
template <class F>
void for_atoms(int res, F f) {
  for (int a = q::ifira(res); a < q::ifira(res + 1); ++a) f(a);
}

// The name with the capital X or Y of a non-stereospecific name (before
// digits or wildcards at its end) in lower case; the name itself when it
// has none.
std::string lower_xy(std::string name) {
  std::size_t i = name.size();
  while (i > 1 && (std::isdigit(static_cast<unsigned char>(name[i - 1])) || name[i - 1] == '%' ||
                   name[i - 1] == '*' || name[i - 1] == '\''))
    --i;
  if (i > 1 && (name[i - 1] == 'X' || name[i - 1] == 'Y')) name[i - 1] = static_cast<char>(name[i - 1] + 32);
  return name;
}

// x or y in place of the digit inside a name (HGx1): the first or the last
// atom of the residue whose name has a character there instead.
int inner_xy(const std::string& name, int res) {
  for (std::size_t p = 1; p + 1 < name.size(); ++p) {
    if (name[p] != 'x' && name[p] != 'y') continue;
    std::string pattern = name;
    pattern[p] = '?';
    int first = 0, last = 0;
    for_atoms(res, [&](int a) {
      if (match(trimr(q::anam(a).str()), pattern)) {
        if (first == 0) first = a;
        last = a;
      }
    });
    return name[p] == 'x' ? first : last;
  }
  return 0;
}

// True when the molecule has its pseudo atoms' members and pairs: not yet
// while the covalent links are read, before it is completed.
bool completed() {
  const auto ready = [](const auto& v) { return v.allocated() && v.size() >= q::na; };
  return ready(q::iap1) && ready(q::numpro) && ready(q::iah) && ready(q::iael) && ready(q::nqa) &&
         q::iqa.allocated();
}

// Pair id of an atom for the stereospecific assignments: the pair it
// belongs to (iap1), or for the carbon of a methyl group of a pair the
// group's; 0 for an atom of no pair.
int pair_of(int a) {
  if (!completed()) return 0;
  if (q::iap1(a) > 0) return q::iap1(a);
  const int res = q::iar(a);
  int found = 0;
  for_atoms(res, [&](int p) {
    if (found == 0 && q::iael(p) == 0 && q::numpro(p) == 3 && q::iah(p) == a && q::iap1(p) > 0) found = q::iap1(p);
  });
  return found;
}

// Atom of a single NEF atom name in residue res, 0 when none; xy: the name
// names a member of a pair by x or y. pairs: the molecule is completed
// (not while its covalent links are read), so that its pairs are known.
int atom_named(const std::string& name, int res, bool& xy, bool pairs) {
  xy = false;
  // The library's own name.
  int a = 0;
  for_atoms(res, [&](int b) {
    if (a == 0 && txteq(q::anam(b), name)) a = b;
  });
  if (a > 0) return a;
  // An x or y name (NEF 1.0: in capitals) is the name that NEF gives a
  // member of a pair not assigned stereospecifically.
  const std::string l = lower_xy(name);
  if (l.find_first_of("xy") != std::string::npos && pairs) {
    for_atoms(res, [&](int b) {
      if (a == 0 && nefnam(b, false) == l) a = b;
    });
    if (a > 0) {
      xy = true;
      return a;
    }
  }
  a = iatom(name, res, 2);
  const bool lower = name.find_first_of("xy") != std::string::npos;
  if (a > 0) {
    xy = lower && trimr(q::anam(a).str()).find_first_of("xy") == std::string_view::npos;
    return a;
  }
  // Only a member of a stereo pair has an x or y name.
  if (l != name && pairs && (a = iatom(l, res, 2)) > 0 && pair_of(a) > 0) {
    xy = true;
    return a;
  }
  if (pairs && (a = inner_xy(l, res)) > 0 && pair_of(a) > 0) {
    xy = true;
    return a;
  }
  if (name == "HN" && (a = iatom("H", res, 2)) > 0) return a;
  return 0;
}

// NEF's wildcards: "%" stands for one or more digits, "*" for any text.
bool nef_match(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (std::size_t k = 0; k <= name.size(); ++k)
      if (nef_match(name.substr(k), pattern.substr(1))) return true;
    return false;
  }
  if (pattern[0] == '%') {
    for (std::size_t k = 0; k < name.size() && std::isdigit(static_cast<unsigned char>(name[k])); ++k)
      if (nef_match(name.substr(k + 1), pattern.substr(1))) return true;
    return false;
  }
  return !name.empty() && name[0] == pattern[0] && nef_match(name.substr(1), pattern.substr(1));
}

// The names of the atoms that a NEF name with wildcards stands for, when
// the name lookup took it as a single atom (H% of an N-terminal NH3 group,
// which has no pseudo atom, as H1): the lookup is right for a group that
// has a pseudo atom (HB%), and the atoms stand for themselves otherwise.
// An empty list where the name needs no such care; none: the lookup took
// it as an atom that it does not stand for (H% as HA in a residue without
// H1, H2, H3).
std::vector<std::string> wildcard_names(const std::string& name, int res, bool& none) {
  none = false;
  std::vector<std::string> out;
  if (name.find_first_of("%*") == std::string::npos) return out;
  bool xy = false;
  const int a = atom_named(name, res, xy, true);
  if (a <= 0 || q::iael(a) == 0) return out;
  for_atoms(res, [&](int b) {
    if (q::iael(b) != 0 && nef_match(trimr(q::anam(b).str()), name)) out.emplace_back(trimr(q::anam(b).str()));
  });
  none = out.empty();
  return out;
}

// The atoms that an atom stands for: a pseudo atom's members, else itself.
void members(int a, std::vector<int>& out) {
  if (completed() && q::iael(a) == 0 && q::nqa(a) > 0) {
    for (int k = 1; k <= q::nqa(a); ++k) out.push_back(q::iqa(k, a));
  } else {
    out.push_back(a);
  }
}

// The pseudo atom of residue res whose members are exactly the atoms; 0
// when there is none.
int pseudo_of(int res, std::vector<int> atoms) {
  std::sort(atoms.begin(), atoms.end());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  int found = 0;
  for_atoms(res, [&](int p) {
    if (found != 0 || q::iael(p) != 0 || q::nqa(p) != static_cast<int>(atoms.size())) return;
    std::vector<int> m;
    members(p, m);
    std::sort(m.begin(), m.end());
    if (m == atoms) found = p;
  });
  return found;
}

// Residue id of a reference as the sequence gives it (A12, or 12).
std::string residue_id(std::string_view chain, std::string_view seq) {
  chain = trimr(chain);
  seq = trimr(seq);
  if (chain == "." || chain.empty()) return std::string(seq);
  return resid_text(chain, seq);
}

}  // namespace

void count_left(Reader& r, Use use) {
  if (r.left_out < 0 || r.left_out >= static_cast<int>(r.left.size())) return;
  LeftOut& l = r.left[static_cast<std::size_t>(r.left_out)];
  switch (use) {
    case Use::shift: ++l.shifts; break;
    case Use::distance: ++l.distances; break;
    case Use::dihedral: ++l.dihedrals; break;
    case Use::rdc: ++l.rdcs; break;
    case Use::peak: ++l.peaks; break;
    case Use::link: ++l.links; break;
  }
}

namespace {

// "3 shifts, 12 distance restraints and 2 peaks".
std::string counts(const LeftOut& l) {
  std::vector<std::string> parts;
  auto add = [&parts](int n, const char* noun) {
    if (n > 0) parts.push_back(intstr(n) + " " + noun + (n == 1 ? "" : "s"));
  };
  add(l.shifts, "shift");
  add(l.distances, "distance restraint");
  add(l.dihedrals, "dihedral-angle restraint");
  add(l.rdcs, "RDC restraint");
  add(l.peaks, "peak");
  add(l.links, "covalent link");
  std::string s;
  for (std::size_t i = 0; i < parts.size(); ++i)
    s += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return s;
}

}  // namespace

bool known_tag(std::string_view frame_cat, std::string_view loop_cat, std::string_view tag) {
  for (const Category& c : categories()) {
    if (loop_cat.empty() ? (c.frame == nullptr && frame_cat == c.name)
                         : (c.frame != nullptr && loop_cat == c.name && frame_cat == c.frame))
      return in_list(c.tags, tag);
  }
  return false;
}

void unknown_tag(Reader& r, std::string_view tag) {
  if (std::find(r.unknown_tags.begin(), r.unknown_tags.end(), tag) == r.unknown_tags.end())
    r.unknown_tags.emplace_back(tag);
}

void leave_out(Reader& r, const std::string& id, LeftOut::Kind kind, std::string_view name, std::string_view shown) {
  const std::string n(trimr(name));
  int k = -1;
  for (std::size_t i = 0; i < r.left.size(); ++i) {
    if (r.left[i].kind == kind && r.left[i].name == n) k = static_cast<int>(i);
  }
  if (k < 0) {
    r.left.push_back({kind, n, {}});
    k = static_cast<int>(r.left.size()) - 1;
  }
  r.left[static_cast<std::size_t>(k)].numbers.emplace_back(shown.empty() ? std::string_view(id) : shown);
  r.left_ids[id] = k;
  r.break_next = kind != LeftOut::outside;
}

bool left_residue(Reader& r, std::string_view chain, std::string_view seq) {
  const auto it = r.left_ids.find(residue_id(chain, seq));
  if (it == r.left_ids.end()) return false;
  r.left_out = it->second;
  return true;
}

Ref reference(Reader& r, std::string_view chain, std::string_view seq, std::string_view name, Use use,
              std::vector<int>& atoms) {
  atoms.clear();
  chain = trimr(chain);
  seq = trimr(seq);
  name = trimr(name);
  if (chain == "." && seq == "." && name == ".") return Ref::none;
  const std::string id = residue_id(chain, seq);
  if (auto it = r.left_ids.find(id); it != r.left_ids.end()) {
    r.left_out = it->second;
    return Ref::left_out;
  }
  // NEF's ids of residues outside the sequence (unassigned: @13, @13-1).
  if (!r.strict && (seq.substr(0, 1) == "@" || chain.substr(0, 1) == "@") && iresid(id, "*", 2) < 1) {
    leave_out(r, id, LeftOut::outside, "", chain.substr(0, 1) == "@" ? seq : std::string_view(id));
    r.left_out = r.left_ids[id];
    return Ref::left_out;
  }
  const int res = iresid(chain == "." ? std::string(seq) : id, "*", r.mode);
  if (res < 1 || haverr()) return Ref::bad;
  std::vector<std::string> names;
  std::string n(name);
  for (std::size_t start = 0;;) {
    const std::size_t bar = n.find('|', start);
    names.push_back(n.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (use != Use::link && completed()) {
    std::vector<std::string> expanded;
    for (const std::string& w : names) {
      bool none = false;
      const std::vector<std::string> group = wildcard_names(w, res, none);
      if (none) {
        const std::string text = "Illegal atom name " + strq(name) + " for residue " + strp(q::rnam(res).str()) +
                                 " " + strp(q::rnum(res).str()) + ".";
        if (r.mode == 0) errmsg(text);
        if (r.mode == 1) wrnmsg(text);
        return Ref::bad;
      }
      if (group.empty())
        expanded.push_back(w);
      else
        expanded.insert(expanded.end(), group.begin(), group.end());
    }
    names.swap(expanded);
  }
  std::vector<int> found;
  bool xy = false;
  for (const std::string& w : names) {
    bool x = false;
    const int a = w.empty() ? 0 : atom_named(w, res, x, use != Use::link);
    if (a <= 0) {
      iatom(name, res, r.mode);  // the lookup's own message
      return Ref::bad;
    }
    xy = xy || x;
    found.push_back(a);
  }
  if (r.nef_names && use != Use::link) {
    for (const int a : found) {
      const int p = pair_of(a);
      if (p > 0) (xy || found.size() > 1 ? r.plain_named : r.stereo_named).insert(p);
    }
  }
  // (The covalent links are read before the molecule has its pseudo atoms.)
  if (found.size() == 1 || use == Use::shift || use == Use::link) {
    atoms.push_back(found.front());
    return Ref::atoms;
  }
  std::vector<int> all;
  for (const int a : found) members(a, all);
  if (const int p = pseudo_of(res, all); p > 0) {
    atoms.push_back(p);
    return Ref::atoms;
  }
  if (use != Use::distance && use != Use::peak) {
    iatom(name, res, r.mode);
    return Ref::bad;
  }
  for (const int a : found) {
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  return Ref::atoms;
}

void finish_names(Reader& r) {
  // Stereospecific assignments of the pairs the file names by their
  // numbers alone.
  if (r.nef_names && !r.stereo_named.empty() && q::na > 0) {
    Array<bool> sel(1, q::na);
    for (int a = 1; a <= q::na; ++a) {
      const int p = q::iap1(a);
      sel(a) = p > 0 && r.stereo_named.count(p) > 0 && r.plain_named.count(p) == 0;
    }
    stereo_mark(sel, true);
  }
  if (r.mode >= 2) return;
  for (const LeftOut& l : r.left) {
    const bool one = l.numbers.size() == 1;
    const std::string what = counts(l);
    const bool one_item = l.shifts + l.distances + l.dihedrals + l.rdcs + l.peaks + l.links == 1;
    const std::string with =
        what.empty() ? "." : ", with the " + what + " that name" + (one_item ? "s " : " ") + (one ? "it." : "them.");
    const std::string ids = strp(names_and_more(l.numbers, 5));
    if (l.kind == LeftOut::library)
      wrnmsg("Residue type " + strq(l.name) + " is not in the library: " + (one ? "residue " : "residues ") + ids +
             " left out" + with);
    else if (l.kind == LeftOut::id)
      wrnmsg("Residue id" + std::string(one ? " " : "s ") + ids + " of the sequence " + (one ? "is" : "are") +
             " no residue number: left out" + with);
    else
      wrnmsg("Residue id" + std::string(one ? " " : "s ") + ids + (one ? " is" : " are") +
             " not in the sequence: rows left out" + with);
  }
  if (!r.unknown_tags.empty()) {
    std::vector<std::string> quoted;
    for (const std::string& tag : r.unknown_tags) quoted.push_back("\"" + tag + "\"");
    wrnmsg("Tags not read (unknown to the NEF reader): " + strp(names_and_more(quoted, 10)) + ".");
  }
}

}  // namespace quarn::nef

namespace quarn {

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
  // NEF's forms of the name (the first of alternatives).
  bool xy = false;
  const std::string first(atom.substr(0, atom.find('|')));
  if (const int a = first.empty() ? 0 : nef::atom_named(first, r, xy, nef::completed()); a > 0) return a;
  return iatom(atom, r, mode);
}

}  // namespace quarn
