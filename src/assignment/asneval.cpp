// Evaluation of an assignment against the reference shifts.
#include "assignment/asneval.h"

#include <algorithm>
#include <cmath>

#include "assignment/asncohs.h"
#include "assignment/asnexpected.h"
#include "assignment/asntools/output_class.h"
#include "support/fixed_text.h"

namespace quarn {

namespace allatoms_class {

// Here the index changes: the mask runs over cohs, selected over program atoms. The mask is
// allocated anew and every entry is set, so earlier contents are lost, and a step that merely
// narrows the mask has to come after this one.
void translate_selection(const allatoms& atoms, const Array<bool>& selected, Array<bool>& mask) {
  mask.allocate(1, std::max(atoms.ncoh, 0));
  mask.fill(false);
  for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
    const std::int32_t a = atoms.cohs(i).atom;
    // The range tests stand before selected(a) because && stops at the first false; an atom number
    // outside the selection is never used as an index.
    mask(i) = selected.allocated() && a >= selected.lbound() && a <= selected.ubound() &&
              selected(a);
  }
}

void select_consol(const allatoms& atoms, Array<bool>& mask) {
  // Entries are cleared and never set, so the result is the intersection with the mask passed in.
  // The negated comparison also drops a coh whose deviation is NaN, which a plain >= test would
  // keep.
  for (std::int32_t i = 1; i <= atoms.ncoh; ++i)
    if (!(atoms.cohs(i).assfreq.dev < 1.0e-5)) mask(i) = false;
}

}  // namespace allatoms_class

