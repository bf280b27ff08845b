// Allocation and growth of the offset arrays with surviving contents.
//
// One routine per element type and rank:
//   ialo, ralo, lalo, salo        1-D (n, extra)
//   ialol, ralol                  1-D with chosen lower bound (lower, upper, extra)
//   ialo2, lalo2, ralo2, salo2    2-D (size1, size2, extra1, extra2)
//   ialo3, ralo3, lalo3           3-D (size1..3, extra1..3)
//   salloc                        1-D texts of run-time length (n, extra, length)
//   detail::alo_pair              two arrays resized in step (the variable store)
//   ipalo, rpalo, lpalo, spalo    1-D pointer arrays (n, extra)
//   spalob                        its reallocation step for texts (n, count)
//   ipalol                        1-D pointer array, chosen lower bound
//   ipalo2, rpalo2, lpalo2, spalo2  2-D pointer arrays (size1, size2, extra1, extra2)
//   spalo2b                       its reallocation step for texts (size1, size2, count1, count2)
//   aloerr                        fatal allocation-failure report
//   growth_room                   head room for a list that grows entry by
//                                 entry (n, least)
//
// Size rule (1-D; per dimension for 2-D and 3-D): the new size is n + extra
// when extra > 0, else n (negative counts as 0). An unallocated array is
// allocated with that size (size 0 gives an allocated, empty array). An
// allocated array of size m is kept as it is when extra != 0 and m >= n, or
// when extra = 0 and m = n; otherwise it is reallocated, and the elements
// 1..min(m, n) survive at the same indices. So a positive extra gives head
// room when growing, a negative extra grows to exactly n and never shrinks,
// and 0 makes the size exactly n. Added elements have no defined value: the
// caller initialises them. Every array made here has lower bound 1, except
// for the lower-bound variants.
//
// A failed allocation never returns: it ends in aloerr("tovalo", line).
//
// Pointer arrays (ArrayPointer<T>, Array2Pointer<T>): an array reached
// through a pointer that owns it; "associated" is a pointer that holds an
// allocated array. The same rules apply, but a reallocation moves the
// surviving elements into a temporary, releases the old storage, allocates
// the new one and moves them back, so old and new storage never coexist.
// The 2-D pointer variants treat a negative extra as the 2-D rule does
// (any non-zero extra keeps an array that is large enough).
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Head room for a list grown to n entries: least, or half the list once it
// is longer, so that a long list is not copied over again every least
// entries; n plus the room stays within the range of entry numbers.
inline int growth_room(int n, int least) {
  const long room = std::max<long>(least, n / 2);
  return static_cast<int>(std::min<long>(room, std::max<long>(std::numeric_limits<int>::max() - static_cast<long>(n), 0L)));
}

// ---------------------------------------------------------------------------
// TextArray: a 1-D array of texts whose element length is set at run time
// (by salloc). Elements are held in canonical form, cut at the length;
// a(i) reads as std::string_view and accepts assignment from any text.
class TextArray {
 public:
  class Ref {
   public:
    Ref& operator=(std::string_view v) {
      a_->set(i_, v);
      return *this;
    }
    Ref& operator=(const Ref& o) { return *this = std::string_view(o); }
    operator std::string_view() const { return a_->get(i_); }  // NOLINT
    const std::string& str() const { return a_->get(i_); }

   private:
    friend class TextArray;
    Ref(TextArray* a, long i) : a_(a), i_(i) {}
    TextArray* a_;
    long i_;
  };

  TextArray() = default;
  TextArray(long n, std::size_t len) { allocate(n, len); }

  void allocate(long n, std::size_t len) {
    s_.allocate(1, n);
    len_ = len;
  }
  void deallocate() {
    s_.deallocate();
    len_ = 0;
  }
  bool allocated() const { return s_.allocated(); }
  long size() const { return s_.size(); }
  long lbound() const { return 1; }
  long ubound() const { return s_.size(); }
  std::size_t len() const { return len_; }  // element length

  const std::string& get(long i) const { return s_(i); }
  void set(long i, std::string_view v) { s_(i) = fit(v, len_); }
  Ref operator()(long i) {
    (void)s_(i);  // index check
    return Ref(this, i);
  }
  const std::string& operator()(long i) const { return s_(i); }
  void swap(TextArray& o) noexcept {
    s_.swap(o.s_);
    std::swap(len_, o.len_);
  }

 private:
  Array<std::string> s_;
  std::size_t len_ = 0;
};

inline std::size_t text_length(const TextArray& a) { return a.len(); }

