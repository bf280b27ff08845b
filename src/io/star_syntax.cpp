// The STAR syntax layer (see star_syntax.h).
#include "io/star_syntax.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "support/text_utils.h"

namespace quarn::star {

namespace {

// Blanks, tabs and the other control characters separate words.
bool blank(char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; }

// True when word begins with the keyword prefix in any case.
bool keyword(std::string_view word, std::string_view prefix) {
  if (word.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Only the word is lowered, so prefix must be given in lower case.
    if (std::tolower(static_cast<unsigned char>(word[i])) != prefix[i]) return false;
  }
  return true;
}

bool is_keyword(std::string_view word) {
  // Every keyword has its "_" as fifth or (global_) seventh character.
  if (word.size() < 5 || (word[4] != '_' && (word.size() != 7 || word[6] != '_'))) return false;
  // data_ and save_ may carry a name after the underscore, while the other three must be the whole
  // word: loop_x is an ordinary value. Because of this, handle can take the keyword left after its
  // other tests for stop_.
  return keyword(word, "data_") || keyword(word, "save_") ||
         (word.size() == 5 && (keyword(word, "loop_") || keyword(word, "stop_"))) ||
         (word.size() == 7 && keyword(word, "global_"));
}

}  // namespace

Parser::Parser(std::istream& in, Options options) : in_(in), opt_(options) {}

// ---- Lines and words ---------------------------------------------------

bool Parser::read_line() {
  // The storage of a line no longer kept is used again.
  std::string text = std::move(spare_);
  // Once the end is reached the stream is not read again. The lines already in recent_ stay there,
  // so events given at the end can still quote them.
  if (eof_ || !text_line(in_, text)) {
    eof_ = true;
    have_line_ = false;
    return false;
  }
  ++line_no_;
  pos_ = 0;
  have_line_ = true;
  // The lines that events still to be given may name: from the first value
  // of a row begun, a tag that waits for its value, or the word being read.
  int keep = std::min(line_no_, token_line_ > 0 ? token_line_ : line_no_);
  if (pending_tag_) keep = std::min(keep, tag_item_.line);
  if (!groups_.empty() && !groups_.front().values.empty()) keep = std::min(keep, groups_.front().values.front().line);
  if (!flat_.empty()) keep = std::min(keep, flat_.front().line);
  while (!recent_.empty() && recent_.front().first < keep) {
    spare_ = std::move(recent_.front().second);
    recent_.pop_front();
  }
  // The line is kept where events name it (a deque keeps its elements in
  // place).
  recent_.emplace_back(line_no_, std::move(text));
  cur_ = &recent_.back().second;
  return true;
}

// The result is a view into recent_ and holds only while that line is kept; a line already dropped
// gives an empty view. The search runs from the back because recent lines are the ones mostly
// asked for.
std::string_view Parser::text_of(int line) const {
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it) {
    if (it->first == line) return it->second;
  }
  return {};
}

void Parser::skip_rest_of_line() {
  if (have_line_ && cur_ != nullptr) pos_ = cur_->size();
}

