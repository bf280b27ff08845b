// Overlay search of two peak lists on the match score.
#include "peaks/peak_offset.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/results.h"
#include "peaks/peak_match.h"
#include "support/fortran_format.h"
#include "support/numint.h"
#include "support/random.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn::peakmatch {

namespace q = quarndata;

namespace {

// Signs of the starting simplex: vertex v (1..4) by dimension d (1..4).
constexpr int kSigns[4][4] = {{1, 1, 1, 1}, {-1, -1, -1, -1}, {1, -1, 1, -1}, {-1, 1, -1, 1}};

// Sign of vertex v in dimension d; beyond the table vertex d + 1 is the
// one displaced along dimension d.
int simplex_sign(int v, int d) {
  // Two dimensions use vertices (1,1), (-1,-1) and (1,-1). Four dimensions need a fifth vertex,
  // which falls through to the rule below and becomes (1,1,1,-1).
  if (v <= 4 && d <= 4) return kSigns[v - 1][d - 1];
  return v == d + 1 ? -1 : 1;
}

// Better matches must give lower values, because amoeba minimises. The grid search therefore
// compares absolute values and the simplex search turns the sign back.
double score(const Array<double>& x) { return calcrealmatch(x); }

}  // namespace

bool prepare_arrays(std::string_view peaks) {
  dealloc();
  names(1) = "";
  names(2) = "";
  // A non-empty text names the lists. Without one both names stay empty, which is accepted only
  // when exactly two lists are selected.
  if (!trim(peaks).empty()) {
    if (!split_list_names(peaks)) return false;
  } else if (q::npkl != 2) {
    errmsg("Exactly two peak lists must be selected.");
    return false;
  }
  if (trim(diml.str()).empty()) {
    errmsg("Dimensions to be matched need to be specified.");
    return false;
  }
  if (!resolve_lists() || !prepare_lists(true)) return false;
  // Sized by numdim, so this has to follow the preparation of lists and dimensions.
  finalppmchange.allocate(1, numdim);
  finalppmchange.fill(0.0);
  return true;
}

void defgrid(int stage, Array<double>& lower, Array<double>& upper, Array<double>& step,
             double gridsize) {
  if (stage == 1) {
    putlin(4, " ");
    putlin(4, "Optimization Grid:");
    putlin(4, "------------------");
  }
  // Nominally 4 * gridsize + 1 points per dimension in stage 1 and 9 in stage 2. With tolerance
  // 0.03 and gridsize 3, stage 1 runs from -0.09 to 0.09 in steps of 0.015 (13 points), stage 2
  // from -0.03 to 0.03 in steps of 0.0075. ovlypl bounds the total with the same formula, so the
  // two must change together.
  for (int d = 1; d <= numdim; ++d) {
    const double t = tolp(d, 1);
    lower(d) = stage == 1 ? -gridsize * t : -t;
    upper(d) = stage == 1 ? gridsize * t : t;
    step(d) = stage == 1 ? 0.5 * t : 0.25 * t;
  }
}

// Changes the stored positions in place, so repeated calls add up. A caller that wants the old
// positions back must save them first.
void shiftpeaks(const Array<double>& offsets) {
  for (int l = 1; l <= n2; ++l) {
    const int u = peaknums(2, l);
    for (int d = 1; d <= numdim; ++d) q::ppm(ppmlocation(d, 2), u) += offsets(d);
  }
}

