// Clocks and calendar: wall-clock and processor seconds since the first
// call of their routine, the time of day and the date as text, and the day
// count of a calendar date. Times are local times; no zone offset applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "support/fixed_text.h"

namespace quarn {

// Wall-clock seconds since the first call (which returns 0).
std::int32_t iwall();

// The seconds count iwall takes its differences of, for a broken-down
// local time: the local date and time in seconds since 1970, less the
// zone's offset then in force, so that it does not step when summer time
// begins or ends.
std::int64_t wall_seconds(const std::tm& t);

// Processor seconds used by the process since the first call (which
// returns 0.0).
double timnow();

// In a child process just made by fork, whose processor count starts again
// at 0: timnow goes on from used, the parent's timnow at the fork.
void timnow_forked(double used);

// The local time of day as hh:mm:ss and the local date as dd-mm-yyyy.
std::string uxtime();
std::string uxdate();

// The same texts for a given broken-down local time.
std::string uxtime(const std::tm& t);
std::string uxdate(const std::tm& t);

// Into a text field: a field shorter than the text receives its first
// characters only.
template <std::size_t N>
void uxtime(Str<N>& text) {
  text = uxtime();
}
template <std::size_t N>
void uxdate(Str<N>& text) {
  text = uxdate();
}

// Days from 1 January 1970 to the given date (0 for that day, negative
// before it). Dates before 15 October 1582 are taken in the Julian
// calendar; there is no year 0 (year -1 precedes year 1).
std::int32_t numday(std::int32_t year, std::int32_t month, std::int32_t day);

}  // namespace quarn
