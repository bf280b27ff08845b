/*
 * Divides the residues of a sequence into numbered molecules, pairs up their corresponding atoms
 * and dihedral angles, and keeps a table of classes for pairs of molecules. molec picks an action
 * by its word and runs it on the remaining parameters. The define action writes the molecule of
 * each residue and atom, clears the two equivalence tables, and with two or more molecules has
 * equivalences fill them and reset the class table. The contacts action rewrites only the class
 * table, using the molecule count that define left. All results stay in the shared quarndata
 * arrays, so define has to run before anything that reads equivalents.
 */
#include "molecule/molecules_command.h"

#include <algorithm>
#include <string>

#include "data/quarndata.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/linkers.h"
#include "calc/descriptors.h"
#include "molecule/resnum.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace multimer {

// Reads the class table up to nmol in both directions, so the table must already have at least
// that size. A class that no pair carries gives an empty list.
std::vector<std::pair<int, int>> class_pairs(int c) {
  std::vector<std::pair<int, int>> pairs;
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j)
      if (q::ipp(i, j) == c) pairs.emplace_back(i, j);
  return pairs;
}

bool defined() {
  // The bounds are tested first because the loop reads column 1. equivalences enters each atom of
  // molecule 1 as its own equivalent there, while define with a single molecule leaves the column
  // zero, which gives false.
  if (!q::iasym.allocated() || q::iasym.ubound(2) < 1) return false;
  for (int a = 1; a <= q::na; ++a)
    if (q::iasym(a, 1) >= 1) return true;
  return false;
}

void warn_skipped(int n, std::string_view noun) {
  if (n > 0) wrnmsg(plural(n, noun) + " without equivalent atom skipped.");
}

}  // namespace multimer

