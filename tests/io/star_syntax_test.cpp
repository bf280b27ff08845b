// The STAR syntax layer: words and their quoting, text fields, blocks,
// frames, loops and rows, line numbers, damage, and the deviations that
// NEF, mmCIF and NMR-STAR choose.
#include "io/star_syntax.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::star {
namespace {

// The events of a text as one line each: kind, line and content.
std::vector<std::string> events(const std::string& text, Options options) {
  std::istringstream in(text);
  Parser p(in, options);
  std::vector<std::string> out;
  for (;;) {
    const Item& e = p.next();
    std::string s = std::to_string(e.line) + " ";
    switch (e.kind) {
      case Event::data_block: s += "data " + e.name; break;
      case Event::global_block: s += "global"; break;
      case Event::frame_start: s += "frame " + e.name; break;
      case Event::frame_end: s += e.implicit ? "end-frame implied" : "end-frame"; break;
      case Event::item: s += "item " + e.name + " = [" + e.value.text + "]"; break;
      case Event::loop_start: s += "loop"; break;
      case Event::loop_tag: s += "tag " + e.name; break;
      case Event::loop_row:
        s += "row";
        for (const Value& v : e.values) s += " [" + v.text + "]";
        break;
      case Event::loop_end: s += e.stopped ? "stop" : "end-loop implied"; break;
      case Event::damage: s += "damage " + e.problem; break;
      case Event::end: s += "end"; break;
    }
    out.push_back(s);
    if (e.kind == Event::end) break;
  }
  return out;
}

// The values of the one item of "data_x _t <value>".
Value item_value(const std::string& value, Options options = Options::nmr_star()) {
  std::istringstream in("data_x\n_t " + value + "\n");
  Parser p(in, options);
  for (;;) {
    const Item& e = p.next();
    if (e.kind == Event::item) return e.value;
    if (e.kind == Event::end) return {};
  }
}

TEST(StarSyntax, WordsAndTheirQuoting) {
  struct Case {
    const char* written;
    const char* text;
    Quoting quoting;
  };
  const Case cases[] = {
      {"HB2", "HB2", Quoting::bare},
      {"'HB2'", "HB2", Quoting::single_quote},
      {"\"HB2\"", "HB2", Quoting::double_quote},
      // A quote closes only where a blank or the end of the line follows.
      {"'13C NOESY-HSQC'", "13C NOESY-HSQC", Quoting::single_quote},
      {"'H5''", "H5'", Quoting::single_quote},
      {"\"it's\"", "it's", Quoting::double_quote},
      {"'a'b'", "a'b", Quoting::single_quote},
      // Quotes inside a word and "#" inside a word are part of it.
      {"H5''", "H5''", Quoting::bare},
      {"HB#", "HB#", Quoting::bare},
      {"'#1'", "#1", Quoting::single_quote},
      {"''", "", Quoting::single_quote},
      {".", ".", Quoting::bare},
      {"'.'", ".", Quoting::single_quote},
      {"?", "?", Quoting::bare},
  };
  for (const Case& c : cases) {
    const Value v = item_value(c.written);
    EXPECT_EQ(v.text, c.text) << c.written;
    EXPECT_EQ(v.quoting, c.quoting) << c.written;
    EXPECT_EQ(v.line, 2) << c.written;
  }
  // Not applicable and unknown only when written bare.
  EXPECT_TRUE(item_value(".").inapplicable());
  EXPECT_FALSE(item_value("'.'").inapplicable());
  EXPECT_TRUE(item_value("?").unknown());
  EXPECT_FALSE(item_value("\"?\"").unknown());
  // As the readers take them: unknown as not given, a quoted ? as its text.
  EXPECT_EQ(item_value("?").given(), ".");
  EXPECT_EQ(item_value("'?'").given(), "?");
  EXPECT_EQ(item_value(".").given(), ".");
  EXPECT_EQ(item_value("?x").given(), "?x");
}

TEST(StarSyntax, TextFieldsKeepTheirLines) {
  const std::vector<std::string> got = events(
      "data_x\n"
      "_a.script\n"
      ";first line\n"
      "  indented; _not_a_tag loop_\n"
      "# not a comment\n"
      ";\n"
      "_a.next v\n"
      "_a.empty\n"
      ";\n"
      ";\n",
      Options::nmr_star());
  const std::vector<std::string> want = {
      "1 data x",
      "2 item _a.script = [first line\n  indented; _not_a_tag loop_\n# not a comment]",
      "7 item _a.next = [v]",
      "8 item _a.empty = []",
      "10 end",
  };
  EXPECT_EQ(got, want);
  // The value's line is the line of its opening ";", and it is a text field.
  std::istringstream in("data_x\n_a.t\n;\nx\n;\n");
  Parser p(in);
  p.next();
  const Item& e = p.next();
  EXPECT_EQ(e.kind, Event::item);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.value.line, 3);
  EXPECT_EQ(e.value.quoting, Quoting::text_field);
  EXPECT_EQ(e.value.text, "\nx");
}

