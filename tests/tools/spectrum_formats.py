#!/usr/bin/python3
"""Bruker, AZARA and XEASY spectrum files read and written with numpy, from
the public layouts alone (independent of quarn's readers and writers):

- Bruker processed data: parameter files "procs", "proc2s", ... (one per
  axis, procs the last; JCAMP-DX "##$KEY= value" lines) and a data file of
  int32 words in submatrices of XDIM points per axis, the submatrix index
  and the point inside a submatrix both running last axis fastest, no
  padding; ##$BYTORDP= 1 means big-endian words.
- AZARA: "stem.spc.par" (ndim, then per "dim d": npts, block, sw, sf,
  refppm, refpt, nuc) and "stem.spc" of float32 blocks, the block index and
  the point inside a block running first axis fastest, edge blocks padded.
- XEASY: "stem.3D.param" (fixed columns, value from column 32; w_i is axis
  ndim + 1 - i) and "stem.3D.16" of 16-bit codes (mantissa byte, exponent
  byte) or "stem.3D.8" of 8-bit exponent codes, in submatrix records, the
  record index and the point inside a record running first axis fastest.
  Code values: E(x) (m + 615) / 721 with E(x) = sqrt(2)^(x-1) for x = 2..47,
  -sqrt(2)^(95-x) for x = 48..94, 0 otherwise; the encoder takes k nearest
  to log_sqrt2 |a| (|a| at least 1.1), the mantissa nearest to
  |a| 721 / sqrt(2)^k - 615.

Arrays are indexed [i1-1, i2-1, ...] (axis 1 first).

  spectrum_formats.py fixtures DIR   writes the small end-to-end fixtures
"""
import os
import sys

import numpy as np

R = np.float32(1.4142135)


def powers():
    """sqrt(2)^k, k = 0..48, float32 by repeated multiplication."""
    f = [np.float32(1.0)]
    for _ in range(48):
        f.append(np.float32(f[-1] * R))
    return f


