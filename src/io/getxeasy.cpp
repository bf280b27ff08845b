// Module getxeasy: decoding of XEASY spectrum data.
#include "io/getxeasy.h"

#include <vector>

#include "io/spectrum_tiles.h"
#include "io/xeasy_spectrum_writer.h"

namespace quarn::getxeasy {

namespace {

// Decoding constant K, the single-precision value of 1/721.
constexpr float kMantissaScale = 0.0013869626f;

// T(e) for the codes 0..255.
const std::array<float, 256>& table() {
  static const std::array<float, 256> t = [] {
    std::array<float, 256> v{};
    const std::array<float, 49>& r = powers();
    for (std::size_t e = 2; e <= 47; ++e) v[e] = r[e - 1];
    // The negative codes run backwards: 47 gives r^46, 48 gives -r^47 and 94 gives -r. Codes 0, 1
    // and 95 to 255 keep the 0 of the initialisation.
    for (std::size_t e = 48; e <= 94; ++e) v[e] = -r[95 - e];
    return v;
  }();
  return t;
}

}  // namespace

const std::array<float, 49>& powers() {
  static const std::array<float, 49> f = [] {
    std::array<float, 49> v{};
    v[0] = 1.0f;
    // Each power builds on the rounded one before it; std::pow could differ in the last bits from
    // what the encoder uses.
    for (std::size_t k = 1; k < v.size(); ++k) v[k] = v[k - 1] * 1.4142135f;
    return v;
  }();
  return f;
}

float decode16(int code) {
  const int m = (code >> 8) & 0xff;
  const int e = code & 0xff;
  // The mantissa factor runs from 615/721 = 0.853 to 870/721 = 1.207, a ratio of about r, so
  // neighbouring exponents join without a gap. Code 0x6A02 has m = 106 and e = 2: the factor is
  // about 1 and the value about 1.414.
  return table()[static_cast<std::size_t>(e)] * kMantissaScale * static_cast<float>(m + 615);
}

float decode8(int code) { return table()[static_cast<std::size_t>(code & 0xff)]; }

void freasy(const std::uint32_t* words, float* values, long count, int bits) {
  if (bits == 8) {
    for (long j = 0; j < count / 4; ++j) {
      const std::uint32_t w = words[j];
      // The shifts are 24, 16, 8 and 0; decode8 masks off the higher bytes that remain.
      for (int b = 0; b < 4; ++b) values[4 * j + b] = decode8(static_cast<int>(w >> (24 - 8 * b)));
    }
  } else {
    for (long j = 0; j < count / 2; ++j) {
      const std::uint32_t w = words[j];
      values[2 * j] = decode16(static_cast<int>(w >> 16));
      values[2 * j + 1] = decode16(static_cast<int>(w & 0xffffu));
    }
  }
}

bool loadvec(std::istream& in, std::uint32_t* words, long count, long record) {
  // An earlier read past the end leaves the stream failed, and seekg would then do nothing.
  in.clear();
  // Record 3 of 1024 words starts at byte 2 * 1024 * 4 = 8192.
  in.seekg(static_cast<std::streamoff>(record - 1) * count * 4);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(words), static_cast<std::streamsize>(count) * 4));
}

bool getvec(std::istream& in, std::uint32_t* words, long count, long record, bool swap) {
  if (!loadvec(in, words, count, record)) return false;
  if (swap) bytord(words, static_cast<int>(count));
  return true;
}

bool getsmx(std::istream& in, Array4<float>& grid, const std::array<long, 4>& n, const std::array<long, 4>& s,
            int bits, bool swap, bool add, float old_weight, float new_weight) {
  const spectrum_util::Tiling t = spectrum_util::tiling(4, n, s);
  const long volume = t.tile_words();
  // 4096 points of 16 bits take 2048 words, of 8 bits 1024.
  const long nwords = volume * bits / 32;
  std::vector<std::uint32_t> words(static_cast<std::size_t>(nwords));
  std::vector<float> values(static_cast<std::size_t>(volume), 0.0f);
  long record = 0;
  bool good = true;
  spectrum_util::walk_tiles(
      t, false,
      [&] {
        // Records are numbered in the order the tiles are walked, which must therefore match the
        // file.
        good = getvec(in, words.data(), nwords, ++record, swap);
        if (good) freasy(words.data(), values.data(), volume, bits);
        return good;
      },
      [&](const std::array<long, 4>& i, long w) {
        float& g = grid(i[0], i[1], i[2], i[3]);
        const float v = values[static_cast<std::size_t>(w)];
        // Without add the old grid value is never read, so the grid needs no initial values.
        g = add ? g * old_weight + v * new_weight : v;
      },
      [] { return true; });
  return good;
}

}  // namespace quarn::getxeasy
