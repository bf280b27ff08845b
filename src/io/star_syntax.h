// The syntax of STAR files (Self-defining Text Archive and Retrieval,
// Hall 1991; STAR 1.0 as CIF 1.1 uses it): the layer under the readers of
// NEF, NMR-STAR and mmCIF files, which ask it for blocks, frames, items,
// loops and values and give them their meaning.
//
// Syntax read:
// - "data_<name>" opens a data block, "global_" a global block;
// - "save_<name>" opens a save frame, "save_" alone closes it;
// - "_<tag> <value>" is an item; "loop_", its tags, then its values, row
//   after row, and "stop_" or the next keyword, tag or block end the loop;
// - values: a word without blanks; a word in single or double quotes, which
//   may hold blanks (a quote closes only where a blank or the end of the
//   line follows it, so 'C1'' is the word C1'); a text field, the lines
//   from one that begins with ";" to the next line that begins with ";";
// - "#" at the start of a word begins a comment to the end of the line;
// - the keywords data_, global_, save_, loop_ and stop_ in any case.
// Values are kept as written (the text without its delimiters), with the
// line they begin on and how they were written, so that "." and "?" (not
// applicable, unknown) are told from the texts '.' and '?'. A text field's
// value is the text from after its opening ";" to the end of the line
// before its closing ";", its lines joined by "\n".
//
// What breaks the syntax is an event of its own (Event::damage, with the
// line and what is wrong); the parser then goes on with the next word, so
// that the reader decides whether to stop. A reader finds the loops it
// uses, and their columns, by their tags (loop_columns, column).
//
// Deliberate deviations, chosen by the options (presets for NEF, mmCIF
// and NMR-STAR below):
// - rows_by_line (NEF): every loop row begins a line and ends at the end
//   of a line. A row's values on the lines that follow its first (a text
//   field, or a row wrapped over several lines) belong to it as long as
//   they make up its values exactly; a line whose values make up no whole
//   number of rows is a row of its own (loop_row with a count that is not
//   the number of tags), and after a damage the rest of its line is left
//   out. So a row that lost a value spoils no other row.
// - whole_line_comments (NEF): "#" begins a comment only as the first
//   character of a line that is not blank; elsewhere it is part of a word
//   (HB#).
// - loops_end_at_stop (NEF, NMR-STAR): a loop ends at "stop_" only; a tag,
//   "loop_" or "save_" among its rows is damage, and the loop goes on.
// - frames = false (mmCIF): "save_" words are damage.
// - lenient_quotes (mmCIF as programs write it): a quote without its
//   closing quote on the line begins a plain word instead of being damage.
// - implied_block (the mmCIF and NMR-STAR readers): what comes before the
//   first data block is read as if a block had begun (lists cut from an
//   entry without its "data_" line).
// The coordinate, sequence and shift-list readers read mmCIF and NMR-STAR
// rows by line as well, with a block implied (Options::by_line), so that a
// row that lost a value spoils no other row.
#pragma once

#include <deque>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::star {

// How a value was written.
enum class Quoting : unsigned char { bare, single_quote, double_quote, text_field };

struct Value {
  std::string text;  // without quotes or semicolons
  int line = 0;      // line of its first character
  Quoting quoting = Quoting::bare;

  bool bare() const { return quoting == Quoting::bare; }
  // "." written bare: not applicable (no value); '.' is the text ".".
  bool inapplicable() const { return bare() && text == "."; }
  // "?" written bare: unknown.
  bool unknown() const { return bare() && text == "?"; }
  // The text as the readers take it: an unknown value reads as one not
  // given (".").
  std::string_view given() const { return unknown() ? std::string_view(".") : std::string_view(text); }
};

struct Options {
  bool rows_by_line = false;
  bool whole_line_comments = false;
  bool loops_end_at_stop = false;
  bool frames = true;
  bool lenient_quotes = false;
  bool implied_block = false;

  static Options nef() { return {true, true, true, true, false, false}; }
  static Options mmcif() { return {false, false, false, false, true, false}; }
  static Options nmr_star() { return {false, false, true, true, false, false}; }
  // A preset as the coordinate, sequence and shift-list readers read it.
  static Options by_line(Options o) {
    o.rows_by_line = true;
    o.implied_block = true;
    return o;
  }
};

enum class Event : unsigned char {
  data_block,    // name: the block name after "data_"
  global_block,  // "global_"
  frame_start,   // name: the frame name after "save_"
  frame_end,     // "save_"; implicit: ended by a new frame or data block
  item,          // name: the tag; value
  loop_start,    // "loop_"
  loop_tag,      // name: one tag of the loop's header
  loop_row,      // values: one row (see rows_by_line for a wrong count)
  loop_end,      // stopped: by "stop_"; else by what followed the rows
  damage,        // problem: what is wrong, in words
  end            // the end of the input (the frame and loop still open stay so)
};

