// Driver of the check of the STAR syntax layer against gemmi
// (star_syntax_check.py): prints what the layer reads of a file, read as
// NMR-STAR (standard STAR syntax), one line each:
//   B name              data block
//   F name              save frame
//   E                   end of the frame
//   I line tag value    item (line of the tag)
//   L line tag ...      loop (line of "loop_") and its tags
//   V value             a value of the loop, row after row
//   D line problem      damage
// Values with "\" for a backslash, "\n" for a line break.
//
// Usage: star_events_driver FILE
#include <fstream>
#include <iostream>
#include <string>

#include "io/star_syntax.h"

namespace {

std::string escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: star_events_driver FILE\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 2;
  }
  using namespace quarn::star;
  Parser p(in, Options::nmr_star());
  int loop_line = 0;
  std::string tags;
  for (;;) {
    const Item& e = p.next();
    switch (e.kind) {
      case Event::data_block: std::cout << "B " << e.name << "\n"; break;
      case Event::frame_start: std::cout << "F " << e.name << "\n"; break;
      case Event::frame_end: std::cout << "E\n"; break;
      case Event::item: std::cout << "I " << e.line << " " << e.name << " " << escaped(e.value.text) << "\n"; break;
      case Event::loop_start:
        loop_line = e.line;
        tags.clear();
        break;
      case Event::loop_tag: tags += " " + e.name; break;
      case Event::loop_row:
        if (!tags.empty()) {
          std::cout << "L " << loop_line << tags << "\n";
          tags.clear();
        }
        for (const Value& v : e.values) std::cout << "V " << escaped(v.text) << "\n";
        break;
      case Event::loop_end:
        if (!tags.empty()) std::cout << "L " << loop_line << tags << "\n";
        tags.clear();
        break;
      case Event::damage: std::cout << "D " << e.line << " " << e.problem << "\n"; break;
      case Event::global_block:
      case Event::end: break;
    }
    if (e.kind == Event::end) break;
  }
  return 0;
}
