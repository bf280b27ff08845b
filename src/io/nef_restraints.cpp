// NEF reader, continued: the frames of distance, dihedral-angle and RDC
// restraint lists and of spectra with their peak lists (see nef_reader.cpp
// for the file structure and the deviations from the format).
//
// Rows with equal restraint_id in a row form one restraint (an ambiguous
// distance restraint, or a group of angle or RDC restraints). Every
// distance frame is a restraint list of its own (idcl, ndcl). A
// distance restraint whose rows give a lower limit beside the upper one is
// stored twice, the lower limit as a restraint of its own right after the
// upper one (same pairs, id, weight and peak). Every RDC frame
// defines one alignment tensor numbered by the trailing digits of its
// name (a name without them, such as nef_rdc_restraint_list_NH, takes the
// number after the largest of the tensors before it). Its tensor residue (tensor_chain_code, tensor_sequence_code) is
// added to the sequence when the file's molecular system lacks it (see
// nef_reader.cpp); one that is still not in the molecule gives a warning,
// the tensor keeps no tensor atoms (0) and is fitted to the couplings, and
// the reading goes on. A residue without the tensor atoms is a bad line.
//
// A spectrum's experiment_type and chemical_shift_list, and its axis codes
// when it has no spectrum type, may be "." (not given); consecutive peak
// rows with equal peak_id form one peak with several assignments. An
// experiment_type that is no library spectrum type (a description such as
// '13C NOESY-HSQC'), or none with axis codes given, has the type taken from
// the axis codes and the transfer loop (nef_spectrum_type.h) when the peak
// loop starts, reported when the frame closes; a type that can be neither
// found nor taken makes the experiment_type line a bad line (a frame
// without experiment type is a list without type). The element of each type dimension is set from the type. This
// program's own items name the type (quarn_spectrum_type) and each NEF
// dimension's type dimension (quarn_dimension); a library type whose
// dimensions the frame gives by isotope (1H, 13C) has them matched by the
// transfers or, else, by element in order. What the frame says of its
// dimensions and transfers is kept with the list (quarndata::nefspc) for
// writing it again.
//
// Peak positions: the dimension loop gives each NEF dimension d the
// spectrum-type dimension i whose name is its axis_code (iperm(d) = i);
// stored column j takes the values of the NEF dimension d with
// iperm(d) = j (for orders that exchange at most two dimensions this is
// NEF dimension iperm(j)).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/nef_frames.h"
#include "io/nef_reader.h"
#include "io/nef_spectrum_type.h"
#include "io/rdc_pcs_reader.h"
#include "data/spectrum_type.h"
#include "molecule/lookup.h"
#include "data/selectdata.h"
#include "data/spectradata.h"
#include "restraints/covalent_bounds.h"
#include "restraints/rdc_scale.h"
#include "support/allocation.h"
#include "support/constants.h"

namespace quarn::nef {

namespace q = quarndata;

namespace {

// Looks up the columns of names; false when one of the first `required`
// is absent.
bool lookup(Reader& r, const std::vector<std::string>& names, std::size_t required) {
  r.col.clear();
  for (const std::string& n : names) r.col.push_back(column(r, n));
  for (std::size_t i = 0; i < required; ++i) {
    if (r.col[i] == 0) return false;
  }
  return true;
}

// The four column names of atom reference s ("1", "2", ...).
void atom_columns(std::vector<std::string>& names, const std::string& s) {
  for (const char* c : {"chain_code_", "sequence_code_", "residue_name_", "atom_name_"}) names.push_back(c + s);
}

// Atoms of the reference whose four columns start at col[c].
Ref atoms_at(Reader& r, std::size_t c, Use use, std::vector<int>& atoms) {
  const Ref ref = reference(r, word(r, r.col[c]), word(r, r.col[c + 1]), word(r, r.col[c + 3]), use, atoms);
  return haverr() ? Ref::bad : ref;
}

// Reads the restraint id of the row (column col[0]) and follows the runs of
// equal ids; false (run ended) when it does not read.
bool row_id(Reader& r, int& id) {
  if (!int_word(word(r, r.col[0]), id)) {
    end_run(r);
    return false;
  }
  next_id(r, id);
  return true;
}

// The atoms of the references of a row, one reference of four columns
// after another from col[1] on, one atom each (alternatives only where
// use takes them); the restraint of the run is left out when one names a
// residue left out (counted) or cannot be used (the row then is bad: false).
bool row_atoms(Reader& r, Use use, int& count, std::span<std::vector<int>> atoms) {
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const Ref ref = atoms_at(r, 1 + 4 * i, use, atoms[i]);
    if (ref == Ref::left_out) {
      if (!r.run_dropped) count_left(r, use);
      drop_run(r, count);
      atoms[0].clear();
      return true;
    }
    if (ref != Ref::atoms || (use != Use::distance && atoms[i].size() != 1)) {
      drop_run(r, count);
      return false;
    }
  }
  return true;
}

// The id (row_id) and the atoms (row_atoms) of a row of a restraint loop;
// false when the row adds nothing: it is bad (reported), its run is left
// out, or it names a residue left out.
bool row_restraint(Reader& r, Use use, int& count, int& id, std::span<std::vector<int>> atoms) {
  if (!row_id(r, id)) {
    bad_line(r);
    return false;
  }
  if (r.run_dropped) return false;
  if (!row_atoms(r, use, count, atoms)) {
    bad_line(r);
    return false;
  }
  return !atoms[0].empty();
}

// Index of the library spectrum type named name; 0 when there is none.
int spectrum_index(std::string_view name) {
  for (int k = 1; k <= spectradata::nspec; ++k) {
    if (txteq(spectradata::spec(k).name, name)) return k;
  }
  return 0;
}

// An angle in degrees as radians in [0, 2 pi).
double wrap(double degrees) {
  double x = std::fmod(degrees / kDegree, kTwoPi);
  if (x < 0.0) x += kTwoPi;
  return x;
}

}  // namespace

