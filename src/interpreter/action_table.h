// Action tables. A command with several actions lists them once, in the
// order its option "action" offers them: the table gives both that
// option's choices and the routine (with whatever else the command keeps
// per action) of each, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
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

// Runs an action that changes the given fields of the program's data one
// option after the other. When the action reports an error, every field
// gets back what it held before (run again once mended, "value=value*2
// other=..." would otherwise apply the first option a second time), and
// the message is printed when one of them had changed.
template <class Action, class... Fields>
void keep_fields_on_error(std::string_view message, Action&& action, Fields&... fields) {
  std::tuple<Fields...> kept(fields...);
  action();
  if (!haverr()) return;
  // Arrays compare by their values, texts element by element, flags as such.
  const auto same = [](const auto& now, const auto& before) {
    if constexpr (requires { now.data(); }) {
      return same_values(now, before);
    } else if constexpr (requires { now.get(1); }) {
      if (now.size() != before.size()) return false;
      for (long i = 1; i <= now.size(); ++i)
        if (now.get(i) != before.get(i)) return false;
      return true;
    } else {
      return now == before;
    }
  };
  const bool changed =
      std::apply([&](const Fields&... before) { return (... || !same(fields, before)); }, kept);
  std::tie(fields...) = std::move(kept);
  if (changed) putlin(2, message);
}

}  // namespace quarn
