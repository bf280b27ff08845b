// Distance-restraint files (read actions upl and lol).
//
// One restraint per line:
//   residue-number residue-name atom residue-number residue-name atom bound [weight]
// An ambiguous restraint continues on the following lines with further atom
// pairs and no bound (six words) or the bound 0. A line of two words (residue
// number and name) sets the first residue for following lines of five or six
// words whose fifth word is a number (atom residue-number residue-name atom
// bound [weight]); every restraint line sets it as well. A weight word that
// begins with "<" or ">" is ignored. "#" starts a comment, stored with the
// restraint; the tags "#peak", "#plist", "#SUP", "#QF", "#CAP" and "#POP"
// followed by a value fill the restraint's attributes, and "##" separates
// tags from the comment.
//
// Deliberate deviation: in warning or skip mode, a restraint whose first
// line names an unknown residue or atom is skipped as a whole, its further
// atom-pair lines included; they are never joined to the restraint before.
#include "io/distance_reader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/restraint_lines.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "data/pointers.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/offset_array.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kMaxWords = 15;

// The line split into its restraint part, tag text and comment.
void split_comment(std::string& line, std::string& tags, std::string& comment) {
  tags.clear();
  comment.clear();
  const std::size_t hash = line.find('#');
  if (hash == std::string::npos) return;
  tags = line.substr(hash);
  line.resize(hash);
  const auto left = [](std::string_view s) { return std::string(trim(s)); };
  const std::size_t dd = tags.find("##");
  if (dd != std::string::npos) {
    comment = left(std::string_view(tags).substr(dd + 2));
    tags.resize(dd);
    return;
  }
  static constexpr std::string_view keys[] = {"#peak ", "#SUP ", "#QF ", "#CAP ", "#POP "};
  const bool tagged = std::any_of(std::begin(keys), std::end(keys),
                                  [&](std::string_view k) { return tags.find(k) != std::string::npos; });
  if (!tagged) {
    comment = left(std::string_view(tags).substr(1));
    tags.clear();
  }
}

// Reads the tagged values of the tag text into entry e; false when a value
// does not read.
bool read_tags(std::string_view tags, int e) {
  if (lenstr(tags) == 0) return true;
  Array<Str<20>> w(1, kMaxWords);
  int n = 0;
  ssplit(tags, w, n, kMaxWords);
  for (int k = 1; k < n; ++k) {
    const std::string_view key = w(k).str();
    const std::string_view value = w(k + 1).str();
    if (key == "#peak" || key == "#plist") {
      const auto v = restraint_lines::int_word(value.substr(0, std::min<std::size_t>(value.size(), 10)));
      if (!v) return false;
      (key == "#peak" ? q::idcpk : q::idcpkl)(e) = *v;
    } else if (key == "#SUP" || key == "#QF" || key == "#CAP" || key == "#POP") {
      const auto v = list_read_r(value);
      if (!v) return false;
      Array<double>& field = key == "#SUP" ? q::supdco : key == "#QF" ? q::qfdco : key == "#CAP" ? q::dcocap : q::dcopop;
      field(e) = *v;
    }
  }
  return true;
}

// Drops the new restraints (entries after k0) that repeat a stored
// restraint of the kind; the kept ones move down over the gaps. The
// restraints are compared by their classes of equal atom-pair sets, in
// n log n: a file read with add onto a large store does not compare every
// new restraint with every stored one. New restraints that only repeat each
// other are kept.
void drop_repeats(int k0, int kind) {
  if (k0 < 1 || q::ndco <= k0) return;
  Array<bool> use(1, q::ndco);
  for (int e = 1; e <= q::ndco; ++e) use(e) = q::indco(e) > 0 && (e > k0 || q::dco(e) * kind >= 0.0);
  std::vector<char> repeat(static_cast<std::size_t>(q::ndco) + 1, 0);
  for (const std::vector<int>& equal : dco_classes(use)) {
    if (equal.front() > k0) continue;
    for (const int e : equal)
      if (e > k0) repeat[static_cast<std::size_t>(e)] = 1;
  }
  int m = k0;
  for (int h = k0 + 1; h <= q::ndco; ++h) {
    const int len = q::indco(h);
    if (len <= 0 || repeat[static_cast<std::size_t>(h)] != 0) continue;
    for (int r = 0; r < len; ++r) copdco(h + r, ++m);
  }
  q::ndco = m;
}

}  // namespace

