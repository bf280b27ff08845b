/*
 * Turns the per-residue strings that dssp fills into helices, strands, turns and sheets, and
 * writes them as PDB records, screen tables or mmCIF loops. secondary_elements drives the work:
 * the summary string is cut into ranges, the bridge letters are walked from strand to strand to
 * give the sheet topology, and the sheets are then regrouped so that a strand is listed once. The
 * Elements object carries the result to the writers, which take residue names and numbers from
 * quarndata. Registrations run parallel to the sheets, so they are made last, after a sheet can no
 * longer change. Finding them borrows the global distance restraint store, which is set back to
 * its earlier length afterwards.
 */
#include "analysis/pdb_sec_struct.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "molecule/resnum.h"
#include "data/pointers.h"
#include "restraints/hbond.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn::pdb_sec_struct {

namespace q = quarndata;

namespace {

// Marks an empty slot, a missing registration or the end of a search. It lies below every residue
// number, so it also serves as the start position for get_next_range.
constexpr int kNone = -1000;
// The place of a letter plus 1 is its row in analyze_summary: H 1, I 2, G 3, E 4, t 5. These rows
// are not the helix classes written out, since helices() turns row 2 into class 3 and row 3 into
// class 5.
constexpr std::string_view kClasses = "HIGEt";

// Gives 0 for a letter outside kClasses, so blanks and other marks count as no element.
int letter_class(char c) {
  const auto p = kClasses.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// Case is folded, so b and B both give ladder 2. The case itself carries the sense and has to be
// read separately.
int ladder_number(char c) { return std::toupper(static_cast<unsigned char>(c)) - 'A' + 1; }

std::string name3(int r) { return q::rnam(r).padded().substr(0, 3); }

// Chain letter, number and insertion code (blank for none) of residue r,
// for the residue fields of the PDB records.
void split(int r, char& chain, int& number, char& insertion) {
  Str<5> ch, ins;
  rsplit(q::rnum(r).str(), ch, number, ins, 1);
  chain = ch.padded()[0];
  insertion = ins.padded()[0];
}

// Sheets 1 to 26 get A to Z, and sheet 27 gets the text "27".
std::string sheet_id(int k) {
  return k <= 26 ? std::string(1, static_cast<char>('A' + k - 1)) : std::to_string(k);
}

// The residue range of a row of the tables: name and the first 6
// characters of the residue id.
std::string table_residue(int r) { return name3(r) + q::rnum(r).padded().substr(0, 6); }

// The helix codes are those of the PDB HELIX record. Code 4 does not come from helices(); it is
// what get_next_range reports for a strand. Each name is six characters wide to keep the table
// columns aligned.
const char* type_name(int cls) {
  switch (cls) {
    case 1:
      return "alpha ";
    case 3:
      return "pi    ";
    case 4:
      return "Strand";
    case 5:
      return "3,10  ";
    case 6:
      return "alphaL";
    default:
      return "      ";
  }
}

// A ladder: sense and two strand slots (start, end, bridge line).
struct Slot {
  // line is the bridge line, 0 or 1, on which the strand carries the letter of the ladder; a start
  // of kNone means the slot is free.
  int start = kNone, end = kNone, line = 0;
};
// A ladder joins two strands, hence two slots. sense is -1 for antiparallel, 1 for parallel and 0
// while no strand has shown the letter.
struct LadderEntry {
  int sense = 0;
  std::array<Slot, 2> slot;
};

// The helices of the element ranges ("H" with their class, "I", "G") by
// start residue.
std::vector<Helix> helices(const std::vector<std::vector<std::pair<int, int>>>& rows,
                           const std::string& chirality) {
  // Only the H ranges need the chirality string, to tell class 1 from class 6. The three groups
  // are appended one after the other, so the sort is what brings them into sequence order.
  std::vector<Helix> h;
  const std::vector<int> classes = get_helix_chirality(chirality, rows[1]);
  for (std::size_t k = 0; k < rows[1].size(); ++k) h.push_back({rows[1][k].first, rows[1][k].second, classes[k]});
  for (const auto& [s, e] : rows[2]) h.push_back({s, e, 3});
  for (const auto& [s, e] : rows[3]) h.push_back({s, e, 5});
  std::stable_sort(h.begin(), h.end(), [](const Helix& a, const Helix& b) { return a.start < b.start; });
  return h;
}

// Turn elements widened by the turn ends next to them; fewer than three
// residues are dropped.
std::vector<std::pair<int, int>> get_turn_info(const SsStrings& ss,
                                               const std::vector<std::pair<int, int>>& t) {
  const int nr = static_cast<int>(ss.summary.size());
  // True when one of the turn lines has the mark at r; X counts both as an opening and as a
  // closing mark.
  auto turn_mark = [&](int r, char a) {
    for (const auto& line : ss.turn)
      if (line[r - 1] == a || line[r - 1] == 'X') return true;
    return false;
  };
  // Widening may only take residues that are blank or already turn, so a turn cannot grow into a
  // helix or a strand.
  auto free = [&](int r) { return ss.summary[r - 1] == ' ' || ss.summary[r - 1] == 't'; };
  std::vector<std::pair<int, int>> out;
  // The pair is copied because both ends may move. A turn 11..12 with an opening mark at a free
  // residue 10 becomes 10..12 and is kept; without that mark, or a closing one at 13, it has two
  // residues and is dropped.
  for (auto [s, e] : t) {
    if (s > 1 && free(s - 1) && turn_mark(s - 1, '>')) --s;
    if (e < nr && free(e + 1) && turn_mark(e + 1, '<')) ++e;
    if (e - s >= 2) out.emplace_back(s, e);
  }
  return out;
}

}  // namespace

// With file set, out must point to a stream; otherwise the table goes through putlin and out is
// not touched, so it may be null.
void write_pdb_helix(const std::vector<Helix>& h, std::ostream* out, bool file) {
  if (file) {
    int k = 0;
    for (const auto& x : h) {
      char c1, c2, i1, i2;
      int n1, n2;
      split(x.start, c1, n1, i1);
      split(x.end, c2, n2, i2);
      ++k;
      *out << "HELIX " << ' ' << fmt_i(k, 3) << ' ' << fmt_i(k, 3) << ' ' << name3(x.start) << ' ' << c1
           << ' ' << fmt_i(n1, 4) << i1 << ' ' << name3(x.end) << ' ' << c2 << ' ' << fmt_i(n2, 4) << i2
           << fmt_i(x.cls, 2) << std::string(31, ' ') << fmt_i(x.end - x.start + 1, 5) << '\n';
    }
    return;
  }
  // Without helices not even the heading is printed.
  if (h.empty()) return;
  putlin(2, " ");
  putlin(2, "Helix    Residue Range     Helix Type  Length");
  putlin(2, std::string(45, '-'));
  int k = 0;
  for (const auto& x : h)
    putlin(2, strp(fmt_i(++k, 3) + "   " + table_residue(x.start) + "  " + table_residue(x.end) + "    " +
                   type_name(x.cls) + "    " + fmt_i(x.end - x.start + 1, 3)));
}

void write_pdb_turns(const std::vector<std::pair<int, int>>& turns, std::ostream& out) {
  int k = 0;
  for (const auto& [s, e] : turns) {
    ++k;
    char c1, c2, i1, i2;
    int n1, n2;
    split(s, c1, n1, i1);
    split(e, c2, n2, i2);
    // Both forms fill three characters, T01 to T99 and then 100 onwards, which keeps the columns
    // behind them in place.
    const std::string id = k <= 99 ? "T" + fmt_i(k, 2, 2) : fmt_i(k, 3);
    out << "TURN  " << ' ' << fmt_i(k, 3) << ' ' << id << ' ' << name3(s) << ' ' << c1 << fmt_i(n1, 4) << i1
        << ' ' << name3(e) << ' ' << c2 << fmt_i(n2, 4);
    // The insertion code is the last column of the record, so a blank one is left out rather than
    // written as a trailing space.
    if (i2 != ' ') out << i2;
    out << '\n';
  }
}

// reg is read only for file output and must then have one entry per strand of each sheet, the
// first strand included. A sheet without strands is passed over.
void write_pdb_sheet(const std::vector<Sheet>& sheets, const std::vector<std::vector<Registration>>& reg,
                     std::ostream* out, bool file) {
  bool any = false;
  for (const auto& s : sheets) any = any || !s.strands.empty();
  if (!any) return;
  if (!file) {
    putlin(2, " ");
    putlin(2, "Sheet  Strand     Residue Range      Orientation");
    putlin(2, std::string(48, '-'));
  }
  // Counts only the sheets that are written, so the letters stay contiguous when a slot is empty.
  // write_cif_sec_struct numbers its sheets the same way, which gives both formats the same names.
  int id = 0;
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const auto& st = sheets[k].strands;
    if (st.empty()) continue;
    const std::string sid = sheet_id(++id);
    for (std::size_t m = 0; m < st.size(); ++m) {
      const Strand& x = st[m];
      if (!file) {
        // The orientation is relative to the strand listed before, so the first strand has none.
        const char* orient = m == 0 ? "  " : x.sense > 0 ? "p " : "ap";
        putlin(2, strp(fmt_a(sid, 3) + "     " + fmt_i(static_cast<int>(m) + 1, 3) + "    " +
                       table_residue(x.start) + "  " + table_residue(x.end) + "      " + orient));
        continue;
      }
      char c1, c2, i1, i2;
      int n1, n2;
      split(x.start, c1, n1, i1);
      split(x.end, c2, n2, i2);
      *out << "SHEET " << fmt_i(static_cast<int>(m) + 1, 4) << ' ' << fmt_a(sid, 3)
           << fmt_i(static_cast<int>(st.size()), 2) << ' ' << name3(x.start) << ' ' << c1 << fmt_i(n1, 4)
           << i1 << ' ' << name3(x.end) << ' ' << c2 << fmt_i(n2, 4) << i2 << fmt_i(m == 0 ? 0 : x.sense, 2);
      const Registration& g = reg[k][m];
      // The register part of the record needs a strand before this one and a bond between the two;
      // without them the record ends after the sense. The residue of the current strand comes
      // first, then that of the previous strand.
      if (m > 0 && g.cur != kNone) {
        char r1, r2, j1, j2;
        int m1, m2;
        split(g.cur, r1, m1, j1);
        split(g.prev, r2, m2, j2);
        *out << fmt_a(std::string(1, g.cur_atom), 3) << "  " << name3(g.cur) << ' ' << r1 << fmt_i(m1, 4)
             << j1 << fmt_a(std::string(1, g.prev_atom), 3) << "  " << name3(g.prev) << ' ' << r2
             << fmt_i(m2, 4);
        if (j2 != ' ') *out << j2;
      }
      *out << '\n';
    }
  }
}

