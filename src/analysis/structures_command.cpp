#include "analysis/structures_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/bundle_rmsd.h"
#include "analysis/bundle_swapping.h"
#include "analysis/hbond_table.h"
#include "analysis/pdb_sec_struct.h"
#include "analysis/secondary_structure.h"
#include "analysis/shape.h"
#include "analysis/structure_copy.h"
#include "analysis/superposition_ranges.h"
#include "analysis/swap_table.h"
#include "analysis/validate.h"
#include "analysis/violation_statistics.h"
#include "calc/coordinates.h"
#include "calc/swapping.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/structure_store.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/covgeo.h"
#include "molecule/selection.h"
#include "spectra/spectrum_store.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace q = quarndata;

namespace {

// A copy of the current structure (coordinates, angles, stereo
// permutation, value and type) for the actions that load other structures
// into its slot or recreate the store under it.
struct CurrentStructureCopy {
  Array2<double> coo;
  Array<double> dval;
  Array<int> ias;
  double tf = q::tf;
  int type = q::i0styp;

  CurrentStructureCopy() : dval(-6, q::nd), ias(1, std::max<long>(q::na, 1)) {
    coo.allocate(1, 3, 0, q::na);
    for (long c = 0; c <= q::na; ++c)
      for (int x = 1; x <= 3; ++x) coo(x, c) = q::coo(x, c);
    for (long k = -6; k <= q::nd; ++k) dval(k) = q::dval(k);
    for (long a = 1; a <= q::na; ++a) ias(a) = q::ias(a);
  }

