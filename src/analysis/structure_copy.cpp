/*
 * Copies structures between the slots of the shared quarndata arrays and exchanges slot 0, the
 * current structure, with one file-local save area. Loading or swapping slot 0 also rebuilds the
 * tree frames, because its pose and angles have changed. Callers that load stored structures in a
 * loop bracket it with two stswap calls, the first filling the save area and the second bringing
 * the contents back.
 */
#include "analysis/structure_copy.h"

#include <algorithm>
#include <new>
#include <vector>

#include "data/quarndata.h"
#include "calc/coordinates.h"
#include "data/structure_store.h"
#include "support/allocation.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Save area of stswap: columns 0..na of coo, dval(-6..nd) and target(0).
struct SaveArea {
  bool exists = false;
  Array2<double> coo;
  Array<double> dval;
  double target = 0.0;
};
SaveArea save;

// The tree frames from the library geometry after slot 0 changed.
void reframe() {
  if (detail::gencor_override)
    detail::gencor_override(1);
  else
    gencor(1);
}

}  // namespace

void copstr(int i, int j) {
  if (i == j) return;
  // A source beyond the store, or a slot number below 0, moves nothing.
  if (i > nstored() || i < 0 || j < 0) return;
  alostr(std::max(i, j), -1);

  // The live value and type sit in tf and i0styp, so slot 0 takes them first; a copy from slot 0
  // would otherwise store stale ones.
  q::target(0) = q::tf;
  q::istyp(0) = q::i0styp;
  q::target(j) = q::target(i);
  q::istyp(j) = q::istyp(i);

  // Slots i and j differ, so their blocks do not overlap.
  const long na = q::na, nd = q::nd;
  // Angles lie slot after slot: with nd = 100, slot 2 occupies 201 to 300.
  if (nd > 0) std::copy_n(&q::dval(nd * i + 1), nd, &q::dval(nd * j + 1));
  if (j == 0) {
    for (long k = -6; k <= -1; ++k) q::dval(k) = 0.0;
    q::dval(0) = 1.0;
    reframe();
  }
  // Coordinates go in after reframe, so slot 0 ends with the stored ones.
  if (na > 0) {
    std::copy_n(&q::coo(1, na * i + 1), 3 * na, &q::coo(1, na * j + 1));
    std::copy_n(&q::ias(na * i + 1), na, &q::ias(na * j + 1));
  }

  q::tf = q::target(0);
  q::i0styp = q::istyp(0);
}

void stswap() {
  if (!q::target.allocated()) alostr(0, 0);
  const long na = q::na, nd = q::nd;
  // Column 0 and the seven entries -6 to 0 count too: nd = 10 needs size 17.
  if (save.exists && save.coo.extent(2) == na + 1 && save.dval.size() == nd + 7) {
    std::swap(q::target(0), save.target);
    for (long k = -6; k <= nd; ++k) std::swap(q::dval(k), save.dval(k));
    for (long c = 0; c <= na; ++c)
      for (int x = 1; x <= 3; ++x) std::swap(q::coo(x, c), save.coo(x, c));
    reframe();
    return;
  }
  if (save.exists) detail::stswap_clear();
  try {
    save.coo.allocate(1, 3, 0, na);
    save.dval.allocate(-6, nd);
  } catch (const std::bad_alloc&) {
    q::im = 1;
    aloerr("struct", __LINE__);
  }
  q::im = 0;
  save.exists = true;
  save.target = q::target(0);
  for (long k = -6; k <= nd; ++k) save.dval(k) = q::dval(k);
  for (long c = 0; c <= na; ++c)
    for (int x = 1; x <= 3; ++x) save.coo(x, c) = q::coo(x, c);
}

CurrentStructureKept::CurrentStructureKept()
    : tf_(q::tf), type_(q::i0styp), stored_type_(q::istyp.allocated() ? q::istyp(0) : 0) {
  if (q::na > 0 && q::ias.allocated() && q::ias.ubound() >= q::na) ias_.assign(&q::ias(1), &q::ias(1) + q::na);
}

void CurrentStructureKept::restore() {
  q::tf = tf_;
  q::i0styp = type_;
  if (q::istyp.allocated()) q::istyp(0) = stored_type_;
  // A permutation longer than the present array is not written back.
  if (!ias_.empty() && q::ias.allocated() && q::ias.ubound() >= static_cast<long>(ias_.size()))
    std::copy(ias_.begin(), ias_.end(), &q::ias(1));
}

namespace detail {

void stswap_clear() {
  save.coo.deallocate();
  save.dval.deallocate();
  save.exists = false;
}

}  // namespace detail

}  // namespace quarn
