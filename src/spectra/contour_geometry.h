// Polygon measures of contour picking (module pikpeak): the edge test of
// the point-in-polygon decision, circumference, doubled signed area, vertex
// angles and turn products of one contour line, and the dent and roundness
// factors built from them.
//
// A closed contour repeats its first vertex as its last; point n is the
// closing copy of point 1.
#pragma once

#include <vector>

namespace quarn::pikpeak {

// One contour line in the contour plane.
struct Polygon {
  std::vector<double> x, y;
  int size() const { return static_cast<int>(x.size()); }
};

// Crossing test of a ray from P towards larger first coordinate with the
// edge A-B: -1 when the edge crosses it, 0 when P lies on the edge, 1
// otherwise. May exchange A and B so that A is the lower end.
int local_max_in_poly(double px, double py, double& ax, double& ay, double& bx, double& by);
// The product of the edge tests, starting from -1: 1 inside, -1 outside,
// 0 on the line.
int inside_product(const Polygon& p, double px, double py);

// Length of the line (single-precision sum); 0 for fewer than 2 points.
float get_circumference(const Polygon& p);
// Twice the signed area (positive counter-clockwise); 0 for fewer than 2.
float get_area(const Polygon& p);
// angles[j - 1] = angle in degrees at vertex j, j = 1..n-1.
void get_scalarproduct(const Polygon& p, std::vector<double>& angles);
// turns[j - 1] = cross product of the outgoing with the incoming edge at
// vertex j, j = 1..n-1; adds turns/(n - 1) to mean.
void check_convexity(const Polygon& p, std::vector<double>& turns, double& mean);

// Dent factor of a line from its turns and angles: 1 when all turns have
// one sign (or the signs are balanced), else the product of
// ((angle - 90)/90)^2 over the vertices of the minority sign. A dent
// sharper than 90 degrees gives 0 unless relaxed. A vertex of 180 degrees
// counts in neither sign.
double dent_factor(const std::vector<double>& turns, const std::vector<double>& angles, bool relaxed);
// Roundness exp(-750 (|A|/2/C^2 - 0.08)^2) from the doubled area A and the
// circumference C: near 1 for a circle.
double roundness(float area, float circumference);

}  // namespace quarn::pikpeak
