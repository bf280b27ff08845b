// Comparison of peak lists through common dimensions.
#include "assignment/asnprojection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assignment/asneval.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "assignment/asntools/rangetree_class.h"
#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "support/allocation.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;
namespace pl = peaklist_class;
namespace rt = rangetree_class;

namespace {

template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Integer part of 100 part / whole, 0 for an empty whole.
std::int32_t percent(std::int32_t part, std::int32_t whole) {
  // The cast drops the fraction, so 2 of 3 shows 66, not 67. The result is not capped: 3 matched
  // against 2 expected shows 150.
  return static_cast<std::int32_t>(percentage(part, whole));
}

// One projected list: its points (k, m) and the range tree over them.
struct Projection {
  // Column t holds point t. m stays 0 when the projection yields no points, and the tree is then
  // never built, so test m before querying it.
  Array2<double> points;
  std::int32_t m = 0;
  rt::rangetree tree;
};

}  // namespace

void compare_listprojection(assigndata& data, const Array<Str<200>>& names,
                            const Array2<std::int32_t>& dims, double factor) {
  Array<Str<200>> specnames;
  allspectra_class::get_listspecnames(data, specnames);
  const long k = dims.allocated() ? dims.extent(2) : 0;
  // Every name must be a spectrum of the problem.
  for (const auto& name : names) {
    // find_index counts from 1 and returns 0 for a missing name, so 0 is the error case here and
    // in the selection below.
    if (string_class::find_index(specnames, name.str()) == 0) {
      errmsg("Peak list " + strq(trimr(name.str())) + " not found.");
      return;
    }
  }
  // Looping over the spectra rather than the names puts the lists in spectrum order and takes a
  // spectrum once even if its name is given twice.
  std::vector<std::int32_t> found;
  for (std::int32_t s = 1; s <= data.nspec; ++s)
    if (string_class::find_index(names, data.spec(s).name.str()) != 0) found.push_back(s);
  const auto n = static_cast<long>(found.size());
  Array<std::int32_t> spectra;
  Array2<std::int32_t> sdims;
  make([&] {
    // The extents are held at 1 or more so that the arrays can be allocated even when nothing was
    // selected.
    spectra.allocate(1, std::max(n, 1L));
    sdims.allocate(std::max(n, 1L), std::max(k, 1L));
  });
  for (long i = 1; i <= n; ++i) {
    const auto& sp = data.spec(found[static_cast<std::size_t>(i - 1)]);
    spectra(i) = sp.id;
    // The rows of dims follow the order of names, while i follows spectrum order. With names B, A
    // and spectra A, B, the entry i = 1 reads row j = 2.
    const int j = string_class::find_index(names, sp.name.str());
    for (long d = 1; d <= k; ++d) {
      const std::int32_t number = dims(j, d);
      // The range test must come before iperm(number), which the number indexes.
      if (number < 1 || number > sp.ndim) {
        errmsg("Illegal dimension " + strq(std::to_string(number)) + " for peak list " +
               strq(trimr(sp.name.str())) + ".");
        return;
      }
      sdims(i, d) = sp.iperm(number);
    }
  }
  // With no selected list spectra still has one padded entry, and compare_projection takes its
  // list count from spectra.size(). Returning here keeps that entry from being read as a list.
  if (n < 1 || k < 1) return;
  compare_projection(data, spectra, factor, sdims, static_cast<std::int32_t>(k));
}

