// Diagnostics of the scoring: the score per residue, the histogram file of
// plothist and a running correlation of two series.
#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnreport.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asnvalues.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

namespace quarn::score_class {

using assigndata_class::assigndata;

namespace {

// Pairs per correlation.
constexpr std::int32_t kSeries = 1000;

// Shared buffer of corr_score: pair i lies in x(i) and y(i). The field next is the 1-based slot of
// the coming write and runs from 1 to kSeries + 1; the value 1001 means that the buffer is full.
struct Series {
  Array<double> x{1, kSeries};
  Array<double> y{1, kSeries};
  std::int32_t next = 1;
};

// One buffer for the whole process, built on first use and kept between calls, so all callers of
// corr_score feed the same series.
Series& series() {
  static Series s;
  return s;
}

}  // namespace

void print_scoreperres(const assigndata& data) {
  const std::int32_t n = std::max(data.seq.nres, 0);
  // One element more than there are residues, so that a residue number indexes directly; element 0
  // stays unused.
  std::vector<double> all(static_cast<std::size_t>(n + 1), 0.0);
  std::vector<double> bb(all.size(), 0.0);
  std::vector<double> match(all.size(), 0.0);
  std::vector<double> inner(all.size(), 0.0);
  std::vector<double> connect(all.size(), 0.0);
  for (const auto& c : data.atoms.cohs) {
    if (c.res < 1 || c.res > n) continue;
    const auto r = static_cast<std::size_t>(c.res);
    all[r] += c.score;
    // Only cohs of depth 0 reach the second and third columns; deeper ones count in the first
    // column alone.
    if (c.depth != 0) continue;
    bb[r] += c.score;
    if (atom_class::match_freqc(c)) match[r] += 1.0;
  }
  // Each expected peak counts once, at its firstres: in the connect column when multires is set,
  // otherwise in the inner column. Its other residues get nothing.
  for (const auto& e : data.exps.exppeaks) {
    if (e.firstres < 1 || e.firstres > n) continue;
    (e.multires ? connect : inner)[static_cast<std::size_t>(e.firstres)] += e.peakscore;
  }
  std::ostringstream out;
  out << " allAtoms,  BB atoms,  peakinnerRes,  connectingPeak\n";
  double sumconnect = 0.0;
  double suminner = 0.0;
  for (std::int32_t r = 1; r <= n; ++r) {
    const auto k = static_cast<std::size_t>(r);
    // print_res leaves its text in the shared outstr. It is emptied before, so that the line holds
    // this residue alone, and again afterwards, so that nothing is left over for the next user.
    output_class::clean_out();
    sequence_class::print_res(data.seq, r);
    out << output_class::outstr.str() << "  " << fmt_f(all[k], 9, 2) << fmt_f(bb[k], 9, 2)
        << fmt_f(match[k], 9, 2) << fmt_f(inner[k], 9, 2) << fmt_f(connect[k], 9, 2) << '\n';
    output_class::clean_out();
    sumconnect += connect[k];
    suminner += inner[k];
  }
  out << " Connect  " << shortest(sumconnect, 6) << " Inner  " << shortest(suminner, 6) << '\n';
  out << "Ass " << fmt_f(data.avgass, 8, 3) << '\n'
      << "Dev " << fmt_f(data.avgdev, 8, 3) << '\n'
      << "Freq " << fmt_f(data.avgfreq, 8, 3) << '\n'
      << "Lost by degen " << fmt_f(data.avgdegen, 8, 3) << '\n'
      << "Connect " << fmt_f(data.avgconnect, 8, 3) << '\n'
      << "Connect Peaks " << fmt_f(data.avgconnpeaks, 8, 3) << '\n';
  putraw(out.str());
}

void write_plotdata(const assigndata& data) {
  const char* const name = "plotdev.txt";
  chknam(name);
  // Only the leader writes the file, while chknam has already run on every process.
  if (!parallel::leader()) return;
  std::int32_t total = 0;
  for (const auto h : data.plothist) total += h;
  WholeFile whole(name);
  if (!whole.is_open()) return;
  for (std::size_t i = 0; i < data.plothist.size(); ++i) {
    // The cast cuts off the fraction, so a percentage of 33.7 is written as 33 and the shares can
    // add up to less than 100.
    const std::int32_t h = data.plothist[i];
    // Without any count every share is 0.
    const auto p = static_cast<std::int32_t>(eval_class::percentage(h, total));
    whole.stream() << fmt_i(static_cast<std::int32_t>(i + 1), 5) << fmt_i(h, 5) << fmt_i(p, 5) << '\n';
  }
  whole.commit();
}

// Calls 1 to 1000 store their pair and print nothing. Call 1001 finds the buffer full, prints the
// correlation of the stored 1000 pairs and starts over; its own x and y enter no series.
void corr_score(double x, double y) {
  Series& s = series();
  if (s.next <= kSeries) {
    s.x(s.next) = x;
    s.y(s.next) = y;
    ++s.next;
    return;
  }
  putraw("CORR " + fmt_f(math_class::correlation(s.x, s.y), 7, 3) + "\n");
  // The old values need no clearing, since the next correlation is taken only after all 1000 slots
  // have been overwritten.
  s.next = 1;
}

}  // namespace quarn::score_class