bool Parser::next_token(Token& t) {
  // Between words no line is held for a word. Once one begins, token_line_ holds its first line,
  // so a text field over many lines keeps its opening line in recent_.
  token_line_ = 0;
  for (;;) {
    if (!have_line_ || pos_ >= (*cur_).size()) {
      if (!read_line()) return false;
    }
    token_line_ = line_no_;
    if (pos_ == 0) {
      if (opt_.whole_line_comments) {
        std::size_t i = 0;
        while (i < (*cur_).size() && blank((*cur_)[i])) ++i;
        if (i < (*cur_).size() && (*cur_)[i] == '#') {
          pos_ = (*cur_).size();
          continue;
        }
      }
      // This test comes before blanks are skipped and only at position 0, so a semicolon after a
      // blank or later in the line belongs to an ordinary word.
      if (!(*cur_).empty() && (*cur_)[0] == ';') {
        // A text field: to the next line that begins with ";".
        t = Token{};
        t.value.line = line_no_;
        t.value.quoting = Quoting::text_field;
        std::string text = (*cur_).substr(1);
        bool closed = false;
        while (read_line()) {
          if (!(*cur_).empty() && (*cur_)[0] == ';') {
            closed = true;
            // Reading goes on behind the closing semicolon. With the position at 1 the line is not
            // taken for the start of another text field, and a word after the semicolon is the
            // next token.
            pos_ = 1;
            break;
          }
          text += '\n';
          text += (*cur_);
        }
        t.value.text = std::move(text);
        // For a closed field this is the line of the closing semicolon, which row_value needs to
        // put values after it into the same group.
        t.end_line = line_no_;
        if (!closed) t.damage = Damage::unclosed_text_field;
        return true;
      }
    }
    while (pos_ < (*cur_).size() && blank((*cur_)[pos_])) ++pos_;
    if (pos_ >= (*cur_).size()) continue;
    const char c = (*cur_)[pos_];
    // The test is made only where a word begins, so a#b stays one word while the # in a #b starts
    // a comment.
    if (c == '#' && !opt_.whole_line_comments) {
      pos_ = (*cur_).size();
      continue;
    }
    t = Token{};
    t.value.line = line_no_;
    t.end_line = line_no_;
    const std::size_t n = (*cur_).size();
    // An inner quote followed by another character is part of the value: 'don't' gives don't. Two
    // quotes with nothing between them give an empty value.
    if (c == '\'' || c == '"') {
      // The quote closes where a blank or the end of the line follows it.
      std::size_t j = pos_ + 1;
      while (j < n && !((*cur_)[j] == c && (j + 1 == n || blank((*cur_)[j + 1])))) ++j;
      if (j < n) {
        t.value.text = (*cur_).substr(pos_ + 1, j - pos_ - 1);
        t.value.quoting = c == '\'' ? Quoting::single_quote : Quoting::double_quote;
        pos_ = j + 1;
        return true;
      }
      // In the lenient case control falls through, and the text up to the next blank becomes an
      // ordinary word that keeps its opening quote.
      if (!opt_.lenient_quotes) {
        t.value.text = (*cur_).substr(pos_);
        t.damage = Damage::unclosed_quote;
        pos_ = n;
        return true;
      }
    }
    std::size_t j = pos_;
    while (j < n && !blank((*cur_)[j])) ++j;
    t.value.text = (*cur_).substr(pos_, j - pos_);
    pos_ = j;
    const std::string& w = t.value.text;
    // Quoted words and text fields have returned before this point, so a quoted loop_ or a quoted
    // word with a leading underscore stays a value. The word has at least one character here, as
    // blanks were skipped.
    if (w[0] == '_') t.kind = Token::Kind::tag;
    else if (is_keyword(w)) t.kind = Token::Kind::keyword;
    return true;
  }
}

// ---- Events ------------------------------------------------------------

void Parser::emit(Item&& item) {
  // The text is looked up by item.line, so the line must be set before an item is emitted.
  item.text = text_of(item.line);
  out_.push_back(std::move(item));
}

void Parser::emit(Event kind, int line) {
  Item item;
  item.kind = kind;
  item.line = line;
  emit(std::move(item));
}

void Parser::damage(Damage d, int line, std::string problem) {
  // Rows collected so far, even an incomplete one, go out first, so that the events keep the order
  // of the input.
  flush_rows(true);
  Item item;
  item.kind = Event::damage;
  item.line = line;
  item.damage = d;
  item.problem = std::move(problem);
  emit(std::move(item));
  // What follows on the damaged line is left out with it (not the line of
  // a word that only showed an earlier line's damage).
  if (opt_.rows_by_line && line == line_no_) skip_rest_of_line();
}

