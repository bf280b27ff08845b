#include "calc/swapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "data/selectdata.h"
#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Weight below which a restraint does not take part.
const double kTinyWeight = widen(1.0e-8f);
// tfdiff of a group without any test yet.
const double kNoDiff = widen(1.0e20f);
// Growth step of the per-group restraint lists.
constexpr int kChunk = 2000;

bool is_atom(int a) { return a >= 1 && a <= qd::na; }

// The partner that atom k takes in a swap; k itself when it has none (a
// member without valid partner stays where it is, so the permutation
// always names existing atoms).
int swap_partner(int k) {
  const int p = std::abs(qd::iapg(k));
  return is_atom(p) ? p : k;
}

// Exchanges the two halves of the group represented by atom p in the
// permutation of the current structure.
void toggle(int p) {
  const int r = qd::iar(p);
  for (int k = qd::ifira(r); k <= qd::ifira(r + 1) - 1; ++k) {
    if (qd::iap1(k) != p) continue;
    qd::ias(k) = qd::ias(k) == k ? swap_partner(k) : k;
  }
}

// "ALA 12 HB2/HB3 swapped." for the representative atom i with partner p.
void report_swap(int i, int p) {
  const int r = qd::iar(i);
  putlin(5, strp(qd::rnam(r).str()) + " " + strp(qd::rnum(r).str()) + " " + strp(qd::anam(i).str()) +
                "/" + strp(qd::anam(p).str()) + " swapped.");
}

// True when the swap lists exist for the groups counted.
bool lists_present() {
  return qd::naswap >= 1 && qd::iaswap.allocated() && qd::iaswap.ubound() >= qd::naswap &&
         qd::niacsw.allocated() && qd::niacsw.ubound() >= qd::naswap + 1 &&
         qd::tfdiff.allocated() && qd::tfdiff.ubound() >= qd::naswap;
}

// True when every listed restraint head lies in the restraint part of the
// current pair list (a list rebuilt for another level since the swap lists
// were made may have fewer entries).
bool heads_valid() {
  const int last = qd::niacsw(qd::naswap + 1) - 1;
  if (last > qd::iacsw.ubound()) return false;
  for (int i = 1; i <= last; ++i)
    if (qd::iacsw(i) < 1 || qd::iacsw(i) > qd::nlol) return false;
  return true;
}

}  // namespace

void iniswa() {
  if (qd::iswap == 0) return;
  const int na = qd::na;
  Array<bool> mark(1, std::max(na, 1));
  mark.fill(false);
  auto visit = [&](int a) {
    if (!is_atom(a)) return;
    const int g = qd::iap1(a);
    if (g > 0 && qd::iapg(a) > 0 && is_atom(g)) mark(g) = true;
  };
  for (int col = 1; col <= 2; ++col) {
    if (std::max(qd::wupl, qd::wlol) > 0.0)
      for (int j = 1; j <= qd::ndco; ++j)
        if (qd::weidco(j) > kTinyWeight) visit(qd::idcoa(col, j));
    if (qd::wcco > 0.0)
      for (int j = 1; j <= qd::ncco; ++j)
        if (qd::weicco(j) > kTinyWeight) visit(qd::iccoa(col, j));
    if (qd::wrdc > 0.0)
      for (int j = 1; j <= qd::nrdc; ++j)
        if (qd::weirdc(j) > kTinyWeight) visit(qd::irdca(col, j));
  }
  if (qd::wpcs > 0.0)
    for (int j = 1; j <= qd::npcs; ++j)
      if (qd::weipcs(j) > kTinyWeight) visit(qd::ipcsa(j));

  int n = 0;
  for (int a = 1; a <= na; ++a)
    if (mark(a)) ++n;
  qd::naswap = n;
  qd::iaswap.allocate(1, n);
  qd::tfdiff.allocate(1, n);
  qd::niacsw.allocate(1, n + 1);
  n = 0;
  for (int a = 1; a <= na; ++a)
    if (mark(a)) qd::iaswap(++n) = a;
  qd::tfdiff.fill(kNoDiff);

  // Heads of the active restraints per group; van der Waals entries never.
  const int k0 = qd::wupl > 0.0 ? 1 : qd::nupl + 1;
  const int k1 = qd::wlol > 0.0 ? qd::nlol : qd::nupl;
  int next = 1;
  qd::iacsw.deallocate();
  ialo(qd::iacsw, 0, kChunk);
  for (int j = 1; j <= qd::naswap; ++j) {
    const int p = qd::iaswap(j);
    qd::niacsw(j) = next;
    int last = 0;
    for (int k = k0; k <= k1; ++k) {
      const int head = qd::inbd(k) < 0 ? k + qd::inbd(k) : k;
      if (head == last) continue;
      if (qd::iap1(qd::ia1(k)) != p && qd::iap1(qd::ia2(k)) != p) continue;
      if (next > qd::iacsw.ubound()) ialo(qd::iacsw, next, kChunk);
      qd::iacsw(next++) = head;
      last = head;
    }
  }
  qd::niacsw(qd::naswap + 1) = next;
  ialo(qd::iacsw, next - 1, 0);
}

