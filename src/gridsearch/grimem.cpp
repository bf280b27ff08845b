// Grid memories: named copies of allowed maps, shown as pictures and
// combined with .and., .or. and .not. (the action memory of grid).
#include <string>
#include <utility>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;
using namespace griddata;

namespace {

// (180 - 1) / 31 + 1 = 6: five full words hold bins 1 to 155 and the sixth the remaining 25.
constexpr int kWords = 6;  // words of 31 bins per angle

// Entry 0 is "A", the allowed map itself; entries 1..n the memories, six
// words per free dihedral angle each (words(w, angle, memory)).
Array<Str<100>> names;
// Counts removed memories too: removing one only blanks its name and leaves the count as it is.
int nmem = 0;
Array3<int> words;

// Entry of a name, newest first; -1 when none. A blank name is never found.
int find(std::string_view name) {
  const std::string_view t = trimr(name);
  if (t.empty() || !names.allocated()) return -1;
  // Stopping at 0 rather than 1 lets the allowed map be addressed as A like a memory.
  for (int k = nmem; k >= 0; --k)
    if (names(k).str() == t) return k;
  return -1;
}

// Bins of angle i of memory k.
void get_bins(int k, int i, Array<bool>& bins) {
  if (k == 0) {
    for (int b = 1; b <= kBins; ++b) bins(b) = allow(b, i);
    return;
  }
  Array<int> w(1, kWords);
  for (int j = 1; j <= kWords; ++j) w(j) = words(j, i, k);
  upkbit(w, kBins, bins);
}

void set_bins(int k, int i, const Array<bool>& bins) {
  // Writing entry 0 changes the allowed map itself, so an assignment to A takes effect in the next
  // search.
  if (k == 0) {
    for (int b = 1; b <= kBins; ++b) allow(b, i) = bins(b);
    return;
  }
  Array<int> w(1, kWords);
  pakbit(bins, kBins, w);
  for (int j = 1; j <= kWords; ++j) words(j, i, k) = w(j);
}

// Creates memory name with every bin allowed; returns its entry.
int create(std::string_view name) {
  // An entry whose memory was removed is reused before the arrays grow.
  int k = 0;
  for (int j = 1; j <= nmem && k == 0; ++j)
    if (names(j).str().empty()) k = j;
  const int nd = std::max(1, qd::ndfree);
  if (k == 0) {
    k = ++nmem;
    Array<Str<100>> grown(0, nmem);
    for (int j = 0; j < nmem; ++j) grown(j) = names(j);
    names = std::move(grown);
    Array3<int> w(kWords, nd, nmem);
    for (int m = 1; m < nmem; ++m)
      for (int i = 1; i <= nd; ++i)
        for (int j = 1; j <= kWords; ++j) w(j, i, m) = words(j, i, m);
    words = std::move(w);
  }
  names(k) = name;
  // Angles that an assignment does not select keep this state, all bins allowed, in a new memory.
  Array<bool> all(1, kBins);
  all.fill(true);
  for (int i = 1; i <= qd::ndfree; ++i) set_bins(k, i, all);
  return k;
}

void list_memories() {
  std::string line;
  for (int k = 0; k <= nmem; ++k) {
    const std::string_view n = names(k).str();
    if (n.empty()) continue;
    // The output line is limited to 200 characters: with 195 used, a name of 10 is cut to its
    // first 5 and the listing ends.
    if (line.size() + n.size() + 1 > 200) {
      line += std::string(n).substr(0, 200 - std::min<std::size_t>(200, line.size()));
      break;
    }
    line += std::string(n) + " ";
  }
  putlin(2, "@_Occupied memories: " + strp(line.substr(0, 200)) + ".");
}

void show(std::string_view text, const Array<bool>& selection) {
  const int k = find(text);
  if (k < 0) {
    errmsg("Illegal memory " + strq(text) + ".");
    return;
  }
  putlin(2, "Memory " + strp(text) + ":");
  std::string scale(10, ' '), bars(15, ' ');
  for (int d = -180; d <= 180; d += 60) scale += fmt_i(d, 6);
  bars += "|";
  for (int j = 0; j < 6; ++j) bars += "     |";
  putlin(2, strp(scale));
  putlin(2, strp(bars));
  Array<bool> bins(1, kBins);
  for (int i = 1; i <= qd::ndfree; ++i) {
    if (!selection(i)) continue;
    get_bins(k, i, bins);
    const std::string r(trimr(qd::rnum(qd::idr(i)).str()));
    putlin(2, strp(fmt_a(r, 5) + " " + pad(qd::dnam(i).str(), 5) + "   " + dihstr(bins, kBins, 36)));
  }
}

// Handles name=expression for the selected angles; other angles of the target keep their bins. An
// empty expression removes the memory, and does nothing when the name is unknown.
void assign(std::string_view text, const Array<bool>& selection) {
  const std::size_t eq = text.find('=');
  const std::string name(trimr(text.substr(0, eq)));
  const std::string expr(trim(text.substr(eq + 1)));
  if (expr.empty()) {
    if (name == "A") {
      errmsg("Cannot remove memory " + strp(name) + ".");
      return;
    }
    const int k = find(name);
    if (k > 0) names(k) = "";
    return;
  }
  int target = find(name);
  if (target < 0) target = create(name);

  // The form of the expression.
  enum { kTrue, kFalse, kCopy, kNot, kAnd, kOr } form = kCopy;
  int left = -1, right = -1;
  // Operators are found by their outer dots: in M1.and.M2 the first is at index 2 and the last at
  // 6, which gives the operator .and. and the operands M1 and M2. An operand name therefore must
  // not contain a dot.
  const std::size_t first = expr.find('.'), last = expr.rfind('.');
  if (expr == ".true.") {
    form = kTrue;
  } else if (expr == ".false.") {
    form = kFalse;
  } else if (first == std::string::npos) {
    left = find(expr);
    if (left < 0) return errmsg("Illegal memory " + strq(expr) + ".");
  } else if (expr.substr(0, 5) == ".not.") {
    form = kNot;
    const std::string operand = expr.substr(last + 1);
    left = find(operand);
    if (left < 0) return errmsg("Illegal memory " + strq(operand) + ".");
  } else {
    const std::string op = expr.substr(first, last - first + 1);
    if (op != ".and." && op != ".or.") return errmsg("Illegal memory expression " + strq(expr) + ".");
    form = op == ".and." ? kAnd : kOr;
    const std::string lt = expr.substr(0, first), rt = expr.substr(last + 1);
    left = find(lt);
    if (left < 0) return errmsg("Illegal memory " + strq(lt) + ".");
    right = find(rt);
    if (right < 0) return errmsg("Illegal memory " + strq(rt) + ".");
  }

  Array<bool> x(1, kBins), y(1, kBins);
  // The result is built in x and stored last, angle by angle, so the target may also be an
  // operand, as in A=A.and.M1.
  for (int i = 1; i <= qd::ndfree; ++i) {
    if (!selection(i)) continue;
    if (form == kTrue || form == kFalse) {
      x.fill(form == kTrue);
    } else {
      get_bins(left, i, x);
      if (form == kNot) {
        for (int b = 1; b <= kBins; ++b) x(b) = !x(b);
      } else if (form == kAnd || form == kOr) {
        get_bins(right, i, y);
        for (int b = 1; b <= kBins; ++b) x(b) = form == kAnd ? x(b) && y(b) : x(b) || y(b);
      }
    }
    set_bins(target, i, x);
  }
}

}  // namespace

