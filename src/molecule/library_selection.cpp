// Selections over the residue library and over lists of names.
#include "molecule/library_selection.h"

#include <string>
#include <vector>

#include "data/quarndata.h"
#include "support/conversion.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The words of a selection text (runs of characters above the blank).
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string w;
  for (char ch : text) {
    // The cast matters where char is signed: characters above 127 would be negative and would
    // count as blanks.
    if (static_cast<unsigned char>(ch) <= 32) {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += ch;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// Only a word of one character is an operator, so it must stand between blanks: "* - H*"
// subtracts, while "-H*" is a single word.
bool is_operator(std::string_view w) {
  return w == "=" || w == "+" || w == "-" || w == "/" || w == "!";
}

// Handles one word of a selection: an operator closes the running term
// (unless it is the first word), becomes the current operator and opens an
// empty term; true if w was an operator.
template <class Close, class Clear>
bool take_operator(const std::string& w, bool& first, char& op, Close close_term,
                   Clear clear_term) {
  const bool is_op = is_operator(w);
  if (is_op) {
    // An operator as the first word has no term before it. Closing one there would merge an empty
    // term, which selects everything.
    if (!first) close_term();
    op = w[0];
    clear_term();
  }
  first = false;
  return is_op;
}

// Merges a closed term into the result so far. "=" and "!" disregard that result: "A ! B" gives
// everything except B, whatever A selected.
bool combine(char op, bool result, bool term) {
  switch (op) {
    case '+': return result || term;
    case '-': return result && !term;
    case '/': return result && term;
    case '!': return !term;
    default: return term;
  }
}

bool is_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

bool blank_or_all(std::string_view text) {
  const std::string_view t = trim(text);
  return t.empty() || t == "*";
}

// Element code of the atom type of library atom j of entry k.
int element(int j, int k) {
  // A type number out of range gives -1, which no class word accepts; 0 would count as a pseudo
  // atom.
  const int t = q::iattyp(j, k);
  return t >= 1 && t <= q::nattyp ? q::iatel(t) : -1;
}

bool is_class_word(std::string_view w) {
  return w == "BACKBONE" || w == "HEAVY" || w == "PSEUDO" || w == "HYDROGEN" || w == "CARBON" ||
         w == "NITROGEN" || w == "OXYGEN" || w == "PHOSPHOR" || w == "SULFUR";
}

// Whether library atom j of entry k has the element class of word w.
bool in_class(std::string_view w, int j, int k) {
  const int el = element(j, k);
  // Leaves out hydrogen as well as pseudo atoms (0) and atoms of unknown type (-1).
  if (w == "HEAVY") return el > 1;
  if (w == "PSEUDO") return el == 0;
  if (w == "HYDROGEN") return el == 1;
  if (w == "CARBON") return el == 6;
  if (w == "NITROGEN") return el == 7;
  if (w == "OXYGEN") return el == 8;
  if (w == "PHOSPHOR") return el == 15;
  return w == "SULFUR" && el == 16;
}

// Adds the library atoms of a class word to the term.
void class_word(std::string_view w, Array2<bool>& term) {
  for (int k = 1; k <= q::naa; ++k) {
    if (w == "BACKBONE") {
      // The bond atoms of the angles that move the rest of the chain.
      for (int j = 1; j <= q::ndih(k); ++j)
        if (q::ldihat(j, k) < 1)
          for (int m = 2; m <= 3; ++m) {
            const int a = q::idihat(m, j, k);
            // The axis atoms come from the angle table, so their numbers are checked against the
            // entry before they are used as an index.
            if (a >= 1 && a <= q::nat(k)) term(a, k) = true;
          }
    } else {
      for (int j = 1; j <= q::nat(k); ++j)
        if (in_class(w, j, k)) term(j, k) = true;
    }
  }
}

}  // namespace

// Reads the words from left to right into a running term and merges it into flags at each operator
// and at the end. Within a term, alternatives of the same kind add up, while the item part and the
// residue part must both hold: "HA HB @ALA" selects HA and HB in ALA only.
void sellib(std::string_view text, int mode, Array2<bool>& flags, int max, int& status) {
  status = 0;
  const int naa = q::naa;
  const bool atoms = mode == 1;
  const bool all = blank_or_all(text);
  for (int k = 1; k <= naa; ++k)
    for (int j = 1; j <= max; ++j) flags(j, k) = all;
  if (all) return;

  auto items = [&](int k) { return atoms ? q::nat(k) : q::ndih(k); };
  Array2<bool> term(std::max(max, 1), std::max(naa, 1));
  Array<bool> residue(1, std::max(naa, 1));
  bool has_item = false;
  bool has_residue = false;
  // Starting with "=" makes the first term replace the empty result.
  char op = '=';
  auto clear_term = [&] {
    for (int k = 1; k <= naa; ++k) {
      residue(k) = false;
      for (int j = 1; j <= max; ++j) term(j, k) = false;
    }
    has_item = has_residue = false;
  };
  auto close_term = [&] {
    for (int k = 1; k <= naa; ++k)
      for (int j = 1; j <= max; ++j) {
        // A part that the term does not mention sets no limit. "@ALA" alone thus flags every row
        // up to max, also rows beyond the entry's last atom or angle, so callers must stop at nat
        // or ndih.
        const bool t = (!has_residue || residue(k)) && (!has_item || term(j, k));
        flags(j, k) = combine(op, flags(j, k), t);
      }
  };
  clear_term();
  bool first = true;
  for (const std::string& w : words_of(text)) {
    // An operator as the very first word applies to the empty result.
    if (take_operator(w, first, op, close_term, clear_term)) continue;
    // Tested before the name patterns, as these words begin with a letter as well. For angles they
    // are ordinary patterns.
    if (atoms && is_class_word(w)) {
      class_word(w, term);
      has_item = true;
    } else if (w == "RENAMED") {
      // Selects the items whose current name differs from the one kept in atnaml or dinaml, which
      // are those that a rename with "*" would change.
      has_item = true;
      for (int k = 1; k <= naa; ++k)
        for (int j = 1; j <= items(k); ++j)
          if (atoms ? q::atnam(j, k) != q::atnaml(j, k) : q::dihnam(j, k) != q::dinaml(j, k))
            term(j, k) = true;
    } else if (is_letter(w[0]) || w[0] == '*' || w[0] == '?' || w[0] == '~' || w[0] == '&') {
      has_item = true;
      // The first character chooses the name to compare and is cut off: "~" the library name, "&"
      // the name of the atom type. For angles, which have no type, "&" compares the current name.
      const std::string pattern = w[0] == '~' || w[0] == '&' ? w.substr(1) : w;
      for (int k = 1; k <= naa; ++k)
        for (int j = 1; j <= items(k); ++j) {
          std::string name;
          if (w[0] == '~') {
            name = atoms ? q::atnaml(j, k).str() : q::dinaml(j, k).str();
          } else if (w[0] == '&' && atoms) {
            const int t = q::iattyp(j, k);
            name = t >= 1 && t <= q::nattyp ? q::attyp(t).str() : std::string();
          } else {
            name = atoms ? q::atnam(j, k).str() : q::dihnam(j, k).str();
          }
          if (match(name, pattern)) term(j, k) = true;
        }
    } else if (w[0] == '@') {
      has_residue = true;
      // "@~ALA" drops two characters and compares ALA with the library name; "@ALA" drops one and
      // compares it with the current name.
      const bool library_name = w.size() > 1 && w[1] == '~';
      const std::string pattern = w.substr(library_name ? 2 : 1);
      for (int k = 1; k <= naa; ++k)
        if (match(library_name ? q::aanaml(k).str() : q::aanam(k).str(), pattern)) residue(k) = true;
    }
  }
  // No operator follows the last term, so it has to be merged here.
  close_term();
}

// The same scheme as sellib for a plain list, without a residue part. The flags are written in
// place and must hold at least n elements.
void sellis(std::string_view text, Array<bool>& flags, const Array<Str<5>>& names, int n,
            int& status) {
  status = 0;
  if (n < 1) return;
  const bool all = blank_or_all(text);
  for (int i = 1; i <= n; ++i) flags(i) = all;
  if (all) return;
  Array<bool> term(1, n);
  bool has_word = false;
  char op = '=';
  auto clear_term = [&] {
    for (int i = 1; i <= n; ++i) term(i) = false;
    has_word = false;
  };
  auto close_term = [&] {
    // A term without words, as after a trailing operator, stands for all items: "H* -" removes
    // everything again.
    for (int i = 1; i <= n; ++i) flags(i) = combine(op, flags(i), !has_word || term(i));
  };
  clear_term();
  bool first = true;
  for (const std::string& w : words_of(text)) {
    if (take_operator(w, first, op, close_term, clear_term)) continue;
    // Set for any word, also one that matches nothing; such a term then selects no item instead of
    // all.
    has_word = true;
    if (w == "FIRST") {
      term(1) = true;
    } else if (w == "LAST") {
      term(n) = true;
    } else if (w[0] == '*' || w[0] == '?' || is_letter(w[0])) {
      for (int i = 1; i <= n; ++i)
        if (match(names(i).str(), w)) term(i) = true;
    }
  }
  close_term();
}

}  // namespace quarn
