/*
 * Minimises a function by line searches along conjugate directions, run as a state machine over
 * one shared set of local variables. An evaluation goes to process, which records a new best
 * point, and unless the gradient is small on to after, which applies the stopping rules and
 * updates slope and curvature. From there the line gets another trial step or goes to end, which
 * restores the best point and forms the next direction. Steps are measured from xbest, not from
 * the start of the line, so xbest, sbest and gdbest must describe the same point whenever a step
 * is formed.
 */
#include "calc/conjugate_gradient.h"

#include <algorithm>
#include <cmath>

#include "calc/gradient.h"
#include "calc/target_function.h"
#include "calc/vdw_lists.h"
#include "data/quarndata.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

void setdva(const Array<double>& x) {
  for (int i = 1; i <= qd::ndfree; ++i) qd::dval(i) = x(i);
}

void target_evaluation(const Array<double>& x, double& f, Array<double>& g) {
  const long n = x.size();
  // The angles go in first, because the list refresh generates the coordinates from them.
  for (long i = 1; i <= n; ++i) qd::dval(i) = x(i);
  int check = 1;
  updvdw(check);
  fcn(f);
  grad(g);
}

void cgmin(int n, Array<double>& x, Array<double>& g, double& f, int maxfn, double dfpred, int flat,
           bool restart, int& stop) {
  cgmin(n, x, g, f, maxfn, dfpred, flat, restart, stop, target_evaluation);
}

namespace {

double dot(const Array<double>& a, const Array<double>& b, int n) {
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += a(i) * b(i);
  return s;
}

}  // namespace

