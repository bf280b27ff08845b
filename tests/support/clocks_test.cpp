#include "support/clocks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace quarn {
namespace {

// Day count of a Gregorian date by the standard library's civil calendar.
int civil_days(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return sys_days(year_month_day(year(y), month(m), day(d))).time_since_epoch().count();
}

TEST(Clocks, NumdayKnownDates) {
  struct Case {
    int y, m, d, expect;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},        {1970, 1, 2, 1},        {1969, 12, 31, -1},
      {2000, 3, 1, 11017},    {1582, 10, 15, -141427}, {1582, 10, 4, -141428},
  };
  for (const Case& c : cases)
    EXPECT_EQ(numday(c.y, c.m, c.d), c.expect) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(numday(2024, 3, 1) - numday(2024, 2, 28), 2);
  EXPECT_EQ(numday(2100, 3, 1) - numday(2100, 2, 28), 1);
  EXPECT_EQ(numday(1500, 3, 1) - numday(1500, 2, 28), 2);  // Julian leap year
  EXPECT_EQ(numday(1, 1, 1) - numday(-1, 12, 31), 1);     // no year 0
}

TEST(Clocks, NumdayAgreesWithCivilCalendar) {
  using namespace std::chrono;
  // Every 13th day from the Gregorian reform to the year 2400.
  for (int n = civil_days(1582, 10, 15); n <= civil_days(2400, 12, 31); n += 13) {
    year_month_day ymd{sys_days{days{n}}};
    int y = static_cast<int>(ymd.year());
    int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    ASSERT_EQ(numday(y, m, d), n) << y << "-" << m << "-" << d;
  }
}

TEST(Clocks, TimeAndDateTexts) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  EXPECT_EQ(uxdate(t), "05-03-2026");
  EXPECT_EQ(uxtime(t), "09:07:03");

  Str<5> shorttime;
  uxtime(shorttime);
  EXPECT_EQ(shorttime.len(), 5u);
  EXPECT_EQ(shorttime(3), ':');
  Str<20> date;
  uxdate(date);
  EXPECT_EQ(date.len(), 10u);
  EXPECT_EQ(date(3), '-');
  EXPECT_EQ(date(6), '-');
}

// Runs f with the zone TZ set to zone, then restores the zone before.
template <class F>
void in_zone(const char* zone, F f) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  tzset();
  f();
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

std::tm local_at(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

TEST(Clocks, WallSecondsRunEvenlyInEveryZone) {
  // 2026-12-31 23:59:59 and 2027-01-01 00:00:00 UTC, 2028-02-29 12:00 UTC,
  // past the 32-bit range (2038-01-19 03:14:08 UTC) and 2100-03-01 00:00 UTC.
  const std::time_t instants[] = {1798761599, 1798761600, 1835438400, 2147483648LL, 4107542400LL};
  for (const char* zone : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/St_Johns",
                           "Asia/Kathmandu", "Europe/Berlin"}) {
    in_zone(zone, [&] {
      for (std::time_t t : instants)
        EXPECT_EQ(wall_seconds(local_at(t)), static_cast<std::int64_t>(t)) << zone << " " << t;
    });
  }
  // Across the end and the start of summer time (St John's: local 02:00 on
  // 1 November 2026 turns back to 01:00, 8 March 2026 02:00 goes to 03:00):
  // each second counts one.
  in_zone("America/St_Johns", [] {
    for (std::time_t change : {std::time_t{1793507400}, std::time_t{1772947800}}) {
      const std::int64_t w0 = wall_seconds(local_at(change - 1800));
      for (int k = 0; k <= 3600; k += 5)
        ASSERT_EQ(wall_seconds(local_at(change - 1800 + k)) - w0, k) << change << " + " << k;
      // The local clock itself steps there by an hour.
      std::tm before = local_at(change - 1), after = local_at(change);
      EXPECT_NE(before.tm_gmtoff, after.tm_gmtoff);
    }
  });
}

// Exit status 0 when both clocks start at 0 on their first call and do not
// run backwards.
[[noreturn]] void check_first_calls() {
  bool ok = iwall() == 0 && timnow() == 0.0;
  volatile double x = 0;
  for (int i = 0; i < 1000000; ++i) x = x + 1e-3 * i;
  double t1 = timnow();
  double t2 = timnow();
  ok = ok && t1 >= 0.0 && t2 >= t1 && iwall() >= 0;
  std::exit(ok ? 0 : 1);
}

TEST(Clocks, ClocksStartAtFirstCall) {
  // In a fresh copy of the test program, where neither clock has started.
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(check_first_calls(), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace quarn
