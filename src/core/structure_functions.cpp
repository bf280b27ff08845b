/*
 * Answers structure queries of the command language, sorted by argument count: strfun wraps the
 * operand slots in a Call and passes it to no_argument or one_argument. Both return false for a
 * name they do not know and true once the name is theirs, even if the call is then declined.
 */
#include "core/structure_functions.h"

#include "core/function_call.h"

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "core/quarndata.h"
#include "core/structure_store.h"

namespace quarn {

namespace qd = quarndata;

namespace {

struct Call : FunctionCall {
  // Integer argument 1; false when it is of another type.
  bool argument(int& v) const {
    if (ttab(args(1)) != 1) return false;
    v = itab(args(1));
    return true;
  }
};

bool no_argument(std::string_view n, Call& c) {
  if (n == "nstruct") {
    c.integer(qd::nsstr);
  } else if (n == "nstructall") {
    c.integer(nstored());
  } else if (n == "tf") {
    c.real(qd::tf);
  } else if (n == "tfcalc") {
    if (qd::nr < 1) {
      c.decline();
      return true;
    }
    inifcn(1);
    double t = 0.0;
    fcn(t);
    // The answer is qd::tf as it stands after fcn, not the local t that fcn takes as its argument.
    c.real(qd::tf);
  } else {
    return false;
  }
  return true;
}

bool one_argument(std::string_view n, Call& c) {
  if (n != "istruct" && n != "selected" && n != "tf") return false;
  int k = 0;
  if (!c.argument(k)) {
    c.decline();
    return true;
  }
  if (n == "istruct") {
    if (k < 1 || k > qd::nsstr || !qd::isstr.allocated() || k > qd::isstr.ubound()) {
      c.decline();
    } else {
      c.integer(qd::isstr(k));
    }
  } else if (n == "selected") {
    int hit = 0;
    // The bound test keeps reads inside isstr when nsstr is larger than the array; without the
    // array the answer is 0.
    for (int i = 1; i <= qd::nsstr && qd::isstr.allocated() && i <= qd::isstr.ubound(); ++i)
      if (qd::isstr(i) == k) hit = 1;
    c.integer(hit);
  } else {
    // Slot 0 is accepted here, while istruct starts at 1.
    if (k < 0 || k > nstored() || !qd::target.allocated()) {
      c.decline();
    } else {
      c.real(qd::target(k));
    }
  }
  return true;
}

}  // namespace

bool strfun(std::string_view name, const Array<int>& args, int nargs, Array<int>& itab,
            Array<double>& rtab, Array<std::complex<double>>& /*ctab*/, Array<Str<1000>>& stab,
            Array<int>& ttab) {
  const std::string_view n = trimr(name);
  Call c{{args, itab, rtab, stab, ttab}};
  if (nargs == 0) return no_argument(n, c);
  if (nargs == 1) return one_argument(n, c);
  return false;
}

}  // namespace quarn
