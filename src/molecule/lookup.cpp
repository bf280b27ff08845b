#include "molecule/lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"
#include "support/text_utils.h"

namespace quarn {

bool one_word_name(std::string_view name) {
  const std::string stored(trim(fit(name, 5)));
  for (char c : stored)
    if (static_cast<unsigned char>(c) <= ' ') return false;
  return true;
}

namespace q = quarndata;

namespace {

// iresid's memory of the previous call (text and name, 10 characters
// each); unset at program start, so that the first call counts as new.
bool have_previous = false;
Str<10> previous_text;
Str<10> previous_name;

bool same_as_previous(std::string_view text, std::string_view name) {
  return have_previous && previous_text == fit(text, 10) && previous_name == fit(name, 10);
}

void remember(std::string_view text, std::string_view name) {
  have_previous = true;
  previous_text = fit(text, 10);
  previous_name = fit(name, 10);
}

ResidueIndex* current_index = nullptr;

// First residue whose number text equals text; when there is none, the
// first one that equals text without a leading "A"; 0 when neither. The
// text itself comes first: in a molecule of chains A and AA (a stack of
// more chains than letters), AA1 is residue AA1 and not A1.
int find_residue(std::string_view text) {
  // Residue numbers are held without trailing blanks: trimmed texts compare
  // as txteq does.
  const std::string_view t = trimr(text);
  const bool chain_a = !text.empty() && text[0] == 'A';
  const std::string_view t1 = chain_a ? trimr(text.substr(1)) : std::string_view();
  if (current_index != nullptr && current_index->enabled()) {
    const int i = current_index->first(t);
    return i > 0 || !chain_a ? i : current_index->first(t1);
  }
  int stripped = 0;
  for (int i = 1; i <= q::nr; ++i) {
    const std::string_view n = trimr(q::rnum(i).str());
    if (n == t) return i;
    if (stripped == 0 && chain_a && n == t1) stripped = i;
  }
  return stripped;
}

// Residue name and number of residue r for messages.
std::string residue_words(int r) { return strp(q::rnam(r).str()) + " " + strp(q::rnum(r).str()); }

// True when the atom name at k begins with prefix and is longer than it.
bool extends(int k, const std::string& prefix) {
  const std::string n = pad(q::anam(k).str(), 5);
  return n.compare(0, prefix.size(), prefix) == 0 && lenstr(n) > prefix.size();
}

// The stereo pair of atoms first..last whose names both extend prefix: the
// two members of a two-member pseudo atom, the pair with the lower first
// member when several qualify (the nucleotide entries put H2' and H2'' of
// DG before H21 and H22).
// Returns the lower member for x, the higher for y; 0 when there is none.
// The pseudo-atom table is made when a molecule is completed; a lookup
// while one is being built (the covalent links of a NEF molecular system)
// finds none and takes the rule by names alone.
int stereo_pair(const std::string& prefix, bool x, int first, int last) {
  if (!q::nqa.allocated() || !q::iqa.allocated() || q::nqa.lbound() > first || q::nqa.ubound() < last ||
      q::iqa.lbound(2) > first || q::iqa.ubound(2) < last)
    return 0;
  int lo = 0;
  int hi = 0;
  for (int p = first; p <= last; ++p) {
    if (q::nqa(p) != 2) continue;
    const int a = std::min(q::iqa(1, p), q::iqa(2, p));
    const int b = std::max(q::iqa(1, p), q::iqa(2, p));
    if (a < first || b > last || !extends(a, prefix) || !extends(b, prefix)) continue;
    if (lo == 0 || a < lo) {
      lo = a;
      hi = b;
    }
  }
  return x ? lo : hi;
}

// The stereo-suffix rule for the 5-character name w among the atoms
// first..last: "x" and "y" name the two members of a stereo pair whose
// names begin with the rest of w. Without such a pair, "x" gives the first
// atom whose name begins with the rest, "y" the last one; an atom named the
// rest itself (the base H5 next to H5' and H5'') is never taken. 0 when the
// rule does not apply or finds nothing.
int stereo_suffix(const std::string& w, int first, int last) {
  const std::size_t l = lenstr(w);
  if (l == 0) return 0;
  const char s = w[l - 1];
  const bool x = l > 1 && s == 'x';
  if (!x && s != 'y') return 0;
  const std::string prefix = w.substr(0, l - 1);
  if (!prefix.empty())
    if (int k = stereo_pair(prefix, x, first, last); k > 0) return k;
  auto begins = [&](int k) {
    const std::string n = pad(q::anam(k).str(), 5);
    return n.compare(0, prefix.size(), prefix) == 0 && (prefix.empty() || lenstr(n) > prefix.size());
  };
  if (x) {
    for (int k = first; k <= last; ++k)
      if (begins(k)) return k;
  } else {
    for (int k = last; k >= first; --k)
      if (begins(k)) return k;
  }
  return 0;
}

bool is_wild(char c) { return c == '#' || c == '%' || c == '*'; }

void report(int mode, const std::string& message) {
  if (mode == 0)
    errmsg(message);
  else if (mode == 1)
    wrnmsg(message);
}

}  // namespace

std::int32_t iresid(std::string_view text, std::string_view name, int mode) {
  const int i = find_residue(text);
  const bool repeated = same_as_previous(text, name);
  if (i > 0) {
    if (mode < 2 && !txteq(name, q::rnam(i).str()) && !txteq(name, "*") && !repeated)
      wrnmsg("Wrong name " + strq(trimr(name)) + " for residue " + residue_words(i) + ".");
  } else if (mode == 0) {
    errmsg("Illegal residue number " + strp(trimr(text)) + ".");
  } else if (mode == 1 && !(have_previous && previous_text == fit(text, 10))) {
    wrnmsg("Illegal residue number " + strp(trimr(text)) + ".");
  }
  remember(text, name);
  return i;
}

std::int32_t iatom(std::string_view name, int r, int mode) {
  const int first = q::ifira(r);
  const int last = q::ifira(r + 1) - 1;
  // Exact name.
  const std::string w = pad(fit(name, 5), 5);
  for (int k = first; k <= last; ++k)
    if (txteq(q::anam(k).str(), w)) return k;
  // Stereo suffix.
  if (int k = stereo_suffix(w, first, last); k > 0) return k;
  // H-names of pseudo atoms and Q-names of their members.
  if (w[0] == 'H' || w[0] == 'Q') {
    std::string v = w;
    for (int pass = 0; pass < 2; ++pass) {
      const std::size_t l = lenstr(v);
      if (l > 0 && is_wild(v[l - 1])) v[l - 1] = ' ';
    }
    std::string a1, a2;
    if (v[0] == 'H') {
      a1 = "Q" + v.substr(1, 4);
      a2 = fit("QQ" + v.substr(1, 4), 5);
    } else if (v[1] == 'Q') {
      a1 = "H" + v.substr(2, 3);
      a2 = "-";
    } else {
      a1 = "H" + v.substr(1, 4);
      a2 = "-";
    }
    // A bare "Q" or "QQ" names no group of protons: its H-form would be
    // the amide proton H.
    if (v[0] == 'Q' && lenstr(a1) == 1) a1 = "-";
    a1 = pad(a1, 5);
    a2 = pad(a2, 5);
    for (int k = first; k <= last; ++k)
      if (txteq(q::anam(k).str(), a1) || txteq(q::anam(k).str(), a2)) return k;
    if (int k = stereo_suffix(a1, first, last); k > 0) return k;
    if (int k = stereo_suffix(a2, first, last); k > 0) return k;
  }
  // "#" and "%" as one-character wildcards.
  std::string p = w.substr(0, lenstr(w));
  for (char& c : p)
    if (c == '#' || c == '%') c = '?';
  for (int k = first; k <= last; ++k)
    if (match(q::anam(k).str(), p)) return k;
  if (mode < 2) report(mode, "Illegal atom name " + strq(trimr(name)) + " for residue " + residue_words(r) + ".");
  return 0;
}

std::int32_t iangle(std::string_view name, int r, int mode) {
  for (int p = q::ifird(r); p <= q::ifird(r + 1) - 1; ++p) {
    const int k = q::idord(p);
    if (txteq(q::dnam(k).str(), name)) return k;
  }
  if (mode < 2) report(mode, "Illegal angle name " + strq(trimr(name)) + " for residue " + residue_words(r) + ".");
  return 0;
}

namespace {

constexpr int kMaxWords = 20;
constexpr int kMaxNames = 10;
constexpr int kMaxAtoms = 10;
constexpr int kMaxMembers = 100;

// The atom named by the selection, 0 when the selection names none.
int xplor_atom(std::string_view text) {
  std::string s = fit(text, 200);
  upcase(s);
  // An empty quoted segment identifier stands for chain A; then quotes and
  // parentheses become blanks.
  const std::size_t l = lenstr(s);
  std::size_t open = std::string::npos;
  for (std::size_t i = 0; i < l; ++i) {
    if (s[i] != '"') continue;
    if (open == std::string::npos) {
      open = i;
      continue;
    }
    if (lenstr(std::string_view(s).substr(open + 1, i - open - 1)) == 0) {
      s.replace(open, i - open + 1, pad("A", i - open + 1));
    }
    open = std::string::npos;
  }
  for (char& c : s)
    if (c == '"' || c == '(' || c == ')') c = ' ';

  Array<Str<20>> words(1, kMaxWords);
  int nw = 0;
  ssplit(s, words, nw, kMaxWords);
  if (nw == 0) return 0;

  bool have_residue = false, have_segid = false;
  int resnum = 0;
  std::string segid;
  std::vector<std::string> names;
  // A selection that names atoms of two residues or two chains, such as
  // ((resid 2 and name HB1) or (resid 4 and name HB2)), is no atom of one
  // residue: it fails rather than give the first residue's atoms. So does
  // one that leaves atoms out (name HB* and not name HB3) or spans a range
  // of residues (resid 2 : 4): read as a plain list of names and one
  // residue it would give other atoms than the ones it selects.
  for (int i = 1; i <= nw; ++i) {
    const std::string& word = words(i).str();
    if (word == "NOT" || word == ":") return 0;
    if (word.size() >= 5 && index("RESIDUE", word) > 0) {
      if (i == nw) return 0;
      bool err = false;
      const int number = ival(fit(words(i + 1).str(), 10), err);
      if (err) return 0;
      if (have_residue && number != resnum) return 0;
      resnum = number;
      have_residue = true;
      ++i;
    } else if (word == "NAME") {
      if (i == nw || static_cast<int>(names.size()) == kMaxNames) return 0;
      names.push_back(fit(words(i + 1).str(), 5));
      ++i;
    } else if (word == "SEGID") {
      if (i == nw) return 0;
      const std::string id = fit(words(i + 1).str(), 10);
      if (have_segid && id != segid) return 0;
      segid = id;
      have_segid = true;
      ++i;
    }
  }
  if (!have_residue) return 0;

  const std::string number = fit(std::string(trimr(segid)) + intstr(resnum), 10);
  const int r = find_residue(number);
  remember(number, "*");
  if (r == 0 || names.empty()) return 0;

  for (std::string& n : names)
    for (char& c : n) {
      if (c == '#') c = '*';
      if (c == '%' || c == '+') c = '?';
    }
  std::vector<int> found;
  auto collect = [&] {
    for (int k = q::ifira(r); k <= q::ifira(r + 1) - 1; ++k) {
      bool hit = false;
      for (const std::string& n : names) hit = hit || match(q::anam(k).str(), trimr(n));
      if (!hit) continue;
      if (static_cast<int>(found.size()) == kMaxAtoms) return false;
      found.push_back(k);
    }
    return true;
  };
  if (!collect()) return 0;
  // X-PLOR tables call the amide proton HN; the library calls it H.
  if (found.empty()) {
    bool renamed = false;
    for (std::string& n : names) {
      if (trimr(n) == "HN") {
        n = "H";
        renamed = true;
      }
    }
    if (renamed && !collect()) return 0;
  }
  if (found.empty()) return 0;
  if (found.size() == 1) return found[0];

  // Several atoms: the smallest pseudo atom of the residue holding them all.
  int best = 0;
  for (int k = q::ifira(r); k <= q::ifira(r + 1) - 1; ++k) {
    const int m = q::nqa(k);
    if (m < 1 || m >= kMaxMembers) continue;
    bool all = true;
    for (int a : found) {
      bool member = false;
      for (int j = 1; j <= m && !member; ++j) member = q::iqa(j, k) == a;
      all = all && member;
    }
    if (all && (best == 0 || m < q::nqa(best))) best = k;
  }
  return best;
}

}  // namespace

std::int32_t iaxp(std::string_view text, int mode) {
  const int a = xplor_atom(text);
  if (a == 0 && mode < 2) report(mode, "Illegal atom selection " + strq(trimr(text)) + ".");
  return a;
}

int residue_type(std::string_view name) {
  if (trimr(name).size() > 5) return 0;
  const Str<5> wanted = fit(name, 5);
  for (int k = 1; k <= q::naa; ++k) {
    if (q::aanam(k) == wanted && txteq(q::aatyp(k), "RESID")) return k;
  }
  return 0;
}

ResidueIndex::ResidueIndex(bool enabled) : enabled_(enabled), outer_(current_index) { current_index = this; }

ResidueIndex::~ResidueIndex() {
  current_index = outer_;
  if (!enabled_)
    for (ResidueIndex* o = outer_; o != nullptr; o = o->outer_) o->stale_ = true;
}

void ResidueIndex::make() {
  first_.clear();
  for (int i = 1; i <= q::nr; ++i) first_.emplace(std::string(trimr(q::rnum(i).str())), i);
  stale_ = false;
}

int ResidueIndex::first(std::string_view t) {
  if (stale_) make();
  for (int pass = 0; pass < 2; ++pass) {
    const auto it = first_.find(std::string(t));
    if (it == first_.end()) return 0;
    const int i = it->second;
    if (i <= q::nr && trimr(q::rnum(i).str()) == t) return i;
    make();
  }
  return 0;
}

}  // namespace quarn