void getdco(std::istream& in, int kind, int mode, bool ordered, bool add) {
  const int k0 = q::ndco;
  int n = k0;                 // entries stored
  bool stored = false;        // a restraint stored from this file
  bool skipping = false;      // the current restraint's first line was skipped
  Str<20> first_number, first_name;
  bool have_first = false;
  Array<Str<20>> w(1, kMaxWords + 2);
  std::string raw, line, tags, comment;
  int count = 0;
  int lone = 0;  // the first line of two words (a residue of the next line)
  std::string lone_raw;
  bool restraint_line = false;

  while (restraint_lines::next_line(in, raw, count)) {
    const auto read_error = [&] { restraint_lines::read_error(count, raw); };
    line = raw;
    split_comment(line, tags, comment);
    if (lenstr(line) == 0) continue;
    int nw = 0;
    ssplit(line, w, nw, kMaxWords);
    if (restraint_lines::number_cut(line, nw)) return read_error();

    if (nw == 2) {
      if (lone == 0) {
        lone = count;
        lone_raw = raw;
      }
      first_number = w(1);
      first_name = w(2);
      have_first = true;
      continue;
    }
    if ((nw == 5 || nw == 6) && have_first &&
        std::string_view("0123456789.").find(w(5).str().empty() ? ' ' : w(5).str()[0]) != std::string_view::npos) {
      for (int k = nw; k >= 1; --k) w(k + 2) = w(k);
      w(1) = first_number;
      w(2) = first_name;
      nw += 2;
    }
    if (nw < 6 || nw > 8) return read_error();
    restraint_line = true;

    // A restraint line.
    const int e = n + 1;
    alodco(e, 1000, -std::max<int>(1, static_cast<int>(comment.size())));
    inidco(e);
    q::idcoid(e) = e;
    first_number = w(1);
    first_name = w(2);
    have_first = true;
    int a1 = 0, a2 = 0;
    const int r1 = iresid(w(1).str(), w(2).str(), mode);
    if (haverr()) return read_error();
    if (r1 != 0) a1 = iatom(w(3).str(), r1, mode);
    if (haverr()) return read_error();
    int r2 = 0;
    if (a1 != 0) r2 = iresid(w(4).str(), w(5).str(), mode);
    if (haverr()) return read_error();
    if (r2 != 0) a2 = iatom(w(6).str(), r2, mode);
    if (haverr()) return read_error();
    if (a1 == 0 || a2 == 0) {
      // A first line (a bound that is not 0) starts a restraint that is
      // skipped as a whole; a further pair is dropped alone.
      const auto b = nw >= 7 ? list_read_r(w(7).str()) : std::optional<double>(0.0);
      if (!b || *b != 0.0) skipping = true;
      continue;
    }
    if (!ordered) sorta(a1, a2);
    q::idcoa(1, e) = a1;
    q::idcoa(2, e) = a2;
    q::idcl(e) = q::ndcl;
    double bound = 0.0;
    if (nw >= 7) {
      const auto b = list_read_r(w(7).str());
      if (!b) return read_error();
      bound = *b;
    }
    if (bound < 0.0) {
      errmsg("Negative distance bound.");
      return read_error();
    }
    if (bound == 0.0) {
      if (skipping) continue;
      if (!stored) {
        errmsg("Illegal ambiguous distance restraint.");
        return read_error();
      }
    } else {
      skipping = false;
    }
    q::dco(e) = kind == -1 ? -bound : bound;
    if (nw == 8 && w(8).str()[0] != '<' && w(8).str()[0] != '>') {
      const auto v = list_read_r(w(8).str());
      if (!v) return read_error();
      q::weidco(e) = *v;
    }
    q::dcocmt(e) = comment;
    if (!read_tags(tags, e)) return read_error();
    n = e;
    stored = true;
  }

  // Lines of two words and no restraint line after them are a file of
  // another kind (a sequence), not an empty restraint list.
  if (lone > 0 && !restraint_line) {
    errmsg("No distance restraint line follows the residue of line " + intp(lone) +
           " (a file of another kind?).");
    return restraint_lines::read_error(lone, lone_raw);
  }
  q::ndco = n;
  dcopoi();
  if (add) drop_repeats(k0, kind);
  alodco(q::ndco, 0);
  dcopoi();
  for (int k = 1; k <= q::ndco; ++k) {
    if (q::indco(k) >= 0) continue;
    const int f = k + q::indco(k);
    q::idcoid(k) = q::idcoid(f);
    q::idcpk(k) = q::idcpk(f);
    q::idcpkl(k) = q::idcpkl(f);
    q::qfdco(k) = q::qfdco(f);
  }
  q::indcap = false;
  q::indpop = false;
  for (int k = 1; k <= q::ndco; ++k) {
    if (q::dcocap(k) < 1.0e10) q::indcap = true;
    if (q::dcopop(k) != 1.0) q::indpop = true;
  }
}

}  // namespace quarn