void Parser::end_pending_tag() {
  if (!pending_tag_) return;
  pending_tag_ = false;
  // The event names the tag's line, not that of the word that revealed the gap. Where the two
  // differ, the rest of the current line is still read.
  damage(Damage::missing_value, tag_item_.line, "the tag " + tag_item_.name + " has no value");
}

void Parser::emit_row(std::vector<Value>&& values) {
  Item item;
  item.kind = Event::loop_row;
  // A row wrapped over several lines is named by its first one. The line must be read before the
  // values are moved away.
  item.line = values.empty() ? line_no_ : values.front().line;
  item.values = std::move(values);
  emit(std::move(item));
}

// With rows_by_line, groups_ holds the values of each line and is cut into rows by the number of
// tags. For three tags, lines of 2 and 1 values make one row, a line of 6 makes two, and a line of
// 4 is given as one row of 4. Lines of 2 and 2 never add up to 3, so the first goes out alone and
// the second is tried anew.
void Parser::flush_rows(bool all) {
  if (opt_.rows_by_line) {
    const std::size_t n = tags_.size();
    while (!groups_.empty() && n > 0) {
      std::vector<Value>& first = groups_.front().values;
      const std::size_t g = first.size();
      if (g == n) {
        // One row on its line, the common case.
        emit_row(std::move(first));
        groups_.pop_front();
        continue;
      }
      if (g > 0 && g % n == 0) {
        // Whole rows on one line.
        for (std::size_t k = 0; k < g; k += n) {
          emit_row(std::vector<Value>(std::make_move_iterator(first.begin() + static_cast<std::ptrdiff_t>(k)),
                                      std::make_move_iterator(first.begin() + static_cast<std::ptrdiff_t>(k + n))));
        }
        groups_.pop_front();
        continue;
      }
      if (g < n) {
        // A row wrapped over the lines that follow, when they make it whole.
        std::size_t total = g, k = 1;
        while (k < groups_.size() && total < n) total += groups_[k++].values.size();
        if (total == n) {
          std::vector<Value> row;
          for (std::size_t i = 0; i < k; ++i) {
            for (Value& v : groups_.front().values) row.push_back(std::move(v));
            groups_.pop_front();
          }
          emit_row(std::move(row));
          continue;
        }
        // Too few values so far may be completed by lines still to come, so the groups wait. With
        // all set nothing more will come, and the short row is given as it is.
        if (total < n && !all) return;
      }
      // A line that makes up no whole number of rows: a row of its own.
      emit_row(std::move(first));
      groups_.pop_front();
    }
    groups_.clear();
    return;
  }
  // row_value gives full rows at once, so only an incomplete row can be left here. Without all it
  // stays and goes on filling.
  if (all && !flat_.empty()) {
    emit_row(std::move(flat_));
    flat_.clear();
  }
}

void Parser::row_value(Token& t) {
  // Without rows_by_line only the count ends a row; line breaks play no part.
  if (!opt_.rows_by_line) {
    if (flat_.empty()) flat_.reserve(tags_.size());
    flat_.push_back(std::move(t.value));
    if (flat_.size() == tags_.size()) {
      emit_row(std::move(flat_));
      flat_.clear();
    }
    return;
  }
  if (groups_.empty() || t.value.line > groups_.back().last_line) {
    groups_.emplace_back();
    groups_.back().values.reserve(tags_.size());
  }
  groups_.back().values.push_back(std::move(t.value));
  groups_.back().last_line = t.end_line;
}

// The rows are flushed first so that they come before the loop_end event. tags_ stays as it is,
// since flush_rows needs its size, and the next loop_ clears it.
void Parser::close_loop(bool stopped, int line) {
  flush_rows(true);
  state_ = Loop::none;
  skip_value_ = false;
  Item item;
  item.kind = Event::loop_end;
  item.line = line;
  item.stopped = stopped;
  item.implicit = !stopped;
  emit(std::move(item));
}

// Callers close an open loop before the frame, so that loop_end comes before frame_end.
void Parser::close_frame(int line, bool implicit) {
  in_frame_ = false;
  Item item;
  item.kind = Event::frame_end;
  item.line = line;
  item.implicit = implicit;
  emit(std::move(item));
}