  void put_back() const {
    for (long c = 0; c <= q::na; ++c)
      for (int x = 1; x <= 3; ++x) q::coo(x, c) = coo(x, c);
    for (long k = -6; k <= q::nd; ++k) q::dval(k) = dval(k);
    for (long a = 1; a <= q::na; ++a) q::ias(a) = ias(a);
    q::tf = tf;
    q::istyp(0) = q::i0styp = type;
  }
};

using Params = Array<Str<1000>>;

// The current structure into the bundle, before the first stored structure
// that is empty or has a larger target value. The selection keeps its slot
// numbers, but not a slot that an empty one moved into: every analysis
// would take the deleted structure's old coordinates there.
void insert() {
  const int n = nstored();
  for (int i = 1; i <= n; ++i) {
    if (q::target(i) < 0.0 || q::target(i) > q::tf) {
      for (int k = n; k >= i; --k) copstr(k, k + 1);
      copstr(0, i);
      int kept = 0;
      for (int p = 1; p <= q::nsstr; ++p)
        if (q::target(q::isstr(p)) >= 0.0) q::isstr(++kept) = q::isstr(p);
      q::nsstr = kept;
      return;
    }
  }
}

void mean() {
  // armsd leaves the current structure alone when it gives up.
  const double rmsd = armsd(q::asel, 3);
  if (rmsd < 0.0) {
    errmsg("Mean structure not calculated.");
    return;
  }
  putlin(2, "Mean structure calculated; RMSD " + realf(rmsd, 0, 2) + " A.");
}

// The per-slot flags of the selection from the list of selected structures
// (isstr, nsstr), which the reads and the analyses keep: the operators of
// select and clear start from the structures that count as selected.
void selection_flags() {
  const int n = nstored();
  for (int i = 1; i <= n; ++i) q::ssel(i) = false;
  for (int p = 1; q::isstr.allocated() && p <= q::nsstr && p <= q::isstr.ubound(); ++p)
    if (q::isstr(p) >= 1 && q::isstr(p) <= n) q::ssel(q::isstr(p)) = true;
}

// The selection from unnamed parameters: an optional operator of its own
// ("!", "+", "-", "/"), or glued to the first range, then the ranges.
void select(Params& params, int nparam) {
  const int n = nstored();
  selection_flags();
  if (nparam == 0) {
    for (int i = 1; i <= n; ++i) q::ssel(i) = true;
  } else {
    std::string first(trim(params(1).str()));
    char op = ' ';
    int from = 1;
    std::string glued;
    if (!first.empty() && std::string("!+-/").find(first[0]) != std::string::npos) {
      op = first[0];
      glued = first.substr(1);
      from = 2;
    }
    Array<bool> flags(1, std::max(n, 1));
    for (int i = 1; i <= n; ++i) flags(i) = false;
    auto take = [&](std::string_view range) {
      int lo = 1, hi = n;
      bool err = false;
      rangei(range, lo, hi, err);
      if (err || n == 0) return false;
      for (int i = lo; i <= hi; ++i) flags(i) = true;
      return true;
    };
    bool ok = glued.empty() || take(glued);
    for (int k = from; ok && k <= nparam; ++k) ok = take(trim(params(k).str()));
    if (!ok) {
      errmsg("Illegal structure range.");
      return;
    }
    for (int i = 1; i <= n; ++i) {
      switch (op) {
        case '!': q::ssel(i) = !flags(i); break;
        case '+': q::ssel(i) = q::ssel(i) || flags(i); break;
        case '-': q::ssel(i) = q::ssel(i) && !flags(i); break;
        case '/': q::ssel(i) = q::ssel(i) && flags(i); break;
        default: q::ssel(i) = flags(i);
      }
    }
  }
  q::nsstr = 0;
  for (int i = 1; i <= n; ++i)
    if (q::ssel(i) && q::target(i) >= 0.0) q::isstr(++q::nsstr) = i;
  putlin(2, plural(q::nsstr, "structure") + " selected.");
}

void clear(bool all) {
  const int n = nstored();
  selection_flags();
  int deleted = 0, last = 0;
  for (int i = 1; i <= n; ++i) {
    if (q::target(i) < 0.0) continue;
    if (all || q::ssel(i)) {
      q::target(i) = -1.0;
      ++deleted;
    } else {
      last = i;
    }
  }
  if (last > 0) {
    alostr(last, 0);
  } else {
    // Emptying the store recreates it; the current structure stays.
    const CurrentStructureCopy current;
    alostr(0, 0);
    current.put_back();
    q::target(0) = q::tf;
  }
  q::nsstr = 0;
  putlin(2, intp(deleted) + " structures deleted.");
}

// Re-evaluates the selected structures and orders them by target value.
// The current structure comes back whole: the exchange returns its pose,
// and its coordinates, angles, value, type and stereo permutation are kept
// here, since every structure loaded on the way overwrites them
// (left so, tf named another structure, and a mean structure would become
// flexible again and be rebuilt from older angles by minimize or md).
void sort() {
  if (q::nsstr == 0) return;
  const CurrentStructureCopy current;
  swapup();
  inifcn(2);
  stswap();
  for (int p = 1; p <= q::nsstr; ++p) {
    const int s = q::isstr(p);
    copstr(s, 0);
    double t = 0.0;
    fcn(t);
    copstr(0, s);
  }
  for (int p = 1; p <= q::nsstr - 1; ++p) {
    const int s = q::isstr(p);
    double best = q::target(s) < 0.0 ? 1.0e10 : q::target(s);
    int b = s;
    for (int r = p + 1; r <= q::nsstr; ++r) {
      const int t = q::isstr(r);
      if (q::target(t) >= 0.0 && q::target(t) < best) {
        best = q::target(t);
        b = t;
      }
    }
    if (b != s) {
      copstr(s, 0);
      copstr(b, s);
      copstr(0, b);
    }
  }
  stswap();
  current.put_back();
  q::target(0) = q::tf;
}

// The secondary-structure display of one mode (1..4 dssp, 5 overview, 6
// the helix and strand tables).
void secondary_display(int nmin, int mode) {
  if (mode == 5 || mode == 6) {
    pdb_sec_struct::use_ss_data(nmin, mode == 5 ? "oviw" : "scrn", nullptr);
  } else {
    SsStrings ss;
    dssp(nmin, mode, ss);
  }
}

void secondary(int nmin, int mode) {
  // The error before the heading of a table that will not follow.
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return;
  }
  if (q::nsstr > 1 && inflev() >= 4) {
    const int n = q::nsstr;
    std::vector<int> saved(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) saved[k - 1] = q::isstr(k);
    for (int k = 1; k <= n && !haverr(); ++k) {
      q::nsstr = 1;
      q::isstr(1) = saved[k - 1];
      putlin(4, "@/Secondary structure of conformer " + intp(k) + ":");
      secondary_display(1, mode);
    }
    q::nsstr = n;
    for (int k = 1; k <= n; ++k) q::isstr(k) = saved[k - 1];
    if (haverr()) return;
  }
  if (mode != 3) {
    if (q::nsstr == 1) putlin(2, "@/Secondary structure:");
    else putlin(2, "@/Consensus secondary structure in " + intp(nmin) + " or more conformers:");
  }
  secondary_display(nmin, mode);
  if (haverr()) return;
  putlin(2, " ");
}

