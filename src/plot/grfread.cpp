/*
 * Replays the input plot file named by gfile, line by line. Each line is split by grfwords; rows
 * of numbers, checked by grfnumber, gather in a Block, while other lines go to cmdplo as commands.
 * close_block moves the gathered rows into the plot state only when a command or the end of the
 * reading comes, so a command sees the complete block above it. The first error ends the reading,
 * and the input then counts as closed.
 */
#include "plot/grfread.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "plot/coords.h"
#include "plot/grafdata.h"
#include "plot/plot.h"
#include "plot/psout.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace g = grafdata;

namespace {

constexpr std::size_t kLineLength = 1000;
// Bounds both the words grfwords returns and the array getgrf passes to cmdplo, so copying them by
// index stays inside that array.
constexpr int kMaxWords = 500;

bool digit(char c) { return c >= '0' && c <= '9'; }
bool sign(char c) { return c == '+' || c == '-'; }

// The rows of the block being read, row after row.
struct Block {
  // Each row takes max(columns, 2) entries, so row i starts at (i - 1) * nc; close_block relies on
  // the same width.
  std::vector<double> values;
  int columns = 0;
  int rows = 0;
  bool open = false;
};

// Ends the block: the data block of the plot state, and the user ranges
// scaled to it when automatic scaling is on.
void close_block(Block& b) {
  // Commands that follow one another find the block already closed, so ranges changed by the first
  // of them are not scaled back to the data.
  if (!b.open) return;
  b.open = false;
  const int nc = std::max(b.columns, 2);
  g::ndat = b.rows;
  g::ydat.allocate(b.rows, nc);
  g::ydat.fill(0.0);
  for (int i = 1; i <= b.rows; ++i)
    for (int k = 1; k <= nc; ++k) g::ydat(i, k) = b.values[(i - 1) * nc + (k - 1)];
  g::ncrv = std::max(b.columns - 1, 1);
  if (b.rows < 1) return;  // nothing to scale to: the ranges stay
  if (g::autox) autos(g::ydat, 1, g::ndat, 1, g::xu0, g::xu1, false);
  if (g::autoy) autos(g::ydat, 2, g::ndat, g::ncrv, g::yu0, g::yu1, false);
}

}  // namespace

// The flags in quoted run parallel to text: the first pass drops the quotes themselves, while the
// later ones must still know which blanks and # signs they enclosed.
std::vector<std::string> grfwords(std::string_view line) {
  if (line.size() > kLineLength) line = line.substr(0, kLineLength);
  std::string text;
  std::vector<bool> quoted;
  bool inquote = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      if (++i >= line.size()) break;
      c = line[i];
    } else if (c == '"') {
      inquote = !inquote;
      continue;
    }
    text += c;
    quoted.push_back(inquote);
  }
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '#' && !quoted[i]) {
      text.resize(i);
      break;
    }
  std::vector<std::string> words;
  std::string w;
  // Running one step past the end flushes the last word.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && (static_cast<unsigned char>(text[i]) > 32 || quoted[i])) {
      w += text[i];
    } else if (!w.empty()) {
      // Words keep no trailing blanks; a word of quoted blanks is none.
      w.resize(trimr(w).size());
      if (!w.empty() && words.size() < static_cast<std::size_t>(kMaxWords)) words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// Rebuilds the word in one spelling for list_read_r: 1.5D3 becomes 1.5e3 and 2+4 becomes 2e+4.
// value is left alone unless the result is true.
bool grfnumber(std::string_view word, double& value) {
  if (word.empty() || word.size() > 25) return false;
  std::size_t i = 0;
  std::string n;
  if (sign(word[i])) n += word[i++];
  int digits = 0;
  bool point = false;
  for (; i < word.size() && (digit(word[i]) || word[i] == '.'); ++i) {
    if (word[i] == '.') {
      if (point) return false;
      point = true;
    } else {
      ++digits;
    }
    n += word[i];
  }
  if (digits == 0) return false;
  if (i < word.size()) {
    const char c = word[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (!sign(c)) return false;
    n += 'e';
    if (i < word.size() && sign(word[i])) n += word[i++];
    if (i >= word.size()) return false;
    for (; i < word.size(); ++i) {
      if (!digit(word[i])) return false;
      n += word[i];
    }
  }
  // A value beyond the range of reals (1e999) is no number either: it
  // would make every scaled coordinate infinite.
  const std::optional<double> v = list_read_r(n);
  if (!v) return false;
  value = *v;
  return true;
}

void getgrf(const Array<Str<1000>>&, int) {
  if (g::iugrf < 1) return;
  const std::string name(grfname());
  std::ifstream in(name);
  g::ncrv = 0;
  bool executed = false, opened = false;
  Block block;
  Array<Str<1000>> words(1, kMaxWords);
  const std::string where = " of plot file " + strq(name) + ".";
  int lineno = 0;
  for (std::string line; text_line(in, line);) {
    ++lineno;
    const std::vector<std::string> w = grfwords(line);
    if (w.empty()) continue;
    if (std::string_view("0123456789.+-").find(w[0][0]) != std::string_view::npos) {
      if (!block.open) {
        block = Block();
        block.open = true;
        block.columns = static_cast<int>(w.size());
        g::ndat = 0;
        g::ncrv = block.columns;
      }
      if (static_cast<int>(w.size()) != block.columns) {
        errmsg("Different number of columns in line " + intp(lineno) + where);
        break;
      }
      const int nc = std::max(block.columns, 2);
      std::vector<double> row(nc, 0.0);
      bool bad = false;
      for (int k = 0; k < block.columns && !bad; ++k)
        if (!grfnumber(w[k], row[k])) {
          errmsg("Illegal number " + strq(w[k]) + " in line " + intp(lineno) + where);
          bad = true;
        }
      if (bad) break;
      ++block.rows;
      // A lone column holds y values, and the row number serves as x: a third row of 7 is stored
      // as 3, 7.
      if (block.columns == 1) {
        row[1] = row[0];
        row[0] = block.rows;
      }
      block.values.insert(block.values.end(), row.begin(), row.end());
      g::list = true;
      continue;
    }
    // With no output open, a file fig.grf whose first command is neither ps nor mif draws into
    // fig.ps.
    if (!executed && g::closed && w[0] != "ps" && w[0] != "postscript" && w[0] != "mif") {
      const std::size_t dot = name.rfind(".grf");
      gopen((dot == std::string::npos ? name : name.substr(0, dot)) + ".ps", "ps", "portrait",
            "a4");
      opened = !g::closed;
      // The error of the PostScript file stands alone: nothing is drawn.
      if (!opened) break;
    }
    // Has to follow gopen, whose first page sets the user ranges back to -250..250 and would wipe
    // out the scaling to this block.
    close_block(block);
    if (w[0] == "file") {
      errmsg("Illegal nested plot file in line " + intp(lineno) + where);
      break;
    }
    for (std::size_t k = 0; k < w.size(); ++k) words(static_cast<long>(k) + 1) = w[k];
    cmdplo(words, static_cast<int>(w.size()));
    if (haverr()) break;
    executed = true;
  }
  g::iugrf = 0;
  close_block(block);
  // An output opened by the file's own ps command stays open; a close command may already have
  // ended the one opened here.
  if (opened && !g::closed) gclose();
}

}  // namespace quarn
