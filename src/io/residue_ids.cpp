// Residue identifiers in PDB records.
#include "io/residue_ids.h"

#include <cctype>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

// Padding before the cut makes the string exactly three characters wide, even for a name of one or
// two characters.
std::string pdb_resnam(std::string_view name) {
  std::string s = pad(name, 3).substr(0, 3);
  std::size_t i = 0;
  while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
  // Blanks replace the tail one for one, so the width stays three: DA+ stops at i = 2 and gives
  // "DA" and one blank. With i = 3 nothing is replaced.
  if (i > 0) s.replace(i, std::string::npos, s.size() - i, ' ');
  return s;
}

std::string pdb_atom_name(std::string_view columns) {
  if (!columns.empty() && std::isdigit(static_cast<unsigned char>(columns[0])))
    return std::string(trimr(columns.substr(1))) + columns[0];
  return std::string(trim(columns));
}

std::string pdbrid(std::string_view id, int n) {
  if (n < 5) fatmsg("Residue id string too short.");
  Str<5> chain, insertion;
  int number = 0;
  rsplit(id, chain, number, insertion, 1);
  std::string out(static_cast<std::size_t>(n), ' ');
  out.replace(0, 5, fmt_i(number, 5));
  // The number's last digit is always in position 4, so the chain can fill at most positions 0 to
  // 3. For A12 the field is "   12", j becomes 3, and the chain text "A  " gives "A  12".
  std::size_t j = 4;  // first non-blank among positions 1..4 (0-based), else 4
  for (std::size_t k = 0; k < 4; ++k) {
    if (out[k] != ' ') {
      j = k;
      break;
    }
  }
  const std::string c = chain.padded();
  for (std::size_t k = 0; k < j; ++k) out[k] = c[k];
  if (n >= 6) {
    const std::string ins = insertion.padded();
    // The insertion text starts again at its own index 0 here; positions past its padded width
    // become blanks.
    for (std::size_t k = 5; k < static_cast<std::size_t>(n); ++k) out[k] = k - 5 < ins.size() ? ins[k - 5] : ' ';
  }
  return out;
}

std::string genid(char chain, int number) {
  // A blank chain is passed as an empty view, so that resid_text returns the bare number instead
  // of a text with a leading blank.
  return resid_text(chain == ' ' ? std::string_view() : std::string_view(&chain, 1), intstr(number));
}

std::string pdb_long_chain(std::string_view line) {
  const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  const char c21 = chr(line, 21);
  const char c22 = chr(line, 22);
  if (!alnum(c21) || !alnum(c22)) return {};
  // The four-character name has to be tried first: with HISD in the library, the D of column 21
  // belongs to the name, although HIS before it is a residue name too.
  if (residue_type(trim(subview(line, 18, 21))) != 0) return {};
  if (residue_type(trim(subview(line, 18, 20))) == 0) return {};
  return std::string{c21, c22};
}

std::string long_chain_message(std::string_view chain) {
  return "The chain code " + strq(chain) +
         " of columns 21-22 does not fit the one chain column of PDB records; read cif reads files of more chains.";
}

std::string repeated_residue_message(std::string_view resid) {
  return "Residue " + strq(trimr(resid)) + " comes again within one model: two chains of the file have one chain code.";
}

std::string xplor_selection(int r, std::string_view name) {
  namespace q = quarndata;
  Str<5> chain, insertion;
  int num = 0;
  // An r outside 1..nr leaves chain and number empty, which gives a selection with a blank resid
  // field and no segid. Mode 0 is used here, not the mode 1 of pdbrid, which would fill in chain
  // A.
  if (r >= 1 && r <= q::nr) rsplit(q::rnum(r).str(), chain, num, insertion, 0);
  const std::string number =
      r >= 1 && r <= q::nr ? intstr(num) + std::string(trimr(insertion.str())) : std::string();
  const std::string resid = number.size() < 5 ? pad(number, 5) : number;
  const std::string atom = name.size() < 5 ? pad(name, 5) : std::string(name);
  if (chain.str().empty()) return "(resid " + resid + " and name " + atom + ")";
  return "(segid " + chain.padded() + " and resid " + resid + " and name " + atom + ")";
}

std::string xplor_atom(int a) {
  // The range is checked before iar and anamo are indexed with a.
  if (a < 1 || a > quarndata::na) return xplor_selection(0, "");
  return xplor_selection(quarndata::iar(a), quarndata::anamo(a).padded());
}

std::string resid_text(std::string_view chain, std::string_view number) {
  std::string text(chain);
  // Only the last character of the chain decides: B2 and 7 give B2_7, while AB and 7 give AB7. The
  // empty test must come first, since back() needs a character.
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') text += '_';
  return text + std::string(number);
}

}  // namespace quarn