// ---- Distance restraints -----------------------------------------------

void distance_item(Reader& r) {
  if (r.item_tag == "sf_framecode") {
    r.dist_list = ++r.distance_lists;
    q::ndcl = r.distance_lists;
  }
}

void distance_row(Reader& r) {
  if (!r.columns_ok) {
    std::vector<std::string> names{"restraint_id"};
    atom_columns(names, "1");
    atom_columns(names, "2");
    for (const char* n : {"lower_limit", "upper_limit", "weight", "quarn_peak_id"}) names.emplace_back(n);
    if (!lookup(r, names, 9) || (r.col[9] == 0 && r.col[10] == 0)) return bad_line(r);
    r.columns_ok = true;
  }
  if (q::na <= 0) return no_molecule(r);
  if (r.dist_list == 0) {
    r.dist_list = ++r.distance_lists;
    q::ndcl = r.distance_lists;
  }
  // The id first: a new id ends the run before, whose lower limit then
  // takes the next entries.
  int id = 0;
  std::vector<int> pair[2];
  if (!row_restraint(r, Use::distance, q::ndco, id, pair)) return;
  double lower = 0.0, upper = 0.0, bound = 0.0, weight = 1.0;
  int peak = 0;
  bool bad = false;
  const bool has_lower = r.col[9] != 0 && real_word(word(r, r.col[9]), lower);
  // A negative limit is no distance (its sign would make an upper limit a
  // lower one).
  if ((has_lower && lower < 0.0) || (r.col[10] != 0 && real_word(word(r, r.col[10]), upper) && upper < 0.0)) {
    bad = true;
  } else if (r.col[10] == 0) {
    if (!has_lower) bad = true;
    bound = -lower;
  } else if (real_word(word(r, r.col[10]), upper)) {
    if (r.col[9] != 0 && !has_lower && word(r, r.col[9]) != ".") bad = true;
    bound = upper;
  } else if (word(r, r.col[10]) == "." && has_lower) {
    bound = -lower;  // a lower limit alone
  } else {
    bad = true;
  }
  // A limit of 0 is no distance either: the bound 0 marks a further pair of
  // the restraint before, which the row would join when written and read back.
  if (bound == 0.0) bad = true;
  if (!bad && r.col[11] != 0 && word(r, r.col[11]) != ".") bad = !real_word(word(r, r.col[11]), weight);
  if (!bad && r.col[12] != 0 && word(r, r.col[12]) != ".") bad = !int_word(word(r, r.col[12]), peak);
  if (bad) {
    drop_run(r, q::ndco);
    return bad_line(r);
  }
  // Alternatives (A|B) give the restraint further atom pairs.
  for (const int a1 : pair[0]) {
    for (const int a2 : pair[1]) {
      const int k = q::ndco + 1;
      alodco(k, 1000);
      inidco(k);
      q::dco(k) = bound;
      if (r.col[11] != 0 && word(r, r.col[11]) != ".") q::weidco(k) = weight;
      if (r.col[12] != 0 && word(r, r.col[12]) != ".") q::idcpk(k) = peak;
      q::idcoid(k) = id;
      q::idcoa(1, k) = a1;
      q::idcoa(2, k) = a2;
      q::idcl(k) = r.dist_list;
      q::ndco = k;
      join(r, q::indco, k);
      // The restraint's bound is that of its first row; a further row
      // carries 0, as in the store (a bound there would start a restraint
      // of its own whenever the pointers are rebuilt).
      if (r.run_first != k) {
        q::dco(k) = 0.0;
        continue;
      }
      // A lower limit beside the upper one (a limit of 0 bounds nothing).
      r.run_lower = r.col[10] != 0 && q::dco(k) > 0.0 && has_lower && lower > 0.0 ? lower : 0.0;
    }
  }
}

void add_lower_limit(Reader& r) {
  const double lower = r.run_lower;
  r.run_lower = 0.0;
  if (lower <= 0.0 || r.run_first < 1 || r.run_first > q::ndco) return;
  const int first = r.run_first;
  const int n = q::ndco - first + 1;
  alodco(q::ndco + n, 1000);
  for (int i = 0; i < n; ++i) copdco(first + i, q::ndco + 1 + i);
  q::dco(q::ndco + 1) = -lower;
  q::ndco += n;
}

// ---- Dihedral-angle restraints -----------------------------------------

