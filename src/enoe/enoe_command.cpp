/*
 * Runs the command enoe: the first parameter picks an action from a table, and the handler found
 * there parses its options, checks what it needs and passes the values to a calculation routine.
 * Actions hand results on through the shared store enoe_data, so their order matters: initialize
 * sorts the peaks, diag and cross then fill the records, and the plots, sigma, reff, restraint and
 * overview are refused until the records they read are filled. The binding-site actions work on
 * the restraint list, the peaks and the atom selection instead. A handler returns early once
 * haverr() tells of an error.
 */
#include "enoe/enoe_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "data/quarndata.h"
#include "enoe/bind_site.h"
#include "enoe/enoe_data.h"
#include "enoe/enoe_overview.h"
#include "enoe/enoe_peaksort.h"
#include "enoe/enoe_plots.h"
#include "enoe/enoe_reff.h"
#include "enoe/enoe_restraint.h"
#include "enoe/enoe_setup.h"
#include "enoe/enoe_sharedfun.h"
#include "enoe/enoe_spdfm.h"
#include "enoe/enoe_spindiff.h"
#include "interpreter/messages.h"
#include "interpreter/action_table.h"
#include "interpreter/options.h"
#include "molecule/atom_selection.h"
#include "calc/descriptors.h"
#include "molecule/selection.h"
#include "support/interrupt.h"
#include "support/parallel.h"

