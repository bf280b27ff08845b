/*
 * Builds the overview table in memory, a title line and then one line for each record whose idir
 * is not 2, and hands it to write_text_file in one call. A line takes its i values from the record
 * itself and its j values from the mirror record, or from a constant zero record, so both cases
 * run through the same code. The titles, the widths and the calls that fill a line follow one
 * column order and must be changed together.
 */
#include "enoe/enoe_overview.h"

#include "data/quarndata.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_output.h"
#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;
namespace ed = enoe_data;

namespace {

// The j columns of a cross peak without mirror peak.
const ed::CrossPeak& zero_record() {
  // Built at the first call and kept for the rest of the run, so the reference handed out stays
  // valid.
  static const ed::CrossPeak zero = [] {
    ed::CrossPeak c;
    c.izero = c.sdcorr = 0.0;
    c.npairs = 1;
    c.sdpair.fill(0);
    return c;
  }();
  return zero;
}

// Divides by npairs, not by the kMaxPairs slots summed: a sum of 6 with npairs 4 gives 1.50.
double sdp(const ed::CrossPeak& c) {
  int sum = 0;
  for (int k = 1; k <= ed::kMaxPairs; ++k) sum += c.sdpair(k);
  return c.npairs > 0 ? static_cast<double>(sum) / c.npairs : 0.0;
}

std::string names(int a) {
  const int r = q::iar(a);
  return fmt_a(pad(q::rnum(r).str(), 5), 5) + fmt_a(pad(q::rnam(r).str(), 5), 5) + fmt_a(pad(q::anam(a).str(), 5), 5);
}

}  // namespace

void putenoedata(const std::string& file) {
  static const char* const titles[] = {"REFFiCORR", "REFFjCORR", "SIGiCORR",  "SIGjCORR",  "REFFiEXP",
                                       "REFFjEXP",  "SIGiEXP",   "SIGjEXP",   "SDCi",      "SDCj",
                                       "SDPi",      "SDPj",      "IZEROi",    "IZEROj",    "exp_chiN",
                                       "exp_chiNj", "corr_chiN", "corr_chiNj"};
  static const int widths[] = {9, 9, 12, 12, 9, 9, 12, 12, 6, 6, 6, 6, 12, 12, 12, 12, 12, 12};
  // 28 characters and two blanks make 30, the width of the two 15-character names() that open each
  // data line.
  std::string text = fmt_a("ASSIGNMENT(i->j)            ", 28) + "  ";
  for (int k = 0; k < 18; ++k) text += fmt_a(titles[k], widths[k]) + "   ";
  text = std::string(trimr(text)) + "\n";
  int n = 0;
  for (int i = 1; i <= ed::ncross; ++i) {
    const ed::CrossPeak& c = ed::crosspeak(i);
    if (c.idir == 2) continue;
    ++n;
    const ed::CrossPeak& m = c.idir == 1 ? ed::crosspeak(c.ipartner) : zero_record();
    std::string line = names(c.dimatoms(1)) + names(c.dimatoms(2));
    const auto f = [&](double v, int w, int d) { line += fmt_f(v, w, d) + "   "; };
    f(c.reffcorr, 9, 2);
    f(m.reffcorr, 9, 2);
    f(c.sigcorr, 12, 4);
    f(m.sigcorr, 12, 4);
    f(c.reffexp, 9, 2);
    f(m.reffexp, 9, 2);
    f(c.sigexp, 12, 4);
    f(m.sigexp, 12, 4);
    f(c.sdcorr, 6, 2);
    f(m.sdcorr, 6, 2);
    f(sdp(c), 6, 2);
    f(sdp(m), 6, 2);
    line += fmt_es(c.izero, 12, 4) + "   " + fmt_es(m.izero, 12, 4) + "   ";
    f(c.chiexp, 12, 2);
    f(m.chiexp, 12, 2);
    f(c.chicorr, 12, 2);
    f(m.chicorr, 12, 2);
    text += std::string(trimr(line)) + "\n";
  }
  if (!enoe_output::write_text_file(file, text)) return;
  putlin(2, "eNOE data file " + strq(file) + " written, " + plural(n, "enoe") + ".");
}

}  // namespace quarn
