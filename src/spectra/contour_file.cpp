// Contour line files.
#include "spectra/contour_file.h"

#include <string>

#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

#include "restraints/fragment.h"

namespace quarn::pikpeak {

// Walks store.line and store.stored with one index, so the two must stay parallel. A scale of {1,
// 2} halves each x and leaves y as it is, because x goes with scale[1] and y with scale[0].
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
  // Follows the blank record of the last line, so gnuplot sees two in a row and starts a new data
  // set; it is written even when no level was stored.
  out << " \n";
}

namespace {
int show_calls = 0;
}  // namespace

bool show_contour(const ContourStore& store, const std::array<double, 2>& scale, double colour, int* calls) {
  const std::string name = "contour.txt";
  // Counted before the leader test, so the count rises on each process alike.
  ++show_calls;
  if (calls != nullptr) *calls = show_calls;
  chknam(name);
  // The other processes return true at once; only the leader's result tells whether the write
  // succeeded.
  if (!parallel::leader()) return true;
  // The first call of the run starts the file afresh, each later one adds
  // its records whole.
  WholeFile file(name, [&] { errmsg("Output file " + strq(name) + " cannot be written."); },
                 show_calls == 1 ? WholeFileMode::replace : WholeFileMode::append);
  if (!file.is_open()) return false;
  write_contour_line(file.stream(), store, scale, colour);
  return file.commit();
}

}  // namespace quarn::pikpeak
