// Distance potentials: one energy curve per atom pair, tabulated over the
// pair's distance and interpolated by a natural cubic spline, as one term
// of the target function; the distance sets from which the distpot command
// builds curves; the command itself and the distance-potential (dpot) and
// distance-list (dlst) files.
//
// The curve of pair i is the list of points (values(paircol(1,i), r),
// values(paircol(2,i), r)), r = 1..nvalues(i), with strictly increasing x.
// x columns may be shared by several pairs; every pair has a y column of
// its own. The data live for the whole run; the full data reset leaves
// them alone.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::distpotential_module {

inline Array2<int> pairlist;      // (2, ndpotpairs): the two atoms of each pair, smaller first
inline Array2<int> paircol;       // (2, ndpotpairs): x column and y column in values
inline Array2<double> values;     // (nvaluecol, rows): the value table, column first
inline int nvaluecol = 0;         // columns of values in use
inline Array<int> nvalues;        // (ndpotpairs): rows of each pair's curve
inline Array2<double> splines;    // (ndpotpairs, rows): spline second derivatives
inline Array<bool> hasspline;     // (ndpotpairs): splines belong to the present curve
inline Array<double> potdist;     // (ndpotpairs): distance at the last energy evaluation
inline Array2<double> pairdist;   // (ndpotpairs, npairdist): distance sets, one column each
inline int npairdist = 0;         // number of distance sets

// End slope that marks a free end of a spline.
inline constexpr double free_end = 1.0e10;

// Second derivatives y2(1..n) of the cubic spline through (x, y); a slope
// of exactly free_end gives a free (natural) end.
void spline(const double* x, const double* y, int n, double yp1, double ypn, double* y2);
// True when the curve (x, y) and the second derivatives of its natural
// spline are all finite (values too large for the spacing of the
// distances overflow them).
bool spline_finite(const std::vector<double>& x, const std::vector<double>& y);
// Interval of x among xx(1..n): 0 below the first point, n above the last,
// 1 at the first point and n-1 at the last one.
int locate(const double* xx, int n, double x);
// Spline value and first derivative; the curve is held at its end values
// outside its range (derivative 0 there).
double splintfromvalues(const double* xa, const double* ya, const double* y2a, int n, double x);
double splintfromvaluesderiv(const double* xa, const double* ya, const double* y2a, int n, double x);
double splintfrompair(int i, double x);
double splintfrompairderiv(int i, double x);
// Optionally normalises pair i's y values in place to 0..1 (0 at the
// largest value of a non-negative curve), optionally inverts them (1 - y),
// builds the pair's spline and marks it current.
void makesplines(int i, bool invert, bool normalize = true);
// spline_finite for the values makesplines would give the curve's y values
// (scaled to 0..1 with normalize, inverted with invert).
bool curve_spline_finite(const std::vector<double>& x, std::vector<double> y, bool invert, bool normalize);
// Unweighted energy of all pairs with a current spline; stores the
// distances in potdist for the gradient.
double distpotential_fcn();
// Adds the weighted derivatives with respect to the free torsion angles to
// g(1..ndfree), from the distances of the last energy evaluation.
void distpotential_grad(Array<double>& g);
// Largest y value of pair i's curve (-huge for a curve without rows).
double getcurvemax(int i);

// True when pair i takes part in the term: a current spline over at least
// one row.
bool takes_part(int i);

// Copies of pair i's x and y values (rows 1..nvalues(i)); the y values
// replaced.
std::vector<double> curve_x(int i);
std::vector<double> curve_y(int i);
void set_curve_y(int i, const std::vector<double>& y);

// Grows the per-pair arrays to n pairs, keeping their contents.
void grow_pairs(int n);
// Makes sure the value table has at least cols columns and rows rows.
void grow_values(int cols, int rows);

// The command distpot.
void distpotential_cmd(Array<Str<1000>>& args, int& nargs);
// Gaussian sums over the distance sets on pair i's x values (mode 0 scale,
// 1 norm, 2 relative), and the two curve edits built on them.
void scaledgaussum(int i, double sigma, double s, int mode, Array<double>& g);
void settogauss(int i, double sigma, double s, int mode);
void substractgauss(int i, double sigma, double s, double heightcut, int mode);
// Resampling of the selected curves (selection(1..ndpotpairs)): on an even
// grid over each curve's own range, or on one common grid in column 1.
// expandcurve reports a step that is not positive as an error.
void expandcurve(const Array<bool>& selection, double step);
void mergexcol(const Array<bool>& selection);
// A regular grid from lo to hi in steps of step holds at most 100000 points
// and, with the given number of columns, a table of at most 2e7 values;
// otherwise an error names the grid and the result is false.
bool grid_fits(double lo, double hi, double step, int columns);

// Number reader of the distance files: status 0 on success.
double atof(std::string_view token, int& status);
// Atoms named by a "#DIST" line, smaller first; -1 and -1 when not found.
void readdistline(std::string_view line, int& atom1, int& atom2);
// The distance-potential file.
void readdistpot_fromiunit(std::istream& in, int& ndist, int& npoints, bool append, bool maketf,
                           bool inverse);
void writedistpot_toiunit(std::ostream& out, int& ndist, int& nrows, double step);
// The distance-list file.
void readdistlist_fromiunit(std::istream& in, int& ndist, int& nsets, bool append);
void writedistlist_toiunit(std::ostream& out, int& ndist, int& nsets);

}  // namespace quarn::distpotential_module
