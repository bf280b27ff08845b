#!/usr/bin/python3
"""UCSF spectrum files read and written with numpy, from the public layout:
a 180-byte main header (byte 10 dimensions, 11 components, 13 version), a
128-byte header per axis (nucleus name in bytes 0-5; big-endian int32 points
at 8 and tile size at 16; big-endian float32 MHz at 20, sweep width Hz at 24,
centre ppm at 28), then big-endian float32 data in tiles: the last axis's
tile index fastest, inside a tile the last axis fastest, edge tiles padded.

  ucsf_tools.py fixtures DIR   writes the small test spectra into DIR
  ucsf_tools.py noise DIR      writes the spectrum of the noise-level test
  ucsf_tools.py contour DIR    writes the spectrum of the contour-picking tests
  ucsf_tools.py dump FILE      prints the header and a few values
"""
import struct
import sys

import numpy as np

MAIN, AXIS = 180, 128


def read_header(path):
    """(header dict, data offset) of a UCSF file."""
    with open(path, "rb") as f:
        raw = f.read(MAIN)
        ndim = raw[10]
        h = {"ndim": ndim, "ncomp": raw[11], "version": raw[13], "axes": []}
        for _ in range(ndim):
            a = f.read(AXIS)
            npts, = struct.unpack(">i", a[8:12])
            tile, = struct.unpack(">i", a[16:20])
            mhz, sw, centre = struct.unpack(">fff", a[20:32])
            h["axes"].append({"nucleus": a[0:6].rstrip(b"\0 ").decode("ascii", "replace"), "points": npts,
                              "tile": tile, "mhz": mhz, "sw": sw, "centre": centre, "raw": a})
    return h, MAIN + AXIS * ndim


