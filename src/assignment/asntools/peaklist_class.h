// Id lists of the resonance assignment engine (module peaklist_class).
//
// A peaklist is a growable list of positive 32-bit ids (measured peaks,
// expected peaks, cohs, residues, population slots) that also serves as a
// FIFO queue, a stack, an iterable set and a bag that can be shuffled,
// sorted and intersected. Every operation is a free function taking the
// list first.
//
// Positions are 1-based. The live ids are at head+1 .. last-1; positions
// 1..head hold ids already dequeued. Operations say whether a position is
// absolute or relative to the head (1 = first live id). Removals other than
// dequeue fill the gap with the id at the end, so they do not keep order.
//
// An unallocated list (default value, or after del_peaklist) reads as
// empty everywhere: queries give 0 or false and removals change nothing;
// the appends allocate it. Releasing a list resets its counters, so no
// operation works on the counters of a former array.
//
// The shuffles and the random removal draw single-precision deviates from
// the engine's generator (math_class). A failed allocation ends the program
// through aloerr("asntools", 0).
#pragma once

#include <cstdint>
#include <iostream>
#include <span>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::peaklist_class {

struct peaklist {
  Array<std::int32_t> ids;  // 1..capacity; allocated when the list is
  std::int32_t last = 1;    // one past the last live id
  std::int32_t head = 0;    // positions consumed by dequeue
  std::int32_t cursor = 0;  // position of the id last returned by see_next
  std::int32_t capacity = 0;
  std::int32_t threshold = 0;  // compaction bound of dequeue, growth step of add_peaks
};

// Capacity of a list made by init_peaklist, and the least capacity a growing
// list gets.
inline constexpr std::int32_t default_capacity = 5;

// ---- Creation, copying and release ---------------------------------------------

// Capacity 5, threshold 5, empty. An allocated list is released first.
void init_peaklist(peaklist& list);
// Capacity max(n, 0), threshold n / 2, empty.
void init_peaklistlength(peaklist& list, std::int32_t n);
// Releases the ids; the list becomes the default value.
void del_peaklist(peaklist& list);
bool exist_list(const peaklist& list);
// Deep copy of all positions and counters.
void clone(peaklist& dest, const peaklist& source);

// ---- Appending ------------------------------------------------------------------

void add_peak(peaklist& list, std::int32_t id);
// As add_peak; position is the absolute position the id went to.
void add_peakend(peaklist& list, std::int32_t id, std::int32_t& position);
void add_peaks(peaklist& list, std::span<const std::int32_t> ids);
// Puts id at absolute position p (p <= last); the id that stood there moves
// to the end and is returned in moved (0 when p was the end); new_position
// is the position of the moved id.
void add_peakpos(peaklist& list, std::int32_t id, std::int32_t p, std::int32_t& moved,
                 std::int32_t& new_position);
// Room for one more id (allocating an unallocated list; doubling a full one).
void adjust_arint(peaklist& list);
// Room for n more ids (capacity + threshold + n when it does not fit).
void adjust_ardim(peaklist& list, std::int32_t n);

// ---- Removal ----------------------------------------------------------------------

// Removes and returns the id at the end (0 when last <= 1).
std::int32_t pop(peaklist& list);
// Removes and returns the first live id (0 when empty); compacts the array
// when the consumed prefix reaches max(last / 2, threshold).
void dequeue(peaklist& list, std::int32_t& id);
// Removes absolute position p (filled from the end); moved is the id now at
// p, 0 when p was the last live position. Nothing for a position that does
// not hold a live id.
void del_peak(peaklist& list, std::int32_t p);
void del_peak(peaklist& list, std::int32_t p, std::int32_t& moved);
// Removes the first occurrence of id; with mode "ALL" every occurrence.
void del_id(peaklist& list, std::int32_t id, std::string_view mode = "");
// Empties the list, keeping its array.
void del_allpeaks(peaklist& list);
// Removes every id that occurs among the live ids of other.
void del_list(peaklist& list, const peaklist& other);
// Keeps the first n live ids.
void keep(peaklist& list, std::int32_t n);

// ---- Iteration and access -----------------------------------------------------------

// Starts an iteration at the head.
void tour(peaklist& list);
// The next id of the iteration; 0 at the end (the cursor then restarts at
// position 1).
void see_next(peaklist& list, std::int32_t& id);
// The id at head + k (k from 1); 0 when that is not a live position.
void see_pos(const peaklist& list, std::int32_t k, std::int32_t& id);
std::int32_t see_id(const peaklist& list, std::int32_t k);
// The live ids, without copying (writes change the list); empty when the
// list is unallocated or empty.
std::span<std::int32_t> get_list_pointer(peaklist& list);
// Copies the live ids to a(1..size).
void copy(const peaklist& list, Array<std::int32_t>& a);

// ---- Queries ---------------------------------------------------------------------------

std::int32_t get_size2(const peaklist& list);
// Position relative to the head of the first occurrence; 0 when absent.
std::int32_t find_index(const peaklist& list, std::int32_t id);
bool in_list(const peaklist& list, std::int32_t id);
std::int32_t count_id(const peaklist& list, std::int32_t id);
// First absolute position i of a's live range with (a(i), b(i)) = (x, y) or
// (y, x); 0 when none.
std::int32_t find_tuple(const peaklist& a, const peaklist& b, std::int32_t x, std::int32_t y);
// c = the ids of a (in a's order, duplicates kept) that occur in b. Walks
// a with its cursor.
void intersection1(peaklist& a, const peaklist& b, peaklist& c);
// The number of ids intersection1 would give.
std::int32_t intersection2(peaklist& a, const peaklist& b);
// One line of the live ids, separated by blanks, to out (the caller shows
// the text through the message layer).
void print_list(const peaklist& list, std::ostream& out);

// ---- Random operations -----------------------------------------------------------------

// Exchanges every live position once with a uniformly drawn live position.
void rand_peaksall(peaklist& list);
// The same over the last k ids.
void rand_peaksend(peaklist& list, std::int32_t k);
// Removes and returns a uniformly drawn live id (0 when empty).
std::int32_t get_rand2(peaklist& list);

// ---- Sorting and duplicates ------------------------------------------------------------

// Sorts absolute positions lo..hi ascending.
void quicksort(peaklist& list, std::int32_t lo, std::int32_t hi);
void sort(peaklist& list);
// Sorts the live ids and keeps one of each.
void remove_double(peaklist& list);
// As remove_double; counts receives, at the position of each remaining id,
// how often it occurred.
void count_repeated(peaklist& list, peaklist& counts);
// Sorts v(lo..hi) ascending and moves the ids at the same absolute
// positions with their values.
void quicksortval(peaklist& list, Array<double>& v, std::int32_t lo, std::int32_t hi);
void sort_val(peaklist& list, Array<double>& v);

}  // namespace quarn::peaklist_class
