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

  q::target(0) = q::tf;
  q::istyp(0) = q::i0styp;
  q::target(j) = q::target(i);
  q::istyp(j) = q::istyp(i);

  const long na = q::na, nd = q::nd;
  {
    std::vector<double> t(static_cast<std::size_t>(nd));
    for (long k = 1; k <= nd; ++k) t[static_cast<std::size_t>(k - 1)] = q::dval(nd * i + k);
    for (long k = 1; k <= nd; ++k) q::dval(nd * j + k) = t[static_cast<std::size_t>(k - 1)];
  }
  if (j == 0) {
    for (long k = -6; k <= -1; ++k) q::dval(k) = 0.0;
    q::dval(0) = 1.0;
    reframe();
  }
  {
    std::vector<double> t(static_cast<std::size_t>(3 * na));
    for (long a = 1; a <= na; ++a)
      for (int x = 1; x <= 3; ++x)
        t[static_cast<std::size_t>(3 * (a - 1) + x - 1)] = q::coo(x, na * i + a);
    for (long a = 1; a <= na; ++a)
      for (int x = 1; x <= 3; ++x)
        q::coo(x, na * j + a) = t[static_cast<std::size_t>(3 * (a - 1) + x - 1)];
  }
  {
    std::vector<int> t(static_cast<std::size_t>(na));
    for (long a = 1; a <= na; ++a) t[static_cast<std::size_t>(a - 1)] = q::ias(na * i + a);
    for (long a = 1; a <= na; ++a) q::ias(na * j + a) = t[static_cast<std::size_t>(a - 1)];
  }

  q::tf = q::target(0);
  q::i0styp = q::istyp(0);
}

void stswap() {
  if (!q::target.allocated()) alostr(0, 0);
  const long na = q::na, nd = q::nd;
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

namespace detail {

void stswap_clear() {
  save.coo.deallocate();
  save.dval.deallocate();
  save.exists = false;
}

}  // namespace detail

}  // namespace quarn