// ---------------------------------------------------------------------------
// Fatal allocation-failure report: prints
//   Memory allocation error in line <line> of "<source>".
// at the fatal level and stops the program with status 1. Other units call
// it with their own source name after a failed allocation of their own.
[[noreturn]] void aloerr(std::string_view source, int line);

namespace detail {

// Runs f(); an allocation failure inside (std::bad_alloc, or a container
// asked for more elements than it can hold: std::length_error) ends in
// aloerr(source, line). The stack is unwound first, so the report itself
// has the memory it needs.
template <class F>
void alo_guard(std::string_view source, int line, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    aloerr(source, line);
  } catch (const std::length_error&) {
    aloerr(source, line);
  }
}
// The allocation family's own form: source "tovalo".
template <class F>
void alo_guard(int line, F&& f) {
  alo_guard("tovalo", line, static_cast<F&&>(f));
}

// Element count of an array of the given extents, -1 when its byte count
// would overflow.
long alo_count(std::size_t elem_size, long n1, long n2 = 1, long n3 = 1);

inline long alo_size(int n, int extra) {
  long s = extra > 0 ? static_cast<long>(n) + extra : static_cast<long>(n);
  return std::max(s, 0L);
}

// The size test: true when an allocated array of size m is kept.
inline bool alo_keep(long m, long n, int extra) { return extra != 0 ? m >= n : m == n; }
// The 2-D size test of an allocated array.
template <class A>
bool alo_keep2(const A& a, int size1, int size2, int extra1, int extra2) {
  const long m1 = a.extent(1), m2 = a.extent(2);
  return (extra1 == 0 && extra2 == 0) ? (m1 == size1 && m2 == size2)
                                      : (m1 >= size1 && m2 >= size2);
}

template <class T>
void alo1(Array<T>& a, int n, int extra, int line) {
  const long s = alo_size(n, extra);
  if (a.allocated() && alo_keep(a.size(), n, extra)) return;
  if (alo_count(sizeof(T), s) < 0) aloerr("tovalo", line);
  Array<T> b;
  alo_guard(line, [&] { b.allocate(1, s); });
  if (a.allocated()) {
    const long hi = std::min(a.ubound(), static_cast<long>(n));
    for (long i = std::max(a.lbound(), 1L); i <= hi; ++i) b(i) = std::move(a(i));
  }
  a.swap(b);
}

template <class T>
void alol(Array<T>& a, int lower, int upper, int extra, int line) {
  const long u = extra > 0 ? static_cast<long>(upper) + extra : static_cast<long>(upper);
  // An empty allocated array counts as having bounds 1..0.
  const long lb = a.size() == 0 ? 1 : a.lbound();
  const long ub = a.size() == 0 ? 0 : a.ubound();
  if (a.allocated() && lb == lower && alo_keep(ub, upper, extra)) return;
  if (alo_count(sizeof(T), std::max(u - lower + 1, 0L)) < 0) aloerr("tovalo", line);
  Array<T> b;
  alo_guard(line, [&] { b.allocate(lower, u); });
  if (a.allocated() && lb == lower) {
    const long hi = std::min(ub, static_cast<long>(upper));
    for (long i = lower; i <= hi; ++i) b(i) = std::move(a(i));
  }
  a.swap(b);
}

// source: the name a failed allocation reports (other units that keep the
// family's rule pass their own).
template <class T>
void alo2(Array2<T>& a, int size1, int size2, int extra1, int extra2, int line,
          std::string_view source = "tovalo") {
  const long s1 = alo_size(size1, extra1), s2 = alo_size(size2, extra2);
  if (a.allocated() && alo_keep2(a, size1, size2, extra1, extra2)) return;
  if (alo_count(sizeof(T), s1, s2) < 0) aloerr(source, line);
  Array2<T> b;
  alo_guard(source, line, [&] { b.allocate(1, s1, 1, s2); });
  if (a.allocated()) {
    const long c1 = std::min<long>(a.extent(1), size1), c2 = std::min<long>(a.extent(2), size2);
    const long l1 = a.lbound(1), l2 = a.lbound(2);
    for (long j = 1; j <= c2; ++j)
      for (long i = 1; i <= c1; ++i) b(i, j) = std::move(a(l1 + i - 1, l2 + j - 1));
  }
  a.swap(b);
}

