// The command md: torsion-angle dynamics of the current structure with
// schedules of the target temperature and the energy accuracy over the
// fraction s of the steps done, a progress table, an optional PDB
// trajectory and run statistics. The run state stays for a later md with
// the flag continue (calc/dynamics_step.h).
#include "calc/dynamics_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <system_error>

#include "calc/coordinates.h"
#include "calc/dynamics_step.h"
#include "calc/vdw_lists.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/quarndata_dynamics.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "interpreter/listexpr.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/coordinate_writer.h"
#include "io/pdb_header.h"
#include "io/pdb_lines.h"
#include "calc/descriptors.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/interrupt.h"
#include "support/parallel.h"

namespace quarn {

namespace qd = quarndata;
namespace mr = mdrun;

namespace {

constexpr const char* kOptions =
    "steps=@i dt=@r=0.05 level=@i=0 temperature=*=0.1 accuracy=*=0.0 tau=@r=0.0 nprint=@i=0 ** "
    "angdev=0.0<@r=10.0 vdwupdate=0<@i=100 trajectory=@f.pdb= exact continue";
constexpr const char* kNewRunOptions = "tinit=@r=0.0 estart=@r=0.01";

// Most steps of one command.
constexpr int kMaxSteps = 100000000;
// Steps of one block of a schedule.
constexpr int kBlock = 4096;

// A per-step schedule of one command: an expression of s, the fraction of
// the steps done (in single precision), times a factor, evaluated block by
// block as the steps go; or a constant. No array is sized by the step
// count.
class Schedule {
 public:
  void constant(double v) {
    expr_.clear();
    value_ = v;
  }
  // The schedule of option what over steps steps; false after reporting a
  // bad expression. Every block is tried here, so that a value that cannot
  // be formed at some fraction s ends the command before the first step.
  bool set(const std::string& what, int steps, double factor) {
    what_ = what;
    expr_ = fit(getpar(what), 200);
    steps_ = steps;
    factor_ = factor;
    first_ = 0;
    for (int first = 1; first <= steps; first += kBlock)
      if (!load(first)) return false;
    return load(1);
  }
  // The value at step i (1..steps); false after reporting a bad
  // expression.
  bool at(int i, double& v) {
    if (expr_.empty()) {
      v = value_;
      return true;
    }
    if ((first_ == 0 || i < first_ || i >= first_ + kBlock) && !load(i)) return false;
    v = block_(i - first_ + 1);
    return true;
  }

 private:
  bool load(int first) {
    const int n = std::min(kBlock, steps_ - first + 1);
    if (!block_.allocated()) block_.allocate(1, kBlock);
    for (int k = 1; k <= n; ++k) {
      const int i = first + k - 1;
      const float s = steps_ > 1 ? static_cast<float>(i - 1) / static_cast<float>(steps_ - 1) : 0.0f;
      block_(k) = static_cast<double>(s);
    }
    bool err = false;
    funcr(expr_, "s", block_, n, err);
    if (err) {
      first_ = 0;
      errmsg("Illegal " + what_ + " expression " + strq(expr_) + ".");
      return false;
    }
    for (int k = 1; k <= n; ++k) block_(k) *= factor_;
    first_ = first;
    return true;
  }

  std::string what_, expr_;
  int steps_ = 0, first_ = 0;
  double factor_ = 1.0, value_ = 0.0;
  Array<double> block_;
};

// Sums of the per-step energies of one command for their mean, spread and
// step-to-step change; the spread is formed about the first value.
struct EnergySums {
  long n = 0;
  double sum = 0.0, first = 0.0, shifted = 0.0, shifted2 = 0.0, change2 = 0.0, last = 0.0;
  void add(double x) {
    if (n == 0) first = x;
    if (n > 0) change2 += (x - last) * (x - last);
    sum += x;
    shifted += x - first;
    shifted2 += (x - first) * (x - first);
    last = x;
    ++n;
  }
  double mean() const { return n > 0 ? sum / static_cast<double>(n) : 0.0; }
  double rms() const {
    if (n == 0) return 0.0;
    const double m = shifted / static_cast<double>(n);
    return std::sqrt(std::max(shifted2 / static_cast<double>(n) - m * m, 0.0));
  }
};

void illegal(const std::string& name) {
  errmsg("Illegal value " + strq(getpar(name)) + " for parameter " + strq(name) + ".");
}

// One table row of step i (with the row accumulators) or of step 0.
void table_row(int i, const RowAccumulators& row, int nup, int nf) {
  // Columns keep a blank between them: an energy too wide for its field
  // gives up decimals, then takes the room it needs.
  const std::string energies = strp(fmt_col(mr::time, 9, 3) + fmt_col(mr::epot, 10, 3) +
                                    fmt_col(qd::ek, 10, 3) + fmt_col(mr::epot + qd::ek, 10, 3));
  if (i == 0) {
    putlin(3, intn(0, 5) + energies + intn(1, 21) + intn(1, 6));
    return;
  }
  const double rms = row.steps > 0 ? row.rms_sum / row.steps : 0.0;
  putlin(3, intn(i, 5) + energies + strp(fmt_col(rms * kDegree, 8, 3) + fmt_col(row.max_change * kDegree, 8, 3)) +
                intn(nup, 5) + intn(nf, 6));
}

// The trajectory file of one command. It grows model by model while md
// runs; when a write fails (a full disk, the file-size limit) the file is
// cut back to the end of its last whole model, or to what it held before
// the command, and a file this command made that holds no whole model is
// removed, so that what stays reads back whole.
struct Trajectory {
  PdbFile out;
  Array<bool> flags;
  bool created = false;
  std::string name;          // the file, as opened
  std::uintmax_t whole = 0;  // bytes of the file up to its last whole model
  bool any_whole = false;    // a model of this command is whole in the file

