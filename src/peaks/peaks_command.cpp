#include "peaks/peaks_command.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "data/spectrum_type.h"
#include "molecule/atom_selection.h"
#include "calc/descriptors.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "peaks/expected_command.h"
#include "peaks/multiple_peaks.h"
#include "peaks/peak_assignscore.h"
#include "peaks/peak_calibrate.h"
#include "peaks/peak_checks.h"
#include "peaks/peak_compare.h"
#include "peaks/peak_create.h"
#include "peaks/peak_link.h"
#include "peaks/peak_match.h"
#include "peaks/peak_normality.h"
#include "peaks/peak_offset.h"
#include "peaks/peak_overlap.h"
#include "peaks/peak_consolidate.h"
#include "peaks/peak_filter.h"
#include "peaks/peak_split.h"
#include "data/pointers.h"
#include "restraints/store_sort.h"
#include "support/fortran_format.h"
#include "support/parallel.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;

// One listing line per selected entry (information level 4).
void list_entries(const Array<bool>& flags) {
  int last = 0;
  bool any = false;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const int k = q::ndim(q::ipkl(e));
    std::string atoms(200, ' ');
    if (q::ipa(1, e) != 0) put_column(atoms, 1, adescr(q::ipa(1, e)));
    if (q::ipa(2, e) != 0) put_column(atoms, 16, adescr(q::ipa(2, e)));
    if (any && q::npk(e) == last) {
      putlin(4, strp(std::string(static_cast<std::size_t>(8 * k + 19), ' ') +
                     std::string(trimr(atoms.substr(0, 30)))));
      continue;
    }
    std::string position;
    for (int d = 1; d <= k; ++d) position += fmt_col(q::ppm(d, e), 8, 3);
    if (q::pupl(e) < 10000.0) put_column(atoms, 31, fmt_col(q::pupl(e), 8, 2));
    putlin(4, intn(q::npk(e), 6) + " " + strp(trimr(position)) + reale(q::vol(e), 11, 3) + " " +
                  strp(trimr(atoms)));
    last = q::npk(e);
    any = true;
  }
}

// Actions select and count.
void select_or_count(Params& params, int& nparam, bool make_current) {
  Array<bool> flags;
  if (!select_entries(params, nparam, 3, q::npeaks, make_current ? &q::psel : nullptr, flags)) return;
  if (inflev() >= 4) list_entries(flags);
  putlin(2, selection_summary(q::inpk, flags, q::npeaks, "peak"));
}

// True when the new peak numbers keep every peak of a list apart: the rows
// of a peak are the consecutive rows of one number, so two peaks of one
// list with the same number (one of them renumbered) would become one, and
// the rows of one peak must keep one number. Reports the first clash.
bool distinct_numbers(const Array<int>& numbers) {
  std::vector<std::array<int, 3>> peaks;  // list, number, first row
  for (int f = 1; f <= q::npeaks; ++f) {
    if (q::inpk(f) <= 0) continue;
    for (int e = f + 1; e < f + q::inpk(f); ++e)
      if (numbers(e) != numbers(f)) {
        errmsg("Peak number " + intp(numbers(e)) + " differs from " + intp(numbers(f)) +
               " within one peak of peak list " + intp(q::ipkl(f)) + ".");
        return false;
      }
    peaks.push_back({q::ipkl(f), numbers(f), f});
  }
  std::sort(peaks.begin(), peaks.end());
  for (std::size_t i = 1; i < peaks.size(); ++i) {
    const auto &a = peaks[i - 1], &b = peaks[i];
    if (a[0] != b[0] || a[1] != b[1]) continue;
    if (numbers(a[2]) == q::npk(a[2]) && numbers(b[2]) == q::npk(b[2])) continue;  // not renumbered
    errmsg("Peak number " + intp(b[1]) + " given to two peaks of peak list " + intp(b[0]) + ".");
    return false;
  }
  return true;
}

