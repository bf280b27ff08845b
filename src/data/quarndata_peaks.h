// Peaks and peak lists of the central data. All peaks of all lists are held
// in one set of arrays (the peak entries, count npeaks): one entry per peak
// and assignment, the entries of one peak consecutive. Each peak list (count
// npkl) has its own attributes and one chemical-shift list with the same
// number; arrays with an atom dimension have na rows. Resized, initialised
// and copied by peak_store.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::quarndata {

// Fields of an NMRView peak list kept for rewriting it. The per-dimension
// fields are indexed by the dimension 1..8 through the accessors.
struct NvPeak {
  std::array<float, 8> widths{};  // line width of each dimension ("W" columns)
  std::array<float, 8> bounds{};  // bounds of each dimension ("B" columns)
  // True: the "vol" column gave the peak's volume; false: the "int" column.
  bool volcol = true;
  Str<20> comment;
  double volval = 0.0;  // the "vol" column as read
  double intval = 0.0;  // the "int" column as read
  int flag0 = 0;        // the "flag0" column

  float& width(int k) { return widths[static_cast<std::size_t>(k - 1)]; }
  float width(int k) const { return widths[static_cast<std::size_t>(k - 1)]; }
  float& bound(int k) { return bounds[static_cast<std::size_t>(k - 1)]; }
  float bound(int k) const { return bounds[static_cast<std::size_t>(k - 1)]; }
};

// What the spectrum frame of a NEF file gave a peak list besides its peaks,
// kept so that the list is written to NEF as it was read. Texts as the
// file gave them ("" where it gave none); the dimensions by the list's
// columns (column j holds the NEF dimension whose values went there). Valid
// for the list of that name, number of dimensions and spectrum type.
struct NefDimension {
  std::string axis_code, axis_unit, spectrometer_frequency, spectral_width, value_first_point, folding,
      absolute_peak_positions, is_acquisition;
};
struct NefTransferRow {
  int column1 = 0, column2 = 0;  // list columns of its two dimensions
  std::string type, indirect;
};
struct NefSpectrum {
  std::string list;  // the list's name when the frame was read
  int ndim = 0;      // its number of dimensions then (0: no frame read)
  int type = 0;      // its spectrum type then
  std::string experiment_type, classification;
  std::array<NefDimension, 8> dims;
  std::vector<NefTransferRow> transfers;
};

// Counts.
inline std::int32_t npeaks = 0;  // peak entries
inline std::int32_t npkl = 0;    // peak lists

// Peak entries.
inline Array<int> npk;         // peak number within its list
inline Array<int> ipkl;        // peak list of the entry
inline Array2<double> ppm;     // (8, entries) position in each dimension
inline Array2<int> ipa;        // (8, entries) assigned atom (0 = none)
inline Array2<int> iparef;     // (8, entries) reference assignment (0 = none)
inline Array<double> vol;      // volume
// Height of the peak (NEF "height"); no_height when the file gave none.
inline Array<double> height;
// The file gave no volume (NEF "."): vol is then 0 and is written as "."
// while it stays 0.
inline Array<bool> novol;
inline Array<int> icolor;      // colour code
inline Array<int> ipmap;       // peak that this peak maps to
inline Array<double> qf;       // quality factor
inline Array<double> suppik;   // support of the assignment
inline Array<double> pupl;     // upper distance limit (1.0e10 = none)
inline Array<double> volcon;   // contribution of the assignment to the volume
inline Array<Str<1>> intmod;   // integration-method letter
// Pointer: on the first entry of a peak the number of its entries, on the
// others the negative offset back to the first (rebuilt by pikpoi).
inline Array<int> inpk;
inline Array<bool> psel;       // selected
inline Array<int> istat;       // NMRView status (-1 = deleted peak)
inline Array<double> qabs;     // picking-quality values, set by the picker
inline Array<double> qrad;
inline Array<double> qcon;
inline Array<NvPeak> nvpeak;   // NMRView fields

// Peak lists and their chemical-shift lists.
inline Array<int> ndim;          // number of dimensions (at most 8)
inline Array2<int> iperm;        // (8, lists) dimension permutation
inline Array2<int> ipel;         // (8, lists) nucleus code of each dimension
inline Array2<double> tolpkl;    // (8, lists) chemical-shift tolerance
inline Array3<bool> aobs;        // (atoms, lists, 8) observability slots
inline Array2<double> acal;      // (atoms, lists) calibration factor
inline double calcon = 0.0;       // NOE calibration constant (atoms calibrate; function calconst)
inline Array2<int> iprot;        // (atoms, lists) shift-list entry (< 1 = none)
inline Array2<double> shift;     // (atoms, lists) chemical shift (999.0 = none)
inline Array2<double> dshift;    // (atoms, lists) spread of the shift
inline Array2<int> iprotr;       // (atoms, lists) reference shift-list entry
inline Array2<double> shiftr;    // (atoms, lists) reference shift (999.0 = none)
// Whether a shift value is given: 999.0 (no_shift) is the stored marker of
// none, and every test of a shift counts a value above 900 ppm in magnitude
// as none. A shift list entry with such a value is unassigned (held with a
// negative entry number) in every reader and writer.
inline bool shift_given(double value) { return !(value > 900.0 || value < -900.0); }
// An entry number of -999999 or below marks an atom without entry: a
// reader refuses an entry that it would hold there (an unassigned entry of
// number 999999 or more, a negative one from -999999 down).
inline constexpr int no_shift_entry = -999999;
// Whether entry number e (iprot) holds an entry: 0, which the NEF and
// NMR-STAR readers leave for the atoms they do not name, and
// no_shift_entry or below mark none.
inline bool shift_entry(int e) { return e != 0 && e > no_shift_entry; }
// Whether atom a (0 or below: none) has a shift in shift list l: an entry
// that holds a given value, not the 999.0 of an entry without a shift.
inline bool has_shift(int a, int l) { return a >= 1 && iprot(a, l) > 0 && shift_given(shift(a, l)); }
inline Array<Str<200>> pklnam;   // name of the peak list
inline Array<int> ipspec;        // spectrum type (< 1 = none)
inline Array<Str<200>> cslnam;   // name of the list's chemical-shift list
inline Array<Str<40>> specnam;   // spectrum-type text
inline Array2<Str<20>> sw;       // (8, lists) sweep width text (NMRView header)
inline Array2<Str<20>> sf;       // (8, lists) spectrometer frequency text
inline Array2<Str<20>> lab;      // (8, lists) dimension label
inline Array<NefSpectrum> nefspc; // NEF spectrum frame of the list

// A reference shift list was read (iprotr, shiftr hold it).
inline bool refcsl = false;
// Individual shift entries (several values per atom allowed): count,
// shift, spread and atom of each entry.
inline std::int32_t ncu = 0;
inline Array<double> cu;
inline Array<double> dcu;
inline Array<int> iacu;

// Picking range of the spectrum command, shape (2, 4): the lower (1, d) and
// upper (2, d) ppm limit of spectrum dimension d. Allocated and set by the
// command's pick action (the noise action with type local allocates it
// too), read by the pickers, freed by the full data reset.
inline Array2<double> ppm_range;

}  // namespace quarn::quarndata