TEST(StarSyntax, BlocksFramesAndLoops) {
  const std::vector<std::string> got = events(
      "# a comment before the block\n"
      "data_nef\n"
      "save_frame_1\n"
      "   _f.sf_category  f   # comment\n"
      "   loop_\n"
      "      _l.a\n"
      "      _l.b\n"
      "\n"
      "      1 'two words'\n"
      "      2\n"
      ";text\n"
      "field\n"
      ";\n"
      "   stop_\n"
      "save_\n"
      "LOOP_ _m.x 1 2 STOP_\n",
      Options::nmr_star());
  const std::vector<std::string> want = {
      "2 data nef",
      "3 frame frame_1",
      "4 item _f.sf_category = [f]",
      "5 loop",
      "6 tag _l.a",
      "7 tag _l.b",
      "9 row [1] [two words]",
      "10 row [2] [text\nfield]",
      "14 stop",
      "15 end-frame",
      "16 loop",
      "16 tag _m.x",
      "16 row [1]",
      "16 row [2]",
      "16 stop",
      "16 end",
  };
  EXPECT_EQ(got, want);
}

// CIF ends a loop at the next tag or keyword; STAR files with "stop_"
// (NEF, NMR-STAR) end it there alone.
TEST(StarSyntax, WhereLoopsEnd) {
  const std::string text =
      "data_x\n"
      "loop_ _a.x _a.y\n"
      "1 2\n"
      "3 4\n"
      "_b.z 5\n"
      "loop_ _c.x 6\n";
  const std::vector<std::string> cif = events(text, Options::mmcif());
  const std::vector<std::string> cif_want = {
      "1 data x",    "2 loop",      "2 tag _a.x",           "2 tag _a.y",  "3 row [1] [2]",
      "4 row [3] [4]", "5 end-loop implied", "5 item _b.z = [5]", "6 loop", "6 tag _c.x",
      "6 row [6]",   "6 end",
  };
  EXPECT_EQ(cif, cif_want);
  const std::vector<std::string> star = events(text, Options::nmr_star());
  const std::vector<std::string> star_want = {
      "1 data x", "2 loop", "2 tag _a.x", "2 tag _a.y", "3 row [1] [2]", "4 row [3] [4]",
      // A tag among the rows is left out with its value; the loop goes on.
      "5 damage the tag _b.z stands among the rows of a loop",
      "6 damage loop_ inside a loop",
      "6 damage the tag _c.x stands among the rows of a loop",
      "6 end",
  };
  EXPECT_EQ(star, star_want);
}

