// Arrays with a chosen lower bound per dimension (1 unless set otherwise),
// stored contiguously with the first index varying fastest.
//
// An array is either unallocated or allocated; an allocated array of extent
// 0 is still allocated. Index checks are compiled in when QUARN_CHECK_BOUNDS
// is defined (Debug and sanitizer builds); an out-of-range index then aborts
// with the array's bounds in the message.
//
// Growing and shrinking with surviving contents is done by the allocation
// family in allocation.h (ialo, ralo, salo, ialo2, ...); the members here
// only allocate afresh or release.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace quarn {

// 32-bit logical of the system's data (true/false as everywhere).
using logical = std::int32_t;

namespace detail {
[[noreturn]] inline void bounds_fail(const char* what, long i, long lo, long hi) {
  std::fprintf(stderr, "quarn: index %ld out of bounds %ld..%ld (%s)\n", i, lo, hi, what);
  std::abort();
}
}  // namespace detail

#ifdef QUARN_CHECK_BOUNDS
#define QUARN_BOUNDS(what, i, lo, hi) \
  do {                                                                  \
    if ((i) < (lo) || (i) > (hi)) ::quarn::detail::bounds_fail(what, i, lo, hi); \
  } while (0)
#else
#define QUARN_BOUNDS(what, i, lo, hi) ((void)0)
#endif

// Owning contiguous storage of n elements; a plain buffer so that bool and
// other small types keep real references and data().
template <class T>
class Storage {
 public:
  Storage() = default;
  explicit Storage(std::size_t n) : p_(n ? new T[n]() : nullptr), n_(n) {}
  Storage(const Storage& o) : Storage(o.n_) { std::copy(o.p_.get(), o.p_.get() + o.n_, p_.get()); }
  Storage& operator=(const Storage& o) {
    if (this != &o) {
      Storage t(o);
      swap(t);
    }
    return *this;
  }
  Storage(Storage&&) noexcept = default;
  Storage& operator=(Storage&&) noexcept = default;
  void swap(Storage& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
  }
  T* data() { return p_.get(); }
  const T* data() const { return p_.get(); }
  std::size_t size() const { return n_; }

 private:
  std::unique_ptr<T[]> p_;
  std::size_t n_ = 0;
};

// One-dimensional array with indices lbound()..ubound().
template <class T>
class Array {
 public:
  using value_type = T;
  Array() = default;
  explicit Array(long n) { allocate(1, n); }
  Array(long lower, long upper) { allocate(lower, upper); }

  // Allocate indices lower..upper afresh (contents value-initialised).
  void allocate(long lower, long upper) {
    lb_ = lower;
    n_ = std::max(upper - lower + 1, 0L);
    s_ = Storage<T>(static_cast<std::size_t>(n_));
    alloc_ = true;
  }
  void allocate(long n) { allocate(1, n); }
  void deallocate() {
    s_ = Storage<T>();
    n_ = 0;
    lb_ = 1;
    alloc_ = false;
  }

  bool allocated() const { return alloc_; }
  long size() const { return n_; }
  long lbound() const { return lb_; }
  long ubound() const { return lb_ + n_ - 1; }

  T& operator()(long i) {
    QUARN_BOUNDS("Array", i, lb_, lb_ + n_ - 1);
    return s_.data()[i - lb_];
  }
  const T& operator()(long i) const {
    QUARN_BOUNDS("Array", i, lb_, lb_ + n_ - 1);
    return s_.data()[i - lb_];
  }
  T& operator[](long i) { return (*this)(i); }
  const T& operator[](long i) const { return (*this)(i); }

  void fill(const T& v) { std::fill(begin(), end(), v); }
  T* data() { return s_.data(); }
  const T* data() const { return s_.data(); }
  T* begin() { return s_.data(); }
  T* end() { return s_.data() + n_; }
  const T* begin() const { return s_.data(); }
  const T* end() const { return s_.data() + n_; }
  void swap(Array& o) noexcept {
    s_.swap(o.s_);
    std::swap(n_, o.n_);
    std::swap(lb_, o.lb_);
    std::swap(alloc_, o.alloc_);
  }

 private:
  Storage<T> s_;
  long n_ = 0;
  long lb_ = 1;
  bool alloc_ = false;
};

// Two-dimensional array, column-major (first index fastest).
template <class T>
class Array2 {
 public:
  using value_type = T;
  Array2() = default;
  Array2(long n1, long n2) { allocate(1, n1, 1, n2); }

  void allocate(long lo1, long hi1, long lo2, long hi2) {
    lb1_ = lo1;
    lb2_ = lo2;
    n1_ = std::max(hi1 - lo1 + 1, 0L);
    n2_ = std::max(hi2 - lo2 + 1, 0L);
    s_ = Storage<T>(static_cast<std::size_t>(n1_ * n2_));
    alloc_ = true;
  }
  void allocate(long n1, long n2) { allocate(1, n1, 1, n2); }
  void deallocate() { *this = Array2(); }

  bool allocated() const { return alloc_; }
  long size() const { return n1_ * n2_; }
  long extent(int dim) const { return dim == 1 ? n1_ : n2_; }
  long lbound(int dim) const { return dim == 1 ? lb1_ : lb2_; }
  long ubound(int dim) const { return dim == 1 ? lb1_ + n1_ - 1 : lb2_ + n2_ - 1; }