void dihedral_row(Reader& r) {
  if (!r.columns_ok) {
    std::vector<std::string> names{"restraint_id"};
    for (const char* s : {"1", "2", "3", "4"}) atom_columns(names, s);
    for (const char* n : {"lower_limit", "upper_limit", "weight"}) names.emplace_back(n);
    if (!lookup(r, names, 19)) return bad_line(r);
    r.columns_ok = true;
    r.dihedral_nd = -1;  // the angles are looked up afresh for each loop
  }
  if (q::na <= 0) return no_molecule(r);
  int id = 0;
  std::vector<int> refs[4];
  if (!row_restraint(r, Use::dihedral, q::naco, id, refs)) return;
  if (r.dihedral_na != q::na || r.dihedral_nd != q::nd) {
    r.dihedral_of.clear();
    for (int d = 1; d <= q::nd; ++d) {
      r.dihedral_of.try_emplace({q::ida(1, d), q::ida(2, d), q::ida(3, d), q::ida(4, d)}, d);
      r.dihedral_of.try_emplace({q::ida(4, d), q::ida(3, d), q::ida(2, d), q::ida(1, d)}, d);
    }
    r.dihedral_na = q::na;
    r.dihedral_nd = q::nd;
  }
  const auto found = r.dihedral_of.find({refs[0][0], refs[1][0], refs[2][0], refs[3][0]});
  const int angle = found == r.dihedral_of.end() ? 0 : found->second;
  // A row that cannot be used leaves its restraint (OR group) out.
  auto bad = [&r] {
    drop_run(r, q::naco);
    bad_line(r);
  };
  if (angle == 0) return bad();
  double lo = 0.0, hi = 0.0;
  if (!real_word(word(r, r.col[17]), lo) || !real_word(word(r, r.col[18]), hi)) return bad();
  lo = wrap(lo);
  hi = wrap(hi);
  // Equal limits would leave no allowed interval to measure against.
  if (lo == hi) return bad();
  double weight = 1.0;
  if (r.col[19] != 0 && word(r, r.col[19]) != "." && !real_word(word(r, r.col[19]), weight)) return bad();
  const int k = q::naco + 1;
  aloaco(k, 500);
  q::iacoid(k) = id;
  q::iacod(k) = angle;
  q::aco(1, k) = lo;
  q::aco(2, k) = hi;
  q::acowid(k) = lo < hi ? 2.0 / (kTwoPi - hi + lo) : 2.0 / (lo - hi);
  q::weiaco(k) = weight;
  q::iactyp(k) = 1;
  q::naco = k;
  join(r, q::inaco, k);
}

// ---- RDC restraints ----------------------------------------------------

namespace {

// Room for tensor slot n in the tensor arrays (values kept).
void grow_tensors(int n) {
  if (q::irten.allocated() && q::irten.size() >= n) return;
  ialo(q::irten, n, 10);
  ralo(q::rdcmag, n, 10);
  ralo(q::rdcrho, n, 10);
  ialo2(q::irtena, 4, n, 0, 10);
}

}  // namespace

void rdc_item(Reader& r) {
  const std::string& tag = r.item_tag;
  const std::string& v = r.item_value;
  if (tag == "sf_framecode") {
    r.tensor = 0;
    std::size_t p = v.size();
    while (p > 0 && v[p - 1] >= '0' && v[p - 1] <= '9') --p;
    int number = 0;
    if (p == 0 || (p < v.size() && !int_word(std::string_view(v).substr(p), number))) return bad_line(r);
    // A name without a number: the number after those of the tensors
    // before it, so that its couplings are kept.
    if (p == v.size()) {
      for (int t = 1; t <= q::nrten; ++t) number = std::max(number, q::irten(t));
      if (number == 2147483647) return bad_line(r);
      ++number;
    }
    r.tensor = ++q::nrten;
    grow_tensors(r.tensor);
    q::irten(r.tensor) = number;
    q::rdcmag(r.tensor) = 0.0;
    q::rdcrho(r.tensor) = 0.0;
    for (int i = 1; i <= 4; ++i) q::irtena(i, r.tensor) = 0;
    return;
  }
  if (r.tensor == 0) return;
  if (tag == "tensor_magnitude" || tag == "tensor_rhombicity") {
    if (v == ".") return;
    double x = 0.0;
    if (!real_word(v, x)) return bad_line(r);
    (tag == "tensor_magnitude" ? q::rdcmag : q::rdcrho)(r.tensor) = x;
  } else if (tag == "tensor_chain_code") {
    r.tensor_chain = v == "." ? std::string() : std::string(trimr(v));
  } else if (tag == "tensor_sequence_code") {
    if (v == ".") return;
    const std::string text = r.tensor_chain + v;
    const int res = iresid(text, "*", 2);
    if (res < 1) {
      if (r.mode < 2)
        wrnmsg("Tensor residue " + strp(text) + " of frame " + strq(r.frame_name) +
               " is not in the molecule: the tensor is fitted to the couplings.");
      return;
    }
    const std::array<int, 4> atoms = tenatm(res);
    if (atoms[3] < 1) return bad_line(r);
    for (int i = 1; i <= 4; ++i) q::irtena(i, r.tensor) = atoms[static_cast<std::size_t>(i - 1)];
  }
}

