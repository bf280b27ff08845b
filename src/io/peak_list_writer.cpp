// Writers of peak lists.
//
// The column order of every form is that of the chosen list: the first
// peak list with a selected entry among those of the fewest dimensions, or
// the order given by the format text. XEASY: a header ("# Number of
// dimensions", "#FORMAT", "#INAME", "#SPECTRUM", "#TOLERANCE") and one line
// per entry with its assignments and the tags "#VC", "#QU", "#SUP", "#MAP";
// an assigned atom without a shift-list entry is written by name.
// NMRView: a header of six lines and one line per peak with the
// assignments of all its selected entries; the line widths, bounds and kept
// columns are the NMRView record of the peak's first entry. The comment
// column of the first line carries the spectrum type ("QUARNFORMAT" and
// the type text, which the reader takes as the format) and the tolerances
// ("TOLERANCE" and one per column); an NMRView file holds the peaks of one
// spectrum type. A list without peaks keeps its dimension names alone.
// Sparky: a line of column names and one line per entry, labelled by
// residue codes and atom names.
//
// Choices: a list without spectrum type (and no format text) gets no
// "#INAME" and "#SPECTRUM" lines; an NMRView dimension without label is
// labelled by its spectrum-type dimension name, else "D" and the column.
// Every number of every form is a word of its own, in full whatever its
// size (in exponent form where a fixed field cannot hold it); an atom whose
// shift-list number the XEASY form cannot hold is written by name.
#include "io/peak_list_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/peak_list_reader.h"
#include "io/shift_list_writer.h"
#include "data/spectrum_type.h"
#include "data/spectradata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The columns of a file: their number and the internal dimension of each
// (order(k) for column k), with the chosen list and its spectrum type.
struct Columns {
  int n = 0;             // number of columns
  int list = 0;          // chosen list (0 when there is none)
  int type = 0;          // spectrum type (0 when none)
  Array<int> order = Array<int>(8);  // order(k): internal dimension of column k
  int dim(int k) const { return order(k); }
};

// What wrpeak keeps from one call to the next: the first entry of the last
// peak written in the NMRView form, the peak number of the last XEASY line
// and the number of NMRView lines written.
int saved_first = 0;
int saved_peak = -999999;
int nmrview_lines = 0;

// The column order alone, as wrpeak gets it.
struct Layout {
  int n;
  const Array<int>& order;
  int dim(int k) const { return order(k); }
};

int first_entry(int e) { return q::inpk(e) < 0 ? e + q::inpk(e) : e; }

int assigned_atom(int d, int e, bool reference) { return reference ? q::iparef(d, e) : q::ipa(d, e); }

std::string dim_name(const Columns& c, int k) {
  if (c.type < 1) return "";
  return std::string(trimr(spectradata::spec(c.type).dimnam(c.dim(k)).str()));
}

void xeasy_header(std::ostream& out, const Columns& c) {
  out << "# Number of dimensions" << fmt_i(c.n, 2) << '\n';
  out << "#FORMAT xeasy" << fmt_i(c.n, 1) << "D\n";
  if (c.type >= 1) {
    for (int k = 1; k <= c.n; ++k) out << "#INAME" << fmt_i(k, 2) << ' ' << dim_name(c, k) << '\n';
    out << "#SPECTRUM " << trimr(spectradata::spec(c.type).name.str());
    for (int k = 1; k <= c.n; ++k) out << ' ' << dim_name(c, k);
    out << '\n';
  }
  if (c.list >= 1) {
    bool any = false;
    for (int k = 1; k <= c.n; ++k) any = any || q::tolpkl(c.dim(k), c.list) > 0.0;
    if (any) {
      out << "#TOLERANCE";
      for (int k = 1; k <= c.n; ++k) out << spaced(fmt_fw(q::tolpkl(c.dim(k), c.list), 9, 4));
      out << '\n';
    }
  }
}

// Atom a as the XEASY form names it: atom name, ".", residue number.
std::string atom_label(int a) {
  return std::string(trimr(q::anamo(a).str())) + "." + std::string(trimr(q::rnum(q::iar(a)).str()));
}

