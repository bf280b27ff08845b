/*
 * Manages the parallel arrays of the peak store, one group indexed by peak entry and the other by
 * peak list. alopik sizes the entry arrays and pikcap reports how many entries they can hold; both
 * walk the same array list, so they agree on what to cover. inipik and coppik then fill single
 * entries within that room. alopkl sizes the per-list arrays from npkl and na, and shifts_list1
 * uses it to provide list 1. PeakStoreCopy duplicates both groups with their counts so that a
 * failed command can be undone.
 */
#include "data/peak_store.h"

#include <algorithm>
#include <climits>

#include "data/quarndata.h"
#include "data/selectdata.h"
#include "data/spectradata.h"
#include "support/allocation.h"

namespace quarn {

namespace q = quarndata;
namespace sd = selectdata;

namespace {

// Number of rows in the arrays that hold one value per peak dimension; entries() counts a matrix
// with fewer rows as holding nothing.
constexpr int kDims = 8;

// NMRView records: the resize rule of the allocation family for a record
// array (allocation failures reported with the source name "copy").
void alonv(int n, int e) {
  Array<q::NvPeak>& a = q::nvpeak;
  // With e above 0 an array that already holds n records is kept, otherwise it grows to n + e;
  // with e = 0 the size becomes exactly n. For n = 100 and e = 50, a size of 120 stays and a size
  // of 80 becomes 150.
  const long cap = e > 0 ? static_cast<long>(n) + e : std::max(n, 0);
  if (a.allocated() && (e != 0 ? a.size() >= n : a.size() == n)) return;
  Array<q::NvPeak> b;
  try {
    b.allocate(1, cap);
  } catch (const std::bad_alloc&) {
    q::im = 1;
    aloerr("copy", __LINE__);
  }
  q::im = 0;
  if (a.allocated()) {
    const long keep = std::min(a.size(), static_cast<long>(n));
    for (long i = 1; i <= keep; ++i) b(i) = a(i);
  }
  // The new array is filled before the swap, so a failed allocation leaves the old records in
  // place.
  a.swap(b);
}

}  // namespace

// The arrays of the copy, in the order of quarndata_peaks.h.
struct PeakStoreCopy::Arrays {
  int npeaks = 0, npkl = 0, ncu = 0, npsl = 0;
  double calcon = 0.0;
  bool refcsl = false;
  // Types follow the store through decltype, with one line for members that share a type. A member
  // added here is saved and restored only if transfer names it too.
  decltype(q::npk) npk, ipkl, icolor, ipmap, inpk, istat;
  decltype(q::ppm) ppm;
  decltype(q::ipa) ipa, iparef;
  decltype(q::vol) vol, height, qf, suppik, pupl, volcon, qabs, qrad, qcon;
  decltype(q::intmod) intmod;
  decltype(q::psel) psel, novol;
  decltype(q::nvpeak) nvpeak;
  decltype(q::ndim) ndim, ipspec;
  decltype(q::iperm) iperm, ipel, iprot, iprotr;
  decltype(q::tolpkl) tolpkl, acal, shift, dshift, shiftr;
  decltype(q::aobs) aobs;
  decltype(q::pklnam) pklnam, cslnam;
  decltype(q::specnam) specnam;
  decltype(q::sw) sw, sf, lab;
  decltype(q::nefspc) nefspc;
  decltype(q::cu) cu, dcu;
  decltype(q::iacu) iacu;
  decltype(spectradata::resgroup) resgroup;
  decltype(sd::psl) psl;