  Trajectory() = default;
  Trajectory(const Trajectory&) = delete;
  Trajectory& operator=(const Trajectory&) = delete;
  ~Trajectory() { cut_back(); }

  // The file's size once what was written has reached it; false when a
  // write failed.
  bool reached(std::uintmax_t& size) {
    out.flush();
    if (!out) return false;
    std::error_code ec;
    size = std::filesystem::file_size(name, ec);
    return !ec;
  }

  void model(int number) {
    gener();
    out << "MODEL" << fmt_i(number, 9) << '\n';
    putcor(out, form_pdb_digits, number, flags, 0.0, false, false, false, false);
    out << "ENDMDL\n";
    if (!parallel::leader() || !out) return;
    std::uintmax_t size = 0;
    if (reached(size)) {
      whole = size;
      any_whole = true;
    }
  }

  // After a failed write: the file as it was at its last whole model.
  void cut_back() {
    if (!parallel::leader() || name.empty() || out) return;
    if (out.is_open()) out.close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return;
    if (created && !any_whole) {
      std::filesystem::remove(name, ec);
    } else {
      std::filesystem::resize_file(name, whole, ec);
    }
    name.clear();
  }
};

// Opens the trajectory (appending to an existing file) before the run
// starts, so that a file that cannot be written stops md before it draws
// velocities (the seed) or evaluates the structure. False after reporting
// an error.
bool open_trajectory(Trajectory& t) {
  const std::string name(trimr(mr::trajectory.str()));
  chknam(name);
  const int na = qd::na;
  try {
    t.flags.allocate(1, std::max(1, na));
  } catch (const std::bad_alloc&) {
    aloerr("moldyn", __LINE__);
  }
  t.flags.fill(false);
  for (int a = 1; a <= na; ++a) {
    t.flags(a) = coordinate_atom(a, form_pdb_digits);
    pseutr(a, qd::anamo(a));
  }
  // A molecule that PDB records cannot hold is refused before the file is touched.
  if (!pdb_holds(form_pdb_digits, t.flags, 0.0, false, false, false)) return false;
  // The file is written by the leader alone (the others write nothing);
  // all take its view of the file.
  std::error_code ec;
  int exists = parallel::leader() && std::filesystem::exists(name, ec) ? 1 : 0;
  parallel::bcast(exists);
  int opened = 1;
  if (parallel::leader()) {
    t.out.open(name, std::ios::out | std::ios::binary | (exists ? std::ios::app : std::ios::trunc));
  } else {
    t.out.open("/dev/null", std::ios::out | std::ios::binary);
  }
  if (!t.out) opened = 0;
  parallel::bcast(opened);
  if (!opened) {
    errmsg("Output file " + strq(name) + " cannot be opened.");
    return false;
  }
  t.created = !exists;
  // The file that a link leads to is the one cut back; a file whose size
  // cannot be known is never cut.
  if (parallel::leader()) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(name, ec);
    const std::uintmax_t size = ec || !exists ? 0 : std::filesystem::file_size(file, ec);
    if (!ec) {
      t.name = file.string();
      t.whole = size;
    }
  }
  return true;
}

// Writes the header of a new trajectory file and the starting model.
void start_trajectory(Trajectory& t, std::string_view version) {
  if (t.created) mr::model = 1;
  if (t.created)
    pdbhed(t.out, 0, t.flags, version, form_pdb_digits, false, false, std::string(trimr(mr::trajectory.str())));
  t.model(mr::model);
}

// The command after the first parse; the caller restores the level.
void run(Array<Str<1000>>& params, int& nparam, std::string_view version) {
  const int steps = iparam("steps");
  if (steps < 1 || steps > kMaxSteps) {
    illegal("steps");
    return;
  }
  const bool cont = option("continue");
  if (cont && !mdrun_usable()) {
    errmsg("No dynamics run to continue.");
    return;
  }
  if ((!cont || havpar("dt")) && !(rparam("dt") > 0.0)) {
    illegal("dt");
    return;
  }

  // Options: given ones always, the others only in a new run.
  if (havpar("level")) qd::level = iparam("level");
  auto take = [cont](std::string_view name) { return !cont || havpar(name); };
  if (take("dt")) qd::dt = rparam("dt");
  if (take("nprint")) mr::nprint = iparam("nprint");
  if (take("tau")) mr::tau = rparam("tau");
  if (take("angdev")) qd::ddev = rparam("angdev") / kDegree;
  if (take("vdwupdate")) qd::nvrep = iparam("vdwupdate");
  if (take("trajectory")) mr::trajectory = getpar("trajectory");
  if (!cont || option("exact")) mr::exact = option("exact");

  // Schedules.
  Schedule target, accuracy;
  if (take("temperature")) {
    if (!target.set("temperature", steps, qd::ndfree)) return;
  } else {
    target.constant(mr::last_target);
  }
  if (take("accuracy")) {
    if (!accuracy.set("accuracy", steps, 1.0)) return;
  } else {
    accuracy.constant(mr::last_accuracy);
  }
  if (!target.at(steps, mr::last_target) || !accuracy.at(steps, mr::last_accuracy)) return;

  // The remaining parameters, before the run state is touched.
  quarn::params(params, nparam, cont ? " " : kNewRunOptions);
  if (haverr()) return;

  double first_target = 0.0;
  if (!target.at(1, first_target)) return;
  Trajectory traj;
  const bool writing = !trim(mr::trajectory.str()).empty();
  if (writing && !open_trajectory(traj)) return;
  if (!cont) {
    const double estart = havpar("estart") ? qd::ndfree * rparam("estart") : first_target;
    mdstart(estart, rparam("tinit"));
    // Without a gradient at the start there are no forces to run with.
    if (haverr()) {
      mr::valid = false;
      return;
    }
    putlin(3, " step     time      Epot      Ekin      Etot  rmsdev  maxdev  #up    #f");
    table_row(0, RowAccumulators{}, 1, 1);
  }

  if (writing) start_trajectory(traj, version);

  // Steps.
  const int every = mr::nprint != 0 ? std::abs(mr::nprint) : steps;
  qd::stpmax = 0.0;
  qd::stprms = 0.0;
  int nfcn0 = qd::nfcn;
  int nlvw0 = qd::nlvw;
  RowAccumulators row;
  EnergySums ek, etot;
  int done = steps;  // steps taken: fewer when an interrupt stops the run
  for (int i = 1; i <= steps; ++i) {
    // An interrupt stops between steps: the structure is that of the last
    // step taken.
    if (interrupt::pending()) {
      done = i - 1;
      putlin(2, "Molecular dynamics interrupted after " + intp(done) + " of " + intp(steps) + " steps.");
      if (done == 0) return;
      break;
    }
    StepRecord rec;
    double t = 0.0, acc = 0.0;
    if (!target.at(i, t) || !accuracy.at(i, acc)) return;
    const bool ok = mdstep(i, t, acc, row, rec);
    ek.add(rec.ek);
    etot.add(rec.etot);
    if (!ok) return;
    if (i % every == 0 || i == steps) {
      if (inflev() > 2) table_row(i, row, qd::nlvw - nlvw0, qd::nfcn - nfcn0);
      row = RowAccumulators{};
      nfcn0 = qd::nfcn;
      nlvw0 = qd::nlvw;
      if (writing) traj.model(++mr::model);
    }
    mdadapt(acc, rec.err);
    mdswap(i, steps);
  }

  // Completion.
  if (writing) {
    putcor(traj.out, form_pdb_digits, mr::model, traj.flags, 0.0, false, false, false, false);
    pdbend(traj.out, form_pdb_digits, false);
    traj.out.close();
    const std::string name(trimr(mr::trajectory.str()));
    int written = traj.out ? 1 : 0;
    traj.cut_back();
    parallel::bcast(written);
    if (!written) {
      errmsg("Output file " + strq(name) + " cannot be written.");
      return;
    }
    putlin(2, "PDB trajectory file " + strq(name) + (traj.created ? " written, " : " extended, ") +
                  plural(mr::model, "conformer") + ".");
  }

  // Statistics of this command.
  qd::stprms /= done;
  qd::emean = etot.mean();
  qd::ekmean = ek.mean();
  qd::erms = etot.rms();
  qd::ekrms = ek.rms();
  qd::derms = std::sqrt(etot.change2 / std::max(done - 1, 1));
}

}  // namespace

void moldyn(Array<Str<1000>>& params, int& nparam, std::string_view version) {
  if (qd::i0styp > 1) {
    errmsg("No molecular dynamics for rigid structure.");
    return;
  }
  const int level = qd::level;
  qd::minrep = 1;
  quarn::params(params, nparam, kOptions);
  if (haverr()) return;
  run(params, nparam, version);
  qd::level = level;
}

}  // namespace quarn