namespace {

// Works on the topology and not on the regrouped sheets, so a strand may occur there in several
// rows; the lookup below takes the first one.
void print_ss_overview(const Elements& e) {
  const std::vector<Helix>& h = e.helices;
  const std::vector<Sheet>& sheets = e.topology;
  // Sheet letters per slot: branch slots take the letter of their sheet.
  std::vector<char> letter(sheets.size(), ' ');
  int next = 0;
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    if (sheets[k].strands.empty()) continue;
    if (sheets[k].branch_of > 0)
      letter[k] = static_cast<char>('A' + (sheets[k].branch_of - 1) % 26);
    else
      letter[k] = static_cast<char>('A' + (next++) % 26);
  }
  putlin(2, "   Residue Range    Length     Type");
  putlin(2, std::string(48, '-'));
  int nhelix = 0, position = kNone;
  // Merges helices and strands in sequence order by asking for the next start beyond the last one
  // shown. Setting position to that start is what moves the loop on.
  for (;;) {
    Helix x{kNone, kNone, kNone};
    get_next_range(h, e.strands, position, x.cls, x.start, x.end);
    if (x.cls == kNone) break;
    position = x.start;
    std::string range = name3(x.start) + fmt_a(trim(q::rnum(x.start).str()), 5) + "   " + name3(x.end) +
                        fmt_a(trim(q::rnum(x.end).str()), 5);
    range = std::string(trimr(range));
    const int len = x.end - x.start + 1;
    std::string type;
    if (x.cls != 4) {
      type = fmt_i(len, 5) + std::string(7, ' ') + type_name(x.cls) + "   *" + fmt_i(++nhelix, 3);
    } else {
      char sl = ' ';
      int num = 0;
      // A strand is recognised by its start residue. The search ends at the first sheet that lists
      // it, and num is then its place in that sheet, counted from 1.
      for (std::size_t k = 0; k < sheets.size() && num == 0; ++k) {
        for (std::size_t m = 0; m < sheets[k].strands.size(); ++m)
          if (sheets[k].strands[m].start == x.start) {
            sl = letter[k];
            num = static_cast<int>(m) + 1;
            break;
          }
      }
      // A strand that no walk reached has no letter or number and is shown as "ud.".
      if (num > 0)
        type = fmt_i(len, 5) + std::string(7, ' ') + "Strand   " + std::string(1, sl) + fmt_i(num, 3);
      else
        type = "  " + fmt_i(len, 3) + std::string(7, ' ') + "Strand   ud.";
    }
    putlin(2, strp(range + std::string(trimr(type))));
  }
  putlin(2, " ");
}

}  // namespace