namespace {

// Molecule numbers per residue from the positional parameters; false on an
// error (nothing changed then). count: the number of molecules.
bool residue_molecules(Array<Str<1000>>& params, int nparam, Array<int>& mol, int& count) {
  mol.allocate(1, q::nr);
  // 0 marks a residue that belongs to no molecule.
  mol.fill(0);
  if (nparam == 1 && trimr(params(1).str()) == "*") {
    // Linker residues separate the molecules.
    Array<bool> linker(1, q::nr);
    bool any = false;
    for (int r = 1; r <= q::nr; ++r) {
      linker(r) = linker_residue(r);
      any = any || linker(r);
    }
    count = 0;
    // Without linkers nothing marks a boundary: count stays 0 and no residue is assigned.
    if (!any) return true;
    for (int r = 1; r <= q::nr; ++r) {
      if (linker(r)) continue;
      // A molecule starts at the first residue after a run of linkers, so a run of any length
      // counts as one boundary. With linkers at residues 4 and 5 of 8, the numbers become 1 1 1 0
      // 0 2 2 2. Testing r == 1 first keeps linker(0) from being read.
      if (r == 1 || linker(r - 1)) ++count;
      mol(r) = count;
    }
    return true;
  }
  Array<bool> flags(1, std::max(q::nr, 1));
  for (int k = 1; k <= nparam; ++k) {
    std::string text(trimr(params(k).str()));
    selres(text, flags);
    if (haverr()) return false;
    for (int r = 1; r <= q::nr; ++r) {
      if (!flags(r)) continue;
      // Parameter k selects molecule k, and a residue can have only one number, so a second
      // selection that hits it is an error. Only the caller's local array has been written by
      // then.
      if (mol(r) != 0) {
        errmsg("Overlapping molecules.");
        return false;
      }
      mol(r) = k;
    }
  }
  count = nparam;
  return true;
}

// Equivalent dihedral angles (on the last L angles of each molecule) and
// atoms (by position, between molecules of equal atom counts). True when
// two different molecules have equivalent atoms.
bool equivalences() {
  const int nmol = q::nmol;
  std::vector<std::vector<int>> angles(static_cast<std::size_t>(nmol) + 1);
  // Walking idord rather than the angle numbers puts every molecule's list in the same kind of
  // order, which the comparison by position below relies on.
  for (int p = 1; p <= q::nd; ++p) {
    const int d = q::idord(p);
    const int m = q::irmol(q::idr(d));
    if (m >= 1) angles[static_cast<std::size_t>(m)].push_back(d);
  }
  std::size_t len = angles[1].size();
  // The shortest list sets the common length; a molecule without angles makes it 0, and then no
  // angles are paired.
  for (int m = 2; m <= nmol; ++m) len = std::min(len, angles[static_cast<std::size_t>(m)].size());
  for (int m = 1; m <= nmol; ++m) {
    auto& list = angles[static_cast<std::size_t>(m)];
    // Surplus angles are dropped from the front: with lists of 12 and 10 angles, the first loses
    // its first two and its third is paired with the other's first.
    list.erase(list.begin(), list.end() - static_cast<long>(len));
  }
  for (int m1 = 1; m1 <= nmol; ++m1) {
    const auto& l1 = angles[static_cast<std::size_t>(m1)];
    for (int m2 = 1; m2 <= nmol; ++m2) {
      const auto& l2 = angles[static_cast<std::size_t>(m2)];
      bool same = true;
      // One differing name withholds the angle equivalents of the whole molecule pair, not just of
      // that angle. With m1 equal to m2 each angle maps to itself.
      for (std::size_t i = 0; i < len && same; ++i) same = txteq(q::dnam(l1[i]), q::dnam(l2[i]));
      if (!same) continue;
      for (std::size_t i = 0; i < len; ++i) q::idsym(l1[i], m2) = l2[i];
    }
  }
  std::vector<int> count(static_cast<std::size_t>(nmol) + 1, 0), first(static_cast<std::size_t>(nmol) + 1, 0);
  for (int a = 1; a <= q::na; ++a) {
    const int m = q::iamol(a);
    if (m < 1) continue;
    if (count[static_cast<std::size_t>(m)]++ == 0) first[static_cast<std::size_t>(m)] = a;
  }
  bool symmetric = false;
  for (int m1 = 1; m1 <= nmol; ++m1) {
    for (int m2 = 1; m2 <= nmol; ++m2) {
      const auto u1 = static_cast<std::size_t>(m1), u2 = static_cast<std::size_t>(m2);
      // Only the atom counts are compared, not the names; molecules without atoms are passed over.
      if (count[u1] == 0 || count[u1] != count[u2]) continue;
      if (m1 != m2) symmetric = true;
      // One constant shift serves the whole molecule, which relies on its atoms being numbered
      // consecutively. If molecule 1 starts at atom 1 and molecule 2 at atom 201, atom 5 gets 205.
      for (int a = 1; a <= q::na; ++a)
        if (q::iamol(a) == m1) q::iasym(a, m2) = a + (first[u2] - first[u1]);
    }
  }
  // Default classes: 1 for a molecule with itself, 2 for two different molecules, so ippmax is 2.
  q::ipp.allocate(1, nmol, 1, nmol);
  for (int i = 1; i <= nmol; ++i)
    for (int j = 1; j <= nmol; ++j) q::ipp(i, j) = i == j ? 1 : 2;
  q::ippmax = 2;
  return symmetric;
}

// Descriptor list of an item of molecule 1 and its equivalents; "none"
// where a molecule has no equivalent.
template <class Descr>
std::string equivalent_line(int item, const Array2<int>& sym, Descr descr) {
  std::string line(trimr(descr(item)));
  for (int m = 2; m <= q::nmol; ++m) {
    const int e = sym(item, m);
    line += " - " + (e >= 1 ? std::string(trimr(descr(e))) : std::string("none"));
  }
  return line;
}

void define_report(bool symmetric) {
  // No residue in a molecule: the count was 0.
  bool any = false;
  for (int r = 1; r <= q::nr && !any; ++r) any = q::irmol(r) >= 1;
  if (!any) {
    putlin(2, "No molecules defined.");
    return;
  }
  if (symmetric) putlin(2, "Symmetric multimer:");
  for (int m = 1; m <= q::nmol; ++m) {
    int lo = 0, hi = 0;
    for (int r = 1; r <= q::nr; ++r) {
      if (q::irmol(r) != m) continue;
      if (lo == 0) lo = r;
      hi = r;
    }
    if (lo == 0) {
      putlin(2, "Molecule " + intp(m) + ": no residues");
    } else {
      putlin(2, "Molecule " + intp(m) + ": residues " + std::string(trimr(q::rnum(lo).str())) + ".." +
                    std::string(trimr(q::rnum(hi).str())));
    }
  }
  if (inflev() < 4 || q::nmol < 2) return;
  putlin(4, "Equivalent atoms:");
  for (int a = 1; a <= q::na; ++a) {
    // Only atoms of molecule 1 start a line; those of the other molecules appear as their
    // equivalents.
    if (q::iamol(a) != 1) continue;
    bool has = false;
    for (int m = 2; m <= q::nmol && !has; ++m) has = q::iasym(a, m) >= 1;
    if (has) putlin(4, equivalent_line(a, q::iasym, adescr));
  }
  putlin(4, "Equivalent torsion angles:");
  for (int p = 1; p <= q::nd; ++p) {
    const int d = q::idord(p);
    if (q::irmol(q::idr(d)) != 1) continue;
    bool has = false;
    for (int m = 2; m <= q::nmol && !has; ++m) has = q::idsym(d, m) >= 1;
    if (has) putlin(4, equivalent_line(d, q::idsym, ddescr));
  }
}

// One contacts group: its molecule numbers, false when malformed.
bool group_numbers(std::string_view text, std::vector<int>& numbers) {
  // Accepts pairs such as 1,2=3,4: a comma inside a pair, an equals sign between pairs.
  numbers.clear();
  std::size_t p = 0;
  bool done = false;
  while (!done) {
    const std::size_t start = p;
    long long v = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      // The cap keeps a long string of digits from overflowing; reading goes on to the last digit.
      v = std::min(v * 10 + (text[p] - '0'), 1000000000LL);
      ++p;
    }
    if (p == start) return false;
    // The end of the text counts as an equals sign, so it is accepted only after the second number
    // of a pair. Thus "1,2" passes, while "1" fails for want of a comma and "1,2=" for want of a
    // number.
    char sep = '=';
    if (p == text.size()) done = true;
    else sep = text[p++];
    if (sep != (numbers.size() % 2 == 0 ? ',' : '=')) return false;
    if (v < 1 || v > q::nmol) return false;
    numbers.push_back(static_cast<int>(v));
  }
  return numbers.size() >= 2 && numbers.size() % 2 == 0;
}

}  // namespace