void compare_projection(assigndata& data, const Array<std::int32_t>& spectra, double factor,
                        const Array2<std::int32_t>& dims, std::int32_t k) {
  using namespace output_class;
  // At least one list and one dimension are required, because the first list supplies the
  // reference values below.
  const auto n = static_cast<std::int32_t>(spectra.size());
  print_outputmes("", 1);
  print_outputmes("PROJECTION", 1);
  const auto& first = data.spec(spectra(1));
  // The tolerances and atom types of the first list apply to all lists. Both vectors have an extra
  // slot 0, so they are indexed by d from 1 like the arrays.
  std::vector<double> tol(static_cast<std::size_t>(k + 1), 0.0);
  std::vector<std::int32_t> type(tol.size(), 0);
  for (std::int32_t d = 1; d <= k; ++d) {
    tol[static_cast<std::size_t>(d)] = first.acc(dims(1, d));
    type[static_cast<std::size_t>(d)] = first.element(dims(1, d));
  }
  // The largest measured peak count sizes the rows of match. A projection must therefore not hold
  // more points than its list has peaks.
  std::int32_t e = 0;
  for (std::int32_t i = 1; i <= n; ++i) e = std::max(e, data.spec(spectra(i)).npeaks);
  Array2<std::int32_t> expected;
  make([&] { expected.allocate(n, n); });
  expected.fill(0);
  // Entry (f, g) becomes the denominator of the line for that pair, and (1, 1) that of the final
  // overlap.
  allexppeaks_class::get_intersectionprojection(data.exps, spectra, dims, data.atoms.ncoh, expected);

  std::vector<Projection> proj(static_cast<std::size_t>(n + 1));
  for (std::int32_t i = 1; i <= n; ++i) {
    const auto& sp = data.spec(spectra(i));
    Array<std::int32_t> row;
    make([&] { row.allocate(1, k); });
    // One message per list, however many of its dimensions differ.
    bool differs = false;
    for (std::int32_t d = 1; d <= k; ++d) {
      row(d) = dims(i, d);
      if (sp.element(row(d)) != type[static_cast<std::size_t>(d)]) differs = true;
    }
    if (differs)
      errmsg("Dimensions for projection must have the same atom type " + std::string(trimr(sp.name.str())));
    auto& p = proj[static_cast<std::size_t>(i)];
    spec_class::make_projection(sp, row, p.points, factor);
    p.m = p.points.allocated() ? static_cast<std::int32_t>(p.points.extent(2)) : 0;
    if (p.m > 0) {
      // The tree is built from a copy, so the columns of p.points keep the order that the ids
      // refer to, whatever init_knot does with its argument.
      Array2<double> copy = p.points;
      Array<std::int32_t> ids;
      make([&] { ids.allocate(1, p.m); });
      for (std::int32_t t = 1; t <= p.m; ++t) ids(t) = t;
      rt::init_knot(p.tree, copy, ids, k);
    }
  }
  print_outputmes("", 1);
  print_outputmes("Lists                     =, %% of exp, >, avg,  stdev", 1);

  // match(t, g) is the number of the point in list g paired with point t of the current list f, or
  // 0 without a partner.
  Array2<std::int32_t> match;
  make([&] { match.allocate(std::max(e, 1), n); });
  std::int32_t overlap = 0;
  for (std::int32_t f = 1; f <= n; ++f) {
    const auto& pf = proj[static_cast<std::size_t>(f)];
    match.fill(0);
    // A list counts as matched with itself, so the test over all lists below needs no exception
    // for column f. This fills rows beyond pf.m too, which is why the counts stop at pf.m.
    for (std::int32_t t = 1; t <= e; ++t) match(t, f) = 1;
    for (std::int32_t g = f + 1; g <= n; ++g) {
      const auto& pg = proj[static_cast<std::size_t>(g)];
      Array2<double> diff;
      make([&] { diff.allocate(k, std::max(pf.m, 1)); });
      diff.fill(0.0);
      // Candidates of every point of f in list g.
      std::vector<pl::peaklist> cand(static_cast<std::size_t>(pf.m + 1));
      std::int32_t zmax = 1;
      Array2<double> box;
      Array<std::int32_t> result;
      make([&] {
        box.allocate(k, 2);
        result.allocate(1, pg.m + 1);
      });
      for (std::int32_t t = 1; t <= pf.m; ++t) {
        auto& c = cand[static_cast<std::size_t>(t)];
        // The list is initialised before the skip for an empty g, because the candidate lists are
        // all read and deleted later even if nothing was added.
        pl::init_peaklist(c);
        if (pg.m == 0) continue;
        for (std::int32_t d = 1; d <= k; ++d) {
          box(d, 1) = pf.points(d, t) - tol[static_cast<std::size_t>(d)];
          box(d, 2) = pf.points(d, t) + tol[static_cast<std::size_t>(d)];
        }
        // result(1) is the next free position and the hits start at 2. Three hits leave result(1)
        // = 5 with the ids in 2 to 4, so pg.m + 1 entries suffice even if every point is hit.
        result(1) = 2;
        rt::get_range(pg.tree, box, 1, result);
        for (std::int32_t r = 2; r < result(1); ++r) pl::add_peak(c, result(r));
        zmax = std::max(zmax, pl::get_size2(c));
      }
      // Matching in passes: points with at most z candidates take the nearest.
      std::vector<char> done(static_cast<std::size_t>(pf.m + 1), 0);
      // Points with few candidates choose first. If point 1 has {5} and point 2 has {5, 6}, point
      // 1 takes 5 at z = 1, which leaves point 2 with {6}. Points whose candidates are all taken
      // by others stay unmatched.
      for (std::int32_t z = 1;;) {
        bool any = false;
        for (std::int32_t t = 1; t <= pf.m; ++t) {
          auto& c = cand[static_cast<std::size_t>(t)];
          const std::int32_t count = pl::get_size2(c);
          if (done[static_cast<std::size_t>(t)] != 0 || count < 1 || count > z) continue;
          std::int32_t best = pl::see_id(c, 1);
          // A negative distance means none computed yet. The strict comparison below keeps the
          // earlier candidate on a tie.
          double bestdist = -1.0;
          for (std::int32_t q = 1; q <= count; ++q) {
            const std::int32_t id = pl::see_id(c, q);
            double sum = 0.0;
            for (std::int32_t d = 1; d <= k; ++d) {
              // Dividing by the tolerance makes dimensions of different scale comparable: 0.015 at
              // tolerance 0.03 and 0.2 at 0.4 both count 0.5, for a distance of about 0.71.
              const double x = (pf.points(d, t) - pg.points(d, id)) / tol[static_cast<std::size_t>(d)];
              sum += x * x;
            }
            const double dist = std::sqrt(sum);
            if (bestdist < 0.0 || dist < bestdist) {
              bestdist = dist;
              best = id;
            }
          }
          match(t, g) = best;
          for (std::int32_t d = 1; d <= k; ++d) diff(d, t) = pf.points(d, t) - pg.points(d, best);
          // Removing the chosen peak from every candidate list is what keeps the matching one to
          // one. It also shortens the lists of later points in this same sweep.
          for (std::int32_t u = 1; u <= pf.m; ++u) pl::del_id(cand[static_cast<std::size_t>(u)], best);
          done[static_cast<std::size_t>(t)] = 1;
          any = true;
        }
        // At z = zmax one sweep is enough, since lists only shrink and no count can exceed z.
        // Below that, z rises only after a sweep without a match, because each removal may bring
        // another point under the limit.
        if (z >= zmax) break;
        if (!any) ++z;
      }
      for (auto& c : cand) pl::del_peaklist(c);

      Str<250> line;
      const auto& nf = data.spec(spectra(f)).name.str();
      const auto& ng = data.spec(spectra(g)).name.str();
      add_str2str1space(line, nf.substr(0, std::min<std::size_t>(10, nf.size())), 0);
      add_str2str1(line, " - " + ng.substr(0, std::min<std::size_t>(10, ng.size())));
      std::string text = pad(line.str(), 23) + ":";
      line = text;
      std::int32_t matched = 0;
      for (std::int32_t t = 1; t <= pf.m; ++t)
        if (match(t, g) != 0) ++matched;
      add_int2str1(line, matched);
      add_int2str1(line, percent(matched, expected(f, g)));
      add_str2str1space(line, "%%", 0);
      if (matched > 0) {
        add_str2str1(line, "(");
        for (std::int32_t d = 1; d <= k; ++d) {
          std::int32_t q = 0;
          std::int32_t r = 0;
          double sum = 0.0;
          double sumsq = 0.0;
          for (std::int32_t t = 1; t <= pf.m; ++t) {
            // Unmatched points still hold 0 and so drop out, as do exact hits. Differences 0.02,
            // -0.01, 0 and 0.02 give q = 2 and r = 1, hence 66 per cent, a mean of 0.01 and a last
            // figure of 0.017, which is the root mean square about zero, so a constant offset
            // raises it too.
            const double x = diff(d, t);
            if (x > 0.0) ++q;
            if (x < 0.0) ++r;
            sum += x;
            sumsq += x * x;
          }
          // A dimension without any difference shows 0 for its mean and spread.
          const std::int32_t nonzero = q + r;
          add_int2str1(line, percent(q, std::max(1, nonzero)));
          add_str2str1space(line, "%%,", 0);
          add_real2str1(line, nonzero > 0 ? sum / nonzero : 0.0);
          add_str2str1space(line, ",", 0);
          add_real2str1(line, nonzero > 0 ? std::sqrt(sumsq / nonzero) : 0.0);
          if (d < k) add_str2str1(line, "|");
        }
        add_str2str1(line, ")");
      }
      print_outputmes(line.str(), 1);
    }
    // The projected points of the first list with a partner in every other
    // list; the rows beyond them are no points (with a single list they
    // would count measured peaks against the projected expected peaks).
    if (f == 1) {
      for (std::int32_t t = 1; t <= pf.m; ++t) {
        bool all = true;
        // Only the pass f = 1 has compared its list with all the others; in later passes the
        // columns before f stay 0.
        for (std::int32_t c = 1; c <= n; ++c) all = all && match(t, c) != 0;
        if (all) ++overlap;
      }
    }
  }
  clean_out();
  add_str2out1("Peak overlap of all:");
  add_int2out1(overlap);
  Str<100> pct;
  add_int2str1(pct, percent(overlap, expected(1, 1)));
  add_str2str1space(pct, "%%", 0);
  add_str2out1(pct.str());
  print_outputint(1);
  // This also reaches slot 0 and lists without points, so del_rangetree has to accept a tree that
  // init_knot never filled.
  for (auto& p : proj) rt::del_rangetree(p.tree);
}

}  // namespace quarn::eval_class
