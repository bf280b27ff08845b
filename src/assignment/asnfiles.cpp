// Text files of the assignment engine.
#include "assignment/asnfiles.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asneval.h"
#include "assignment/asnexpected.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "io/read_transaction.h"
#include "support/fixed_text.h"
#include "data/quarndata_peaks.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "support/text_utils.h"
#include "interpreter/ranges.h"

namespace quarn::writefiles_class {

namespace {

// Writes the lines to the file (replacing it) through a partial file renamed
// at the end: on the first process while the others wait for it, or, inside
// a parallel loop, where each process runs passes of its own, on the
// process that asks.
void write_lines(const std::string& file, const std::vector<std::string>& lines) {
  chknam(file);
  if (parallel::leader()) {
    write_whole_file(file, [&](std::ofstream& out) {
      for (const auto& l : lines) out << l << '\n';
    });
  }
  // Stands outside the leader test because every process has to reach the barrier; skipping it on
  // some would leave the others waiting.
  parallel::barrier();
}

// The coh's id, the first four characters of its name and its residue
// ("(I6,1X,A4,2X,I4)"), then each value as " F7.2".
std::string coh_line(const atom_class::coh& c, std::initializer_list<double> values) {
  std::string l = fmt_i(c.id, 6) + " " + fmt_a(pad(c.name.str(), 4), 4) + "  " + fmt_i(c.res, 4);
  for (double x : values) l += " " + fmt_f(x, 7, 2);
  return l;
}

// The file a writer writes: the name given, or its default when the name
// is absent or blank.
std::string file_or(std::string_view name, std::string_view fallback) {
  return std::string(trimr(name).empty() ? fallback : name);
}

// The atom kinds of the reference-table columns 3 to 10.
constexpr const char* kKinds[] = {"N ", "C ", "CA", "CB", "CG", "CD", "CE", "ND"};

}  // namespace

// Row i belongs to expected peak i. Six digits, two blanks and six digits are the columns 1 to 6
// and 9 to 14 that read_ass cuts out, so both must change together.
void write_assignment(const assigndata_class::assigndata& data, std::string_view name) {
  std::vector<std::string> lines;
  if (data.bestass.allocated())
    for (long i = 1; i <= data.bestass.extent(1); ++i)
      lines.push_back(fmt_i(static_cast<long long>(i), 6) + "  " + fmt_i(data.bestass(i, 2), 6));
  write_lines(file_or(name, "ass.txt"), lines);
}

void read_ass(assigndata_class::assigndata& data, std::string_view name, bool& ok) {
  // ok stays false through every early return and turns true only after the whole file has passed.
  ok = false;
  const std::string file(name);
  chknam(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    errmsg("File not found " + file);
    return;
  }
  // An empty, binary or cut-off file is refused with its reason.
  std::ifstream in;
  if (!open_input_file(file, in)) return;
  const long nexp = data.exps.npeaks;
  Array2<std::int32_t> table;
  table.allocate(std::max<long>(nexp, 1), 2);
  // The zeros matter: a 0 in column 1 marks a row no line has filled yet, which is how a repeated
  // id is noticed.
  table.fill(0);
  // Each line goes to the row of its expected peak: the writer and the
  // rebuild take row i as expected peak i, so lines in another order keep
  // their pairs, and an expected peak named twice (and so another one
  // missing) refuses the file.
  std::string line;
  for (long i = 1; i <= nexp; ++i) {
    if (!text_line(in, line)) return;
    const auto id = read_i(sub(line, 1, 6));
    const auto p = read_i(sub(line, 9, 14));
    if (!id || !p) return;
    if (*id < 1 || *id > nexp) return;
    if (table(*id, 1) != 0) return;
    const auto& e = data.exps.exppeaks(*id);
    // 0 is allowed and means no measured peak. The upper limit is that of the expected peak's own
    // spectrum.
    if (*p < 0 || *p > data.spec(e.specid).npeaks) return;
    table(*id, 1) = static_cast<std::int32_t>(*id);
    table(*id, 2) = static_cast<std::int32_t>(*p);
  }
  // A surplus line refuses the file. Exactly nexp lines with distinct ids from 1 to nexp also mean
  // that no row is left empty.
  if (text_line(in, line)) return;
  // Stored only now, so a refused file leaves the earlier assignment in place.
  data.bestass = std::move(table);
  ok = true;
}

void write_cohinformation(const assigndata_class::assigndata& data, std::string_view name) {
  const std::string file = file_or(name, "score.txt");
  // The file name is echoed only when the caller chose it, not for the default.
  if (!trimr(name).empty()) putraw(" " + file + "\n");
  std::vector<std::string> lines;
  for (long i = 1; i <= data.atoms.ncoh; ++i) {
    const auto& c = data.atoms.cohs(i);
    lines.push_back(coh_line(c, {c.emaloc, c.emavar, c.emasame, c.emareset, c.freqweight}));
  }
  write_lines(file, lines);
}

void end_statistics() {}

// Writes the number of spectra, then for each its id, its name and one line per row that pairs the
// two counts of its column. A spectrum without a column in both tables gets id and name only.
void write_pathstatistics(const assigndata_class::assigndata& data, const Array2<std::int32_t>& first,
                          const Array2<std::int32_t>& second) {
  std::vector<std::string> lines{fmt_i(data.nspec, 2)};
  const auto columns = [](const Array2<std::int32_t>& t) { return t.allocated() ? t.extent(2) : 0L; };
  // Cut to the shorter table, with 0 for one not allocated. k and j count from 1 and are shifted
  // by the lower bounds, so in a table starting at 0 the first row is read from index 0.
  const long rows = std::min(first.allocated() ? first.extent(1) : 0L, second.allocated() ? second.extent(1) : 0L);
  for (std::int32_t j = 1; j <= data.nspec; ++j) {
    lines.push_back(fmt_i(data.spec(j).id, 2));
    lines.emplace_back(trimr(data.spec(j).name.str()));
    if (j > columns(first) || j > columns(second)) continue;
    for (long k = 1; k <= rows; ++k)
      lines.push_back(fmt_i(first(first.lbound(1) + k - 1, first.lbound(2) + j - 1), 4) +
                      fmt_i(second(second.lbound(1) + k - 1, second.lbound(2) + j - 1), 5));
  }
  write_lines("pathstat.txt", lines);
}

void write_protfixshifts(const assigndata_class::assigndata& data, std::string_view name) {
  std::vector<std::string> lines;
  for (const auto& c : data.atoms.cohs) {
    // Cohs without peaks or without a reference frequency get no line at all, unlike side-chain
    // atoms, which get a line holding no_freq.
    if (!c.haspeaks || !c.reffreq.valset) continue;
    const std::string atom(trimr(c.name.str()));
    // The whole name has to match: HA counts as backbone, HA2 and HA3 do not.
    const bool backbone = atom == "N" || atom == "H" || atom == "C" || atom == "HA";
    lines.push_back(fmt_i(c.id, 6) + " " + fmt_f(backbone ? c.reffreq.val : no_freq, 7, 3) + " " +
                    fmt_f(0.0, 6, 3) + " " + fmt_a(pad(c.name.str(), 4), 4) + "  " + fmt_i(c.res, 4));
  }
  write_lines(file_or(name, "fixShifts.prot"), lines);
}

// Has no default file name, so the caller must give one.
void write_cohreliability(const assigndata_class::assigndata& data, std::string_view name) {
  std::vector<std::string> lines;
  for (const auto& c : data.atoms.cohs) lines.push_back(coh_line(c, {c.emaloc, c.emavar, c.emasame, c.emareset}));
  write_lines(std::string(name), lines);
}

void write_cohinfoall(const assigndata_class::assigndata& data, std::string_view name) {
  std::vector<std::string> lines{"local, MutInf,expInAll, nrpeaks, doubass, %ass, avg, stdev"};
  for (const auto& c : data.atoms.cohs) {
    if (!c.haspeaks) continue;
    // Sum over the coh's auxarr, or 0 when the array was never allocated.
    double expected = 0.0;
    if (c.auxarr.allocated())
      for (const double x : c.auxarr) expected += x;
    std::string l = coh_line(c, {c.locscore, c.score, expected}) + " " + fmt_i(c.npeaks, 3) + " " +
                    fmt_i(c.ndegen, 3);
    for (const double x : {static_cast<double>(eval_class::percentage(c.nasspeaks, c.npeaks)), c.emaloc,
                           std::sqrt(std::max(c.emavar, 0.0)), c.emasame, c.emareset})
      l += " " + fmt_f(x, 7, 2);
    // The line ends in = when the coh matches its reference and in ! when it does not.
    l += atom_class::match_freqc(c) ? " =" : " !";
    lines.push_back(l);
  }
  write_lines(file_or(name, "score.txt"), lines);
}

// Prints pexist0, the probability as given in the list, not pexist with the atom factors
// multiplied in.
void write_exppeakspath(const assigndata_class::assigndata& data, std::string_view name) {
  std::vector<std::string> lines;
  for (const auto& e : data.exps.exppeaks)
    lines.push_back(fmt_i(e.id, 5) + " " + std::string(trimr(exppeak_class::get_exppeakname(e, data.atoms))) +
                    "   p:" + fmt_f(e.pexist0, 5, 2) + "  " + fmt_i(e.pathnr, 2));
  write_lines(std::string(trimr(name)) + ".expeaks.path", lines);
}

void write_asspeaks2(const assigndata_class::assigndata& data, std::int32_t j, std::string_view name) {
  if (j < 1 || j > data.nspec) {
    errmsg("Spectrum " + intp(j) + " is not part of the assignment.");
    return;
  }
  const auto& s = data.spec(j);
  const std::int32_t n = s.ndim;
  // This text tells a reader how the peak lines are laid out, so it must follow any change to the
  // code that builds them. For three dimensions it starts with (I6,1X,3(F7.3,1X) and ends with
  // 3(1X,A9)).
  const std::string edit = "(I6,1X," + std::to_string(n) + "(F7.3,1X),I1,1X,A,1X,2E11.3,1X,A,1X,I1," +
                           std::to_string(n) + "(1X,A9))";
  std::vector<std::string> lines{"# Number of dimensions " + std::to_string(n), "#FORMAT xeasy",
                                 "#QUARNFORMAT " + edit};
  for (std::int32_t p = 1; p <= s.npeaks; ++p) {
    std::string l = fmt_i(s.npk(p), 6) + " ";
    for (std::int32_t d = 1; d <= n; ++d) l += fmt_f(s.ppm(d, p), 7, 3) + " ";
    // peakrow leads to the peak's entry in the global volume table; an entry outside the table
    // gives volume 0.
    const std::int32_t entry = s.peakrow(p);
    const double volume = entry >= 1 && entry <= quarndata::vol.ubound() ? quarndata::vol(entry) : 0.0;
    l += "1 U " + fmt_e(volume, 11, 3) + fmt_e(0.0, 11, 3) + " e 0";
    std::int32_t first = 0;
    // Only the first expected peak in the list names the atoms, even when several share the
    // measured peak. first stays 0 for an unassigned peak.
    if (s.asslist.allocated() && s.nass(p) > 0) {
      Array<std::int32_t> ids;
      detail::alo_guard("asndata", __LINE__, [&] { ids.allocate(peaklist_class::get_size2(s.asslist(p))); });
      peaklist_class::copy(s.asslist(p), ids);
      if (ids.size() > 0) first = ids(1);
    }
    for (std::int32_t d = 1; d <= n; ++d) {
      // The dash remains for unassigned peaks and for dimensions the expected peak does not have.
      // Otherwise the label is name and residue number, such as HA.12.
      std::string atom = "-";
      if (first >= 1 && first <= data.exps.npeaks && d <= data.exps.exppeaks(first).nrdim) {
        const auto& c = data.atoms.cohs(data.exps.exppeaks(first).cohs(d));
        atom = std::string(trimr(c.name.str())) + "." + std::string(trimr(c.resnum.str()));
      }
      l += " " + fmt_a(atom, 9);
    }
    lines.push_back(l);
  }
  write_lines(std::string(trimr(name)) + "_ass.peaks", lines);
}

// Writes one file per spectrum with a line for each expected peak, inactive ones included. The
// line is built up in steps: name and probability, scores of an assigned peak, the search around
// the reference position, then the comparison with the reference.
void write_exppeaks(assigndata_class::assigndata& data) {
  for (std::int32_t j = 1; j <= data.nspec; ++j) {
    const auto& s = data.spec(j);
    std::vector<std::string> lines;
    std::int32_t first = 0;
    std::int32_t last = 0;
    allexppeaks_class::get_specpos(data.exps, j, first, last);
    Array2<double> box;
    // Column 1 holds the lower and column 2 the upper limit. The box is reused from peak to peak,
    // so each expected peak must fill all dimensions of its spectrum.
    box.allocate(std::max(s.ndim, 1), 2);
    for (std::int32_t i = first; i <= last; ++i) {
      const auto& e = data.exps.exppeaks(i);
      std::string l = fmt_i(e.id, 5) + " " + std::string(trimr(exppeak_class::get_exppeakname(e, data.atoms)));
      l += fmt_f(e.pexist, 5, 2);
      bool agree = true;
      if (e.asspeak > 0) {
        l += " (";
        for (std::int32_t d = 1; d <= e.nrdim; ++d) {
          const bool ok = atom_class::match_freqc(data.atoms.cohs(e.cohs(d)));
          // A single dimension off its reference is enough to make the peak count as not agreeing.
          agree = agree && ok;
          const double score = e.dimscore.allocated() ? e.dimscore(d) : 0.0;
          l += fmt_f(score, 7, 2) + (ok ? "=" : "!") + " ";
        }
        l += ") " + fmt_f(e.peakscore, 8, 2);
      }
      bool complete = true;
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        const auto& r = data.atoms.cohs(e.cohs(d)).reffreq;
        complete = complete && r.valset;
        // A reference of 8.25 with a tolerance of 0.03 gives the window 8.22 to 8.28. Limits are
        // filled in even without a reference value, but the search below runs only when every
        // dimension has one.
        box(d, 1) = r.val - s.accdefault(d);
        box(d, 2) = r.val + s.accdefault(d);
      }
      if (complete) {
        Array<std::int32_t> found;
        spec_class::search_rangetree(s, box, found);
        const long n = found.allocated() ? found.size() : 0;
        // E3 means three measured peaks inside the window, M0 means none; the question mark below
        // stands for an incomplete reference position.
        l += std::string("   ") + (n > 0 ? "E" : "M") + std::to_string(n);
      } else {
        l += "   ?";
      }
      if (e.asspeak > 0) {
        // Capped at 9 to keep the field one digit wide, so 9 means nine or more.
        l += "A" + fmt_i(std::min(s.nass(e.asspeak), 9), 1);
        if (agree) {
          l += "   =";
        } else {
          l += "   ! ";
          // For an assignment off its reference, adds the name of the expected peak that
          // refexppeak holds for this measured peak; with 0 there is nothing to name.
          const std::int32_t g = s.refexppeak.allocated() ? s.refexppeak(e.asspeak) : 0;
          if (g != 0) l += exppeak_class::get_exppeakname(data.exps.exppeaks(g), data.atoms);
        }
      }
      lines.push_back(l);
    }
    write_lines(fit(std::string(trimr(s.name.str())) + ".expeaks.asn", 100), lines);
    // An error ends the loop, so the files of the later spectra are not written.
    if (haverr()) return;
  }
}

