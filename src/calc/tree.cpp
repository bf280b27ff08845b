#include "calc/tree.h"

#include <algorithm>
#include <new>
#include <vector>

#include "calc/coordinates.h"
#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "data/selectdata.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/sorting.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Moves entry old(n) of a per-angle array to position n for n = 1..nd.
template <class T>
void permute(Array<T>& a, const std::vector<int>& old) {
  if (!a.allocated() || a.ubound() < qd::nd) return;
  std::vector<T> save(old.size());
  for (std::size_t n = 1; n < old.size(); ++n) save[n] = a(old[n]);
  for (std::size_t n = 1; n < old.size(); ++n) a(static_cast<long>(n)) = save[n];
}

// Atoms 0..n-1 painted with the bodies that move them, a later body over
// an earlier one: ranges painted with increasing values and the latest
// value of an atom asked for, each in O(log n) (a segment tree whose nodes
// hold the latest value painted over all of their atoms), so that a long
// chain, where every body moves the atoms to its end, costs n log n and
// not n^2.
class Painting {
 public:
  explicit Painting(int n) {
    while (size_ < n) size_ <<= 1;
    node_.assign(2 * static_cast<std::size_t>(size_), -1);
  }
  // Atoms lo..hi get value (larger than every value painted before).
  void paint(int lo, int hi, int value) {
    for (lo += size_, hi += size_ + 1; lo < hi; lo >>= 1, hi >>= 1) {
      if (lo & 1) node_[static_cast<std::size_t>(lo++)] = value;
      if (hi & 1) node_[static_cast<std::size_t>(--hi)] = value;
    }
  }
  // The latest value painted over atom x, -1 for none.
  int at(int x) const {
    int v = -1;
    for (x += size_; x >= 1; x >>= 1) v = std::max(v, node_[static_cast<std::size_t>(x)]);
    return v;
  }

 private:
  int size_ = 1;
  std::vector<int> node_;
};

}  // namespace

void deltree() {
  qd::iprev.deallocate();
  qd::idgen.deallocate();
  qd::ndgen.deallocate();
  qd::iarb.deallocate();
  qd::g1.deallocate();
  qd::g2.deallocate();
  qd::g3.deallocate();
  qd::tinert.deallocate();
  qd::com.deallocate();
  qd::r0.deallocate();
  qd::ngen = 0;
  qd::iallow.deallocate();  // the angle statistics follow the angle numbering
  if (tree_deleted != nullptr) tree_deleted();  // so do the grid fragment, its map and memories
}