  // Copies every item from the store (back: into it).
  void transfer(bool back) {
    // One item list serves both directions, so saving and restoring cannot cover different
    // members.
    auto t = [back](auto& mine, auto& store) {
      if (back)
        store = mine;
      else
        mine = store;
    };
    t(npeaks, q::npeaks), t(npkl, q::npkl), t(ncu, q::ncu), t(npsl, sd::npsl), t(calcon, q::calcon);
    t(refcsl, q::refcsl), t(npk, q::npk), t(ipkl, q::ipkl), t(icolor, q::icolor), t(ipmap, q::ipmap);
    t(inpk, q::inpk), t(istat, q::istat), t(ppm, q::ppm), t(ipa, q::ipa), t(iparef, q::iparef), t(vol, q::vol);
    t(height, q::height), t(novol, q::novol);
    t(qf, q::qf), t(suppik, q::suppik), t(pupl, q::pupl), t(volcon, q::volcon), t(qabs, q::qabs);
    t(qrad, q::qrad), t(qcon, q::qcon), t(intmod, q::intmod), t(psel, q::psel), t(nvpeak, q::nvpeak);
    t(ndim, q::ndim), t(ipspec, q::ipspec), t(iperm, q::iperm), t(ipel, q::ipel), t(iprot, q::iprot);
    t(iprotr, q::iprotr), t(tolpkl, q::tolpkl), t(acal, q::acal), t(shift, q::shift), t(dshift, q::dshift);
    t(shiftr, q::shiftr), t(aobs, q::aobs), t(pklnam, q::pklnam), t(cslnam, q::cslnam), t(specnam, q::specnam);
    t(sw, q::sw), t(sf, q::sf), t(lab, q::lab), t(nefspc, q::nefspc), t(cu, q::cu), t(dcu, q::dcu), t(iacu, q::iacu);
    t(resgroup, spectradata::resgroup), t(psl, sd::psl);
  }
};

PeakStoreCopy::PeakStoreCopy() : saved_(std::make_unique<Arrays>()) { saved_->transfer(false); }

// Defaulted here because unique_ptr needs the complete Arrays type to delete it.
PeakStoreCopy::~PeakStoreCopy() = default;

// Assigns from the saved members without moving them, so the same copy can be restored more than
// once.
void PeakStoreCopy::restore() const { saved_->transfer(true); }

namespace {

// The arrays of one entry per peak that alopik sizes alike (entries by the
// last index; ppm, ipa, iparef and resgroup with kDims rows), in its order;
// nvpeak and psl are sized apart.
template <class F>
void each_entry_array(F f) {
  // An array added here is sized by alopik and checked by pikcap; inipik, coppik and
  // PeakStoreCopy::Arrays name their arrays separately and need their own line.
  f(q::npk), f(q::ipkl), f(q::ppm), f(q::ipa), f(q::iparef), f(q::vol), f(q::height), f(q::novol);
  f(q::icolor), f(q::ipmap), f(q::qf), f(q::suppik), f(q::pupl), f(q::volcon), f(q::intmod), f(q::inpk);
  f(q::psel), f(q::istat), f(q::qabs), f(q::qrad), f(q::qcon), f(spectradata::resgroup);
}

// These overloads choose the allocation routine by element type. The matrix forms give the extra
// room to the last index only, as that one counts entries.
void grow(Array<int>& a, int n, int e) { ialo(a, n, e); }
void grow(Array<double>& a, int n, int e) { ralo(a, n, e); }
void grow(Array<bool>& a, int n, int e) { lalo(a, n, e); }
template <std::size_t N>
void grow(Array<Str<N>>& a, int n, int e) {
  salo(a, n, e);
}
void grow(Array2<int>& a, int n, int e) { ialo2(a, kDims, n, 0, e); }
void grow(Array2<double>& a, int n, int e) { ralo2(a, kDims, n, 0, e); }

// The entries an array holds as alopik sizes it (0 when not allocated).
template <class T>
long entries(const Array<T>& a) {
  return a.allocated() ? static_cast<long>(a.size()) : 0L;
}
template <class T>
long entries(const Array2<T>& a) {
  return a.allocated() && a.extent(1) >= kDims ? static_cast<long>(a.extent(2)) : 0L;
}

}  // namespace

void alopik(int n, int e) {
  // Entries appended one at a time must not copy all arrays every few
  // thousand entries: with room asked for, the arrays grow by half their size.
  if (e > 0) e = growth_room(n, e);
  // The enlarged e is worked out once and shared by all three calls, so the capacities stay in
  // step.
  each_entry_array([&](auto& a) { grow(a, n, e); });
  alonv(n, e);
  // psl has the entry as its first index, so its extra room goes there and not to the selections.
  lalo2(sd::psl, n, sd::npsl, e, 0);
}

int pikcap() {
  // The smallest array decides: capacities of 500, 500 and 300 give 300. Starting from INT_MAX
  // keeps the final cast within int.
  long cap = INT_MAX;
  each_entry_array([&](const auto& a) { cap = std::min(cap, entries(a)); });
  cap = std::min(cap, entries(q::nvpeak));
  cap = std::min(cap, sd::psl.allocated() && sd::psl.extent(2) >= sd::npsl ? static_cast<long>(sd::psl.extent(1)) : 0L);
  return static_cast<int>(cap);
}

void inipik(int i) {
  q::npk(i) = q::fresh_peak_number;
  q::ipkl(i) = 0;
  for (int k = 1; k <= kDims; ++k) {
    q::ppm(k, i) = q::undefined_ppm;
    q::ipa(k, i) = 0;
    q::iparef(k, i) = 0;
  }
  q::vol(i) = 0.0;
  q::height(i) = q::no_height;
  q::novol(i) = false;
  q::icolor(i) = 1;
  q::ipmap(i) = 0;
  q::qf(i) = 1.0;
  q::suppik(i) = 0.0;
  q::pupl(i) = q::no_upper_limit;
  q::volcon(i) = 1.0;
  q::intmod(i) = "e";
  q::inpk(i) = 1;
  q::psel(i) = true;
  q::istat(i) = 0;
  q::nvpeak(i) = q::NvPeak{};
  // resgroup and psl are written only as far as they reach; the arrays above must already hold
  // entry i.
  if (i <= spectradata::resgroup.extent(2))
    for (int k = 1; k <= kDims; ++k) spectradata::resgroup(k, i) = 0;
  if (i <= sd::psl.extent(1))
    for (int s = 1; s <= sd::npsl && s <= sd::psl.extent(2); ++s) sd::psl(i, s) = false;
}

bool assigned_entry(int e, bool reference) {
  const Array2<int>& a = reference ? q::iparef : q::ipa;
  if (a(1, e) < 1) return false;
  const int l = q::ipkl(e);
  // A list number outside ndim falls back to the rule for two dimensions. With atoms (5, 0) the
  // entry counts as assigned in a one-dimensional list and as unassigned otherwise.
  const bool one = l >= 1 && q::ndim.allocated() && l <= q::ndim.ubound() && q::ndim(l) == 1;
  return one || a(2, e) >= 1;
}

void coppik(int i, int j) {
  if (i == j) return;
  q::ipkl(j) = q::ipkl(i);
  for (int k = 1; k <= kDims; ++k) {
    q::ppm(k, j) = q::ppm(k, i);
    q::ipa(k, j) = q::ipa(k, i);
    q::iparef(k, j) = q::iparef(k, i);
  }
  q::npk(j) = q::npk(i);
  q::vol(j) = q::vol(i);
  q::height(j) = q::height(i);
  q::novol(j) = q::novol(i);
  q::icolor(j) = q::icolor(i);
  q::ipmap(j) = q::ipmap(i);
  q::qf(j) = q::qf(i);
  q::suppik(j) = q::suppik(i);
  q::inpk(j) = q::inpk(i);
  q::pupl(j) = q::pupl(i);
  q::volcon(j) = q::volcon(i);
  q::intmod(j) = q::intmod(i);
  q::psel(j) = q::psel(i);
  q::istat(j) = q::istat(i);
  q::nvpeak(j) = q::nvpeak(i);
  Array2<int>& rg = spectradata::resgroup;
  if (j <= rg.extent(2)) {
    const bool from = i <= rg.extent(2);
    // When the source lies beyond resgroup, the target is cleared, so it does not keep the groups
    // of the entry it held before. psl below follows the same rule.
    for (int k = 1; k <= kDims; ++k) rg(k, j) = from ? rg(k, i) : 0;
  }
  if (j <= sd::psl.extent(1)) {
    const bool from = i <= sd::psl.extent(1);
    for (int s = 1; s <= sd::npsl && s <= sd::psl.extent(2); ++s)
      sd::psl(j, s) = from && sd::psl(i, s);
  }
}

// The caller sets npkl and na first; both are read here as the target sizes.
void alopkl() {
  const int n = q::npkl;
  const int na = q::na;
  // Must be read before ndim is resized, as its size is the only record here of how many lists
  // existed.
  const int old = q::ndim.allocated() ? static_cast<int>(q::ndim.size()) : 0;

  ialo(q::ndim, n, 0);
  ialo2(q::iperm, kDims, n, 0, 0);
  ialo2(q::ipel, kDims, n, 0, 0);
  ralo2(q::tolpkl, kDims, n, 0, 0);
  lalo3(q::aobs, na, n, kDims, 0, 0, 0);
  ralo2(q::acal, na, n, 0, 0);
  ialo2(q::iprot, na, n, 0, 0);
  ralo2(q::shift, na, n, 0, 0);
  ralo2(q::dshift, na, n, 0, 0);
  ialo2(q::iprotr, na, n, 0, 0);
  ralo2(q::shiftr, na, n, 0, 0);
  salo(q::pklnam, n, 0);
  ialo(q::ipspec, n, 0);
  salo(q::cslnam, n, 0);
  salo(q::specnam, n, 0);
  salo2(q::sw, kDims, n, 0, 0);
  salo2(q::sf, kDims, n, 0, 0);
  salo2(q::lab, kDims, n, 0, 0);
  detail::alo1(q::nefspc, n, 0, __LINE__);

  // Since old is the array size and not the former npkl, a column made by shifts_list1 counts as
  // existing: when npkl then goes from 0 to 1, its shifts are kept. Past this point only list n is
  // filled, so going from 2 to 3 copies list 2 into list 3.
  if (n <= old) return;
  if (old >= 1) {
    // A new list starts with the tolerances and the whole shift list of
    // the previous last one.
    for (int k = 1; k <= kDims; ++k) q::tolpkl(k, n) = q::tolpkl(k, old);
    q::cslnam(n) = q::cslnam(old);
    for (int a = 1; a <= na; ++a) {
      q::acal(a, n) = q::acal(a, old);
      q::iprot(a, n) = q::iprot(a, old);
      q::iprotr(a, n) = q::iprotr(a, old);
      q::shift(a, n) = q::shift(a, old);
      q::shiftr(a, n) = q::shiftr(a, old);
      q::dshift(a, n) = q::dshift(a, old);
    }
  } else {
    for (int k = 1; k <= kDims; ++k) q::tolpkl(k, n) = 0.0;
    q::cslnam(n) = "";
    for (int a = 1; a <= na; ++a) {
      q::acal(a, n) = 0.0;
      q::iprot(a, n) = 0;
      q::iprotr(a, n) = 0;
      q::shift(a, n) = q::no_shift;
      q::shiftr(a, n) = q::no_shift;
      q::dshift(a, n) = 0.0;
    }
  }
}

// Values are compared exactly, which suits columns copied by assignment. Atoms beyond the first
// extent of shift are left out, and with no atoms the result is true.
bool same_shift_values(int a, int b) {
  const int n = std::min(q::na, static_cast<int>(q::shift.ubound(1)));
  for (int k = 1; k <= n; ++k)
    if (q::shift(k, a) != q::shift(k, b) || q::dshift(k, a) != q::dshift(k, b)) return false;
  return true;
}

void shifts_list1() {
  const int na = q::na;
  const bool column = q::iprot.allocated() && q::iprot.ubound(2) >= 1 && q::iprot.ubound(1) >= na &&
                      q::shift.allocated() && q::shift.ubound(2) >= 1 && q::shift.ubound(1) >= na &&
                      q::dshift.allocated() && q::dshift.ubound(2) >= 1 && q::dshift.ubound(1) >= na;
  // Column 1 of the shifts alone is not enough; ndim must have a list too, as it stands for the
  // other per-list arrays.
  if (column && q::ndim.allocated() && q::ndim.size() >= 1) return;
  // The molecule's build gives the shifts a column of their own; it is
  // kept when the other per-list arrays are made.
  Array<int> iprot(1, std::max(na, 1));
  Array<double> shift(1, std::max(na, 1)), dshift(1, std::max(na, 1));
  // With ndim empty and one list to make, alopkl would fill column 1 with iprot 0 and no_shift, so
  // the existing values are set aside and written back afterwards.
  for (int a = 1; column && a <= na; ++a) {
    iprot(a) = q::iprot(a, 1);
    shift(a) = q::shift(a, 1);
    dshift(a) = q::dshift(a, 1);
  }
  const int npkl = q::npkl;
  // alopkl takes its list count from npkl, so the count is raised to at least 1 for this call and
  // then put back. With no peak lists the arrays gain a column while npkl stays 0.
  q::npkl = std::max(npkl, 1);
  alopkl();
  q::npkl = npkl;
  for (int a = 1; column && a <= na; ++a) {
    q::iprot(a, 1) = iprot(a);
    q::shift(a, 1) = shift(a);
    q::dshift(a, 1) = dshift(a);
  }
}

}  // namespace quarn