void rdc_row(Reader& r) {
  if (!r.columns_ok) {
    std::vector<std::string> names{"restraint_id"};
    atom_columns(names, "1");
    atom_columns(names, "2");
    for (const char* n : {"weight", "target_value", "target_value_uncertainty", "scale", "restraint_combination_id"})
      names.emplace_back(n);
    if (!lookup(r, names, names.size())) return bad_line(r);
    r.columns_ok = true;
  }
  if (q::na <= 0) return no_molecule(r);
  if (r.tensor == 0) return bad_line(r);
  int id = 0;
  std::vector<int> pair[2];
  if (!row_restraint(r, Use::rdc, q::nrdc, id, pair)) return;
  const int a1 = pair[0][0], a2 = pair[1][0];
  // A row that cannot be used leaves its group out.
  auto bad = [&r] {
    drop_run(r, q::nrdc);
    bad_line(r);
  };
  if (vardis(a1, a2)) return bad();
  double value = 0.0, tol = 0.0, weight = 1.0, scale = 0.0;
  if (!real_word(word(r, r.col[10]), value) || !real_word(word(r, r.col[11]), tol)) return bad();
  if (word(r, r.col[9]) != "." && !real_word(word(r, r.col[9]), weight)) return bad();
  if (word(r, r.col[12]) == ".") {
    scale = scardc(a1, a2, 0.0);
    if (haverr()) return bad();
  } else if (!real_word(word(r, r.col[12]), scale)) {
    return bad();
  }
  const int k = q::nrdc + 1;
  alordc(k, 500);
  q::irdcid(k) = id;
  q::irdca(1, k) = a1;
  q::irdca(2, k) = a2;
  q::rdc(k) = value;
  q::tolrdc(k) = tol;
  q::weirdc(k) = weight;
  q::rdcsca(k) = scale;
  q::rdcsel(k) = true;
  q::irdct(k) = r.tensor;
  for (int s = 1; s <= selectdata::nrsl; ++s) selectdata::rsl(k, s) = false;
  q::nrdc = k;
  join(r, q::inrdc, k);
}

// ---- Spectra and peaks -------------------------------------------------

int shift_list_named(const Reader& r, std::string_view frame) {
  constexpr std::string_view prefix = "nef_chemical_shift_list_";
  if (frame.substr(0, prefix.size()) != prefix) return 0;
  for (int s = 1; s <= r.nshift; ++s)
    if (txteq(q::cslnam(s), frame.substr(prefix.size()))) return s;
  return 0;
}

void shift_list_not_held(const Reader& r, std::string_view frame, std::string_view name, bool frame_read) {
  if (r.mode >= 2) return;
  const std::string text = "Frame " + strq(frame) + " names the chemical shift list " + strq(name) +
                           (frame_read ? ", which holds no shifts." : ", which is not in the file before it.");
  if (r.mode == 0) errmsg(text);
  else wrnmsg(text);
}

void spectrum_item(Reader& r) {
  const std::string& tag = r.item_tag;
  const std::string& v = r.item_value;
  if (tag == "sf_framecode") {
    const int l = q::npkl + 1;
    make_slot(r, l);
    q::npkl = l;
    r.peak_list = l;
    r.peak_shift_list.resize(static_cast<std::size_t>(l) + 1, 0);
    r.peak_shift_list[static_cast<std::size_t>(l)] = 0;
    q::pklnam(l) = v.size() > 17 ? v.substr(17) : std::string();
    q::ndim(l) = 0;
    q::ipspec(l) = 0;
    q::specnam(l) = "";
    q::nefspc(l) = {};
    q::nefspc(l).list = trimr(q::pklnam(l).str());
    for (int k = 1; k <= 8; ++k) {
      q::iperm(k, l) = k;
      q::ipel(k, l) = 0;
      q::sw(k, l) = "";
      q::sf(k, l) = "";
      q::lab(k, l) = "";
      // Every atom can be observed in every dimension, as for lists read
      // from peak-list files.
      for (int a = 1; a <= q::na; ++a) q::aobs(a, l, k) = true;
    }
    return;
  }
  const int l = r.peak_list;
  if (l == 0) return;
  if (tag == "num_dimensions") {
    int n = 0;
    if (!int_word(v, n) || n < 2 || n > 8) return bad_line(r);
    q::ndim(l) = n;
    q::nefspc(l).ndim = n;
  } else if (v == ".") {
    return;  // not given (no shift list or spectrum type was known)
  } else if (tag == "experiment_classification") {
    q::nefspc(l).classification = v;
  } else if (tag == "quarn_spectrum_type") {
    // This program's type of the list, whatever the experiment type says.
    const int t = spectrum_index(v);
    if (t == 0) return bad_line(r);
    q::ipspec(l) = t;
    r.type_line_no = 0;
    r.library_type_line_no = r.line_no;
    r.library_type_line = held(r);
  } else if (tag == "chemical_shift_list") {
    const int known = shift_list_named(r, v);
    // The list takes the shifts of the list named when the file ends
    // (attach_shift_lists).
    if (known != 0) r.peak_shift_list[static_cast<std::size_t>(l)] = known;
    // A shift list left out by take or skip: the peaks are read without it.
    if (known != 0 || r.skipped.count(v) > 0) return;
    // Its frame follows: the list is tied when the file ends.
    if (r.file_shift_frames.count(v) > 0 && r.shift_frames.count(v) == 0) {
      r.late_shift_lists.push_back({l, v, r.frame_name, held(r), r.line_no});
      return;
    }
    // A shift-list frame without rows makes no list.
    shift_list_not_held(r, r.frame_name, v, r.shift_frames.count(v) > 0);
    return bad_line(r);
  } else if (tag == "experiment_type") {
    q::nefspc(l).experiment_type = v;
    const int t = spectrum_index(v);
    if (t == 0) {
      r.type_named = true;
      // Taken from the dimensions when the peaks start.
      r.type_line_no = r.line_no;
      r.type_line = held(r);
      return;
    }
    q::ipspec(l) = t;
    r.library_type_line_no = r.line_no;
    r.library_type_line = held(r);
  }
}

