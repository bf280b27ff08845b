// Contour line files.
#include "spectra/contour_file.h"

#include <string>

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

}  // namespace quarn::pikpeak
