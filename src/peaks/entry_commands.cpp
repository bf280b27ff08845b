/*
 * Handlers of select, count and set actions share these steps: parse the options, turn the option
 * "selection" into a flag per entry 1..n, then report on, change or evaluate the flagged entries.
 * The flag array ties the steps together; it is filled by parse_selection, on which select_entries
 * and select_for_set both build. Failures come back as false, so a caller can stop before it
 * touches its store. set_action keeps copies of the fields it is given and puts them back when one
 * of its options fails.
 */
#include "peaks/entry_commands.h"

#include <algorithm>
#include <complex>
#include <vector>

#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "data/selectdata.h"
#include "molecule/selection.h"
#include "support/fixed_text.h"

namespace quarn {

// Options must be parsed before getsel runs, because getsel takes its text from the option
// "selection". The flags get at least one element, so that an empty store (count 0) still has an
// array to pass on.
bool parse_selection(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind,
                     int count, Array<bool>& flags) {
  quarn::params(params, nparam, definition);
  if (haverr()) return false;
  flags.allocate(1, std::max(count, 1));
  getsel("selection", kind, flags);
  return !haverr();
}

// col must be at least 1, since col - 1 is unsigned. Text already standing in these columns is
// overwritten, and a gap is filled with blanks: "ab" at column 5 of a 3-character line makes it 6
// long, with column 4 blank.
void put_column(std::string& line, std::size_t col, std::string_view text) {
  if (col - 1 + text.size() > line.size()) line.resize(col - 1 + text.size(), ' ');
  line.replace(col - 1, text.size(), text);
}

bool save_selection(std::string_view name, const Array<bool>& flags, int kind) {
  const std::string_view n = trim(name);
  if (n.empty()) return true;
  if (!selection_name_fits(n)) return false;
  savsel(n, flags, kind);
  return true;
}

// The saving comes before the copy into current, so a refused name leaves the current selection
// untouched. With current null (count) the flags are the only result.
bool select_entries(Array<Str<1000>>& params, int& nparam, int kind, int n, Array<bool>* current,
                    Array<bool>& flags) {
  if (!parse_selection(params, nparam, "selection=*= save=*=", kind, n, flags)) return false;
  if (!save_selection(getpar("save"), flags, kind)) return false;
  if (current)
    for (int e = 1; e <= n; ++e) (*current)(e) = flags(e);
  return true;
}

int report_selected(const Array<bool>& flags, int n, std::string_view noun,
                    const std::function<std::string(int)>& line) {
  const int k = count_selected(flags, n);
  // The level is tested before the loop so that line(e) is not called for text that would not be
  // shown.
  if (inflev() >= 4)
    for (int e = 1; e <= n; ++e)
      if (flags(e)) putlin(4, line(e));
  putlin(2, intp(k) + " of " + plural(n, noun) + " selected.");
  return k;
}

// counted remembers whether the running group has already been hit, so several flagged entries of
// a group add one to hit. With pointer 1 0 3 0 0, the noun "peak" and entries 2, 4 and 5 flagged,
// the line reads "2 of 2 peaks, 3 of 5 assignments selected."
std::string selection_summary(const Array<int>& pointer, const Array<bool>& flags, int n,
                              std::string_view noun) {
  int groups = 0, hit = 0, selected = 0;
  bool counted = false;
  for (int e = 1; e <= n; ++e) {
    if (pointer(e) > 0) {
      ++groups;
      counted = false;
    }
    if (!flags(e)) continue;
    ++selected;
    if (!counted) {
      ++hit;
      counted = true;
    }
  }
  return intp(hit) + " of " + plural(groups, noun) + ", " + intp(selected) + " of " +
         plural(n, "assignment") + " selected.";
}

void illegal_function(std::string_view text) { errmsg("Illegal function " + strq(text) + "."); }

bool set_entries(std::string_view text, std::string_view name, Array<int>& field,
                 const Array<bool>& flags, int n) {
  // The evaluator reports failure through err alone; illegal_function turns it into the message
  // that the user sees.
  bool err = false;
  funcim(text, name, field, flags, n, err);
  if (err) illegal_function(text);
  return !err;
}

bool set_entries(std::string_view text, std::string_view name, Array<double>& field,
                 const Array<bool>& flags, int n) {
  bool err = false;
  funcrm(text, name, field, flags, n, err);
  if (err) illegal_function(text);
  return !err;
}

// False covers two cases, an error and an empty selection; selected is 0 in both, and only the
// error flag tells them apart.
bool select_for_set(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind, int n,
                    std::string_view noun, Array<bool>& flags, int& selected) {
  selected = 0;
  if (!parse_selection(params, nparam, definition, kind, n, flags)) return false;
  selected = count_selected(flags, n);
  if (selected > 0) return true;
  putlin(2, "No " + std::string(noun) + "s selected.");
  return false;
}

bool set_action(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind, int n,
                std::string_view noun, std::initializer_list<SetField> fields, Array<bool>& flags,
                int& selected) {
  if (!select_for_set(params, nparam, definition, kind, n, noun, flags, selected)) return false;
  // An option that fails leaves the fields of the options before it as
  // they were, too (run again once mended, value=value*2 would otherwise
  // double the values a second time).
  std::vector<Array<int>> ints;
  // Copies are pushed in the order of fields, integers and reals apart. undo walks the same order
  // with its own two counters, so both loops must test the same pointers.
  std::vector<Array<double>> reals;
  for (const SetField& f : fields) {
    if (f.ints != nullptr) ints.push_back(*f.ints);
    if (f.reals != nullptr) reals.push_back(*f.reals);
  }
  int done = 0;
  // Returns false so that a failing option can leave with "return undo()". The copies are moved
  // out, which is fine because the action ends there. The message appears only if an earlier
  // option had already reported its field as set.
  auto undo = [&] {
    std::size_t i = 0, r = 0;
    for (const SetField& f : fields) {
      if (f.ints != nullptr) *f.ints = std::move(ints[i++]);
      if (f.reals != nullptr) *f.reals = std::move(reals[r++]);
    }
    if (done > 0) putlin(2, plural(selected, noun) + " left as they were.");
    return false;
  };
  for (const SetField& f : fields) {
    const std::string text(trim(getpar(f.name)));
    if (text.empty()) continue;
    if (f.special != nullptr) {
      if (!f.special(text, flags)) return undo();
    } else if (f.star != nullptr && text == "*") {
      f.star(flags);
      if (haverr()) return undo();
    } else if (f.ints != nullptr ? !set_entries(text, f.name, *f.ints, flags, n)
                                 : !set_entries(text, f.name, *f.reals, flags, n)) {
      return undo();
    }
    putlin(2, std::string(f.word) + " of " + plural(selected, noun) + " set.");
    ++done;
  }
  return true;
}

bool eval_entries(std::string_view expression, const std::vector<EntryColumn>& columns,
                  const Array<bool>& flags, int n, Array<double>& result) {
  const int m = count_selected(flags, n);
  // Nothing selected counts as success and leaves result as it is.
  if (m == 0) return true;
  const int nnames = static_cast<int>(columns.size());
  Array<std::string> names(1, std::max(nnames, 1));
  Array<int> types(1, std::max(nnames, 1));
  // The values are packed by column, m per name, so selected entry j of column k stands at (k - 1)
  // * m + j. With m = 3 the second column starts at element 4.
  Array<double> rvalues(1, std::max(nnames, 1) * m);
  for (int k = 1; k <= nnames; ++k) {
    names(k) = columns[static_cast<std::size_t>(k - 1)].name;
    types(k) = 2;
    const Array<double>& v = *columns[static_cast<std::size_t>(k - 1)].values;
    int j = 0;
    for (int e = 1; e <= n; ++e)
      if (flags(e)) rvalues((k - 1) * m + ++j) = v(e);
  }
  // All columns are real, so the integer and complex tables are one-element placeholders.
  Array<int> ivalues(1, 1);
  Array<std::complex<double>> cvalues(1, 1);
  Array<double> values(1, m);
  int error = 0;
  rmeva(expression, names, nnames, ivalues, rvalues, cvalues, types, m, m, values, error);
  if (error != 0) return false;
  // values is packed like the columns, hence the same walk over the flags to unpack it. Writing
  // starts only after a successful evaluation, so result may be one of the input columns.
  int j = 0;
  for (int e = 1; e <= n; ++e)
    if (flags(e)) result(e) = values(++j);
  return true;
}

}  // namespace quarn
