// RDC and PCS restraint files (read rdc, read pcs).
//
// Deviations: a restraint line too short to carry a group mark ends an
// open "&" group, so that group members stay consecutive; a coupling line
// that is skipped (unknown name, atoms not rigidly connected, unknown
// tensor) leaves the open group as it was; a coupling that names tensor 1
// while no tensor is stored gets the first tensor slot, as a coupling that
// names none, so that files written without tensors read back; the scale
// factor is computed from the coordinates only when the line does not
// give it, and a failure to compute it stops the reading.
#include "io/rdc_pcs_reader.h"

#include <algorithm>
#include <optional>
#include <string>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/restraint_lines.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "data/selectdata.h"
#include "restraints/covalent_bounds.h"
#include "restraints/rdc_scale.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = selectdata;
namespace rl = restraint_lines;

namespace {

constexpr int kMaxWords = 12;

bool letter(std::string_view w) {
  return !w.empty() && ((w[0] >= 'a' && w[0] <= 'z') || (w[0] >= 'A' && w[0] <= 'Z'));
}

// A tensor line; a line of four words gets the default atom names.
bool tensor_line(Array<Str<20>>& w, int& nw) {
  if (nw == 4) {
    w(5) = "A0";
    w(6) = "AX";
    w(7) = "AY";
    w(8) = "AZ";
    nw = 8;
    return true;
  }
  return nw == 8 && letter(w(5).str()) && letter(w(6).str()) && letter(w(7).str()) && letter(w(8).str());
}

// Values and atoms of a tensor line.
struct Tensor {
  long long number = 0;
  double magnitude = 0.0;
  double rhombicity = 0.0;
  std::array<int, 4> atoms{};  // X, Y, Z, origin
};

// Reads the tensor line in w. Returns false after a read error (reported)
// and sets skip when the residue is not found.
bool read_tensor(const Array<Str<20>>& w, int mode, bool rdc, int count, const std::string& raw, Tensor& t,
                 bool& skip) {
  skip = false;
  const auto num = rl::int_word(w(1).str());
  const auto mag = list_read_r(w(2).str());
  const auto rho = list_read_r(w(3).str());
  if (!num || !mag || !rho || (rdc && *num < 1)) {
    rl::read_error(count, raw);
    return false;
  }
  t.number = *num;
  t.magnitude = *mag;
  t.rhombicity = *rho;
  const int r = iresid(w(4).str(), "*", mode);
  if (haverr()) {
    rl::read_error(count, raw);
    return false;
  }
  if (r == 0) {
    skip = true;
    return true;
  }
  // Origin, then the X, Y and Z axis atoms.
  const int slot[4] = {4, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    const int a = iatom(w(5 + i).str(), r, mode);
    if (haverr() || a == 0) {
      rl::read_error(count, raw);
      return false;
    }
    t.atoms[static_cast<std::size_t>(slot[i] - 1)] = a;
  }
  return true;
}

// The lines of an RDC or PCS file in words. next() hands on the next
// restraint line; the tensor lines before it go to store (read in the form
// of the kind, rdc) or are passed over when tensors are not read. A stored
// tensor line ends an open "&" group. next() is false at the end of the
// file and after a tensor line that does not read (failed, reported).
struct RestraintLines {
  RestraintLines(std::istream& in, int mode, bool rdc, bool tensors)
      : in(in), mode(mode), rdc(rdc), tensors(tensors) {}

  std::istream& in;
  int mode;
  bool rdc;
  bool tensors;
  rl::Groups groups;
  Array<Str<20>> w = Array<Str<20>>(1, kMaxWords);
  std::string raw;
  int count = 0;
  int nw = 0;
  bool failed = false;

  template <class Store>
  bool next(Store store) {
    while (rl::next_words(in, raw, count, w, nw, kMaxWords)) {
      if (rl::number_cut(raw, nw)) {
        rl::read_error(count, raw);
        failed = true;
        return false;
      }
      if (!tensor_line(w, nw)) return true;
      if (!tensors) continue;
      Tensor t;
      bool skip = false;
      if (!read_tensor(w, mode, rdc, count, raw, t, skip)) {
        failed = true;
        return false;
      }
      if (skip) continue;
      store(t);
      groups.open = 0;
    }
    return false;
  }
};

}  // namespace

std::array<int, 4> tenatm(int r) {
  std::array<int, 4> t{};
  for (int a = q::ifira(r); a <= q::ifira(r + 1) - 1; ++a) {
    const std::string_view name = q::anam(a).str();
    if (name == "AX") t[0] = a;
    if (name == "AY") t[1] = a;
    if (name == "AZ") t[2] = a;
    if (name == "A0") t[3] = a;
  }
  if (std::find(t.begin(), t.end(), 0) != t.end()) t = {0, 0, 0, 0};
  return t;
}

