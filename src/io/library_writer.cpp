// Writer of residue library files.
#include "io/library_writer.h"

#include <algorithm>
#include <string>

#include "data/quarndata.h"
#include "data/spectradata.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace quarn {

namespace qd = quarndata;
namespace sd = spectradata;

namespace {

void put(std::ostream& out, std::string_view line) { out << trimr(line) << '\n'; }

// Text placed one blank after the trimmed end of the line.
void append_word(std::string& line, std::string_view word) {
  line = std::string(trimr(line)) + " " + std::string(word);
}

// Slot of an atom reference of entry k in the names form: prefix and the
// first four characters of the name; blank for 0.
std::string slot(int a, int k) {
  if (a <= 0) return std::string(5, ' ');
  char prefix = ' ';
  if (a < qd::ifirat(k)) prefix = '-';
  if (a > qd::lasat(k)) prefix = '+';
  return prefix + pad(sub(qd::atnam(a, k).str(), 1, 4), 4);
}

}  // namespace

void putlib(std::ostream& out, int form) {
  // Atom types.
  put(out, "ATOMTYPES " + fmt_i(qd::nattyp, 5) + fmt_f(qd::corr14, 10, 2));
  for (int t = 1; t <= qd::nattyp; ++t) {
    put(out, fmt_i(t, 4) + " " + pad(qd::attyp(t).str(), 5) + fmt_f(qd::atrad(t), 10, 2) + fmt_i(qd::iathb(t), 5) +
                 fmt_i(qd::iatel(t), 5) + fmt_f(qd::atmass(t), 10, 4));
  }
  put(out, "");

  // Residue types.
  for (int k = 1; k <= qd::naa; ++k) {
    if (!txteq(qd::aatyp(k), "RESID")) continue;
    put(out, "");
    put(out, "RESIDUE   " + pad(qd::aanam(k).str(), 5) + fmt_i(qd::ndih(k), 5) + fmt_i(qd::nat(k), 5) +
                 fmt_i(qd::ifirat(k), 5) + fmt_i(qd::lasat(k), 5));
    for (int j = 1; j <= qd::ndih(k); ++j) {
      std::string line = fmt_i(j, 4) + " " + pad(qd::dihnam(j, k).str(), 5) + fmt_i(0, 5) + fmt_i(0, 5) +
                         fmt_f(0.0, 10, 4);
      if (form == 1) {
        for (int m = 1; m <= 4; ++m) line += fmt_i(qd::idihat(m, j, k), 5);
        line += fmt_i(qd::ldihat(j, k), 5);
      } else {
        line += " ";
        for (int m = 1; m <= 4; ++m) line += slot(qd::idihat(m, j, k), k);
        line += slot(qd::ldihat(j, k), k);
      }
      put(out, line);
    }
    for (int i = 1; i <= qd::nat(k); ++i) {
      std::string line = fmt_i(i, 4) + " " + pad(qd::atnam(i, k).str(), 5) +
                         pad(qd::attyp(qd::iattyp(i, k)).str(), 5) + fmt_i(0, 5) + fmt_f(qd::atchrg(i, k), 10, 4);
      for (int m = 1; m <= 3; ++m) line += fmt_f(qd::coord(m, i, k), 10, 4);
      if (form == 1) {
        for (int m = 1; m <= 4; ++m) line += fmt_i(qd::icon(m, i, k), 5);
        line += fmt_i(qd::ipatom(i, k), 5);
      } else {
        line += " ";
        const bool pseudo = qd::ipatom(i, k) > 0;
        for (int m = 1; m <= 4; ++m) {
          const int a = qd::icon(m, i, k);
          line += (a <= 0 && pseudo) ? std::string(" -   ") : slot(a, k);
        }
        line += slot(qd::ipatom(i, k), k);
      }
      put(out, line);
    }
  }

  // Chemical-shift statistics.
  int nstat = 0;
  for (int k = 1; k <= qd::naa; ++k) {
    for (int i = 1; i <= qd::nat(k); ++i) {
      if (qd::ncstab(i, k) > 0) ++nstat;
    }
  }
  put(out, "");
  put(out, "");
  put(out, "CSTABLE   " + fmt_i(nstat, 5));
  int n = 0;
  for (int k = 1; k <= qd::naa; ++k) {
    for (int i = 1; i <= qd::nat(k); ++i) {
      if (qd::ncstab(i, k) <= 0) continue;
      std::string line = fmt_i(++n, 4) + " " + pad(qd::aanam(k).str(), 5) + " " + pad(qd::atnam(i, k).str(), 5) +
                         fmt_i(qd::ncstab(i, k), 8);
      for (int m = 1; m <= 4; ++m) line += fmt_f(qd::cstab(m, i, k), 8, 2);
      put(out, line);
    }
  }

  // Spectrum types.
  if (sd::nspec <= 0) return;
  put(out, "");
  for (int s = 1; s <= sd::nspec; ++s) {
    const sd::spectrum_type& t = sd::spec(s);
    if (t.name.str().rfind("X!", 0) == 0) continue;
    put(out, "");
    std::string header = "SPECTRUM " + std::string(trim(t.name.str()));
    for (int v = 1; v <= t.ndim; ++v) header += " " + std::string(trim(t.dimnam(v).str()));
    put(out, header);
    for (int p = 1; p <= t.npath && t.paths.allocated(); ++p) {
      const sd::transfer_path& path = t.paths(p);
      std::string line = fmt_f(path.prob, 6, 3);
      for (int k = 1; k <= path.npos; ++k) {
        if (k == path.noeto && path.noeto > 0) {
          append_word(line, "~" + std::string(trim(fmt_f(path.noedist, 5, 1))));
        }
        std::string token = path.brack(1, k) == 1 ? "(" : "";
        for (int v = 1; v <= t.ndim; ++v) {
          if (path.dimpos(v) == k) token += std::string(trim(t.dimnam(v).str())) + ":";
        }
        token += path.atyp(k).str();
        append_word(line, token);
        line += std::string(static_cast<std::size_t>(std::max(path.brack(2, k), 0)), ')');
      }
      put(out, line);
    }
  }
}

}  // namespace quarn