// What breaks the syntax.
enum class Damage : unsigned char {
  none,
  before_block,        // a word before the first data block
  stray_value,         // a value with no tag before it, outside a loop
  missing_value,       // a tag without its value
  unclosed_quote,      // a quoted word whose quote does not close on its line
  unclosed_text_field, // a text field that the input ends in
  frame_in_frame,      // a frame opened before the open one closed (this closes it)
  frame_end_outside,   // "save_" with no frame open
  frame_in_loop,       // "save_" among the rows of a loop (loops_end_at_stop)
  frame_not_allowed,   // "save_" where frames are not allowed
  loop_in_loop,        // "loop_" inside a loop (loops_end_at_stop)
  stop_outside_loop,   // "stop_" with no loop open
  tag_in_loop_rows,    // a tag among the rows of a loop (loops_end_at_stop)
  loop_without_tags    // values after "loop_" before any tag
};

struct Item {
  Event kind = Event::end;
  int line = 0;       // line the event begins on
  // The whole text of that line, as read (valid while the event is the
  // parser's).
  std::string_view text;
  std::string name;   // block or frame name, tag
  Value value;        // item value
  std::vector<Value> values;  // row values
  bool stopped = false;       // loop_end by "stop_"
  bool implicit = false;      // frame_end or loop_end implied by what followed
  Damage damage = Damage::none;
  std::string problem;        // damage: what is wrong
};

class Parser {
 public:
  explicit Parser(std::istream& in, Options options = {});

  // The next event; Event::end at the end of the input, and again after it.
  // It stays the parser's until the next call (a reader may take its values).
  Item& next();

  // Lines read so far.
  int lines_read() const { return line_no_; }
  // Inside a data block, a frame, a loop (header or rows).
  bool in_block() const { return in_block_; }
  bool in_frame() const { return in_frame_; }
  bool in_loop() const { return state_ != Loop::none; }
  // Tags of the loop of the events given, as its loop_tag events gave them
  // (the parser may have read on into the next loop).
  const std::vector<std::string>& tags() const { return given_tags_; }

 private:
  enum class Loop : unsigned char { none, header, rows };
  struct Token {
    enum class Kind : unsigned char { value, tag, keyword } kind = Kind::value;
    Value value;  // the word or value (for tags and keywords the word)
    int end_line = 0;  // line of its last character (text fields)
    Damage damage = Damage::none;  // set for an unclosed quote or text field
  };

  bool read_line();
  bool next_token(Token& t);
  void handle(Token& t);
  void emit(Item&& item);
  void emit(Event kind, int line);
  void emit_row(std::vector<Value>&& values);
  void damage(Damage d, int line, std::string problem);
  void end_pending_tag();
  void skip_rest_of_line();
  void close_loop(bool stopped, int line);
  void close_frame(int line, bool implicit);
  void row_value(Token& t);
  void flush_rows(bool all);
  std::string_view text_of(int line) const;

  std::istream& in_;
  Options opt_;
  std::deque<Item> out_;
  Item current_;

  // Lexer state: the current line (in recent_) and the position in it.
  const std::string* cur_ = nullptr;
  int line_no_ = 0;
  std::size_t pos_ = 0;
  bool have_line_ = false;
  bool eof_ = false;
  int token_line_ = 0;  // line of the word being read (0: none)
  std::deque<std::pair<int, std::string>> recent_;  // lines that events still to be given name
  std::string spare_;  // storage of a line let go

  // Structure state.
  bool in_block_ = false;
  bool in_frame_ = false;
  Loop state_ = Loop::none;
  std::vector<std::string> tags_;
  std::vector<std::string> given_tags_;  // tags of the loop of the events given
  bool pending_tag_ = false;  // a tag waits for its value
  Item tag_item_;             // that tag
  bool skip_value_ = false;   // the value of a tag left out among rows
  // Values of the rows begun: rows_by_line, one group per line (a text
  // field's lines count as one); else the values of the row begun.
  struct Group {
    std::vector<Value> values;
    int last_line = 0;
  };
  std::deque<Group> groups_;
  std::vector<Value> flat_;
};

// The column (from 1) of a tag among the tags of a loop (Parser::tags());
// 0 when the loop lacks it. Tags compare as written.
int column(const std::vector<std::string>& loop_tags, std::string_view tag);

// The columns of the items of one category that a reader uses: columns[k]
// is the column of "_<category>.<items[k]>", 0 where the loop lacks it.
// True when the loop is of the category (a tag of the loop begins
// "_<category>."); false, every column 0, when it is not.
bool loop_columns(const std::vector<std::string>& loop_tags, std::string_view category,
                  std::span<const std::string_view> items, std::span<int> columns);

}  // namespace quarn::star