// Assignment text with tags of entry e (XEASY form).
std::string xeasy_assignment(const Layout& c, int e, bool reference, bool names) {
  std::string text;
  if (names) {
    // Column k starts at position 10k - 9; a longer label before it (a long
    // residue number) pushes it on, one blank apart.
    for (int k = 1; k <= c.n; ++k) {
      const int a = assigned_atom(c.dim(k), e, reference);
      const auto at = static_cast<std::size_t>(10 * k - 9);
      text += text.size() < at ? std::string(at - text.size(), ' ') : std::string(" ");
      text += a >= 1 ? atom_label(a) : std::string("-");
    }
  } else {
    // Shift-list numbers; an assigned atom without a shift in the list's
    // shift list (no entry, or one holding 999.0, which the shift list is
    // written and read back as unassigned), or with a number the form
    // cannot hold, is written by name ("HA.4"), which the reader takes too,
    // so that no assignment is lost.
    for (int k = 1; k <= c.n; ++k) {
      const int a = assigned_atom(c.dim(k), e, reference);
      const int l = q::ipkl(e);
      const int number = a >= 1 && l >= 1 && l <= q::iprot.extent(2) && q::has_shift(a, l) ? q::iprot(a, l) : 0;
      if (a >= 1 && (number < 1 || number >= xeasy_shift_numbers)) {
        const std::string t = atom_label(a);
        text += t.size() < 6 ? std::string(6 - t.size(), ' ') + t : " " + t;
      } else {
        text += fmt_col(std::max(number, 0), 6);
      }
    }
  }
  if (!reference && std::fabs(q::volcon(e) - 1.0) > widen(1e-4f)) text += " #VC" + spaced(fmt_fw(q::volcon(e), 8, 5));
  if (q::qf(e) != 1.0) text += " #QU" + spaced(fmt_fw(q::qf(e), 6, 3));
  if (q::suppik(e) != 0.0) text += " #SUP" + spaced(fmt_fw(q::suppik(e), 6, 2));
  if (q::ipmap(e) != 0) text += " #MAP" + fmt_col(q::ipmap(e), 7);
  return text.substr(0, 200);
}

// NMRView label text of atom a: residue number, ".", atom name; "?" for none.
std::string nmrview_atom(int a) {
  if (a < 1) return "?";
  return std::string(trimr(q::rnum(q::iar(a)).str())) + "." + std::string(trimr(q::anamo(a).str()));
}

// NMRView label of column k: the list's label, else the spectrum-type
// dimension name, else "D" and the column number (a blank label would make
// the file unreadable).
std::string nmrview_label(const Columns& c, int k) {
  std::string t(trimr(q::lab(c.dim(k), c.list).str()));
  if (t.empty()) t = dim_name(c, k);
  if (t.empty()) t = "D" + intstr(k);
  return t;
}

void nmrview_header(std::ostream& out, const Columns& c) {
  const int l = c.list;
  auto text = [l](const Array2<Str<20>>& a, int d) { return std::string(trimr(a(d, l).str())); };
  out << "label dataset sw sf\n";
  for (int k = 1; k <= c.n; ++k) out << nmrview_label(c, k) << ' ';
  out << '\n' << trimr(q::specnam(l).str()) << '\n';
  for (int k = 1; k <= c.n; ++k) out << '{' << text(q::sw, c.dim(k)) << "} ";
  out << '\n';
  for (int k = 1; k <= c.n; ++k) out << '{' << text(q::sf, c.dim(k)) << "} ";
  out << '\n';
  for (int k = 1; k <= c.n; ++k) {
    for (const char* letter : {"L", "P", "W", "B"}) out << nmrview_label(c, k) << '.' << letter << "  ";
  }
  out << "vol  int  stat  comment  flag0  \n";
}

// The spectrum-type text of the columns (type name and the dimension names
// in column order), empty without a type.
std::string type_text(const Columns& c) {
  if (c.type < 1) return "";
  std::string text(trimr(spectradata::spec(c.type).name.str()));
  for (int k = 1; k <= c.n; ++k) text += " " + dim_name(c, k);
  return text;
}

// NMRView comment of the first peak line written: the list's spectrum type
// ("QUARNFORMAT", which the reader takes as its format) and its tolerances
// (when it has any), so that a list of one peak keeps both.
std::string nmrview_comment(const Columns& c) {
  std::string text = c.type >= 1 ? "QUARNFORMAT " + type_text(c) : "";
  if (c.list >= 1) {
    bool any = false;
    std::string tolerances = "TOLERANCE";
    for (int k = 1; k <= c.n; ++k) {
      any = any || q::tolpkl(c.dim(k), c.list) > 0.0;
      tolerances += " " + std::string(trim(fmt_fw(q::tolpkl(c.dim(k), c.list), 9, 4)));
    }
    if (any) text += (text.empty() ? "" : " ") + tolerances;
  }
  return text;
}

