// The system variables: their table, creation with defaults (inivar) and
// read-back after every assignment (expsys). The function hook sysfun is
// in program_functions.cpp.
#include "app/language_bridge.h"

#include <limits>
#include <string>
#include <vector>

#include "app/quarn_main.h"
#include "data/quarndata.h"
#include "data/quarndata_settings.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "interpreter/program_hooks.h"
#include "calc/target_lists.h"
#include "molecule/build.h"
#include "plot/plot.h"
#include "plot/psout.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

const SystemVariable rows[] = {
    {"weight_distpot", SystemVariable::real, 0, 1.0, []() -> double& { return wdpot; }},
    {"fra_pow", SystemVariable::real, 0, 6.0, []() -> double& { return fra_pow; }},
    {"weight_dfra", SystemVariable::discarded, 0, 1.0},
    {"weight_fra", SystemVariable::real, 0, widen(0.2f), []() -> double& { return wfra; }},
    {"weight_hbond", SystemVariable::real, 0, 0.0, []() -> double& { return whbond; }},
    {"weight_hydrophobic", SystemVariable::real, 0, 0.0, []() -> double& { return whydpho; }},
    {"weight_sasa", SystemVariable::real, 0, 0.0, []() -> double& { return wsasa; }},
    {"weight_upl", SystemVariable::real, 0, 1.0, []() -> double& { return wupl; }},
    {"weight_lol", SystemVariable::real, 0, 1.0, []() -> double& { return wlol; }},
    {"weight_vdw", SystemVariable::real, 0, 2.0, []() -> double& { return wvdw; }},
    {"weight_aco", SystemVariable::real, 0, 5.0, []() -> double& { return waco; }},
    {"weight_cco", SystemVariable::real, 0, widen(0.05f), []() -> double& { return wcco; }},
    {"weight_rdc", SystemVariable::real, 0, widen(0.01f), []() -> double& { return wrdc; }},
    {"weight_csa", SystemVariable::real, 0, widen(0.0001f), []() -> double& { return wcsa; }},
    {"weight_pcs", SystemVariable::real, 0, widen(0.01f), []() -> double& { return wpcs; }},
    {"weight_ide", SystemVariable::real, 0, widen(0.1f), []() -> double& { return wide; }},
    {"weight_sym", SystemVariable::real, 0, widen(0.0025f), []() -> double& { return wsyd; }},
    {"weight_gyr", SystemVariable::real, 0, 1.0, []() -> double& { return wgyr; }},
    {"weight_acs", SystemVariable::real, 0, 1.0, []() -> double& { return wacs; }},
    {"aco_type", SystemVariable::integer, 1, 0, nullptr, []() -> std::int32_t& { return nactyp; }},
    {"corr14", SystemVariable::real, 0, widen(0.1f), []() -> double& { return corr14; }},
    {"level", SystemVariable::integer, 0, 0, nullptr, []() -> std::int32_t& { return level; }},
    // The distance terms know the forms 1 to 5 only.
    {"tf_type", SystemVariable::integer, 2, 0, nullptr, []() -> std::int32_t& { return modetf; }, 1, 5},
    // The power and the two scales of the distance terms: a power below 1
    // or a scale of 0 leaves no penalty that grows with the violation (or
    // none that is a number), a negative offset one that is infinite at a
    // violation of sqrt(-2 tf_offset).
    {"vdw_power", SystemVariable::integer, 2, 0, nullptr, []() -> std::int32_t& { return nvpowr; }, 1,
     std::numeric_limits<std::int32_t>::max()},
    {"tf_asymptote", SystemVariable::real, 0, 1.0, []() -> double& { return tfasym; }, nullptr, 0, 0, nullptr,
     [](double x) { return x > 0.0; }},
    {"tf_offset", SystemVariable::real, 0, 5.0, []() -> double& { return tfoffs; }, nullptr, 0, 0, nullptr,
     [](double x) { return x >= 0.0; }},
    {"viocap", SystemVariable::real, 0, widen(1.0e20f), []() -> double& { return viocap; }},
    {"usesvd", SystemVariable::integer, 0, 0, nullptr, []() -> std::int32_t& { return irsvd; }},
    {"cut_upl", SystemVariable::real, 0, widen(0.2f), []() -> double& { return cut(1); }},
    {"cut_lol", SystemVariable::real, 0, widen(0.2f), []() -> double& { return cut(2); }},
    {"cut_vdw", SystemVariable::real, 0, widen(0.2f), []() -> double& { return cut(3); }},
    {"cut_aco", SystemVariable::real, 0, 5.0, []() -> double& { return cut(4); }},
    {"cut_cco", SystemVariable::real, 0, 0.5, []() -> double& { return cut(5); }},
    {"cut_rdc", SystemVariable::real, 0, 5.0, []() -> double& { return cut(6); }},
    {"cut_pcs", SystemVariable::real, 0, 0.5, []() -> double& { return cut(7); }},
    {"cut_ide", SystemVariable::real, 0, 30.0, []() -> double& { return cut(8); }},
    {"cut_sym", SystemVariable::real, 0, 0.5, []() -> double& { return cut(9); }},
    {"cut_gyr", SystemVariable::real, 0, 0.5, []() -> double& { return cut(10); }},
    {"cut_acs", SystemVariable::real, 0, 0.5, []() -> double& { return cut(11); }},
    {"cut_csa", SystemVariable::real, 0, 5.0, []() -> double& { return cut(12); }},
    {"cut_fra", SystemVariable::real, 0, 5.0, []() -> double& { return cut(13); }},
    {"cut_tflocal", SystemVariable::real, 0, widen(0.2f), []() -> double& { return cutloc; }},
    {"seed", SystemVariable::integer, 3771, 0, nullptr, []() -> std::int32_t& { return iseed; }},
    {"upl_values", SystemVariable::upper_limits, 0, 0},
    {"swap", SystemVariable::integer, 0, 0, nullptr, []() -> std::int32_t& { return iswap; }},
    {"expand", SystemVariable::integer, 1, 0, nullptr, []() -> std::int32_t& { return iexpnd; }},
    // The atom names of the files know the modes 0 to 4 only.
    {"pseudo", SystemVariable::integer, 0, 0, nullptr, []() -> std::int32_t& { return ipseud; }, 0, 4},
    {"vdwmode", SystemVariable::integer, 2, 0, nullptr, []() -> std::int32_t& { return modvdw; }},
    {"tolerance", SystemVariable::tolerances, 0, 0, nullptr, nullptr, 0, 0,
     []() -> Array<double>& { return tolppm; }},
    {"tolpeak", SystemVariable::tolerances, 0, 0, nullptr, nullptr, 0, 0,
     []() -> Array<double>& { return tolpik; }},
    // The grid values of an angle share a table of 180 entries.
    {"nstep", SystemVariable::integer, 36, 0, nullptr, []() -> std::int32_t& { return griddata::ngstep; }, 1,
     griddata::kMaxGridSteps},
    {"soft_upl", SystemVariable::real, 0, widen(0.1f), []() -> double& { return griddata::soft(1); }},
    {"soft_lol", SystemVariable::real, 0, widen(0.1f), []() -> double& { return griddata::soft(2); }},
    {"soft_vdw", SystemVariable::real, 0, widen(0.1f), []() -> double& { return griddata::soft(3); }},
    {"soft_aco", SystemVariable::real, 0, 5.0, []() -> double& { return griddata::soft(4); }},
    {"soft_cco", SystemVariable::real, 0, 0.5, []() -> double& { return griddata::soft(5); }},
    {"gridtime", SystemVariable::real, 0, 60.0, []() -> double& { return griddata::gritim; }},
    {"gridpoints", SystemVariable::real, 0, widen(1.0e20f), []() -> double& { return griddata::gripts; }},
};