// Statistics mode of list and violate: 1 sum, 2 average, 3 rms.
int statistics_mode() { return option("sum") ? 1 : option("average") ? 2 : 3; }

// Actions insert, mean and sort: no options.
void plain(Params& params, int& nparam, void (*run)()) {
  quarn::params(params, nparam, " ");
  if (haverr()) return;
  run();
}

// Actions radius and gyration_tensor: an atom selection.
void about_selection(Params& params, int& nparam, void (*run)(const Array<bool>& flags)) {
  quarn::params(params, nparam, "selection=*= ");
  if (haverr()) return;
  Array<bool> flags;
  getsel("selection", 1, flags);
  if (haverr()) return;
  run(flags);
}

void structures_select(Params& params, int& nparam) {
  quarn::params(params, nparam, "*");
  if (haverr()) return;
  select(params, nparam);
}

void structures_clear(Params& params, int& nparam) {
  quarn::params(params, nparam, "all");
  if (haverr()) return;
  clear(option("all"));
}

void structures_copy(Params& params, int& nparam) {
  quarn::params(params, nparam, "from=0<@i to=0<@i");
  if (haverr()) return;
  // The source is a stored structure; the bundle grows by at most the
  // slot after its last one.
  const int from = iparam("from"), to = iparam("to"), last = nstored() + 1;
  if (last == 1) {
    errmsg("No structures.");
    return;
  }
  if (from >= last) {
    errmsg("Illegal value " + intp(from) + " for parameter \"from\" of \"structures copy\" (1.." +
           intp(last - 1) + ").");
    return;
  }
  if (to > last) {
    errmsg("Illegal value " + intp(to) + " for parameter \"to\" of \"structures copy\" (1.." + intp(last) +
           ").");
    return;
  }
  // A deleted structure's slot keeps its old coordinates: copied, they
  // would replace the destination's structure by the deleted one.
  if (q::target(from) < 0.0) {
    errmsg("Illegal value " + intp(from) + " for parameter \"from\" of \"structures copy\": slot " +
           intp(from) + " is empty.");
    return;
  }
  copstr(from, to);
}

// The statistics load every selected structure into the current slot and
// give back only its free angles and value: a rigid current structure (a
// mean, a structure read as rigid) was left as the last structure of the
// table. The whole current structure is kept here instead; the exchange
// of stswap cannot be used, as the swapping inside takes its save area.
void statistics_keeping_current(int mode, int significant, double delete_percent) {
  const CurrentStructureCopy current;
  const double target = q::target(0);
  viosta(mode, significant, delete_percent);
  current.put_back();
  q::target(0) = target;
  gencor(1);
}

void structures_list(Params& params, int& nparam) {
  quarn::params(params, nparam, "sum|average|rms");
  if (haverr()) return;
  statistics_keeping_current(statistics_mode(), q::nsstr + 1, 0.0);
}

