// One call of a program function of the command language, as the function
// hook receives it: the argument slots (entry 1 is also the result slot)
// and the operand arrays. The function families of the program (molecule,
// geometry, restraints, structures) answer through it.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

struct FunctionCall {
  const Array<int>& args;
  Array<int>& itab;
  Array<double>& rtab;
  Array<Str<1000>>& stab;
  Array<int>& ttab;

  int r() const { return args(1); }
  void integer(int v) {
    itab(r()) = v;
    ttab(r()) = 1;
  }
  void real(double v) {
    rtab(r()) = v;
    ttab(r()) = 2;
  }
  void text(std::string_view v) {
    stab(r()) = v;
    itab(r()) = static_cast<int>(stab(r()).str().size());
    ttab(r()) = 4;
  }
  void decline() { ttab(r()) = 0; }
  // Integer argument k within lo..hi.
  bool index(int k, long lo, long hi, int& v) const {
    const int s = args(k);
    if (ttab(s) != 1) return false;
    v = itab(s);
    return v >= lo && v <= hi;
  }
};

}  // namespace quarn
