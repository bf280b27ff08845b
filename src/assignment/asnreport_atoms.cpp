// Per-atom reports of an assignment.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnexpected.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnreport.h"
#include "assignment/asnscore.h"
#include "assignment/asntools/output_class.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;

namespace {

// The first 4 characters of the coh's name, its residue number and name.
std::string atom_label(const assigndata& data, const atom_class::coh& c) {
  // The sequence is consulted only for a residue index within 1 to nres. Otherwise blanks take the
  // place of number and name, so the columns that follow stay aligned.
  const bool known = c.res >= 1 && c.res <= data.seq.nres;
  return fmt_a(pad(c.name.str(), 4), 4) + " " +
         pad(known ? data.seq.extnr(c.res).str() : std::string(), 5) + " " +
         pad(known ? data.seq.resname(c.res).str() : std::string(), 5);
}

// The expected peaks of the coh that hold a measured peak, and those of them
// that share it with another expected peak, counted on the current
// assignment. The counts the scorer leaves in the coh belong to the
// assignment it scored last: after loadsaved, read or a search that ended on
// another offspring they describe a different assignment. A coh without a
// frequency has no assigned peak.
void assigned_counts(const assigndata& data, atom_class::coh& c, std::int32_t& assigned,
                     std::int32_t& degenerate) {
  assigned = 0;
  degenerate = 0;
  if (c.measfreq == no_freq) return;
  // The walk keeps its position in the coh itself, which is why c is not const. start_peakit must
  // come first, and get_nextpeak signals the end with id 0.
  atom_class::start_peakit(c);
  for (std::int32_t id = 0;;) {
    atom_class::get_nextpeak(c, id);
    if (id == 0) break;
    const auto& e = data.exps.exppeaks(id);
    if (e.asspeak == 0) continue;
    ++assigned;
    // A shared peak adds one however many expected peaks use it: nass = 3 counts once here. So
    // degenerate never exceeds assigned, and their percentage stays within 100.
    if (data.spec(e.specid).nass(e.asspeak) > 1) ++degenerate;
  }
}

}  // namespace

void print_atominfo(assigndata& data) {
  using output_class::print_outputmes;
  static const char* const legend[] = {
      "ATOM INFORMATION",
      "Frequency difference between statistics and assigned freq:",
      "1: + more than two times std dev, * more than three times std dev",
      "Chemical shift consolidation:",
      "2: accorging to consolidation not safe",
      "Number of assigned peaks:",
      "3: atom assignment supported by only 1 peak",
      "6: per cent peaks asigned",
      "Degeneracy of peaks:",
      "4: + more than 50%% degenerated, * more than 90%% degenerated",
      "5: isolated cluster of <= 5",
      "7: per cent degenerate peaks of assigned peaks",
      "9: Number of spectra in which peaks of atom are assigned",
      "Local score: ",
      "10: local score",
      ":                          Ref  Freq       1 2 3 45     6    7      8     9    10"};
  print_outputmes("", 1);
  for (const char* line : legend) print_outputmes(line, 1);
  for (std::int32_t i = 1; i <= data.atoms.ncoh; ++i) {
    auto& c = data.atoms.cohs(i);
    const double ref = c.reffreq.valset ? c.reffreq.val : no_freq;
    const bool given = c.assfreq.valset;
    // An assigned frequency takes precedence, then the measured one of a coh in state 1. Without
    // either, no_freq is printed.
    const double f = given ? c.assfreq.val : c.state == 1 ? c.measfreq : no_freq;
    // The tests run from weakest to strongest and the last one that holds wins. A coh with neither
    // a reference nor a frequency shows '-', not '?'.
    char status = '!';
    if (atom_class::match_freqass(c)) status = '=';
    if (!c.reffreq.valset) status = '?';
    if (!given && c.state != 1) status = '-';
    char m1 = ' ';
    // The deviation must be positive because it divides the difference. A frequency 2.5 deviations
    // off gets '+', 3.1 gets '*', and exactly 2 gets no mark.
    if ((given || c.state == 1) && c.expfreq.dev > 0.0) {
      const double d = std::fabs(f - c.expfreq.val) / c.expfreq.dev;
      m1 = d > 3.0 ? '*' : d > 2.0 ? '+' : ' ';
    }
    const char m2 = given && c.assfreq.dev > 0.0 ? '*' : ' ';
    const char m3 = c.state == 1 && c.nfreq == 1 ? '*' : ' ';
    std::int32_t assigned = 0;
    std::int32_t degenerate = 0;
    assigned_counts(data, c, assigned, degenerate);
    const auto col6 = static_cast<std::int32_t>(percentage(assigned, c.npeaks));
    std::int32_t col7 = 0;
    char m4 = ' ';
    // Without assigned peaks the share of degenerate ones has no base, so the column stays 0 and
    // the mark blank.
    if (assigned >= 1) {
      const float g = percentage(degenerate, assigned);
      col7 = static_cast<std::int32_t>(g);
      m4 = g >= 100.0f ? '*' : g > 50.0f ? '+' : ' ';
    }
    const char m5 = c.state == 1 && c.cluster <= 6 ? '*' : ' ';
    std::int32_t spectra = 0;
    // nfspec may be unallocated, in which case the coh counts as assigned in 0 spectra.
    if (c.nfspec.allocated())
      for (const auto n : c.nfspec)
        if (n != 0) ++spectra;
    // This must run before the line is built: c refers to the same coh, so c.locscore below is the
    // refreshed value.
    score_class::update_localscore(data, i);
    std::string line = ":" + fmt_i(i, 6) + " " + atom_label(data, c) + fmt_f(ref, 7, 2) +
                       fmt_f(f, 7, 2) + " " + status + "  " + m1 + "|" + m2 + "|" + m3 + "|" +
                       m4 + m5 + "|" + fmt_i(col6, 5) + fmt_i(col7, 5) + fmt_i(c.cluster, 7) +
                       fmt_i(spectra, 7) + fmt_f(c.locscore, 8, 2);
    print_outputmes(line, 1);
  }
}