void structures_violate(Params& params, int& nparam) {
  const int nsig0 = std::max(1, q::nsstr / 2);
  quarn::params(params, nparam,
                "significant=@i=" + std::to_string(nsig0) +
                    " delete=0.0<=@r=0.0 sum|average|rms ");
  if (haverr()) return;
  if (iparam("significant") < 0) {
    errmsg("Illegal value " + strq(getpar("significant")) +
           " for parameter \"significant\": it must be at least 0.");
    return;
  }
  statistics_keeping_current(statistics_mode(), iparam("significant"), rparam("delete"));
}

void structures_overlay(Params& params, int& nparam) {
  quarn::params(params, nparam,
                "keep=*= decrease=@r=1.2 absdecrease=@r=1.6 gap=@r=0.4 gapwidth=@i=3 "
                "minimum=@i=8 buffer=@i=3 upper_rmsd=@r=0.1");
  if (haverr()) return;
  Array<bool> keep(1, std::max<int>(q::nr, 1));
  keep.fill(false);
  if (!trim(getpar("keep")).empty()) {
    Array<bool> atoms;
    getsel("keep", 1, atoms);
    if (haverr()) return;
    for (int a = 1; a <= q::na; ++a)
      if (atoms(a)) keep(q::iar(a)) = true;
  }
  rmsd_var::find_best_superpos_ranges(keep, rparam("gap"), rparam("decrease"),
                                      iparam("minimum"), iparam("buffer"), iparam("gapwidth"),
                                      rparam("absdecrease"), rparam("upper_rmsd"));
}

void structures_geometry(Params& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= ");
  if (haverr()) return;
  Array<bool> flags;
  getsel("selection", 1, flags);
  if (haverr()) return;
  covgeo(flags);
}

void structures_secondary(Params& params, int& nparam) {
  quarn::params(params, nparam, "structures=0<@i=1 mode=classic|normal|psipred|simple|ovw|sep=normal");
  if (haverr()) return;
  secondary(iparam("structures"), iparam("mode"));
}

void structures_swap(Params& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= structures=0<@i=99999 gap=@r=0.0 apply");
  if (haverr()) return;
  Array<bool> flags;
  getsel("selection", 1, flags);
  if (haverr()) return;
  seliap(flags);
  int nmin = iparam("structures");
  stable(flags, nmin, rparam("gap"), option("apply"));
}

void structures_hbonds(Params& params, int& nparam) {
  quarn::params(params, nparam,
                "hydrogen=*=* acceptor=*=* structures=0<@i=1 distHA=@rr=..2.4 distDA=@rr=* "
                "angleHDA=@rr=..35.0 angleDHA=@rr=* angleDAB=@rr=* energy=@rr=* unsatisfied=*=-");
  if (haverr()) return;
  Array<bool> hydrogens, acceptors, unsatisfied;
  getsel("hydrogen", 1, hydrogens);
  if (haverr()) return;
  getsel("acceptor", 1, acceptors);
  if (haverr()) return;
  // Without the option no atom is tested for missing hydrogen bonds.
  if (havpar("unsatisfied")) {
    getsel("unsatisfied", 1, unsatisfied);
    if (haverr()) return;
  } else {
    unsatisfied.allocate(1, std::max<int>(q::na, 1));
    unsatisfied.fill(false);
  }
  HbondCriteria c{};
  rrange("distHA", c.dist_ha[0], c.dist_ha[1]);
  rrange("distDA", c.dist_da[0], c.dist_da[1]);
  rrange("angleHDA", c.angle_hda[0], c.angle_hda[1]);
  rrange("angleDHA", c.angle_dha[0], c.angle_dha[1]);
  rrange("angleDAB", c.angle_dab[0], c.angle_dab[1]);
  rrange("energy", c.energy[0], c.energy[1]);
  htable(hydrogens, acceptors, iparam("structures"), c, unsatisfied);
}