namespace quarn {

namespace q = quarndata;
namespace ed = enoe_data;

namespace {

constexpr int kMaxTimes = 20;

const char* const kDefaultLabile =
    "HE @ARG + HD2 @ASP + HG @CYS + HE2 @GLU + HE2 @HIS + HG @SER + HG1 @THR + HH @TYR";

// Labile atoms: the default set, changed or replaced by the option
// labilatom, listed on standard output. False after a selection error.
bool labile_atoms(Array<bool>& labile) {
  labile.allocate(1, std::max(q::na, 1));
  bool error = false;
  select(kDefaultLabile, labile, 1, error);
  // The expression is a constant of this file, so a failure is not the user's input error; it is
  // reported by fatmsg instead of a false return.
  if (error) fatmsg("Illegal default selection of labile atoms.");
  if (havpar("labilatom")) {
    // The operators of the option work against the default set.
    std::swap(q::asel, labile);
    // While the option is evaluated, q::asel holds the default labile set and labile holds the
    // user's atom selection. The second swap and the saved count put both back before haverr() is
    // tested, so a bad expression does not cost the user the current selection.
    const int nsel = q::nsel;
    Array<bool> flags;
    getsel("labilatom", 1, flags);
    std::swap(q::asel, labile);
    q::nsel = nsel;
    if (haverr()) return false;
    // Copied after the error test only, since flags holds the complete result: the option's set
    // takes the place of the default set rather than being added to it here.
    for (int a = 1; a <= q::na; ++a) labile(a) = flags(a);
  }
  std::string text;
  for (int a = 1; a <= q::na; ++a) {
    if (!labile(a)) continue;
    const int r = q::iar(a);
    const std::string line = " " + pad(q::rnum(r).str(), 10) + pad(q::rnam(r).str(), 5) + pad(q::anam(a).str(), 5);
    text += std::string(trimr(line)) + "\n";
  }
  putraw(text);
  return true;
}

// The mixing times of the option time. False after an error (a time
// below 0 is one).
bool time_list(Array<double>& times, int& n) {
  Array<double> v(1, kMaxTimes);
  n = 0;
  // At most the first 500 characters of the option are split; n becomes the number of times found.
  enoe_sharedfun::real_split2(getpar("time").substr(0, 500), ',', n, v);
  if (haverr()) return false;
  for (int i = 1; i <= n; ++i)
    if (v(i) < 0.0) {
      errmsg("Illegal mixing time " + realf(v(i), 0, 4) + ".");
      return false;
    }
  // Reached only when no value was negative, so a refused list leaves the caller's times as they
  // were. n has changed by then and must not be used after a false return.
  times.allocate(1, n);
  for (int i = 1; i <= n; ++i) times(i) = v(i);
  return true;
}

// The atoms of the option selection and the mixing times of the option
// time (time_list). False after an error.
bool selection_and_times(Array<bool>& selected, Array<double>& times, int& n) {
  getsel("selection", -1, selected);
  if (haverr()) return false;
  return time_list(times, n);
}

// The spin-diffusion calculations need selected structures and a
// correlation time for every proton of the relaxation network and every
// atom of the cross peaks; without them every rate is 0. False after an
// error.
bool spin_diffusion_ready(const Array<bool>& labile) {
  if (q::nsstr < 1) {
    errmsg("No structures selected.");
    return false;
  }
  Array<int> spins;
  // spins receives the atoms of the relaxation network, which depends on the labile set; the check
  // below therefore has to run with the same set as the calculation.
  enoe_sharedfun::setiredpdb(0, spins, labile);
  // Reports the first atom whose correlation time is not above 0 and returns true, which ends the
  // check. The error thus names one atom at a time, even if several have no value.
  const auto unset = [](int a) {
    if (q::atauc(a) > 0.0) return false;
    errmsg("Correlation time of atom " + strq(adesc(a)) + " not set: use \"atoms set tauc=\".");
    return true;
  };
  for (long k = 1; k <= spins.ubound(); ++k)
    if (unset(spins(k))) return false;
  // Without an initialised analysis ncross is 0 and this loop does nothing, so the actions that
  // run without peak records can use the same check.
  for (int c = 1; c <= ed::ncross; ++c) {
    const ed::CrossPeak& p = ed::crosspeak(c);
    for (int a = 1; a <= p.nspin1; ++a)
      if (unset(p.spin1(a))) return false;
    for (int b = 1; b <= p.nspin2; ++b)
      if (unset(p.spin2(b))) return false;
  }
  return true;
}

// Starts an analysis. The tests come before the first write to the store, so a refused command
// leaves the settings and peak index of the previous analysis in place.
void initialize(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "normalize=0<@i<3=1 normed=@i=1 time=*= labilatom=*= ");
  if (haverr()) return;
  const int norm = iparam("normalize");
  const int normed = iparam("normed");
  Array<bool> labile;
  if (!labile_atoms(labile)) return;
  Array<double> times;
  int nt = 0;
  if (!time_list(times, nt)) return;
  int highest = 0;
  // Peak list k belongs to mixing time k, so the highest list number in use must equal the number
  // of times: with three times given, peaks that reach only list 2 are refused.
  for (int p = 1; p <= q::npeaks; ++p) highest = std::max(highest, q::ipkl(p));
  if (q::npeaks < 1 || highest != nt) {
    errmsg("Number of peak lists does not match number of time points.");
    return;
  }
  // The decays are fitted against the times: several times must not all
  // be equal.
  bool equal = nt >= 2;
  // A single time skips this test because equal starts false for it. The times 0.04, 0.04 are
  // refused, while 0.04, 0.04, 0.08 pass because the third differs from the first.
  for (int i = 2; i <= nt && equal; ++i) equal = times(i) == times(1);
  if (equal) {
    errmsg("The mixing times are all equal.");
    return;
  }
  // From here on the store changes. peaksort is given the store's own index arrays and counts,
  // which diag and cross later read.
  ed::u_norm = norm;
  ed::u_normed = normed;
  ed::u_nt = nt;
  ed::u_time = times;
  enoe_peaksort::peaksort(ed::icross, ed::ncross, ed::idiag, ed::ndiag, labile);
}

void restraint_settings() {
  ed::u_errstereoflag = iparam("errStereoFlag");
  // Ties an option to the three store fields it sets, so that one loop serves all the error
  // classes; a new class needs a row here and its fields in the store.
  struct Setting {
    const char* option;
    double* percent;
    double* lower;
    double* upper;
  };
  const Setting settings[] = {
      {"errStereo", &ed::u_errstereo, &ed::u_errlolstereo, &ed::u_erruplstereo},
      {"errUni", &ed::u_erruni, &ed::u_errloluni, &ed::u_errupluni},
      {"errBi", &ed::u_errbi, &ed::u_errlolbi, &ed::u_erruplbi},
      {"errMeth", &ed::u_errmeth, &ed::u_errlolmeth, &ed::u_erruplmeth},
      {"errMethyleneQ", &ed::u_errmethyleneq, &ed::u_errlolmethyleneq, &ed::u_erruplmethyleneq},
      {"errAro", &ed::u_erraro, &ed::u_errlolarouni, &ed::u_erruplarouni},
      {"errGen", &ed::u_errgen, &ed::u_errlolgen, &ed::u_erruplgen},
  };
  // A percentage p becomes the factor pair 1 - p/100 and 1 + p/100: errUni=20 gives 0.8 and 1.2,
  // errMeth=8.5 gives 0.915 and 1.085, and errBi=0 gives 1 and 1.
  for (const Setting& s : settings) {
    const double p = rparam(s.option);
    *s.percent = p;
    *s.lower = 1.0 - p / 100.0;
    *s.upper = 1.0 + p / 100.0;
  }
}

using Params = Array<Str<1000>>;

// The action's own options; false on an error.
bool parse(Params& params, int& nparam, const char* definition) {
  quarn::params(params, nparam, definition);
  return !haverr();
}

// Options are parsed before the store is checked, so a mistyped option is reported even when there
// are no records yet.
void diag(Params& params, int& nparam) {
  if (!parse(params, nparam, "opt=@i=1 plot=@f.grf=izeroPlot") || !ed::require_initialized()) return;
  enoe_setup::enoediag(ed::idiag, ed::ndiag, iparam("opt"), getpar("plot"));
}

// Needs the records of initialize but does not insist that diag has run.
void cross(Params&, int&) {
  if (!ed::require_initialized()) return;
  enoe_setup::enoecross(ed::icross, ed::ncross);
}

// Modes 1 and 2 correct the cross-peak records and so need initialize; modes 3 and 4 calculate
// build-ups for the selected atoms at the given times and run without it.
void spindiff(Params& params, int& nparam) {
  if (!parse(params, nparam,
             "b0field=@r= wROE=@r=0.00 time=*= maxdist=@r=6.5 mode=@i=1 rmode=@i=1 freeconf=@i=2 selection=*=* "
             "kon=@r=0.00 koff=@r=0.00 P0=@r=0.00 L0=@r=0.00 labilatom=*="))
    return;
  Array<bool> selected;
  Array<double> times;
  int nt = 0;
  // Read in every mode, although only modes 3 and 4 pass the selection and times on; an illegal
  // time therefore stops modes 1 and 2 as well.
  if (!selection_and_times(selected, times, nt)) return;
  putlin(3, "@/using " + plural(q::nsstr, "conformer") + " for spin diffusion calculation.@/");
  Array<bool> labile;
  if (!labile_atoms(labile)) return;
  const int mode = iparam("mode");
  // Ctrl-C stops the calculation between cross peaks (modes 1 and 2) or
  // conformers and time points (modes 3 and 4); what it had stored so far
  // is put back, so that the corrections and build-ups stay those of the
  // last spindiff that ran to its end.
  auto crosspeak = ed::crosspeak;
  auto ipdbfm = ed::ipdbfm;
  auto fm_bup_h1h2 = ed::fm_bup_h1h2;
  auto fm_spins = ed::fm_spins;
  auto fm_times = ed::fm_times;
  const bool records = ed::spindiff_records;
  const int npdbfm = ed::npdbfm;
  // Has to be called after the calculation and at most once, because restoring moves the saved
  // arrays out and leaves nothing for a second call. The two mode branches exclude each other,
  // which keeps to this.
  const auto interrupted = [&] {
    if (!interrupt::pending()) return false;
    ed::crosspeak = std::move(crosspeak);
    ed::ipdbfm = std::move(ipdbfm);
    ed::fm_bup_h1h2 = std::move(fm_bup_h1h2);
    ed::fm_spins = std::move(fm_spins);
    ed::fm_times = std::move(fm_times);
    ed::spindiff_records = records;
    ed::npdbfm = npdbfm;
    putlin(2, "Spin diffusion interrupted; the build-ups and corrections from before are kept.");
    return true;
  };
  if (mode == 1 || mode == 2) {
    // The record check must come first: spin_diffusion_ready walks through the cross-peak records,
    // which should belong to the peaks now in memory.
    if (!ed::require_initialized() || !spin_diffusion_ready(labile)) return;
    // The coincident-atom record is cleared before a run and reported after it, so the report
    // covers this run alone; an interrupted run returns before reporting.
    enoe_sharedfun::clear_coincident();
    enoe_spindiff::enoespindiff(mode, iparam("rmode"), rparam("b0field"), rparam("maxdist"), labile);
    if (interrupted()) return;
    enoe_sharedfun::report_coincident();
  } else if (mode == 3 || mode == 4) {
    // No require_initialized() here, because these modes need structures and correlation times but
    // no peak lists.
    if (!spin_diffusion_ready(labile)) return;
    enoe_sharedfun::clear_coincident();
    enoe_spdfm::spdfm(times, nt, rparam("b0field"), rparam("wROE"), mode, iparam("freeconf"), selected, labile,
                      rparam("kon"), rparam("koff"), rparam("P0"), rparam("L0"));
    if (interrupted()) return;
    enoe_sharedfun::report_coincident();
  }
}

// Takes atoms and times like spindiff modes 3 and 4 and needs no peak records. Unlike spindiff it
// saves no earlier results and does not test for an interrupt after the run.
void twospin(Params& params, int& nparam) {
  if (!parse(params, nparam, "b0field=@r= wROE=@r=0.00 time=*= mode=@i=3 freeconf=@i=2 selection=*=* labilatom=*="))
    return;
  Array<bool> selected;
  Array<double> times;
  int nt = 0;
  if (!selection_and_times(selected, times, nt)) return;
  Array<bool> labile;
  if (!labile_atoms(labile) || !spin_diffusion_ready(labile)) return;
  enoe_sharedfun::clear_coincident();
  enoe_2spina::twospina(times, nt, rparam("b0field"), rparam("wROE"), iparam("mode"), iparam("freeconf"), selected,
                        labile);
  enoe_sharedfun::report_coincident();
}

void spdcorr(Params& params, int& nparam) {
  if (!parse(params, nparam, "time=*= opt=@i=0")) return;
  Array<double> times;
  int nt = 0;
  if (!time_list(times, nt)) return;
  // Without time= the statistics cover every stored mixing time.
  if (!havpar("time") && ed::twosp_times.allocated()) {
    // The count has to follow the replaced array, since the routine below receives both.
    times = ed::twosp_times;
    nt = static_cast<int>(times.size());
  }
  enoe_spdcorr::spdcorr(times, nt, iparam("opt"));
}

// Actions plotbup (buildup) and plotdec (decay).
void plot_curves(Params& params, int& nparam, bool buildup) {
  if (!parse(params, nparam, buildup ? "opt=*=1 plot=@f.grf=bupplots" : "opt=*=1 plot=@f.grf=decplots")) return;
  Array<int> list;
  enoe_sharedfun::int_split(getpar("opt").substr(0, 500), list);
  // A bad number in opt is reported before the store is looked at. Build-up curves come from the
  // cross peaks and need enoe cross; decays come from the diagonal peaks and need enoe diag.
  if (haverr() || !(buildup ? ed::require_cross() : ed::require_diag())) return;
  const std::string file = getpar("plot");
  if (buildup)
    plotbuildup(list, file);
  else
    plotdecay(list, file);
}

void restraint(Params& params, int& nparam) {
  if (!parse(params, nparam,
             "errStereoFlag=@i=1 errStereo=@r=-1 errUni=@r=20 errBi=@r=0.0 errMeth=@r=8.5 errMethyleneQ=@r=5 "
             "errAro=@r=11 errGen=@r=20 chiN=@r=-1 chiNc=@r=-1 "))
    return;
  // The error settings go into the store before the records are checked, so they stay changed even
  // if the action is then refused.
  restraint_settings();
  if (!ed::require_cross()) return;
  putuplol(rparam("chiN"), rparam("chiNc"));
}

}  // namespace

