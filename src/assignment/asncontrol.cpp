/*
 * Runs the chemical-shift assignment one command line at a time. asscs finds the action word in a
 * table, reads the options, tests the stage and calls a routine, which is either a small wrapper
 * that collects option values or one of the asn_ functions. All of them share the module's data
 * and callstatus: init prepares an empty problem at stage 1, and initdata fills it and moves to
 * stage 2, on which the later actions build. When the groups do not fit or a building step fails,
 * the problem is freed and the stage falls back to 0, so the user has to begin again with init.
 */
#include "assignment/asncontrol.h"

#include <algorithm>
#include <string>
#include <utility>

#include "assignment/asncluster.h"
#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "assignment/asneval_actions.h"
#include "assignment/asnexpected.h"
#include "assignment/asnlocalopt.h"
#include "assignment/asnneighbours.h"
#include "assignment/asnpermute.h"
#include "assignment/asnresult.h"
#include "assignment/asnscore.h"
#include "assignment/asnscore_ref.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/string_class.h"
#include "assignment/reslib_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "support/clocks.h"
#include "support/fortran_format.h"

namespace quarn::assigncs {

namespace q = quarndata;

namespace {

// action_init fetches these options by name, so a name changed here has to be changed there as
// well.
constexpr const char* kInit =
    "seed=@i=1 outname=*=asn population=0<@i<=10000=50 accH=0<@r=0.03 accN=0<@r=0.4 accC=0<@r=0.4 "
    "accP=0<@r=0.4 sw=@r=1.0 swf=@r=1.0 swp=@r=1.0 scoretable=on|off=on "
    "algo=@i=0 specgroup=*=NONE specgroupweight=*= typeweight=@i=0 test eval";


// The option text split at "," into 5-character items.
Array<Str<5>> items(const std::string& name) {
  Array<Str<5>> list;
  string_class::split(getpar(name), ',', list);
  return list;
}

// Sets every chemical shift of every shift list of the program to 999.0.
void clear_shift_lists() {
  // Nothing happens as long as the program has no shift array.
  if (q::shift.allocated()) q::shift.fill(q::no_shift);
}

// Spectrum groups and their weights from the option items; false (an
// error) when they do not fit or an item cannot be read.
bool set_groups(assigndata_class::assigndata& d, const Array<Str<5>>& groups,
                const Array<Str<5>>& weights) {
  // An option counts as given only from two items on, so the single default item NONE means no
  // groups. Groups 1,1,2 with weights 0.5,1.0 give m = 2 and w = 2 and are accepted. Fields
  // already written stay in d on a false return; asn_init then frees the whole problem.
  const long g = groups.allocated() ? groups.size() : 0;
  const long w = weights.allocated() ? weights.size() : 0;
  long m = 1;
  if (g > 1) {
    d.specgroup.allocate(1, g);
    m = 0;
    for (long k = 1; k <= g; ++k) {
      // Only the first two characters are read, so a group number is at most 99. The length is
      // limited by the item itself, which may have a single character.
      const auto v = read_i(groups(k).str().substr(0, std::min<std::size_t>(2, groups(k).str().size())));
      if (!v || *v < 1) {
        errmsg("Illegal spectrum group " + strq(groups(k).str()) + ".");
        return false;
      }
      d.specgroup(k) = static_cast<std::int32_t>(*v);
      // m is the largest group number and not the number of different groups: groups 1 and 3 need
      // three weights, although group 2 has no peak list.
      m = std::max<long>(m, d.specgroup(k));
    }
  } else if (w > 1) {
    // Weights without groups put each peak list in a group of its own, list k in group k.
    d.specgroup.allocate(1, w);
    for (long k = 1; k <= w; ++k) d.specgroup(k) = static_cast<std::int32_t>(k);
    m = w;
  }
  if (w > 1) {
    d.groupweight.allocate(1, w);
    for (long k = 1; k <= w; ++k) {
      const auto v = read_f(weights(k).str(), 3);
      if (!v) {
        errmsg("Illegal spectrum group weight " + strq(weights(k).str()) + ".");
        return false;
      }
      d.groupweight(k) = *v;
    }
    d.ngroups = static_cast<std::int32_t>(w);
    if (w != m) {
      errmsg("Illegal number of spectrum group weights: " + intp(static_cast<int>(w)) +
             "; the largest spectrum group is " + intp(static_cast<int>(m)) + ".");
      return false;
    }
    return true;
  }
  // Without weights each group counts 1.0. If groups are missing too, m is still 1 and a single
  // group results.
  d.groupweight.allocate(1, m);
  d.groupweight.fill(1.0);
  d.ngroups = static_cast<std::int32_t>(m);
  return true;
}

// One allocated part is enough to count as built, because a run of initdata can stop after any of
// its steps.
bool problem_built(const assigndata_class::assigndata& d) {
  return d.spec.allocated() || d.seq.irlib.allocated() || d.atoms.cohs.allocated() ||
         d.exps.exppeaks.allocated() || d.popscore.allocated();
}

// The score widths: at or below zero the score constants would be
// infinite or negative.
bool widths_ok(double swf, double swp) {
  // Both tests ask for "greater than zero", so a value that is not a number is refused as well.
  if (swf > 0.0 && swp > 0.0) return true;
  errmsg("The score widths swf and swp must be positive.");
  return false;
}

// Both refusals come before the first assignment, so a rejected init leaves the file name, the
// settings and the previous problem as they were.
void action_init() {
  if (!widths_ok(rparam("swf"), rparam("swp"))) return;
  // A blank name would give the hidden files .prot, .txt and _info.txt.
  if (trimr(getpar("outname")).empty()) {
    errmsg("Illegal value \"\" for parameter \"outname\": it must not be empty.");
    return;
  }
  filenam = getpar("outname");
  // Has to be set before asn_init, which takes algo from the module and not as an argument.
  algo = iparam("algo");
  const std::int32_t seed = iparam("seed");
  Array<double> acc(1, 4);
  acc(1) = rparam("accH");
  acc(2) = rparam("accN");
  acc(3) = rparam("accC");
  acc(4) = rparam("accP");
  gengap = iparam("population");
  // A population option of 50 gives 50 offspring per generation and 100 slots. asn_initdata later
  // sizes the population arrays with this number.
  population = 2 * gengap;
  scoretable = getpar("scoretable") == "on";
  const Array<Str<5>> groups = items("specgroup");
  const Array<Str<5>> weights = items("specgroupweight");
  const bool eval = option("eval");
  const double sw = rparam("sw");
  const double swf = rparam("swf");
  const double swp = rparam("swp");
  asn_init(seed, acc, groups, weights, eval, sw, swf, swp);
  // Comes after asn_init because init_assigndata sets typeweight to 0; stored earlier, the option
  // would be lost.
  data.typeweight = iparam("typeweight");
}

void action_analyze() {
  AnalyzeFlags f;
  f.score = option("score");
  f.writeass = option("writeass");
  f.writepdb = option("writepdb");
  f.distribution = option("distribution");
  f.atominfo = option("atominfo");
  f.atomassign = option("atomassign");
  f.overlap = option("overlap");
  f.peakpaths = option("peakpaths");
  asn_analyze(f);
}

// The selection is evaluated before the engine is called, and an error in it ends the action here.
void action_eval() {
  const std::string label = fit(getpar("label"), 20);
  Array<bool> selected;
  getsel("atoms", 1, selected);
  if (haverr()) return;
  asn_eval(selected, label, option("consol"), option("display"), option("writeplot"));
}

void action_setspinlib() {
  std::int32_t count = 0;
  // asn_spingroup always reports a count; this action has no use for it.
  asn_spingroup(items("spinlist"), count);
}

// Whether the engine stands at the stage an action needs: exactly exact
// when it is not 0, else at least least; false after the message.
bool at_stage(int exact, int least, const char* message) {
  // exact takes precedence over least. at_stage(2, 0, ...) passes at stage 2 alone and refuses
  // stage 3, whereas at_stage(0, 2, ...) passes at 2 and at 3.
  if (exact != 0 ? callstatus == exact : callstatus >= least) return true;
  errmsg(message);
  return false;
}

}  // namespace

// Only the problem and the stage are reset. Settings of the module such as filenam, algo and
// population keep their values until the next init.
void asn_clean() {
  assigndata_class::del_assigndata(data);
  callstatus = 0;
}

// The widths are tested again for callers that do not come through action_init. A refusal returns
// before anything is freed, so the old problem and its stage survive.
void asn_init(std::int32_t seed, const Array<double>& acc, const Array<Str<5>>& groups,
              const Array<Str<5>>& weights, bool eval, double sw, double swf, double swp) {
  if (!widths_ok(swf, swp)) return;
  using output_class::print_outputmes;
  const std::string rule(60, '_');
  print_outputmes(rule, 1);
  print_outputmes("", 1);
  print_outputmes("CHEMICAL SHIFT ASSIGNMENT", 1);
  print_outputmes(rule, 1);
  print_outputmes("", 1);
  starttime = iwall();
  // This frees the previous problem together with its residue library, so spin groups added
  // earlier are gone and setspinlib has to follow init. The fields set further down, evalmode and
  // the spectrum groups among them, must come after this call or they would be reset.
  assigndata_class::init_assigndata(data, acc, algo, sw, swf, swp);
  j = 1;
  as_avg = 0.0;
  maxscore = -999.0;
  output_class::clean_out();
  output_class::add_str2out1("SEED:");
  output_class::add_int2out1(seed);
  output_class::print_outputint(2);
  math_class::set_randseed(seed);
  data.evalmode = eval;
  const bool ok = set_groups(data, groups, weights);
  if (ok) {
    // A new problem starts from no shifts; an init that fails keeps the
    // shift lists the user read.
    clear_shift_lists();
    callstatus = 1;
  } else {
    assigndata_class::del_assigndata(data);
    callstatus = 0;
  }
}

// There are three ways out. Success ends at stage 2. A failed step frees everything and ends at
// stage 0. Evaluation without reference shifts frees only what was built and leaves the stage
// alone, so initdata can be repeated without a new init once the shifts are there.
void asn_initdata(double optionalpeaks, bool freqonly) {
  // A problem left half built (evaluation without reference shifts) is
  // freed first, so that every initdata starts from a clean problem.
  if (problem_built(data)) assigndata_class::del_builtdata(data);
  bool ok = true;
  // The library is loaded only when it is still empty, which preserves the groups setspinlib has
  // added to it.
  if (data.lib.ntypes == 0) reslib_class::init_reslib(data.lib);
  if (data.lib.nres == 0) errmsg("No sequence");
  // The group ids must exist before init_sequence, which copies the id of each residue's type into
  // the sequence.
  reslib_class::make_groupid(data.lib);
  sequence_class::init_sequence(data.seq, data.lib);
  // Every peak list needs its spectrum group.
  if (data.specgroup.allocated() && data.specgroup.size() < q::npkl) {
    errmsg("Spectrum groups given for " + std::to_string(data.specgroup.size()) + " of " +
           std::to_string(q::npkl) + " peak lists.");
    ok = false;
  }
  if (ok) allspectra_class::build_spectra(data, data.acc, ok);
  if (ok) {
    assigndata_class::make_coh(data);
    if (data.evalmode && !data.haveref) {
      // Nothing of the problem stays half built for later actions.
      errmsg("no reference shifts given");
      assigndata_class::del_builtdata(data);
      return;
    }
    if (data.evalmode) output_class::print_outputmes("Compare to reference", 1);
    assigndata_class::load_exppeaks(data, optionalpeaks, freqonly, ok);
  }
  if (data.haveref) {
    assigndata_class::count_reffreqs(data);
    eval_class::set_expformeas(data);
  }
  if (ok) allexppeaks_class::make_equivpeaks(data.exps, data.atoms);
  if (ok) {
    // The population arrays are sized by the number of residues and of expected peaks, so they can
    // be made only after the sequence and the expected peaks are complete. Stage 2 is set last,
    // when all parts exist.
    score_class::init_score(data);
    assigndata_class::set_cohneighbours(data);
    assigndata_class::init_populationdata(data, population);
    callstatus = 2;
  } else {
    assigndata_class::del_assigndata(data);
    callstatus = 0;
  }
}

// found decides only whether the line is printed; the windows and the bonus are set in either
// case.
void asn_statistics(double bonus, std::string_view sd, double sdfactor) {
  bool found = false;
  allatoms_class::get_shifts(data.atoms, found);
  if (found) output_class::print_outputmes("Exchange search ranges with given chemical shift values", 1);
  allatoms_class::copy_shiftstoexpfreq(data.atoms, sd, sdfactor);
  data.bonus = bonus;
}

void asn_fixed() {
  bool found = false;
  allatoms_class::get_shifts(data.atoms, found);
  if (found)
    output_class::print_outputmes("Fix search range to given chemical shifts", 1);
  else
    errmsg("No chemical shift file.");
  allatoms_class::copy_shiftstofixfreq(data.atoms);
}

// count is set before any test, so the caller gets the number of names even when no group could be
// added. The library is loaded here if needed, and initdata then finds it and does not load it
// again.
void asn_spingroup(const Array<Str<5>>& names, std::int32_t& count) {
  count = names.allocated() ? static_cast<std::int32_t>(names.size()) : 0;
  if (data.lib.ntypes == 0) reslib_class::init_reslib(data.lib);
  if (data.lib.nres != 0) {
    bool ok = true;
    reslib_class::add_group(data.lib, names, ok);
  } else {
    errmsg("No sequence");
  }
}

// The order of the tests is fixed: action word, options, stage, routine. A wrong option is
// therefore reported before a wrong stage. A new action needs only an entry in the table, with a
// wrapper where option values have to be passed on.
void asscs(Array<Str<1000>>& params, int& nparam) {
  // Each action: its own options (none: nullptr), the stage it needs
  // (exactly `exact` when not 0, at least `least` when not 0, else the
  // message; no message: none, or its routine tests it) and its routine
  // (none: the action does nothing).
  struct Run {
    const char* options;
    int exact;
    int least;
    const char* message;
    void (*run)();
  };
  static constexpr const char* no_init = "init has not been called";
  static constexpr const char* no_initdata = "init/initdata has to be called";
  static constexpr const char* no_saved = "no assignment saved";
  static constexpr CommandAction<Run> actions[] = {
      {"init", {kInit, 0, 0, nullptr, action_init}},
      {"initdata",
       {"optionalpeaks=@r=0.0 freqonly", 1, 0, no_init,
        [] { asn_initdata(rparam("optionalpeaks"), option("freqonly")); }}},
      {"statistics",
       {"bonus=@r=-1.0 sd=bmrb|tolerance|acc|prot=prot sdfactor=@r=1.0", 2, 0, no_initdata,
        [] { asn_statistics(rparam("bonus"), getpar("sd"), rparam("sdfactor")); }}},
      {"fixed", {nullptr, 2, 0, no_initdata, asn_fixed}},
      {"score", {nullptr, 0, 0, nullptr, nullptr}},
      // localit is kept also when the stage refuses.
      {"localopt",
       {"localit=0<@i=15000 range=0.0<=@r=3.0", 0, 0, nullptr,
        [] {
          localit = iparam("localit");
          if (at_stage(2, 0, "initdata has not been called")) asn_localopt(rparam("range"));
        }}},
      {"evolopt",
       {"localit=0<@i=15000 temp=@r stage=@i=0 nrParents=0<@i<=10000=30 range=0.0<=@r=3.0 writebest=on|off=on", 3, 0,
        "localopt has to be performed for initialization",
        [] {
          // The value of localit goes straight into the call and is not stored in the module here,
          // unlike that of localopt.
          asn_runevolopt(iparam("localit"), rparam("temp"), iparam("stage"), iparam("nrParents"), rparam("range"),
                         getpar("writebest") == "on");
        }}},
      {"save", {nullptr, 3, 0, no_saved, asn_save}},
      {"loadsaved", {nullptr, 3, 0, no_saved, asn_load}},
      {"clean", {nullptr, 0, 0, nullptr, asn_clean}},
      {"write",
       {"outname=*= prot ass info peakass", 0, 0, nullptr,
        [] { asn_write(option("prot"), option("ass"), option("info"), getpar("outname")); }}},
      // Without the flag assign there is nothing to read (and no stage to test).
      {"read",
       {"assign", 0, 0, nullptr,
        [] {
          if (option("assign") && at_stage(0, 2, no_init)) asn_loadfile();
        }}},
      {"freqassign", {"reference", 0, 2, "Init has not been called", [] { asn_freqass(option("reference")); }}},
      {"newopt",
       {"localit=0<@i=15000 temp=@r stage=@r=0.0 nrParents=0<@i<=10000=30 writebest=on|off=on", 0, 0, nullptr,
        [] { (void)getpar("writebest"); }}},
      {"setspinlib", {"spinlist=*", 0, 0, nullptr, action_setspinlib}},
      {"assignlist", {nullptr, 3, 0, "no assignment", asn_setipa}},
      {"printpeaks", {"atoms=*= lists=*=", 0, 0, nullptr, [] { asn_printpeaks(getpar("lists")); }}},
      {"projection",
       {"lists=*= dimensions=*= factor=0<@r=1.0", 0, 2, no_init,
        [] { asn_projection(getpar("lists"), getpar("dimensions"), rparam("factor")); }}},
      {"permutation",
       {"residue=*= atoms=*= attribute=frequency|neighbour=frequency peaks", 0, 0, nullptr,
        [] { asn_permutation(getpar("residue"), getpar("atoms"), getpar("attribute")); }}},
      {"freqfromcluster", {nullptr, 0, 0, nullptr, asn_freqfromcluster}},
      // analyze tests the stage in its score step.
      {"analyze",
       {"quality=@i=0 writeass writepdb distribution atominfo atomassign overlap peakpaths score", 0, 0, nullptr,
        action_analyze}},
      {"eval", {"atoms=*=** label=*= consol display writeplot writefinal", 0, 0, nullptr, action_eval}},
      {"printatominfo", {"atoms=*= ", 0, 0, nullptr, asn_printatominfo}},
      {"checklists", {"listpeaks", 0, 2, no_init, [] { asn_checkpeaklists(option("listpeaks")); }}},
      {"simulatelists", {nullptr, 0, 0, nullptr, nullptr}},
      {"readtable", {"file=*= ", 0, 0, nullptr, [] { asn_readtable(getpar("file")); }}},
  };
  static_assert(own_routines(actions, [](const Run& r) { return r.run; }));
  std::string action;
  const Run* a = parse_action(actions, "=init **", params, nparam, nullptr, action);
  // An entry without a routine ends here as well, before its options are read.
  if (a == nullptr || a->run == nullptr) return;
  if (a->options != nullptr) {
    quarn::params(params, nparam, a->options);
    if (haverr()) return;
  }
  if (a->message != nullptr && !at_stage(a->exact, a->least, a->message)) return;
  a->run();
}

}  // namespace quarn::assigncs