void structures_validate(Params& params, int& nparam) {
  quarn::params(params, nparam,
                std::string("expon=@i=6 spectra=*= atoms=*= error_function=lin4|lin6|log4|pol4|pol6|sat1|sat2|sat3|one=sat1 ") +
                    "cal_method=trad|new|no_dr6=trad " +
                    "weight_mode=trad|one|no_info|no_OP|equal|density|dist=trad " +
                    "peak_mode=all|no_unpred|no_missing|no_match|match_only|long=all " + "weight_factor=@r>0=1.0 " +
                    "raw_intensity get_peaks_test random random_no_missing");
  if (haverr()) return;
  const std::string spectra = fit(getpar("spectra"), 400), atoms = fit(getpar("atoms"), 400);
  const std::string efun = fit(getpar("error_function"), 20), cal = fit(getpar("cal_method"), 20);
  const std::string wmode = fit(getpar("weight_mode"), 20), pmode = fit(getpar("peak_mode"), 20);
  spectrum_paraphernalia::ValidateOptions o;
  o.expon = iparam("expon");
  o.spectra = spectra;
  o.atoms = atoms;
  o.raw_intensity = option("raw_intensity");
  o.error_function = efun;
  o.cal_method = cal;
  o.weight_mode = wmode;
  o.peak_mode = pmode;
  o.weight_factor = rparam("weight_factor");
  if (!(o.weight_factor > 0.0)) {
    errmsg("Illegal value " + realp(o.weight_factor, 6) + " of weight_factor: it must be above 0.");
    return;
  }
  o.random = option("random");
  o.random_no_missing = option("random_no_missing");
  bool get_peaks_test = option("get_peaks_test");
  bool success = false;
  spectrum_paraphernalia::evaluate_structure(success, o, get_peaks_test);
  if (!success) wrnmsg("Structure evaluation unsuccessful!");
}

void structures_val_complete(Params& params, int& nparam) {
  quarn::params(params, nparam, "spectra=*= ");
  if (haverr()) return;
  bool success = false;
  spectrum_paraphernalia::output_complete_score(fit(getpar("spectra"), 400), success);
  if (!success) wrnmsg("Complete score determination unsuccessful!");
}

// The intensities of one spectrum go, its axes, settings and validation
// results stay.
void structures_remove_int(Params& params, int& nparam) {
  quarn::params(params, nparam, "spectrum=@i>0");
  if (haverr()) return;
  const int s = iparam("spectrum");
  if (s < 1 || s > spectrum_util::public_spectra.num_spectra) {
    errmsg("Spectrum " + intp(s) + " is not in memory.");
    return;
  }
  spectrum_util::remove_intensity_data(s);
}

}  // namespace

void structures(Params& params, int& nparam) {
  using Run = void (*)(Params& p, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"insert", [](Params& p, int& n) { plain(p, n, insert); }},
      {"mean", [](Params& p, int& n) { plain(p, n, mean); }},
      {"list", structures_list},
      {"clear", structures_clear},
      {"copy", structures_copy},
      {"select", structures_select},
      {"sort", [](Params& p, int& n) { plain(p, n, sort); }},
      {"violate", structures_violate},
      {"secondary", structures_secondary},
      {"hbonds", structures_hbonds},
      {"swap", structures_swap},
      {"calibrate", [](Params&, int&) {}},
      {"overlay", structures_overlay},
      {"radius", [](Params& p, int& n) { about_selection(p, n, radius); }},
      {"geometry", structures_geometry},
      {"validate", structures_validate},
      {"val_complete", structures_val_complete},
      {"clear_spectra", [](Params&, int&) { spectrum_util::destroy_public_spectra(); }},
      {"gyration_tensor", [](Params& p, int& n) { about_selection(p, n, gyration_tensor); }},
      {"remove_int", structures_remove_int},
      {"peakvolumes", [](Params&, int&) {}},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=list **", params, nparam, "structures ", action))
    (*run)(params, nparam);
}

}  // namespace quarn