// A range is left-handed (6) only when minus signs outnumber plus signs: 3 plus and 5 minus give
// 6, while 4 and 4 give 1. Signs other than these two do not count. The string must cover every
// residue of the ranges.
std::vector<int> get_helix_chirality(const std::string& chirality, const std::vector<std::pair<int, int>>& ranges) {
  std::vector<int> classes;
  for (const auto& [s, e] : ranges) {
    int plus = 0, minus = 0;
    for (int r = s; r <= e; ++r) {
      if (chirality[static_cast<std::size_t>(r - 1)] == '+') ++plus;
      if (chirality[static_cast<std::size_t>(r - 1)] == '-') ++minus;
    }
    classes.push_back(plus < minus ? 6 : 1);
  }
  return classes;
}

// Finds the range with the smallest start beyond position by scanning both lists, so neither needs
// to be sorted. All three results stay kNone when nothing is left.
void get_next_range(const std::vector<Helix>& helices, const std::vector<std::pair<int, int>>& strands,
                    int position, int& type, int& start, int& end) {
  type = start = end = kNone;
  auto take = [&](int s, int f, int cls) {
    // The strict comparison keeps the range met first when two starts are equal, which favours
    // helices over strands.
    if (s > position && (type == kNone || s < start)) type = cls, start = s, end = f;
  };
  for (const Helix& x : helices) take(x.start, x.end, x.cls);
  for (const auto& [s, f] : strands) take(s, f, 4);
}

// Returns one list of ranges per letter class, indexed 1 to 5; row 0 stays empty. A run needs at
// least two equal letters to count.
std::vector<std::vector<std::pair<int, int>>> analyze_summary(const std::string& summary) {
  std::vector<std::vector<std::pair<int, int>>> rows(6);
  const int nr = static_cast<int>(summary.size());
  int open = 0;
  for (int i = 1; i <= nr; ++i) {
    const int b = letter_class(summary[i - 1]);
    const int c = i > 1 ? letter_class(summary[i - 2]) : 0;
    const int f = i < nr ? letter_class(summary[i]) : 0;
    // Skips residues of no class, those inside a run (both neighbours equal) and those standing
    // alone (neither equal), leaving just the ends of runs. In " HHHt" residue 2 opens, 3 is
    // skipped, 4 closes the range 2..4, and the single t at 5 is skipped.
    if (b == 0 || (b == c) == (b == f)) continue;
    if (b != c) {
      open = i;
    } else {
      rows[b].emplace_back(open, i);
    }
  }
  return rows;
}

