// The run record of the assignment search.
#include "assignment/asnrun.h"

#include "support/allocation.h"
#include "support/single_precision.h"

namespace quarn::assign_class {

namespace {

// Parameters every kind of run shares.
void init_common(assign& a, assigndata_class::assigndata& data, std::int32_t mode) {
  a.data = &data;
  a.mode = mode;
  // The single-precision 0.2 widened to double is about 0.200000003, so a plain 0.2 would give
  // slightly different numbers.
  a.switchquant = widen(0.2f);
  a.confweight = widen(0.2f);
}

}  // namespace

void init_assign(assign& a, assigndata_class::assigndata& data, std::optional<double> range) {
  init_common(a, data, 1);
  a.range = range.value_or(3.0);
}

void init_assignevol(assign& a, assigndata_class::assigndata& data, double temp, double range) {
  init_common(a, data, 2);
  a.temp = temp;
  a.range = range;
  a.nseed = 1;
}

// Does not go through init_common: switchquant, confweight and range keep what the record already
// holds. The sequence must be known, since nres sizes the flags.
void init_assignres(assign& a, assigndata_class::assigndata& data, std::int32_t slot) {
  a.data = &data;
  a.mode = 3;
  detail::alo_guard("asnalgo", 0, [&] { a.resflags.allocate(1, data.seq.nres); });
  a.resflags.fill(slot);
}

// Only the pointer to the problem is cleared; the problem and its assignment live on. resflags
// exists only after init_assignres, hence the test.
void del_assign(assign& a) {
  a.data = nullptr;
  peaklist_class::del_peaklist(a.toassign);
  peaklist_class::del_peaklist(a.assigned);
  peaklist_class::del_peaklist(a.rejected);
  peaklist_class::del_peaklist(a.front);
  peaklist_class::del_peaklist(a.reserve);
  if (a.resflags.allocated()) a.resflags.deallocate();
}

}  // namespace quarn::assign_class
