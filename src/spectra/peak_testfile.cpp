// Peak test files.
#include "spectra/peak_testfile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "spectra/spectrum_store.h"
#include "support/allocation.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"
#include "interpreter/ranges.h"

namespace quarn::spectrum_util {

namespace {

// The twelve reals of a record in file order, beside their layout: 'f'
// F10.5, 'e' E12.5.
struct RealField {
  double PeakRecord::*field;
  char form;
};
// Writer and reader both walk this table, so the order of the reals cannot drift between them.
// Their loops take the first ten entries only; penalty and value_12 stand after the integers in
// the file and are handled by name.
constexpr std::array<RealField, 12> reals{{{&PeakRecord::intensity, 'e'},
                                           {&PeakRecord::corr_intensity, 'e'},
                                           {&PeakRecord::value_3, 'e'},
                                           {&PeakRecord::weight, 'f'},
                                           {&PeakRecord::value_5, 'f'},
                                           {&PeakRecord::score, 'f'},
                                           {&PeakRecord::distance, 'f'},
                                           {&PeakRecord::intensity_distance, 'f'},
                                           {&PeakRecord::value_9, 'f'},
                                           {&PeakRecord::deviation, 'f'},
                                           {&PeakRecord::penalty, 'f'},
                                           {&PeakRecord::value_12, 'f'}}};

// The widths 12 and 10 must agree with the widths table in read_values, which finds fields by
// column and not by separator.
std::string real_field(double v, char form) { return form == 'e' ? fmt_e(v, 12, 5) : fmt_f(v, 10, 5); }

// Gives a null pointer for a number outside the store, so callers can tell a missing set from an
// empty one. The result points into the store itself; read_peak_test_data therefore copies before
// changing anything.
const PeakSet* peak_set(int s) {
  const Array<PeakSet>& a = public_spectra.all_peaks;
  return s >= 1 && s <= a.size() ? &a(s) : nullptr;
}

// Joins 22 fixed-width fields with single blanks. The field widths add up to 186, and 21 blanks
// bring the line to 207 characters.
std::string values_line(const PeakRecord& p) {
  std::string l;
  auto add = [&l](const std::string& f) {
    if (!l.empty()) l += ' ';
    l += f;
  };
  // A record without positions counts as having no dimensions, so all three places get -999 and
  // the columns stay aligned.
  const long nd = p.ppm.allocated() ? p.ppm.size() : 0;
  for (int d = 1; d <= 3; ++d) add(fmt_f(d <= nd ? p.ppm(d) : -999.0, 10, 5));
  for (std::size_t k = 0; k < 10; ++k) add(real_field(p.*reals[k].field, reals[k].form));
  for (int d = 1; d <= 3; ++d) add(fmt_i(d <= nd ? p.grid_pos[static_cast<std::size_t>(d - 1)] : -999, 4));
  add(fmt_i(p.atom1, 5));
  add(fmt_i(p.atom2, 5));
  add(fmt_i(p.n_neighbours, 4));
  add(fmt_i(p.n_matches, 4));
  add(real_field(p.penalty, 'f'));
  add(real_field(p.value_12, 'f'));
  return l;
}

// A reader of fixed fields of one line.
class Fields {
 public:
  // Only a view is kept, so the line must outlive this object and must not change while it is in
  // use.
  explicit Fields(std::string_view line) : line_(line) {}
  // The integer in characters from..to (1-based, inclusive).
  std::optional<long long> integer(std::size_t from, std::size_t to) const { return read_i(field(from, to)); }
  std::optional<double> real(std::size_t from, std::size_t to) const {
    const std::string_view f = field(from, to);
    // A blank field, or one past the end of the line, yields no value, so a shortened values line
    // is refused.
    if (trim(f).empty()) return std::nullopt;
    return read_f(f);
  }