// Works in three passes: collect which strands each ladder joins, choose a starting edge strand
// for each sheet letter, then walk from ladder to ladder across the sheet. Row k of the result
// belongs to the k-th sheet letter unless it holds a branch, and a row may stay empty.
std::vector<Sheet> get_sheet_topology(const std::vector<std::pair<int, int>>& strands, const SsStrings& ss) {
  const int nr = static_cast<int>(ss.sheet.size());
  const std::string* bl = ss.bridge;
  // Gives a blank outside the chain, so callers may ask for the residue after the last one.
  auto ch = [&](int line, int r) { return r >= 1 && r <= nr ? bl[line][r - 1] : ' '; };

  // Table sizes: sheet slots and the strand capacity of one sheet.
  int isolated = 0;
  for (int r = 1; r <= nr; ++r) {
    const auto blank_at = [&](int x) { return x < 1 || x > nr || ss.sheet[x - 1] == ' '; };
    if (!blank_at(r) && blank_at(r - 1) && blank_at(r + 1)) ++isolated;
  }
  int maxladder = 0, nbranch = 0, maxsheet = 0;
  const int ns = static_cast<int>(strands.size());
  std::vector<LadderEntry> ladder(53);
  std::vector<std::vector<std::pair<int, int>>> strand_ladders(ns);
  for (int k = 0; k < ns; ++k) {
    const auto [s, e] = strands[k];
    std::string seen;
    for (int r = s; r <= e; ++r) {
      for (int l = 0; l < 2; ++l) {
        const char c = ch(l, r);
        if (!is_letter(c)) continue;
        const int n = ladder_number(c);
        maxladder = std::max(maxladder, n);
        // An upper-case letter stands for an antiparallel ladder, a lower-case one for a parallel
        // ladder.
        ladder[n].sense = std::isupper(static_cast<unsigned char>(c)) ? -1 : 1;
        if (seen.find(c) == std::string::npos) seen += c;
        auto& list = strand_ladders[k];
        // Keeps up to four different pairs of ladder and line in the order they appear along the
        // strand. The walk tries them in this order.
        if (std::find(list.begin(), list.end(), std::make_pair(n, l)) == list.end() && list.size() < 4)
          list.emplace_back(n, l);
        auto& sl = ladder[n].slot;
        // Enters the strand once per ladder, in the first free slot. When both slots belong to
        // other strands it is not entered.
        if (sl[0].start != s && sl[1].start != s) {
          for (auto& x : sl)
            if (x.start == kNone) {
              x = {s, e, l};
              break;
            }
        }
      }
    }
    // More than two different letters mean that the strand pairs with more neighbours than a
    // simple row can show, so one more row is reserved for a branch.
    if (seen.size() > 2) ++nbranch;
    const char sh = ss.sheet[s - 1];
    if (sh >= 'A' && sh <= 'Z') maxsheet = std::max(maxsheet, sh - 'A' + 1);
  }
  const int nslots = maxsheet + nbranch;
  // Upper limit for the strands of one walk. With 4 strands, 3 isolated residues and 5 ladders it
  // is max(4, 1 + 5) = 6.
  const std::size_t capacity = static_cast<std::size_t>(std::max(ns, isolated / 2 + maxladder));

  // Edge strands: no residue with letters on both bridge lines.
  struct Row {
    // strand is an index into strands, -1 while the row is free. branch_of is the parent row
    // counted from 1, so that 0 can mean an ordinary sheet.
    int strand = -1, branch_of = 0;
  };
  std::vector<Row> edges(static_cast<std::size_t>(nslots));
  for (int k = 0; k < ns; ++k) {
    const auto [s, e] = strands[k];
    bool inner = false;
    // Letters on both lines at one residue mean a neighbour on either side, so the strand lies
    // inside the sheet and cannot start a walk.
    for (int r = s; r <= e && !inner; ++r) inner = is_letter(ch(0, r)) && is_letter(ch(1, r));
    if (inner) continue;
    const char sh = ss.sheet[s - 1];
    if (sh < 'A' || sh > 'Z') continue;
    Row& row = edges[static_cast<std::size_t>(sh - 'A')];
    // The first edge strand in sequence order starts the sheet. A sheet made of inner strands
    // only, such as a closed barrel, gets no start here, and its row stays free for a branch.
    if (row.strand < 0) row.strand = k;
  }
  auto strand_index = [&](int start) {
    for (int k = 0; k < ns; ++k)
      if (strands[k].first == start) return k;
    return -1;
  };

  std::vector<Sheet> sheets(edges.size());
  std::vector<int> remembered;
  // The walk empties the ladders it has used, so the complete table is kept to restore them before
  // the next row.
  const std::vector<LadderEntry> full = ladder;
  // edges can grow while the loop runs, which is why its size is read again each time and rows are
  // addressed by index.
  for (std::size_t row = 0; row < edges.size(); ++row) {
    // sheets grows only here, before a walk begins. The reference list taken below would dangle if
    // sheets were resized during the walk.
    if (row >= sheets.size()) sheets.resize(edges.size());
    sheets[row].branch_of = edges[row].branch_of;
    int cur = edges[row].strand;
    if (cur < 0) continue;
    const int s0 = strands[cur].first;
    char letter = ' ';
    int line = -1;
    for (int l = 0; l < 2; ++l) {
      const char c = ch(l, s0), d = ch(l, s0 + 1);
      if (c != ' ' && (d == c || d == '-')) {
        letter = c;
        line = l;
      }
    }
    if (line < 0) continue;
    auto& list = sheets[row].strands;
    list.push_back({strands[cur].first, strands[cur].second, 0});
    for (;;) {
      if (!is_letter(letter)) break;
      LadderEntry& lad = ladder[ladder_number(letter)];
      if (list.size() >= capacity) break;
      Slot* next = nullptr;
      // The partner is the strand in the other slot. A ladder that was already used has only empty
      // slots, so coming back to it finds no partner and ends the walk.
      for (auto& x : lad.slot)
        if (x.start != kNone && x.start != strands[cur].first) {
          next = &x;
          break;
        }
      if (next == nullptr) break;
      list.push_back({next->start, next->end, lad.sense});
      // next points into the ladder that is emptied two lines further down, so its strand, line
      // and index have to be taken first.
      const int arrived = next->line;
      cur = strand_index(next->start);
      for (auto& x : lad.slot) x = Slot{};
      if (cur < 0) break;
      const auto& sl = strand_ladders[cur];
      // A ladder back to a strand the sheet already lists (the second
      // ladder of a hairpin whose strands also pair elsewhere) is passed
      // over: the walk goes on along the next ladder, and no strand is
      // listed twice.
      const auto back = [&](int n) {
        for (const auto& x : ladder[n].slot)
          if (x.start != kNone && x.start != strands[cur].first)
            return std::any_of(list.begin(), list.end(), [&](const Strand& y) { return y.start == x.start; });
        return false;
      };
      letter = ' ';
      // Prefers a ladder on the other bridge line, which leads away from the strand just left and
      // so across the sheet.
      for (const auto& [n, l] : sl)
        if (l != arrived && !back(n)) {
          letter = static_cast<char>('A' + n - 1);
          break;
        }
      // Falls back to the line of arrival. This may pick the ladder just used, whose slots are
      // empty, so back() does not reject it; the next round then finds no partner and stops.
      if (letter == ' ')
        for (const auto& [n, l] : sl)
          if (l == arrived && !back(n)) {
            letter = static_cast<char>('A' + n - 1);
            break;
          }
      // A strand with more than two ladders opens a branch row.
      if (sl.size() > 2 && std::find(remembered.begin(), remembered.end(), cur) == remembered.end()) {
        // Each strand opens at most one branch, however many rows pass through it. This also
        // bounds the growth of edges.
        remembered.push_back(cur);
        // Looks on the line of arrival for another neighbour than the one the walk came from; the
        // ladder just used is empty by now and drops out. The branch row starts at that neighbour,
        // not at the current strand.
        for (const auto& [n, l] : sl) {
          if (l != arrived) continue;
          const Slot* b = nullptr;
          for (const auto& x : ladder[n].slot)
            if (x.start != kNone && x.start != strands[cur].first) {
              b = &x;
              break;
            }
          if (b == nullptr) continue;
          const int bs = strand_index(b->start);
          // A row without a starting strand is reused before a new one is appended.
          auto empty = std::find_if(edges.begin(), edges.end(), [](const Row& r) { return r.strand < 0; });
          if (empty == edges.end()) {
            edges.push_back({bs, static_cast<int>(row) + 1});
          } else {
            *empty = {bs, static_cast<int>(row) + 1};
          }
          break;
        }
      }
    }
    ladder = full;
  }
  sheets.resize(edges.size());
  // Rows can be appended or turned into branches after their turn in the loop, so size and parent
  // are brought into line with edges once more.
  for (std::size_t row = 0; row < edges.size(); ++row) sheets[row].branch_of = edges[row].branch_of;
  return sheets;
}