// NEF: rows by line, whole-line comments.
TEST(StarSyntax, NefRowsByLine) {
  const std::vector<std::string> got = events(
      "data_x\n"
      "save_f\n"
      "  loop_\n"
      "    _l.a\n"
      "    _l.b\n"
      "    _l.c\n"
      "    1 2 3\n"
      "    4 5\n"        // a row that lost a value: a row of its own
      "    6 7 8\n"
      "    9\n"          // a row wrapped over two lines
      "    10 11\n"
      "    12 13 14 15 16 17\n"  // two rows on one line
      "    18 HB# 19 # not a comment\n"
      "  # a comment\n"
      "    20 ;x 21\n"
      "  stop_\n"
      "save_\n",
      Options::nef());
  const std::vector<std::string> want = {
      "1 data x",       "2 frame f",          "3 loop",
      "4 tag _l.a",     "5 tag _l.b",         "6 tag _l.c",
      "7 row [1] [2] [3]",
      "8 row [4] [5]",
      "9 row [6] [7] [8]",
      "10 row [9] [10] [11]",
      "12 row [12] [13] [14]", "12 row [15] [16] [17]",
      "13 row [18] [HB#] [19] [#] [not] [a] [comment]",
      "15 row [20] [;x] [21]",
      "16 stop",        "17 end-frame",       "17 end",
  };
  EXPECT_EQ(got, want);
}

TEST(StarSyntax, DamageIsReportedAndReadingGoesOn) {
  struct Case {
    const char* text;
    Damage damage;
    int line;
  };
  const Case cases[] = {
      {"stray\ndata_x\n", Damage::before_block, 1},
      {"data_x\n_a.b 'open\n", Damage::unclosed_quote, 2},
      {"data_x\n_a.b\n;never closed\n", Damage::unclosed_text_field, 3},
      {"data_x\nvalue\n", Damage::stray_value, 2},
      {"data_x\n_a.b\n_a.c 1\n", Damage::missing_value, 2},
      {"data_x\nsave_a\nsave_b\nsave_\n", Damage::frame_in_frame, 3},
      {"data_x\nsave_\n", Damage::frame_end_outside, 2},
      {"data_x\nsave_a\nloop_ _l.a 1\nsave_\n", Damage::frame_in_loop, 4},
      {"data_x\nloop_ _l.a 1\nloop_\n", Damage::loop_in_loop, 3},
      {"data_x\nstop_\n", Damage::stop_outside_loop, 2},
      {"data_x\nloop_ _l.a 1\n_x.y 2\nstop_\n", Damage::tag_in_loop_rows, 3},
      {"data_x\nloop_\n1 2\nstop_\n", Damage::loop_without_tags, 3},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    Parser p(in, Options::nef());
    int found = 0;
    for (;;) {
      const Item& e = p.next();
      if (e.kind == Event::end) break;
      if (e.kind != Event::damage) continue;
      ++found;
      EXPECT_EQ(e.damage, c.damage) << c.text << e.problem;
      EXPECT_EQ(e.line, c.line) << c.text;
      EXPECT_FALSE(e.problem.empty());
      EXPECT_FALSE(e.text.empty()) << c.text;  // the line, for the reader's message
    }
    EXPECT_EQ(found, 1) << c.text;
  }
  // mmCIF has no frames; an unclosed quote there begins a word.
  EXPECT_EQ(events("data_x\nsave_a\n", Options::mmcif())[1], "2 damage save frames are not allowed here");
  EXPECT_EQ(item_value("'C1", Options::mmcif()).text, "'C1");
}

// mmCIF rows as the coordinate and sequence readers read them (rows by
// line): quotes are removed where a blank or the end of the line follows
// the closing one.
TEST(StarSyntax, MmcifRowValues) {
  const auto row = [](const std::string& line, int ntags) {
    std::string text = "loop_\n";
    for (int k = 1; k <= ntags; ++k) text += "_a.t" + std::to_string(k) + "\n";
    std::istringstream in(text + line + "\n");
    Parser p(in, Options::by_line(Options::mmcif()));
    std::vector<std::string> got;
    for (;;) {
      const Item& e = p.next();
      if (e.kind == Event::end) break;
      if (e.kind == Event::loop_row)
        for (const Value& v : e.values) got.push_back(v.text);
    }
    return got;
  };
  EXPECT_EQ(row("ATOM 1 C \"C1'\" . DA", 6), (std::vector<std::string>{"ATOM", "1", "C", "C1'", ".", "DA"}));
  EXPECT_EQ(row("  'O5''  x'y  \"a b\" 'it''s' end", 5),
            (std::vector<std::string>{"O5'", "x'y", "a b", "it''s", "end"}));
  // A quote inside a word is no delimiter (no doubling rule in CIF); an
  // unclosed quote is an ordinary word.
  EXPECT_EQ(row("'open word", 2), (std::vector<std::string>{"'open", "word"}));
}