constexpr int kRows = static_cast<int>(sizeof rows / sizeof rows[0]);

// True while inivar creates the variables: the settings already hold their
// exact defaults, which reading back the variables' texts would round.
bool creating = false;
static_assert(kRows == 58);

const SystemVariable* find(std::string_view name) {
  for (const SystemVariable& v : rows)
    if (name == v.name) return &v;
  return nullptr;
}

// The text that the variable of a row holds for its setting's current
// value (as create writes it).
std::string current_text(const SystemVariable& v) {
  switch (v.kind) {
    case SystemVariable::integer:
      return impexp_detail::inttext(v.iref());
    case SystemVariable::real:
      return impexp_detail::realtext(v.rref());
    case SystemVariable::upper_limits:
      return listr(uplval, nuv);
    case SystemVariable::tolerances:
      return listr(v.lref(), 4);
    case SystemVariable::discarded:
      break;
  }
  return std::string();
}

// The text each variable got from its setting at creation and the values
// the setting held then: a text given back (a local copy of the setting
// that ends, a macro that restores what it saved) gives back these values,
// which have more digits than the text shows.
struct Created {
  std::string text;
  double real = 0.0;
  std::vector<double> list;
};
Created created[kRows];

Created& created_of(const SystemVariable& v) { return created[&v - rows]; }

