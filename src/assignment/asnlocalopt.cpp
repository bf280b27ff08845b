// Local optimisation of the assigncs command.
#include "assignment/asnlocalopt.h"

#include "assignment/asncontrol.h"
#include "assignment/asnlinking.h"
#include "assignment/asnlocal.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnrun.h"
#include "assignment/asnscore.h"
#include "assignment/asntools/output_class.h"

namespace quarn::assigncs {

double run_localopt(std::int32_t iterations, double range) {
  assign_class::assign a;
  assign_class::init_assign(a, data, range);
  assign_class::reset_allpeakass(a);
  if (data.algo == 5) allexppeaks_class::turnoff_optional(data.exps);
  assign_class::run(a, iterations);
  score_class::score_all(data, data.score);
  assign_class::del_assign(a);
  return data.score;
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

}  // namespace quarn::assigncs