template <class T>
void alo3(Array3<T>& a, int size1, int size2, int size3, int extra1, int extra2, int extra3,
          int line) {
  const long s1 = alo_size(size1, extra1), s2 = alo_size(size2, extra2),
             s3 = alo_size(size3, extra3);
  if (a.allocated()) {
    const long m1 = a.extent(1), m2 = a.extent(2), m3 = a.extent(3);
    const bool keep = (extra1 == 0 && extra2 == 0 && extra3 == 0)
                          ? (m1 == size1 && m2 == size2 && m3 == size3)
                          : (m1 >= size1 && m2 >= size2 && m3 >= size3);
    if (keep) return;
  }
  if (alo_count(sizeof(T), s1, s2, s3) < 0) aloerr("tovalo", line);
  Array3<T> b;
  alo_guard(line, [&] { b.allocate(s1, s2, s3); });
  if (a.allocated()) {
    const long c1 = std::min<long>(a.extent(1), size1), c2 = std::min<long>(a.extent(2), size2),
               c3 = std::min<long>(a.extent(3), size3);
    for (long k = 1; k <= c3; ++k)
      for (long j = 1; j <= c2; ++j)
        for (long i = 1; i <= c1; ++i) b(i, j, k) = std::move(a(i, j, k));
  }
  a.swap(b);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// One-dimensional arrays with lower bound 1.
inline void ialo(Array<int>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }
inline void ralo(Array<double>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }
inline void lalo(Array<bool>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }
// Logical data held as 32-bit values.
inline void lalo(Array<logical>& a, int n, int extra) { detail::alo1(a, n, extra, __LINE__); }
// Texts of the array's own length; elements are copied whole.
template <std::size_t N>
void salo(Array<Str<N>>& a, int n, int extra) {
  detail::alo1(a, n, extra, __LINE__);
}

// One-dimensional arrays with lower bound `lower` and requested last index
// `upper` (new last index upper + extra when extra > 0). With the same lower
// bound the size rule applies to the last index and the indices
// lower..min(upper, old last) survive; with another lower bound the array is
// made afresh and nothing is kept.
inline void ialol(Array<int>& a, int lower, int upper, int extra) {
  detail::alol(a, lower, upper, extra, __LINE__);
}
inline void ralol(Array<double>& a, int lower, int upper, int extra) {
  detail::alol(a, lower, upper, extra, __LINE__);
}

// Two-dimensional arrays. With all extras 0 the array is kept only when
// both extents equal the sizes; with any extra non-zero it is kept when both
// extents are at least the sizes. A reallocation gives every dimension its
// new extent (a dimension may shrink while another grows); the common block
// survives.
inline void ialo2(Array2<int>& a, int size1, int size2, int extra1, int extra2) {
  detail::alo2(a, size1, size2, extra1, extra2, __LINE__);
}
inline void lalo2(Array2<bool>& a, int size1, int size2, int extra1, int extra2) {
  detail::alo2(a, size1, size2, extra1, extra2, __LINE__);
}
inline void lalo2(Array2<logical>& a, int size1, int size2, int extra1, int extra2) {
  detail::alo2(a, size1, size2, extra1, extra2, __LINE__);
}
inline void ralo2(Array2<double>& a, int size1, int size2, int extra1, int extra2) {
  detail::alo2(a, size1, size2, extra1, extra2, __LINE__);
}
template <std::size_t N>
void salo2(Array2<Str<N>>& a, int size1, int size2, int extra1, int extra2) {
  detail::alo2(a, size1, size2, extra1, extra2, __LINE__);
}

// Three-dimensional arrays, the same rule over three dimensions.
inline void ialo3(Array3<int>& a, int size1, int size2, int size3, int extra1, int extra2,
                  int extra3) {
  detail::alo3(a, size1, size2, size3, extra1, extra2, extra3, __LINE__);
}
inline void ralo3(Array3<double>& a, int size1, int size2, int size3, int extra1, int extra2,
                  int extra3) {
  detail::alo3(a, size1, size2, size3, extra1, extra2, extra3, __LINE__);
}
inline void lalo3(Array3<bool>& a, int size1, int size2, int size3, int extra1, int extra2,
                  int extra3) {
  detail::alo3(a, size1, size2, size3, extra1, extra2, extra3, __LINE__);
}
inline void lalo3(Array3<logical>& a, int size1, int size2, int size3, int extra1, int extra2,
                  int extra3) {
  detail::alo3(a, size1, size2, size3, extra1, extra2, extra3, __LINE__);
}

// Texts whose element length is chosen at run time:
//   length > 0       that length
//   length = 0       the current length
//   length = -9999   the longest trimmed element, at least 1
//   other length < 0 the larger of the current length and -length
//   an unallocated array asked for a length <= 0 gets length 1
// The size follows the 1-D rule. When only the length changes, the array
// keeps its size and every element survives, cut or filled up to the new
// length.
void salloc(TextArray& a, int n, int extra, int length);

namespace detail {

// Resizes a pair of 1-D arrays kept in step (names and values) by the 1-D
// rule; the size test is made on names, and a new size of 0 leaves both
// unallocated. A failure is reported with the caller's line.
template <class Names, class Values>
void alo_pair(Names& names, Values& values, int n, int extra, int line) {
  const long s = alo_size(n, extra);
  if (!names.allocated()) {
    if (alo_count(sizeof(typename Names::value_type) + sizeof(typename Values::value_type), s) < 0) aloerr("tovalo", line);
    alo_guard(line, [&] {
      names.allocate(1, s);
      values.allocate(1, s);
    });
    return;
  }
  if (alo_keep(names.size(), n, extra)) return;
  if (alo_count(sizeof(typename Names::value_type) + sizeof(typename Values::value_type), s) < 0) aloerr("tovalo", line);
  Names new_names;
  Values new_values;
  if (s > 0) {
    alo_guard(line, [&] {
      new_names.allocate(1, s);
      new_values.allocate(1, s);
    });
    const long keep = std::min<long>(names.size(), n);
    for (long i = 1; i <= keep; ++i) new_names(i) = std::move(names(i));
    const long keepv = values.allocated() ? std::min<long>(values.size(), n) : 0;
    for (long i = 1; i <= keepv; ++i) new_values(i) = std::move(values(i));
  }
  names.swap(new_names);
  values.swap(new_values);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Pointer arrays.
template <class T>
using ArrayPointer = std::unique_ptr<Array<T>>;
template <class T>
using Array2Pointer = std::unique_ptr<Array2<T>>;

namespace detail {

// Reallocation step of the pointer arrays: a gets indices lower..upper;
// the elements keep_lo..keep_hi (within the old and the new bounds) move
// over through a temporary, after the old storage has been released.
template <class T>
void palo_move(Array<T>& a, long lower, long upper, long keep_lo, long keep_hi, int line) {
  if (alo_count(sizeof(T), std::max(upper - lower + 1, 0L)) < 0) aloerr("tovalo", line);
  Array<T> t;
  if (a.allocated()) {
    keep_lo = std::max({keep_lo, lower, a.lbound()});
    keep_hi = std::min({keep_hi, upper, a.ubound()});
  } else {
    keep_hi = keep_lo - 1;
  }
  if (keep_hi >= keep_lo) {
    alo_guard(line, [&] { t.allocate(keep_lo, keep_hi); });
    for (long i = keep_lo; i <= keep_hi; ++i) t(i) = std::move(a(i));
  }
  a.deallocate();
  alo_guard(line, [&] { a.allocate(lower, upper); });
  for (long i = keep_lo; i <= keep_hi; ++i) a(i) = std::move(t(i));
}

// The same for a 2-D array of extents s1, s2: the block of c1 rows and c2
// columns survives.
template <class T>
void palo_move2(Array2<T>& a, long s1, long s2, long c1, long c2, int line) {
  if (alo_count(sizeof(T), std::max(s1, 0L), std::max(s2, 0L)) < 0) aloerr("tovalo", line);
  if (a.allocated()) {
    c1 = std::clamp(c1, 0L, std::min(a.extent(1), s1));
    c2 = std::clamp(c2, 0L, std::min(a.extent(2), s2));
  } else {
    c1 = c2 = 0;
  }
  Array2<T> t;
  if (c1 > 0 && c2 > 0) {
    alo_guard(line, [&] { t.allocate(1, c1, 1, c2); });
    const long l1 = a.lbound(1), l2 = a.lbound(2);
    for (long j = 1; j <= c2; ++j)
      for (long i = 1; i <= c1; ++i) t(i, j) = std::move(a(l1 + i - 1, l2 + j - 1));
  }
  a.deallocate();
  alo_guard(line, [&] { a.allocate(1, s1, 1, s2); });
  if (c1 > 0 && c2 > 0)
    for (long j = 1; j <= c2; ++j)
      for (long i = 1; i <= c1; ++i) a(i, j) = std::move(t(i, j));
}

template <class P>
auto& palo_target(P& p) {
  if (!p) p = std::make_unique<typename P::element_type>();
  return *p;
}

template <class T>
void palo1(ArrayPointer<T>& p, int n, int extra, int line) {
  const long s = alo_size(n, extra);
  if (p && p->allocated() && alo_keep(p->size(), n, extra)) return;
  palo_move(palo_target(p), 1, s, 1, n, line);
}

template <class T>
void palol(ArrayPointer<T>& p, int lower, int upper, int extra, int line) {
  const long u = extra > 0 ? static_cast<long>(upper) + extra : static_cast<long>(upper);
  const bool associated = p && p->allocated();
  // An empty allocated array counts as having bounds 1..0.
  const long lb = associated && p->size() > 0 ? p->lbound() : 1;
  const long ub = associated && p->size() > 0 ? p->ubound() : 0;
  if (associated && lb == lower && alo_keep(ub, upper, extra)) return;
  auto& a = palo_target(p);
  if (associated && lb != lower) a.deallocate();  // nothing survives
  palo_move(a, lower, u, lower, upper, line);
}

template <class T>
void palo2(Array2Pointer<T>& p, int size1, int size2, int extra1, int extra2, int line) {
  if (p && p->allocated() && detail::alo_keep2(*p, size1, size2, extra1, extra2)) return;
  palo_move2(palo_target(p), alo_size(size1, extra1), alo_size(size2, extra2), size1, size2,
             line);
}

}  // namespace detail

// One-dimensional pointer arrays (the 1-D rule).
inline void ipalo(ArrayPointer<int>& p, int n, int extra) { detail::palo1(p, n, extra, __LINE__); }
inline void rpalo(ArrayPointer<double>& p, int n, int extra) {
  detail::palo1(p, n, extra, __LINE__);
}
inline void lpalo(ArrayPointer<bool>& p, int n, int extra) { detail::palo1(p, n, extra, __LINE__); }
inline void lpalo(ArrayPointer<logical>& p, int n, int extra) {
  detail::palo1(p, n, extra, __LINE__);
}

// Reallocation step of spalo: n texts, of which the first count survive
// (count is cut to the old and the new size). An unassociated pointer gets
// n texts.
template <std::size_t N>
void spalob(ArrayPointer<Str<N>>& p, int n, int count) {
  detail::palo_move(detail::palo_target(p), 1, std::max(n, 0), 1, count, __LINE__);
}
template <std::size_t N>
void spalo(ArrayPointer<Str<N>>& p, int n, int extra) {
  if (p && p->allocated() && detail::alo_keep(p->size(), n, extra)) return;
  const long s = detail::alo_size(n, extra);
  if (s > std::numeric_limits<int>::max()) aloerr("tovalo", __LINE__);
  spalob(p, static_cast<int>(s), n);
}

// One-dimensional integer pointer array with lower bound `lower` (the rule
// of ialol).
inline void ipalol(ArrayPointer<int>& p, int lower, int upper, int extra) {
  detail::palol(p, lower, upper, extra, __LINE__);
}

// Two-dimensional pointer arrays (the 2-D rule).
inline void ipalo2(Array2Pointer<int>& p, int size1, int size2, int extra1, int extra2) {
  detail::palo2(p, size1, size2, extra1, extra2, __LINE__);
}
inline void rpalo2(Array2Pointer<double>& p, int size1, int size2, int extra1, int extra2) {
  detail::palo2(p, size1, size2, extra1, extra2, __LINE__);
}
inline void lpalo2(Array2Pointer<bool>& p, int size1, int size2, int extra1, int extra2) {
  detail::palo2(p, size1, size2, extra1, extra2, __LINE__);
}
inline void lpalo2(Array2Pointer<logical>& p, int size1, int size2, int extra1, int extra2) {
  detail::palo2(p, size1, size2, extra1, extra2, __LINE__);
}

// Reallocation step of spalo2: extents size1, size2, of which the block of
// count1 rows and count2 columns survives (cut to the old and new extents).
template <std::size_t N>
void spalo2b(Array2Pointer<Str<N>>& p, int size1, int size2, int count1, int count2) {
  detail::palo_move2(detail::palo_target(p), std::max(size1, 0), std::max(size2, 0), count1,
                     count2, __LINE__);
}
template <std::size_t N>
void spalo2(Array2Pointer<Str<N>>& p, int size1, int size2, int extra1, int extra2) {
  if (p && p->allocated() && detail::alo_keep2(*p, size1, size2, extra1, extra2)) return;
  const long s1 = detail::alo_size(size1, extra1), s2 = detail::alo_size(size2, extra2);
  if (s1 > std::numeric_limits<int>::max() || s2 > std::numeric_limits<int>::max())
    aloerr("tovalo", __LINE__);
  spalo2b(p, static_cast<int>(s1), static_cast<int>(s2), size1, size2);
}

}  // namespace quarn
