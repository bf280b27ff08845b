#include "data/structure_store.h"

#include <algorithm>
#include <new>

#include "data/quarndata.h"
#include "support/allocation.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Allocation through the status word im; a failure is fatal.
template <class F>
void alloc_or_die(int line, F&& f) {
  try {
    f();
    q::im = 0;
  } catch (const std::bad_alloc&) {
    q::im = 1;
    aloerr("copy", line);
  }
}

void release_all() {
  q::isstr.deallocate();
  q::target.deallocate();
  q::ssel.deallocate();
  q::istyp.deallocate();
  q::coo.deallocate();
  q::dval.deallocate();
  q::ias.deallocate();
  q::im = 0;
}

// Creates the store for slots 0..m of the current molecule size.
void create(int m) {
  const long na = q::na, nd = q::nd;
  alloc_or_die(__LINE__, [&] { q::isstr.allocate(1, m); });
  alloc_or_die(__LINE__, [&] { q::target.allocate(0, m); });
  alloc_or_die(__LINE__, [&] { q::ssel.allocate(1, m); });
  alloc_or_die(__LINE__, [&] { q::istyp.allocate(0, m); });
  alloc_or_die(__LINE__, [&] { q::coo.allocate(1, 3, 0, na * (m + 1)); });
  alloc_or_die(__LINE__, [&] { q::dval.allocate(-6, nd * (m + 1)); });
  alloc_or_die(__LINE__, [&] { q::ias.allocate(1, na * (m + 1)); });
  q::target.fill(q::no_target);
  q::istyp.fill(1);
}

// Slots the arrays have room for (at least the stored structures).
int capacity() { return static_cast<int>(q::target.ubound()); }

// True when the arrays hold exactly c + 1 slots of the current molecule.
bool fits_molecule(int c) {
  const long na = q::na, nd = q::nd;
  return q::dval.lbound() == -6 && q::dval.ubound() == nd * (c + 1) &&
         q::coo.lbound(2) == 0 && q::coo.ubound(2) == na * (c + 1) && q::ias.size() == na * (c + 1);
}

// Copies the entries lo..hi of a into b where both hold them.
template <class T>
void put_back(const Array<T>& a, Array<T>& b, long lo, long hi) {
  lo = std::max({lo, a.lbound(), b.lbound()});
  hi = std::min({hi, a.ubound(), b.ubound()});
  for (long i = lo; i <= hi; ++i) b(i) = a(i);
}

// Slots k+1..m become empty: no value, type 1.
void mark_empty(int k, int m) {
  for (int s = k + 1; s <= m; ++s) {
    q::target(s) = q::no_target;
    q::istyp(s) = 1;
  }
}

}  // namespace

int nstored() { return q::target.allocated() ? q::nstr : 0; }

void alostr(int n, int e) {
  const int m = e >= 0 ? n + e : n;
  if (!q::target.allocated()) {
    create(m);
    q::nstr = m;
    return;
  }
  const int k = nstored();

  if (n == 0 && e == 0) {
    release_all();
    create(0);
    q::nstr = 0;
    q::nsstr = 0;
    return;
  }

  const int cap = capacity();
  const bool fits = fits_molecule(cap);
  if ((e != 0 ? k >= n : k == n) && fits) return;

  const int kk = std::min(k, n);
  // Selected structures beyond the kept ones are gone.
  q::nsstr = std::min(q::nsstr, kk);

  // Within the room of the arrays only the count changes. A store that
  // would keep less than a quarter of its room is made anew.
  if (fits && m <= cap && 4 * m >= cap) {
    mark_empty(kk, m);
    q::nstr = m;
    return;
  }

  // Resize: keep slots 0..k' of every array. A store that grows one slot
  // at a time (the readers, copstr) gets room for twice its count, so that
  // storing a bundle copies each slot a bounded number of times.
  const int room = e < 0 && m > cap ? std::max({m, 2 * k, 8}) : m;
  Array<int> isstr, istyp, ias;
  Array<double> target, dval;
  Array<bool> ssel;
  Array2<double> coo;
  q::isstr.swap(isstr);
  q::target.swap(target);
  q::ssel.swap(ssel);
  q::istyp.swap(istyp);
  q::coo.swap(coo);
  q::dval.swap(dval);
  q::ias.swap(ias);
  create(room);
  q::nstr = m;

  const long na = q::na, nd = q::nd;
  put_back(isstr, q::isstr, 1, kk);
  put_back(ssel, q::ssel, 1, kk);
  put_back(target, q::target, 0, kk);
  put_back(istyp, q::istyp, 0, kk);
  const long cols = std::min({na * (kk + 1), coo.ubound(2), q::coo.ubound(2)});
  for (long c = 0; c <= cols; ++c)
    for (int x = 1; x <= 3; ++x) q::coo(x, c) = coo(x, c);
  put_back(dval, q::dval, -6, nd * (kk + 1));
  put_back(ias, q::ias, 1, na * (kk + 1));
}

}  // namespace quarn
