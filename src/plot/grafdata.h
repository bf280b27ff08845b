// Plot state read by the functions of the command language (frame edges,
// the last fit) and by the command loop (the open plot file).
#pragma once

#include "support/offset_array.h"

namespace quarn::grafdata {

inline int closed = -1;    // -1 while no plot output is open
inline int iugrf = 0;      // unit of the open plot file (.grf); below 1: none

inline double xu0 = 0.0, xu1 = 1.0;  // user x at the frame's left and right edges
inline double yu0 = 0.0, yu1 = 1.0;  // user y at the frame's lower and upper edges
inline double xd0 = 0.0, xd1 = 1.0;  // device x of the frame's edges
inline double yd0 = 0.0, yd1 = 1.0;  // device y of the frame's edges

inline double chisq = 0.0;  // chi-square of the last fit
inline double prob = 0.0;   // goodness-of-fit probability of the last fit
inline int mfit = 0;        // parameters of the last fit (0 before the first)
inline Array<double> afit;  // fitted parameter values 1..mfit
inline Array<double> dafit; // their standard errors 1..mfit

}  // namespace quarn::grafdata