namespace {

// Element code of a NEF axis code (isotope): 1H 1, 13C 6, 15N 7, 31P 15;
// 0 for others.
int axis_element(std::string_view axis) {
  if (axis == "1H") return 1;
  if (axis == "13C") return 6;
  if (axis == "15N") return 7;
  if (axis == "31P") return 15;
  return 0;
}

// A library type of another number of dimensions than the frame's
// num_dimensions: the line that gave the type is bad and the list has no
// type (its peaks are read in the frame's order), instead of positions of
// two NEF dimensions going to one dimension of the type.
void check_type_dimensions(Reader& r, int l) {
  const int t = q::ipspec(l);
  if (t < 1 || q::ndim(l) < 1 || spectradata::spec(t).ndim == q::ndim(l)) return;
  q::ipspec(l) = 0;
  if (r.mode < 2) {
    const std::string text = "Frame " + strq(r.frame_name) + " has " + plural(q::ndim(l), "dimension") +
                             ", its spectrum type " + strq(trimr(spectradata::spec(t).name.str())) + " " +
                             intp(spectradata::spec(t).ndim) + ".";
    if (r.mode == 0) errmsg(text);
    else wrnmsg(text);
  }
  if (r.library_type_line_no > 0) bad_line_at(r, r.library_type_line_no, r.library_type_line);
  else bad_line(r);
}

void dimension_row(Reader& r) {
  if (!r.columns_ok) {
    if (!lookup(r, {"dimension_id", "axis_code", "axis_unit", "spectrometer_frequency", "spectral_width",
                    "value_first_point", "folding", "absolute_peak_positions", "is_acquisition", "quarn_dimension"},
                2))
      return bad_line(r);
    r.columns_ok = true;
  }
  const int l = r.peak_list;
  if (l == 0) return bad_line(r);
  check_type_dimensions(r, l);
  if (r.stop) return;
  const std::string_view axis = word(r, r.col[1]);
  int d = 0;
  // The axis code of dimension d, kept for taking the type from the
  // dimensions, and the first row that gives one.
  auto keep_axis = [&] {
    if (r.axes.size() < static_cast<std::size_t>(q::ndim(l))) r.axes.resize(static_cast<std::size_t>(q::ndim(l)));
    r.axes[static_cast<std::size_t>(d - 1)] = std::string(axis);
    if (r.type_line_no == 0) {
      r.type_line_no = r.line_no;
      r.type_line = held(r);
    }
  };
  // What the row says, kept for writing the list again.
  if (int_word(word(r, r.col[0]), d) && d >= 1 && d <= std::min(q::ndim(l), 8)) {
    auto text = [&r](std::size_t c) {
      const std::string_view w = word(r, r.col[c]);
      return r.col[c] == 0 || w == "." ? std::string() : std::string(w);
    };
    quarndata::NefDimension& k = r.spec_dims[static_cast<std::size_t>(d - 1)];
    k = {text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8)};
  }
  d = 0;
  if (q::ipspec(l) < 1) {
    // Without spectrum type the axis code "." stands for "not given";
    // others are kept for taking the type from the dimensions.
    if (axis == ".") return;
    if (!int_word(word(r, r.col[0]), d) || d < 1 || d > q::ndim(l)) return bad_line(r);
    return keep_axis();
  }
  const spectradata::spectrum_type& t = spectradata::spec(q::ipspec(l));
  const int n = std::min(q::ndim(l), t.ndim);
  // The type's dimension by this program's own column, else by the axis
  // code when that is the dimension's name.
  const std::string_view own = r.col[9] != 0 ? word(r, r.col[9]) : axis;
  int dim = 0;
  for (int i = 1; i <= n && dim == 0; ++i) {
    if (txteq(t.dimnam(i), own)) dim = i;
  }
  if (!int_word(word(r, r.col[0]), d) || d < 1 || d > q::ndim(l)) return bad_line(r);
  // An isotope that the own column's dimension does not carry (a type
  // edited to one of another nucleus) is matched by its isotope too, so
  // that the positions of a 13C axis do not go to a 15N dimension.
  const int element = axis_element(axis);
  const bool other_nucleus = dim != 0 && r.col[9] != 0 && element != 0 &&
                             spectrum_dimension_element(q::ipspec(l), dim) != 0 &&
                             spectrum_dimension_element(q::ipspec(l), dim) != element;
  if (element != 0 && (dim == 0 || other_nucleus)) {
    // An isotope: matched with the type's dimensions at the first peak.
    r.isotope_axes = true;
    return keep_axis();
  }
  if (dim == 0) return bad_line(r);
  // One row for each NEF dimension, one NEF dimension for each dimension of
  // the type: a row that repeats either would put the positions of two
  // NEF dimensions into one dimension of the list.
  for (int e = 1; e <= 8; ++e) {
    const int named = r.dim_named[static_cast<std::size_t>(e - 1)];
    if (named == dim || (e == d && named != 0)) return bad_line(r);
  }
  r.dim_named[static_cast<std::size_t>(d - 1)] = dim;
  q::iperm(d, l) = dim;
  q::ipel(dim, l) = spectrum_dimension_element(q::ipspec(l), dim);
}

