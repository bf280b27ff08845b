// The expected-peak actions of the peaks command: thin handlers that parse
// their options and call the expected-peak routines.
#include "peaks/expected_command.h"

#include <string>

#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/colassign.h"
#include "peaks/expected_peaks.h"

namespace quarn {

namespace sd = spectradata;

// Negative defaults stand for "not given"; expmak then falls back on the path's own distance and
// on all selected structures. The names are copied into strings because expmak parses the
// remaining parameters again, for the dimension selections, and still needs the names afterwards.
void expected_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam,
                "name=* type=*= file=*= probability=@r<=1.0=-1.0 distance=@r=-1.0 "
                "maxdistance=@r=-1.0 structures=@i=-1 skipdiagonal append **");
  if (haverr()) return;
  const std::string name = getpar("name"), type = getpar("type"), file = getpar("file");
  const double probability = rparam("probability"), distance = rparam("distance"),
               maxdistance = rparam("maxdistance");
  const int structures = iparam("structures");
  const bool diagonal = !option("skipdiagonal"), append = option("append");
  sd::expmak(params, nparam, name, type, file, probability, distance, maxdistance, structures, diagonal, append);
}

// The shifts option is handed on as a flag: true for "prot", which is also the default, and false
// for "statistics".
void expcopy_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "name=* list=* shifts=prot|statistics=prot");
  if (haverr()) return;
  sd::expcop(getpar("name"), getpar("list"), std::string(trimr(getpar("shifts"))) == "prot");
}

void expinquire_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "name=*");
  if (haverr()) return;
  sd::expinq(getpar("name"));
}

// The list may be left out, in which case colassign receives a blank name.
void colassign_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "list=*=");
  if (haverr()) return;
  sd::colassign(getpar("list"), 0);
}

}  // namespace quarn