void molecules_define(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "*");
  if (haverr()) return;
  // Without parameters the present division into molecules is kept and only the equivalences are
  // worked out anew.
  if (nparam >= 1) {
    Array<int> mol;
    int count = 0;
    if (!residue_molecules(params, nparam, mol, count)) return;
    // nmol is at least 1 even when no residue is assigned, so the tables below always have a
    // column.
    q::nmol = std::max(count, 1);
    for (int r = 1; r <= q::nr; ++r) q::irmol(r) = mol(r);
    for (int a = 1; a <= q::na; ++a) q::iamol(a) = q::irmol(q::iar(a));
  }
  q::iasym.allocate(1, q::na, 1, q::nmol);
  q::iasym.fill(0);
  q::idsym.allocate(1, q::nd, 1, q::nmol);
  q::idsym.fill(0);
  // With one molecule equivalences is not called: both tables stay zero and the class table is
  // left alone.
  const bool symmetric = q::nmol >= 2 && equivalences();
  define_report(symmetric);
}

void molecules_contacts(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "* zero append");
  if (haverr()) return;
  const int nmol = q::nmol;
  // A group's text without its "=0" (contacts that are left out).
  const auto group_text = [&params](int g, bool& zero) {
    std::string text(trimr(params(g).str()));
    // The length test leaves a bare "=0" unstripped, so that group_numbers rejects it.
    zero = text.size() > 2 && text.compare(text.size() - 2, 2, "=0") == 0;
    if (zero) text.resize(text.size() - 2);
    return text;
  };
  // Every group is checked before the table changes, so that a malformed
  // one leaves it as it was.
  std::vector<int> numbers;
  bool zero = false;
  for (int g = 1; g <= nparam; ++g) {
    if (!group_numbers(group_text(g, zero), numbers)) {
      errmsg("Illegal parameter " + strq(std::string(trimr(params(g).str()))) + ".");
      return;
    }
  }
  if (!q::ipp.allocated() || q::ipp.ubound(1) < nmol || q::ipp.ubound(2) < nmol) {
    q::ipp.allocate(1, nmol, 1, nmol);
    q::ipp.fill(0);
  }
  if (!option("append")) {
    // Until the last pass, 0 means a pair in no group yet and -1 a pair to be left out.
    const int v = option("zero") ? -1 : 0;
    for (int i = 1; i <= nmol; ++i)
      for (int j = 1; j <= nmol; ++j) q::ipp(i, j) = v;
    q::ippmax = 0;
  }
  for (int g = 1; g <= nparam; ++g) {
    // The result needs no test, since the loop above has accepted every group.
    group_numbers(group_text(g, zero), numbers);
    // Each ordinary group takes the next class number, while "=0" groups share -1 for now. Pairs
    // are ordered: 1,2 sets entry (1,2) but not (2,1), and a later group overwrites an earlier
    // one.
    const int c = zero ? -1 : q::ippmax + 1;
    q::ippmax = std::max(q::ippmax, c);
    for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) q::ipp(numbers[k], numbers[k + 1]) = c;
  }
  // Every pair outside the positive classes gets a number of its own, negative if it is left out.
  // For two molecules and the group 1,1=2,2, the diagonal has class 1 and pairs (1,2) and (2,1)
  // get 2 and 3, or -2 and -3 with the option zero.
  int k = q::ippmax + 1;
  for (int i = 1; i <= nmol; ++i) {
    for (int j = 1; j <= nmol; ++j) {
      if (q::ipp(i, j) > 0) continue;
      q::ipp(i, j) = q::ipp(i, j) == 0 ? k : -k;
      ++k;
    }
  }
  if (inflev() >= 4) {
    // At most 50 values a line; a longer row goes on in further lines.
    for (int i = 1; i <= nmol; ++i) {
      std::string line;
      for (int j = 1; j <= nmol; ++j) {
        line += fmt_i(q::ipp(i, j), 5);
        if (j % 50 == 0 || j == nmol) {
          putlin(4, line);
          line.clear();
        }
      }
    }
  }
  putlin(2, plural(nparam, "group") + " of symmetric contacts added.");
}

void molec(Array<Str<1000>>& params, int& nparam) {
  using Run = void (*)(Array<Str<1000>>& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"define", molecules_define},
      {"identity", molecules_identity},
      {"symdist", molecules_symdist},
      {"symmetrize", molecules_symmetrize},
      {"intrainter", [](Array<Str<1000>>&, int&) { molecules_intrainter(); }},
      {"principal", molecules_principal},
      {"contacts", molecules_contacts},
      {"sort", molecules_sort},
  };
  static_assert(own_routines(actions));
  std::string action;
  // A null result means there is no action to run, and params and nparam are passed on as
  // parse_action leaves them.
  if (const Run* run = parse_action(actions, "=define **", params, nparam, "molecules ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