// Action set, its fields in the order of the options.
void set_fields(Params& params, int& nparam) {
  Array<bool> flags;
  int n = 0;
  if (!select_for_set(params, nparam,
                      "selection=*= volume=*= upl=*= number=*= color=*= ppm1=*= ppm2=*= ppm3=*= "
                      "ppm4=*= atom1=*= atom2=*= atom3=*= atom4=*= quality=*= integration=*= ",
                      3, q::npeaks, "peak", flags, n))
    return;
  const int np = q::npeaks;
  auto given = [](std::string_view name) { return std::string(trim(getpar(name))); };

  if (const std::string text = given("volume"); !text.empty()) {
    // The NMRView intensity of every entry comes from its own record.
    Array<double> intensity(1, np);
    for (int e = 1; e <= np; ++e) intensity(e) = q::nvpeak(e).intval;
    if (!eval_entries(text, {{"volume", &q::vol}, {"intensity", &intensity}, {"upl", &q::pupl}},
                      flags, np, q::vol)) {
      illegal_function(text);
      return;
    }
    putlin(2, "Volume of " + plural(n, "peak") + " set.");
  }
  if (const std::string text = given("upl"); !text.empty()) {
    if (!set_entries(text, "upl", q::pupl, flags, np)) return;
    putlin(2, "Upper limit of " + plural(n, "peak") + " set.");
  }
  if (const std::string text = given("number"); !text.empty()) {
    Array<int> numbers(1, std::max(np, 1));
    for (int e = 1; e <= np; ++e) numbers(e) = q::npk(e);
    if (!set_entries(text, "number", numbers, flags, np) || !distinct_numbers(numbers)) return;
    for (int e = 1; e <= np; ++e) q::npk(e) = numbers(e);
    putlin(2, "Peak number of " + plural(n, "peak") + " set.");
  }
  if (const std::string text = given("color"); !text.empty()) {
    if (!set_entries(text, "color", q::icolor, flags, np)) return;
    putlin(2, "Color code of " + plural(n, "peak") + " set.");
  }
  if (const std::string text = given("quality"); !text.empty()) {
    if (!set_entries(text, "quality", q::qf, flags, np)) return;
    putlin(2, "Quality factor of " + plural(n, "peak") + " set.");
  }
  for (int d = 1; d <= 4; ++d) {
    const std::string text = given("ppm" + std::to_string(d));
    if (text.empty()) continue;
    // The positions of list column d, gathered from their stored dimensions.
    Array<bool> hit(1, np);
    Array<double> values(1, np);
    int m = 0;
    for (int e = 1; e <= np; ++e) {
      const int l = q::ipkl(e);
      hit(e) = flags(e) && q::ndim(l) >= d;
      if (!hit(e)) continue;
      ++m;
      values(e) = q::ppm(q::iperm(d, l), e);
    }
    bool err = false;
    funcrm(text, "ppm" + std::to_string(d), values, hit, np, err);
    if (err) {
      illegal_function(text);
      return;
    }
    for (int e = 1; e <= np; ++e)
      if (hit(e)) q::ppm(q::iperm(d, q::ipkl(e)), e) = values(e);
    putlin(2, "Dimension " + intp(d) + " chemical shift of " + plural(m, "peak") + " set.");
  }
  for (int d = 1; d <= 4; ++d) {
    const std::string text = given("atom" + std::to_string(d));
    if (text.empty()) continue;
    Array<bool> atoms(1, std::max(q::na, 1));
    bool error = false;
    select(text, atoms, 1, error);
    if (error) {
      illegal_function(text);
      return;
    }
    int a = 0, count = 0;
    for (int k = 1; k <= q::na; ++k) {
      if (!atoms(k)) continue;
      if (a == 0) a = k;
      ++count;
    }
    if (count > 1) wrnmsg("Ambiguous atom selection, using " + strn(adescr(a), -14) + ".");
    int m = 0;
    for (int e = 1; e <= np; ++e) {
      const int l = q::ipkl(e);
      if (!flags(e) || q::ndim(l) < d) continue;
      q::ipa(q::iperm(d, l), e) = a;
      ++m;
    }
    putlin(2, "Dimension " + intp(d) + " assignment of " + plural(m, "peak") + " set.");
  }
  if (const std::string text = given("integration"); !text.empty()) {
    for (int e = 1; e <= np; ++e)
      if (flags(e)) q::intmod(e) = text.substr(0, 1);
    putlin(2, "Integration mode of " + plural(n, "peak") + " set.");
  }
}

