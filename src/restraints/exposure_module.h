// The solvent-exposure term of the target function (module sasa_module).
//
// Every residue except the first and the last that has a CB atom (QA for
// glycine) with coordinates is represented by that atom. Each
// representative counts its neighbours: 1 within 4.0 A, 0 from 11.4 A on,
// (cos((d - 4) pi/7.4) + 1)/2 between. A residue of a type with a positive
// hydrophobicity and a count below 6.0 adds (count - 6)^2 to the term. The
// pair list (pairs at most 12.4 A apart) is rebuilt at every evaluation.
//
// The representative list is made by the molecule build once the new
// molecule has coordinates (while weight_sasa is positive).
#pragma once

#include <array>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::sasa_module {

inline constexpr double mincontactdistance = 4.0;
inline constexpr double maxcontactdistance = 11.399999618530273;
inline constexpr double sasamin = 6.0;
inline constexpr double pairbound = maxcontactdistance + 1.0;

// Representatives 1..quarndata::ncbeta in residue order.
inline Array<int> cbeta;
inline Array<int> cbetares;
inline Array<double> cbetahydro;
inline Array<double> sasa;    // neighbour count of the last evaluation
inline Array<double> buried;  // penalty of the last evaluation
// Pair list of the last evaluation: positions (first below second) and
// distances.
inline Array2<int> pairlist;
inline Array<double> pairdist;
inline int npairlist = 0;
inline double ddiff = maxcontactdistance - mincontactdistance;

// The hydrophobicity table: reshydro[k] of residue type resname[k].
inline constexpr std::array<std::string_view, 23> resname = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS",
    "MET", "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL", "ADE", "CYT", "THY"};
inline constexpr std::array<double, 23> reshydro = {0.41, -0.41, -0.28, -0.55, 0.49,  -0.10, -0.31, 0.00,
                                                    -0.05, 0.99, 0.97,  -0.23, 0.74,  1.00,  -0.46, -0.05,
                                                    0.13,  0.97, 0.63,  0.76,  0.00,  0.00,  0.00};

// Hydrophobicity of a residue type (0 for a name not in the table).
double hydrophobicity(std::string_view residue);

void makecbetalist();
void makepairlist();
void updatepairdist();
// Unweighted term of the current structure.
double sasa_fcn();
// Adds wsasa times the derivative of the last sasa_fcn to g(1..ndfree).
void sasa_grad(Array<double>& g);

// Installs the term's hooks into the target function and the molecule
// build (done once when the unit is linked). Returns true.
bool install_hooks();

}  // namespace quarn::sasa_module
