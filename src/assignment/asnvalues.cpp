/*
 * Sets and draws from value records, sorts atom names into numeric classes, and prints and
 * averages residue data. Results go into the record passed in, the return value or the report line
 * of output_class. Both name classifiers first bring a name to five characters, then let later
 * tests overrule earlier ones.
 */
#include "assignment/asnvalues.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"

namespace quarn {

namespace value_class {

void set_val(value& v, double x) {
  v.val = x;
  v.valset = true;
}
void set_dev(value& v, double d) { v.dev = d; }
// The cleared flag is what isset reads; no_freq in val is not tested there.
void reset(value& v) {
  v.val = no_freq;
  v.dev = no_freq;
  v.valset = false;
}
bool isset(const value& v) { return v.valset; }
double get_randdev(const value& v) { return std::abs(v.dev * math_class::gasdev()); }
double get_randvaldev(const value& v) { return v.val + v.dev * math_class::gasdev(); }
void switch_value(value& a, value& b) { std::swap(a, b); }

}  // namespace value_class

namespace atomlib_class {

namespace {

// The name as a 5-character text and whether it contains a letter.
std::string name5(std::string_view name) {
  std::string s(name.substr(0, std::min<std::size_t>(name.size(), 5)));
  s.resize(5, ' ');
  return s;
}
bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }
// The last H stands at the second position or later.
bool late_h(const std::string& s) {
  // npos is itself >= 1, so a name without any H must be excluded before the position test.
  const auto k = s.rfind('H');
  return k != std::string::npos && k >= 1;
}

}  // namespace

std::int32_t bbdistance(std::string_view name) {
  const std::string s = name5(name);
  std::int32_t r = 8;
  for (const char* b : bbatoms)
    if (trimr(s) == trimr(b)) r = 0;
  // There is no else: the last matching test wins, even over the 0 of a backbone match. HB2 ends
  // at 2, its only H being the first character, while HH2 ends at 7.
  if (has(s, 'B')) r = 2;
  if (has(s, 'G')) r = 3;
  if (has(s, 'D')) r = 4;
  if (has(s, 'E')) r = 5;
  if (has(s, 'Z')) r = 6;
  if (late_h(s)) r = 7;
  return r;
}

std::int32_t equiv(std::string_view name) {
  const std::string s = name5(name);
  std::int32_t r = trimr(s) == "H" ? 1 : 9;
  if (has(s, 'A')) r = 2;
  if (s.find_first_of("BGDEZ") != std::string::npos || late_h(s)) r = 3;
  if (has(s, 'M')) r = 4;
  return r;
}

// Compares classes, not names: HB and HG both have class 3 and so count as equivalent.
bool test_equivname(std::string_view a, std::string_view b) {
  return equiv(name5(a)) == equiv(name5(b));
}

double get_pobsatom(std::int32_t /*atom*/) { return 1.0; }

}  // namespace atomlib_class

namespace sequence_class {

void get_atomsres(const sequence& seq, std::int32_t r, std::int32_t& first, std::int32_t& last) {
  first = seq.firstcoh(r);
  // Without a first atom the range becomes 0 .. -1, so a loop from first to last does not run.
  last = first == 0 ? -1 : seq.lastcoh(r);
}

void set_atoms(sequence& seq, std::int32_t r, std::int32_t first, std::int32_t last) {
  seq.firstcoh(r) = first;
  seq.lastcoh(r) = last;
}

Str<5> get_extnr(const sequence& seq, std::int32_t r) { return seq.extnr(r); }

void print_res(const sequence& seq, std::int32_t r) {
  using namespace output_class;
  add_int2outspaceformat(r, "I3", 0);
  std::string name(seq.resname(r).str());
  name.resize(5, ' ');
  add_str2out1space(name, 1);
}

void print_seq(const sequence& seq) {
  using namespace output_class;
  print_outputmes("", 3);
  clean_out();
  add_str2out1("Sequence:");
  add_int2out1(seq.nres);
  add_str2out1("residues");
  print_outputint(3);
  // With 23 residues the rows start at 1, 11 and 21, and the last holds three names.
  for (long i = 1; i <= seq.nres; i += 10) {
    clean_out();
    add_int2out1(static_cast<std::int32_t>(i));
    for (long k = i; k <= std::min<long>(i + 9, seq.nres); ++k) add_str2out1(seq.resname(k).str());
    print_outputint(4);
  }
}

namespace {

// resavg(i) = the mean of the scores i - half .. i + half within 1 .. nres.
void smooth_scores(sequence& seq, std::int32_t half) {
  const std::int32_t n = seq.nres;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The window contains at least i, so the divisor is never zero.
    const std::int32_t lo = std::max(i - half, 1), hi = std::min(i + half, n);
    double sum = 0.0;
    for (std::int32_t k = lo; k <= hi; ++k) sum += seq.resscore(k);
    seq.resavg(i) = sum / (hi - lo + 1);
  }
}

}  // namespace

void calc_score3res(sequence& seq) { smooth_scores(seq, 1); }

void calc_score5res(sequence& seq) { smooth_scores(seq, 2); }

void update_avgscore(sequence& seq) {
  const double w = widen(0.1f);
  for (long i = 1; i <= seq.nres; ++i) {
    const double s = seq.resscore(i);
    double& a = seq.resema(i);
    // A mean of 2 and a score of 4 give about 0.1 x 4 + 0.9 x 2 = 2.2.
    a = seq.emaset ? w * s + (1.0 - w) * a : s;
    seq.resvar(i) = w * (a - s) * (a - s) + (1.0 - w) * seq.resvar(i);
  }
  // Set only after the loop, so that the first pass starts every residue's mean at its own score.
  seq.emaset = true;
}

}  // namespace sequence_class

}  // namespace quarn