// Adds one line per call, so a run builds up a history by generation. Giving part selects a file
// of its own, and the seconds column appears only when a value is passed.
void write_correct(const assigndata_class::assigndata& data, std::int32_t generation,
                   std::optional<std::string_view> part, std::optional<std::int32_t> seconds) {
  const std::string file =
      part ? std::string(trimr(*part)) + "_stat_corr.txt" : std::string("correct.txt");
  chknam(file);
  std::string l = fmt_i(generation, 4) + fmt_i(data.aux7, 6) + fmt_f(data.refagree, 7, 2) +
                  fmt_f(data.totalscore, 8, 4);
  if (seconds) l += fmt_i(*seconds, 8);
  // Only the leader appends, or the line would appear once per process; the barrier below is
  // reached by all.
  if (parallel::leader()) {
    WholeFile out(file, {}, WholeFileMode::append);
    if (out.is_open()) {
      out.stream() << l << '\n';
      out.commit();
    }
  }
  parallel::barrier();
}

// Reads a reference table into the reffreq of the cohs, then prints what was taken and the
// resulting shift list. Despite its name it changes data: after success the new reference
// frequencies stay. Text is collected in out and printed at the very end, so a refused table shows
// its error messages only.
void write_ureprot(assigndata_class::assigndata& data, std::string_view file) {
  const std::string name(file);
  chknam(name);
  std::ifstream in(name);
  std::error_code ec;
  // Both tests are needed, since on some platforms a directory can be opened as a stream.
  if (!std::filesystem::is_regular_file(name, ec) || !in) {
    errmsg("Reference table " + strq(name) + " not found.");
    return;
  }
  auto& seq = data.seq;
  // A table with an error leaves the reference frequencies as they were.
  std::vector<value_class::value> before;
  // The values are written straight into the cohs while reading, so this copy is what a refused
  // table is undone from.
  for (long i = 1; i <= data.atoms.ncoh; ++i) before.push_back(data.atoms.cohs(i).reffreq);
  bool failed = false;
  std::string out;      // finished lines
  std::string pending;  // the line being printed
  const auto end_line = [&] {
    out += pending + "\n";
    pending.clear();
  };
  std::string line;
  while (text_line(in, line)) {
    line = fit(line, 80);
    // An empty line ends the table; lines after it are not read.
    if (line.empty()) break;
    const std::vector<std::string_view> fields = string_class::split_items(line, '|');
    // An empty range, so that no coh is matched until the line has named a residue.
    std::int32_t first = 1;
    std::int32_t last = 0;
    for (std::size_t i = 2; i <= fields.size(); ++i) {
      const std::string field = fit(fields[i - 1], 20);
      if (txteq(field, "-")) continue;
      if (i == 2) {
        const auto n = read_i(field);
        // The table counts residues from 0 and the sequence from 1: 4 in the table is residue 5,
        // and -1 is refused.
        const long r = n ? *n + 1 : 0;
        if (!n || r < 1 || r > seq.nres) {
          errmsg("Illegal residue number " + strq(field) + " in reference table " + strq(name) + ".");
          failed = true;
          first = 1;
          last = 0;
          // Gives up this line only. Reading goes on, so one pass reports the errors of later
          // lines too.
          break;
        }
        // Finishes the line of the residue before. At the first residue nothing is pending, so the
        // output starts with a blank line.
        end_line();
        pending += "Res: " + fmt_i(r, 3) + " ";
        first = seq.firstcoh(r);
        last = seq.lastcoh(r);
        // A first coh of 0 means that the residue has none; last is set to 0 as well.
        if (first == 0) last = 0;
        continue;
      }
      // kKinds has eight entries, for fields 3 to 10. Going further would index past its end.
      if (i > 10) break;
      const char* kind = kKinds[i - 3];
      const std::vector<std::string_view> values = string_class::split_items(field, ';');
      std::size_t next = 0;
      bool taken = false;
      // Values go to the matching cohs in coh order: 27.1;21.4 under CG gives the first CG coh of
      // the residue 27.1 and the second 21.4. The loop ends when either side runs out.
      for (std::int32_t c = first; c <= last && next < values.size(); ++c) {
        auto& coh = data.atoms.cohs(c);
        // Names are padded so that the kinds with a trailing blank can match: "C " finds C but not
        // CA, while CG finds CG1 and CG2.
        if (pad(coh.name.str(), 5).find(kind) == std::string::npos) continue;
        // The whole value as written ("117" is 117 ppm, "117.345" keeps its
        // last digit); a value the shift lists cannot hold (999 and above
        // mark "no shift", -100 and below do not fit their layout) is
        // refused like one that is not a number.
        const auto v = list_read_r(trim(values[next++]));
        if (!v || !std::isfinite(*v) || *v <= -100.0 || *v >= 999.0) {
          errmsg("Illegal value " + strq(values[next - 1]) + " in reference table " + strq(name) + ".");
          failed = true;
          // The refused value is already used up, so the next coh still gets the value meant for
          // it.
          continue;
        }
        value_class::init_value(coh.reffreq, *v, 0.0);
        pending += "|" + pad(coh.name.str(), 5) + fmt_f(*v, 7, 3);
        taken = true;
      }
      // The residue has no coh that took a value of this kind, so the kind is only noted as
      // additional.
      if (!taken) {
        pending += " ADDITIONAL: " + std::string(kind);
        end_line();
      }
    }
  }
  if (failed) {
    for (long i = 1; i <= data.atoms.ncoh; ++i) data.atoms.cohs(i).reffreq = before[static_cast<std::size_t>(i - 1)];
    errmsg("Input file " + strq(name) + " not read; the data in memory are unchanged.");
    return;
  }
  // Only a new residue or an additional kind ends a line, so the last residue may still be
  // pending.
  if (!pending.empty()) end_line();
  for (long i = 1; i <= data.atoms.ncoh; ++i) {
    const auto& c = data.atoms.cohs(i);
    // Every coh gets a line here, with no_freq when it has no peaks or no reference.
    const double v = c.haspeaks && c.reffreq.valset ? c.reffreq.val : no_freq;
    // The residue number is printed as the sequence labels it, and left blank for a residue
    // outside the sequence.
    const Str<5> extnr = c.res >= 1 && c.res <= seq.nres ? seq.extnr(c.res) : Str<5>();
    out += fmt_i(c.id, 6) + " " + fmt_f(v, 7, 3) + " " + fmt_f(0.0, 6, 3) + " " +
           fmt_a(pad(c.name.str(), 4), 4) + "  " + extnr.str() + "\n";
  }
  putraw(out);
}

}  // namespace quarn::writefiles_class
