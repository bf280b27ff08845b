// Local optimisation of the assigncs command.
#include "assignment/asnlocalopt.h"

#include <algorithm>

#include "assignment/asncluster.h"
#include "assignment/asncontrol.h"
#include "assignment/asndata.h"
#include "assignment/asnlinking.h"
#include "assignment/asnlocal.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnresult.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore.h"
#include "assignment/asnscore_ref.h"
#include "assignment/asntools/output_class.h"
#include "interpreter/tovrakdata.h"
#include "support/parallel.h"

namespace quarn::assigncs {

double run_localopt(std::int32_t iterations, double range) {
  assign_class::assign a;
  assign_class::init_assign(a, data, range);
  assign_class::reset_allpeakass(a);
  if (data.algo == 5) allexppeaks_class::turnoff_optional(data.exps);
  assign_class::run(a, iterations);
  score_class::score_all(data, data.totalscore);
  assign_class::del_assign(a);
  return data.totalscore;
}

void asn_localopt(double range) {
  using namespace output_class;
  print_outputmes(" ", 2);
  add_str2out1("Perform");
  add_int2out1(localit);
  add_str2out1("local iterations");
  print_outputint(2);
  for (std::int32_t i = 1; i <= population / 2; ++i) {
    double score = run_localopt(localit, range);
    double average = 0.0;
    assigndata_class::save_assignment(data, i, score, average);
    add_str2out1("Init score");
    add_int2out1(i);
    add_str2out1space(":", 0);
    add_real2out1(score);
    print_outputint(3);
  }
  stage = 0;
  callstatus = 3;
}

void parent_block(std::int32_t j, std::int32_t g, std::int32_t& first, std::int32_t& last) {
  const std::int32_t np = 2 * g;
  const std::int32_t l = ((j - 1) % np) / g;
  first = l * g + 1;
  last = std::min(np, (l + 1) * g);
}

std::int32_t child_slot(std::int32_t j, std::int32_t g) { return (j + g - 1) % (2 * g) + 1; }

double run_evolopt(std::int32_t iterations, double temp, double range) {
  assign_class::assign a;
  assign_class::init_assignevol(a, data, temp, range);
  assign_class::reset_allpeakass(a);
  if (data.algo == 5) allexppeaks_class::turnoff_optional(data.exps);
  assign_class::run(a, iterations);
  if (data.algo == 5) {
    allexppeaks_class::activate_optional(data.exps);
    assign_class::reset_allpeakass(a);
    assign_class::run(a, iterations);
  }
  score_class::score_all(data, data.totalscore);
  assign_class::del_assign(a);
  // The peaks held for the second run are released again: the actions
  // that start from the problem (checklists, freqassign, permutation)
  // would otherwise put them back on this child's peaks.
  if (data.algo == 5) allexppeaks_class::turnoff_optional(data.exps);
  return data.totalscore;
}

void asn_runevolopt(std::int32_t iterations, double temp, std::int32_t newstage,
                    std::int32_t nrparents, double range, bool writebest) {
  using namespace output_class;
  const std::int32_t g = gengap;
  for (std::int32_t k = 1; k <= g; ++k) {
    std::int32_t first = 0, last = 0;
    parent_block(j, g, first, last);
    if (j % g == 1) {
      score_class::score_population(data, first, last);
      if (data.algo == 1) {
        allexppeaks_class::eval_solinpop(data.exps);
        allexppeaks_class::count_solinpopperres(data.exps, data.seq.solinpop);
        allexppeaks_class::reset_solinpop(data.exps);
      }
      // A new stage records how far the cohs' frequencies have converged.
      if (newstage != stage) eval_class::cluster_freqass(data, newstage);
    }
    assigndata_class::select_activeasn(data, nrparents, first, last, 2.0);
    double score = run_evolopt(iterations, temp, range);
    assigndata_class::save_assignment(data, child_slot(j, g), score, as_avg);
    if (score > maxscore) {
      maxscore = score;
      assigndata_class::save_best(data);
      // One process writes the file; every process keeps the same shift
      // list, also when the file cannot be written. Each new best is
      // written on its own: a file that failed for an earlier offspring of
      // this call (the error flag stays set) must not keep the later ones
      // from the shift list and the file.
      if (writebest) {
        const bool before = tovrakdata::erflag;
        tovrakdata::erflag = false;
        if (parallel::leader())
          asn_write(true, false, false, "", false);
        else
          allatoms_class::copy_shiftstoppm(data.atoms);
        tovrakdata::erflag = tovrakdata::erflag || before;
      }
      add_int2out1(j);
      add_str2out1("stage:");
      add_int2out1(newstage);
      add_str2out1("avgScore");
      add_real2out1(as_avg);
      add_str2out1("Score");
      add_real2out1(score);
      add_str2out1("max");
      add_real2out1(maxscore);
      print_outputint(2);
    }
    ++j;
  }
  if (data.algo == 3) eval_class::test_newpexist(data);
  stage = newstage;
}

}  // namespace quarn::assigncs