void tree(const Array<bool>& free) {
  const int nd = qd::nd;
  const int na = qd::na;

  // 1. Count.
  int nfree = 0;
  for (int j = 1; j <= nd; ++j) nfree += free(j) ? 1 : 0;
  if (nd < 1 || nfree == 0) {
    errmsg("No rotatable dihedral angles.");
    return;
  }
  qd::iallow.deallocate();  // the angle statistics follow the angle numbering

  // 2. Numbering: old(n) is the former number of the angle that becomes n.
  std::vector<int> old(static_cast<std::size_t>(nd) + 1, 0);
  int nrot = 0;
  int nfix = nfree;
  for (int j = 1; j <= nd; ++j) {
    int n = free(j) ? ++nrot : ++nfix;
    old[static_cast<std::size_t>(n)] = qd::idord(j);
    qd::idord(j) = n;
  }
  qd::ndfree = nfree;

  // 3. Permutation of every per-angle array and of the stored angles.
  try {
    permute(qd::dnam, old);
    permute(qd::dnaml, old);
    permute(qd::dval0, old);
    permute(qd::dinvbl, old);
    permute(qd::lda, old);
    permute(qd::idr, old);
    permute(qd::dsel, old);
    permute(qd::drigid, old);
    {
      std::vector<int> save(4 * (static_cast<std::size_t>(nd) + 1));
      for (int n = 1; n <= nd; ++n)
        for (int k = 1; k <= 4; ++k) save[4 * n + k - 1] = qd::ida(k, old[n]);
      for (int n = 1; n <= nd; ++n)
        for (int k = 1; k <= 4; ++k) qd::ida(k, n) = save[4 * n + k - 1];
    }
    if (qd::idsym.allocated()) {
      long nmol = qd::idsym.ubound(2);
      std::vector<int> save(static_cast<std::size_t>(nd) + 1);
      for (long m = qd::idsym.lbound(2); m <= nmol; ++m) {
        for (int n = 1; n <= nd; ++n) save[n] = qd::idsym(old[n], m);
        for (int n = 1; n <= nd; ++n) qd::idsym(n, m) = save[n];
      }
    }
    // What names angles by number follows them: the angle and identity
    // restraints, the equivalent angles of a multimer and the saved angle
    // selections (fixing a CHI2 left the restraints on other angles).
    std::vector<int> neu(static_cast<std::size_t>(nd) + 1, 0);
    for (int n = 1; n <= nd; ++n) neu[static_cast<std::size_t>(old[n])] = n;
    auto renumbered = [&](int a) { return a >= 1 && a <= nd ? neu[static_cast<std::size_t>(a)] : a; };
    for (int i = 1; i <= qd::naco && qd::iacod.allocated() && i <= qd::iacod.ubound(); ++i)
      qd::iacod(i) = renumbered(qd::iacod(i));
    for (int i = 1; i <= qd::nide && qd::ided.allocated() && i <= qd::ided.ubound(2); ++i)
      for (int k = 1; k <= 2; ++k) qd::ided(k, i) = renumbered(qd::ided(k, i));
    if (qd::idsym.allocated())
      for (long m = qd::idsym.lbound(2); m <= qd::idsym.ubound(2); ++m)
        for (int n = 1; n <= nd; ++n) qd::idsym(n, m) = renumbered(qd::idsym(n, m));
    if (selectdata::dsl.allocated() && selectdata::dsl.ubound(1) >= nd) {
      std::vector<bool> save(static_cast<std::size_t>(nd) + 1);
      for (long s = selectdata::dsl.lbound(2); s <= selectdata::dsl.ubound(2); ++s) {
        for (int n = 1; n <= nd; ++n) save[static_cast<std::size_t>(n)] = selectdata::dsl(old[n], s);
        for (int n = 1; n <= nd; ++n) selectdata::dsl(n, s) = save[static_cast<std::size_t>(n)];
      }
    }
    if (qd::dval.allocated()) {
      // Every slot the arrays have room for, counted or not.
      const long nslot = qd::target.allocated() ? qd::target.ubound() : 0;
      std::vector<double> save(static_cast<std::size_t>(nd) + 1);
      for (long s = 0; s <= nslot; ++s) {
        long off = static_cast<long>(nd) * s;
        if (off + nd > qd::dval.ubound()) break;
        for (int n = 1; n <= nd; ++n) save[n] = qd::dval(off + old[n]);
        for (int n = 1; n <= nd; ++n) qd::dval(off + n) = save[n];
      }
    }
  } catch (const std::bad_alloc&) {
    aloerr("tree", __LINE__);
  }

  // 4. Tree arrays afresh.
  deltree();
  try {
    qd::iprev.allocate(-1, nfree);
    qd::iaunit.allocate(0, na);
    qd::iarb.allocate(1, na);
    qd::idgen.allocate(1, nfree);
    qd::ndgen.allocate(1, std::max(1, nfree));
    qd::g1.allocate(1, 4, -1, nfree);
    qd::g2.allocate(1, 4, -1, nfree);
    qd::g3.allocate(1, 4, -1, nfree);
    qd::tinert.allocate(0, 6, 0, nfree);
    qd::com.allocate(1, 3, 0, nfree);
  } catch (const std::bad_alloc&) {
    aloerr("tree", __LINE__);
  }

  // 5. Bodies and parents: a later body overwrites the atoms it moves; the
  // parent of a body is the body of its axis atom as the bodies before it
  // left it.
  qd::iprev(-1) = -2;
  Painting bodies(na + 1);
  for (int k = 0; k <= nfree; ++k) {
    qd::iprev(k) = bodies.at(qd::ida(3, k));
    const int last = std::min(qd::lda(k), na);
    if (qd::ida(3, k) + 1 <= last) bodies.paint(qd::ida(3, k) + 1, last, k);
  }
  for (int a = 0; a <= na; ++a) qd::iaunit(a) = bodies.at(a);

  // 6. Depth below the backbone body and root of each body.
  Array2<int> key(2, nfree);
  for (int k = 1; k <= nfree; ++k) {
    key(1, k) = 0;
    key(2, k) = k;
    int p = qd::iprev(k);
    if (qd::lda(k) <= na && p > 0) {
      key(1, k) = key(1, p) + 1;
      key(2, k) = key(2, p);
    }
  }

  // 7. Generation order: by depth, then by root.
  Array<int> perm(1, nfree);
  isort2(key, perm, nfree, 0);
  int maxdepth = 0;
  qd::ndgen(1) = 0;
  for (int i = 1; i <= nfree; ++i) {
    qd::idgen(i) = perm(i);
    qd::ndgen(key(1, i) + 1) = i;
    maxdepth = std::max(maxdepth, key(1, i));
  }
  qd::ngen = maxdepth + 1;

  // 8. Reference geometry of the new tree, from the library again.
  drop_rigid_geometry();
  gencor(1);
}

}  // namespace quarn