void cgmin(int n, Array<double>& x, Array<double>& g, double& f, int maxfn, double dfpred, int flat,
           bool restart, int& stop, const Evaluation& evaluate) {
  const double gradtl = widen(1.0e-5f);
  const double tiny_move = widen(1.0e-8f);
  const double restart_factor = widen(0.2f);
  const double flat_factor = widen(0.01f);
  const double large = widen(1.0e15f);

  stop = 0;
  // An empty problem returns with stop 0 before any evaluation, even with restart set.
  if (n < 1) return;
  if (flat < 1) flat = 1;
  Array<double> d(1, n), g0(1, n), xbest(1, n), gbest(1, n), dt(1, n), yt(1, n);
  // The ring holds the best values of the last flat evaluations; with a
  // window longer than the budget (flat=1000000000: never flat) only the
  // evaluations of the budget come into it.
  Array<double> ring(0, std::min(flat, std::max(maxfn, 1)) - 1);
  ring.fill(0.0);
  dt.fill(0.0);
  yt.fill(0.0);

  int nfev = 1, iter = 0, ilast = 0, nrst = 0, ibest = 1, linestart = 1, c = -1;
  double fch = f, dfpr = dfpred, fbest = f, ggbest = 0.0, gd0 = 0.0, gdbest = 0.0;
  double sbest = 0.0, scur = 0.0, sbound = -1.0, ds = 0.0, curv = 0.0, gamden = 1.0;
  double gdnew = 0.0, df = 0.0;
  bool best = true;

  auto new_point = [&](double step) -> bool {
    // x = xbest + step d; false when it does not move from xbest.
    double move = 0.0;
    for (int i = 1; i <= n; ++i) {
      x(i) = xbest(i) + step * d(i);
      move = std::max(move, std::fabs(x(i) - xbest(i)));
    }
    return move > tiny_move;
  };

  if (restart) evaluate(x, f, g);

  enum Step { descent, process, after, trial, line, end, more, stuck, done };
  Step next = process;

  // Evaluates at x = xbest + step d and goes on to process it; stuck when x
  // does not move.
  auto evaluate_step = [&](double step) -> Step {
    if (!new_point(step)) return stuck;
    ++nfev;
    evaluate(x, f, g);
    return process;
  };

  for (int i = 1; i <= n; ++i) d(i) = -g(i);

  while (next != done) {
    switch (next) {
      case descent:  // steepest descent
        for (int i = 1; i <= n; ++i) d(i) = -g(i);
        nrst = 0;
        fch = f;
        next = line;
        break;

      case process: {  // a new evaluation at x
        gdnew = dot(d, g, n);
        const double gg = dot(g, g, n);
        best = false;
        if (nfev == 1) {
          best = true;
        } else {
          df = f - fbest;
          if (df > 0.0) {
            next = after;
            break;
          }
          // On an equal value the new point wins only if its slope has not grown past the old one
          // with opposite sign: from -2, a slope of 1 is taken, 3 is not.
          best = df < 0.0 || gdnew / gdbest >= -1.0;
        }
        if (best) {
          for (int i = 1; i <= n; ++i) {
            xbest(i) = x(i);
            gbest(i) = g(i);
          }
          ggbest = gg;
          fbest = f;
          ibest = nfev;
        }
        // gg is the squared norm, so the limit on the gradient's length is about 0.0032.
        if (gg <= gradtl) {
          stop = 0;
          return;
        }
        next = after;
        break;
      }

      case after: {  // bookkeeping after every evaluation
        if (nfev >= maxfn) {
          stop = 1;
          next = end;
          break;
        }
        const int k = nfev % flat;
        // ring(k) still holds the best value of flat evaluations ago; with flat = 3, evaluation 4
        // reads what evaluation 1 stored. The budget test above keeps k inside a ring shortened to
        // maxfn.
        if (nfev > flat && ring(k) - fbest < flat_factor * fbest) {
          stop = 6;
          next = end;
          break;
        }
        ring(k) = fbest;
        if (nfev == 1) {
          dfpr = dfpred;
          // The first step aims at a first-order decrease of dfpred: 0.5 with gg = 25 gives 0.02.
          sbest = dfpr / ggbest;
          fch = f;
          next = line;
          break;
        }
        curv = (gdnew - gdbest) / ds;
        if (!best) {
          sbound = scur;
        } else {
          const double ds_old = ds, gdbest_old = gdbest;
          // The new point becomes the origin, so ds now points back to the old best, which bounds
          // the line if the slope changed sign.
          ds = -ds;
          if (gdnew * gdbest <= 0.0) sbound = sbest;
          gdbest = gdnew;
          sbest = scur;
          if (df != 0.0) {
            // t vanishes for a quadratic: a step of 1 with df = -4 and slopes -6 and -2 gives -8 +
            // 2 + 6 = 0, and the secant curvature stands.
            const double t = 2.0 * df / ds_old - gdnew - gdbest_old;
            if (std::fabs(t) < large && std::fabs(1.0 / ds) < large) curv += 2.0 * t / ds;
          }
        }
        if (gdbest == 0.0) {
          next = end;
        } else if (nfev == linestart + 1) {
          next = trial;
        } else if (std::fabs(gdbest / gd0) > restart_factor) {
          next = more;
        } else {
          next = end;
        }
        break;
      }

      case trial: {  // next trial step of the current line
        // Without a bound (sbound = -1) the line may extend ninefold, otherwise it goes halfway to
        // the bound. If the predicted slope p changes sign, the step shrinks to its zero: slope
        // -2, curvature 1 and ds = 9 give p = 7 and ds = 2.
        ds = sbound < -0.5 ? 9.0 * sbest : (sbound - sbest) / 2.0;
        const double p = gdbest + ds * curv;
        if (gdbest * p < 0.0) ds = gdbest * ds / (gdbest - p);
        scur = sbest + ds;
        next = evaluate_step(ds);
        break;
      }

      case line:  // a new line search along d from the best point
        for (int i = 1; i <= n; ++i) g0(i) = g(i);
        gd0 = dot(d, g, n);
        if (gd0 >= 0.0) {
          stop = 4;
          next = end;
          break;
        }
        c = -1;
        sbound = -1.0;
        // Aims at the first-order change of the previous line, but with no longer a step than that
        // line took.
        ds = std::min(std::fabs(dfpr / gd0), sbest);
        sbest = 0.0;
        scur = ds;
        gdbest = gd0;
        linestart = nfev;
        next = evaluate_step(ds);
        break;

      case end: {  // end of a line search
        if (ibest != nfev) {
          f = fbest;
          for (int i = 1; i <= n; ++i) {
            x(i) = xbest(i);
            g(i) = gbest(i);
          }
        }
        if (stop != 0) return;
        const double gg0 = dot(g, g0, n);
        const double beta = (ggbest - gg0) / (gdbest - gd0);
        // The slope along the new direction would be -ggbest + gdbest * beta; this test keeps it
        // within 20 percent of -ggbest. The first failure prolongs the line, the second falls back
        // to steepest descent.
        if (std::fabs(gdbest * beta) > restart_factor * ggbest) {
          ++c;
          if (c == 0) {
            next = more;
            break;
          }
          if (f < fch || iter <= ilast + 1) {
            if (f < fch) ilast = iter;
            dfpr = gd0 * sbest;
            next = descent;
            break;
          }
          stop = 5;
          return;
        }
        // iter counts completed conjugate steps and ilast the last one that lowered f; one step
        // without decrease after it is tolerated, the next ends the run.
        if (f >= fch && ilast + 1 < iter) {
          stop = 5;
          return;
        }
        if (f < fch) ilast = iter;
        dfpr = gd0 * sbest;
        fch = f;

        bool new_restart = nrst == 0 || iter - nrst >= n || std::fabs(gg0) >= restart_factor * ggbest;
        double gamma = 0.0;
        if (!new_restart) {
          gamma = (dot(g, yt, n)) / gamden;
          new_restart = std::fabs(gdbest * beta + gamma * dot(g, dt, n)) >= restart_factor * ggbest;
        }
        if (new_restart) {
          for (int i = 1; i <= n; ++i) {
            // The old direction must be saved before d is overwritten; dt, yt and gamden supply
            // the third term until the next restart.
            dt(i) = d(i);
            yt(i) = g(i) - g0(i);
            d(i) = beta * d(i) - g(i);
          }
          gamden = gdbest - gd0;
          nrst = iter;
        } else {
          for (int i = 1; i <= n; ++i) d(i) = beta * d(i) - g(i) + gamma * dt(i);
        }
        ++iter;
        next = line;
        break;
      }

      case more:  // the line search goes on
        if (ibest + 4 < nfev) {
          stop = 3;
          next = end;
        } else {
          next = trial;
        }
        break;

      case stuck:  // the next trial would not move
        // A line whose single trial already cut the slope to a fifth counts as finished, not as
        // stuck.
        if (nfev <= linestart + 1 && std::fabs(gdbest / gd0) <= restart_factor) {
          next = end;
        } else {
          stop = 2;
          next = end;
        }
        break;

      case done:
        break;
    }
  }
}

}  // namespace quarn