// Records the setting's present values with the text.
void record_values(const SystemVariable& v, Created& c) {
  c.list.clear();
  if (v.kind == SystemVariable::real) c.real = v.rref();
  if (v.kind == SystemVariable::upper_limits)
    for (int i = 1; i <= nuv; ++i) c.list.push_back(uplval(i));
  if (v.kind == SystemVariable::tolerances)
    for (int i = 1; i <= 4; ++i) c.list.push_back(v.lref()(i));
}

// Creates the variable of a row from its setting's current value.
void create(const SystemVariable& v) {
  switch (v.kind) {
    case SystemVariable::integer:
      impi(v.name, v.iref());
      break;
    case SystemVariable::real:
      impr(v.name, v.rref());
      break;
    case SystemVariable::discarded:
      impr(v.name, v.rdef);
      break;
    case SystemVariable::upper_limits:
      imprm(v.name, uplval, nuv);
      break;
    case SystemVariable::tolerances:
      imprm(v.name, v.lref(), 4);
      break;
  }
  Created& c = created_of(v);
  c.text = current_text(v);
  record_values(v, c);
}

// Makes the record of a row hold the setting's present values when its
// text is the recorded one: a command that imports a new value of that
// text (the library's corr14 of 0.10 in place of the default's single
// precision 0.1) is what the text stands for from then on.
void refresh_created(const SystemVariable& v, std::string_view text) {
  Created& c = created_of(v);
  if (!c.text.empty() && text == c.text) record_values(v, c);
}

// Gives the setting of a row the values it had when its variable was
// created; false when the variable's text is no longer that of then.
bool restore_created(const SystemVariable& v, std::string_view text) {
  const Created& c = created_of(v);
  if (c.text.empty() || text != c.text) return false;
  switch (v.kind) {
    case SystemVariable::real:
      v.rref() = c.real;
      return true;
    case SystemVariable::upper_limits:
      nuv = static_cast<int>(c.list.size());
      ralo(uplval, nuv, 0);
      for (int i = 1; i <= nuv; ++i) uplval(i) = c.list[static_cast<std::size_t>(i - 1)];
      return true;
    case SystemVariable::tolerances:
      for (int i = 1; i <= 4; ++i) v.lref()(i) = c.list[static_cast<std::size_t>(i - 1)];
      return true;
    default:
      return false;
  }
}