// An NMRView volume column: fixed with 3 decimals, as a word in E form
// where the column cannot hold the value, and also for a volume below 1
// (scaled or normalised volumes), which 3 decimals would cut to few digits
// or to 0.
std::string nmrview_volume(double v, int w) {
  if (v == 0.0 || !std::isfinite(v) || std::fabs(v) >= 1.0) return fmt_fw(v, w, 3);
  return " " + std::string(triml(fmt_es(v, 17, 8, 3)));
}

void nmrview_line(std::ostream& out, const Layout& c, int e, bool reference, const std::string& comment) {
  const int f = first_entry(e);
  int last = f + std::max(q::inpk(f), 1) - 1;
  if (reference) last = f;
  const q::NvPeak& rec = q::nvpeak(f);
  std::string line = fmt_col(q::npk(e), 7);
  for (int k = 1; k <= c.n; ++k) {
    std::string labels;
    for (int g = f; g <= last; ++g) {
      if (!q::psel(g)) continue;
      if (!labels.empty()) labels += ' ';
      labels += nmrview_atom(assigned_atom(c.dim(k), g, reference));
    }
    line += " {" + labels + "}" + spaced(fmt_fw(q::ppm(c.dim(k), e), 9, 3)) +
            spaced(fmt_fw(rec.width(k), 7, 3)) + spaced(fmt_fw(rec.bound(k), 7, 3));
  }
  const double volume = q::vol(e);
  line += spaced(nmrview_volume(rec.volcol ? volume : rec.volval, 12)) +
          spaced(nmrview_volume(rec.volcol ? rec.intval : volume, 11)) + fmt_col(q::istat(e), 3) + " {" + comment +
          "}" + fmt_col(rec.flag0, 3);
  out << line << '\n';
}

std::string sparky_label(const Layout& c, int e, bool reference) {
  std::string label;
  int previous = 0;  // residue of the previous column (0: unassigned or none)
  for (int k = 1; k <= c.n; ++k) {
    if (k > 1) label += '-';
    const int a = std::max(assigned_atom(c.dim(k), e, reference), 0);
    if (a < 1) {
      label += '?';
      previous = 0;
      continue;
    }
    const int r = q::iar(a);
    if (r != previous) label += sparky_residue(r);
    label += std::string(trimr(q::anam(a).str()));
    previous = r;
  }
  return label;
}

}  // namespace

std::string sparky_residue(int r) {
  const char code = rcode(q::rnam(r).str());
  return (code == 'X' ? std::string(trimr(q::rnam(r).str())) : std::string(1, code)) +
         std::string(trimr(q::rnum(r).str()));
}

int iaob(int a, int el) {
  if (a < 1) return 0;
  if (q::iael(a) < 2) return q::iah(a);
  for (int b = 1; b <= q::nbond(a); ++b) {
    const int p = q::ibond(b, a);
    if (p >= 1 && q::iael(p) == el) return p;
  }
  return 0;
}

void adjacent_peaks_error(int list, int number, std::string_view file) {
  errmsg("Two peaks of peak list " + intp(list) + " numbered " + intp(number) + " follow each other; " +
         std::string(file) + " peak list would join them. Give them numbers of their own (peaks renumber).");
}

// Warns when, without a format text, selected peaks of a list of another
// spectrum type than the chosen list go into a file that names one type
// (or none): what names the type of the file, the reason why theirs is lost.
void warn_other_type(const Columns& c, const std::vector<bool>& marked, bool blank, const std::string& what,
                     const std::string& why) {
  for (int l = 1; l <= q::npkl && blank; ++l) {
    if (!marked[static_cast<std::size_t>(l)] || l == c.list || q::ipspec(l) == q::ipspec(c.list)) continue;
    wrnmsg(what + ": the selected peaks belong to peak lists " + intp(c.list) + " and " + intp(l) +
           " of different spectrum types; " + why + ". Select the peaks of one list (peaks select \"** list=" +
           intp(c.list) + "\") for each file.");
    return;
  }
}