// Action set. An option that fails (an expression that does not evaluate,
// a peak number given twice) leaves the fields of the options before it as
// they were, too: run again once mended, "volume=volume*2 upl=..." would
// otherwise double the volumes a second time.
void set(Params& params, int& nparam) {
  keep_fields_on_error(
      "Peaks left as they were.", [&] { set_fields(params, nparam); }, q::vol, q::pupl, q::npk, q::icolor, q::qf,
      q::ppm, q::ipa, q::intmod);
}

// Action delete: selected entries are dropped one by one.
void remove(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 3, q::npeaks, flags)) return;
  const int n = q::npeaks;
  int kept = 0;
  for (int e = 1; e <= n; ++e)
    if (!flags(e)) coppik(e, ++kept);
  alopik(kept, 0);
  putlin(2, plural(n - kept, "peak") + " deleted.");
  q::npeaks = kept;
  pikpoi();
  pikvol();
}

// True when every dimension of the entry's list has an atom.
bool fully_assigned(int e) {
  const int k = q::ndim(q::ipkl(e));
  for (int d = 1; d <= k; ++d)
    if (q::ipa(d, e) < 1) return false;
  return k >= 1;
}

// The free-format line of an equivalent pair of peaks.
void write_equivalent(int a, int b) { putraw(" EQUIV " + fmt_i(a, 12) + fmt_i(b, 12) + "\n"); }

// Action unique.
void unique(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= mode=average|maximal=average", 3, q::npeaks,
                       flags))
    return;
  const bool average = getpar("mode").rfind("average", 0) == 0;
  const int n = q::npeaks;
  // The later peaks w that pikeq finds equal to v are the later members of
  // v's class of equal selected peaks.
  const std::vector<std::vector<int>> classes = pik_classes(flags);
  std::vector<int> class_of(static_cast<std::size_t>(std::max(n, 0)) + 1, -1);
  for (std::size_t c = 0; c < classes.size(); ++c)
    for (const int e : classes[c]) class_of[static_cast<std::size_t>(e)] = static_cast<int>(c);
  // Removed peaks are marked here, not by their peak numbers, so that a
  // peak numbered -1 stays; their lines show a removed peak's number as -1.
  Array<bool> marked(1, std::max(n, 1));
  marked.fill(false);
  auto number = [&marked](int e) { return marked(e) ? -1 : q::npk(e); };
  for (int v = 1; v < n; ++v) {
    // A peak already removed as the copy of an earlier one has its later
    // copies removed with it (they are that peak's copies too): going over
    // them again took time of order n^2 in a list of n equal peaks and
    // wrote a line "EQUIV -1 -1" for each pair.
    if (marked(v)) continue;
    if (!flags(v) || q::inpk(v) < 1 || !fully_assigned(v)) continue;
    int m = q::vol(v) > 0.0 ? 1 : 0;
    const int c = class_of[static_cast<std::size_t>(v)];
    if (c < 0) continue;
    const std::vector<int>& members = classes[static_cast<std::size_t>(c)];
    for (auto it = std::upper_bound(members.begin(), members.end(), v); it != members.end(); ++it) {
      const int w = *it;
      write_equivalent(number(v), number(w));
      marked(w) = true;
      if (average) {
        // Only positive volumes are averaged: a first peak of no positive
        // volume (a negative one from a spectrum of the other sign) takes
        // the first positive volume instead of adding it to its own.
        if (q::vol(w) > 0.0) {
          q::vol(v) = m == 0 ? q::vol(w) : q::vol(v) + q::vol(w);
          ++m;
        }
      } else {
        q::vol(v) = std::max(q::vol(v), q::vol(w));
      }
    }
    if (average && m >= 2) q::vol(v) /= m;
  }
  std::fflush(stdout);
  const int d = drop_marked_peaks(marked);
  putlin(2, plural(d, "duplicate peak") + " eliminated.");
}