namespace eval_class {

using assigndata_class::assigndata;

namespace {

// Marks of the agreement map: 1 ".", 2 "-", 3 "_", 4 blank, 5 "'", 6 "!",
// 7 "|", 8 "*".
constexpr std::string_view kAssMarks = ".-_ '!|*";
// Degeneracy marks by grade + 1.
constexpr std::string_view kBackboneDegen = "   ---____";
// Grades 0 and 1 give a blank, 2 and 3 "'", 4 and 5 "!", 6 to 9 "|". Both degeneracy tables need
// ten characters, one per grade, and must agree with the legend printed by display_resoverlap.
constexpr std::string_view kSideDegen = "  ''!!||||";

// k counts from 1 and is not checked, so callers must keep it between 1 and the table length.
char mark(std::string_view table, int k) { return table[static_cast<std::size_t>(k - 1)]; }

// A negative residue count becomes 0, which keeps the sizes and loops derived from it valid.
std::int32_t nres(const sequence_class::sequence& seq) { return std::max(seq.nres, 0); }

// The residue of coh or expected peak, when it is one of the sequence.
bool in_sequence(const sequence_class::sequence& seq, std::int32_t r) {
  return r >= 1 && r <= seq.nres;
}

}  // namespace

float percentage(std::int32_t part, std::int32_t whole) {
  // The casts come before the division, so 1 of 3 gives about 33.3 and not an integer 0.
  return whole > 0 ? 100.0f * static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

void print_resblocks(const sequence_class::sequence& seq, const std::vector<std::string>& lines) {
  using output_class::print_outputmes;
  const std::int32_t n = nres(seq);
  // With 170 residues the blocks are 1-80, 81-160 and 161-170. The block length is a multiple of
  // ten, so the ruler marks fall on the same columns in each block.
  for (std::int32_t first = 1; first <= n; first += resblock) {
    const std::int32_t last = std::min(first + resblock - 1, n);
    Str<85> ruler("[");
    int m = 2;
    for (std::int32_t i = first; i <= last; ++i) {
      // The tens are chosen by the running index, but the text printed is the external residue
      // number, which may differ from it.
      if (i % 10 != 0) continue;
      const std::string_view number = trimr(seq.extnr(i).str());
      output_class::add_str2str1space(ruler, number, m + 7);
      // Gap and number together fill ten columns: m + 7 is 8 after a two-digit number and 7 after
      // a three-digit one. The first gap is 9, which with the "[" puts the number above the tenth
      // residue.
      m = number.size() >= 3 ? 0 : 1;
    }
    print_outputmes(ruler.str(), 3);
    for (const std::string& text : lines) {
      std::string line = "[";
      // A text shorter than the sequence is filled up with blanks, so the lines of a block keep
      // equal length.
      for (std::int32_t i = first; i <= last; ++i)
        line += static_cast<std::size_t>(i) <= text.size() ? text[static_cast<std::size_t>(i - 1)]
                                                            : ' ';
      print_outputmes(line, 3);
    }
  }
}

double check_peakerror(assigndata& data, std::int32_t& n) {
  n = 0;
  std::int32_t correct = 0;
  for (auto& e : data.exps.exppeaks) {
    // Unassigned expected peaks count in n too, so they lower the percentage although they get no
    // grade.
    ++n;
    if (e.state != 1) continue;
    // A peak is correct only if all its nrdim dimensions match; one mismatch sends it on to
    // grading.
    if (exppeak_class::cohs_match(e, data.atoms) == e.nrdim) {
      ++correct;
      continue;
    }
    const auto& s = data.spec(e.specid);
    // These tests protect the lookup of the reference peak. A wrong peak that fails them, or whose
    // measured peak belongs to no reference (g is 0), is counted as not correct but leaves
    // evalflag alone.
    if (e.asspeak < 1 || !s.refexppeak.allocated() || e.asspeak > s.refexppeak.ubound()) continue;
    const std::int32_t g = s.refexppeak(e.asspeak);
    if (g == 0) continue;
    const std::int32_t rg = data.exps.exppeaks(g).firstres;
    std::int32_t grade = 1;
    // Equal residue numbers are tested first and need no sequence lookup; the names are compared
    // only when both residues lie in the sequence.
    if (rg == e.firstres)
      grade = 4;
    else if (in_sequence(data.seq, rg) && in_sequence(data.seq, e.firstres) &&
             data.seq.resname(rg).str() == data.seq.resname(e.firstres).str())
      grade = 3;
    for (std::int32_t d = 1; d <= e.nrdim; ++d) {
      auto& c = data.atoms.cohs(e.cohs(d));
      // The maximum makes the result independent of peak order: a coh with grade 1 from one peak
      // and 4 from another ends at 4. It relies on evalflag having been reset beforehand.
      c.evalflag = std::max(c.evalflag, grade);
    }
  }
  // Without expected peaks nothing is correct.
  const double pct = percentage(correct, n);
  data.exps.pcorrect = pct;
  return pct;
}

void eval_assignment(assigndata& data, const Array<bool>* selected, bool consol, bool display,
                     const std::optional<std::string>& label) {
  auto& atoms = data.atoms;
  Array<bool> mask(1, std::max(atoms.ncoh, 0));
  mask.fill(true);
  // The reset must precede check_peakerror, which only raises the flags; old grades would
  // otherwise survive into this evaluation.
  for (auto& c : atoms.cohs) c.evalflag = 0;
  std::int32_t n = 0;
  check_peakerror(data, n);
  // This follows the grading because eval_assatoms looks for evalflag -1, and the maximum in
  // check_peakerror would replace a -1 by a grade.
  allatoms_class::check_matchassref(atoms);
  // The selection is translated first since it overwrites the whole mask; select_consol then
  // removes cohs from it. In the reverse order the consol restriction would be lost.
  if (selected != nullptr) allatoms_class::translate_selection(atoms, *selected, mask);
  if (consol) allatoms_class::select_consol(atoms, mask);
  eval_assatoms(data, &mask, label);
  if (display && (data.haveref || data.useshifts)) display_ass(data);
}

void eval_assatoms(assigndata& data, const Array<bool>* mask,
                   const std::optional<std::string>& label) {
  using namespace output_class;
  auto& atoms = data.atoms;
  auto sel = [&](std::int32_t i) { return mask == nullptr || (*mask)(i); };
  auto hasfreq = [](const atom_class::coh& c) { return c.state == 1 || c.assfreq.valset; };
  // cohit is not computed here. asn_eval stores it before its call, and other callers get the
  // value stored last.
  const std::int32_t extra = atoms.cohit;

  print_outputint(3);
  add_str2out1(label ? std::string_view(*label).substr(0, 10) : std::string_view("ALL"));
  add_str2out1space(":", 0);
  std::int32_t refs = 0;
  if (data.haveref) {
    for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
      auto& c = atoms.cohs(i);
      // The letter is reset for every coh, also outside the mask, while "T" and "M" below are
      // given to selected cohs only.
      c.evalletter = c.reffreq.valset ? "F" : "N";
      if (sel(i) && c.reffreq.valset) ++refs;
    }
    // The extra atoms enlarge the denominator of the match percentage: 40 reference cohs and 10
    // extra atoms give 50, so 30 matches are 60 percent, not 75.
    refs += extra;
    add_str2out1("REFERENCES(2):");
    add_int2out1space(refs, 0);
    if (extra > 0) {
      add_str2out1("NOEXPECTEDPEAKS:");
      add_int2out1space(extra, 0);
    }
  }
  std::int32_t count = 0;
  for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
    const auto& c = atoms.cohs(i);
    if (sel(i) && (data.useshifts ? c.state == 1 : hasfreq(c))) ++count;
  }
  add_str2out1(data.useshifts ? "MEASURED:" : "CHEMICALSHIFTS(1):");
  add_int2out1space(count, 0);
  // Without a reference the line ends here, and the evaluation letters, aux7 and refagree keep
  // their former values.
  if (!data.haveref) {
    std::int32_t missing = 0;
    for (std::int32_t i = 1; i <= atoms.ncoh; ++i)
      if (sel(i) && atoms.cohs(i).state != 1) ++missing;
    add_str2out1("MISSING:");
    add_int2out1(missing);
    print_outputint(3);
    return;
  }
  if (!data.useshifts) {
    std::int32_t both = 0;
    std::int32_t match = 0;
    for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
      auto& c = atoms.cohs(i);
      if (!sel(i)) continue;
      if (c.reffreq.valset && hasfreq(c)) ++both;
      if (c.evalflag == -1) {
        ++match;
        c.evalletter = "T";
      }
    }
    add_str2out1("(1)and(2):");
    add_int2out1space(both, 0);
    add_str2out1("MATCH:");
    add_int2out1space(match, 0);
    data.aux7 = match;
    const float p = percentage(match, std::max(refs, 1));
    data.refagree = static_cast<double>(p);
    Str<100> text;
    add_str2str1space(text, "(", 0);
    add_real2str1(text, static_cast<double>(p), 0, 1);
    add_str2str1space(text, "%% of (2)", 0);
    add_str2str1space(text, ")", 0);
    add_str2out1space(text.str(), 0);
    for (std::int32_t i = 1; i <= atoms.ncoh; ++i) {
      auto& c = atoms.cohs(i);
      // "M" needs grade 4 and "T" needs flag -1, so the two never compete. Other wrong cohs keep
      // the "F" or "N" set above.
      if (sel(i) && hasfreq(c) && c.evalflag == 4) c.evalletter = "M";
    }
  }
  print_outputint(3);
}

