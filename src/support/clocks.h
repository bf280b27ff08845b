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

// Processor seconds used by the process since the first call (which
// returns 0.0).
double timnow();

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