// The result has the shape of sheets, entry m describing the bond between strands m - 1 and m.
// Entry 0, and pairs without a bond, keep their default value.
std::vector<std::vector<Registration>> get_hbond_data(const std::vector<Sheet>& sheets) {
  std::vector<std::vector<Registration>> reg(sheets.size());
  for (std::size_t k = 0; k < sheets.size(); ++k) reg[k].resize(sheets[k].strands.size());
  // Backbone hydrogen bonds of the bundle, through the restraint
  // generator; its restraints are removed again. Only amide hydrogens
  // (bonded to a backbone N) donate and only carbonyl oxygens (O) accept:
  // a side-chain bond between two strands (Ser OG-HG ... OG) would
  // otherwise be written as the register of the strands, with atom
  // letters that name backbone atoms.
  const int before = q::ndco;
  const int n_atoms = std::max<int>(q::na, 1);
  Array<bool> donors(1, n_atoms), acceptors(1, n_atoms);
  donors.fill(false);
  acceptors.fill(false);
  auto named = [](int a, const char* name) { return a >= 1 && a <= q::na && trim(q::anam(a).str()) == name; };
  for (int a = 1; a <= q::na; ++a) {
    donors(a) = q::iael(a) == 1 && q::nbond(a) >= 1 && named(q::ibond(1, a), "N");
    acceptors(a) = named(a, "O");
  }
  // The sixth argument is three quarters of the selected structures, rounded down but at least 1:
  // 20 structures give 15, and a single one gives 1 instead of 0.
  makehb(donors, acceptors, 3.5, 90.0, 75.0, std::max(1, 3 * q::nsstr / 4), 1, 1.0);
  struct Bond {
    int r1, r2;
    char a1, a2;
  };
  std::vector<Bond> bonds;
  // Uses the name in anamo when that table exists and its entry is not blank, else the one in
  // anam.
  auto first_letter = [](int a) {
    const std::string n(trim(q::anamo.allocated() && !trim(q::anamo(a).str()).empty() ? q::anamo(a).str()
                                                                                      : q::anam(a).str()));
    return n.empty() ? ' ' : n[0];
  };
  for (int e = before + 1; e <= q::ndco; ++e) {
    if (q::dco(e) <= 0.0) continue;
    int i = q::idcoa(1, e), j = q::idcoa(2, e);
    // The donor's heavy atom, not its hydrogen, names the bond.
    if (q::iael(i) == 1 || q::iael(j) == 1) continue;
    sorta(i, j);
    bonds.push_back({q::iar(i), q::iar(j), first_letter(i), first_letter(j)});
  }
  // From here on only the copies in bonds are used, so the borrowed restraints can go. Leaving the
  // function between makehb and this point would leave them among the real ones.
  q::ndco = before;
  alodco(before, 0);
  dcopoi();

  for (std::size_t k = 0; k < sheets.size(); ++k) {
    const auto& st = sheets[k].strands;
    for (std::size_t m = 1; m < st.size(); ++m) {
      auto in = [](int r, const Strand& s) { return r >= s.start && r <= s.end; };
      // The first bond that joins the two strands is taken. Its residues may come in either order,
      // so both are tried: with strand m - 1 at 10..15 and strand m at 20..25, a bond 12-23
      // matches the second test and is stored as 23, 12.
      for (const auto& b : bonds) {
        if (in(b.r1, st[m]) && in(b.r2, st[m - 1])) {
          reg[k][m] = {b.r1, b.r2, b.a1, b.a2};
          break;
        }
        if (in(b.r2, st[m]) && in(b.r1, st[m - 1])) {
          reg[k][m] = {b.r2, b.r1, b.a2, b.a1};
          break;
        }
      }
    }
  }
  return reg;
}

