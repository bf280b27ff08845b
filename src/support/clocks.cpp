#include "support/clocks.h"

#include <ctime>

#include "support/fortran_format.h"

namespace quarn {
namespace {

std::int64_t wall_start = -1;  // seconds; -1 until the first call of iwall
double cpu_start = -1.0;       // seconds; -1 until the first call of timnow
double cpu_carried = 0.0;      // seconds a forked process takes over from its parent

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

double process_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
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

std::int64_t wall_seconds(const std::tm& t) {
  std::int64_t days = numday(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  // 64 bits: the count passes the 32-bit range in 2038; only differences
  // are used.
  std::int64_t secs = ((days * 24 + t.tm_hour) * 60 + t.tm_min) * 60 + t.tm_sec;
  // The local clock steps by the change of the zone's offset when summer
  // time begins or ends; taking the offset off keeps the count running
  // evenly (an hour's run across the autumn change would otherwise read
  // about 0 s, or -3599 s a second after the change).
  return secs - static_cast<std::int64_t>(t.tm_gmtoff);
}

std::int32_t iwall() {
  std::int64_t secs = wall_seconds(local_now());
  if (wall_start < 0) wall_start = secs;
  return static_cast<std::int32_t>(secs - wall_start);
}

double timnow() {
  double c = process_seconds();
  if (cpu_start < 0.0) cpu_start = c;
  return c - cpu_start + cpu_carried;
}

void timnow_forked(double used) {
  // The child's own count starts at 0 again; without moving the start it
  // would read the parent's seconds less, below 0 in a child of a parent
  // that had worked for longer than the child has.
  cpu_start = process_seconds();
  cpu_carried = used;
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
