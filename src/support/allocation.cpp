#include "support/allocation.h"

#include <cstdint>

#include "interpreter/messages.h"
#include "interpreter/sysserv.h"
#include "interpreter/vardata.h"

namespace quarn {

void aloerr(std::string_view source, int line) {
  putlin(-3, "Memory allocation error in line " + intp(line) + " of " + strq(source) + ".");
  stopit(1);
}

namespace detail {

long alo_count(std::size_t elem_size, long n1, long n2, long n3) {
  long count = 0;
  if (__builtin_mul_overflow(n1, n2, &count) || __builtin_mul_overflow(count, n3, &count)) return -1;
  long bytes = 0;
  if (__builtin_mul_overflow(count, static_cast<long>(elem_size), &bytes)) return -1;
  return count;
}

}  // namespace detail

void salloc(TextArray& a, int n, int extra, int length) {
  // New element length.
  std::size_t len = 0;
  if (length > 0) {
    len = static_cast<std::size_t>(length);
  } else if (!a.allocated()) {
    len = 1;
  } else if (length == 0) {
    len = a.len();
  } else if (length == -9999) {
    len = 1;
    for (long i = 1; i <= a.size(); ++i) len = std::max(len, a.get(i).size());
  } else {
    len = std::max(a.len(), static_cast<std::size_t>(-static_cast<long>(length)));
  }

  const long s = detail::alo_size(n, extra);
  if (!a.allocated()) {
    if (detail::alo_count(sizeof(std::string), s) < 0) aloerr("tovalo", __LINE__);
    detail::alo_guard(__LINE__, [&] { a.allocate(s, len); });
    return;
  }
  const bool keep_size = detail::alo_keep(a.size(), n, extra);
  if (keep_size && len == a.len()) return;
  // A change of length alone keeps the size and every element.
  const long size = keep_size ? a.size() : s;
  const long survive = keep_size ? a.size() : std::min<long>(a.size(), n);
  if (detail::alo_count(sizeof(std::string), size) < 0) aloerr("tovalo", __LINE__);
  TextArray b;
  detail::alo_guard(__LINE__, [&] { b.allocate(size, len); });
  for (long i = 1; i <= survive; ++i) b.set(i, a.get(i));
  a.swap(b);
}

namespace {

// Resizes a pair of arrays kept in step; the size test is made on names.
template <class Names, class Values>
void alo_pair(Names& names, Values& values, int n, int extra) {
  const long s = detail::alo_size(n, extra);
  if (!names.allocated()) {
    if (detail::alo_count(sizeof(typename Names::value_type) + sizeof(typename Values::value_type), s) < 0) aloerr("tovalo", __LINE__);
    detail::alo_guard(__LINE__, [&] {
      names.allocate(1, s);
      values.allocate(1, s);
    });
    return;
  }
  if (detail::alo_keep(names.size(), n, extra)) return;
  if (detail::alo_count(sizeof(typename Names::value_type) + sizeof(typename Values::value_type), s) < 0) aloerr("tovalo", __LINE__);
  Names new_names;
  Values new_values;
  if (s > 0) {
    detail::alo_guard(__LINE__, [&] {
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

}  // namespace

void alovar(int n, int extra) { alo_pair(vardata::var, vardata::vardef, n, extra); }

void aloali(int n, int extra) { alo_pair(vardata::alias, vardata::alidef, n, extra); }

}  // namespace quarn
