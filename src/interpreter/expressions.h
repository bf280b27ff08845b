// Scalar expressions of the command language.
//
// An expression such as "2*n+1", "sqrt(x**2+y**2)", "'run'//name" or
// "n .gt. 3 .and. ok" evaluates to one value of type integer, real, complex
// or string. Type codes: 1 integer (32-bit), 2 real, 3 complex, 4 string (at
// most 1000 characters with a length). There is no logical type:
// comparisons give the integer 1 or 0 and every nonzero integer is true. A
// type of 0 or below means failure.
//
// The evaluators never print: a failure comes back as a type code or an
// error flag, and the caller words the message.
//
// Names in an expression are resolved in this order: variables of the
// command language (newest first), the built-in functions below, then
// `intrin` (the program's function hook and the function library).
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Limits of one evaluation.
inline constexpr int kMaxSlots = 26;     // operand slots "A".."Z"
inline constexpr int kMaxTokens = 1000;  // tokens of one expression
inline constexpr int kMaxFuncNames = 20; // names that go to intrin, per expression
inline constexpr int kMaxArgs = 19;      // arguments of one call
inline constexpr int kMaxString = 1000;  // characters of a string value

// ---------------------------------------------------------------------------
// Front ends.

// Evaluates text. type: on entry the wanted type (0 or below: any, 1..4 a
// wanted type); on return the result type 1..4, or 0 / -p on failure (-p: a
// reading failure at character p). A result below the wanted numeric type is
// converted upward. Only the output of the delivered type is written (and
// ivalue, the length, for a string); svalue receives exactly the string's
// characters (trailing blanks inside quotes included; one blank for an
// empty string, whose ivalue is 0).
void eva(std::string_view text, int& ivalue, double& rvalue, std::complex<double>& cvalue,
         std::string& svalue, int& type);

// Typed fronts; err is true unless the wanted type came back. The value is
// meaningful only when err is false.
int ieva(std::string_view text, bool& err);
double reva(std::string_view text, bool& err);
std::complex<double> ceva(std::string_view text, bool& err);
void seva(std::string_view text, std::string& svalue, bool& err);
// True exactly when the text is an integer expression with a nonzero value.
bool leva(std::string_view text, bool& err);

// True when the last evaluation failed on an integer result outside the
// 32-bit range (integer arithmetic does not wrap around).
bool integer_overflow();
// The message for an expression that failed to evaluate (without the
// error prefix): "Integer overflow in expression "text"." after an
// overflow, else "Illegal expression "text".".
std::string illegal_expression(std::string_view text);

// Code (0..255) of the first character of a text; 0 for an empty text.
int jchar(std::string_view text);

// The text of a real as a value of the language (variables, substitution):
// numstr's form with ndig significant digits, except that a three-digit
// exponent keeps its letter ("1.5E+200", where numstr writes "1.5+200"),
// so that the text put into an expression reads as the same number and
// not as a sum (1.5 + 200).
std::string realval(double x, int ndig);

// Turns the value text of a variable into a typed value: a quoted string
// (type 4, its length to ivalue), .true./.false. (integer 1/0), a complex
// "(re,im)", a real (contains . D E d e) or an integer. type 0 when the text
// is not a value.
void varval(std::string_view text, int& ivalue, double& rvalue, std::complex<double>& cvalue,
            std::string& svalue, int& type);

// ---------------------------------------------------------------------------
// Operand slots and per-value operations, shared with the list evaluator.
//
// The five arrays are indexed by slot number (1..n). A string is held in
// stab in canonical form with its true length (trailing blanks included) in
// itab: its characters are slot_string(s, k).
struct OperandSlots {
  Array<int> itab;
  Array<double> rtab;
  Array<std::complex<double>> ctab;
  Array<Str<kMaxString>> stab;
  Array<int> ttab;
  explicit OperandSlots(int n = kMaxSlots)
      : itab(1, n), rtab(1, n), ctab(1, n), stab(1, n), ttab(1, n) {}
};

// The string held in slot k, exactly itab(k) characters long.
std::string slot_string(const OperandSlots& s, int k);
// Stores a string (cut to 1000 characters) in slot k with type 4.
void set_slot_string(OperandSlots& s, int k, std::string_view v);

// Applies the binary operator token op to slots a (left, receives the
// result) and b. Tokens: "+" "-" "*" "/" "^", "~" "|" "#" (the right operand
// negated first: multiply, divide, power), "&" concatenation, "0".."5"
// (== != < <= > >=), "7" and, "8" or, "9" eqv, "?" neqv. False on a type or
// domain error (the slot is then unspecified).
bool evaop(char op, int a, int b, OperandSlots& s);
// Negates slot k (integer, real or complex); false for a string.
bool evaneg(int k, OperandSlots& s);
// Logical not of slot k (an integer); false otherwise.
bool evanot(int k, OperandSlots& s);

// Code letter of a built-in function name ('\0' when not built in).
char builtin_code(std::string_view name);
// True when code is the code letter of a built-in function.
bool is_builtin_code(char code);
// Applies built-in function `code` to the slots args[0..nargs-1]; the result
// goes to slot args[0]. One argument for a function without a one-argument
// form gives the argument unchanged. False on a wrong count, type or value.
bool evabuiltin(char code, const int* args, int nargs, OperandSlots& s);

}  // namespace quarn
