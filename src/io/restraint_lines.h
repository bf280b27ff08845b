// Line handling shared by the readers of angle, coupling, RDC and PCS
// restraint files: lines of up to 200 characters with control characters
// turned into blanks, "#" comments, the read error (the distance,
// coordinate and angle-file readers' as well), rejected lines, atom
// look-up, number words cut at 20 characters, and the "&" groups; the
// integer words (the distance reader's tags as well).
#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/offset_array.h"
#include "support/text_utils.h"

namespace quarn::restraint_lines {

// Cuts a restraint line to its 200 characters (a UTF-8 letter of the
// comment that straddles column 200 goes whole) when only blanks or a
// comment lie past column 200. A line whose data go on past it is kept
// whole, so that number_cut refuses it instead of reading a cut number or
// passing over the line as blank.
inline void cut_line(std::string& raw) {
  if (raw.size() > 200 && !data_beyond(raw, 200)) raw.resize(cut_length(raw, 200));
}

// Reads the next line into raw (cut by cut_line, control characters
// blanked) and counts it; false at the end of the file.
inline bool next_line(std::istream& in, std::string& raw, int& count) {
  if (!text_line(in, raw)) return false;
  ++count;
  for (char& c : raw) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  cut_line(raw);
  return true;
}

// The line without its comment (from the first "#" on).
inline std::string_view data_part(std::string_view raw) { return raw.substr(0, raw.find('#')); }

// Reads lines up to the next one with data (not blank once its comment is
// cut) and splits that data into w(1..nw), at most maxw words; false at
// the end of the file.
inline bool next_words(std::istream& in, std::string& raw, int& count, Array<Str<20>>& w, int& nw, int maxw) {
  while (next_line(in, raw, count)) {
    const std::string_view data = data_part(raw);
    if (lenstr(data) == 0) continue;
    ssplit(data, w, nw, maxw);
    return true;
  }
  return false;
}

// An integer word (peak, list, type, tensor or sample number) as the
// stores hold it; none when it does not read or lies outside their 32-bit
// range (it would be stored as another number).
inline std::optional<int> int_word(std::string_view word) {
  const auto v = list_read_i(word);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<int>(*v);
}

// "Cannot read line n:" with the line on the next line; sets the error flag.
inline void read_error(int count, std::string_view raw) {
  errmsg("Cannot read line " + intp(count) + ":@/" + strp(trimr(raw)));
}

// A restraint line that cannot be stored, reported by mode: in mode 0 an
// error followed by the read error, and true (the reading ends); in mode 1
// a warning, in mode 2 nothing, and false (the line is skipped). text()
// builds the message; it is called only when the message is printed, since
// the values it registers are consumed only by printing.
template <class Text>
bool reject(Text&& text, int mode, int count, std::string_view raw) {
  if (mode >= 2) return false;
  if (mode == 0) {
    errmsg(text());
    read_error(count, raw);
    return true;
  }
  wrnmsg(text());
  return false;
}

// The atom named by words i..i+2 (residue number, residue name, atom name);
// 0 when not found (error flag set in mode 0).
inline int atom_at(const Array<Str<20>>& w, int i, int mode) {
  const int r = iresid(w(i).str(), w(i + 1).str(), mode);
  if (haverr() || r == 0) return 0;
  return iatom(w(i + 2).str(), r, mode);
}

// A word that begins like a number.
inline bool numeric_start(std::string_view word) {
  return !word.empty() && std::string_view("0123456789+-.").find(word[0]) != std::string_view::npos;
}

// True when one of the first nw words of the data part of raw begins like a
// number and is longer than the 20 characters a word keeps, and its first
// 20 characters do not read as the same number: the cut word would stand
// for another value (1.00000000000000000000e1 would read as 1.0), so the
// line cannot be read. So is a line longer than 200 characters (cut_line
// keeps only those whose data go on past column 200).
inline bool number_cut(std::string_view raw, int nw) {
  if (raw.size() > 200) return true;
  for (const std::string_view word : whole_words(data_part(raw), nw))
    if (numeric_start(word) && number_word_cut(word)) return true;
  return false;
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

  // The trailing word of a restraint line with more than `fixed` words:
  // "&" or "AND" is dropped and joins; anything else closes an open group.
  static Action trailing(Array<Str<20>>& w, int& nw, int fixed) {
    Action action;
    if (nw <= fixed) return action;
    upcase(w(nw));
    action.active = true;
    action.ampersand = w(nw).str() == "&" || w(nw).str() == "AND";
    if (action.ampersand) --nw;
    return action;
  }
};

}  // namespace quarn::restraint_lines