void enoe(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  // Handlers and lambdas share one function-pointer type, which works only while the lambdas
  // capture nothing. An action with a prerequisite has to test it itself, as nothing is checked
  // between the lookup and the call.
  static constexpr CommandAction<Run> actions[] = {
      {"initialize", initialize},
      {"diag", diag},
      {"cross", cross},
      {"spindiff", spindiff},
      {"twospin", twospin},
      {"spdcorr", spdcorr},
      {"plotbup", [](Params& p, int& n) { plot_curves(p, n, true); }},
      {"plotdec", [](Params& p, int& n) { plot_curves(p, n, false); }},
      {"sigma",
       [](Params& p, int& n) {
         if (parse(p, n, "opt=@i=1") && ed::require_cross()) enoe_reff::enoesig(iparam("opt"));
       }},
      {"reff",
       [](Params& p, int& n) {
         if (parse(p, n, "b0field=@r= ") && ed::require_cross()) enoe_reff::enoereff(rparam("b0field"));
       }},
      {"restraint", restraint},
      {"overview",
       [](Params&, int&) {
         if (ed::require_cross()) putenoedata("enoe.ovw");
       }},
      {"values",
       [](Params& p, int& n) {
         if (!parse(p, n, "mode=@i=1 tpt=@i=1")) return;
         // The rates of modes 4 and 5 go to the peak entries of the records.
         const int mode = iparam("mode");
         if ((mode == 4 || mode == 5) && !ed::require_cross()) return;
         enoe_values2peak::enoevalues(mode, iparam("tpt"));
       }},
      {"bindSite",
       [](Params& p, int& n) {
         if (!parse(p, n, "maxdist=@r=6.5 type=@i=0")) return;
         // The site replaces the restraints and the atom selection: a
         // distance that no pair of atoms can be within would only lose them.
         const double maxdist = rparam("maxdist");
         // Written as a negated comparison so that a value that is not a number is refused along
         // with 0 and negative distances.
         if (!(maxdist > 0.0)) {
           errmsg("Illegal value " + realp(maxdist, 6) + " for parameter \"maxdist\" of \"enoe bindSite\" (above 0).");
           return;
         }
         bind_site::b_site(maxdist, iparam("type"));
       }},
      {"uplAmbigCont",
       [](Params& p, int& n) {
         if (parse(p, n, "vlim=@r=1.0")) bind_site::uplambigcont();
       }},
      {"inphmDfct", [](Params&, int&) { bind_site::inpharmadfact(); }},
      {"uplCont",
       [](Params& p, int& n) {
         // vlim is a percentage while the weights are fractions: at the default 1.0 an entry of
         // weight 0.02 (2 percent) stays and one of 0.005 (0.5 percent) is dropped.
         if (parse(p, n, "vlim=@r=1.0")) bind_site::uplcont(rparam("vlim"));
       }},
      {"ambigUpl", [](Params&, int&) { bind_site::ambigupl(); }},
      {"inpharma",
       [](Params& p, int& n) {
         if (parse(p, n, "vlim=@r=1.0")) bind_site::inpharma();
       }},
  };
  static_assert(own_routines(actions));
  std::string action;
  // A null pointer means that no action was selected, and then nothing runs.
  if (const Run* run = parse_action(actions, "=initialize **", params, nparam, "enoe", action))
    (*run)(params, nparam);
}

}  // namespace quarn