void getrdc(std::istream& in, bool notensor, int mode) {
  int n = q::nrdc;
  RestraintLines lines(in, mode, true, !notensor);
  Array<Str<20>>& w = lines.w;
  const std::string& raw = lines.raw;
  const int& count = lines.count;
  int& nw = lines.nw;
  rl::Groups& groups = lines.groups;
  const auto store = [](const Tensor& t) {
    int slot = q::nrten + 1;
    for (int s = 1; s <= q::nrten; ++s) {
      if (q::irten(s) == t.number) {
        slot = s;
        break;
      }
    }
    grow_rdc_tensors(slot);
    q::irten(slot) = static_cast<int>(t.number);
    q::rdcmag(slot) = t.magnitude;
    q::rdcrho(slot) = t.rhombicity;
    for (int i = 1; i <= 4; ++i) q::irtena(i, slot) = t.atoms[static_cast<std::size_t>(i - 1)];
    q::nrten = std::max(q::nrten, slot);
  };

  while (lines.next(store)) {
    if (nw < 8) return rl::read_error(count, raw);
    const int k = n + 1;
    alordc(k, 1000);
    q::irdcid(k) = k;
    int a1 = rl::atom_at(w, 1, mode);
    if (haverr()) return rl::read_error(count, raw);
    if (a1 == 0) continue;
    int a2 = rl::atom_at(w, 4, mode);
    if (haverr()) return rl::read_error(count, raw);
    if (a2 == 0) continue;
    if (vardis(a1, a2)) {
      const auto text = [&] {
        return "Atoms " + std::string(trimr(adesc(a1))) + " and " + std::string(trimr(adesc(a2))) +
               " are not rigidly connected.";
      };
      if (rl::reject(text, mode, count, raw)) return;
      continue;
    }
    sorta(a1, a2);
    q::irdca(1, k) = a1;
    q::irdca(2, k) = a2;
    const auto value = list_read_r(w(7).str());
    const auto tolerance = list_read_r(w(8).str());
    if (!value || !tolerance) return rl::read_error(count, raw);
    q::rdc(k) = *value;
    q::tolrdc(k) = *tolerance;
    q::inrdc(k) = 1;
    const rl::Groups::Action action = rl::Groups::trailing(w, nw, 8);

    q::weirdc(k) = 1.0;
    if (nw > 8) {
      const auto v = list_read_r(w(9).str());
      if (!v) return rl::read_error(count, raw);
      q::weirdc(k) = *v;
    }
    q::irdct(k) = 1;
    if (nw >= 10) {
      const auto num = rl::int_word(w(10).str());
      if (!num) return rl::read_error(count, raw);
      int slot = 0;
      for (int s = 1; s <= q::nrten && slot == 0; ++s) {
        if (q::irten(s) == *num) slot = s;
      }
      if (slot == 0 && q::nrten == 0 && *num == 1) slot = 1;
      if (slot == 0) {
        const auto text = [&] { return "Illegal tensor number " + intp(*num) + "."; };
        if (rl::reject(text, mode, count, raw)) return;
        continue;
      }
      q::irdct(k) = slot;
    }
    if (nw > 10) {
      const auto v = list_read_r(w(11).str());
      if (!v) return rl::read_error(count, raw);
      q::rdcsca(k) = *v;
    } else {
      q::rdcsca(k) = scardc(a1, a2, 0.0);
      if (haverr()) return rl::read_error(count, raw);
    }
    groups.apply(action, k, q::inrdc);
    q::rdcsel(k) = true;
    for (int s = 1; s <= sd::nrsl; ++s) sd::rsl(k, s) = false;
    n = k;
  }
  if (lines.failed) return;
  q::nrdc = n;
  alordc(n, 0);
}

void getpcs(std::istream& in, int mode) {
  int n = q::npcs;
  RestraintLines lines(in, mode, false, true);
  Array<Str<20>>& w = lines.w;
  const std::string& raw = lines.raw;
  const int& count = lines.count;
  int& nw = lines.nw;
  const auto store = [](const Tensor& t) {
    const int slot = q::npten + 1;
    grow_pcs_tensors(slot);
    q::ipgrp(slot) = static_cast<int>(t.number);
    q::pcsmag(slot) = t.magnitude;
    q::pcsrho(slot) = t.rhombicity;
    for (int i = 1; i <= 4; ++i) q::iptena(i, slot) = t.atoms[static_cast<std::size_t>(i - 1)];
    q::npten = slot;
  };

  while (lines.next(store)) {
    if (nw < 5) return rl::read_error(count, raw);
    const int k = n + 1;
    alopcs(k, 1000);
    q::ipcsid(k) = k;
    const int a = rl::atom_at(w, 1, mode);
    if (haverr()) return rl::read_error(count, raw);
    if (a == 0) continue;
    q::ipcsa(k) = a;
    const auto value = list_read_r(w(4).str());
    const auto tolerance = list_read_r(w(5).str());
    if (!value || !tolerance) return rl::read_error(count, raw);
    q::pcs(k) = *value;
    q::tolpcs(k) = *tolerance;
    q::inpcs(k) = 1;
    lines.groups.apply(rl::Groups::trailing(w, nw, 5), k, q::inpcs);
    q::weipcs(k) = 1.0;
    if (nw > 5) {
      const auto v = list_read_r(w(6).str());
      if (!v) return rl::read_error(count, raw);
      q::weipcs(k) = *v;
    }
    q::ipcst(k) = 1;
    if (nw > 6) {
      const auto v = rl::int_word(w(7).str());
      if (!v) return rl::read_error(count, raw);
      q::ipcst(k) = *v;
    }
    bool found = false;
    for (int s = 1; s <= q::npten && !found; ++s) found = q::ipgrp(s) == q::ipcst(k);
    if (!found) wrnmsg("No metal center for sample number " + intp(q::ipcst(k)) + ".");
    q::pcssel(k) = true;
    for (int s = 1; s <= sd::nssl; ++s) sd::ssl(k, s) = false;
    q::pcssca(k) = 1.0;
    n = k;
  }
  if (lines.failed) return;
  q::npcs = n;
  alopcs(n, 0);
}

}  // namespace quarn