def untile(words, shape, tiles):
    """The array of the given shape from the tiled data words."""
    ntiles = [-(-n // t) for n, t in zip(shape, tiles)]
    padded = np.asarray(words).reshape(tuple(ntiles) + tuple(tiles))
    # axes: (T1..Tn, t1..tn) -> (T1, t1, T2, t2, ...)
    n = len(shape)
    order = [i for k in range(n) for i in (k, n + k)]
    full = padded.transpose(order).reshape([nt * t for nt, t in zip(ntiles, tiles)])
    return full[tuple(slice(0, s) for s in shape)]


def tile(data, tiles):
    """The tiled data words (padding 0.0) of an array."""
    shape = data.shape
    ntiles = [-(-n // t) for n, t in zip(shape, tiles)]
    full = np.zeros([nt * t for nt, t in zip(ntiles, tiles)], dtype=data.dtype)
    full[tuple(slice(0, s) for s in shape)] = data
    n = len(shape)
    split = full.reshape([x for k in range(n) for x in (ntiles[k], tiles[k])])
    order = [2 * k for k in range(n)] + [2 * k + 1 for k in range(n)]
    return split.transpose(order).reshape(-1)


def read_ucsf(path):
    """(header, float32 array indexed [i1-1, i2-1, ...]) of a UCSF file."""
    h, offset = read_header(path)
    shape = [a["points"] for a in h["axes"]]
    tiles = [a["tile"] for a in h["axes"]]
    count = int(np.prod([-(-n // t) * t for n, t in zip(shape, tiles)]))
    words = np.fromfile(path, dtype=">f4", count=count, offset=offset)
    if words.size != count:
        raise ValueError("%s: %d data words, %d expected" % (path, words.size, count))
    return h, untile(words, shape, tiles).astype(np.float32)


def data_bytes(path):
    """The data part of a UCSF file as bytes."""
    _, offset = read_header(path)
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read()


def write_ucsf(path, data, tiles, axes, ncomp=1, version=2, ident=b"UCSF NMR"):
    """Writes data (n-D float array) with the tile sizes and per axis
    (nucleus, MHz, sweep Hz, centre ppm)."""
    head = bytearray(MAIN)
    head[0:len(ident)] = ident
    head[10], head[11], head[13] = data.ndim, ncomp, version
    out = bytes(head)
    for n, t, (nuc, mhz, sw, centre) in zip(data.shape, tiles, axes):
        a = bytearray(AXIS)
        a[0:len(nuc)] = nuc.encode("ascii")
        a[8:12] = struct.pack(">i", n)
        a[16:20] = struct.pack(">i", t)
        a[20:32] = struct.pack(">fff", mhz, sw, centre)
        out += bytes(a)
    with open(path, "wb") as f:
        f.write(out + tile(np.asarray(data, dtype=">f4"), tiles).tobytes())


def fixtures(d):
    """The test spectra: a 2-D and a 3-D file with padded edge tiles on
    every axis, and files whose headers cannot be read."""
    i, j = np.meshgrid(np.arange(1, 21), np.arange(1, 15), indexing="ij")
    two = (100.0 * i + j).astype(np.float32)
    two[4, 9] = -2500.5
    write_ucsf(d + "/hn.ucsf", two, (8, 4), [("15N", 60.8, 1520.0, 118.0), ("1H", 600.0, 600.0, 8.2)])
    i, j, k = np.meshgrid(np.arange(1, 11), np.arange(1, 7), np.arange(1, 10), indexing="ij")
    three = (10000.0 * i + 100.0 * j + k).astype(np.float32) / 8.0
    write_ucsf(d + "/noe3.ucsf", three, (4, 4, 4),
               [("1H", 600.0, 6000.0, 4.7), ("15N", 60.8, 1216.0, 119.0), ("1H", 600.0, 1200.0, 8.5)],
               ncomp=1, version=2, ident=b"XXXX NMR")
    with open(d + "/hn.ucsf", "rb") as f:
        good = f.read()
    bad = {"short": good[:300], "dim5": good[:10] + b"\x05" + good[11:],
           "dim0": good[:10] + b"\x00" + good[11:],
           "tile0": good[:MAIN + 16] + struct.pack(">i", 0) + good[MAIN + 20:],
           "huge": good[:MAIN + 8] + struct.pack(">i", 2**31 - 1) + good[MAIN + 12:MAIN + AXIS + 8] +
           struct.pack(">i", 2**31 - 1) + good[MAIN + AXIS + 12:],
           "cut": good[:-4]}
    for name, raw in bad.items():
        with open("%s/%s.ucsf" % (d, name), "wb") as f:
            f.write(raw)


def noise_fixture(d):
    """A 64 x 64 spectrum whose absolute values are a permutation of
    1..4096 with random signs: its median absolute value is 2048.5."""
    rng = np.random.default_rng(4711)
    values = rng.permutation(np.arange(1, 4097)).astype(np.float32)
    values *= rng.choice(np.array([-1.0, 1.0], dtype=np.float32), size=4096)
    write_ucsf(d + "/perm64.ucsf", values.reshape(64, 64), (16, 16),
               [("15N", 60.8, 1216.0, 118.0), ("1H", 600.0, 1200.0, 8.2)])
    # 12 x 12 points: maxima on the first and last index of each axis, a
    # plateau of two equal points at (6, 6) and (6, 7), and a negative
    # maximum at (9, 3) between its neighbours 40 and 20.
    grid = np.ones((12, 12), dtype=np.float32)
    grid[0, 5] = grid[11, 8] = grid[4, 0] = grid[7, 11] = 100.0
    grid[5, 5] = grid[5, 6] = 50.0
    grid[8, 2], grid[7, 2], grid[9, 2] = -80.0, -40.0, -20.0
    write_ucsf(d + "/pick12.ucsf", grid, (5, 5), [("15N", 60.8, 1216.0, 118.0), ("1H", 600.0, 1200.0, 8.2)])


def contour_fixture(d):
    """A 48 x 48 15N-1H spectrum for contour picking: Gaussian peaks
    (sigma 1.5 points) on small seeded noise (sigma 1): four isolated
    positive peaks, one negative peak, a pair four points apart in 1H (low
    lines around both), and a peak on the first 1H point."""
    rng = np.random.default_rng(53)
    grid = rng.normal(0.0, 1.0, size=(48, 48))
    i, j = np.meshgrid(np.arange(1, 49), np.arange(1, 49), indexing="ij")
    peaks = [(1000.0, 10.0, 12.0), (800.0, 30.0, 10.0), (600.0, 12.3, 35.6), (900.0, 38.0, 37.0),
             (-700.0, 24.0, 24.0), (700.0, 40.0, 21.0), (500.0, 40.0, 25.0), (900.0, 20.0, 1.0)]
    for h, ci, cj in peaks:
        grid += h * np.exp(-0.5 * ((i - ci) ** 2 + (j - cj) ** 2) / 1.5 ** 2)
    write_ucsf(d + "/contour48.ucsf", np.round(grid).astype(np.float32), (16, 16),
               [("15N", 60.8, 1216.0, 118.0), ("1H", 600.0, 1200.0, 8.2)])


def main(argv):
    if len(argv) == 3 and argv[1] == "fixtures":
        fixtures(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "noise":
        noise_fixture(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "contour":
        contour_fixture(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "dump":
        h, data = read_ucsf(argv[2])
        print(h["ndim"], h["ncomp"], h["version"])
        for a in h["axes"]:
            print(a["nucleus"], a["points"], a["tile"], a["mhz"], a["sw"], a["centre"])
        print(data.ravel()[:8])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
