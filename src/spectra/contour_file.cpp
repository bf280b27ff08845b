// Contour line files.
#include "spectra/contour_file.h"

#include <fstream>
#include <string>

#include "interpreter/messages.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

#include "restraints/fragment.h"

namespace quarn::pikpeak {

void write_contour_line(std::ostream& out, const ContourStore& store, const std::array<double, 2>& scale,
                        double colour) {
  const std::string c = fragment_module::itoa(static_cast<int>(colour));
  for (std::size_t j = 0; j < store.line.size(); ++j) {
    if (!store.stored[j]) continue;
    const Polygon& p = store.line[j];
    for (std::size_t i = 0; i < p.x.size(); ++i)
      out << ' ' << fragment_module::ftoa_(p.x[i] / scale[1]) << ' ' << fragment_module::ftoa_(p.y[i] / scale[0]) << ' '
          << c << '\n';
    out << " \n";
  }
  out << " \n";
}

namespace {
// The file of show_contour, open from its first call to the end of the run.
std::ofstream contour_txt;
int show_calls = 0;
}  // namespace

bool show_contour(const ContourStore& store, const std::array<double, 2>& scale, double colour, int* calls) {
  const std::string name = "contour.txt";
  ++show_calls;
  if (calls != nullptr) *calls = show_calls;
  chknam(name);
  if (!parallel::leader()) return true;
  if (!contour_txt.is_open()) contour_txt.open(name, std::ios::out | std::ios::trunc);
  if (contour_txt) {
    write_contour_line(contour_txt, store, scale, colour);
    contour_txt.flush();
  }
  if (!contour_txt) {
    errmsg("Output file " + strq(name) + " cannot be written.");
    contour_txt.close();
    contour_txt.clear();
    return false;
  }
  return true;
}

}  // namespace quarn::pikpeak
