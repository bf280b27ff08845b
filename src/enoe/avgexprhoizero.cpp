/*
 * Estimates rho and I0 for atoms without a fitted diagonal peak from the medians of the fitted
 * atoms in the same chemical class, and charts the fitted I0 values. avgexprhoizero first
 * classifies the atoms with rhoclass, then takes the classes 2 to 7 in turn: it gathers the fitted
 * values, prints their statistics, lets plotizero draw them and fills in the remaining atoms. A
 * cls value of 1 marks an atom with its own fit, a number rhoclass never returns.
 */
#include "enoe/avgexprhoizero.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>

#include "data/quarndata.h"
#include "enoe/enoe_sharedfun.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "molecule/atomproperties.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace q = quarndata;
namespace ap = atomproperties;

namespace {

const char* const kRule = "# ----------------------------------------------------------";
constexpr int kPerWindow = 60;
constexpr int kLastWindow = 600;

// Median and spread (root-mean-square deviation from the median) of v(1..n).
void statistics(const Array<double>& v, int n, double& median, double& spread) {
  median = enoe_sharedfun::median(v, n);
  double s = 0.0;
  for (int i = 1; i <= n; ++i) s += (v(i) - median) * (v(i) - median);
  // The sum is divided by n, so n must be at least 1, and a single value has spread 0. For the
  // values 1, 2 and 6 with median 2 the sum is 17 and the spread sqrt(17/3), about 2.38.
  spread = std::sqrt(s / n);
}

// Median and spread of rho and I0 over the atoms whose flag is set.
struct ClassValues {
  int n = 0;
  Array<int> atoms;
  Array<double> rho, izero;
  double mrho = 0.0, srho = 0.0, mizero = 0.0, sizero = 0.0;
};

// Packs the atoms with cls 1 into entries 1..n, in atom order; k = 0 takes them from every class.
// The arrays have room for all atoms, so only the first n entries count. With no match the medians
// stay 0, and callers must test n before using them.
ClassValues gather(const Array<double>& rho, const Array<double>& izero, const Array<int>& cls,
                   const Array<int>& grpclass, int k) {
  ClassValues c;
  const int na = q::na;
  c.atoms.allocate(1, std::max(na, 1));
  c.rho.allocate(1, std::max(na, 1));
  c.izero.allocate(1, std::max(na, 1));
  for (int a = 1; a <= na; ++a) {
    if (cls(a) != 1 || (k > 0 && grpclass(a) != k)) continue;
    ++c.n;
    c.atoms(c.n) = a;
    c.rho(c.n) = rho(a);
    c.izero(c.n) = izero(a);
  }
  if (c.n > 0) {
    statistics(c.rho, c.n, c.mrho, c.srho);
    statistics(c.izero, c.n, c.mizero, c.sizero);
  }
  return c;
}

std::string bare(const std::string& field) { return std::string(trim(field)); }

}  // namespace

// The tests run in order and a later match overrides an earlier one, so reordering them changes
// the result. An atom of element code 0 that meets the conditions of both class 6 and class 7 ends
// up in 7.
int rhoclass(int a) {
  const int el = q::iael(a);
  if (el == 6 || el == 7 || el == 8 || el == 16) return 0;
  int k = 0;
  const int g = ap::iagc(a);
  // Guards the group tests against an index that is not an atom; without a valid centre only class
  // 2 and the aqq branch of class 6 can still apply.
  const bool centre = g >= 1 && g <= q::na;
  if (ap::abb(a) && ap::alabil(a)) k = 2;
  if (centre && ap::agroup(g, 7, 1, 2) && el > 0) k = 3;
  if (centre && ap::agroup(g, 6, 1, 1) && el == 1) k = 4;
  if (centre && ap::agroup(g, 6, 1, 2) && el > 0) k = 5;
  if ((centre && (ap::agroup(g, 6, 1, 2) || ap::aaro(g)) && el <= 0) || (el <= 0 && ap::aqq(a))) k = 6;
  if (centre && ap::agroup(g, 6, 1, 3) && el == 0) k = 7;
  return k;
}