void display_ass(const assigndata& data) {
  using output_class::print_outputmes;
  const auto& seq = data.seq;
  const std::int32_t n = nres(seq);
  // One element more than residues, so a residue number is used directly as index and element 0
  // stays unused.
  std::vector<int> bb(static_cast<std::size_t>(n + 1), 0);
  std::vector<int> sc(bb.size(), 0);
  for (const auto& c : data.atoms.cohs) {
    if (!in_sequence(seq, c.res) || !atom_class::match_freqc(c)) continue;
    ++(c.depth == 0 ? bb : sc)[static_cast<std::size_t>(c.res)];
  }
  std::string bbline;
  std::string scline;
  for (std::int32_t r = 1; r <= n; ++r) {
    const int b = bb[static_cast<std::size_t>(r)];
    const int s = sc[static_cast<std::size_t>(r)];
    const std::int32_t B = seq.seqint2.allocated() ? seq.seqint2(r) : 0;
    const std::int32_t S = seq.seqint3.allocated() ? seq.seqint3(r) : 0;
    // With B = 5, a count of 0 gives ".", 3 gives "-" and 5 gives "_". The "*" needs both b and B
    // to be 0.
    if (b == 0)
      bbline += mark(kAssMarks, B > 0 ? 1 : 8);
    else
      bbline += mark(kAssMarks, b == B ? 3 : 2);
    // With S = 3, counts of 3, 2, 1 and 0 give "|", "!", "'" and a blank. Completeness is tested
    // before s == 1, so a residue with S = 1 and s = 1 shows "|".
    if (S == 0)
      scline += mark(kAssMarks, 8);
    else if (s == S)
      scline += mark(kAssMarks, 7);
    else if (s == 1)
      scline += mark(kAssMarks, 5);
    else if (s > 1)
      scline += mark(kAssMarks, 6);
    else
      scline += mark(kAssMarks, 4);
  }
  print_outputmes("", 3);
  print_outputmes(data.useshifts ? "ASSIGNMENT OF REFERENCE FREQUENCIES" : "CORRECTNESS OF ASSIGNMENT",
                  3);
  print_outputmes("bb: no reference(*), complete(_), parts(-), missing(.)", 3);
  print_outputmes("sc: no reference(*), complete(|), parts(!'), missing( )", 3);
  print_outputmes("", 3);
  print_resblocks(seq, {bbline, scline});
}

