#include "interpreter/process.h"

#include <unistd.h>

#include "interpreter/messages.h"
#include "interpreter/variables.h"
#include "support/conversion.h"
#include "support/parallel.h"

namespace quarn {

void inimpi(int& iproc, int& npid, int& irank, int& nproc) {
  if (!parallel::built_with_mpi()) {
    iproc = 0;
    npid = 0;
    irank = 0;
    nproc = 1;
    return;
  }
  npid = static_cast<int>(::getpid());
  iproc = parallel::rank();
  irank = iproc;
  nproc = parallel::size() - 1;
  if (nproc < 1) nproc = 1;
  setvar("nproc", intstr(nproc), kSetNormal);
  parallel::bcast(npid, 0);
}

void cmdsyc() {
  // The processes meet: one that left its macro on an error of its own
  // is met here, and the others take its error.
  meet_errors(false);
}

}  // namespace quarn