// Strands are identified by their start residue. The sheets are taken in order and only their runs
// of strands not yet placed are used, so a branch row does not repeat the strands it shares with
// its parent.
std::vector<Sheet> one_sheet_per_strand(const std::vector<Sheet>& sheets,
                                        const std::vector<std::pair<int, int>>& strands) {
  std::vector<Sheet> out;
  std::vector<int> placed;  // start residues of the strands written
  const auto is_placed = [&](int start) { return std::find(placed.begin(), placed.end(), start) != placed.end(); };
  // The pointer leads into out and holds only until out grows; flush uses it at once.
  const auto ending = [&](const Strand* x) -> Sheet* {
    if (x == nullptr) return nullptr;
    for (Sheet& t : out)
      if (!t.strands.empty() && t.strands.back().start == x->start) return &t;
    return nullptr;
  };
  // A run list[i..j] of new strands of one sheet goes behind the strand
  // before it when that one ends a sheet already made, or, reversed,
  // behind the strand after it when that one does; else it opens a sheet
  // of its own. (Senses are relations between neighbours, so they hold in
  // either direction.)
  const auto flush = [&](const std::vector<Strand>& list, std::size_t i, std::size_t j) {
    if (i > j) return;
    std::vector<Strand> run(list.begin() + static_cast<long>(i), list.begin() + static_cast<long>(j) + 1);
    if (Sheet* host = ending(i > 0 ? &list[i - 1] : nullptr)) {
      host->strands.insert(host->strands.end(), run.begin(), run.end());
      return;
    }
    if (Sheet* host = ending(j + 1 < list.size() ? &list[j + 1] : nullptr)) {
      // Sense belongs to a strand and the one before it, so in reverse order each strand takes the
      // sense of its successor in the list. With A-B already made and the list D-C-B, C is added
      // with the sense of B and D with that of C, giving A-B-C-D.
      for (std::size_t m = j + 1; m-- > i;) host->strands.push_back({list[m].start, list[m].end, list[m + 1].sense});
      return;
    }
    // The first strand of a sheet has no neighbour before it, so the sense it had in the longer
    // list is dropped.
    run.front().sense = 0;
    out.push_back(Sheet{run, 0});
  };
  for (const Sheet& sheet : sheets) {
    const auto& list = sheet.strands;
    std::size_t first = 0;
    for (std::size_t m = 0; m < list.size(); ++m) {
      // A strand already placed closes the run before it, and the next run can start only behind
      // it.
      if (!is_placed(list[m].start)) continue;
      if (m > first) flush(list, first, m - 1);
      first = m + 1;
    }
    // The strands of the sheet count as placed once the sheet is done, so
    // that a run can lean on a strand of the same sheet only through the
    // sheets made before it.
    if (first < list.size()) flush(list, first, list.size() - 1);
    for (const Strand& x : list)
      if (!is_placed(x.start)) placed.push_back(x.start);
  }
  // A strand that no sheet took forms one of its own.
  for (const auto& [s, e] : strands)
    if (!is_placed(s)) {
      out.push_back(Sheet{{Strand{s, e, 0}}, 0});
      placed.push_back(s);
    }
  return out;
}

namespace {

// The elements of a file that holds the atoms flagged in written (see
// file_elements); the registrations are found afterwards for the sheets
// as they are then.
void keep_written(Elements& e, const Array<bool>& written) {
  // One written atom is enough for a residue to count as held. The atoms of r end before the first
  // atom of r + 1, so ifira needs an entry beyond the last residue.
  const auto held = [&](int r) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
      if (written(a)) return true;
    return false;
  };
  // Tests the two end residues only, since those are the ones a record names.
  const auto whole = [&](int start, int end) { return held(start) && held(end); };
  std::erase_if(e.helices, [&](const Helix& h) { return !whole(h.start, h.end); });
  std::erase_if(e.strands, [&](const std::pair<int, int>& x) { return !whole(x.first, x.second); });
  std::erase_if(e.turns, [&](const std::pair<int, int>& x) { return !whole(x.first, x.second); });
  // A strand that drops out cuts its sheet, and each remaining run becomes a sheet of its own:
  // 1-2-3-4 without 3 gives 1-2 and 4. The first strand of a run gets sense 0, because its old one
  // referred to the strand that is gone.
  std::vector<Sheet> sheets;
  for (const Sheet& s : e.sheets) {
    Sheet run;
    for (const Strand& x : s.strands) {
      if (whole(x.start, x.end)) {
        run.strands.push_back(x);
        if (run.strands.size() == 1) run.strands.back().sense = 0;
        continue;
      }
      if (!run.strands.empty()) sheets.push_back(run);
      run = Sheet{};
    }
    if (!run.strands.empty()) sheets.push_back(run);
  }
  e.sheets = sheets;
}

}  // namespace

