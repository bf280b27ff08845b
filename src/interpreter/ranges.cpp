#include "interpreter/ranges.h"

#include <algorithm>
#include <string>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "support/fixed_text.h"

namespace quarn {

namespace {

// Ends of a range text around the range sign at position p (from 1) of
// length w; the evaluation of each side goes through eval. See rangei.
template <class T, class Eval>
void parse_range(std::string_view text, T& lo, T& hi, bool& err, bool allow_dash, Eval eval) {
  err = false;
  if (txteq(text, "*")) return;
  const T lo0 = lo, hi0 = hi;
  std::size_t p = index(text, "..");
  std::size_t w = 2;
  if (p == 0 && allow_dash) {
    // A minus sign in front of the first value belongs to it: "-5-3" is
    // the range -5..3, as residue ranges read it, not the value -8.
    const std::size_t q = text.size() > 1 ? text.find('-', 1) : std::string_view::npos;
    p = q == std::string_view::npos ? 0 : q + 1;
    w = 1;
  }
  if (p == 0) {
    lo = hi = eval(text, err);
  } else {
    const long t = static_cast<long>(lenstr(text));
    const long q = static_cast<long>(p);
    err = t <= 2;
    if (q >= 2 && !err) lo = eval(sub(text, 1, q - 1), err);
    if (q + static_cast<long>(w) <= t && !err) hi = eval(sub(text, q + static_cast<long>(w), t), err);
  }
  err = err || lo < lo0 || lo > hi0 || hi < lo || hi > hi0;
}

}  // namespace

void rangei(std::string_view text, int& lo, int& hi, bool& err) {
  parse_range(text, lo, hi, err, true, [](std::string_view s, bool& e) { return ieva(s, e); });
}

void ranger(std::string_view text, double& lo, double& hi, bool& err) {
  parse_range(text, lo, hi, err, false, [](std::string_view s, bool& e) { return reva(s, e); });
}

void chknam(std::string_view name) {
  if (!tovrakdata::safe) return;
  const std::string_view nm = trimr(name);
  const std::size_t t = nm.size();
  std::size_t start = 1;
  bool check = true;
  if (t >= 2) {
    if (nm.substr(0, 2) == "./") start = 3;
    const std::string_view dir = trimr(tovrakdata::safdir.str());
    const std::size_t d = dir.size();
    if (d > 0 && nm.substr(0, std::min(d, t)) == dir &&
        (t == d || dir.back() == '/' || chr(nm, d + 1) == '/')) {
      start = d + 1;
      check = false;
    }
  }
  if (t < start) fatmsg("Empty restricted filename.");
  if (t > std::min<std::size_t>(start + 30, 200)) fatmsg("Restricted filename too long.");
  const std::string_view rest = nm.substr(start - 1);
  if (rest.find("..") != std::string_view::npos) fatmsg("Restricted filename with \"..\" is illegal.");
  if (check) {
    static constexpr std::string_view allowed =
        "abcdefghijklmnopqrstuvwxyz0123456789-_.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c : rest)
      if (allowed.find(c) == std::string_view::npos) fatmsg("Illegal restricted filename " + strq(nm) + ".");
  }
}

}  // namespace quarn
