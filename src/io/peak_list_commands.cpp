// The peaks, xpk and spectrum branches of the read command.
#include "io/peak_list_commands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/peak_list_reader.h"
#include "io/read_transaction.h"
#include "io/spectrum_tiles.h"
#include "io/azara_spectrum.h"
#include "io/bruker_spectrum.h"
#include "io/ucsf_spectrum.h"
#include "io/xeasy_spectrum_reader.h"
#include "peaks/pikpeak_data.h"
#include "data/spectradata.h"
#include "spectra/spectrum_axes.h"
#include "spectra/spectrum_store.h"
#include "spectra/spectrum_summary.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;
namespace sd = spectradata;

namespace {

// Peaks (entries that begin a peak) and assignments (assigned_entry) among
// the entries first..last.
void count_peaks(int first, int last, int& peaks, int& assignments) {
  peaks = 0;
  assignments = 0;
  for (int e = first; e <= last; ++e) {
    if (q::inpk(e) > 0) ++peaks;
    if (assigned_entry(e)) ++assignments;
  }
}

// Spectrum type of the list just read and, per file column, the dimension
// it holds with the range of the new positions.
void describe_list(int l, int first) {
  const int t = q::ipspec(l);
  const bool typed = t >= 1 && t <= sd::nspec;
  putlin(4, "Spectrum type: " + strp(typed ? sd::spec(t).name.str() : std::string()));
  if (q::npeaks >= first) {
    for (int d = 1; d <= q::ndim(l); ++d) {
      const int p = q::iperm(d, l);
      const std::string name = typed && p >= 1 && p <= 8 ? sd::spec(t).dimnam(p).str() : std::string();
      const int i = p >= 1 && p <= 8 ? p : d;
      double lo = q::ppm(i, first), hi = q::ppm(i, first);
      for (int e = first + 1; e <= q::npeaks; ++e) {
        lo = std::min(lo, q::ppm(i, e));
        hi = std::max(hi, q::ppm(i, e));
      }
      putlin(4, "Dimension " + intp(d) + ": " + strp(name) + " (" + realf(lo, 0, 2) + ".." + realf(hi, 0, 2) +
                    " ppm)");
    }
  }
  int peaks = 0, assignments = 0;
  count_peaks(1, q::npeaks, peaks, assignments);
  putlin(4, "Total: " + plural(peaks, "peak") + ", " + plural(assignments, "assignment") + ".");
}

}  // namespace

void name_list_after_file(Array<Str<200>>& names, int l, std::string_view file, std::string_view noun) {
  names(l) = file;
  if (trimr(file).size() > text_length(names))
    wrnmsg("Name of " + std::string(noun) + " " + intp(l) + " cut to the first " +
           intp(static_cast<int>(text_length(names))) + " characters of its file name.");
}

void read_peaks(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode) {
  params(args, nargs, "weight=@r>=0.0=1.0 filter=*= format=*= append integrated assigned intensity killed");
  if (haverr()) return;
  const double weight = rparam("weight");
  const Str<200> filter = getpar("filter");
  Str<200> format = getpar("format");
  if (!option("append")) {
    q::npeaks = 0;
    q::npkl = 0;
  }
  const int first = q::npeaks + 1;
  const int l = q::npkl + 1;
  // With append the shift lists in the slots after the new list (a NEF
  // file of more shift lists than spectra) stay for the peak lists read
  // after it.
  const int slots = q::ndim.allocated() ? static_cast<int>(q::ndim.size()) : 0;
  q::npkl = option("append") ? std::max(l, slots) : l;
  alopkl();
  q::npkl = l;
  getpik(in, mode, filter, format, weight, option("integrated"), option("assigned"), option("intensity"),
         option("killed"));
  // A weight that takes a volume beyond the range of numbers leaves a list
  // that no peak-list file can hold: the read fails.
  for (int e = first; e <= q::npeaks && !haverr(); ++e) {
    if (std::isfinite(q::vol(e))) continue;
    errmsg("Illegal value " + strq(trim(getpar("weight"))) + " for parameter \"weight\": the volume of peak " +
           intp(q::npk(e)) + " would not be a finite number.");
  }
  if (haverr()) {
    // Nothing of a list that failed stays behind.
    q::npkl = l - 1;
    q::npeaks = first - 1;
    return;
  }
  name_list_after_file(q::pklnam, l, file, "peak list");
  for (int s = 1; s <= 8; ++s)
    for (int a = 1; a <= q::na; ++a) q::aobs(a, l, s) = true;
  int peaks = 0, assignments = 0;
  count_peaks(first, q::npeaks, peaks, assignments);
  putlin(2, "Peak list " + strq(file) + " read, " + plural(peaks, "peak") + ", " +
                plural(assignments, "assignment") + ".");
  if (inflev() > 3) describe_list(l, first);
}