// A row of the transfer loop, kept for taking the type from the
// dimensions; a row that does not read is left out.
void transfer_row(Reader& r) {
  if (!r.columns_ok) {
    if (!lookup(r, {"dimension_1", "dimension_2", "transfer_type"}, 3)) return;
    r.columns_ok = true;
  }
  NefTransfer t;
  if (!int_word(word(r, r.col[0]), t.dim1) || !int_word(word(r, r.col[1]), t.dim2)) return;
  t.type = std::string(word(r, r.col[2]));
  const int indirect = column(r, "is_indirect");
  r.spec_transfers.push_back({t.dim1, t.dim2, t.type, indirect != 0 ? std::string(word(r, indirect)) : "."});
  r.transfers.push_back(std::move(t));
}

// Sets spectrum type t on list l with the dimensions of the derived type;
// false when t does not have them. Peak entries of the list stored before
// move to the type's dimensions.
bool set_derived_type(int l, int t, const NefDerivedType& type) {
  std::array<int, 8> perm{}, iel{};
  if (!nef_type_dimensions(t, type, perm, iel)) return false;
  const int n = q::ndim(l);
  // Entries are stored only once the list has a type.
  for (int e = 1; e <= q::npeaks && q::ipspec(l) >= 1; ++e) {
    if (q::ipkl(e) != l) continue;
    std::array<double, 8> v{};
    std::array<int, 8> a{};
    for (int d = 1; d <= n; ++d) {
      v[static_cast<std::size_t>(d - 1)] = q::ppm(q::iperm(d, l), e);
      a[static_cast<std::size_t>(d - 1)] = q::ipa(q::iperm(d, l), e);
    }
    for (int d = 1; d <= n; ++d) {
      q::ppm(perm[static_cast<std::size_t>(d - 1)], e) = v[static_cast<std::size_t>(d - 1)];
      q::ipa(perm[static_cast<std::size_t>(d - 1)], e) = a[static_cast<std::size_t>(d - 1)];
    }
  }
  q::ipspec(l) = t;
  for (int d = 1; d <= n; ++d) {
    q::iperm(d, l) = perm[static_cast<std::size_t>(d - 1)];
    q::ipel(d, l) = iel[static_cast<std::size_t>(d - 1)];
  }
  return true;
}

// A library type that has no dimension for an isotope of the frame (a
// 15N axis with the type C13NOESY): the line that gave the type is bad and
// the list has no type, its peaks read in the frame's order, instead of
// the positions of that axis going to a dimension of another nucleus.
void drop_unmatched_type(Reader& r, int l, int d, std::string_view axis) {
  const int t = q::ipspec(l);
  q::ipspec(l) = 0;
  for (int k = 1; k <= 8; ++k) {
    q::iperm(k, l) = k;
    q::ipel(k, l) = 0;
    r.dim_named[static_cast<std::size_t>(k - 1)] = 0;
  }
  if (r.mode < 2) {
    const std::string text = "Frame " + strq(r.frame_name) + " has the axis " + std::string(axis) + " (dimension " +
                             intp(d) + "), for which its spectrum type " +
                             strq(trimr(spectradata::spec(t).name.str())) + " has no dimension left.";
    if (r.mode == 0) errmsg(text);
    else wrnmsg(text);
  }
  if (r.library_type_line_no > 0) bad_line_at(r, r.library_type_line_no, r.library_type_line);
  else bad_line_at(r, r.type_line_no, r.type_line);
}

// A library type whose dimensions the frame gives by isotope: the roles of
// a NOESY when the transfers give them for this type, else each NEF
// dimension the type's first unused dimension of its element. An isotope
// that the type has no dimension left for drops the type
// (drop_unmatched_type).
// True when the dimensions were matched one by one (the NEF dimensions
// without a usable row are still to be given theirs), false when the
// transfers gave them all or the type was dropped.
bool match_isotopes(Reader& r, int l) {
  const int t = q::ipspec(l);
  std::vector<std::string> axes = r.axes;
  axes.resize(static_cast<std::size_t>(std::max(q::ndim(l), 0)));
  const std::optional<NefDerivedType> type = derive_nef_type(axes, r.transfers);
  if (type && spectrum_index(type->name) == t) {
    q::ipspec(l) = 0;
    if (set_derived_type(l, t, *type)) return false;
    q::ipspec(l) = t;
  }
  // Dimensions given by the type's names keep theirs.
  std::array<bool, 8> used{};
  for (int d = 1; d <= std::min(q::ndim(l), 8); ++d) {
    const int named = r.dim_named[static_cast<std::size_t>(d - 1)];
    if (named >= 1 && named <= 8) used[static_cast<std::size_t>(named - 1)] = true;
  }
  for (int d = 1; d <= q::ndim(l); ++d) {
    const int el = axis_element(axes[static_cast<std::size_t>(d - 1)]);
    if (el == 0) continue;
    int dim = 0;
    for (int i = 1; i <= std::min(q::ndim(l), spectradata::spec(t).ndim) && dim == 0; ++i) {
      if (!used[static_cast<std::size_t>(i - 1)] && spectrum_dimension_element(t, i) == el) dim = i;
    }
    if (dim == 0) {
      drop_unmatched_type(r, l, d, axes[static_cast<std::size_t>(d - 1)]);
      return false;
    }
    used[static_cast<std::size_t>(dim - 1)] = true;
    r.dim_named[static_cast<std::size_t>(d - 1)] = dim;
    q::iperm(d, l) = dim;
    q::ipel(dim, l) = el;
  }
  return true;
}

