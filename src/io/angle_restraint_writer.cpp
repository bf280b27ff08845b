// Torsion-angle restraint files (write aco).
//
// Own format, one line per restraint:
//   residue-number residue-name angle lower upper [weight] [type=n] [OR]
// limits in degrees (F8.1), the weight (ES9.2) only when it is not 1.
// Residue numbers longer than four characters and types of two or more
// digits are written in full.
#include "io/angle_restraint_writer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/quarndata.h"
#include "io/residue_ids.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "interpreter/messages.h"
#include "molecule/linkers.h"
#include "molecule/resnum.h"
#include "support/constants.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Residue number, residue name and angle name of angle a.
std::string angle_field(int a) {
  const int r = q::idr(a);
  return right_field(q::rnum(r).str(), 4) + " " + q::rnam(r).padded() + " " + q::dnam(a).padded();
}

// Appends word one blank after the trimmed end of the text.
void append_word(std::string& text, std::string_view word) {
  // Trimming first lets words follow one another with one blank, whatever padding the text had. An
  // all-blank tail becomes a blank and the word, so the first word still stands apart from the
  // upper limit.
  text = std::string(trimr(text));
  text += " ";
  text += word;
}

void write_own(std::ostream& out, int& count) {
  for (int k = 1; k <= q::naco; ++k) {
    // The limits are copied because aconor changes its arguments; the stored restraint stays
    // within 0..2pi.
    double lower = q::aco(1, k), upper = q::aco(2, k);
    aconor(lower, upper);
    std::string tail(20, ' ');
    if (q::weiaco(k) != 1.0) tail.replace(0, 9, spaced(fmt_es_lettered(q::weiaco(k), 9, 2)));
    // Type 1 is left out, so on reading back such a line takes the type passed to getaco and keeps
    // type 1 only if that is 1.
    if (q::iactyp(k) != 1) append_word(tail, "type=" + intstr(q::iactyp(k)));
    // The first member of a group holds the group size in inaco, the others their negative
    // distance to it. A group of three at 5 has 3, -1, -2: k = 6 gives first = 5 and 6 < 7, so
    // "OR" is written; k = 7 ends the group without it.
    const int first = k + std::min(q::inaco(k), 0);
    if (k < first + q::inaco(first) - 1) append_word(tail, "OR");
    std::string lo = fmt_f(lower * kDegree, 8, 1), hi = fmt_f(upper * kDegree, 8, 1);
    widen_limits(lower * kDegree, upper * kDegree, lo, hi);
    const std::string line = angle_field(q::iacod(k)) + lo + hi + tail;
    out << trimr(line) << '\n';
  }
  count = q::naco;
}

void write_xplor(std::ostream& out, int structures, int& count) {
  // One line holds a single interval, so groups of alternatives are refused, as is a call that
  // asks for statistics (structures >= 0). The check runs before any output.
  bool standard = structures < 0;
  for (int k = 1; k <= q::naco && standard; ++k) standard = q::inaco(k) == 1;
  if (!standard) {
    errmsg("Only standard angle restraints supported in X-PLOR format.");
    return;
  }
  for (int k = 1; k <= q::naco; ++k) {
    const int a = q::iacod(k);
    // An atom of a linker residue (the phi of the first residue after a
    // chain break) is no atom of the molecule that other programs have, nor
    // of the PDB and mmCIF files this program writes: as in NEF files, the
    // restraint is left out.
    bool defined = true;
    // The range test on the atom number must come before the linker test, which uses that number
    // as an index into iar.
    for (int i = 1; i <= 4; ++i)
      defined = defined && q::ida(i, a) >= 1 && q::ida(i, a) <= q::na && !linker_residue(q::iar(q::ida(i, a)));
    if (!defined) {
      const int r = q::idr(a);
      wrnmsg("Restraint on " + strp(q::dnam(a).str()) + " of " + strp(q::rnam(r).str()) + " " +
             strp(q::rnum(r).str()) + " skipped.");
      continue;
    }
    std::string line = "assign";
    for (int i = 1; i <= 4; ++i) append_word(line, xplor_atom(q::ida(i, a)));
    double lower = q::aco(1, k), upper = q::aco(2, k);
    aconor(lower, upper);
    // The format takes centre and half-width. The centre is brought to about -180..180, with -180
    // itself written as 180: limits 170..190 come from aconor as -190..-170, centre -180, and are
    // written as 180 and 10.
    double c = (lower + upper) / 2.0;
    if (c > kPi) c -= kTwoPi;
    if (c < -(kPi - widen(0.001f))) c += kTwoPi;
    const double h = std::fabs(upper - lower) / 2.0;
    out << trimr(line) << fmt_f(1.0, 7, 1) << fmt_f(c * kDegree, 7, 1) << fmt_f(h * kDegree, 7, 1) << fmt_i(2, 2)
        << '\n';
  }
  count = q::naco;
}