void setswa(int n) {
  if (qd::iswap == 0) return;
  const int na = qd::na;
  if (na < 1 || !qd::ias.allocated() || qd::ias.ubound() < na) return;
  ++qd::nswa;
  const int nfcn = qd::nfcn;
  const double tf = qd::tf;
  if (n > 1) iniswa();
  Array<int> before(1, na);
  for (int i = 1; i <= na; ++i) before(i) = qd::ias(i);
  const int sweeps = std::abs(n);
  if (sweeps > 1)
    for (int i = 1; i <= na; ++i) qd::ias(i) = i;

  const int nvdw = qd::nvdw, naco = qd::naco;
  qd::nvdw = qd::nlol;
  qd::naco = 0;

  if (lists_present() && !heads_valid()) iniswa();
  if (lists_present()) {
    const int ng = qd::naswap;
    const double tiny = widen(1.0e-10f);
    const double accept = widen(0.9999f);
    Array<double> v(1, ng);
    for (int s = 1; s <= sweeps; ++s) {
      v.fill(kNoDiff);
      int accepted = 0;
      for (int j = 1; j <= ng; ++j) {
        const int p = qd::iaswap(j);
        if (!is_atom(p)) continue;
        qd::jaswap = j;
        double t0 = 0.0, t1 = 0.0;
        fcn(t0);
        toggle(p);
        fcn(t1);
        const double g = qd::ias(p) != p ? t1 - t0 : t0 - t1;
        v(j) = g * std::fabs(g) / std::max({t0, t1, tiny});
        if (t1 < accept * t0) {
          ++accepted;
        } else {
          toggle(p);
        }
      }
      qd::jaswap = 0;
      if (accepted == 0) break;
    }
    qd::jaswap = 0;
    for (int j = 1; j <= ng; ++j)
      if (std::fabs(v(j)) < std::fabs(qd::tfdiff(j))) qd::tfdiff(j) = v(j);
  }

  qd::nvdw = nvdw;
  qd::naco = naco;
  qd::nfcn = nfcn;
  qd::tf = tf;

  if (inflev() >= 5)
    for (int i = 1; i <= na; ++i)
      if (qd::ias(i) != before(i) && qd::iap1(i) == i) report_swap(i, swap_partner(i));
}

void seliap(Array<bool>& flags) {
  const int na = qd::na;
  if (na < 1) return;
  Array<bool> mark(1, na);
  mark.fill(false);
  for (int i = 1; i <= na; ++i) {
    const int g = qd::iap1(i);
    if (g > 0 && g <= na && flags(i)) mark(g) = true;
  }
  for (int i = 1; i <= na; ++i) {
    const int g = qd::iap1(i);
    flags(i) = g > 0 && g <= na && mark(g);
  }
}

