// The analysis actions of the assigncs command.
#include "assignment/asneval_actions.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "assignment/asnconnect.h"
#include "assignment/asnfiles.h"
#include "assignment/asncontrol.h"
#include "assignment/asndata.h"
#include "assignment/asneval.h"
#include "assignment/asnprojection.h"
#include "assignment/asnreport.h"
#include "assignment/asnscore.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/string_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "molecule/resnum.h"
#include "support/clocks.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

namespace quarn::assigncs {

namespace q = quarndata;

namespace {

// B value of an evaluation letter: "T" agreeing, "M" wrong within its
// residue, "F" with reference; 2 for anything else.
double bvalue(const Str<1>& letter) {
  const std::string l = letter.str();
  if (l == "F") return 0.0;
  if (l == "M") return 1.0;
  if (l == "T") return 4.0;
  // This covers "N", the letter of a coh without reference, and matches the value asn_writepdb
  // uses for atoms without a coh.
  return 2.0;
}

// The coh of program atom i, or of its pseudo atom; 0 none.
std::int32_t coh_of_atom(std::int32_t i) {
  const auto& map = data.atoms.atomcoh;
  auto at = [&](std::int32_t a) {
    // An index outside the map yields 0, the same answer as an atom without coh, so callers need
    // one test only.
    return map.allocated() && a >= map.lbound() && a <= map.ubound() ? map(a) : 0;
  };
  std::int32_t c = at(i);
  if (c == 0 && q::iaq.allocated() && q::iaq(i) > 0) c = at(q::iaq(i));
  return c;
}

// Columns 13 to 17 of an ATOM record: an atom name of four characters
// starts in column 13, a shorter one in column 14.
std::string pdb_name(const Str<5>& name) {
  const std::string n = name.padded().substr(0, 4);
  // The result has five characters either way: "HG11" becomes "HG11 " and "CA" becomes " CA  ".
  // The fixed columns of the record depend on this.
  return n[3] != ' ' ? n + " " : " " + n;
}

}  // namespace

bool asn_score(bool writeass) {
  using namespace output_class;
  if (callstatus < 2) {
    errmsg("init has not been called");
    return false;
  }
  // At this stage there is nothing to score yet: the call only checks that shifts or a reference
  // exist and returns true without printing a score.
  if (callstatus == 2) {
    if (!data.haveshifts && !data.haveref) {
      errmsg("No assignment for scoring");
      return false;
    }
    return true;
  }
  double score = 0.0;
  score_class::score_ass(data, score);
  print_outputmes("", 1);
  clean_out();
  add_str2out1("Score");
  add_real2out1(score);
  print_outputint(1);
  eval_class::calc_specdeviation(data);
  if (writeass) writefiles_class::write_exppeaks(data);
  return true;
}

void asn_analyze(const AnalyzeFlags& flags) {
  if (flags.score) {
    // The analysis follows also after a refused score step.
    asn_score(flags.writeass);
  }
  eval_class::calc_connectcoh(data, false);
  eval_class::cluster_connection(data);
  eval_class::make_statisticsasspeaks(data);
  eval_class::make_clashstatistics(data);
  if (flags.distribution) eval_class::make_distribution(data);
  if (flags.overlap) eval_class::display_resoverlap(data);
  // When the score step ran to its end with writeass, it has already written the expected peaks
  // once; this call writes them after the connection and clash steps.
  if (flags.writeass) writefiles_class::write_exppeaks(data);
  if (flags.peakpaths) eval_class::print_peakpaths(data);
  if (flags.atominfo) eval_class::print_atominfo(data);
  if (flags.atomassign) eval_class::print_atomassignment(data);
  assigndata_class::find_ambiguous(data);
  if (flags.writepdb) asn_writepdb();
}

void asn_eval(const Array<bool>& selected, std::string_view label, bool consol, bool display,
              bool writeplot) {
  // The flag is not reset here, so it stays set after the evaluation.
  data.evalmode = true;
  std::int32_t extra = 0;
  const auto& ref = data.atoms.atomref;
  for (long i = selected.lbound(); i <= selected.ubound(); ++i) {
    // The selection may reach beyond the program's atoms; such entries are skipped before any
    // table is read.
    if (!selected(i) || i > q::na) continue;
    // Atoms marked in atomref are left out, so that cohit adds only atoms that have a given shift
    // but no mark there.
    if (ref.allocated() && i >= ref.lbound() && i <= ref.ubound() && ref(i)) continue;
    if (q::shiftr.allocated() && q::shiftr.extent(2) >= 1 && i <= q::shiftr.extent(1) &&
        q::shift_given(q::shiftr(i, 1)))
      ++extra;
  }
  // This has to be stored before eval_assignment, because eval_assatoms adds it to the number of
  // references.
  data.atoms.cohit = extra;
  const std::string text(trim(label));
  // A blank label is passed as absent, and the summary line then starts with "ALL".
  eval_class::eval_assignment(data, &selected, consol, display,
                              text.empty() ? std::nullopt : std::optional<std::string>(text));
  if (writeplot) writefiles_class::write_correct(data, plot_generation());
}

void asn_writecplot() {
  eval_class::eval_assignment(data, nullptr, false, true);
  const std::string name(trimr(filenam.str()));
  // The test on gengap prevents a division by zero before init; the generation is then 0.
  writefiles_class::write_correct(data, gengap > 0 ? j / gengap : 0, name, iwall() - starttime);
}

std::int32_t plot_generation() {
  // Before init there are no generations.
  if (gengap <= 0) return 0;
  // Integer division drops the remainder: a value of 250 with gengap 100 gives generation 2, and
  // values below 100 give 0.
  return string_class::toint(filenam.str()) / gengap;
}

void asn_projection(std::string_view lists, std::string_view dimensions, double factor) {
  Array<Str<200>> names;
  string_class::split(lists, ',', names);
  Array<Str<200>> groups;
  string_class::split(dimensions, ',', groups);
  if (trim(lists).empty()) {
    errmsg("No peak lists given.");
    return;
  }
  const long n = names.size();
  // Surplus dimension groups are accepted and ignored; only a shortage is an error.
  if (groups.size() < n) {
    errmsg("Dimensions given for " + std::to_string(groups.size()) + " of " + std::to_string(n) +
           " peak lists.");
    return;
  }
  Array2<std::int32_t> dims;
  for (long k = 1; k <= n; ++k) {
    const auto items = string_class::split_items(groups(k).str(), '+');
    const auto count = static_cast<long>(items.size());
    // The first group fixes the number of columns of dims, and each later one must match it
    // because the table is rectangular. Lists "A,B" with "1+2,2+3" give the rows (1, 2) and (2,
    // 3).
    if (k == 1) {
      dims.allocate(n, count);
      dims.fill(0);
    } else if (count != dims.extent(2)) {
      errmsg("Dimension group " + strq(trim(groups(k).str())) + " has " +
             (count > dims.extent(2) ? "more" : "fewer") + " dimensions than the first.");
      return;
    }
    for (long l = 1; l <= count; ++l) {
      const std::string_view item = trim(items[static_cast<std::size_t>(l - 1)]);
      // An empty item, as in "1+", must not reach to_digit; it becomes -1 and is refused below
      // together with 0, since dimensions count from 1.
      const int digit = item.empty() ? -1 : string_class::to_digit(item.substr(0, 1));
      if (digit < 1) {
        errmsg("Illegal dimension " + strq(item) + " for peak list " +
               strq(trim(names(k).str())) + ".");
        return;
      }
      dims(k, l) = digit;
    }
  }
  // This is reached only when all groups have passed, so a bad option text never leads to a
  // partial comparison.
  eval_class::compare_listprojection(data, names, dims, factor);
}

void asn_writepdb() {
  const char* const name = "test.pdb";
  chknam(name);
  // The name is checked by every process, but only the leader goes on to write; the others leave
  // here.
  if (!parallel::leader()) return;
  WholeFile whole(name);
  if (!whole.is_open()) return;
  std::ofstream& out = whole.stream();
  std::int32_t serial = 0;
  for (std::int32_t i = 1; i <= q::na; ++i) {
    // Atoms with iael 0 are written only when ipseud is not 0.
    if (q::iael(i) == 0 && q::ipseud == 0) continue;
    const double x = q::coo(1, i);
    const double y = q::coo(2, i);
    const double z = q::coo(3, i);
    // Atoms without defined coordinates are skipped before the serial number is raised, so the
    // serials in the file have no gaps.
    if (!q::coordinate_defined(x, y, z)) continue;
    const std::int32_t c = coh_of_atom(i);
    const double b = c != 0 ? bvalue(data.atoms.cohs(c).evalletter) : 2.0;
    const std::int32_t r = q::iar(i);
    // The residue number without its chain part: the chain is always "A".
    Str<5> chain;
    Str<5> insertion;
    int number = 0;
    rsplit(q::rnum(r).str(), chain, number, insertion, 0);
    const std::string resseq = std::to_string(number) + std::string(trimr(insertion.str()));
    // The widths follow the fixed columns of the PDB format: serial up to column 11, name from 13,
    // residue name from 18, chain in 22, residue number from 23, coordinates from 31. Changing one
    // width shifts all fields after it.
    out << "ATOM" << fmt_i(++serial, 7) << ' ' << pdb_name(q::anamo(i))
        << fmt_a(q::rnam(r).padded(), 3) << ' ' << 'A' << fmt_a(pad(resseq, 4), 4)
        << "    " << fmt_f(x, 8, 3) << fmt_f(y, 8, 3) << fmt_f(z, 8, 3) << fmt_f(1.0, 6, 2)
        << fmt_f(b, 6, 2) << '\n';
  }
  whole.commit();
}

}  // namespace quarn::assigncs
