// Frequency clusters over the current population block.
#include "assignment/asncluster.h"

#include <algorithm>
#include <cmath>

#include "assignment/asncontrol.h"
#include "assignment/asnresult.h"
#include "interpreter/messages.h"
#include "support/offset_array.h"
#include "support/single_precision.h"

namespace quarn::eval_class {

namespace {

// Weight of a coh first found unanimous at the stage; 0 for other stages.
double stage_weight(std::int32_t stage) {
  switch (stage) {
    case 2:
      return widen(0.7f);
    case 8:
      return widen(0.2f);
    case 10:
      return widen(0.1f);
    default:
      return 0.0;
  }
}

}  // namespace

// Groups the block's slots for each coh in a single pass: a slot joins the first earlier slot
// within 1.5 tolerances, not the nearest, so the grouping can depend on slot order.
void cluster_freqass(assigndata_class::assigndata& data, std::int32_t stage) {
  const std::int32_t n = data.popsize / 2;
  const std::int32_t g = data.blockfirst;
  const std::int32_t h = data.blocklast;
  const std::int32_t m = std::max(h - g + 1, 0);
  // An empty block gives m = 0; the lower limits on the array sizes keep them valid, and the group
  // count becomes 0.
  Array<std::int32_t> label(0, std::max(m - 1, 0));
  Array<std::int32_t> count(1, std::max(std::max(n, m), 1));
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) {
    auto& coh = data.atoms.cohs(c);
    const double w = 1.5 * coh.tol;
    count.fill(0);
    for (std::int32_t k = 0; k < m; ++k) {
      label(k) = k + 1;
      const double fk = coh.popfreq(g + k);
      // Groups can chain: with w = 0.03 and frequencies 8.00, 8.02, 8.04, the third misses the
      // first but matches the second and takes its label, giving one group.
      for (std::int32_t j = 0; j < k; ++j) {
        if (std::abs(fk - coh.popfreq(g + j)) <= w) {
          label(k) = label(j);
          break;
        }
      }
      ++count(label(k));
    }
    std::int32_t groups = 0;
    for (long l = 1; l <= count.ubound(); ++l)
      if (count(l) > 0) ++groups;
    coh.nfreqgroups = groups;
    if (groups == 1) {
      // The weight of the stage that first found agreement is kept: 0.7 from stage 2 survives
      // stage 8. A split clears it, so agreement regained at stage 10 earns only 0.1.
      if (coh.freqweight == 0.0) coh.freqweight = stage_weight(stage);
    } else {
      coh.freqweight = 0.0;
    }
  }
}

// Sets measfreq of each coh to the mean of its largest cluster, built by repeatedly merging the
// two clusters with the closest means.
void cluster_popfreq(assigndata_class::assigndata& data) {
  const std::int32_t n = data.popsize / 2;
  const std::int32_t g = data.blockfirst;
  if (n < 1) return;
  constexpr double none = no_freq;
  Array<double> f(1, n);
  Array<std::int32_t> label(1, n);
  Array<std::int32_t> count(1, n);
  Array<double> sum(1, n);
  Array<double> lo(1, n);
  Array<double> hi(1, n);
  Array2<double> dist(n, n);
  Array<double> result(1, std::max(data.atoms.ncoh, 1));
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) {
    const auto& coh = data.atoms.cohs(c);
    for (std::int32_t i = 1; i <= n; ++i) {
      f(i) = coh.popfreq(g + i - 1);
      label(i) = i;
      count(i) = 1;
      sum(i) = lo(i) = hi(i) = f(i);
    }
    dist.fill(none);
    // Only entries with a < b are filled. A slot without a frequency keeps no distances and so is
    // never merged.
    for (std::int32_t b = 1; b <= n; ++b)
      for (std::int32_t a = 1; a < b; ++a)
        if (f(a) != none && f(b) != none) dist(a, b) = std::abs(f(a) - f(b));
    for (;;) {
      std::int32_t a = 0;
      std::int32_t b = 0;
      double best = none;
      for (std::int32_t y = 1; y <= n; ++y)
        for (std::int32_t x = 1; x <= n; ++x)
          if (dist(x, y) < best) {
            best = dist(x, y);
            a = x;
            b = y;
          }
      if (a == 0 || best > coh.tol) break;
      // The pair is struck out before the spread test; otherwise a refused pair would be found
      // again forever.
      dist(a, b) = none;
      // Close means are not enough. With tolerance 0.025, 8.00 and 8.01 merge to 8.005; 8.028 lies
      // 0.023 from that mean, but the spread would be 0.028, so it stays apart.
      const double spread = std::max(hi(a), hi(b)) - std::min(lo(a), lo(b));
      if (spread > coh.tol) continue;
      count(a) += count(b);
      sum(a) += sum(b);
      count(b) = 0;
      for (std::int32_t i = 1; i <= n; ++i)
        if (label(i) == b) label(i) = a;
      lo(a) = std::min(lo(a), lo(b));
      hi(a) = std::max(hi(a), hi(b));
      // b may be the lower or the higher index of a pair, so both its row and its column are
      // cleared.
      for (std::int32_t i = 1; i <= n; ++i) {
        dist(b, i) = none;
        dist(i, b) = none;
      }
      for (std::int32_t x = 1; x <= n; ++x) {
        if (count(x) <= 0 || x == a) continue;
        double& d = dist(std::min(x, a), std::max(x, a));
        // Distances follow the new mean of a, but pairs already struck out stay barred.
        if (d != none) d = std::abs(sum(x) / count(x) - sum(a) / count(a));
      }
    }
    // Cluster 1 is never absorbed, as a < b in each merge, so the starting count is at least 1.
    // Ties go to the lowest index.
    std::int32_t largest = 1;
    for (std::int32_t i = 2; i <= n; ++i)
      if (count(i) > count(largest)) largest = i;
    result(c) = sum(largest) / count(largest);
  }
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c) data.atoms.cohs(c).measfreq = result(c);
}

}  // namespace quarn::eval_class

namespace quarn::assigncs {

void asn_freqfromcluster() {
  // Slot 0 is no population slot: blockfirst is set when a block is scored.
  const auto& cohs = data.atoms.cohs;
  // The array must exist before its bound is read, and the last slot used must fit: blockfirst 11
  // with popsize 20 needs slot 20.
  const bool scored = data.blockfirst >= 1 && data.popsize >= 2 && data.atoms.ncoh > 0 &&
                      cohs(1).popfreq.allocated() &&
                      data.blockfirst + data.popsize / 2 - 1 <= cohs(1).popfreq.ubound();
  // Leaving here keeps the present measfreq values, which are cleared only after the check.
  if (!scored) {
    errmsg("No population block has been scored.");
    return;
  }
  for (std::int32_t c = 1; c <= data.atoms.ncoh; ++c)
    data.atoms.cohs(c).measfreq = no_freq;
  eval_class::cluster_popfreq(data);
  asn_write(true, false, false, "");
}

}  // namespace quarn::assigncs