// Remainder with the sign of the dividend.
double mod360(double x) { return std::fmod(x, 360.0); }

// Derives an allowed interval per free angle from the histogram iallow, as the complement of the
// longest empty run of bins, intersects it with the input restraints on that angle and writes the
// result with a marker. It works in degrees from -180, unlike the store, which holds radians from
// 0.
void write_statistics(std::ostream& out, int smin, double wmax, int& count) {
  if (!q::iallow.allocated()) {
    errmsg("Angle statistics not initialized.");
    return;
  }
  const int nbin = static_cast<int>(q::iallow.extent(1));
  const int b0 = static_cast<int>(q::iallow.lbound(1));
  const double width = static_cast<double>(360.0f / static_cast<float>(nbin));
  // Tolerance in degrees: intervals that merely touch do not overlap, and an output narrower than
  // the input by less than this counts as the same.
  const double t = widen(0.01f);
  // Angles beyond the second dimension of iallow have no histogram and must not be looked up.
  const int nfree = std::min<int>(q::ndfree, static_cast<int>(q::iallow.ubound(2)));
  auto bins = [&](int b, int k) { return q::iallow(b0 + b - 1, k); };

  int nin = 0, nin_bb = 0;
  for (int k = 1; k <= q::ndfree; ++k) {
    bool restrained = false;
    // Counts angles, not restraints: several restraints on one angle add one.
    for (int i = 1; i <= q::naco && !restrained; ++i) restrained = q::iacod(i) == k;
    if (!restrained) continue;
    ++nin;
    if (q::lda(k) > q::na) ++nin_bb;
  }

  out << "# Angle restraint output from QUARN\n\n# Parameters:\n";
  out << "# Maximal target function per residue:" << fmt_f(q::cutloc, 8, 3) << '\n';
  out << "# Minimal number of structures       :" << fmt_i(smin, 8) << '\n';
  out << "# Maximal width of allowed interval  :" << fmt_f(wmax, 8, 1) << " deg\n";
  out << "# *  ... there was an input angle restraint\n";
  out << "# ** ... input and output angle restraint are the same\n\n";
  if (nbin == 36) {
    out << "# Residue  Angle   Allowed range  Struct   Angle distribution [% struct. * 10]\n";
    out << "#" << std::string(39, ' ') << "-180      -90        0       90     170\n";
    out << "#" << std::string(39, ' ') << "   |        |        |        |       |\n";
  } else {
    out << "# Residue  Angle   Allowed range  Struct\n";
  }

  int nout = 0, nout_bb = 0, narrow = 0, narrow_bb = 0, same = 0, same_bb = 0;
  for (int k = 1; k <= nfree; ++k) {
    int total = 0;
    for (int b = 1; b <= nbin; ++b) total += bins(b, k);
    // These huge limits mean that the statistics give no interval, because of too few structures
    // or no empty bin next to an occupied one. Intersecting them with a restraint yields the
    // restraint itself.
    double lower = -1.0e10, upper = 1.0e10;
    if (total >= smin) {
      // Longest cyclic run of empty bins after an occupied one.
      int best = 0, best_len = 0;
      for (int b = 1; b <= nbin; ++b) {
        const int prev = b == 1 ? nbin : b - 1;
        // A run is measured only from its first empty bin, so one that wraps past the last bin is
        // found once and whole. A histogram entirely empty or entirely occupied has no such start
        // and leaves best at 0.
        if (bins(b, k) != 0 || bins(prev, k) == 0) continue;
        int len = 0;
        while (len < nbin && bins((b - 1 + len) % nbin + 1, k) == 0) ++len;
        if (len > best_len) {
          best = b;
          best_len = len;
        }
      }
      if (best > 0) {
        // The interval runs from the first occupied bin after the gap to the start of the gap.
        // With 36 bins and only 10 to 12 occupied, best = 13, best_len = 33 and after = 10, giving
        // -90..-60. Lower exceeds upper when the interval passes through 180.
        const int after = (best - 1 + best_len) % nbin + 1;
        lower = -180.0 + (after - 1) * width;
        upper = -180.0 + (best - 1) * width;
      }
    }
    std::string marker = "  ";
    double inwidth = 1.0e10;
    // Several restraints on one angle are applied in turn, each starting from the limits the one
    // before left; inwidth keeps the width of the last.
    for (int i = 1; i <= q::naco; ++i) {
      if (q::iacod(i) != k) continue;
      marker[0] = '*';
      double up = upper < lower ? upper + 360.0 : upper;
      // Moves the stored limits to the range of the histogram: 300 becomes 480, then 120, then
      // -60. An interval through 180 gets its upper limit beyond 180.
      const double il = mod360(q::aco(1, i) * kDegree + 180.0) - 180.0;
      double iu = mod360(q::aco(2, i) * kDegree + 180.0) - 180.0;
      if (il > iu) iu += 360.0;
      inwidth = iu - il;
      bool p0 = false;
      double p0lo = 0.0, p0hi = 0.0;
      if (il < up - t && iu > lower + t) {
        p0 = true;
        p0lo = std::max(lower, il);
        p0hi = std::min(up, iu);
      }
      bool have = false;
      double rlo = 0.0, rhi = 0.0;
      // On a circle the restraint may also overlap when shifted by a full turn, here down and
      // below up. If both positions overlap, the intersection has two pieces, and the shorter
      // single interval covering both is taken. For -150..150 and 100..230 the pieces are 100..150
      // and -150..-130; 100..230 (130 wide) wins over -150..150.
      if (il - 360.0 < up - t && iu - 360.0 > lower + t) {
        lower = std::max(lower, il - 360.0);
        up = std::min(up, iu - 360.0);
        have = true;
        if (!p0) {
          rlo = lower;
          rhi = up;
        } else if (360.0 - p0lo + up > p0hi - lower) {
          rlo = lower;
          rhi = p0hi;
        } else {
          rlo = p0lo;
          rhi = up + 360.0;
        }
      } else if (il + 360.0 < up - t && lower + t < iu + 360.0) {
        lower = std::max(lower, il + 360.0);
        up = std::min(up, iu + 360.0);
        have = true;
        if (!p0) {
          rlo = lower;
          rhi = up;
        } else if (360.0 + p0hi - lower > up - p0lo) {
          rlo = p0lo;
          rhi = up;
        } else {
          rlo = lower - 360.0;
          rhi = p0hi;
        }
      } else if (p0) {
        have = true;
        rlo = p0lo;
        rhi = p0hi;
      }
      if (!have || rlo < -1.0e8 || rhi > 1.0e8) {
        rlo = il;
        rhi = iu;
        out << "# Warning: No allowed interval found, input restraint used.\n";
      } else if (inwidth < rhi - rlo + t) {
        // A result no narrower than the restraint is replaced by its exact limits, so bin edges
        // never loosen the input.
        rlo = il;
        rhi = iu;
      }
      // An upper limit beyond 180 wraps, 230 to -130, leaving lower above upper; the next
      // restraint or the step after the loop unwraps it.
      lower = mod360(rlo + 180.0) - 180.0;
      upper = mod360(rhi + 180.0) - 180.0;
      if (lower == upper) {
        lower = il;
        upper = iu;
        out << "# Warning: Limits are equal, input restraint used.\n";
      }
    }
    if (lower >= upper) {
      // The limit is shifted that keeps the numbers smaller: 160..-170 becomes 160..190, but
      // 170..-160 becomes -190..-160.
      if (upper > -lower) {
        lower -= 360.0;
      } else {
        upper += 360.0;
      }
    }
    // Angles with an input restraint are written regardless of statistics; others need enough
    // structures and an interval of at most wmax, which the huge starting limits exceed for any
    // ordinary wmax.
    if (marker == "  " && !(total >= smin && wmax >= upper - lower)) continue;
    if (marker != "  " && inwidth < upper - lower + t) marker = "**";
    std::string line = angle_field(k) + fmt_f(lower, 8, 1) + fmt_f(upper, 8, 1) + " #" + marker + fmt_i(total, 4);
    if (nbin == 36) {
      std::string dist(36, ' ');
      // Dots mark -180, -90, 0 and 90 under the header scale; occupied bins overwrite them.
      for (int c : {0, 9, 18, 27}) dist[static_cast<std::size_t>(c)] = '.';
      for (int b = 1; b <= nbin; ++b) {
        const int c = bins(b, k);
        if (c <= 0) continue;
        // Tenths of the structures, rounded: 3 of 20 gives 1.5 and prints 2, 19 of 20 gives '*'. A
        // '0' is an occupied bin with a small share, while an empty one stays blank or a dot.
        const float f = static_cast<float>(c) * 10.0f / static_cast<float>(std::max(total, 1));
        const long v = std::lround(f);
        dist[static_cast<std::size_t>(b - 1)] = v >= 10 ? '*' : static_cast<char>('0' + v);
      }
      line += "   " + dist;
    }
    out << line << '\n';
    const bool backbone = q::lda(k) > q::na;
    ++nout;
    if (backbone) ++nout_bb;
    if (marker == "* ") {
      ++narrow;
      if (backbone) ++narrow_bb;
    } else if (marker == "**") {
      ++same;
      if (backbone) ++same_bb;
    }
  }

  auto total_line = [&](std::string_view label, int n, int bb) {
    out << label << fmt_i(n, 8) << " (" << fmt_i(bb, 3) << " backbone)\n";
  };
  out << "\n# Number of dihedral angles with:\n";
  total_line("# an input angle restraint              :", nin, nin_bb);
  total_line("# an output angle restraint             :", nout, nout_bb);
  total_line("# an input and narrower output restraint:", narrow, narrow_bb);
  total_line("# the same input and output restraint   :", same, same_bb);
  count = nout;
}

}  // namespace

