/*
 * Gives the command language read access to the plot area and the last fit held in grafdata. The
 * name is compared as it comes, so the caller must have removed trailing blanks, as sysfun does.
 * False means an unknown name; a known name with an unfitting argument is declined and still
 * returns true.
 */
#include "app/plot_functions.h"

#include "app/function_call.h"
#include "plot/grafdata.h"

namespace quarn {

bool plotfun(std::string_view n, const Array<int>& args, int nargs, Array<int>& itab,
             Array<double>& rtab, Array<std::complex<double>>&, Array<Str<1000>>& stab,
             Array<int>& ttab) {
  FunctionCall c{args, itab, rtab, stab, ttab};
  if (nargs == 0) {
    if (n == "fitchisq") c.real(grafdata::chisq);
    else if (n == "fitprob") c.real(grafdata::prob);
    else if (n == "plotx0") c.real(grafdata::xu0);
    else if (n == "ploty0") c.real(grafdata::yu0);
    else if (n == "plotx1") c.real(grafdata::xu1);
    else if (n == "ploty1") c.real(grafdata::yu1);
    else if (n == "viewx0") c.real(grafdata::xd0);
    else if (n == "viewy0") c.real(grafdata::yd0);
    else if (n == "viewx1") c.real(grafdata::xd1);
    else if (n == "viewy1") c.real(grafdata::yd1);
    else return false;
    return true;
  }
  if (nargs != 1) return false;
  if (n == "fitpar" || n == "fiterr") {
    int k = 0;
    // The upper bound is the current mfit, so the accepted range follows the last fit.
    if (!c.index(1, 1, grafdata::mfit, k)) c.decline();
    else c.real(n == "fitpar" ? grafdata::afit(k) : grafdata::dafit(k));
    return true;
  }
  if (n == "xframe" || n == "yframe") {
    // Only a real is taken: xframe(1.0) is evaluated, xframe(1) is declined.
    if (ttab(args(1)) != 2) {
      c.decline();
      return true;
    }
    const double f = rtab(args(1));
    // Linear and not limited to 0..1: with xu0 = 2 and xu1 = 10, 0.25 gives 4 and 1.5 gives 14.
    c.real(n == "xframe" ? grafdata::xu0 + f * (grafdata::xu1 - grafdata::xu0)
                         : grafdata::yu0 + f * (grafdata::yu1 - grafdata::yu0));
    return true;
  }
  return false;
}

}  // namespace quarn