// Gives the NEF dimensions that no usable dimension row named the
// dimensions of the library type left over, in order, so that each
// dimension of the list holds the positions of one NEF dimension.
void complete_dimensions(const Reader& r, int l) {
  const int t = q::ipspec(l);
  const int n = q::ndim(l);
  if (t < 1 || n < 1 || n > 8 || spectradata::spec(t).ndim != n) return;
  std::array<bool, 8> used{};
  for (int d = 1; d <= n; ++d) {
    const int named = r.dim_named[static_cast<std::size_t>(d - 1)];
    if (named >= 1 && named <= n) used[static_cast<std::size_t>(named - 1)] = true;
  }
  int next = 1;
  for (int d = 1; d <= n; ++d) {
    if (r.dim_named[static_cast<std::size_t>(d - 1)] >= 1) continue;
    while (used[static_cast<std::size_t>(next - 1)]) ++next;
    used[static_cast<std::size_t>(next - 1)] = true;
    q::iperm(d, l) = next;
    q::ipel(next, l) = spectrum_dimension_element(t, next);
  }
}

// The spectrum type of a frame without a library type, taken from its
// dimensions once (at the first peak row, or at the end of a frame without
// peaks). Neither found nor taken: the experiment_type line is bad (a frame
// without experiment type has no type).
void resolve_type(Reader& r) {
  if (r.type_resolved) return;
  r.type_resolved = true;
  const int l = r.peak_list;
  if (l == 0) return;
  check_type_dimensions(r, l);
  if (r.stop) return;
  if (q::ipspec(l) >= 1) {
    if (!r.isotope_axes || match_isotopes(r, l)) complete_dimensions(r, l);
    return;
  }
  if (r.type_line_no == 0) return;
  std::vector<std::string> axes = r.axes;
  axes.resize(static_cast<std::size_t>(std::max(q::ndim(l), 0)));
  const std::optional<NefDerivedType> type = derive_nef_type(axes, r.transfers);
  if (type && set_derived_type(l, spectrum_index(type->name), *type)) {
    r.derived = type;
    return;
  }
  // A frame that names no experiment type reads as a list without type.
  if (r.type_named) bad_line_at(r, r.type_line_no, r.type_line);
}

// NEF dimension whose values go to stored column j of list l.
int nef_dimension(int l, int j) {
  for (int d = 1; d <= q::ndim(l); ++d) {
    if (q::iperm(d, l) == j) return d;
  }
  return j;
}

