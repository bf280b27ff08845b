// List expressions of the command language.
//
// A list expression is evaluated for many elements at once: its bound names
// stand for arrays supplied by the caller (one value per element), and
// element j of the result is the value of the expression with every bound
// name standing for its element j. Literals, variables of the command
// language and functions without arguments take one value for the whole
// block of elements. The notation is that of scalar expressions restricted
// to numbers: no text values, literals, substrings or concatenation, and no
// char, ichar, index or len. Every operator and built-in function is the
// scalar one (expressions.h) applied element by element; other function
// names go to `intrin` once per element.
//
// Elements are evaluated in blocks of at most 500; the expression is read
// and reduced again for every block, so a variable or an argumentless
// function (such as rand) is evaluated once per block.
//
// Nothing here prints. Status codes returned:
//   1, 2, 3  success; the result was delivered in the wanted type
//   0        blank expression, wanted type outside 1..3, or a failure while
//            reducing (wrong types, a value outside a function's domain,
//            division by zero, an index out of range, a result above the
//            wanted type, an expression that does not reduce)
//   -p       a failure while reading the expression at the token starting at
//            character p (from 1); a failure while resolving variables and
//            argumentless functions gives -p of the last token.
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Largest number of elements evaluated together.
inline constexpr int kListBlock = 500;

// The list work arrays: integer, real and complex columns for 26 operand
// slots of up to 500 elements each. Shared by every list evaluation; an
// evaluation started while another one holds them (a function hook that
// evaluates a list expression itself) works on arrays of its own instead.
namespace listwork {
inline Array<int> iwork;
inline Array<double> rwork;
inline Array<std::complex<double>> cwork;
inline bool busy = false;
}  // namespace listwork

// Evaluates one block: elements off+1 .. off+nb (1 <= nb <= 500) of the bound
// values, written to entries off+1 .. off+nb (counted from 1) of the result
// array of the wanted type; the other result arrays are not touched.
//
// names(1..nnames): bound names (trailing blanks insignificant; the last of
// equal entries wins); types(k): the type 1, 2 or 3 of name k; its values
// are entries (k-1)*maxel + j (counted from 1) of ivalues, rvalues or
// cvalues, by its type. A result array may be the value array itself: a
// block's values are read before its results are written.
// status: on entry the wanted type 1..3, on return the outcome (above).
// iwork, rwork, cwork: work arrays of at least 26*nb entries.
void mevaw(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues,
           const Array<std::complex<double>>& cvalues, const Array<int>& types, int maxel, int nb,
           Array<int>& iresult, Array<double>& rresult, Array<std::complex<double>>& cresult,
           int& status, Array<int>& iwork, Array<double>& rwork,
           Array<std::complex<double>>& cwork, int off);

// Evaluates the expression for elements 1..n in blocks of 500 and stops
// after the first block that fails (earlier blocks stay written); status is
// that of the last block. n < 1: nothing is done and status keeps its value.
void meva(std::string_view expression, const Array<std::string>& names, int nnames,
          const Array<int>& ivalues, const Array<double>& rvalues,
          const Array<std::complex<double>>& cvalues, const Array<int>& types, int maxel, int n,
          Array<int>& iresult, Array<double>& rresult, Array<std::complex<double>>& cresult,
          int& status);

// meva with wanted type 1, 2 or 3; error is 0 on success (also for n < 1)
// and -1 otherwise.
void imeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues,
           const Array<std::complex<double>>& cvalues, const Array<int>& types, int maxel, int n,
           Array<int>& result, int& error);
void rmeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues,
           const Array<std::complex<double>>& cvalues, const Array<int>& types, int maxel, int n,
           Array<double>& result, int& error);
void cmeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues,
           const Array<std::complex<double>>& cvalues, const Array<int>& types, int maxel, int n,
           Array<std::complex<double>>& result, int& error);

// Expressions over one array. values(1..n) (counted from 1) are replaced by
// the expression with `name` standing for each old value. err is false when
// every element was evaluated (funci: to an integer; funcr: to an integer or
// a real, stored as real); n <= 0 does nothing and gives err false. The
// results are written only when every element was evaluated: on failure
// (also n beyond the array's size) values are as they were.
void funci(std::string_view expression, std::string_view name, Array<int>& values, int n,
           bool& err);
void funcr(std::string_view expression, std::string_view name, Array<double>& values, int n,
           bool& err);

// As funci / funcr for the elements whose flag in select(1..n) is true; the
// others keep their values. No selected element: nothing is evaluated and
// err is false.
void funcim(std::string_view expression, std::string_view name, Array<int>& values,
            const Array<bool>& select, int n, bool& err);
void funcrm(std::string_view expression, std::string_view name, Array<double>& values,
            const Array<bool>& select, int n, bool& err);

// Whether name stands in the expression as a name of its own, not as a part
// of a longer name (shift in "shift*1.01", not in "nshifts"). Callers use it
// to learn whether an expression reads an element's present value.
bool uses_name(std::string_view expression, std::string_view name);

// Moves the selected elements of values(1..n) to the front and returns their
// number in count: selected elements already among the first count stay in
// place, the others fill the unselected places there in order. Applying it
// again with the same flags restores the former order.
void sepi(Array<int>& values, const Array<bool>& select, int n, int& count);
void sepr(Array<double>& values, const Array<bool>& select, int n, int& count);

}  // namespace quarn