// Returns false with e empty when an error is pending or no residue has an assignment. written
// takes effect only together with records.
bool secondary_elements(int nmin, bool records, Elements& e, const Array<bool>* written) {
  e = Elements{};
  SsStrings ss;
  dssp(nmin, ss_compute, ss);
  if (haverr() || trim(ss.summary).empty()) return false;
  const auto rows = analyze_summary(ss.summary);
  e.helices = helices(rows, ss.chirality);
  e.strands = rows[4];
  e.topology = get_sheet_topology(e.strands, ss);
  // The records and the strand table name every strand once.
  e.sheets = one_sheet_per_strand(e.topology, e.strands);
  if (records) {
    e.turns = get_turn_info(ss, rows[5]);
    // Must come before the registrations, which are matched to the sheets by index and would no
    // longer fit if a sheet were cut afterwards.
    if (written != nullptr) keep_written(e, *written);
    e.registrations = get_hbond_data(e.sheets);
  } else {
    // Screen output needs no bonds, so the restraint generator is not run; the entries are still
    // sized so that the shape matches the sheets.
    e.registrations.resize(e.sheets.size());
    for (std::size_t k = 0; k < e.sheets.size(); ++k) e.registrations[k].resize(e.sheets[k].strands.size());
  }
  return true;
}

// Returns false without a message when no structure is selected, before dssp is called.
bool file_elements(int nmin, Elements& e, const Array<bool>* written) {
  e = Elements{};
  if (q::nsstr == 0) return false;
  return secondary_elements(nmin, true, e, written);
}

// Mode "file" writes PDB records to out, "scrn" prints the helix and sheet tables, and "oviw"
// prints one merged list. written is used by "file" alone.
void use_ss_data(int nmin, std::string_view mode, std::ostream* out, const Array<bool>* written) {
  Elements e;
  if (mode == "file") {
    if (out == nullptr || !file_elements(nmin, e, written)) return;
    write_pdb_helix(e.helices, out, true);
    write_pdb_turns(e.turns, *out);
    write_pdb_sheet(e.sheets, e.registrations, out, true);
    return;
  }
  if (!secondary_elements(nmin, false, e)) {
    // The overview shows its heading even when no element was found, but not after an error.
    if (mode == "oviw" && !haverr()) {
      putlin(2, "   Residue Range    Length     Type");
      putlin(2, std::string(48, '-'));
    }
    return;
  }
  if (mode == "scrn") {
    write_pdb_helix(e.helices, nullptr, false);
    write_pdb_sheet(e.sheets, e.registrations, nullptr, false);
  } else if (mode == "oviw") {
    print_ss_overview(e);
  }
}

namespace {

// A residue as the mmCIF atom rows name it: component, chain (asym),
// number and insertion code ("?" for none).
struct CifResidue {
  std::string comp, asym, ins;
  int seq = 0;
};

CifResidue cif_residue(int r) {
  Str<5> chain, insertion;
  int number = 0;
  rsplit(q::rnum(r).str(), chain, number, insertion, 1);
  CifResidue c;
  c.comp = std::string(trim(name3(r)));
  c.asym = std::string(trimr(chain.str()));
  // The columns are separated by blanks, so an empty chain needs a placeholder, or the values
  // behind it would move one column to the left.
  if (c.asym.empty()) c.asym = ".";
  c.seq = number;
  c.ins = insertion.blank() ? "?" : std::string(trimr(insertion.str()));
  return c;
}

// The residue's columns: label component, chain, number and insertion
// code, then the same three as the author's columns. The label number is
// the residue's place in its chain as the atom rows give it (label_seq),
// where the writer passes one; else its own number.
std::string cif_columns(int r, const Array<int>* label_seq) {
  const CifResidue c = cif_residue(r);
  // The residue's own number is used when there is no table, when r lies outside its bounds or
  // when its entry is not positive.
  const int label = label_seq != nullptr && label_seq->allocated() && r >= label_seq->lbound() &&
                            r <= label_seq->ubound() && (*label_seq)(r) > 0
                        ? (*label_seq)(r)
                        : c.seq;
  const std::string head = left_field(c.comp, 4) + " " + left_field(c.asym, 2);
  // Gives seven columns, in the order of the seven beg_ or end_ tags, or the range_ tags after the
  // atom name. Tags and columns have to be changed together.
  return head + fmt_col(label, 6) + " " + left_field(c.ins, 2) + " " + head + fmt_col(c.seq, 6);
}

void loop_head(std::ostream& out, std::string_view category, std::initializer_list<const char*> tags) {
  out << "#\nloop_\n";
  for (const char* t : tags) out << "_" << category << "." << t << '\n';
}

}  // namespace