void gridsearch(double& best, double gridsize, Array<double>& offsets, int& count) {
  Array<double> lower(1, numdim), upper(1, numdim), step(1, numdim), point(1, numdim),
      top(1, numdim);
  offsets.fill(0.0);
  count = 0;
  // Stage 2 scans around zero again because the list has already been moved by the stage 1
  // optimum; the total offset is the sum of both.
  for (int stage = 1; stage <= 2; ++stage) {
    defgrid(stage, lower, upper, step, gridsize);
    for (int d = 1; d <= numdim; ++d) {
      point(d) = lower(d);
      // If no point scores above zero, the stage's shift stays zero. Among equal scores the first
      // point met wins, as the comparison is strict.
      top(d) = 0.0;
    }
    best = 0.0;
    for (bool more = true; more;) {
      ++count;
      const double m = std::abs(score(point));
      if (m > best) {
        best = m;
        for (int d = 1; d <= numdim; ++d) top(d) = point(d);
      }
      // Odometer by repeated addition of the steps.
      point(1) += step(1);
      // A dimension past its upper bound returns to its lower one and carries a step into the
      // next; a carry out of the last dimension ends the scan.
      for (int i = 1;; ++i) {
        if (!(point(i) > upper(i))) break;
        if (i == numdim) {
          more = false;
          break;
        }
        point(i) = lower(i);
        point(i + 1) += step(i + 1);
      }
    }
    for (int d = 1; d <= numdim; ++d) offsets(d) += top(d);
    // Scored before the move, since offsets count from the current positions: after shiftpeaks the
    // same shift would be applied twice. This evaluation is not counted.
    best = std::abs(score(top));
    shiftpeaks(top);
  }
}

void searchamoeba(double& best, Array<double>& offsets, double gridsize, int& count) {
  const double g = std::abs(gasdev(lseed)) * gridsize;
  Array2<double> p(numdim + 1, numdim);
  Array<double> y(1, numdim + 1), x(1, numdim);
  for (int v = 1; v <= numdim + 1; ++v) {
    for (int d = 1; d <= numdim; ++d) {
      p(v, d) = simplex_sign(v, d) * g * tolp(d, 1);
      x(d) = p(v, d);
    }
    y(v) = score(x);
  }
  count = 0;
  amoeba(p, y, numdim + 1, numdim, numdim, widen(1.0e-8f), score, count);
  // The result is read from vertex 1, with the sign turned back to a positive match score.
  best = -y(1);
  for (int d = 1; d <= numdim; ++d) offsets(d) = p(1, d);
}

std::string tolerance_text() {
  std::string s;
  for (int d = 1; d <= numdim; ++d) s = std::string(trimr(s)) + fmt_f(tolp(d, 1), 6, 3) + ",";
  if (!s.empty()) s.pop_back();
  return s;
}

std::string offset_text() {
  const double limit = widen(9.9995f);
  std::string s;
  for (int d = 1; d <= numdim; ++d) {
    const double x = finalppmchange(d);
    // The width leaves one leading blank for values up to 99.999 in size: 6 for 0.030, 7 for
    // -0.030 or 10.000, 8 for -10.000. The limit 9.9995 is where rounding to three decimals gains
    // a digit.
    const int w = x >= limit ? 7 : x >= 0.0 ? 6 : x > -limit ? 7 : 8;
    s = std::string(trimr(s)) + fmt_f(x, w, 3) + ",";
  }
  if (!s.empty()) s.pop_back();
  return s;
}

