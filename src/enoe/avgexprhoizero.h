// Class medians of rho and I0 for atoms without their own diagonal-peak
// fit, with the bar charts of I0 per class (plot file "izeroPlot.grf").
#pragma once

#include <ostream>
#include <string>

#include "support/offset_array.h"

namespace quarn {

// Chemical class (2..7) of atom a for the class medians; 0 for none.
int rhoclass(int a);

// Atoms of class 1 (own fit) keep their values; the other atoms of the
// chemical classes 2..7 receive the class medians of rho and I0 of the
// fitted atoms of their class and the class number. Prints the medians and
// spreads and writes one panel per class to plotfile. A class without
// fitted atoms has no median: its atoms keep their values and it gets no
// panel.
void avgexprhoizero(Array<double>& rho, Array<double>& izero, Array<int>& cls, const std::string& plotfile);

// Writes the panel of one class: the I0 values(1..n) of its fitted atoms
// atoms(1..n), their median and spread.
void plotizero(std::ostream& out, const Array<double>& values, int n, double median, double spread,
               const Array<int>& atoms, int cls);

}  // namespace quarn
