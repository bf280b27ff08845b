// Expected peaks against the reference shifts.
#include "assignment/asnscore_ref.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/output_class.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;

namespace {

// Runs f inside alo_guard under the label asndata. Both call sites pass a lambda that only sizes
// work arrays, so the guard covers the allocations and none of the searching.
template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Appends piece directly after the last non-blank character of line.
void append(std::string& line, const std::string& piece) {
  // Cutting the line back first drops its trailing blanks on every call, so a gap between two
  // columns has to come as leading blanks of piece, as in the calls below.
  line.resize(lenstr(line));
  line += piece;
}

// One digit, or an asterisk when n has more.
std::string digit(std::int32_t n) { return n >= 0 && n <= 9 ? std::to_string(n) : "*"; }

// Decile of a selection factor: the integer part of 10 w, at least 1.
int decile(double w) { return std::clamp(static_cast<int>(10.0 * w), 1, 10); }

// The reference part of the listing line of e (steps after name and
// probability); twins(c) is the twin through which coh c is looked up.
void append_info(assigndata& data, const exppeak_class::exppeak& e, const std::vector<int>& twins,
                 std::string& line) {
  const auto& s = data.spec(e.specid);
  Array2<double> box;
  make([&] { box.allocate(std::max(e.nrdim, 0), 2); });
  bool complete = true;
  for (std::int32_t d = 1; d <= e.nrdim; ++d) {
    const std::int32_t c = e.cohs(d);
    // Index 0 of the table is unused and the value 0 means that no twin was recorded for the coh.
    const std::int32_t t = twins[static_cast<std::size_t>(c)];
    // A coh whose twin carries its reference shift is looked up there; the
    // twin of a pair with only one reference shift has none to lend back,
    // and the coh keeps its own.
    const bool lent = t != 0 && data.atoms.cohs(t).reffreq.valset;
    const auto& look = data.atoms.cohs(lent ? t : c);
    // The tolerance belongs to dimension d of the spectrum, not to the coh. A shift of 8.20 with a
    // tolerance of 0.03 gives the interval 8.17 to 8.23.
    box(d, 1) = look.reffreq.val - s.accdefault(d);
    box(d, 2) = look.reffreq.val + s.accdefault(d);
    // This asks for the coh's own reference shift, not the one lent by its twin. One coh without
    // its own shift leaves the flag at "?", and the box is then not searched.
    if (!data.atoms.cohs(c).reffreq.valset) complete = false;
  }
  std::string flag = "?";
  std::int32_t inside = 0;
  if (complete) {
    Array<std::int32_t> found;
    // A result array left unallocated counts as no hit, hence the test before its size is read.
    // One or more measured peaks in the box give "E", none gives "M".
    spec_class::search_rangetree(s, box, found);
    inside = found.allocated() ? static_cast<std::int32_t>(found.size()) : 0;
    flag = inside > 0 ? "E" : "M";
  }
  const std::int32_t right = exppeak_class::cohs_match(e, data.atoms);
  if (e.asspeak != 0) append(line, fmt_f(e.peakscore, 8, 2));
  append(line, "   " + flag);
  // The count follows "E" directly: 3 hits print as E3, and 12 hits print as E* because digit has
  // room for one figure only.
  if (flag == "E") append(line, digit(inside));
  if (e.asspeak != 0) {
    // The number of expected peaks on the assigned measured peak is capped at 9, so here 12 prints
    // as A9 rather than as an asterisk.
    append(line, "A" + digit(std::min(s.nass(e.asspeak), 9)));
    if (right == e.nrdim) {
      append(line, "   =");
    } else {
      if (complete) append(line, "   !");
      // refexppeak is filled by set_expformeas, which therefore has to run before the listing. It
      // names the expected peak whose reference position picked this measured peak, and 0 adds no
      // name.
      const std::int32_t g = s.refexppeak(e.asspeak);
      if (g != 0) append(line, exppeak_class::get_exppeakname(data.exps.exppeaks(g), data.atoms));
    }
  }
}

// Twin table of the listing: for every coh matched through its twin, the
// twin, and the coh for the twin.
std::vector<int> twin_table(const assigndata& data) {
  std::vector<int> twins(static_cast<std::size_t>(data.atoms.ncoh + 1), 0);
  for (const auto& c : data.atoms.cohs) {
    bool match = false;
    std::int32_t j = 0;
    atom_class::match_givetwin(c, match, j);
    if (j != 0) {
      // Both directions are entered, so a lookup works from either coh of the pair. If coh 12
      // reports twin 13, entry 12 holds 13 and entry 13 holds 12.
      twins[static_cast<std::size_t>(c.id)] = j;
      twins[static_cast<std::size_t>(j)] = c.id;
    }
  }
  return twins;
}

}  // namespace