// Without its "data_" line a file is read as if a block had begun
// (implied_block); otherwise the words before the first block are damage.
TEST(StarSyntax, ImpliedBlock) {
  const std::string text = "save_f\n_f.a 1\nsave_\n";
  Options o = Options::nmr_star();
  o.implied_block = true;
  EXPECT_EQ(events(text, o), (std::vector<std::string>{"1 frame f", "2 item _f.a = [1]", "3 end-frame", "3 end"}));
  EXPECT_EQ(events(text, Options::nmr_star())[0], "1 damage the word save_f comes before the first data block");
  // A data block still opens where it is.
  EXPECT_EQ(events("data_x\n_a.b 1\n", o)[0], "1 data x");
}

// The columns a reader takes from a loop's tags: by category and item,
// wherever they stand; a loop of another category gives none.
TEST(StarSyntax, LoopColumns) {
  const std::vector<std::string> site = {"_atom_site.group_PDB", "_atom_site.id", "_atom_site.Cartn_x",
                                         "_atom_site.label_seq_id"};
  const std::vector<std::string> other = {"_atom_site_anisotrop.id", "_atom_site_anisotrop.Cartn_x"};
  constexpr std::string_view items[] = {"label_seq_id", "Cartn_x", "Cartn_y", "group_PDB"};
  struct Case {
    const std::vector<std::string>* tags;
    const char* category;
    bool of;
    std::array<int, 4> columns;
  };
  const Case cases[] = {
      {&site, "atom_site", true, {4, 3, 0, 1}},
      // Another category, one whose name begins like it, none at all.
      {&site, "entity_poly_seq", false, {0, 0, 0, 0}},
      {&other, "atom_site", false, {0, 0, 0, 0}},
      {&other, "atom_site_anisotrop", true, {0, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    std::array<int, 4> got;
    got.fill(-1);
    EXPECT_EQ(loop_columns(*c.tags, c.category, items, got), c.of) << c.category;
    EXPECT_EQ(got, c.columns) << c.category;
  }
  // Whole tags compare as written.
  EXPECT_EQ(column(site, "_atom_site.id"), 2);
  EXPECT_EQ(column(site, "_atom_site.ID"), 0);
  EXPECT_EQ(column(site, "_atom_site."), 0);
}

// The tags of a loop are those of the events given, although the parser
// has read on into the next loop when it gives a row (rows by line).
TEST(StarSyntax, TagsFollowTheEvents) {
  std::istringstream in("data_x\nloop_\n_a.x\n_a.y\n1 2\nloop_\n_b.z\n3\n");
  Parser p(in, Options::by_line(Options::mmcif()));
  std::vector<std::string> rows;
  for (;;) {
    const Item& e = p.next();
    if (e.kind == Event::end) break;
    if (e.kind != Event::loop_row) continue;
    std::string r;
    for (const std::string& t : p.tags()) r += t + " ";
    rows.push_back(r + e.values.front().text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"_a.x _a.y 1", "_b.z 3"}));
}

// A frame and loop still open at the end stay open: the reader decides.
TEST(StarSyntax, TheEndOfTheInput) {
  std::istringstream in("data_x\nsave_f\nloop_ _l.a 1\n");
  Parser p(in, Options::nef());
  Event last = Event::data_block;
  while ((last = p.next().kind) != Event::end) {
  }
  EXPECT_TRUE(p.in_frame());
  EXPECT_TRUE(p.in_loop());
  EXPECT_EQ(p.lines_read(), 3);
  EXPECT_EQ(p.next().kind, Event::end);  // and again
}

}  // namespace
}  // namespace quarn::star