  T& operator()(long i, long j) {
    QUARN_BOUNDS("Array2 dim 1", i, lb1_, lb1_ + n1_ - 1);
    QUARN_BOUNDS("Array2 dim 2", j, lb2_, lb2_ + n2_ - 1);
    return s_.data()[(i - lb1_) + n1_ * (j - lb2_)];
  }
  const T& operator()(long i, long j) const {
    QUARN_BOUNDS("Array2 dim 1", i, lb1_, lb1_ + n1_ - 1);
    QUARN_BOUNDS("Array2 dim 2", j, lb2_, lb2_ + n2_ - 1);
    return s_.data()[(i - lb1_) + n1_ * (j - lb2_)];
  }
  // Start of column j, for routines that take a column as a vector.
  T* column(long j) { return &(*this)(lb1_, j); }

  void fill(const T& v) { std::fill(s_.data(), s_.data() + size(), v); }
  T* data() { return s_.data(); }
  const T* data() const { return s_.data(); }
  void swap(Array2& o) noexcept {
    s_.swap(o.s_);
    std::swap(n1_, o.n1_);
    std::swap(n2_, o.n2_);
    std::swap(lb1_, o.lb1_);
    std::swap(lb2_, o.lb2_);
    std::swap(alloc_, o.alloc_);
  }

 private:
  Storage<T> s_;
  long n1_ = 0, n2_ = 0;
  long lb1_ = 1, lb2_ = 1;
  bool alloc_ = false;
};

// Three-dimensional array, column-major.
template <class T>
class Array3 {
 public:
  using value_type = T;
  Array3() = default;
  Array3(long n1, long n2, long n3) { allocate(n1, n2, n3); }

  void allocate(long n1, long n2, long n3) {
    n_[0] = std::max(n1, 0L);
    n_[1] = std::max(n2, 0L);
    n_[2] = std::max(n3, 0L);
    s_ = Storage<T>(static_cast<std::size_t>(n_[0] * n_[1] * n_[2]));
    alloc_ = true;
  }
  void deallocate() { *this = Array3(); }

  bool allocated() const { return alloc_; }
  long size() const { return n_[0] * n_[1] * n_[2]; }
  long extent(int dim) const { return n_[dim - 1]; }

  T& operator()(long i, long j, long k) {
    QUARN_BOUNDS("Array3 dim 1", i, 1, n_[0]);
    QUARN_BOUNDS("Array3 dim 2", j, 1, n_[1]);
    QUARN_BOUNDS("Array3 dim 3", k, 1, n_[2]);
    return s_.data()[(i - 1) + n_[0] * ((j - 1) + n_[1] * (k - 1))];
  }
  const T& operator()(long i, long j, long k) const {
    QUARN_BOUNDS("Array3 dim 1", i, 1, n_[0]);
    QUARN_BOUNDS("Array3 dim 2", j, 1, n_[1]);
    QUARN_BOUNDS("Array3 dim 3", k, 1, n_[2]);
    return s_.data()[(i - 1) + n_[0] * ((j - 1) + n_[1] * (k - 1))];
  }

  void fill(const T& v) { std::fill(s_.data(), s_.data() + size(), v); }
  T* data() { return s_.data(); }
  const T* data() const { return s_.data(); }
  void swap(Array3& o) noexcept {
    s_.swap(o.s_);
    std::swap(n_, o.n_);
    std::swap(alloc_, o.alloc_);
  }

 private:
  Storage<T> s_;
  long n_[3] = {0, 0, 0};
  bool alloc_ = false;
};

// Four-dimensional array, column-major.
template <class T>
class Array4 {
 public:
  using value_type = T;
  Array4() = default;
  Array4(long n1, long n2, long n3, long n4) { allocate(n1, n2, n3, n4); }

  void allocate(long n1, long n2, long n3, long n4) {
    n_[0] = std::max(n1, 0L);
    n_[1] = std::max(n2, 0L);
    n_[2] = std::max(n3, 0L);
    n_[3] = std::max(n4, 0L);
    s_ = Storage<T>(static_cast<std::size_t>(n_[0] * n_[1] * n_[2] * n_[3]));
    alloc_ = true;
  }
  void deallocate() { *this = Array4(); }

  bool allocated() const { return alloc_; }
  long size() const { return n_[0] * n_[1] * n_[2] * n_[3]; }
  long extent(int dim) const { return n_[dim - 1]; }

  T& operator()(long i, long j, long k, long l) { return s_.data()[offset(i, j, k, l)]; }
  const T& operator()(long i, long j, long k, long l) const { return s_.data()[offset(i, j, k, l)]; }

  void fill(const T& v) { std::fill(s_.data(), s_.data() + size(), v); }
  T* data() { return s_.data(); }
  const T* data() const { return s_.data(); }
  void swap(Array4& o) noexcept {
    s_.swap(o.s_);
    std::swap(n_, o.n_);
    std::swap(alloc_, o.alloc_);
  }

 private:
  long offset(long i, long j, long k, long l) const {
    QUARN_BOUNDS("Array4 dim 1", i, 1, n_[0]);
    QUARN_BOUNDS("Array4 dim 2", j, 1, n_[1]);
    QUARN_BOUNDS("Array4 dim 3", k, 1, n_[2]);
    QUARN_BOUNDS("Array4 dim 4", l, 1, n_[3]);
    return (i - 1) + n_[0] * ((j - 1) + n_[1] * ((k - 1) + n_[2] * (l - 1)));
  }
  Storage<T> s_;
  long n_[4] = {0, 0, 0, 0};
  bool alloc_ = false;
};

// Whether two arrays hold the same values (their sizes included).
template <class A>
bool same_values(const A& a, const A& b) {
  return a.size() == b.size() &&
         (a.size() == 0 || std::equal(a.data(), a.data() + a.size(), b.data()));
}

}  // namespace quarn
