// Peak choice of an assignment run (module assign_class): for one expected
// peak a measured peak of its spectrum drawn at random, with probabilities
// that favour peaks agreeing with what is already known of its cohs. Free
// measured peaks are always preferred to peaks that already carry an
// expected peak.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "assignment/asnrun.h"
#include "support/offset_array.h"

namespace quarn::assign_class {

// The per-dimension arrays the choosers prepare for an expected peak. A
// record borrows its arrays from a small pool of the process and gives them
// back, so that the choosers, which make one for every expected peak they
// place, neither allocate (but when a spectrum of more dimensions comes) nor
// move arrays around; a record beyond the pool has arrays of its own.
struct peak_arrays {
  struct block {
    Array<bool> anchored;
    Array2<double> window;
    Array<value_class::value> expected;
    Array<double> centre;
    Array<double> tol;
  };

  peak_arrays();
  ~peak_arrays();
  peak_arrays(const peak_arrays&) = delete;
  peak_arrays& operator=(const peak_arrays&) = delete;

 private:
  bool own_ = false;  // before block_: the constructor sets it while borrowing
  block* block_;

 public:
  Array<bool>& anchored;                   // (ndim) coh treated as assigned
  Array2<double>& window;                  // (ndim, 2) low, high
  Array<value_class::value>& expected;     // (ndim)
  Array<double>& centre;                   // (ndim) coh frequency, no_freq none
  Array<double>& tol;                      // (ndim) accuracy, 0 without frequency
};

// Fills the arrays for e. anchor(d) gives the treat-as-assigned flag of
// dimension d for the window; without it the coh's state decides.
void fill_peak_arrays(assign& a, const exppeak_class::exppeak& e, peak_arrays& arr,
                      const Array<bool>* anchor = nullptr);

// Chooser of a plain run: measured-peak id or 0.
std::int32_t get_peak(assign& a, exppeak_class::exppeak& e);

// Point search (two or more dimensions not anchored) or window search with
// a weighted draw over the candidates; measured-peak id or 0.
std::int32_t sel_peak(assign& a, const exppeak_class::exppeak& e, const peak_arrays& arr);

// Draws an index 1..n with probability w(i) / sum(w); 0 for an empty list,
// 1 without a draw for a list of one.
std::int32_t select(const Array<double>& w);

// Whether a dimension of a measured peak in link group grp of kind kind may
// take coh c.
bool match_group(const assigndata_class::assigndata& data, std::int32_t grp, std::int32_t kind,
                 std::int32_t c);

// Whether measured peak p of spectrum s passes the link test for e.
bool link_ok(const assigndata_class::assigndata& data, const spec_class::spec& s,
             std::int32_t p, const exppeak_class::exppeak& e);

}  // namespace quarn::assign_class
