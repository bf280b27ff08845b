// Writer of residue library files.
//
// Fixed columns as the library reader's words: a number or name that fills
// or overflows its columns is written in full with a blank before it (a
// real in exponent form where its columns cannot hold it); an entry line
// that would then exceed the 100 columns the reader takes is refused.
#include "io/library_writer.h"

#include <algorithm>
#include <string>

#include "data/quarndata.h"
#include "data/spectradata.h"
#include "interpreter/messages.h"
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
// name (of an atom of the residue itself up to 5 characters, of an overlap
// atom up to 4, as the reader takes them); blank for 0. A reference that
// its name would not give back to the reader (a longer name, a name that
// an earlier atom of the same range has, or one the reader takes for a
// number) is written as the atom's number.
std::string slot(int a, int k) {
  if (a <= 0) return std::string(5, ' ');
  char prefix = ' ';
  int from = qd::ifirat(k);  // first atom of the range the reader searches
  if (a < qd::ifirat(k)) {
    prefix = '-';
    from = 1;
  } else if (a > qd::lasat(k)) {
    prefix = '+';
    from = qd::lasat(k) + 1;
  }
  const std::string name(trimr(qd::atnam(a, k).str()));
  const std::size_t room = prefix == ' ' ? 5 : 4;
  bool named = !name.empty() && name.size() <= room &&
               name.find_first_not_of("0123456789") != std::string::npos && !(prefix == ' ' && name[0] == '-');
  for (int b = from; b < a && named; ++b) named = !txteq(qd::atnam(b, k), qd::atnam(a, k));
  if (!named) return fmt_col(a, 5);
  return prefix + pad(name, std::max<std::size_t>(4, name.size()));
}

// Adds a slot to a names-form line; a slot that begins with its prefix or
// a digit is set apart by a blank from a name that fills the slot before
// it (CXYZ+N would be read as one word).
void add_slot(std::string& line, const std::string& s) {
  if (!line.empty() && line.back() != ' ' && s[0] != ' ') line += ' ';
  line += s;
}

// A real in w columns with d decimals, a word of its own whatever its size.
std::string real(double v, int w, int d) { return spaced(fmt_fw(v, w, d)); }

// Writes a line of the entry k (the angle or atom name); false after an
// error when the line exceeds the columns the reader takes.
bool entry_line(std::ostream& out, const std::string& line, std::string_view name, int k) {
  constexpr std::size_t kEntryColumns = 100;
  if (trimr(line).size() > kEntryColumns) {
    errmsg("The line of " + strq(trimr(name)) + " of " + strq(trimr(qd::aanam(k).str())) +
           " does not fit the 100 columns of a library entry line.");
    return false;
  }
  put(out, line);
  return true;
}

}  // namespace

void putlib(std::ostream& out, int form) {
  // Atom types.
  put(out, "ATOMTYPES " + fmt_col(qd::nattyp, 5) + real(qd::corr14, 10, 2));
  for (int t = 1; t <= qd::nattyp; ++t) {
    put(out, fmt_col(t, 4) + " " + pad(qd::attyp(t).str(), 5) + real(qd::atrad(t), 10, 2) + fmt_col(qd::iathb(t), 5) +
                 fmt_col(qd::iatel(t), 5) + real(qd::atmass(t), 10, 4));
  }
  put(out, "");

  // Residue types.
  for (int k = 1; k <= qd::naa; ++k) {
    if (!txteq(qd::aatyp(k), "RESID")) continue;
    put(out, "");
    put(out, "RESIDUE   " + pad(qd::aanam(k).str(), 5) + fmt_col(qd::ndih(k), 5) + fmt_col(qd::nat(k), 5) +
                 fmt_col(qd::ifirat(k), 5) + fmt_col(qd::lasat(k), 5));
    for (int j = 1; j <= qd::ndih(k); ++j) {
      std::string line = fmt_col(j, 4) + " " + pad(qd::dihnam(j, k).str(), 5) + fmt_i(0, 5) + fmt_i(0, 5) +
                         fmt_f(0.0, 10, 4);
      if (form == 1) {
        for (int m = 1; m <= 4; ++m) line += fmt_col(qd::idihat(m, j, k), 5);
        line += fmt_col(qd::ldihat(j, k), 5);
      } else {
        line += " ";
        for (int m = 1; m <= 4; ++m) add_slot(line, slot(qd::idihat(m, j, k), k));
        add_slot(line, slot(qd::ldihat(j, k), k));
      }
      if (!entry_line(out, line, qd::dihnam(j, k).str(), k)) return;
    }
    for (int i = 1; i <= qd::nat(k); ++i) {
      std::string line = fmt_col(i, 4) + " " + pad(qd::atnam(i, k).str(), 5);
      append_field(line, pad(qd::attyp(qd::iattyp(i, k)).str(), 5));
      line += fmt_i(0, 5) + real(qd::atchrg(i, k), 10, 4);
      for (int m = 1; m <= 3; ++m) line += real(qd::coord(m, i, k), 10, 4);
      if (form == 1) {
        for (int m = 1; m <= 4; ++m) line += fmt_col(qd::icon(m, i, k), 5);
        line += fmt_col(qd::ipatom(i, k), 5);
      } else {
        line += " ";
        const bool pseudo = qd::ipatom(i, k) > 0;
        for (int m = 1; m <= 4; ++m) {
          const int a = qd::icon(m, i, k);
          add_slot(line, (a <= 0 && pseudo) ? std::string(" -   ") : slot(a, k));
        }
        add_slot(line, slot(qd::ipatom(i, k), k));
      }
      if (!entry_line(out, line, qd::atnam(i, k).str(), k)) return;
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
  put(out, "CSTABLE   " + fmt_col(nstat, 5));
  int n = 0;
  for (int k = 1; k <= qd::naa; ++k) {
    for (int i = 1; i <= qd::nat(k); ++i) {
      if (qd::ncstab(i, k) <= 0) continue;
      std::string line = fmt_col(++n, 4) + " " + pad(qd::aanam(k).str(), 5) + " " + pad(qd::atnam(i, k).str(), 5);
      line += fmt_col(qd::ncstab(i, k), 8);
      // Three decimals, as the library gives them: with two a written and
      // read library lost a digit of every statistic (4.237 came back 4.24).
      for (int m = 1; m <= 4; ++m) line += real(qd::cstab(m, i, k), 8, 3);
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
      std::string line = fmt_fw(path.prob, 6, 3);
      for (int k = 1; k <= path.npos; ++k) {
        if (k == path.noeto && path.noeto > 0) {
          append_word(line, "~" + std::string(trim(fmt_fw(path.noedist, 5, 1))));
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