void Parser::handle(Token& t) {
  const int line = t.value.line;
  // Rows of the lines before are given before what this line holds.
  if (opt_.rows_by_line && !groups_.empty() && line > groups_.back().last_line) flush_rows(false);
  // A damaged value is no value: the tag before it goes with it.
  if (t.damage == Damage::unclosed_quote) {
    pending_tag_ = false;
    damage(t.damage, line, "the quote that begins " + t.value.text + " does not close on its line");
    return;
  }
  if (t.damage == Damage::unclosed_text_field) {
    pending_tag_ = false;
    damage(t.damage, line, "the text field that begins on line " + std::to_string(line) + " does not end");
    return;
  }
  const std::string& w = t.value.text;
  const bool block_word = t.kind == Token::Kind::keyword && (keyword(w, "data_") || keyword(w, "global_"));
  // What comes before the first block, read as if one had begun.
  if (!in_block_ && !block_word && opt_.implied_block) in_block_ = true;
  // Nothing can be open before the first block, so a block word here has no tag, loop or frame to
  // end, unlike the one further down.
  if (!in_block_) {
    if (block_word) {
      in_block_ = true;
      Item item;
      item.kind = keyword(w, "data_") ? Event::data_block : Event::global_block;
      item.line = line;
      if (item.kind == Event::data_block) item.name = w.substr(5);
      emit(std::move(item));
    } else {
      damage(Damage::before_block, line, "the word " + w + " comes before the first data block");
    }
    return;
  }
  if (t.kind == Token::Kind::keyword) {
    if (keyword(w, "data_") || keyword(w, "global_")) {
      // The order gives properly nested events: the loop ends before the frame around it, and both
      // before the new block starts.
      end_pending_tag();
      if (in_loop()) close_loop(false, line);
      if (in_frame_) close_frame(line, true);
      Item item;
      item.kind = keyword(w, "data_") ? Event::data_block : Event::global_block;
      item.line = line;
      if (item.kind == Event::data_block) item.name = w.substr(5);
      emit(std::move(item));
      return;
    }
    if (keyword(w, "save_")) {
      if (!opt_.frames) return damage(Damage::frame_not_allowed, line, "save frames are not allowed here");
      // With loops_end_at_stop the save_ word is only reported and the loop stays open; otherwise
      // it ends the loop without a stop_.
      if (in_loop()) {
        if (opt_.loops_end_at_stop)
          return damage(Damage::frame_in_loop, line, w + " stands among the rows of a loop");
        close_loop(false, line);
      }
      end_pending_tag();
      const std::string name = w.substr(5);
      if (name.empty()) {
        if (!in_frame_) return damage(Damage::frame_end_outside, line, "save_ ends no frame");
        close_frame(line, false);
        return;
      }
      if (in_frame_) {
        // The events come as damage, implicit end of the old frame, then start of the new one, so
        // callers never see two frames open.
        damage(Damage::frame_in_frame, line, "frame " + name + " begins before the frame open has ended");
        close_frame(line, true);
      }
      in_frame_ = true;
      Item item;
      item.kind = Event::frame_start;
      item.line = line;
      item.name = name;
      emit(std::move(item));
      return;
    }
    if (keyword(w, "loop_")) {
      if (in_loop()) {
        if (opt_.loops_end_at_stop) return damage(Damage::loop_in_loop, line, "loop_ inside a loop");
        close_loop(false, line);
      }
      end_pending_tag();
      state_ = Loop::header;
      // The old tags may go only after close_loop, because the rows it flushes are measured by
      // their number.
      tags_.clear();
      emit(Event::loop_start, line);
      return;
    }
    // stop_
    end_pending_tag();
    if (!in_loop()) return damage(Damage::stop_outside_loop, line, "stop_ ends no loop");
    close_loop(true, line);
    return;
  }
  if (t.kind == Token::Kind::tag) {
    if (state_ == Loop::header) {
      tags_.push_back(w);
      Item item;
      item.kind = Event::loop_tag;
      item.line = line;
      item.name = w;
      emit(std::move(item));
      return;
    }
    if (state_ == Loop::rows) {
      if (opt_.loops_end_at_stop) {
        // The tag and its value are left out; the loop goes on.
        damage(Damage::tag_in_loop_rows, line, "the tag " + w + " stands among the rows of a loop");
        // With rows_by_line, damage has already skipped the rest of the line and the value with
        // it. Otherwise the next value must be swallowed, or it would enter a row and shift those
        // after it.
        if (!opt_.rows_by_line) skip_value_ = true;
        return;
      }
      close_loop(false, line);
    }
    // A second tag in place of a value shows that the first one has none.
    end_pending_tag();
    pending_tag_ = true;
    tag_item_ = Item{};
    tag_item_.kind = Event::item;
    tag_item_.line = line;
    tag_item_.name = w;
    return;
  }
  // A value.
  if (pending_tag_) {
    pending_tag_ = false;
    Item item = std::move(tag_item_);
    item.value = std::move(t.value);
    emit(std::move(item));
    return;
  }
  if (state_ == Loop::header) {
    // The state stays at header, so each further value is reported as well and tags can still
    // follow.
    if (tags_.empty()) return damage(Damage::loop_without_tags, line, "values of a loop without tags");
    state_ = Loop::rows;
  }
  if (state_ == Loop::rows) {
    if (skip_value_) {
      skip_value_ = false;
      return;
    }
    row_value(t);
    return;
  }
  damage(Damage::stray_value, line, "the value " + w + " has no tag");
}

