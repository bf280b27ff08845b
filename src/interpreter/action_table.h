// Action tables. A command with several actions lists them once, in the
// order its option "action" offers them: the table gives both that
// option's choices and the routine (with whatever else the command keeps
// per action) of each, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

template <class Run>
struct CommandAction {
  std::string_view name;
  Run run;
};

// "action=" and the table's names joined by "|", then tail (such as
// "=select **": a default and further items).
template <class Run, std::size_t N>
std::string action_definition(const CommandAction<Run> (&actions)[N], std::string_view tail) {
  std::string d = "action=";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) d += '|';
    d += actions[i].name;
  }
  d += tail;
  return d;
}

// The routine of a row whose entry is the routine itself.
struct RowRoutine {
  template <class Run>
  constexpr Run operator()(const Run& run) const {
    return run;
  }
};

// Whether every row of the table has a routine of its own, so that no
// routine asks again which action it runs: no two rows share one. routine
// gives what identifies a row's routine (for a row that keeps more than its
// routine, the routine's member; a pair of them where a row has either);
// a row without a routine (its value-initialised form) does nothing and
// shares nothing. Each command checks its table at compile time:
// static_assert(own_routines(actions)).
template <class Run, std::size_t N, class Routine = RowRoutine>
constexpr bool own_routines(const CommandAction<Run> (&actions)[N], Routine routine = {}) {
  using Id = decltype(routine(actions[0].run));
#ifdef QUARN_SANITIZE
  // UBSan's null checks make GCC take no address of a function for a
  // constant; the other builds check the tables at compile time.
  if (std::is_constant_evaluated()) return true;
#endif
  for (std::size_t i = 0; i < N; ++i) {
    if (routine(actions[i].run) == Id{}) continue;
    for (std::size_t j = i + 1; j < N; ++j)
      if (routine(actions[i].run) == routine(actions[j].run)) return false;
  }
  return true;
}

// What the table keeps for the action of that name; nullptr when it has
// none.
template <class Run, std::size_t N>
const Run* find_action(const CommandAction<Run> (&actions)[N], std::string_view name) {
  for (const CommandAction<Run>& a : actions)
    if (a.name == name) return &a.run;
  return nullptr;
}

// The first parse of a command with an action table: its parameters
// against the table's action option followed by tail. The action's name
// goes to action and, after prefix, names the command for the option
// lookups of the action (setcmd; none without a prefix). The table's
// entry of the action; nullptr after an error.
template <class Run, std::size_t N, std::size_t L>
const Run* parse_action(const CommandAction<Run> (&actions)[N], std::string_view tail, Array<Str<L>>& values,
                        int& n, const char* prefix, std::string& action) {
  params(values, n, action_definition(actions, tail));
  if (haverr()) return nullptr;
  action = std::string(trimr(getpar("action")));
  if (prefix != nullptr) setcmd(prefix + action);
  return find_action(actions, action);
}

}  // namespace quarn