void putpik(std::ostream& out, int form, std::string_view format, bool reference, bool names, bool brief,
            int& npeaks, int& nassign) {
  npeaks = 0;
  nassign = 0;
  // Lists with selected entries; the smallest dimension count among them.
  std::vector<bool> marked(static_cast<std::size_t>(std::max(q::npkl, 0)) + 1, false);
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::psel(e) && q::ipkl(e) >= 1 && q::ipkl(e) <= q::npkl) marked[static_cast<std::size_t>(q::ipkl(e))] = true;
  }
  int smallest = 0;
  for (int l = 1; l <= q::npkl; ++l) {
    if (marked[static_cast<std::size_t>(l)] && (smallest == 0 || q::ndim(l) < smallest)) smallest = q::ndim(l);
  }
  if (smallest == 0 && q::npkl >= 1) smallest = q::ndim(1);
  Columns c;
  c.n = smallest;
  for (int l = 1; l <= q::npkl && c.list == 0; ++l) {
    if (marked[static_cast<std::size_t>(l)] && q::ndim(l) == smallest) c.list = l;
  }
  if (c.list == 0 && q::npkl >= 1) c.list = 1;
  const bool blank = trimr(format).empty();
  if (q::npkl < 1 && blank) {
    errmsg("Unknown peak list format.");
    return;
  }
  for (int k = 1; k <= 8; ++k) c.order(k) = k;
  if (!blank) {
    int ispec = 0;
    int iel[8] = {}, iperm[8] = {};
    pikspc(trimr(format), ispec, iel, iperm);
    if (ispec < 1 || haverr()) return;
    c.type = ispec;
    c.n = spectradata::spec(ispec).ndim;
    for (int k = 1; k <= c.n; ++k) c.order(k) = iperm[k - 1];
  } else {
    c.type = q::ipspec(c.list) >= 1 && q::ipspec(c.list) <= spectradata::nspec ? q::ipspec(c.list) : 0;
    // A list without a column order (a pick that found nothing, a format
    // of no known spectrum type) is written in its own order.
    for (int k = 1; k <= c.n; ++k) {
      const int p = q::iperm(k, c.list);
      c.order(k) = p >= 1 && p <= 8 ? p : k;
    }
  }
  // Without a format text every list is written in the columns of the
  // chosen one: the positions of a list of more dimensions would be cut.
  for (int l = 1; l <= q::npkl && blank && form != 1; ++l) {
    if (marked[static_cast<std::size_t>(l)] && q::ndim(l) != c.n) {
      errmsg("write " + std::string(form == 0 ? "peaks" : "sparky") + ": the selected peaks belong to peak lists " +
             intp(c.list) + " and " + intp(l) + " of " + intp(c.n) + " and " + intp(q::ndim(l)) +
             " dimensions; a peak list file holds one number of dimensions. Select the peaks of one list "
             "(peaks select \"** list=" + intp(c.list) + "\") for each file.");
      return;
    }
  }
  // A format of more dimensions than a selected list has would fill the
  // missing columns with the unset position 999.9, which reads back as peaks.
  for (int l = 1; l <= q::npkl && !blank && form != 1; ++l) {
    if (marked[static_cast<std::size_t>(l)] && q::ndim(l) < c.n) {
      errmsg("write " + std::string(form == 0 ? "peaks" : "sparky") + ": the format " + strq(trimr(format)) +
             " has " + plural(c.n, "dimension") + " and the peaks of peak list " + intp(l) + " have " +
             intp(q::ndim(l)) + "; their positions in the other dimensions are unknown.");
      return;
    }
  }
  if (form == 1) {
    c.n = smallest;
    if (c.n < 2 || c.n > 4 || c.list < 1) {
      errmsg(c.n < 2 ? "Cannot write NMRView peak lists with < 2 dimensions."
                     : "Cannot write NMRView peak lists with > 4 dimensions.");
      return;
    }
    // The columns are those of the selected lists; a format text of
    // another number of dimensions would name a type in the file that its
    // columns do not have (no reader takes it) and leave columns out.
    if (!blank && spectradata::spec(c.type).ndim != c.n) {
      errmsg("write xpk: the format " + strq(trimr(format)) + " has " +
             plural(spectradata::spec(c.type).ndim, "dimension") + " and the selected peaks have " + intp(c.n) +
             "; an NMRView peak list holds the dimensions of its peaks.");
      return;
    }
    // One spectrum per file: its labels and type name every column (a
    // format text given says which the file is to have).
    for (int l = 1; l <= q::npkl && blank; ++l) {
      if (!marked[static_cast<std::size_t>(l)] || l == c.list) continue;
      if (q::ipspec(l) != q::ipspec(c.list) || q::ndim(l) != q::ndim(c.list)) {
        errmsg("write xpk: the selected peaks belong to peak lists " + intp(c.list) + " and " + intp(l) +
               " of different spectrum types; an NMRView peak list holds one. Select the peaks of one list "
               "(peaks select \"** list=" + intp(c.list) + "\") for each file.");
        return;
      }
    }
    nmrview_header(out, c);
  } else if (form == 0) {
    // The header names one spectrum type, which every peak of the file
    // takes when it is read back: the peaks of other types are written
    // whole, but the user is told that their types do not come back.
    warn_other_type(c, marked, blank, "write peaks", "the file names the type of list " + intp(c.list) + " (" +
                    (c.type >= 1 ? std::string(trimr(spectradata::spec(c.type).name.str())) : std::string("none")) +
                    ") alone, which all its peaks take when read back");
    xeasy_header(out, c);
  } else {
    // A Sparky list names no spectrum type: read peaks finds one for all
    // its peaks, so the peaks of lists of other types do not get theirs.
    warn_other_type(c, marked, blank, "write sparky",
                    "a Sparky peak list names none, and read peaks finds one type for all its peaks");
    // The column names, which Sparky and the reader (read peaks) take; the
    // first one whole also above the label column of one dimension.
    std::string head = pad("Assignment", std::max<std::size_t>(9 * static_cast<std::size_t>(c.n), 10));
    for (int k = 1; k <= c.n; ++k) head += fmt_a("w" + intstr(k), 11);
    out << head << fmt_a("Volume", 11) << " Fit Note\n\n";
  }
  const std::string comment = form == 1 ? nmrview_comment(c) : std::string();
  wrpeak(out, form, 0, 0, reference, names, brief, c.n, c.order);
  int last_peak = -999999, last_list = 0, ordinal = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    const bool begins = q::inpk(e) > 0;
    if (e == 1 || begins) ++ordinal;
    if (!q::psel(e)) continue;
    // Lines of one number that follow each other are one peak in every
    // form: a second peak of that number (of another list, or of the same
    // list after a sort) cannot follow.
    if (begins && q::npk(e) == last_peak) {
      const std::string file = form == 0 ? "an XEASY" : form == 1 ? "an NMRView" : "a Sparky";
      if (q::ipkl(e) != last_list) {
        errmsg("Two peaks numbered " + intp(q::npk(e)) + " follow each other (peak lists " + intp(last_list) +
               " and " + intp(q::ipkl(e)) + "); " + file + " peak list would join them. Write the peak lists apart.");
      } else {
        adjacent_peaks_error(q::ipkl(e), q::npk(e), file);
      }
      return;
    }
    last_list = q::ipkl(e);
    if (reference) {
      if (!begins) continue;
      if (assigned_entry(e, true)) ++nassign;
      ++npeaks;
    } else {
      if (assigned_entry(e)) ++nassign;
      if (begins) ++npeaks;
    }
    last_peak = q::npk(e);
    wrpeak(out, form, e, ordinal, reference, names, brief, c.n, c.order, comment);
  }
}