Item& Parser::next() {
  // New words are read only when the queue is empty, so the lines that queued events quote are not
  // dropped before they are given. One word can queue several events, such as loop_end, frame_end
  // and data_block.
  while (out_.empty()) {
    Token t;
    if (!next_token(t)) {
      token_line_ = 0;
      end_pending_tag();
      // A loop or frame still open gets no end event of its own here, so callers must be ready for
      // Event::end inside one.
      flush_rows(true);
      Item item;
      item.kind = Event::end;
      item.line = line_no_;
      out_.push_back(std::move(item));
      break;
    }
    handle(t);
  }
  current_ = std::move(out_.front());
  out_.pop_front();
  // These tags follow the events handed out, not the parser's own tags_, which may be ahead while
  // events wait in the queue.
  if (current_.kind == Event::loop_start) given_tags_.clear();
  if (current_.kind == Event::loop_tag) given_tags_.push_back(current_.name);
  // The end event is put back, so every later call gives it again without reading.
  if (current_.kind == Event::end && out_.empty()) out_.push_back(current_);
  return current_;
}

// Columns count from 1, and 0 means that the tag is absent. The comparison is exact, case
// included, and the first of equal tags wins.
int column(const std::vector<std::string>& loop_tags, std::string_view tag) {
  for (std::size_t i = 0; i < loop_tags.size(); ++i) {
    if (loop_tags[i] == tag) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool loop_columns(const std::vector<std::string>& loop_tags, std::string_view category,
                  std::span<const std::string_view> items, std::span<int> columns) {
  // The closing dot keeps a category from matching a longer one: _Atom. does not begin
  // _Atom_shift.Val.
  const std::string prefix = "_" + std::string(category) + ".";
  const bool of = std::any_of(loop_tags.begin(), loop_tags.end(),
                              [&](const std::string& t) { return t.starts_with(prefix); });
  // Where the loop has no tag of the category, the columns are set to 0 rather than left as they
  // were. Entries beyond the number of items are not touched.
  for (std::size_t k = 0; k < items.size() && k < columns.size(); ++k)
    columns[k] = of ? column(loop_tags, prefix + std::string(items[k])) : 0;
  return of;
}

}  // namespace quarn::star
