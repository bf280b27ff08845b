// RMSD statistics of the selected structures.
#include "analysis/bundle_rmsd.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "calc/superpose.h"
#include "data/quarndata.h"
#include "molecule/atomproperties.h"
#include "support/allocation.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Statistics of the last computation.
struct Remembered {
  double stddev = -1.0;
  double min = -1.0;
  double max = -1.0;
  int atoms = 0;
};
Remembered last;

constexpr double kUndefined = 1.0e10;

// Column of atom i of structure slot s in coo.
inline long column(int s, int i) { return static_cast<long>(qd::na) * s + i; }

bool defined(int s, int i) { return qd::atom_defined(column(s, i)); }

// All atoms of slot s into x (3 x na).
void all_atoms(int s, Array2<double>& x) {
  for (int i = 1; i <= qd::na; ++i)
    for (int k = 1; k <= 3; ++k) x(k, i) = qd::coo(k, column(s, i));
}

double distance(const Array2<double>& x, int i, const double* y) {
  double d2 = 0.0;
  for (int k = 1; k <= 3; ++k) d2 += (x(k, i) - y[k - 1]) * (x(k, i) - y[k - 1]);
  return std::sqrt(d2);
}

void clear_displacements() {
  for (Array<double>* a : {&qd::adisp, &qd::admax})
    if (!a->allocated() || a->lbound() != 1 || a->size() != qd::na) a->allocate(1, qd::na);
  for (int i = 1; i <= qd::na; ++i) {
    qd::adisp(i) = 0.0;
    qd::admax(i) = 0.0;
  }
}

// The selected atoms with a position in the reference (mode 1) and in
// every selected structure. Dummy atoms (element code 200 or more: the
// linker residues between the chains of a multimer, the tensor residue)
// are no atoms of the molecule and are left out: the linkers of calculated
// conformers lie wherever they fell, and with "CA" or "N CA C", whose
// names they bear, they would enter the RMSD of a dimer.
std::vector<int> compared_atoms(const Array<bool>& sel, int mode) {
  std::vector<int> list;
  const bool elements = qd::iael.allocated() && qd::iael.lbound() == 1 && qd::iael.ubound() >= qd::na;
  for (int i = 1; i <= qd::na; ++i) {
    if (!sel(i) || (elements && atomproperties::adummy(i))) continue;
    bool ok = mode != 1 || defined(0, i);
    for (int j = 1; ok && j <= qd::nsstr; ++j) ok = defined(qd::isstr(j), i);
    if (ok) list.push_back(i);
  }
  return list;
}

// Block j (1..ns): the listed atoms of structure isstr(j); block 0 is left
// for the reference.
std::vector<Array2<double>> structure_blocks(const std::vector<int>& list) {
  const int ns = qd::nsstr, n = static_cast<int>(list.size());
  std::vector<Array2<double>> block;
  try {
    block.resize(static_cast<std::size_t>(ns) + 1);
    for (auto& b : block) b.allocate(3, n);
  } catch (const std::bad_alloc&) {
    aloerr("armsd", __LINE__);
  }
  for (int j = 1; j <= ns; ++j) {
    const int s = qd::isstr(j);
    for (int p = 1; p <= n; ++p)
      for (int k = 1; k <= 3; ++k) block[static_cast<std::size_t>(j)](k, p) = qd::coo(k, column(s, list[static_cast<std::size_t>(p - 1)]));
  }
  return block;
}

}  // namespace

double mean_rmsd(const Array<bool>& sel) {
  const int ns = qd::nsstr;
  if (ns < 2) return -1.0;
  const std::vector<int> list = compared_atoms(sel, 0);
  const int n = static_cast<int>(list.size());
  if (n < 4) return -1.0;
  std::vector<Array2<double>> block = structure_blocks(list);
  // The mean structure as armsd makes it, on the listed atoms only (each
  // atom is moved on its own, so its sums are the same).
  Array2<double>& mean = block[0];
  Array2<double> z(3, n);
  for (int p = 1; p <= n; ++p)
    for (int k = 1; k <= 3; ++k) mean(k, p) = block[1](k, p);
  for (int j = 2; j <= ns; ++j) {
    z = block[static_cast<std::size_t>(j)];
    rmsd(block[static_cast<std::size_t>(j)], block[1], n, 1, z, n);
    for (int p = 1; p <= n; ++p)
      for (int k = 1; k <= 3; ++k) mean(k, p) += z(k, p);
  }
  for (int p = 1; p <= n; ++p)
    for (int k = 1; k <= 3; ++k) mean(k, p) = mean(k, p) / ns;
  double sum = 0.0;
  for (int j = 1; j <= ns; ++j) sum += rmsd(block[static_cast<std::size_t>(j)], mean, n, 0, z, 0);
  return sum / ns;
}

