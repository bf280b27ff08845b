#include "support/clocks.h"

#include <ctime>

#include "support/fortran_format.h"

namespace quarn {
namespace {

std::int64_t wall_start = -1;  // seconds; -1 until the first call of iwall
double cpu_start = -1.0;       // seconds; -1 until the first call of timnow

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

}  // namespace

std::int32_t numday(std::int32_t year, std::int32_t month, std::int32_t day) {
  constexpr std::int32_t igreg = 15 + 31 * (10 + 12 * 1582);
  if (year < 0) ++year;
  std::int32_t jy, jm;
  if (month > 2) {
    jy = year;
    jm = month + 1;
  } else {
    jy = year - 1;
    jm = month + 13;
  }
  // The products are single precision, truncated towards zero.
  std::int32_t d = static_cast<std::int32_t>(365.25f * static_cast<float>(jy)) +
                   static_cast<std::int32_t>(30.6001f * static_cast<float>(jm)) + day + 1720995;
  if (day + 31 * (month + 12 * year) >= igreg) {
    std::int32_t ja = static_cast<std::int32_t>(0.01f * static_cast<float>(jy));
    d += 2 - ja + static_cast<std::int32_t>(0.25f * static_cast<float>(ja));
  }
  return d - 2440588;
}

std::int32_t iwall() {
  std::tm t = local_now();
  std::int64_t days = numday(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  // 64 bits: the count passes the 32-bit range in 2038; only the
  // difference is returned.
  std::int64_t secs = ((days * 24 + t.tm_hour) * 60 + t.tm_min) * 60 + t.tm_sec;
  if (wall_start < 0) wall_start = secs;
  return static_cast<std::int32_t>(secs - wall_start);
}

double timnow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  double c = static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
  if (cpu_start < 0.0) cpu_start = c;
  return c - cpu_start;
}

std::string uxtime(const std::tm& t) {
  return fmt_i(t.tm_hour, 2, 2) + ":" + fmt_i(t.tm_min, 2, 2) + ":" + fmt_i(t.tm_sec, 2, 2);
}

std::string uxdate(const std::tm& t) {
  return fmt_i(t.tm_mday, 2, 2) + "-" + fmt_i(t.tm_mon + 1, 2, 2) + "-" +
         fmt_i(t.tm_year + 1900, 4, 4);
}

std::string uxtime() { return uxtime(local_now()); }
std::string uxdate() { return uxdate(local_now()); }

}  // namespace quarn