def blocks_to_array(words, shape, tiles, last_fastest):
    """The array of the given shape from tiled words (edge tiles whole)."""
    n = len(shape)
    order = list(range(n)) if last_fastest else list(range(n))[::-1]
    ntiles = [-(-s // t) for s, t in zip(shape, tiles)]
    # file layout: tile indices slowest..fastest, then offsets slowest..fastest
    dims = [ntiles[a] for a in order] + [tiles[a] for a in order]
    split = np.asarray(words).reshape(dims)
    # bring to (T_1, t_1, T_2, t_2, ...) in axis order
    pos = {}
    for j, a in enumerate(order):
        pos[("T", a)] = j
        pos[("t", a)] = n + j
    perm = [pos[(kind, a)] for a in range(n) for kind in ("T", "t")]
    full = split.transpose(perm).reshape([nt * t for nt, t in zip(ntiles, tiles)])
    return full[tuple(slice(0, s) for s in shape)]


def array_to_blocks(data, tiles, last_fastest, pad=0):
    """Tiled words of an array (edge tiles padded with pad)."""
    shape = data.shape
    n = len(shape)
    ntiles = [-(-s // t) for s, t in zip(shape, tiles)]
    full = np.full([nt * t for nt, t in zip(ntiles, tiles)], pad, dtype=data.dtype)
    full[tuple(slice(0, s) for s in shape)] = data
    split = full.reshape([x for k in range(n) for x in (ntiles[k], tiles[k])])
    order = list(range(n)) if last_fastest else list(range(n))[::-1]
    perm = [2 * a for a in order] + [2 * a + 1 for a in order]
    return split.transpose(perm).reshape(-1)


# ---------------------------------------------------------------- Bruker
def read_procs(path):
    """Dict of the ##$ keys of a parameter file (values as text)."""
    keys = {}
    with open(path) as f:
        for line in f:
            if line.startswith("##$") and "=" in line:
                k, v = line[3:].split("=", 1)
                keys[k.strip()] = v.strip()
    return keys


def read_bruker(directory, data_name):
    """(list of procs dicts in axis order, int32 array) of a Bruker data set."""
    files = []
    for name in ("procs", "proc2s", "proc3s", "proc4s"):
        p = os.path.join(directory, name)
        if not os.path.isfile(p):
            break
        files.append(read_procs(p))
    axes = files[::-1]  # procs is the last axis
    shape = [int(a["SI"]) for a in axes]
    tiles = [int(a["XDIM"]) for a in axes]
    big = axes[-1].get("BYTORDP", "0") == "1"
    words = np.fromfile(os.path.join(directory, data_name), dtype=">i4" if big else "<i4")
    assert words.size == int(np.prod(shape)), "data size"
    return axes, blocks_to_array(words, shape, tiles, True)


def write_procs(path, axis, a, si, xdim, big=False, axname=True):
    """One parameter file of axis number axis (1-based): a has sf, sw, offset, nuc."""
    with open(path, "w") as f:
        f.write("##TITLE= Parameter file\n##JCAMPDX= 5.0\n")
        f.write("##$AXNAME= <%s>\n" % ("F%d" % axis if axname else ""))
        f.write("##$AXNUC= <%s>\n##$BYTORDP= %d\n##$OFFSET= %s\n##$SF= %s\n##$SI= %d\n##$SW_p= %s\n"
                "##$XDIM= %d\n##END=" % (a["nuc"], 1 if big else 0, short(a["offset"]), short(a["sf"]), si,
                                         short(a["sw"]), xdim))


def write_bruker(directory, data_name, data, xdims, axes, big=False, axname=True):
    os.makedirs(directory, exist_ok=True)
    n = data.ndim
    for m in range(1, n + 1):
        d = n - m  # procs (m = 1) holds the last axis
        name = "procs" if m == 1 else "proc%ds" % m
        write_procs(os.path.join(directory, name), d + 1, axes[d], data.shape[d], xdims[d], big, axname)
    array_to_blocks(data.astype(">i4" if big else "<i4"), xdims, True).tofile(os.path.join(directory, data_name))


# ---------------------------------------------------------------- AZARA
def short(x):
    """The shortest text of a value as float32."""
    return np.format_float_positional(np.float32(x), trim="-")


def write_azara(stem, data, blocks, axes):
    """axes: per axis dict sf, sw, refppm, refpt, nuc."""
    with open(stem + ".spc.par", "w") as f:
        f.write("format native\nndim %d\nfile %s.spc\n" % (data.ndim, os.path.basename(stem)))
        for d, a in enumerate(axes):
            f.write("dim %d\nnpts %d\nblock %d\nsw %s\nsf %s\nrefppm %s\nrefpt %s\nnuc %s\n" %
                    (d + 1, data.shape[d], blocks[d], short(a["sw"]), short(a["sf"]), short(a["refppm"]),
                     short(a["refpt"]), a["nuc"]))
    array_to_blocks(data.astype("<f4"), blocks, False, pad=np.float32(-1.0)).tofile(stem + ".spc")


# ---------------------------------------------------------------- XEASY
def encode16(values):
    """16-bit codes (mantissa * 256 + exponent code) of float32 values."""
    f = powers()
    codes = np.empty(values.size, dtype=np.uint16)
    for n, a in enumerate(np.asarray(values, dtype=np.float32).ravel()):
        b = max(abs(float(a)), 1.1)
        k = min(int(np.log(b) * 2.88539), 47)
        if float(f[k + 1]) - b < b - float(f[k]):
            k += 1
        if k == 0:
            codes[n] = 1
            continue
        m = int(np.floor(b * 721.0 / float(f[k]) - 615.0 + 0.5))
        m = min(max(m, 0), 255)
        x = min(k + 1, 47) if np.trunc(a) >= 0 else 95 - min(k, 47)
        codes[n] = m * 256 + x
    return codes


def encode8(values):
    f = powers()
    codes = np.empty(values.size, dtype=np.uint8)
    for n, a in enumerate(np.asarray(values, dtype=np.float32).ravel()):
        b = max(abs(float(a)), 1.1)
        k = min(int(np.log(b) * 2.88539), 47)
        if b - float(f[k]) >= float(f[k + 1]) - b:
            k += 1
        codes[n] = 1 if k == 0 else (min(k + 1, 47) if np.trunc(a) >= 0 else 95 - min(k, 47))
    return codes


def exponent_table():
    f = powers()
    t = np.zeros(256, dtype=np.float32)
    for x in range(2, 48):
        t[x] = f[x - 1]
    for x in range(48, 95):
        t[x] = -f[95 - x]
    return t


def decode16(codes):
    codes = np.asarray(codes, dtype=np.uint16)
    t = exponent_table()
    return (t[codes & 0xFF] * np.float32(0.0013869626) * ((codes >> 8).astype(np.float32) + np.float32(615)))\
        .astype(np.float32)


def decode8(codes):
    return exponent_table()[np.asarray(codes, dtype=np.uint8)]


def write_xeasy(stem, data, subs, axes, bits=16):
    """axes: per axis dict sf, sweep (ppm), max (ppm), ident. Returns the
    codes as an array of data's shape."""
    ndim = data.ndim
    codes = (encode16 if bits == 16 else encode8)(data.ravel(order="C")).reshape(data.shape)
    with open(stem + ".3D.param", "w") as f:
        f.write("Version ....................... %10d\n" % 1)
        f.write("Number of dimensions .......... %10d\n" % ndim)
        f.write("16 or 8 bit file type ......... %10d\n" % bits)
        for key, fmt in (("Spectrometer frequency in w", "%10.4f"), ("Spectral sweep width in w", "%10.4f"),
                         ("Maximum chemical shift in w", "%10.4f"), ("Size of spectrum in w", "%10d"),
                         ("Submatrix size in w", "%10d"), ("Identifier for dimension w", "%-10s")):
            for i in range(1, ndim + 1):
                d = ndim - i  # w_i is axis ndim + 1 - i
                head = (key + "%d" % i).ljust(31, ".")[:30] + " "
                value = {"Spectrometer frequency in w": lambda: axes[d]["sf"],
                         "Spectral sweep width in w": lambda: axes[d]["sweep"],
                         "Maximum chemical shift in w": lambda: axes[d]["max"],
                         "Size of spectrum in w": lambda: data.shape[d],
                         "Submatrix size in w": lambda: subs[d],
                         "Identifier for dimension w": lambda: axes[d]["ident"]}[key]()
                f.write(head + fmt % value + "\n")
    words = array_to_blocks(codes, subs, False, pad=1)
    if bits == 16:
        words.astype(">u2").tofile(stem + ".3D.16")  # mantissa byte first
    else:
        words.astype("u1").tofile(stem + ".3D.8")
    return codes


# ---------------------------------------------------------------- fixtures
def synthetic():
    """A 20 x 30 HSQC-like spectrum (15N x 1H) of three Gaussian peaks and
    small whole-number ripples, with its axes (sf, sw, top ppm, nucleus)."""
    i = np.arange(20)[:, None]
    j = np.arange(30)[None, :]
    v = 7.0 * ((3 * i + 5 * j) % 11 - 5)
    for (pi, pj, h) in ((5, 8, 90000.0), (12, 20, -50000.0), (16, 4, 30000.0)):
        v = v + h * np.exp(-((i - pi) ** 2 / 2.0 + (j - pj) ** 2 / 3.0))
    axes = [{"sf": 60.8, "sw": 1520.0, "top": 130.5, "nuc": "15N"},
            {"sf": 600.13, "sw": 900.0, "top": 8.95, "nuc": "1H"}]
    return np.trunc(v).astype(np.float32), axes


def fixtures(out):
    """Small end-to-end fixtures: the synthetic spectrum as Bruker (10 x 10
    submatrices; also with unnamed axes and big-endian words), AZARA
    (blocks 8 x 7, padded edges) and XEASY (submatrices 6 x 4, uneven edges;
    16-bit and 8-bit)."""
    v, ax = synthetic()
    os.makedirs(out, exist_ok=True)
    br = [{"sf": a["sf"], "sw": a["sw"], "offset": a["top"], "nuc": a["nuc"]} for a in ax]
    write_bruker(os.path.join(out, "hsqc"), "2rr", v, [10, 10], br)
    write_bruker(os.path.join(out, "unnamed"), "2rr", v, [10, 10], br, big=True, axname=False)
    az = [{"sf": a["sf"], "sw": a["sw"], "refppm": a["top"], "refpt": 1, "nuc": a["nuc"]} for a in ax]
    write_azara(os.path.join(out, "hsqc"), v, [8, 7], az)
    xe = [{"sf": a["sf"], "sweep": np.float32(a["sw"]) / np.float32(a["sf"]), "max": a["top"], "ident": a["nuc"]}
          for a in ax]
    write_xeasy(os.path.join(out, "hsqc"), v, [6, 4], xe, 16)
    write_xeasy(os.path.join(out, "hsqc8"), v, [4, 4], xe, 8)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    else:
        print(__doc__)
        sys.exit(2)