// Reads the value text into the setting of a row. Returns false (error
// flag set, setting unchanged) when the value is refused.
bool read_back(const SystemVariable& v, Str<1000>& value) {
  switch (v.kind) {
    case SystemVariable::integer: {
      std::int32_t k = v.iref();
      expi(value, k);
      if (haverr()) return false;
      if (v.imin < v.imax && (k < v.imin || k > v.imax)) {
        seterr();
        return false;
      }
      v.iref() = k;
      return true;
    }
    case SystemVariable::real: {
      double x = v.rref();
      expr(value, x);
      if (haverr()) return false;
      if (v.raccept && !v.raccept(x)) {
        seterr();
        return false;
      }
      v.rref() = x;
      return true;
    }
    case SystemVariable::discarded: {
      double x = v.rdef;
      expr(value, x);
      return !haverr();
    }
    case SystemVariable::upper_limits: {
      // Calibration takes the first value as the lowest and the last as
      // the highest limit and looks values up in order: an empty list, a
      // value of 0 or below and a value below the one before are refused.
      // So is a list whose text would not fit into the variable: the
      // variable would show fewer values than the setting holds.
      Array<double> got;
      int n = 0;
      exprm(value, got, n);
      if (haverr()) return false;
      bool usable = n >= 1 && got(1) > 0.0 && listr(got, n).size() <= Str<1000>::capacity;
      for (int i = 2; i <= n && usable; ++i) usable = got(i) >= got(i - 1);
      if (!usable) {
        seterr();
        return false;
      }
      nuv = n;
      ralo(uplval, nuv, 0);
      for (int i = 1; i <= nuv; ++i) uplval(i) = got(i);
      return true;
    }
    case SystemVariable::tolerances: {
      // An entry given as the variable shows it keeps the digits it holds
      // beyond its text (0.4 of the default 0.4000000059604645), so that a
      // list given back after one entry changed, as by a macro's local copy
      // that ends, leaves the other entries as they were.
      const std::vector<std::string> items = impexp_detail::items(value.str());
      Array<double>& t = v.lref();
      const Array<double> old = t;
      int n = kTolerances;
      exprm(value, t, n);
      if (haverr()) return false;
      // (Its text is rewritten the same either way.)
      for (int i = 1; i <= static_cast<int>(items.size()); ++i)
        if (trim(items[static_cast<std::size_t>(i - 1)]) == impexp_detail::realtext(old(i))) t(i) = old(i);
      return true;
    }
  }
  return true;
}

}  // namespace

const SystemVariable* system_variables(int& n) {
  n = kRows;
  return rows;
}


void expsys(std::string_view name, Str<1000>& value) {
  if (creating) return;
  const SystemVariable* v = find(trimr(name));
  if (v == nullptr) return;
  const std::string given = value.str();
  // A value given back as the variable shows it (a macro that saves and
  // restores a weight, a local copy of a setting that ends) leaves the
  // setting as it is: the text is rounded, and reading it would change a
  // setting that holds more digits than it shows, so that a second run of
  // the same commands would not give the first one's results.
  if (v->kind != SystemVariable::discarded && trimr(given) == current_text(*v)) {
    refresh_created(*v, trimr(given));
    return;
  }
  const bool ok = restore_created(*v, trimr(given)) || read_back(*v, value);
  if (ok && (v->name == std::string_view("corr14") || v->name == std::string_view("vdwmode")) &&
      molecule_present())
    rerun_vdw_setup();
  if (!ok) errmsg("Illegal value " + strq(given) + " for the variable " + strq(v->name) + ".");
}

void install_language_hooks() {
  program_hooks.function = &sysfun;
  program_hooks.variable = &expsys;
  program_hooks.plot_init = &ginit;
  program_hooks.plot_command = [](const Array<Str<1000>>& params, int nparam) {
    cmdplo(params, nparam);
    if (!haverr()) getgrf(params, nparam);
  };
  program_hooks.plot_end = &gend;
}

void inivar() {
  // (The fragment restraints' module sets its counts to zero here once it
  // exists.)
  creating = true;
  for (int i = 0; i < kRows; ++i) {
    const SystemVariable& v = rows[i];
    switch (v.kind) {
      case SystemVariable::integer:
        v.iref() = v.idef;
        break;
      case SystemVariable::real:
        v.rref() = v.rdef;
        break;
      case SystemVariable::discarded:
        break;
      case SystemVariable::upper_limits:
        nuv = 2;
        ralo(uplval, nuv, 0);
        uplval(1) = widen(2.4f);
        uplval(2) = 5.5;
        break;
      case SystemVariable::tolerances: {
        Array<double>& t = v.lref();
        t.fill(0.0);
        t(1) = widen(0.02f);
        t(2) = widen(0.02f);
        t(3) = widen(0.4f);
        t(4) = widen(0.4f);
        break;
      }
    }
    create(v);
    if (v.name == std::string_view("tolpeak")) {
      // No molecule and no selected structures yet.
      nr = 0;
      na = 0;
      nd = 0;
      nsstr = 0;
    }
  }
  creating = false;
  griddata::nfd = 0;
}

}  // namespace quarn