 private:
  std::string_view field(std::size_t from, std::size_t to) const {
    // Keeps substr from being called with a start beyond the text, which would throw. A field that
    // is only partly there is cut: characters 6..15 of a 10-character line give 6..10.
    if (from > line_.size()) return {};
    return line_.substr(from - 1, std::min(to, line_.size()) - from + 1);
  }
  std::string_view line_;
};

// Reads the values line into p; false when a field is malformed.
bool read_values(std::string_view line, PeakRecord& p, long npeak) {
  static constexpr std::array<int, 22> widths{10, 10, 10, 12, 12, 12, 10, 10, 10, 10, 10,
                                              10, 10, 4,  4,  4,  5,  5,  4,  4,  10, 10};
  std::array<std::size_t, 22> start{};
  std::size_t pos = 1;
  // Turns widths into 1-based start columns, adding one for each blank: 1, 12, 23, 34, 47 and so
  // on. The last field starts at 198 and ends at 207.
  for (std::size_t k = 0; k < widths.size(); ++k) {
    start[k] = pos;
    pos += static_cast<std::size_t>(widths[k]) + 1;
  }
  const Fields f(line);
  auto real = [&](std::size_t k) { return f.real(start[k], start[k] + static_cast<std::size_t>(widths[k]) - 1); };
  auto integer = [&](std::size_t k) { return f.integer(start[k], start[k] + static_cast<std::size_t>(widths[k]) - 1); };
  // Fields go into a copy, so a malformed one further along leaves p as it was.
  PeakRecord r = p;
  const long nd = r.ppm.allocated() ? r.ppm.size() : 0;
  for (int d = 1; d <= 3; ++d) {
    const auto v = real(static_cast<std::size_t>(d - 1));
    if (!v) return false;
    // The place of a dimension the record lacks must still hold a number, but the value is
    // dropped.
    if (d <= nd) r.ppm(d) = *v;
  }
  for (std::size_t k = 0; k < 10; ++k) {
    const auto v = real(3 + k);
    if (!v) return false;
    r.*reals[k].field = *v;
  }
  std::array<long long, 7> n{};
  for (std::size_t k = 0; k < 7; ++k) {
    // Fields 13 to 19 are the integers: three grid indices, two atoms, then the neighbour and
    // match counts.
    const auto v = integer(13 + k);
    if (!v) return false;
    n[k] = *v;
  }
  for (int d = 1; d <= 3; ++d)
    if (d <= nd)
      r.grid_pos[static_cast<std::size_t>(d - 1)] = static_cast<std::int32_t>(n[static_cast<std::size_t>(d - 1)]);
  r.atom1 = static_cast<std::int32_t>(n[3]);
  r.atom2 = static_cast<std::int32_t>(n[4]);
  r.n_neighbours = static_cast<std::int32_t>(n[5]);
  r.n_matches = static_cast<std::int32_t>(n[6]);
  // read_list uses this count next to size its array, so it is bounded here. Values below 1 pass,
  // because a record without neighbours is legal.
  if (r.n_neighbours > npeak) return false;
  const auto pen = real(20), v12 = real(21);
  if (!pen || !v12) return false;
  r.penalty = *pen;
  r.value_12 = *v12;
  p = std::move(r);
  return true;
}

// Reads count record numbers after the tag of a neighbour or match line
// into list; false for a malformed entry or one outside 1..npeak.
bool read_list(std::string_view line, std::string_view tag, int count, Array<std::int32_t>& list, long npeak) {
  if (line.substr(0, tag.size()) != tag) return false;
  Array<std::int32_t> l;
  // A count below 1 gives an allocated, empty list. The record's own number, which the writer puts
  // on the line of a record without neighbours, is therefore never read as an entry.
  detail::alo_guard("spectrum_util", __LINE__, [&] { l.allocate(std::max(count, 0)); });
  const Fields f(line);
  for (int k = 1; k <= count; ++k) {
    // Each entry takes six characters, its leading blank included. After the five-character tag,
    // entry 1 is in 6..11 and entry 2 in 12..17.
    const std::size_t from = tag.size() + 6 * static_cast<std::size_t>(k - 1) + 1;
    if (line.size() < from + 5) return false;
    const auto v = f.integer(from, from + 5);
    if (!v || *v < 1 || *v > npeak) return false;
    l(k) = static_cast<std::int32_t>(*v);
  }
  // The caller's list is replaced only after every entry has passed.
  list = std::move(l);
  return true;
}

// Takes the first four T or F letters in the order write_all_peaks emits them and skips other
// characters. With fewer than four, the remaining flags keep their values.
void read_flags(std::string_view line, PeakRecord& p) {
  bool* flags[] = {&p.measured, &p.predicted, &p.aux_flag, &p.counted};
  std::size_t k = 0;
  for (char c : line) {
    if (k == 4) break;
    if (c == 'T' || c == 't') *flags[k++] = true;
    if (c == 'F' || c == 'f') *flags[k++] = false;
  }
}

}  // namespace

std::string peak_testfile_name(int s, bool random) {
  return std::string(
      trimr(std::string(trimr(public_spectra.basis(s).name.str())) + (random ? ".random.test" : ".test")));
}

void write_all_peaks(std::ostream& out, int s) {
  // Stands in for a spectrum without a set, so that a header line is still written.
  static const PeakSet empty;
  const PeakSet* found = peak_set(s);
  const PeakSet& set = found ? *found : empty;
  std::string h;
  for (const std::int32_t c :
       {set.npeak, set.n_measured, set.n_simulated, set.n_matched, set.n_unflagged, set.n_b, set.n_extra})
    h += (h.empty() ? "" : " ") + fmt_i(c, 5);
  out << h << '\n';
  // Bounded by both the announced number and the records actually held, so a disagreement between
  // them cannot index past the array.
  for (int i = 1; i <= std::min<long>(set.npeak, set.peak.size()); ++i) {
    const PeakRecord& p = set.peak(i);
    out << "peak " << fmt_i(i, 5) << '\n' << values_line(p) << '\n';
    out << "neigh";
    const long nn = p.neighbours.allocated() ? std::min<long>(p.n_neighbours, p.neighbours.size()) : 0;
    // Placeholder for a record without neighbours; the reader skips it because the count on the
    // values line is below 1.
    if (p.n_neighbours < 1) out << ' ' << fmt_i(i, 5);
    for (long k = 1; k <= nn; ++k) out << ' ' << fmt_i(p.neighbours(k), 5);
    // Taken from the array and not from n_matches, so the number always equals the entries on the
    // match line that follows.
    const long nm = p.matches.allocated() ? p.matches.size() : 0;
    out << "\nnum_match " << fmt_i(nm, 3) << '\n';
    if (nm >= 1) {
      out << "match";
      for (long k = 1; k <= nm; ++k) out << ' ' << fmt_i(p.matches(k), 5);
      out << '\n';
    }
    for (const bool f : {p.measured, p.predicted, p.aux_flag, p.counted}) out << (f ? 'T' : 'F');
    out << '\n';
  }
}

void write_peak_testfile(int s, bool random) {
  const std::string name = peak_testfile_name(s, random);
  chknam(name);
  // Process 0 writes; every process reports the same outcome.
  std::optional<WholeFile> out;
  if (!open_on_leader(out, name)) {
    errmsg("Could not open " + strp(name) + " for writing.");
    return;
  }
  // Processes other than 0 may pass the open step without holding a file, so the writing is
  // conditional while the commit below is reached by all of them.
  if (out) write_all_peaks(out->stream(), s);
  if (!commit_on_leader(out)) errmsg("Output file " + strq(name) + " cannot be written.");
}

void read_peak_test_data(int s, bool& ok) {
  // Set first, so that every early return reports failure.
  ok = false;
  const std::string name = std::string(trimr(public_spectra.basis(s).name.str())) + ".test";
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in) {
    wrnmsg(strp(name) + " could not be opened");
    return;
  }
  const PeakSet* found = peak_set(s);
  if (found == nullptr) return;
  // All reading goes into this copy; the stored set is replaced in one step at the end.
  PeakSet set = *found;
  // The records already present set the limit: the header may announce fewer, never more, since
  // the set is not enlarged here.
  const long held = set.peak.size();
  // Names the kind of line expected next. A record runs peak, values, neigh, count, match, flags
  // and then back to peak; match is skipped when its count is below 1.
  enum class Next { header, peak, values, neigh, count, match, flags } next = Next::header;
  int i = 0, nmatch = 0;
  std::string line;
  while (text_line(in, line)) {
    if (line.size() > 500) line.resize(500);
    const Fields f(line);
    switch (next) {
      case Next::header: {
        std::array<std::int32_t*, 7> c{&set.npeak,       &set.n_measured, &set.n_simulated, &set.n_matched,
                                       &set.n_unflagged, &set.n_b,        &set.n_extra};
        for (std::size_t k = 0; k < c.size(); ++k) {
          // Column arithmetic for 7 x I5 with blanks: k = 0 reads characters 1..5, k = 1 reads
          // 7..11.
          const auto v = f.integer(6 * k + 1, 6 * k + 5);
          if (!v) return;
          *c[k] = static_cast<std::int32_t>(*v);
        }
        if (set.npeak < 0 || set.npeak > held || set.n_measured < 0 || set.n_measured > set.npeak ||
            set.n_simulated < 0 || set.n_simulated > set.npeak)
          return;
        next = Next::peak;
        break;
      }
      case Next::peak: {
        const auto v = f.integer(6, 10);
        if (line.substr(0, 5) != "peak " || !v || *v < 1 || *v > set.npeak) return;
        // The record is chosen by the number in the file, not by its place there, and the steps
        // that follow fill this record.
        i = static_cast<int>(*v);
        next = Next::values;
        break;
      }
      case Next::values:
        if (!read_values(line, set.peak(i), set.npeak)) return;
        next = Next::neigh;
        break;
      case Next::neigh: {
        PeakRecord& p = set.peak(i);
        // Depends on the values line having just set n_neighbours for this record.
        if (!read_list(line, "neigh", p.n_neighbours, p.neighbours, set.npeak)) return;
        next = Next::count;
        break;
      }
      case Next::count: {
        // The tag and its blank fill ten characters, so the I3 count stands in 11..13.
        const auto v = f.integer(11, 13);
        if (line.substr(0, 9) != "num_match" || !v) return;
        nmatch = static_cast<int>(*v);
        next = nmatch < 1 ? Next::flags : Next::match;
        break;
      }
      case Next::match:
        if (!read_list(line, "match", nmatch, set.peak(i).matches, set.npeak)) return;
        next = Next::flags;
        break;
      case Next::flags:
        read_flags(line, set.peak(i));
        next = Next::peak;
        break;
    }
  }
  if (in.bad() || next == Next::header) return;
  // Counts the lists must back: n_matches and n_neighbours index them.
  for (long k = 1; k <= set.npeak; ++k) {
    // Records the file did not mention keep their earlier contents and are checked too. An
    // n_matches of 3 with a two-entry match list rejects the whole file.
    const PeakRecord& p = set.peak(k);
    if (p.n_matches >= 1 && (!p.matches.allocated() || p.matches.size() < p.n_matches)) return;
    if (p.n_neighbours >= 1 && (!p.neighbours.allocated() || p.neighbours.size() < p.n_neighbours)) return;
  }
  public_spectra.all_peaks(s) = std::move(set);
  ok = true;
}

}  // namespace quarn::spectrum_util
