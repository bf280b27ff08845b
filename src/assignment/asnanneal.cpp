// Simulated annealing over population slots per residue.
#include "assignment/asnanneal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "assignment/asnassignpass.h"
#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnlinking.h"
#include "assignment/asnscore.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn::assign_class {

double simres_start_temperature() { return widen(0.04f); }

// With n = 100 the step k is 10: t falls from 0.04 by 0.004 at iterations 10, 20 and so on,
// reaches about 0.008 at 80, and is set to 0 at 90. Below n = 10, k is 0 and t never changes.
double simres_temperature(double t, std::int32_t i, std::int32_t n) {
  const std::int32_t k = n / 10;
  if (k > 0 && i % k == 0) t = std::max(t - widen(0.004f), 0.0);
  if (k > 0 && i == 9 * k) t = 0.0;
  return t;
}

void run_simresopt(assign& a, std::int32_t n) {
  auto& data = *a.data;
  const std::int32_t nres = data.seq.nres;
  if (nres < 1 || data.blockfirst < 1 || data.blocklast < data.blockfirst ||
      !a.resflags.allocated())
    return;
  // The assignment must match resflags before the first scoring, since w is the reference for
  // every later step.
  for (std::int32_t r = 1; r <= nres; ++r) set_resasspop(a, r, a.resflags(r));
  double t = simres_start_temperature();
  double w = 0.0;
  score_class::score_ass(data, w);
  putraw(" SCORE " + shortest(w, 6) + "\n");
  const std::int32_t k = n / 10;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (k > 0 && i % k == 0) putraw(" lower Temp\n");
    t = simres_temperature(t, i, n);
    putraw("IT" + output_class::int_format_piece(i, "I8") + output_class::real_format_piece(t, "F8.5") + "\n");
    // For 10 residues a draw of 0.37 gives residue 4; the minimum caps a product that rounds up to
    // nres.
    const auto r = std::min(
        static_cast<std::int32_t>(std::floor(math_class::random_single() * static_cast<float>(nres))) + 1,
        nres);
    putraw(" change " + std::to_string(r) + "\n");
    reset_res(a, r, "ALL");
    const std::int32_t g =
        data.blockfirst +
        static_cast<std::int32_t>(std::floor(math_class::random_single() *
                                             static_cast<float>(data.blocklast - data.blockfirst)));
    putraw(" use Parent " + std::to_string(g) + "\n");
    if (g != a.resflags(r)) {
      set_resasspop(a, r, g);
      double v = 0.0;
      score_class::score_ass(data, v);
      bool accept = false;
      if (v >= w) {
        putraw(" better\n");
        accept = true;
      } else {
        const double u = math_class::random_single();
        // A score 0.01 lower at t = 0.04 passes with probability exp(-0.25), about 0.78. At t = 0
        // the probability is 0, which avoids the division and leaves only equal or better scores
        // acceptable.
        const double b = t > 0.0 ? std::exp((v - w) / t) : 0.0;
        putraw(output_class::real_format_piece(b, "F8.5") + "\n");
        accept = u < b;
      }
      putraw(" " + shortest(w, 6) + " " + shortest(v, 6) + (accept ? " T\n" : " F\n"));
      // resflags and w change together, so w stays the score of the slots recorded there.
      if (accept) {
        a.resflags(r) = g;
        w = v;
      } else {
        // resflags still names the previous slot, so reloading from it undoes the trial.
        reset_res(a, r, "ALL");
        set_resasspop(a, r, a.resflags(r));
      }
    }
    eval_class::display_ass(data);
    // reset_res queues the peaks it releases, and no step here assigns from that queue; without
    // emptying, it would grow with each iteration.
    peaklist_class::del_allpeaks(a.toassign);
  }
}

}  // namespace quarn::assign_class