// Handles each spectrum in turn: it clears refexppeak, then searches around the reference position
// of each expected peak for the closest measured peak and links the two through refexppeak and
// refmeas.
void set_expformeas(assigndata& data) {
  for (std::int32_t si = 1; si <= data.nspec; ++si) {
    auto& s = data.spec(si);
    // Old links have to go first, because the loop below writes only the entries of measured peaks
    // that are found and would leave earlier ones standing.
    if (s.refexppeak.allocated()) s.refexppeak.fill(0);
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(data.exps, si, first, last);
    for (std::int32_t id = first; id <= last; ++id) {
      auto& e = data.exps.exppeaks(id);
      Array2<double> box;
      Array<double> point;
      make([&] {
        box.allocate(std::max(e.nrdim, 0), 2);
        point.allocate(1, std::max(e.nrdim, 0));
      });
      bool allref = true;
      for (std::int32_t d = 1; d <= e.nrdim; ++d)
        allref = allref && data.atoms.cohs(e.cohs(d)).reffreq.valset;
      // Both flags are set before the early continue, so an expected peak that is skipped does not
      // keep values from an earlier call. With no dimensions allref stays true.
      e.allref = allref;
      e.refmeas = false;
      // A spectrum without measured peaks has no dimensions to search.
      if (!allref || s.npeaks < 1) continue;
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        const auto& r = data.atoms.cohs(e.cohs(d)).reffreq;
        point(d) = r.val;
        box(d, 1) = r.val - s.accdefault(d);
        box(d, 2) = r.val + s.accdefault(d);
      }
      std::int32_t k = 0;
      // The box limits the search and point is the position to which closeness is measured; k
      // stays 0 when nothing is found.
      spec_class::search_closesttree(s, box, point, k);
      if (k != 0) {
        // If two expected peaks pick the same measured peak, the later one in the loop replaces
        // the earlier in refexppeak, while refmeas is true for both.
        s.refexppeak(k) = e.id;
        e.refmeas = true;
      }
    }
  }
}

void print_exppeaks(assigndata& data, const Array<bool>& selected,
                    const std::optional<Array<Str<200>>>& names) {
  using output_class::print_outputmes;
  print_outputmes("", 3);
  // Built once for the whole listing, since it takes a pass over all cohs.
  const std::vector<int> twins = twin_table(data);
  for (std::int32_t si = 1; si <= data.nspec; ++si) {
    const auto& s = data.spec(si);
    if (names && std::none_of(names->begin(), names->end(),
                              [&](const Str<200>& n) { return n.str() == s.name.str(); }))
      continue;
    print_outputmes(s.name.str(), 3);
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(data.exps, si, first, last);
    for (std::int32_t id = first; id <= last; ++id) {
      const auto& e = data.exps.exppeaks(id);
      bool listed = false;
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        const std::int32_t atom = data.atoms.cohs(e.cohs(d)).atom;
        // The range test comes first because selected may start at any lower bound. An atom
        // outside it counts as not selected, and one selected atom in any dimension is enough to
        // list the peak.
        if (atom >= selected.lbound() && atom < selected.lbound() + selected.size() &&
            selected(atom))
          listed = true;
      }
      if (!listed || s.npeaks < 1) continue;
      std::string line = exppeak_class::get_exppeakname(e, data.atoms);
      append(line, fmt_f(e.pexist, 5, 2));
      append_info(data, e, twins, line);
      print_outputmes(line, 3);
    }
  }
}

// Prints nothing for a spectrum without measured peaks. The twin table is rebuilt on each call, so
// for many peaks print_exppeaks is the cheaper way.
void set_exppeakinfo(assigndata& data, const exppeak_class::exppeak& e) {
  if (data.spec(e.specid).npeaks < 1) return;
  std::string line;
  append_info(data, e, twin_table(data), line);
  output_class::print_outputmes(line, 3);
}

void test_newpexist(assigndata& data) {
  // Row 0 counts expected peaks without refmeas, row 1 those in state 1 whose cohs do not all
  // match, row 2 those in state 1 that match in every dimension. One peak can count in row 0 and
  // in another row. Column 0 stays empty because deciles start at 1.
  std::array<std::array<int, 11>, 3> table{};
  const std::int32_t nres = data.seq.nres;
  std::vector<double> sum(static_cast<std::size_t>(std::max(nres, 0) + 1), 0.0);
  std::vector<int> count(sum.size(), 0);
  for (auto& e : data.exps.exppeaks) {
    // A factor of 0.07 gives 0 and is raised to 1, 0.15 gives 1, 0.25 gives 2 and 1.0 gives 10.
    // Class 1 thus spans everything below 0.2.
    const int i = decile(e.pnew);
    if (!e.refmeas) ++table[0][static_cast<std::size_t>(i)];
    if (e.state == 1) {
      const bool right = exppeak_class::cohs_match(e, data.atoms) == e.nrdim;
      ++table[right ? 2 : 1][static_cast<std::size_t>(i)];
    }
    // This must follow the counting above, which still needs the old state; changed earlier, a
    // peak in state 1 would drop out of rows 1 and 2.
    if (i == 1) {
      e.active = false;
      e.state = 2;
    }
    // Peaks whose firstres lies outside 1..nres are left out of the averages but are still in the
    // table. Peaks just taken out of the search do enter the averages.
    if (e.firstres >= 1 && e.firstres <= nres) {
      ++count[static_cast<std::size_t>(e.firstres)];
      sum[static_cast<std::size_t>(e.firstres)] += e.pnew;
    }
  }
  std::ostringstream os;
  for (std::size_t i = 1; i <= 10; ++i)
    os << ' ' << fmt_i(static_cast<long long>(i), 0) << ' ' << fmt_i(table[0][i], 0) << ' ' << fmt_i(table[1][i], 0) << ' '
       << fmt_i(table[2][i], 0) << '\n';
  for (std::int32_t r = 1; r <= nres; ++r) {
    const auto k = static_cast<std::size_t>(r);
    // The divisor is at least 1, so a residue without expected peaks prints an average of 0.
    os << ' ' << fmt_i(r, 0) << ' ' << shortest(sum[k] / std::max(count[k], 1), 6) << '\n';
  }
  putraw(os.str());
}

}  // namespace quarn::eval_class