double armsd(const Array<bool>& sel, int mode) {
  if (mode < 0) {
    switch (mode) {
      case -1: return last.stddev;
      case -2: return last.min;
      case -3: return last.max;
      case -4: return last.atoms;
      default: return 0.0;
    }
  }
  last.stddev = last.min = last.max = -1.0;
  const int na = qd::na;
  clear_displacements();
  const int ns = qd::nsstr;
  if (ns < 1 || (mode != 1 && ns < 2) || mode > 3) return -1.0;

  const std::vector<int> list = compared_atoms(sel, mode);
  const int n = static_cast<int>(list.size());
  last.atoms = n;
  if (n < 4) return -1.0;

  // Block 0 the reference; ref: all atoms of the reference; z: one moved
  // structure.
  std::vector<Array2<double>> block = structure_blocks(list);
  Array2<double> ref, z;
  try {
    ref.allocate(3, na);
    z.allocate(3, na);
  } catch (const std::bad_alloc&) {
    aloerr("armsd", __LINE__);
  }

  if (mode == 1) {
    all_atoms(0, ref);
  } else {
    // Mean structure in the frame of the first selected structure.
    std::vector<bool> undefined(static_cast<std::size_t>(na) + 1, false);
    for (int i = 1; i <= na; ++i)
      for (int j = 1; j <= ns; ++j)
        if (!defined(qd::isstr(j), i)) undefined[static_cast<std::size_t>(i)] = true;
    all_atoms(qd::isstr(1), ref);
    for (int j = 2; j <= ns; ++j) {
      all_atoms(qd::isstr(j), z);
      rmsd(block[static_cast<std::size_t>(j)], block[1], n, 1, z, na);
      for (int i = 1; i <= na; ++i)
        for (int k = 1; k <= 3; ++k) ref(k, i) += z(k, i);
    }
    for (int i = 1; i <= na; ++i)
      for (int k = 1; k <= 3; ++k)
        ref(k, i) = undefined[static_cast<std::size_t>(i)] ? kUndefined : ref(k, i) / ns;
    if (mode == 3) {
      for (int i = 1; i <= na; ++i)
        for (int k = 1; k <= 3; ++k) qd::coo(k, i) = ref(k, i);
      qd::i0styp = 2;
    }
  }
  for (int p = 1; p <= n; ++p)
    for (int k = 1; k <= 3; ++k) block[0](k, p) = ref(k, list[static_cast<std::size_t>(p - 1)]);

  double rmin = 1.0e10, rmax = 0.0, sum = 0.0, sum2 = 0.0;
  clear_displacements();
  int comparisons = 0;
  // Atoms without a position in one of the compared structures have no
  // displacement (-1).
  std::vector<bool> unplaced(static_cast<std::size_t>(na) + 1, false);
  // One comparison: block p superimposed on block q, structure s moved with
  // it and measured against the positions y(i).
  auto compare = [&](int p, int q, int s, auto y) {
    all_atoms(s, z);
    const double r = rmsd(block[static_cast<std::size_t>(p)], block[static_cast<std::size_t>(q)], n, 1, z, na);
    ++comparisons;
    sum += r;
    sum2 += r * r;
    rmin = std::min(rmin, r);
    rmax = std::max(rmax, r);
    for (int i = 1; i <= na; ++i) {
      const double yi[3] = {y(1, i), y(2, i), y(3, i)};
      if (!defined(s, i) || !qd::coordinate_defined(yi[0], yi[1], yi[2])) {
        unplaced[static_cast<std::size_t>(i)] = true;
        continue;
      }
      const double di = distance(z, i, yi);
      qd::adisp(i) += di;
      qd::admax(i) = std::max(qd::admax(i), di);
    }
  };
  if (mode == 2) {
    for (int p = 1; p < ns; ++p) {
      for (int q = p + 1; q <= ns; ++q) {
        const int sq = qd::isstr(q);
        compare(p, q, qd::isstr(p), [sq](int k, int i) { return qd::coo(k, column(sq, i)); });
      }
    }
  } else {
    for (int j = 1; j <= ns; ++j)
      compare(j, 0, qd::isstr(j), [&ref](int k, int i) { return ref(k, i); });
  }

  const double mean = sum / comparisons;
  for (int i = 1; i <= na; ++i) {
    qd::adisp(i) /= comparisons;
    if (unplaced[static_cast<std::size_t>(i)]) qd::adisp(i) = qd::admax(i) = -1.0;
  }
  last.stddev = std::sqrt(std::max(0.0, sum2 / comparisons - mean * mean));
  last.min = rmin;
  last.max = rmax;
  return mean;
}

}  // namespace quarn
