/*
 * Reports failed allocations as fatal, checks array sizes for overflow and resizes text arrays
 * with their contents. A resize settles the element length first, then the element count, and
 * checks the byte total before asking for memory. The old array is replaced only after the
 * surviving texts have been copied.
 */
#include "support/allocation.h"

#include <cstdint>
#include <string>

#include "support/report.h"

namespace quarn {

void aloerr(std::string_view source, int line) {
  report_fatal("Memory allocation error in line " + std::to_string(line) + " of \"" +
               std::string(source) + "\".");
}

namespace detail {

// Returns the element count, or -1 when the count or its size in bytes overflows a long.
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
    // Fits the length to the longest text present, with a minimum of 1.
    len = 1;
    for (long i = 1; i <= a.size(); ++i) len = std::max(len, a.get(i).size());
  } else {
    // A negative length is a lower bound: -20 widens 12 to 20 but leaves 30 alone. Converting to
    // long before negating keeps the smallest int from overflowing.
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
  // On a change of size, at most n old elements are carried over.
  const long survive = keep_size ? a.size() : std::min<long>(a.size(), n);
  if (detail::alo_count(sizeof(std::string), size) < 0) aloerr("tovalo", __LINE__);
  TextArray b;
  detail::alo_guard(__LINE__, [&] { b.allocate(size, len); });
  for (long i = 1; i <= survive; ++i) b.set(i, a.get(i));
  a.swap(b);
}

}  // namespace quarn