// Writes a loop only when it has at least one row, helices and turns first, then the sheets.
// Nothing is written when file_elements returns false.
void write_cif_sec_struct(int nmin, std::ostream& out, const Array<bool>* written, const Array<int>* label_seq) {
  const auto columns = [label_seq](int r) { return cif_columns(r, label_seq); };
  Elements e;
  if (!file_elements(nmin, e, written)) return;
  const bool conf = !e.helices.empty() || !e.turns.empty();
  if (conf) {
    // Lists only the types that occur in the rows of struct_conf below.
    loop_head(out, "struct_conf_type", {"id"});
    if (!e.helices.empty()) out << "HELX_P\n";
    if (!e.turns.empty()) out << "TURN_P\n";
    loop_head(out, "struct_conf",
              {"conf_type_id", "id", "pdbx_PDB_helix_id", "beg_label_comp_id", "beg_label_asym_id",
               "beg_label_seq_id", "pdbx_beg_PDB_ins_code", "beg_auth_comp_id", "beg_auth_asym_id",
               "beg_auth_seq_id", "end_label_comp_id", "end_label_asym_id", "end_label_seq_id",
               "pdbx_end_PDB_ins_code", "end_auth_comp_id", "end_auth_asym_id", "end_auth_seq_id",
               "pdbx_PDB_helix_class", "pdbx_PDB_helix_length"});
    int k = 0;
    for (const Helix& h : e.helices) {
      ++k;
      out << "HELX_P HELX_P" << left_field(std::to_string(k), 4) << fmt_i(k, 4) << " " << columns(h.start)
          << " " << columns(h.end) << fmt_i(h.cls, 3) << fmt_i(h.end - h.start + 1, 5) << '\n';
    }
    k = 0;
    for (const auto& [s, f] : e.turns) {
      ++k;
      // A turn has no helix class and no helix length, so question marks fill these two columns.
      out << "TURN_P TURN_P" << left_field(std::to_string(k), 4) << fmt_i(k, 4) << " " << columns(s)
          << " " << columns(f) << "  ?    ?\n";
    }
  }
  // Sheets that hold strands, named A, B, ... as in the SHEET records.
  std::vector<std::size_t> used;
  for (std::size_t k = 0; k < e.sheets.size(); ++k) {
    if (!e.sheets[k].strands.empty()) used.push_back(k);
  }
  if (used.empty()) return;
  loop_head(out, "struct_sheet", {"id", "number_strands"});
  for (std::size_t i = 0; i < used.size(); ++i) {
    out << left_field(sheet_id(static_cast<int>(i) + 1), 3) << fmt_i(static_cast<int>(e.sheets[used[i]].strands.size()), 4)
        << '\n';
  }
  bool order = false;
  for (const std::size_t k : used) order = order || e.sheets[k].strands.size() > 1;
  // Sheets of a single strand have no pair to describe; if there are no others, the loop is left
  // out.
  if (order) {
    loop_head(out, "struct_sheet_order", {"sheet_id", "range_id_1", "range_id_2", "sense"});
    for (std::size_t i = 0; i < used.size(); ++i) {
      const auto& st = e.sheets[used[i]].strands;
      // Strand ids count from 1, so index m and the strand before it are written as m and m + 1:
      // the first pair is 1 2.
      for (std::size_t m = 1; m < st.size(); ++m) {
        out << left_field(sheet_id(static_cast<int>(i) + 1), 3) << fmt_i(static_cast<int>(m), 4)
            << fmt_i(static_cast<int>(m) + 1, 4) << " " << (st[m].sense > 0 ? "parallel" : "anti-parallel") << '\n';
      }
    }
  }
  loop_head(out, "struct_sheet_range",
            {"sheet_id", "id", "beg_label_comp_id", "beg_label_asym_id", "beg_label_seq_id", "pdbx_beg_PDB_ins_code",
             "beg_auth_comp_id", "beg_auth_asym_id", "beg_auth_seq_id", "end_label_comp_id", "end_label_asym_id",
             "end_label_seq_id", "pdbx_end_PDB_ins_code", "end_auth_comp_id", "end_auth_asym_id", "end_auth_seq_id"});
  for (std::size_t i = 0; i < used.size(); ++i) {
    const auto& st = e.sheets[used[i]].strands;
    for (std::size_t m = 0; m < st.size(); ++m) {
      out << left_field(sheet_id(static_cast<int>(i) + 1), 3) << fmt_i(static_cast<int>(m) + 1, 4) << " "
          << columns(st[m].start) << " " << columns(st[m].end) << '\n';
    }
  }
  // One hydrogen bond between each strand and the one before it.
  std::vector<std::string> bonds;
  // The rows are collected first, because only then is it known whether the loop needs a heading.
  for (std::size_t i = 0; i < used.size(); ++i) {
    const auto& reg = e.registrations[used[i]];
    for (std::size_t m = 1; m < reg.size(); ++m) {
      const Registration& g = reg[m];
      if (g.cur == kNone) continue;
      const std::string prev(1, g.prev_atom), cur(1, g.cur_atom);
      // Range 1 is the previous strand, so its atom and residue come first, the reverse of the
      // order in the SHEET records.
      bonds.push_back(left_field(sheet_id(static_cast<int>(i) + 1), 3) + fmt_i(static_cast<int>(m), 4) +
                      fmt_i(static_cast<int>(m) + 1, 4) + " " + left_field(prev, 2) + " " + columns(g.prev) +
                      " " + left_field(cur, 2) + " " + columns(g.cur));
    }
  }
  if (bonds.empty()) return;
  loop_head(out, "pdbx_struct_sheet_hbond",
            {"sheet_id", "range_id_1", "range_id_2", "range_1_label_atom_id", "range_1_label_comp_id",
             "range_1_label_asym_id", "range_1_label_seq_id", "range_1_PDB_ins_code", "range_1_auth_comp_id",
             "range_1_auth_asym_id", "range_1_auth_seq_id", "range_2_label_atom_id", "range_2_label_comp_id",
             "range_2_label_asym_id", "range_2_label_seq_id", "range_2_PDB_ins_code", "range_2_auth_comp_id",
             "range_2_auth_asym_id", "range_2_auth_seq_id"});
  for (const std::string& b : bonds) out << b << '\n';
}

}  // namespace quarn::pdb_sec_struct