void widen_limits(double lower, double upper, std::string& lo, std::string& hi) {
  // Compares the printed texts, not the values: 10.02 and 10.04 both print as 10.0, and -180.0 and
  // 180.0 are the same angle. A field that cannot be read counts as 0.
  const double gap = std::fmod(std::fabs(read_f(hi).value_or(0.0) - read_f(lo).value_or(0.0)), 360.0);
  if (gap == 0.0 || gap == 360.0) {
    lo = spaced(fmt_fit(lower, 9, 4));
    hi = spaced(fmt_fit(upper, 9, 4));
  }
}

void aconor(double& lower, double& upper) {
  // 350..10 degrees becomes -10..10.
  if (lower >= upper) {
    if (upper > -lower) {
      lower -= kTwoPi;
    } else {
      upper += kTwoPi;
    }
  } else if (lower + upper > kTwoPi - widen(0.001f)) {
    lower -= kTwoPi;
    upper -= kTwoPi;
  }
}

void putaco(std::ostream& out, bool xplor, int structures, double maxwidth, int& count) {
  // The xplor flag is tested first, so with it a non-negative structures ends in the error of
  // write_xplor rather than in statistics.
  if (xplor) {
    write_xplor(out, structures, count);
  } else if (structures < 0) {
    write_own(out, count);
  } else {
    write_statistics(out, structures, maxwidth, count);
  }
}

}  // namespace quarn
