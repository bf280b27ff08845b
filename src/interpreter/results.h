// Named results: values a program command publishes for the macro lines
// that follow it (read with result(name) and existresult(name) in
// expressions). The store holds the results of the last program command
// only; the interpreter empties it before it hands over the next one.
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::resultdata {

// Entry k of all arrays describes result k. Only the value array of the
// result's own type is meaningful. All six arrays share one capacity and
// are unallocated while the store is empty.
inline int nres = 0;
inline Array<Str<64>> rnam;
inline Array<int> irtyp;  // 1 integer, 2 real, 3 complex, 4 string
inline Array<int> ires;
inline Array<double> rres;
inline Array<std::complex<double>> cres;
inline Array<Str<1000>> sres;

}  // namespace quarn::resultdata

namespace quarn {

// Stores a value of the given type (1..4) under name, replacing a result of
// that name. A blank name empties the store instead. Any other type is a
// fatal error.
void setres(std::string_view name, int ivalue, double rvalue, std::complex<double> cvalue,
            std::string_view svalue, int type);
void iresul(std::string_view name, int ivalue);
void rresul(std::string_view name, double rvalue);
void cresul(std::string_view name, std::complex<double> cvalue);
void sresul(std::string_view name, std::string_view svalue);  // cut to 1000 characters
// Empties the store.
void inires();

// Reads result name: type 0 when there is no such result; otherwise its
// type and the value in the matching output (svalue without trailing
// blanks).
void result(std::string_view name, int& ivalue, double& rvalue, std::complex<double>& cvalue,
            std::string& svalue, int& type);

}  // namespace quarn