void plotizero(std::ostream& out, const Array<double>& values, int n, double median, double spread,
               const Array<int>& atoms, int cls) {
  for (int i = 1; i <= n; ++i) out << fmt_i(i, 5) << "   " << fmt_es(values(i), 15, 4) << '\n';
  // The first window is written even for n = 0; 130 values give windows starting at 0, 60 and 120,
  // while exactly 60 values need just one. The cap allows eleven windows, reaching bar 660.
  for (int w = 0; w == 0 || (w <= kLastWindow && n > w); w += kPerWindow) {
    // The edges lie half a unit outside the bar numbers, 0.5 to 60.5 and then 60.5 to 120.5, so no
    // bar is cut or shared between windows.
    out << "X0=" << bare(fmt_f(w + 0.5, 6, 1)) << '\n';
    out << "X1=" << bare(fmt_f(w + 60.5, 6, 1)) << '\n';
    out << "frame  xtext=\"count class " << bare(fmt_i(cls, 5)) << "\"\n";
    out << "fill=1 \n";
    out << "rectangle x-0.2 0 x+0.2 y1\n";
    out << "color=green\n";
    out << "line x " << fmt_es(median, 15, 4) << '\n';
    out << "color=red\n";
    out << "line x " << fmt_es(median + spread, 15, 4) << '\n';
    out << "clip off\n";
    out << "rotate=on\n";
    out << "textsize=8\n";
    for (int i = w + 1; i <= std::min(n, w + kPerWindow); ++i) {
      const int a = atoms(i);
      out << "text" << fmt_i(i, 5) << "  ploty1+0.25*(ploty1-ploty0) \"" << trim(q::rnum(q::iar(a)).str()) << ' '
          << trim(q::anam(a).str()) << "\"\n";
    }
    out << "rotate=off\n";
  }
  out << kRule << '\n';
}

void avgexprhoizero(Array<double>& rho, Array<double>& izero, Array<int>& cls, const std::string& plotfile) {
  const int na = q::na;
  Array<int> grpclass(1, std::max(na, 1));
  for (int a = 1; a <= na; ++a) {
    // An atom that rhoclass leaves at 0 keeps its incoming cls value; if that is 0 or 1, no class
    // in the loop below picks it up.
    grpclass(a) = cls(a);
    const int k = rhoclass(a);
    if (k > 0) grpclass(a) = k;
  }

  // These overall medians are only printed; the filling below uses class medians alone.
  const ClassValues all = gather(rho, izero, cls, grpclass, 0);
  if (all.n > 0) {
    putlin(3, "@/Over all spins (" + intn(all.n, 5) + ") the median rho and izero are:                             " +
                  realf(all.mrho, 8, 2) + "   " + reale(all.mizero, 12, 4) + "@/std rho and std izero:     " +
                  realf(all.srho, 8, 2) + "   " + reale(all.sizero, 12, 4));
  } else {
    putlin(3, "@/No spin has a fitted diagonal peak: no median rho and izero.");
  }

  // The file is written beside its target and replaces it when complete,
  // as the write command does (every process of a parallel run writes).
  chknam(plotfile);
  WholeFile plot(plotfile);
  // Leaving here keeps rho, izero and cls as they were passed in, because the filling happens in
  // the loop below.
  if (!plot.is_open()) return;
  std::ofstream& out = plot.stream();
  out << "#atom vs. diagonal intentsity\n \nalign=center\n"
         "layout rows=4 columns=1 x0=-375 x1=275 y0=-450 y1=325 xgap=0.25 ygap=0.5\n"
      << kRule << '\n';
  for (int k = 2; k <= 7; ++k) {
    const ClassValues c = gather(rho, izero, cls, grpclass, k);
    if (c.n == 0) {
      putlin(3, "@/Class " + intn(k, 5) + " spins have no fitted diagonal peak: no median rho and izero.");
      continue;
    }
    putlin(3, "@/Class " + intn(k, 5) + " spins (" + intn(c.n, 5) +
                  ") have a median rho and izero of:                        " + realf(c.mrho, 8, 2) + "   " +
                  reale(c.mizero, 12, 4) + "@/and std rho and std izero: " + realf(c.srho, 8, 2) + "   " +
                  reale(c.sizero, 12, 4));
    plotizero(out, c.izero, c.n, c.mizero, c.sizero, c.atoms, k);
    for (int a = 1; a <= na; ++a) {
      if (grpclass(a) != k || cls(a) == 1) continue;
      rho(a) = c.mrho;
      izero(a) = c.mizero;
      // gather accepts only cls 1 and k is at least 2, so filled-in values never enter the median
      // of a later class or of a later call with the same arrays.
      cls(a) = k;
    }
  }
  plot.commit();
}

}  // namespace quarn