void ovlypl(std::string_view peaks, std::string_view optimization, double& gridsize, int runs,
            bool autorun) {
  if (!prepare_arrays(peaks) || haverr()) {
    dealloc();
    return;
  }
  const std::string type(trimr(optimization));
  Array<double> offsets(1, numdim);
  if (type == "amoeba") {
    if (autorun && runs < 1) {
      errmsg("Number of runs must be at least 1.");
      dealloc();
      return;
    }
    // Every run moves the second list, so the positions are saved here and put back after each
    // run.
    tempppm = q::ppm;
    if (autorun) {
      // The draw works on a negated copy, leaving lseed itself unchanged for the first search.
      std::int32_t seed = -lseed;
      (void)gasdev(seed);
      Array<double> score_of(1, runs);
      Array2<double> shift_of(numdim, runs);
      Array<int> count_of(1, runs), perm(1, runs);
      // Each run narrows from gridsize 40 and sigma 10 through 5 and 5 to 1 and 1, replacing the
      // caller's values. Every pass starts from the positions left by the one before, so its
      // offsets are added to the sum.
      for (int r = 1; r <= runs; ++r) {
        int count = 0;
        gridsize = 40.0;
        sigma = 10.0;
        searchamoeba(maxmatch, finalppmchange, gridsize, count);
        shiftpeaks(finalppmchange);
        numpoints = count;
        gridsize = 5.0;
        sigma = 5.0;
        searchamoeba(maxmatch, offsets, gridsize, count);
        shiftpeaks(offsets);
        for (int d = 1; d <= numdim; ++d) finalppmchange(d) += offsets(d);
        numpoints += count;
        gridsize = 1.0;
        sigma = 1.0;
        searchamoeba(maxmatch, offsets, gridsize, count);
        for (int d = 1; d <= numdim; ++d) finalppmchange(d) += offsets(d);
        numpoints += count;
        // The last pass needs no shiftpeaks because the saved positions return here. The score
        // kept is that of the last pass, taken at sigma 1 in every run, so runs can be compared.
        q::ppm = tempppm;
        score_of(r) = maxmatch;
        for (int d = 1; d <= numdim; ++d) shift_of(d, r) = finalppmchange(d);
        count_of(r) = numpoints;
      }
      // Sorted ascending, the best score is last and perm(runs) names its run, whose total shift
      // is then applied once to the restored positions.
      rsort(score_of, perm, runs, 0);
      const int bestrun = perm(runs);
      maxmatch = score_of(runs);
      for (int d = 1; d <= numdim; ++d) finalppmchange(d) = shift_of(d, bestrun);
      numpoints = count_of(bestrun);
      shiftpeaks(finalppmchange);
    } else {
      int count = 0;
      searchamoeba(maxmatch, finalppmchange, gridsize, count);
      numpoints = count;
      shiftpeaks(finalppmchange);
    }
    tempppm.deallocate();
  } else if (type == "gridsearch") {
    // Both stages count their points in one 32-bit counter: a coarse grid
    // of more points would overflow it (and not end in any useful time).
    const double points = std::pow(4.0 * gridsize + 1.0, numdim) + std::pow(9.0, numdim);
    // Gridsize 3 in two dimensions gives 169 + 81 = 250 points. The negated comparison also
    // refuses a NaN.
    if (!(points <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
      errmsg("Grid size " + realp(gridsize, 1) + " too large: more than " +
             intp(std::numeric_limits<std::int32_t>::max()) + " grid points.");
      dealloc();
      return;
    }
    int count = 0;
    gridsearch(maxmatch, gridsize, finalppmchange, count);
    numpoints = count;
  } else {
    putlin(2, "Unknown Optimization type " + type + ".");
    dealloc();
    return;
  }
  // Results go out before dealloc, as the texts still read the tolerances and shifts.
  rresul("maxmatch", maxmatch);
  iresul("max possible match", maxpossmatch);
  iresul("numsteps", numpoints);
  sresul("tolerances", tolerance_text());
  sresul("offsets", offset_text());
  iresul("numpeaks", numpeaks);
  dealloc();
}

void offset_action(Array<Str<1000>>& params, int& nparams) {
  quarn::params(params, nparams,
                "dimensions=* peaks=*= gridsize=@r=3.0 sigma=@r=1.0 lseed=@i=495234 "
                "optimization=*=gridsearch runs=@i=10 maxpeaks=@i=10000 auto");
  if (haverr()) return;
  diml = getpar("dimensions");
  sigma = rparam("sigma");
  lseed = iparam("lseed");
  maxpeaks = iparam("maxpeaks");
  double gridsize = rparam("gridsize");
  // A NaN passes the sign test, hence the separate test for finite values.
  if (gridsize < 0.0 || !std::isfinite(gridsize)) {
    errmsg("Grid size must not be negative.");
    return;
  }
  ovlypl(getpar("peaks"), getpar("optimization"), gridsize, iparam("runs"), option("auto"));
}

}  // namespace quarn::peakmatch