// Names, count and words index each other and have to change hands together.
void swap_grid_memories(GridMemories& m) {
  names.swap(m.names);
  std::swap(nmem, m.nmem);
  words.swap(m.words);
}

void pakbit(const Array<bool>& flags, int n, Array<int>& words_out) {
  for (int j = 1; j <= n; ++j) {
    // Flag 31 goes to bit 30 of word 1 and flag 32 to bit 0 of word 2; the sign bit of a 32-bit
    // int stays unused.
    const int w = (j - 1) / 31 + 1, bit = (j - 1) % 31;
    // The first flag of a word clears it, so the caller need not initialize the words.
    if (bit == 0) words_out(w) = 0;
    if (flags(j)) words_out(w) |= 1 << bit;
  }
}

void upkbit(const Array<int>& words_in, int n, Array<bool>& flags) {
  for (int j = 1; j <= n; ++j) flags(j) = (words_in((j - 1) / 31 + 1) >> ((j - 1) % 31) & 1) == 1;
}

std::string dihstr(const Array<bool>& flags, int n, int width) {
  std::string line;
  for (int i = 0; i < (width + 5) / 6; ++i) line += ".     ";
  line.resize(static_cast<std::size_t>(width), ' ');
  // Bins per character, 180 / 36 = 5 for show; width must not exceed n, or g would be 0.
  const int g = n / width;
  for (int j = 1; j <= n; ++j) {
    if (!flags(j)) continue;
    // Half a turn is added to bring -180 degrees to the left end: bin 1 (0 degrees) gives 90 / 5 +
    // 1 = 19 and bin 91 (180 degrees) gives 1. One allowed bin is enough to mark its character.
    const int pos = 1 + ((n / 2 + j - 1) % n) / g;
    if (pos >= 1 && pos <= width) line[static_cast<std::size_t>(pos) - 1] = '+';
  }
  return line;
}

void grimem(std::string_view text, const Array<bool>& selection) {
  const std::string t(trim(text));
  if (t == "_initialize_") {
    if (names.allocated()) names.deallocate();
    if (words.allocated()) words.deallocate();
    nmem = 0;
    return;
  }
  // Created on first use, so that find sees A also after an initialization or after an empty
  // record was swapped in.
  if (!names.allocated()) {
    names.allocate(0, 0);
    names(0) = "A";
    nmem = 0;
  }
  if (t.empty()) {
    list_memories();
  } else if (t.find('=') == std::string::npos) {
    show(t, selection);
  } else {
    assign(t, selection);
  }
}

}  // namespace quarn
