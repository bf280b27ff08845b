// Pieces shared by the commands that select, list and edit the entries of
// the peak store and of the restraint stores ("peaks", "distances",
// "couplings", "rdc", "pcs"): the select and count actions, saving a
// selection under a name, the selection summary, list expressions evaluated over the selected entries,
// and the set action of the restraint kinds.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"
#include "support/text_utils.h"

namespace quarn {

// Parses the action's options (definition) and reads its option
// "selection" for items of the kind (3 peaks, 4 distance restraints) into
// flags(1..count); false when the error flag is set.
bool parse_selection(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind,
                     int count, Array<bool>& flags);

// The common part of the select and count actions of the entries 1..n of
// the kind: parses the options "selection" and "save" into flags, stores
// them under the name given and, where current is given (select), makes
// them the current selection(1..n). False after an error, which leaves the
// current and the saved selections as they were.
bool select_entries(Array<Str<1000>>& params, int& nparam, int kind, int n, Array<bool>* current,
                    Array<bool>& flags);

// The report of the select and count actions of the coupling, RDC and
// PCS restraints: at information level 4 and above one line a flagged
// entry 1..n, as line(e) gives it, then "<k> of <n noun(s)> selected.".
// Returns k, the number of entries flagged.
int report_selected(const Array<bool>& flags, int n, std::string_view noun,
                    const std::function<std::string(int)>& line);

// Writes text into line at the 1-based column col (the line grows as
// needed).
void put_column(std::string& line, std::size_t col, std::string_view text);

// Stores flags as the saved selection `name` of the kind (3 peaks, 4
// distance restraints). A blank name does nothing. False, with the error
// flag set, when the name is too long.
bool save_selection(std::string_view name, const Array<bool>& flags, int kind);

// The summary line r + " of " + N(groups, noun) + ", " + s + " of " +
// N(entries, "assignment") + " selected." for the entries 1..n grouped by
// the pointer array (positive on the first entry of a group).
std::string selection_summary(const Array<int>& pointer, const Array<bool>& flags, int n,
                              std::string_view noun);

// Reports the error "Illegal function " with the quoted text.
void illegal_function(std::string_view text);

// Sets field(e) of every flagged entry e = 1..n to the expression with the
// variable `name` standing for the entry's old value; reports the error
// "Illegal function" and returns false when it cannot be evaluated.
bool set_entries(std::string_view text, std::string_view name, Array<int>& field,
                 const Array<bool>& flags, int n);
bool set_entries(std::string_view text, std::string_view name, Array<double>& field,
                 const Array<bool>& flags, int n);

// One option of a set action: its name (also the variable that stands for
// an entry's old value), the first word of its message ("Value" for
// "Value of 3 coupling constants set.") and what it sets: a real or an
// integer field, or the routine special (false after an error). On a real
// field, star (when given) handles the value "*" instead.
struct SetField {
  std::string_view name;
  std::string_view word;
  Array<double>* reals = nullptr;
  Array<int>* ints = nullptr;
  bool (*special)(std::string_view text, const Array<bool>& flags) = nullptr;
  void (*star)(const Array<bool>& flags) = nullptr;
};

// The start of a set action on the entries 1..n of the kind: parses
// definition, selects by the option "selection" into flags and counts the
// selected entries into selected; "No <noun>s selected." when there are
// none. True when something is selected and no error occurred.
bool select_for_set(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind, int n,
                    std::string_view noun, Array<bool>& flags, int& selected);

// The set action of a restraint kind (selection kind `kind`, entries 1..n,
// noun for one entry): parses definition, selects by the option
// "selection" into flags, and sets every field whose option is given on
// the selected entries, in the order of fields, each followed by its
// message. "No <noun>s selected." when nothing is selected. True when the
// caller may go on with options of its own (something selected, no
// error); selected is the number of entries selected.
bool set_action(Array<Str<1000>>& params, int& nparam, std::string_view definition, int kind, int n,
                std::string_view noun, std::initializer_list<SetField> fields, Array<bool>& flags,
                int& selected);

// One real variable of a list expression and its values per entry.
struct EntryColumn {
  std::string name;
  const Array<double>* values;
};

// Evaluates the real expression for every entry 1..n whose flag is set,
// with each column's name bound to the entry's value; the results go to
// result(e) of those entries (result holds at least n entries). False
// when the expression cannot be evaluated (nothing printed).
bool eval_entries(std::string_view expression, const std::vector<EntryColumn>& columns,
                  const Array<bool>& flags, int n, Array<double>& result);

}  // namespace quarn