void swacon(const Array<bool>& flags) {
  const int na = qd::na;
  if (na < 1) return;
  Array<bool> f(1, na);
  for (int i = 1; i <= na; ++i) f(i) = flags(i);
  seliap(f);

  // The atom that each atom becomes: a flagged atom its partner (itself
  // when it has none), and the carbon of a swapped methyl group the other
  // group's carbon, as their shifts are exchanged below; without it a peak
  // on CG1/HG11 became CG1/HG21, its carbon no longer the one its shift
  // and its proton name.
  Array<int> to(1, na);
  for (int x = 1; x <= na; ++x) to(x) = f(x) ? swap_partner(x) : x;
  for (int i = 1; i <= na; ++i) {
    if (!f(i) || qd::iap1(i) != i) continue;
    const int p = swap_partner(i);
    const int hi = qd::iah(i), hp = qd::iah(p);
    if (p == i || hi == hp || !is_atom(hi) || !is_atom(hp) || f(hi) || f(hp)) continue;
    to(hi) = hp;
    to(hp) = hi;
  }
  auto mapped = [&](int x) { return is_atom(x) ? to(x) : x; };

  // Chemical shifts of the representative atoms and their heavy atoms.
  const bool have_shifts = qd::shift.allocated() && qd::shift.ubound(1) >= na;
  const int nlists = have_shifts ? static_cast<int>(qd::shift.ubound(2)) : 0;
  auto exchange = [&](int a, int b) {
    if (a == b || !is_atom(a) || !is_atom(b)) return;
    for (int l = qd::shift.lbound(2); l <= nlists; ++l) {
      std::swap(qd::shift(a, l), qd::shift(b, l));
      if (qd::dshift.allocated() && qd::dshift.ubound(1) >= na && qd::dshift.ubound(2) >= l)
        std::swap(qd::dshift(a, l), qd::dshift(b, l));
      if (qd::iprot.allocated() && qd::iprot.ubound(1) >= na && qd::iprot.ubound(2) >= l)
        std::swap(qd::iprot(a, l), qd::iprot(b, l));
    }
  };
  if (have_shifts) {
    for (int i = 1; i <= na; ++i) {
      if (!f(i) || qd::iap1(i) != i) continue;
      const int p = swap_partner(i);
      if (p == i) continue;
      exchange(i, p);
      exchange(qd::iah(i), qd::iah(p));
    }
    // The protons of two paired methyl groups exchange with their
    // counterparts as well (each pair once, from its lower atom), as their
    // restraints and assignments do below: with only the pseudo and heavy
    // atoms exchanged, a peak moved to HG21 kept HG11's shift behind.
    for (int x = 1; x <= na; ++x) {
      if (!f(x) || qd::iap1(x) == x) continue;
      const int y = swap_partner(x);
      if (x < y && qd::iap1(y) == qd::iap1(x)) exchange(x, y);
    }
  }

  // Restraint atoms and peak assignments.
  for (int j = 1; j <= qd::ndco; ++j)
    for (int c = 1; c <= 2; ++c) qd::idcoa(c, j) = mapped(qd::idcoa(c, j));
  for (int j = 1; j <= qd::ncco; ++j)
    for (int c = 1; c <= 2; ++c) qd::iccoa(c, j) = mapped(qd::iccoa(c, j));
  for (int j = 1; j <= qd::nrdc; ++j)
    for (int c = 1; c <= 2; ++c) qd::irdca(c, j) = mapped(qd::irdca(c, j));
  for (int j = 1; j <= qd::npcs; ++j) qd::ipcsa(j) = mapped(qd::ipcsa(j));
  for (int e = 1; e <= qd::npeaks; ++e) {
    const int l = qd::ipkl(e);
    if (l < 1 || l > qd::ndim.ubound()) continue;
    for (int d = 1; d <= std::min(qd::ndim(l), 8); ++d)
      if (qd::ipa(d, e) > 0) qd::ipa(d, e) = mapped(qd::ipa(d, e));
  }

  if (inflev() >= 5) {
    int count = 0;
    for (int i = 1; i <= na; ++i) {
      if (!f(i) || qd::iap1(i) != i) continue;
      report_swap(i, swap_partner(i));
      ++count;
    }
    putlin(5, plural(count, "stereospecific assignment") + " swapped.");
  }
  savsel("SWAPPED", f, 1);
}

}  // namespace quarn