// Action unassign.
void unassign(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= dimension=@i=0", 3, q::npeaks, flags)) return;
  const int k = iparam("dimension");
  const int n = q::npeaks;
  int c = 0;
  for (int e = 1; e <= n; ++e) {
    if (!flags(e)) continue;
    ++c;
    if (k == 0) {
      for (int d = 1; d <= 8; ++d) q::ipa(d, e) = 0;
    } else if (k >= 1 && k <= 8) {
      q::ipa(k, e) = 0;
    }
  }
  int kept = 0;
  for (int e = 1; e <= n; ++e) {
    bool keep = q::inpk(e) > 0;
    for (int d = 1; d <= 8 && !keep; ++d) keep = q::ipa(d, e) > 0;
    if (keep) coppik(e, ++kept);
  }
  q::npeaks = kept;
  pikpoi();
  alopik(kept, 0);
  putlin(2, "Assignment of " + plural(c, "peak") + " deleted.");
}

// Action renumber.
void renumber(Params& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= start=@i=1");
  if (haverr()) return;
  int number = iparam("start");
  Array<bool> flags(1, std::max(q::npeaks, 1));
  getsel("selection", 3, flags);
  if (haverr()) return;
  // A new number that an entry left alone holds in the same list would
  // join the two peaks at the next rebuild of the pointers: refused, with
  // nothing changed.
  std::vector<std::pair<int, int>> kept;  // list, number
  for (int e = 1; e <= q::npeaks; ++e)
    if (!flags(e)) kept.emplace_back(q::ipkl(e), q::npk(e));
  std::sort(kept.begin(), kept.end());
  // The last new number must be a peak number too (it would wrap round
  // to a negative one).
  long long count = 0;
  for (int e = 1; e <= q::npeaks; ++e) count += flags(e) ? 1 : 0;
  if (count > 0 && number + count - 1 > std::numeric_limits<int>::max()) {
    errmsg("Peak numbers from " + intp(number) + " for " + plural(static_cast<int>(count), "peak") +
           " go beyond the largest peak number " + intp(std::numeric_limits<int>::max()) + ".");
    return;
  }
  // Counted wide: the step past the largest number, after the last peak,
  // must not overflow.
  long long next = number;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!flags(e)) continue;
    const std::pair<int, int> key(q::ipkl(e), static_cast<int>(next++));
    if (std::binary_search(kept.begin(), kept.end(), key)) {
      errmsg("Peak number " + intp(key.second) + " given to two peaks of peak list " + intp(key.first) + ".");
      return;
    }
  }
  next = number;
  for (int e = 1; e <= q::npeaks; ++e)
    if (flags(e)) q::npk(e) = static_cast<int>(next++);
  // An entry with a number of its own is a peak of its own: the peaks
  // counted, listed and written are those that a list read back holds.
  pikpoi();
  pikvol();
  putlin(2, plural(static_cast<int>(count), "peak") + " renumbered.");
}

// The peak selection of a checking action, with the action's further
// options; false after an error.
bool checked_peaks(Params& params, int& nparam, std::string_view options, Array<bool>& flags) {
  return parse_selection(params, nparam, "selection=*= " + std::string(options), 3, q::npeaks, flags);
}

// Action fit.
void fit(Params& params, int& nparam) {
  Array<bool> flags;
  if (!checked_peaks(params, nparam, "apply=@ii=0..0", flags)) return;
  int low = 0, high = 0;
  irange("apply", low, high);
  pikfit(flags, low, high);
}

// Action deviations.
void deviations(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "", flags)) pikdev(flags);
}

// Action align.
void align(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "", flags)) pikali(flags);
}

// Action protonize.
void protonize(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "", flags)) pikpro(flags);
}

// Action distance.
void distance(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "", flags)) pikdis(flags);
}

// Action backcal.
void backcal(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "exponent=@r=6.0", flags)) pikbac(flags, rparam("exponent"));
}