void peak_row(Reader& r) {
  if (q::na <= 0) return no_molecule(r);
  const int l = r.peak_list;
  if (l == 0 || q::ndim(l) < 1) return bad_line(r);
  const int n = q::ndim(l);
  if (!r.type_resolved) {
    resolve_type(r);
    if (r.stop) return;
  }
  if (!r.columns_ok) {
    std::vector<std::string> names{"peak_id", "volume", "quarn_color"};
    for (int j = 1; j <= n; ++j) {
      const std::string k = std::to_string(nef_dimension(l, j));
      names.push_back("position_" + k);
      atom_columns(names, k);
    }
    if (!lookup(r, names, 2)) return bad_line(r);
    int present = 0;
    for (int j = 1; j <= n; ++j) {
      const std::size_t c = 3 + 5 * static_cast<std::size_t>(j - 1);
      if (r.col[c] == 0) return bad_line(r);
      for (std::size_t i = 1; i <= 4; ++i) present += r.col[c + i] != 0 ? 1 : 0;
    }
    if (present != 0 && present != 4 * n) return bad_line(r);
    r.assigned = present != 0;
    r.height_col = column(r, "height");
    r.columns_ok = true;
  }
  int id = 0;
  if (!int_word(word(r, r.col[0]), id)) return bad_line(r);
  // Rows with equal peak_id in a row are one peak; a row that cannot be
  // used, or that names a residue left out, leaves the peak out.
  if (!r.in_peak || id != r.peak_run_id) {
    r.in_peak = true;
    r.peak_run_id = id;
    r.peak_run_first = 0;
    r.peak_dropped = false;
  }
  if (r.peak_dropped) return;
  auto drop = [&r] {
    if (r.peak_run_first > 0) q::npeaks = r.peak_run_first - 1;
    r.peak_run_first = 0;
    r.peak_dropped = true;
  };
  // A volume or height "." is not given: the volume stays 0 and is marked
  // so, the height keeps its marker.
  double volume = 0.0, height = q::no_height;
  int colour = 0;
  const bool no_volume = word(r, r.col[1]) == ".";
  bool bad = !no_volume && !real_word(word(r, r.col[1]), volume);
  if (!bad && r.height_col != 0 && word(r, r.height_col) != ".") bad = !real_word(word(r, r.height_col), height);
  if (!bad && r.col[2] != 0 && word(r, r.col[2]) != ".") bad = !int_word(word(r, r.col[2]), colour);
  std::array<double, 8> position{};
  std::array<std::vector<int>, 8> assignment;
  for (int j = 1; j <= n && !bad; ++j) {
    const auto u = static_cast<std::size_t>(j - 1);
    const std::size_t c = 3 + 5 * u;
    bad = !real_word(word(r, r.col[c]), position[u]);
    assignment[u].assign(1, 0);
    if (bad || !r.assigned) continue;
    // An atom not found leaves the dimension unassigned (an error in a
    // strict reading); alternatives give the peak further assignments.
    std::vector<int> atoms;
    const Ref ref = reference(r, word(r, r.col[c + 1]), word(r, r.col[c + 2]), word(r, r.col[c + 4]), Use::peak, atoms);
    if (ref == Ref::left_out) {
      count_left(r, Use::peak);
      return drop();
    }
    bad = haverr();
    if (ref == Ref::atoms) assignment[u] = atoms;
  }
  if (bad) {
    drop();
    return bad_line(r);
  }
  // One entry for each combination of the dimensions' assignments.
  std::array<std::size_t, 8> pick{};
  for (;;) {
    const int e = q::npeaks + 1;
    alopik(e, 5000);
    inipik(e);
    q::ipkl(e) = l;
    q::npk(e) = id;
    q::novol(e) = no_volume;
    q::vol(e) = volume;
    if (height != q::no_height) q::height(e) = height;
    if (r.col[2] != 0 && word(r, r.col[2]) != ".") q::icolor(e) = colour;
    for (int j = 1; j <= n; ++j) {
      const auto u = static_cast<std::size_t>(j - 1);
      q::ppm(j, e) = position[u];
      if (r.assigned) q::ipa(j, e) = assignment[u][pick[u]];
    }
    q::npeaks = e;
    if (r.peak_run_first == 0) r.peak_run_first = e;
    int j = 0;
    while (j < n && ++pick[static_cast<std::size_t>(j)] == assignment[static_cast<std::size_t>(j)].size())
      pick[static_cast<std::size_t>(j++)] = 0;
    if (j == n) break;
  }
}

}  // namespace

void spectrum_row(Reader& r) {
  if (r.loop_cat == "nef_spectrum_dimension") dimension_row(r);
  else if (r.loop_cat == "nef_spectrum_dimension_transfer") transfer_row(r);
  else peak_row(r);
}

namespace {

// What the frame said of the list's dimensions and transfers, by the
// list's columns, kept with the list.
void keep_frame(const Reader& r, int l) {
  quarndata::NefSpectrum& k = q::nefspc(l);
  k.type = q::ipspec(l);
  auto column = [l](int d) { return d >= 1 && d <= q::ndim(l) ? q::iperm(d, l) : 0; };
  for (int d = 1; d <= q::ndim(l); ++d) {
    const int j = column(d);
    if (j >= 1 && j <= 8) k.dims[static_cast<std::size_t>(j - 1)] = r.spec_dims[static_cast<std::size_t>(d - 1)];
  }
  k.transfers.clear();
  for (const quarndata::NefTransferRow& t : r.spec_transfers) {
    if (column(t.column1) >= 1 && column(t.column2) >= 1)
      k.transfers.push_back({column(t.column1), column(t.column2), t.type, t.indirect});
  }
}

// A type taken from the dimensions: C13AROMNOESY when the 13C positions of
// the peaks are aromatic; reported.
void derived_end(Reader& r, int l) {
  if (!r.derived) return;
  const NefDerivedType& type = *r.derived;
  std::vector<double> carbon;
  if (type.carbon) {
    const int j = q::iperm(type.heavy, l);
    for (int e = 1; e <= q::npeaks; ++e) {
      if (q::ipkl(e) == l) carbon.push_back(q::ppm(j, e));
    }
  }
  const std::string name = nef_type_name(type, carbon);
  // Stays the type taken so far when the library lacks the other.
  if (name != type.name) set_derived_type(l, spectrum_index(name), type);
  const spectradata::spectrum_type& t = spectradata::spec(q::ipspec(l));
  std::string format = strp(t.name), axes;
  for (int d = 1; d <= q::ndim(l); ++d) {
    format += " " + strp(t.dimnam(q::iperm(d, l)));
    if (static_cast<std::size_t>(d) <= r.axes.size())
      axes += (d > 1 ? " " : "") + r.axes[static_cast<std::size_t>(d - 1)];
  }
  putlin(2, "Peak list " + strq(q::pklnam(l)) + ": type " + format + " taken from the dimensions " + axes + ".");
}

}  // namespace

void spectrum_end(Reader& r) {
  resolve_type(r);
  const int l = r.peak_list;
  if (!r.stop && l != 0) {
    derived_end(r, l);
    keep_frame(r, l);
  }
}

}  // namespace quarn::nef
