#!/usr/bin/python3
"""Decodes an XEASY spectrum (.3D.param and 16-bit .3D.16) with numpy, from
the format's description alone, and compares it with the intensities the
writer was given.

usage: xeasy_decode.py NAME VALUES
  NAME    the spectrum's name without extension
  VALUES  the intensities as little-endian float32, dimension 1 fastest

Every value whose magnitude lies in [1.3, 1e7] must come back within 0.1 %,
and every value below 1.2 in magnitude as 0. Exit 77 without numpy.
"""
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)

name, values_file = sys.argv[1:3]
param = {}
with open(name + ".3D.param") as f:
    for line in f:
        label, value = line[:31], line[31:].strip()
        param[label.rstrip(" .")] = value
ndim = int(param["Number of dimensions"])
assert int(param["16 or 8 bit file type"]) == 16
# w_i is dimension ndim + 1 - i of the spectrum.
size = [int(param["Size of spectrum in w%d" % (ndim - d)]) for d in range(ndim)]
sub = [int(param["Submatrix size in w%d" % (ndim - d)]) for d in range(ndim)]
size += [1] * (4 - ndim)
sub += [1] * (4 - ndim)
nsub = int(np.prod(sub))
codes = np.fromfile(name + ".3D.16", dtype=">u2")  # mantissa byte first
counts = [-(-size[d] // sub[d]) for d in range(4)]
assert codes.size == nsub * int(np.prod(counts)), "record count"

m = (codes >> 8).astype(np.float64)
x = (codes & 0xFF).astype(np.int64)
e = np.zeros(codes.shape)
pos = (x >= 2) & (x <= 47)
neg = (x >= 48) & (x <= 94)
e[pos] = np.sqrt(2.0) ** (x[pos] - 1)
e[neg] = -np.sqrt(2.0) ** (95 - x[neg])
decoded = e * (m + 615.0) / 721.0

# Records: submatrix index of dimension 1 fastest; points inside a
# submatrix with dimension 1 fastest.
full = np.zeros([counts[d] * sub[d] for d in range(4)][::-1])
records = decoded.reshape(counts[3], counts[2], counts[1], counts[0], sub[3], sub[2], sub[1], sub[0])
for k4 in range(counts[3]):
    for k3 in range(counts[2]):
        for k2 in range(counts[1]):
            for k1 in range(counts[0]):
                full[k4 * sub[3]:(k4 + 1) * sub[3], k3 * sub[2]:(k3 + 1) * sub[2],
                     k2 * sub[1]:(k2 + 1) * sub[1], k1 * sub[0]:(k1 + 1) * sub[0]] = records[k4, k3, k2, k1]
got = full[:size[3], :size[2], :size[1], :size[0]].ravel()
want = np.fromfile(values_file, dtype="<f4").astype(np.float64)
assert want.size == got.size, "point count"
a = np.abs(want)
inside = (a >= 1.3) & (a <= 1e7)
rel = np.abs(got[inside] - want[inside]) / a[inside]
small = a < 1.2
print("points %d, checked %d, largest relative error %.2e" % (want.size, inside.sum(), rel.max()))
if rel.max() > 1e-3 or np.any(got[small] != 0.0) or np.any(np.sign(got[inside]) != np.sign(want[inside])):
    sys.exit(1)