// Action purge.
void purge(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "window=*=star maxpeaks=@i=25", flags))
    pikpur(flags, getpar("window"), iparam("maxpeaks"));
}

// Action sort.
void sort(Params& params, int& nparam) {
  quarn::params(params, nparam,
                "key=atoms|shifts|volumes|absvolumes=atoms order=@i=0 assignments peaks");
  if (haverr()) return;
  const bool a = option("assignments"), p = option("peaks");
  const int mode = a == p ? 1 : p ? 2 : 3;
  const std::string key(trim(getpar("key")));
  const int k = key == "shifts" ? 2 : key == "volumes" ? 3 : key == "absvolumes" ? 4 : 1;
  piksrt(mode, k, iparam("order"));
  if (haverr()) return;
  putlin(2, "Peaks sorted.");
}

// Action multiple.
void multiple(Params& params, int& nparam) {
  quarn::params(params, nparam, "multiplicity=@ii=1.. color");
  if (haverr()) return;
  int low = 0, high = 0;
  irange("multiplicity", low, high);
  peakmul(low, high, option("color"));
}

// Action calibrate.
void calibrate(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "weight=@r=1.0 append simple", flags))
    pikcal(rparam("weight"), option("append"), option("simple"), flags);
}

// Action simplecal.
void simplecal(Params& params, int& nparam) {
  Array<bool> flags;
  if (checked_peaks(params, nparam, "dref=0.0<@r=3.8 constant=@r=-1.0 exponent=1.0<=@r<=20.0=6.0", flags))
    simcal(rparam("dref"), rparam("constant"), rparam("exponent"), flags);
}

// Action create.
void create(Params& params, int& nparam) {
  quarn::params(params, nparam,
                "distance=@rr=0.0..4.0 structures=0<@i=1 format=*= fromupl additional");
  if (haverr()) return;
  double dmin = 0.0, dmax = 0.0;
  rrange("distance", dmin, dmax);
  if (dmin == dmax) dmin = 0.0;
  std::string format(trim(getpar("format")));
  if (format.empty()) format = "NOESY H1 H2";
  int spectrum = 0;
  std::array<int, 8> el{}, perm{};
  pikspc(format, spectrum, el, perm);
  if (haverr() || spectrum < 1) return;
  int created = 0;
  if (option("fromupl"))
    uplpik(spectrum, el, perm, option("additional"), created);
  else
    makpik(dmin, dmax, iparam("structures"), spectrum, el, perm, option("additional"), created);
  if (!haverr()) putlin(2, intp(created) + " peaks created.");
}

}  // namespace

void peaks(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"select", [](Params& p, int& n) { select_or_count(p, n, true); }},
      {"count", [](Params& p, int& n) { select_or_count(p, n, false); }},
      {"set", set},
      {"delete", remove},
      {"link", link_action},
      {"unique", unique},
      {"deviations", deviations},
      {"create", create},
      {"unassign", unassign},
      {"calibrate", calibrate},
      {"simplecal", simplecal},
      {"distance", distance},
      {"filter", peak_filter_action},
      {"purge", purge},
      {"fit", fit},
      {"split", peak_split_action},
      {"backcal", backcal},
      {"expected", expected_action},
      {"expcopy", expcopy_action},
      {"expinquire", expinquire_action},
      {"overlap", overlap::overlap_action},
      {"protonize", protonize},
      {"align", align},
      {"match", peakmatch::pmatch},
      {"offset", peakmatch::offset_action},
      {"consolidate", peak_consolidate_action},
      {"multiple", multiple},
      {"compare", compare_action},
      {"renumber", renumber},
      {"colassign", colassign_action},
      {"sort", sort},
      {"normality", normality_action},
      {"assignscore", assignscore_action},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=select **", params, nparam, "peaks ", action))
    (*run)(params, nparam);
}

void peaks(Array<Str<200>>& params, int& nparam) {
  Params full(1, std::max<long>(params.size(), 1));
  for (int i = 1; i <= params.size(); ++i) full(i) = params(i).str();
  int n = nparam;
  peaks(full, n);
}

}  // namespace quarn
