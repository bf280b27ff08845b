// Line handling shared by the readers of angle, coupling, RDC and PCS
// restraint files: lines of up to 200 characters with control characters
// turned into blanks, "#" comments, the read error, and the "&" groups.
#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "interpreter/messages.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::restraint_lines {

// Reads the next line into raw (cut to 200 characters, control characters
// blanked) and counts it; false at the end of the file.
inline bool next_line(std::istream& in, std::string& raw, int& count) {
  if (!std::getline(in, raw)) return false;
  ++count;
  if (raw.size() > 200) raw.resize(200);
  for (char& c : raw) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return true;
}

// The line without its comment (from the first "#" on).
inline std::string_view data_part(std::string_view raw) { return raw.substr(0, raw.find('#')); }

// "Cannot read line n:" with the line on the next line; sets the error flag.
inline void read_error(int count, std::string_view raw) {
  errmsg("Cannot read line " + intp(count) + ":@/" + strp(trimr(raw)));
}

// A word that begins like a number.
inline bool numeric_start(std::string_view word) {
  return !word.empty() && std::string_view("0123456789+-.").find(word[0]) != std::string_view::npos;
}

// Groups joined by a trailing "&" or "AND": on the first member the number
// of members, on the others the negative offset back to the first.
struct Groups {
  int open = 0;  // first member of the open group, 0 when none

  // What the trailing word of a line does to restraint k once it is
  // stored: join (or open) with "&", join as the last member and close
  // otherwise.
  struct Action {
    bool ampersand = false;
    bool active = false;  // the line had a trailing word to look at
  };

  // Applies the action to restraint k with the group pointers in ptr. A
  // line without a trailing word to look at ends an open group before it,
  // so that the members of a group stay consecutive.
  void apply(const Action& a, int k, Array<int>& ptr) {
    if (!a.active) {
      open = 0;
      return;
    }
    if (a.ampersand) {
      if (open == 0) {
        open = k;
      } else {
        join(k, ptr);
      }
    } else if (open != 0) {
      join(k, ptr);
      open = 0;
    }
  }

  void join(int k, Array<int>& ptr) {
    ptr(k) = open - k;
    ptr(open) += 1;
  }
};

}  // namespace quarn::restraint_lines
