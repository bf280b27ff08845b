// Formulas and small numerical routines that every exact-NOE calculation
// shares: spectral densities and dipolar relaxation rates of two protons,
// the two-spin relaxation matrix and its build-up curve, the fit of a
// cross-relaxation rate to a measured build-up (Nelder-Mead simplex),
// effective distances, the decay fit of diagonal peaks, proton-count
// factors, the spin list of full-matrix calculations, a median and the two
// splitters of the enoe command's list options.
//
// Units: distances in angstrom, correlation times in ns, frequencies in Hz
// (the option b0field, in MHz, times 1e6), spectral densities in s, rates
// in 1/s, mixing times in s.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::sigdata {

// The build-up that fitsigma fits, filled by its callers.
inline int ntpts = 0;
inline Array<double> time;
inline Array<double> build_up;
inline double rho_h1 = 0.0;
inline double rho_h2 = 0.0;
// Proton-count factors (1..3) of seffsc: methyl factor of spin 1, proton
// count of spin 2, methyl factor of spin 2.
inline Array<int> seff_scaling = Array<int>(1, 3);

}  // namespace quarn::sigdata

namespace quarn::enoe_sharedfun {

// Dipolar prefactor (1/10)(mu0/4pi)^2 hbar^2 gammaH^4 of two protons (SI).
inline constexpr double kDipolar = 5.695509629161167e-50;

// Distance of atoms a and b in structure istr; infinite when either has no
// coordinates there, so that the pair does not relax (two atoms without
// coordinates would otherwise stand at the distance 0). Two distinct atoms
// at the same position have no finite rate either: they are taken as not
// relaxing each other and noted for report_coincident.
double spin_distance(int a, int b, int istr);
// Forgets the coincident pairs noted so far; report_coincident warns once
// about those noted since, naming the first.
void clear_coincident();
void report_coincident();

// Spectral density J(n omega) of isotropic tumbling, tauc in ns, f in Hz.
double specdens(double tauc, double f, int n);
// Laboratory- and rotating-frame cross- and auto-relaxation rates of two
// protons at distance r.
double sigmanoe(double r, double j0, double j2);
double sigmaroe(double r, double j0, double j1);
double rhonoe(double r, double j0, double j1, double j2);
double rhoroe(double r, double j0, double j1, double j2);

// Eigenvalues of the two-spin relaxation matrix with auto-relaxation rates
// a, b and cross-relaxation rate sigma scaled by s(1) s(3).
double lambda_p(double a, double b, const Array<int>& s, double sigma);
double lambda_m(double a, double b, const Array<int>& s, double sigma);
// a(1..n): cross-peak build-up relative to I0 at the times t(1..n),
// multiplied by the proton count s(2); with lp = lm its limit. Nothing is
// done for n < 1.
void two_spins_build_up(double lp, double lm, const Array<int>& s, double sigma, const Array<double>& t, int n,
                        Array<double>& a);

// Sum of squared deviations of the two-spin build-up for the rate x from
// sigdata::build_up.
double fitsigfun(double x);
// The cross-relaxation rate that fits sigdata::build_up best.
double fitsigma();

// Effective distance (angstrom) of the cross-relaxation rate sigma.
double reff(double sigma, double j2, double j0);

// Nelder-Mead minimisation (algorithm AS 47) of fn over n variables from
// start (1..n; changed on restarts) with the steps step(1..n): xmin and
// its value ynewlo; reqmin the variance limit of the vertex values,
// konvge the iterations between convergence tests, kcount the limit of
// evaluations. icount: evaluations, numres: restarts, ifault: 0 fine,
// 1 bad input, 2 evaluation limit reached or no local minimum.
using SimplexObjective = std::function<double(const Array<double>&)>;
void nelmin(const SimplexObjective& fn, int n, Array<double>& start, Array<double>& xmin, double& ynewlo,
            double reqmin, const Array<double>& step, int konvge, int kcount, int& icount, int& numres,
            int& ifault);

// Spin atoms in atom order: mode 0 every hydrogen that is not labile;
// mode 1 methyl pseudo atoms as one spin and every other hydrogen.
void setiredpdb(int mode, Array<int>& list, const Array<bool>& labile);

// Median of values(1..n), returned with single precision.
double median(const Array<double>& values, int n);

// Splits text at the character delim into values (prefilled with -999.0),
// each piece read as a field F8.4 (its first 8 characters; without a
// decimal point four decimals are implied; empty gives 0); n receives the
// count. More pieces than values holds give the error "Too many
// delimiters!" and leave n unset.
void real_split2(std::string_view text, char delim, int& n, Array<double>& values);

// Up to five integer expressions from the first 200 characters of text,
// separated by commas or blanks, into list (resized to their number).
void int_split(std::string_view text, Array<int>& list);

// Exponential decay fit ln intens(i) = ln izero - rho time(i), i = 1..n;
// err(1) the error of izero, err(2) that of rho.
void fitrho(const Array<double>& intens, const Array<double>& time, int n, double& rho, double& izero,
            Array<double>& err);

// Proton-count factors of the pair (atomi, atomj): seff(1) 3 for a methyl
// pseudo atom atomi (three members on a carbon) else 1, seff(2) the proton
// count of atomj, seff(3) the methyl factor of atomj.
void seffsc(Array<int>& seff, int atomi, int atomj);

}  // namespace quarn::enoe_sharedfun

namespace quarn {

// One classical fourth-order Runge-Kutta step in single precision: yout =
// the state y(1..n) advanced from x to x + h, dydx its derivative at x;
// derivs(x, y, dydx) gives the derivative. n is at most kRk4Max.
inline constexpr int kRk4Max = 100;
using Rk4Derivs = std::function<void(float, const Array<float>&, Array<float>&)>;
void rk4(const Array<float>& y, const Array<float>& dydx, int n, float x, float h, Array<float>& yout,
         const Rk4Derivs& derivs);

}  // namespace quarn