// The spectrum branch. The stored name of a spectrum is the name as given,
// without the default extension ".spectrum"; each reader forms its file
// names from it.
void read_spectrum(Array<Str<1000>>& args, int& nargs, const std::string& file) {
  namespace su = spectrum_util;
  params(args, nargs,
         "type=ucsf|bruker|azara|xeasy=xeasy format=*=none scale=@r=1.0 lwidth=*= lshape=lorentz|gauss=lorentz "
         "water=*= noise=@r=-999.9 same_side append debug nobyteswap headers validate");
  if (haverr()) return;
  bool headers = option("headers");
  const int type = iparam("type");
  std::string format = fit(getpar("format"), 200);
  if (!headers && (lenstr(format) == 0 || format == "none")) {
    errmsg("Format parameter is missing. Please specify the peak list type of the spectrum.");
    headers = true;
  }
  if (!headers) {
    if (!format.empty() && (format.front() == '\'' || format.front() == '"')) format.erase(0, 1);
    format = std::string(trimr(format));
    if (!format.empty() && (format.back() == '\'' || format.back() == '"')) format.pop_back();
    format = std::string(trimr(format));
    pikpeak::spec_format = format;
    Array<Str<200>> w(1, 9);
    int n = 0;
    ssplit(format, w, n, 9);
    if (n == 0) wrnmsg("Inconsistent format specification: " + strq(format) + " format used.");
    // The first word names the peak-list type; labels beyond the fourth
    // have no place.
    for (int k = 2; k <= std::min(n, 5); ++k) pikpeak::sp_dims(k - 1) = std::string(trim(w(k).str()));
  }
  Array<double> widths(8);
  const std::string lwidth = fit(getpar("lwidth"), 40);
  if (lenstr(lwidth) > 0) {
    const bool flagged = haverr();  // by a missing format: the headers are still shown
    su::real_split(lwidth, ';', widths);
    if (!flagged && haverr()) return;
  } else {
    widths.fill(-999.0);
  }
  const std::string lshape = fit(getpar("lshape"), 7);
  const std::string water = fit(getpar("water"), 80);
  const bool append = option("append");
  std::string name = file;
  if (name.size() >= 9 && name.compare(name.size() - 9, 9, ".spectrum") == 0) name.resize(name.size() - 9);
  if (ReadTransaction* t = ReadTransaction::running()) t->save_spectra(append);

  // A read that fails leaves no half-made spectrum behind: the readers
  // check their files before they touch the spectra in memory, and a
  // spectrum whose intensities could not be read is removed again.
  const bool swap = !option("nobyteswap"), validate = option("validate");
  bool ok = false;
  auto fail = [&](const char* message) {
    if (message != nullptr) errmsg(message);
    su::drop_spectrum(su::public_spectra.num_spectra);
  };
  const std::string stem = su::spectrum_stem(name);
  switch (type) {
    case 1:
      su::read_ucsf_headers(name, ok, !option("same_side"), widths.data(), lshape, append, format, headers, water);
      // A file cut short within its data has whole headers: its
      // intensities are what could not be read.
      if (!ok)
        return errmsg(su::ucsf_data_cut_short() ? "UCSF intensities could not be read."
                                                : "UCSF headers could not be read.");
      su::print_spectrum_data(su::public_spectra, -1);
      if (headers) return;
      su::get_ucsf_intensities(name, ok, append, validate);
      if (!ok) return fail("UCSF intensities could not be read.");
      putlin(2, "UCSF file " + strq(su::spectrum_data_file(name, ".ucsf")) + " read.");
      break;
    case 2:
      su::read_bruker_procs(name, ok, append, !option("same_side"), widths.data(), lshape, format, headers, water);
      if (!ok) return errmsg("Bruker procs file(s) could not be read.");
      su::print_spectrum_data(su::public_spectra, -1);
      if (headers) return;
      su::get_bruker_intensities(name, ok, append, validate);
      if (!ok) return fail("Bruker intensities could not be read");
      putlin(2, "Bruker file " + strq(su::spectrum_data_file(name, "")) + " read.");
      break;
    case 3:
      su::read_azara_param(name, swap, append, !option("same_side"), widths.data(), lshape, format, headers, water,
                           ok);
      if (!ok) return;
      su::print_spectrum_data(su::public_spectra, -1);
      if (headers) return;
      su::get_azara_intensities(name, ok, append, validate);
      if (!ok) return fail(nullptr);
      putlin(2, "Azara file " + strq(stem + ".spc") + " read.");
      break;
    default:
      su::read_xeasy_param(name, swap, append, !option("same_side"), widths.data(), lshape, format, headers, water,
                           validate, ok);
      if (!ok) return;
      su::print_spectrum_data(su::public_spectra, -1);
      if (headers) return;
      putlin(2, "XEASY file " + strq(su::xeasy_stem(name) + ".3D.16") + " read.");
      break;
  }
  // Intensities that the scale factor would take beyond single precision:
  // an error, and the read is undone.
  if (havpar("scale") && !su::scale_spectrum_intensities(su::public_spectra.num_spectra, rparam("scale"))) return;
  // The spectrum is read: an error of the options that the readers pass
  // over (a water band that does not fit) does not undo it.
  if (ReadTransaction* t = ReadTransaction::running()) t->keep_data();
}

}  // namespace quarn
