// Result actions of the assigncs command.
#include "assignment/asnresult.h"

#include "assignment/asnassignpass.h"
#include "assignment/asncohs.h"
#include "assignment/asncontrol.h"
#include "assignment/asndata.h"
#include "assignment/asnfiles.h"
#include "assignment/asnfromfreq.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore_ref.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/string_class.h"
#include "assignment/asntransfer.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/read_transaction.h"
#include "io/write_command.h"
#include "molecule/selection.h"

namespace quarn::assigncs {

namespace {

namespace q = quarndata;

// A run record on the problem for one action.
struct Run {
  assign_class::assign a;
  Run() { assign_class::init_assign(a, data); }
  ~Run() { assign_class::del_assign(a); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

}  // namespace

void asn_write(bool prot, bool ass, bool info, std::string_view name, bool restore) {
  std::string base(trimr(name));
  if (base.empty()) base = filenam.str();
  // Without a kept assignment the file would be empty, and read assign
  // would refuse it; nothing is written.
  if (ass && !data.bestass.allocated()) {
    errmsg("no assignment saved");
    return;
  }
  if (ass) writefiles_class::write_assignment(data, base + ".txt");
  if (haverr()) return;
  if (info) writefiles_class::write_cohinformation(data, base + "_info.txt");
  if (haverr()) return;
  if (prot) {
    // Shift list 1 is rewritten from the assigned frequencies only for the
    // file: when the file cannot be written, the shift lists are given back,
    // so that the failed action leaves them as they were.
    SavedState lists;
    if (restore) lists.keep(q::iprot, q::shift);
    allatoms_class::copy_shiftstoppm(data.atoms);
    Array<Str<1000>> args(1, 1);
    args(1) = base + ".prot";
    int nargs = 1;
    writef(args, nargs, "3.96");
    if (haverr()) lists.restore();
  }
}

void asn_save() { assigndata_class::save_best(data); }

void asn_load() {
  if (!data.bestass.allocated()) {
    errmsg("no assignment loaded");
    return;
  }
  Run run;
  assign_class::rebuild_assignment(run.a);
}

void asn_loadfile() {
  const std::string name = filenam.str() + ".txt";
  bool ok = false;
  writefiles_class::read_ass(data, name, ok);
  if (!ok) {
    errmsg("assignment and list incompatible");
    return;
  }
  {
    Run run;
    assign_class::rebuild_assignment(run.a);
  }
  output_class::print_outputmes("assignment from file " + name, 1);
  callstatus = 3;
}

void asn_setipa() { assigndata_class::set_ipa(data); }

void asn_freqass(bool reference) {
  if (reference) {
    if (!data.haveref) wrnmsg("No reference chemical shifts for assignment");
  } else {
    allatoms_class::get_shifts(data.atoms, data.haveshifts);
    if (!data.haveshifts) errmsg("No chemical shifts for assignment");
  }
  if (!data.haveshifts && data.haveref) data.useshifts = true;
  if (data.useshifts) allatoms_class::copy_shiftstoassfreq(data.atoms);
  {
    Run run;
    assign_class::assign_fromfreq(run.a);
    if (data.useshifts) allatoms_class::reset_asnfreq(data.atoms);
  }
  assigndata_class::save_best(data);
  output_class::print_outputmes("Peaks assigned from frequencies", 1);
  callstatus = 3;
}

void asn_checkpeaklists(bool listpeaks) {
  {
    Run run;
    assign_class::find_allpeaks(run.a, listpeaks);
  }
  callstatus = 3;
}

void asn_printpeaks(std::string_view lists) {
  std::optional<Array<Str<200>>> names;
  if (!trimr(lists).empty()) {
    names.emplace();
    string_class::split(lists, ',', *names);
  }
  Array<bool> selected;
  getsel("atoms", 1, selected);
  if (haverr()) return;
  eval_class::print_exppeaks(data, selected, names);
}

void asn_printatominfo() {
  Array<bool> selected;
  getsel("atoms", 1, selected);
}

// The whole file name: a path longer than 20 characters names its own file.
void asn_readtable(std::string_view file) { writefiles_class::write_ureprot(data, trimr(file)); }

}  // namespace quarn::assigncs
