// Residue identifiers in PDB records.
#include "io/residue_ids.h"

#include "interpreter/messages.h"
#include "molecule/resnum.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

std::string pdbrid(std::string_view id, int n) {
  if (n < 5) fatmsg("Residue id string too short.");
  Str<5> chain, insertion;
  int number = 0;
  rsplit(id, chain, number, insertion, 1);
  std::string out(static_cast<std::size_t>(n), ' ');
  out.replace(0, 5, fmt_i(number, 5));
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
    for (std::size_t k = 5; k < static_cast<std::size_t>(n); ++k) out[k] = k - 5 < ins.size() ? ins[k - 5] : ' ';
  }
  return out;
}

std::string genid(char chain, int number) {
  return resid_text(chain == ' ' ? std::string_view() : std::string_view(&chain, 1), intstr(number));
}

std::string resid_text(std::string_view chain, std::string_view number) {
  std::string text(chain);
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') text += '_';
  return text + std::string(number);
}

}  // namespace quarn
