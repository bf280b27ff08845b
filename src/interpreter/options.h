// Option definitions and parameter getters.
//
// A command declares the parameters it accepts in one option-definition
// string and hands it with its parameter strings to params, which matches
// the strings to the declared names (by position, as name=value or as a
// bare flag word, with abbreviations), fills in defaults (from the
// definition or from language variables named by the command prefix and
// the option name), converts and checks typed values and keeps the result
// in paramdata. The command then reads its values through the getters.
//
// Definition items, separated by blanks:
//   name=type            required parameter
//   name=type=default    parameter with a default ("@_" in it is a blank)
//   name==type[=default] as above; the bare word name is a plain value
//   word | w1|w2|w3      flag option; words joined by "|" exclude each other
//   *                    ends the positional names; surplus values are extras
//   **                   as "*", and undeclared name=value pairs are extras
// Types: "*" any text, empty (only an empty value), "@i", "@ii", "@r",
// "@rr" (integer/real, integer/real range, with optional bounds such as
// "0<@i", "0.0<=@r<=1.0"), "@f.ext" (file name, ".ext" added when it has
// none; "$name" in ext inserts an earlier parameter's value), or a choice
// "a|b|c". A "*" in a name marks the shortest accepted abbreviation; a name
// beginning with "*" is given only by position. A definition may start with
// "prefix:" which sets the command prefix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::paramdata {

inline constexpr int maxpar = 500;   // declared names of one definition

inline Array<Str<64>> pnam(1, maxpar);     // declared names, abbreviation marks removed
inline Array<Str<1000>> pval(1, maxpar);   // value text of each name after parsing
inline Array2<int> ipar(2, maxpar);        // integer value / range / choice index
inline Array2<double> rpar(2, maxpar);     // real value / range
inline Array<bool> havep(1, maxpar);       // name was given (line, position or variable)
inline Array<bool> havex(1, maxpar);       // exclusive group (by its first name) used
inline int npar = 0;                       // last name declared with "="
inline int nopt = 0;                       // number of declared names
inline Str<64> prefix;                     // command prefix for variable defaults

}  // namespace quarn::paramdata

namespace quarn {

// Parses values(1..n) against definition. Without error, paramdata holds
// the result and values(1..n) the extras (n their number). On a user error
// one message goes through errmsg and the call returns at once.
void params(std::vector<std::string>& values, int& n, std::string_view definition);
template <std::size_t L>
void params(Array<Str<L>>& values, int& n, std::string_view definition);

// Sets the command prefix from a command text: "write upl" -> "write_upl_",
// "dir/mymac" -> "mymac_"; a blank text or one containing "=" clears it.
void setcmd(std::string_view text);

// Getters; an undeclared name is a fatal error.
void getpar(std::string_view name, std::string& value);
std::string getpar(std::string_view name);
template <std::size_t L>
void getpar(std::string_view name, Str<L>& value) { value = getpar(name); }
int iparam(std::string_view name);
void irange(std::string_view name, int& lo, int& hi);
double rparam(std::string_view name);
void rrange(std::string_view name, double& lo, double& hi);
bool havpar(std::string_view name);
bool option(std::string_view name);

// mode 1 saves the parse state, mode 2 restores it; other modes do nothing.
void savpar(int mode);

// The "syntax" statement of macros: values(1..n) with their word lengths
// form an option definition that is applied to the running macro's own
// parameters (see the implementation for the details).
void cmdsyn(Array<Str<1000>>& values, int& n, Array<int>& lengths);

// ---- Implementation of the template -----------------------------------------

template <std::size_t L>
void params(Array<Str<L>>& values, int& n, std::string_view definition) {
  std::vector<std::string> v;
  v.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 1; i <= n; ++i) v.push_back(values(i).str());
  int m = n;
  params(v, m, definition);
  // Extras go back in place; on an error the list is partly updated.
  for (int i = 1; i <= m && i <= static_cast<int>(v.size()); ++i) values(i) = v[static_cast<std::size_t>(i - 1)];
  n = m;
}

}  // namespace quarn
