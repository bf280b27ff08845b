// Limited-memory quasi-Newton minimisation: search directions from BFGS
// updates of a diagonal scaling with one restart pair and the latest step,
// restarts after n - 1 iterations or poor progress, and a safeguarded
// cubic step-length search. fungrd adapts the target function of the
// current structure (its rotatable dihedral angles) to the evaluation form.
#pragma once

#include <functional>

#include "support/offset_array.h"

namespace quarn {

// Evaluation routine: f and g(1..n) at x(1..n); mode is 2 on entry and may
// be set below 0 to stop the minimiser.
using QnFunction = std::function<void(int& mode, int n, Array<double>& x, double& f, Array<double>& g)>;

// Minimises fn from x(1..n) (out: the final point, with f and g there).
// eps is the function accuracy (raised to 7.43e-15), maxit the largest
// number of iterations, iter the iterations done. stop: 0 converged,
// 3 iteration limit, 4/6/7 step-length search failed (see linsea), 8
// gradient negligible at the start, < 0 fn asked to stop.
void congrd(int n, const QnFunction& fn, double eps, int maxit, int& iter, double& f, Array<double>& g,
            Array<double>& x, int& stop);

// Step-length search along d from x0: alpha (in: first trial, out: the
// accepted step), f (in: f at x0, out: f at the accepted point), slope =
// g.d at x0, g and x at the accepted point. stop: 1 step below stepmax,
// 2 step equal to stepmax, 3 fifteen evaluations with a lower value but
// without the conditions, 4 no lower value and stepmax not above the step
// tolerance, 6 no lower value, 7 not downhill or stepmax below the
// smallest admissible step, < 0 from fn. nfev counts the evaluations.
void linsea(const QnFunction& fn, int n, double stepmax, double stepmax_tolerance, double ftol_factor,
            double dnorm, double xnorm, const Array<double>& d, double& alpha, double& f, double slope,
            Array<double>& g, Array<double>& x, int& stop, int& nfev, Array<double>& gtrial,
            const Array<double>& x0);

// Diagonal BFGS update of the scaling D after the step alpha d with
// gradient change y from the gradient g_old; kept positive and within a
// condition bound.
void upscal(int n, Array<double>& dnew, const Array<double>& dold, double alpha, const Array<double>& d,
            const Array<double>& y, const Array<double>& g_old);

// out = b hg + c1 s + c2 hy: the BFGS update with the pair (s, y) of b H
// applied to g, given hg = H g, hy = H y, sy = s.y, yhy = y.H y, sg = s.g
// and yhg = y.H g.
void bfgs(int n, double b, const Array<double>& s, const Array<double>& hg, const Array<double>& hy,
          double sy, double yhy, double sg, double yhg, Array<double>& out);

// The target function as evaluation routine: x into the dihedral angles,
// conditional van der Waals update, fcn, grad.
void fungrd(int& mode, int n, Array<double>& x, double& f, Array<double>& g);

}  // namespace quarn