void print_atomassignment(assigndata& data) {
  using output_class::print_outputmes;
  output_class::print_outputint(1);
  print_outputmes("EXPECTED PEAK ASSIGNMENT", 1);
  print_outputmes("All expected peaks for each atom are listed.", 1);
  print_outputmes("If expected peak has been assigned, peak ID is given.", 1);
  // The loop variable is a mutable reference because walking the peaks moves the position stored
  // in the coh.
  for (auto& c : data.atoms.cohs) {
    print_outputmes(atom_label(data, c), 1);
    atom_class::start_peakit(c);
    for (std::int32_t id = 0;;) {
      atom_class::get_nextpeak(c, id);
      if (id == 0) break;
      const auto& e = data.exps.exppeaks(id);
      const auto& s = data.spec(e.specid);
      std::string line = std::string(trimr(s.name.str())) + ": " +
                         exppeak_class::get_exppeakname(e, data.atoms);
      // asspeak is an index into the arrays of the spectrum; npk translates it into the peak
      // number to print. The number is formatted 10 wide and then trimmed, so that one blank
      // separates it from the name.
      if (e.asspeak != 0) line += " " + std::string(trim(fmt_i(s.npk(e.asspeak), 10)));
      print_outputmes(line, 1);
    }
  }
}

void eval_asspeaks(assigndata& data) {
  using namespace output_class;
  print_outputmes("", 3);
  std::int32_t total = 0;
  std::int32_t assigned = 0;
  std::int32_t scored = 0;
  // The counts cover the current assignment, while the MATCH figure is the stored pcorrect, read
  // after this call.
  allexppeaks_class::count_asspeaks(data.exps, total, assigned, scored);
  clean_out();
  add_str2out1("PEAKS: ASS");
  add_real2out1(percentage(assigned, total));
  add_str2out1("MATCH");
  add_real2out1(data.exps.pcorrect);
  print_outputint(3);
  print_outputmes("", 1);
}

void eval_converge(const assigndata& data) {
  if (!data.evalmode || !data.useshifts) return;
  std::int32_t count[6] = {};
  std::int32_t agree[6] = {};
  for (const auto& c : data.atoms.cohs) {
    if (c.depth != 0) continue;
    // The thresholds are float constants, so the weight is rounded to float as well. As a double,
    // 0.2 lies just below 0.2f and would fall into class 4 instead of 3; the same holds for 0.1.
    const auto a = static_cast<float>(c.freqweight);
    // Classes run from 1 for the highest weights to 5 for those below 0.1, and 0.75 gives class 2.
    // Slot 0 of the counters is not used.
    const int k = a >= 0.9f ? 1 : a >= 0.7f ? 2 : a >= 0.2f ? 3 : a >= 0.1f ? 4 : 5;
    ++count[k];
    if (atom_class::match_freqc(c)) ++agree[k];
  }
  std::ostringstream out;
  // An empty class is still printed. Its divisor is raised to 1, so it shows 0.000.
  for (int k = 1; k <= 5; ++k)
    out << fmt_i(k, 0) << fmt_i(count[k], 6)
        << fmt_f(100.0 * agree[k] / std::max(count[k], 1), 8, 3) << '\n';
  putraw(out.str());
}

}  // namespace quarn::eval_class
