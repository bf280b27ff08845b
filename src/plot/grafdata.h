// Plot state: the open PostScript output, the plot area and its user
// coordinates, the drawing settings, the data block of the last plot file
// and the results of the last fit. Read by the functions of the command
// language (frame edges, the last fit) and by the command loop.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::grafdata {

inline bool closed = false;  // no output plot file is open (ginit sets it)
inline int npage = 0;        // pages begun in the open file
inline bool port = false;    // portrait (true) or landscape orientation
inline double xpaper = 0.0, ypaper = 0.0;  // paper width and height in points

inline double xd0 = 0.0, yd0 = 0.0, xd1 = 0.0, yd1 = 0.0;  // page corners of the plot area
inline double xu0 = 0.0, yu0 = 0.0, xu1 = 0.0, yu1 = 0.0;  // user coordinates there
inline bool autox = false, autoy = false;  // autoscale x, y to each data block

inline double width = 0.0;  // line width in points
inline Str<64> dash;        // dash pattern, blank for solid lines
inline int ifill = 0;       // fill mode of closed shapes, 0 = not filled
inline bool border = false; // closed shapes get their outline drawn
inline Str<64> rgb;         // colour in force, as written before "setrgbcolor"

inline bool clip = false;  // a clip rectangle is in force
inline double xclip0 = 0.0, yclip0 = 0.0, xclip1 = 0.0, yclip1 = 0.0;  // last clip rectangle

inline double tsize = 0.0;  // text size in points
inline double sizem = 0.0;  // half the mark size in points
inline Str<64> font;        // requested font family
inline bool bold = false, ital = false;
inline bool rotate = false;  // text turned by 90 degrees
inline int ihalin = 0, ivalin = 0;  // alignment: 0 left/bottom, 1 centre/middle, 2 right/top

inline Str<64> cfont;  // PostScript font last selected on this page, blank when none
inline bool cbold = false, cital = false;
inline double csize = 0.0;
inline constexpr int maxfonts = 20;
inline Array<Str<64>> fonts(1, maxfonts);  // fonts used in the file, in order of first use
inline int nfonts = 0;

inline int iugrf = 0;     // an input plot file is open for the reader (non-zero)
inline bool list = false; // list mode: drawing subcommands take expressions over the data
inline int ndat = 0;      // rows of the data block
inline int ncrv = 0;      // number of y columns
inline Array2<double> ydat;  // (ndat, ncrv + 1): column 1 x, columns 2.. y1..yncrv

inline Array<double> afit;   // parameters of the last fit 1..mfit
inline Array<double> dafit;  // their standard errors
inline int mfit = 0;         // number of parameters of the last fit
inline double chisq = 0.0;   // chi-square of the last fit
inline double prob = 0.0;    // goodness-of-fit probability of the last fit

}  // namespace quarn::grafdata