void wrpeak(std::ostream& out, int form, int entry, int ordinal, bool reference, bool names, bool brief, int n,
            const Array<int>& order, std::string_view first_comment) {
  (void)ordinal;  // the NMRView record is that of the peak's first entry
  if (entry < 1) {
    saved_first = 0;
    saved_peak = -999999;
    nmrview_lines = 0;
    return;
  }
  const int e = entry;
  const Layout c{n, order};
  if (form == 0) {
    const std::string text = xeasy_assignment(c, e, reference, names);
    if (brief && q::npk(e) == saved_peak) {
      out << std::string(static_cast<std::size_t>(9 * c.n + 44), ' ') << text << '\n';
    } else {
      std::string line = fmt_col(q::npk(e), 7);
      for (int k = 1; k <= c.n; ++k) line += spaced(fmt_fw(q::ppm(c.dim(k), e), 9, 3));
      line += fmt_col(q::icolor(e), 2) + " U " + fmt_es_lettered(q::vol(e), 14, 6) + fmt_es(0.0, 14, 6) + " " +
              pad(q::intmod(e).str(), 1) + " 0" + text;
      out << trimr(line) << '\n';
    }
    saved_peak = q::npk(e);
  } else if (form == 1) {
    const int f = first_entry(e);
    if (f == saved_first) return;
    nmrview_line(out, c, e, reference, ++nmrview_lines == 1 ? std::string(first_comment) : std::string());
    saved_first = f;
  } else {
    const std::string label = sparky_label(c, e, reference);
    std::string line = pad(label, std::max(static_cast<std::size_t>(9 * c.n), label.size()));
    for (int k = 1; k <= c.n; ++k) line += spaced(fmt_fw(q::ppm(c.dim(k), e), 11, 3));
    line += spaced(fmt_es_lettered(q::vol(e), 11, 3)) + " ga NP" + intstr(q::npk(e));
    out << line << '\n';
  }
}

}  // namespace quarn
