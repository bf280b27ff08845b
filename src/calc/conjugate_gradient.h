// Conjugate-gradient minimisation with restarts after Beale and Powell
// (three-term recurrence with a restart direction; restart tests with the
// factor 0.2) and its own line search, over the rotatable dihedral angles
// of the current structure or over any function given as an evaluation.
#pragma once

#include <functional>

#include "support/offset_array.h"

namespace quarn {

// Evaluates the function and its gradient at x(1..n).
using Evaluation = std::function<void(const Array<double>& x, double& f, Array<double>& g)>;

// The target function at x: x(1..n) into the dihedral angles, conditional
// van der Waals list update, fcn, grad.
void target_evaluation(const Array<double>& x, double& f, Array<double>& g);

// Minimises from x(1..n). g holds the gradient at x (unless restart is set,
// which evaluates f and g at x first); on return x, f, g are the best point
// found. maxfn bounds the evaluations of this call (the start point counts
// as evaluation 1), dfpred is the expected decrease of the first line
// search, flat the window of the flatness rule. stop: 0 gradient small,
// 1 evaluation budget, 2 no movement, 3 line search failed, 4 uphill
// direction, 5 no decrease, 6 flat. With the target-function evaluation,
// the dihedral angles hold the last evaluated point, which need not be x.
void cgmin(int n, Array<double>& x, Array<double>& g, double& f, int maxfn, double dfpred, int flat,
           bool restart, int& stop);
void cgmin(int n, Array<double>& x, Array<double>& g, double& f, int maxfn, double dfpred, int flat,
           bool restart, int& stop, const Evaluation& evaluate);

// Copies x(1..ndfree) into the dihedral angles of the current structure.
void setdva(const Array<double>& x);

}  // namespace quarn