void count_goodexppeaks(const assigndata& data, Array2<std::int32_t>& grades) {
  const std::int32_t n = nres(data.seq);
  grades.allocate(2, std::max(n, 1));
  grades.fill(0);
  Array2<std::int32_t> total(2, std::max(n, 1));
  total.fill(0);
  for (const auto& e : data.exps.exppeaks) {
    if (!in_sequence(data.seq, e.firstres)) continue;
    const int h = e.bbdistance == 0 ? 1 : 2;
    ++total(h, e.firstres);
    // A count of exactly 1 on the measured peak means that this expected peak shares it with no
    // other. Until the loop below, grades holds plain counts.
    if (e.state == 1 && e.asspeak >= 1 && data.spec(e.specid).nass(e.asspeak) == 1) ++grades(h, e.firstres);
  }
  for (std::int32_t r = 1; r <= n; ++r)
    for (int h = 1; h <= 2; ++h) {
      const float share =
          static_cast<float>(grades(h, r)) / static_cast<float>(std::max(total(h, r), 1));
      // Rounded to tenths: 2 of 3 gives 7. A full share would give 10 and is capped at 9, which
      // keeps grade + 1 inside the ten-character mark tables. A residue without expected peaks
      // gets 0.
      grades(h, r) = std::min(static_cast<std::int32_t>(share * 10.0f + 0.5f), 9);
    }
}

void display_resoverlap(const assigndata& data) {
  using output_class::print_outputmes;
  Array2<std::int32_t> grades;
  count_goodexppeaks(data, grades);
  std::string bbline;
  std::string scline;
  for (std::int32_t r = 1; r <= nres(data.seq); ++r) {
    bbline += mark(kBackboneDegen, grades(1, r) + 1);
    scline += mark(kSideDegen, grades(2, r) + 1);
  }
  print_outputmes("", 1);
  print_outputmes("DEGENARACY OF ASSIGNED PEAKS", 1);
  print_outputmes("bb: 55-100%%(_), 25-55%%-(-), 0-25%%( )", 3);
  print_outputmes("sc: 55-100%%(|), 35-55%%(!), 15-35%%('), 0-15%%( )", 3);
  print_outputmes("", 3);
  print_resblocks(data.seq, {bbline, scline});
}

void display_resinf(const assigndata& data, const std::vector<std::string>& lines) {
  output_class::print_outputmes("", 3);
  print_resblocks(data.seq, lines);
}

}  // namespace eval_class
}  // namespace quarn
