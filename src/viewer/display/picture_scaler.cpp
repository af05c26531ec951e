#include "viewer/display/picture_scaler.h"

#include <algorithm>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#define LINTEL_PICTURE_SCALER_X86 1
#include <immintrin.h>
#endif

namespace {

constexpr int kMaxSide = 16384;

// The colour rule's factors beyond whole ones, in 1/32768: red 1 + 0.13983 of V, green 0.39465
// of U and 0.58060 of V, blue 2 + 0.03211 of U.
constexpr int kRedV = 4582, kGreenU = 12932, kGreenV = 19025, kBlueU = 1052;

// Input samples and weight (in 1/`scale`) of output sample `i`: linear filtering between
// sample centres, clamped to the plane's first and last samples.
void tap(int i, int visible, double step, int scale, int* a, int* b, int* weight) {
  display_sample_pair((i + 0.5) * step - 0.5, visible, scale, a, b, weight);
}

// The plain code spells out what the vector instructions do, so that both give the same bytes:
// a 16-bit multiply keeping the rounded high half, and sums that stay within 16 bits.
inline int mulhrs(int x, int c) { return (x * c + 16384) >> 15; }
// Two rows mixed along (128 times their values) mixed across by `weight` in 1/256.
inline int mix_across(int a, int b, int weight) { return a + mulhrs(b - a, weight << 7); }
inline int luma32(int mixed) { return (mixed + 2) >> 2; }
inline int16_t chroma32(int mixed) { return static_cast<int16_t>(((mixed + 2) >> 2) - 4080); }
// What a colour sample adds to each channel, 32 times over, with the channel's rounding.
inline int red_term(int cv) { return cv + mulhrs(cv, kRedV) + 16; }
inline int green_term(int cu, int cv) { return 16 - mulhrs(cu, kGreenU) - mulhrs(cv, kGreenV); }
inline int blue_term(int cu) { return cu + cu + mulhrs(cu, kBlueU) + 16; }
inline uint8_t channel(int sum) {
  const int v = sum >> 5;
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline void convert_plain(int y, const int16_t* red, const int16_t* green, const int16_t* blue, int x, int red_at,
                          int blue_at, uint8_t* out) {
  out[red_at] = channel(y + red[x]);
  out[1] = channel(y + green[x]);
  out[blue_at] = channel(y + blue[x]);
  out[3] = 255;
}
inline void colour_terms_plain(int cu, int cv, int16_t* red, int16_t* green, int16_t* blue, int k) {
  red[2 * k] = red[2 * k + 1] = static_cast<int16_t>(red_term(cv));
  green[2 * k] = green[2 * k + 1] = static_cast<int16_t>(green_term(cu, cv));
  blue[2 * k] = blue[2 * k + 1] = static_cast<int16_t>(blue_term(cu));
}

using vector_e = picture_scaler_t::vector_e;

// The vector code's pair of samples for one output and their weights, which the 16-bit
// multiply-add takes as signed bytes (at most 127): a sample weighed 128 alone (weight 0 for
// the second) is taken twice, 64 each.
struct pair_t {
  uint8_t first, second, first_weight, second_weight;
};
pair_t pair_of(int first, int second, int weight) {
  if (weight == 0) return {static_cast<uint8_t>(first), static_cast<uint8_t>(first), 64, 64};
  return {static_cast<uint8_t>(first), static_cast<uint8_t>(second), static_cast<uint8_t>(128 - weight),
          static_cast<uint8_t>(weight)};
}

// Outputs of a block of the wide code, and the room past a row's outputs that the vector code
// may read and write in the buffers of mixed rows and colour terms (a part of a row drawn from
// any column reads its last block whole).
constexpr int kWideBlock = 32;
constexpr int kSlack = 32;

// Asks for the `bytes` bytes from `row` to be brought into the cache.
inline void fetch_row(const uint8_t* row, int bytes) {
  for (int i = 0; i < bytes; i += 64) __builtin_prefetch(row + i);
  __builtin_prefetch(row + bytes - 1);
}

#ifdef LINTEL_PICTURE_SCALER_X86
bool has_vectors() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// The 512-bit code needs the byte permutes across the register (VBMI) besides the 16-bit
// arithmetic (BW).
bool has_wide_vectors() {
  static const bool yes = has_vectors() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return yes;
}

#define LINTEL_VECTOR __attribute__((target("avx2")))
#define LINTEL_WIDE __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

LINTEL_VECTOR inline __m256i two_loads(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

LINTEL_VECTOR void scale_blocks(const picture_scaler_t::block_t* blocks, size_t count, const uint8_t* in,
                                uint16_t* out, const int* a, const int* b, const int* w) {
  for (size_t k = 0; k < count; ++k) {
    const picture_scaler_t::block_t& block = blocks[k];
    uint16_t* o = out + k * 16;
    if (!block.vector) {
      for (size_t i = k * 16; i < k * 16 + 16; ++i)
        o[i - k * 16] = static_cast<uint16_t>(in[a[i]] * (128 - w[i]) + in[b[i]] * w[i]);
      continue;
    }
    const __m256i first = two_loads(in + block.at[0], in + block.at[2]);
    const __m256i second = two_loads(in + block.at[1], in + block.at[3]);
    const __m256i pick0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.pick[0]));
    const __m256i pick1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.pick[1]));
    const __m256i weights = _mm256_load_si256(reinterpret_cast<const __m256i*>(block.weights));
    const __m256i pairs = _mm256_or_si256(_mm256_shuffle_epi8(first, pick0), _mm256_shuffle_epi8(second, pick1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_maddubs_epi16(pairs, weights));
  }
}

LINTEL_VECTOR inline __m256i mix_across16(const uint16_t* a, const uint16_t* b, __m256i weight) {
  const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return _mm256_add_epi16(ra, _mm256_mulhrs_epi16(_mm256_sub_epi16(rb, ra), weight));
}

LINTEL_VECTOR void mix_chroma_vector(const uint16_t* a, const uint16_t* b, int weight, int16_t* out, int width) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight << 7));
  const __m256i two = _mm256_set1_epi16(2), centre = _mm256_set1_epi16(4080);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i v = _mm256_srai_epi16(_mm256_add_epi16(mix_across16(a + x, b + x, w), two), 2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_sub_epi16(v, centre));
  }
  for (; x < width; ++x) out[x] = chroma32(mix_across(a[x], b[x], weight));
}

LINTEL_VECTOR inline __m256i term(const int16_t* t) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)); }

// Sixteen terms, each stored for two neighbouring pixels.
LINTEL_VECTOR inline void store_doubled(int16_t* out, __m256i terms) {
  const __m256i lo = _mm256_unpacklo_epi16(terms, terms), hi = _mm256_unpackhi_epi16(terms, terms);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
}

LINTEL_VECTOR void colour_terms_vector(const int16_t* u, const int16_t* v, int count, int16_t* red, int16_t* green,
                                       int16_t* blue) {
  const __m256i sixteen = _mm256_set1_epi16(16);
  const __m256i red_v = _mm256_set1_epi16(kRedV), green_u = _mm256_set1_epi16(kGreenU);
  const __m256i green_v = _mm256_set1_epi16(kGreenV), blue_u = _mm256_set1_epi16(kBlueU);
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m256i cu = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + k));
    const __m256i cv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + k));
    store_doubled(red + 2 * k, _mm256_add_epi16(_mm256_add_epi16(cv, _mm256_mulhrs_epi16(cv, red_v)), sixteen));
    store_doubled(green + 2 * k, _mm256_sub_epi16(_mm256_sub_epi16(sixteen, _mm256_mulhrs_epi16(cu, green_u)),
                                                  _mm256_mulhrs_epi16(cv, green_v)));
    store_doubled(blue + 2 * k, _mm256_add_epi16(
                                    _mm256_add_epi16(_mm256_add_epi16(cu, cu), _mm256_mulhrs_epi16(cu, blue_u)), sixteen));
  }
  for (; k < count; ++k) colour_terms_plain(u[k], v[k], red, green, blue, k);
}

// Sixteen pixels of a view row, as two registers of eight: bytes R, G, B, A, or B, G, R, A.
template <bool kBgra>
LINTEL_VECTOR inline void sixteen_pixels(const uint16_t* ya, const uint16_t* yb, __m256i weight, const int16_t* red,
                                         const int16_t* green, const int16_t* blue, __m256i* first, __m256i* second) {
  const __m256i y = _mm256_srai_epi16(_mm256_add_epi16(mix_across16(ya, yb, weight), _mm256_set1_epi16(2)), 2);
  const __m256i r = _mm256_srai_epi16(_mm256_add_epi16(y, term(red)), 5);
  const __m256i g = _mm256_srai_epi16(_mm256_add_epi16(y, term(green)), 5);
  const __m256i b = _mm256_srai_epi16(_mm256_add_epi16(y, term(blue)), 5);
  // The first and third bytes of each pixel, then the second and fourth; the packs work within
  // each half of the register.
  const __m256i rb = kBgra ? _mm256_packus_epi16(b, r) : _mm256_packus_epi16(r, b);
  const __m256i ga = _mm256_packus_epi16(g, _mm256_set1_epi16(255));
  const __m256i rg = _mm256_unpacklo_epi8(rb, ga), ba = _mm256_unpackhi_epi8(rb, ga);
  const __m256i p0 = _mm256_unpacklo_epi16(rg, ba), p1 = _mm256_unpackhi_epi16(rg, ba);
  *first = _mm256_permute2x128_si256(p0, p1, 0x20);
  *second = _mm256_permute2x128_si256(p0, p1, 0x31);
}

// A view row from rows mixed along (of the padded width) and the colour terms.
template <bool kBgra>
LINTEL_VECTOR void draw_row_vector(const uint16_t* ya, const uint16_t* yb, int weight, const int16_t* red,
                                   const int16_t* green, const int16_t* blue, uint8_t* out, int width) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(weight << 7));
  __m256i first, second;
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    sixteen_pixels<kBgra>(ya + x, yb + x, w, red + x, green + x, blue + x, &first, &second);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x + 32), second);
  }
  if (x < width) {
    // The last pixels of the row: stored through a mask, nothing past the row's end.
    sixteen_pixels<kBgra>(ya + x, yb + x, w, red + x, green + x, blue + x, &first, &second);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i left = _mm256_set1_epi32(width - x);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 4 * x), _mm256_cmpgt_epi32(left, lanes), first);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out + 4 * x + 32),
                           _mm256_cmpgt_epi32(_mm256_sub_epi32(left, _mm256_set1_epi32(8)), lanes), second);
  }
}

// Thirty-two outputs along a row per block, as scale_blocks does sixteen: the first `narrow`
// blocks take their pairs from the first 64 of their bytes, the first `whole` read their 128
// bytes whole.
// With kFetch, the bytes of the row `fetch` that each block would read there are asked into the
// cache as the block is mixed (a row to come, fetched a little at a time).
template <bool kFetch = false>
LINTEL_WIDE inline void scale_wide_blocks(const picture_scaler_t::wide_block_t* blocks, size_t narrow, size_t whole,
                                          size_t count, const uint8_t* in, uint16_t* out, const int* a, const int* b,
                                          const int* w, const uint8_t* fetch = nullptr) {
  for (size_t k = 0; k < narrow; ++k) {
    const picture_scaler_t::wide_block_t& block = blocks[k];
    if (kFetch) __builtin_prefetch(fetch + block.at);
    const __m512i bytes = _mm512_loadu_si512(in + block.at);
    const __m512i pairs = _mm512_permutex2var_epi8(bytes, _mm512_load_si512(block.pick), bytes);
    _mm512_storeu_si512(out + k * kWideBlock, _mm512_maddubs_epi16(pairs, _mm512_load_si512(block.weights)));
  }
  for (size_t k = narrow; k < whole; ++k) {
    const picture_scaler_t::wide_block_t& block = blocks[k];
    if (kFetch) {
      __builtin_prefetch(fetch + block.at);
      __builtin_prefetch(fetch + block.at + 64);
    }
    const uint8_t* from = in + block.at;
    const __m512i pairs = _mm512_permutex2var_epi8(_mm512_loadu_si512(from), _mm512_load_si512(block.pick),
                                                   _mm512_loadu_si512(from + 64));
    _mm512_storeu_si512(out + k * kWideBlock, _mm512_maddubs_epi16(pairs, _mm512_load_si512(block.weights)));
  }
  for (size_t k = whole; k < count; ++k) {
    const picture_scaler_t::wide_block_t& block = blocks[k];
    if (kFetch) {
      // Within the row only: its last block may reach past the row's end.
      __builtin_prefetch(fetch + block.at);
      if (block.loaded[1] != 0) __builtin_prefetch(fetch + block.at + 64);
    }
    uint16_t* o = out + k * kWideBlock;
    if (!block.vector) {
      for (size_t i = k * kWideBlock; i < (k + 1) * kWideBlock; ++i)
        o[i - k * kWideBlock] = static_cast<uint16_t>(in[a[i]] * (128 - w[i]) + in[b[i]] * w[i]);
      continue;
    }
    const uint8_t* from = in + block.at;
    __m512i low, high;
    if (block.loaded[1] == ~uint64_t{0}) {
      low = _mm512_loadu_si512(from);
      high = _mm512_loadu_si512(from + 64);
    } else {
      low = _mm512_maskz_loadu_epi8(block.loaded[0], from);
      high = _mm512_maskz_loadu_epi8(block.loaded[1], from + 64);
    }
    const __m512i pairs = _mm512_permutex2var_epi8(low, _mm512_load_si512(block.pick), high);
    _mm512_storeu_si512(o, _mm512_maddubs_epi16(pairs, _mm512_load_si512(block.weights)));
  }
}

// Where each byte of the pixels 0 to 15 (`first`) and 16 to 31 (`second`) of thirty_two_pixels
// lies in the two packed registers (below 64 the first, from 64 the second): in each 128-bit
// lane k the first register holds the first and third bytes of pixels 8k to 8k + 7, the second
// their second and fourth bytes.
struct interleave_t {
  alignas(64) uint8_t first[64];
  alignas(64) uint8_t second[64];
  constexpr interleave_t() : first(), second() {
    for (int p = 0; p < 32; ++p) {
      uint8_t* to = p < 16 ? first : second;
      const int at = 4 * (p % 16), lane = 16 * (p / 8), i = p % 8;
      to[at] = static_cast<uint8_t>(lane + i);
      to[at + 1] = static_cast<uint8_t>(64 + lane + i);
      to[at + 2] = static_cast<uint8_t>(lane + 8 + i);
      to[at + 3] = static_cast<uint8_t>(64 + lane + 8 + i);
    }
  }
};
constexpr interleave_t kInterleave;

// Thirty-two pixels of a view row, as two registers of sixteen, as sixteen_pixels does.
template <bool kBgra>
LINTEL_WIDE inline void thirty_two_pixels(const uint16_t* ya, const uint16_t* yb, __m512i weight, const int16_t* red,
                                          const int16_t* green, const int16_t* blue, __m512i* first, __m512i* second) {
  const __m512i ra = _mm512_loadu_si512(ya), rb_ = _mm512_loadu_si512(yb);
  const __m512i mixed = _mm512_add_epi16(ra, _mm512_mulhrs_epi16(_mm512_sub_epi16(rb_, ra), weight));
  const __m512i y = _mm512_srai_epi16(_mm512_add_epi16(mixed, _mm512_set1_epi16(2)), 2);
  const __m512i r = _mm512_srai_epi16(_mm512_add_epi16(y, _mm512_loadu_si512(red)), 5);
  const __m512i g = _mm512_srai_epi16(_mm512_add_epi16(y, _mm512_loadu_si512(green)), 5);
  const __m512i b = _mm512_srai_epi16(_mm512_add_epi16(y, _mm512_loadu_si512(blue)), 5);
  const __m512i rb = kBgra ? _mm512_packus_epi16(b, r) : _mm512_packus_epi16(r, b);
  const __m512i ga = _mm512_packus_epi16(g, _mm512_set1_epi16(255));
  *first = _mm512_permutex2var_epi8(rb, _mm512_load_si512(kInterleave.first), ga);
  *second = _mm512_permutex2var_epi8(rb, _mm512_load_si512(kInterleave.second), ga);
}

// The colour terms of a pair of view rows from the colour planes' rows mixed along (`ua`, `ub`
// of U, `va`, `vb` of V, of the padded width `count`, a multiple of 32), mixed across by
// `weight`: colour_terms_vector over what mix_chroma_vector gives, 32 colour samples a step.
LINTEL_WIDE inline void colour_terms_wide(const uint16_t* ua, const uint16_t* ub, const uint16_t* va, const uint16_t* vb,
                                   int weight, int count, int16_t* red, int16_t* green, int16_t* blue) {
  const __m512i w = _mm512_set1_epi16(static_cast<int16_t>(weight << 7));
  const __m512i two = _mm512_set1_epi16(2), centre = _mm512_set1_epi16(4080), sixteen = _mm512_set1_epi16(16);
  const __m512i red_v = _mm512_set1_epi16(kRedV), green_u = _mm512_set1_epi16(kGreenU);
  const __m512i green_v = _mm512_set1_epi16(kGreenV), blue_u = _mm512_set1_epi16(kBlueU);
  // Each term twice, for the two view columns of its colour sample.
  const __m512i low = _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high = _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15);
  auto doubled = [&](int16_t* out, __m512i terms) LINTEL_WIDE {
    const __m512i lo = _mm512_unpacklo_epi16(terms, terms), hi = _mm512_unpackhi_epi16(terms, terms);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi64(lo, low, hi));
    _mm512_storeu_si512(out + 32, _mm512_permutex2var_epi64(lo, high, hi));
  };
  auto mixed = [&](const uint16_t* a, const uint16_t* b) LINTEL_WIDE {
    const __m512i ra = _mm512_loadu_si512(a), rb = _mm512_loadu_si512(b);
    const __m512i m = _mm512_add_epi16(ra, _mm512_mulhrs_epi16(_mm512_sub_epi16(rb, ra), w));
    return _mm512_sub_epi16(_mm512_srai_epi16(_mm512_add_epi16(m, two), 2), centre);
  };
  for (int k = 0; k < count; k += 32) {
    const __m512i cu = mixed(ua + k, ub + k), cv = mixed(va + k, vb + k);
    doubled(red + 2 * k, _mm512_add_epi16(_mm512_add_epi16(cv, _mm512_mulhrs_epi16(cv, red_v)), sixteen));
    doubled(green + 2 * k, _mm512_sub_epi16(_mm512_sub_epi16(sixteen, _mm512_mulhrs_epi16(cu, green_u)),
                                            _mm512_mulhrs_epi16(cv, green_v)));
    doubled(blue + 2 * k,
            _mm512_add_epi16(_mm512_add_epi16(_mm512_add_epi16(cu, cu), _mm512_mulhrs_epi16(cu, blue_u)), sixteen));
  }
}

template <bool kBgra>
LINTEL_WIDE inline void draw_row_wide(const uint16_t* ya, const uint16_t* yb, int weight, const int16_t* red,
                               const int16_t* green, const int16_t* blue, uint8_t* out, int width) {
  const __m512i w = _mm512_set1_epi16(static_cast<int16_t>(weight << 7));
  __m512i first, second;
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    thirty_two_pixels<kBgra>(ya + x, yb + x, w, red + x, green + x, blue + x, &first, &second);
    _mm512_storeu_si512(out + 4 * x, first);
    _mm512_storeu_si512(out + 4 * x + 64, second);
  }
  if (x < width) {
    // The last pixels of the row: stored through a mask, nothing past the row's end.
    thirty_two_pixels<kBgra>(ya + x, yb + x, w, red + x, green + x, blue + x, &first, &second);
    const int left = width - x;
    const __mmask16 m0 = left >= 16 ? __mmask16(0xffff) : __mmask16((1u << left) - 1);
    const __mmask16 m1 = left > 16 ? __mmask16((1u << (left - 16)) - 1) : __mmask16(0);
    _mm512_mask_storeu_epi32(out + 4 * x, m0, first);
    _mm512_mask_storeu_epi32(out + 4 * x + 64, m1, second);
  }
}

// What the 512-bit code reads and writes for the view rows of a part, gathered so that one
// function draws them all, without a call for each row.
struct wide_pass_t {
  struct columns_t {
    const picture_scaler_t::wide_block_t* blocks;
    size_t narrow, whole, count;
    const int *a, *b, *weight;
  };
  struct cache_t {
    uint16_t* slot[2];
    int* row;  // the picture row in each slot
  };
  const uint8_t* plane[3];
  ptrdiff_t linesize[3];
  int luma_bytes, chroma_bytes;  // a row's visible samples
  columns_t luma, chroma;
  cache_t luma_cache, u_cache, v_cache;
  const int *luma_a, *luma_b, *luma_weight;
  const int *chroma_a, *chroma_b, *chroma_weight;
  int chroma_padded;
  int16_t *red, *green, *blue;
  int left, top, width, height;
  uint8_t* out;
  ptrdiff_t out_stride;
  int ahead;  // view rows whose picture rows are fetched ahead (0: none)
};

LINTEL_WIDE inline const uint16_t* mixed_row(const wide_pass_t::columns_t& c, const wide_pass_t::cache_t& cache,
                                             const uint8_t* plane, ptrdiff_t linesize, int index, int fetch = -1) {
  const int parity = index & 1;
  uint16_t* mixed = cache.slot[parity];
  if (cache.row[parity] != index) {
    const uint8_t* row = plane + index * linesize;
    if (fetch >= 0)
      scale_wide_blocks<true>(c.blocks, c.narrow, c.whole, c.count, row, mixed, c.a, c.b, c.weight,
                              plane + fetch * linesize);
    else
      scale_wide_blocks(c.blocks, c.narrow, c.whole, c.count, row, mixed, c.a, c.b, c.weight);
    cache.row[parity] = index;
  }
  return mixed;
}

// The view rows of a part, as draw_part's loop draws them with the 512-bit code, in one function.
template <bool kBgra>
LINTEL_WIDE void draw_rows_wide(const wide_pass_t& p) {
  int chroma_row = -1, luma_fetched = -1, chroma_fetched = -1;
  const int end = p.top + p.height;
  auto fetch = [&](int j) LINTEL_WIDE {
    for (int row : {p.luma_a[j], p.luma_b[j]})
      if (row > luma_fetched) {
        fetch_row(p.plane[0] + row * p.linesize[0], p.luma_bytes);
        luma_fetched = row;
      }
    for (int row : {p.chroma_a[j / 2], p.chroma_b[j / 2]})
      if (row > chroma_fetched) {
        fetch_row(p.plane[1] + row * p.linesize[1], p.chroma_bytes);
        fetch_row(p.plane[2] + row * p.linesize[2], p.chroma_bytes);
        chroma_fetched = row;
      }
  };
  for (int j = p.top; j < p.top + std::min(p.height, p.ahead); ++j) fetch(j);
  for (int j = p.top; j < end; ++j) {
    // The rows of the view row `ahead` rows on are fetched a block at a time as this one's rows
    // are mixed (rows that lie apart are each mixed for one view row alone), not all at once:
    // so many requests at a time would hold up the mixing.
    const int later = p.ahead > 0 && j + p.ahead < end ? j + p.ahead : -1;
    if (j / 2 != chroma_row) {
      chroma_row = j / 2;
      const int a = p.chroma_a[chroma_row], b = p.chroma_b[chroma_row];
      const int fa = later >= 0 ? p.chroma_a[later / 2] : -1, fb = later >= 0 ? p.chroma_b[later / 2] : -1;
      const uint16_t* ua = mixed_row(p.chroma, p.u_cache, p.plane[1], p.linesize[1], a, fa);
      const uint16_t* ub = mixed_row(p.chroma, p.u_cache, p.plane[1], p.linesize[1], b, fb);
      const uint16_t* va = mixed_row(p.chroma, p.v_cache, p.plane[2], p.linesize[2], a, fa);
      const uint16_t* vb = mixed_row(p.chroma, p.v_cache, p.plane[2], p.linesize[2], b, fb);
      colour_terms_wide(ua, ub, va, vb, p.chroma_weight[chroma_row], p.chroma_padded, p.red, p.green, p.blue);
    }
    const uint16_t* ya = mixed_row(p.luma, p.luma_cache, p.plane[0], p.linesize[0], p.luma_a[j],
                                   later >= 0 ? p.luma_a[later] : -1);
    const uint16_t* yb = mixed_row(p.luma, p.luma_cache, p.plane[0], p.linesize[0], p.luma_b[j],
                                   later >= 0 ? p.luma_b[later] : -1);
    draw_row_wide<kBgra>(ya + p.left, yb + p.left, p.luma_weight[j], p.red + p.left, p.green + p.left,
                         p.blue + p.left, p.out + (j - p.top) * p.out_stride, p.width);
  }
}
#else
bool has_vectors() { return false; }
bool has_wide_vectors() { return false; }
#endif

}  // namespace

bool picture_scaler_t::vectorised() { return has_vectors(); }

bool picture_scaler_t::runs(code_t code) {
  switch (code) {
    case code_t::plain:
      return true;
    case code_t::vector256:
      return has_vectors();
    case code_t::best:
      return has_vectors();
  }
  return false;
}

namespace {

vector_e vector_for(picture_scaler_t::code_t code) {
  if (code == picture_scaler_t::code_t::plain || !has_vectors()) return vector_e::none;
  if (code == picture_scaler_t::code_t::best && has_wide_vectors()) return vector_e::v512;
  return vector_e::v256;
}

}  // namespace

void picture_scaler_t::columns_t::configure(int in, int out, double step) {
  in_width = in;
  out_width = out;
  padded = (out + kWideBlock - 1) / kWideBlock * kWideBlock;
  a.resize(static_cast<size_t>(padded));
  b.resize(static_cast<size_t>(padded));
  weight.resize(static_cast<size_t>(padded));
  for (int i = 0; i < padded; ++i) tap(i, in, step, 128, &a[i], &b[i], &weight[i]);
  // Blocks of sixteen outputs, each four read from one 16-byte load that stays inside the row.
  blocks.assign(static_cast<size_t>(padded / 16), block_t{});
  for (size_t k = 0; k < blocks.size(); ++k) {
    block_t& block = blocks[k];
    block.vector = in >= 16;
    std::fill(&block.pick[0][0], &block.pick[0][0] + sizeof block.pick, uint8_t{0x80});
    for (int quarter = 0; quarter < 4; ++quarter) {
      const int first = static_cast<int>(k) * 16 + quarter * 4;
      const int at = std::max(std::min(a[first], in - 16), 0);
      block.at[quarter] = at;
      uint8_t* pick = block.pick[quarter & 1];
      for (int p = 0; p < 4; ++p) {
        const int i = first + p;
        // Byte of the output's pair: its register half, then its place among the half's eight.
        const int byte = (quarter >> 1) * 16 + 2 * ((quarter & 1) * 4 + p);
        const int from = a[i] - at, to = b[i] - at;
        if (from < 0 || to > 15) block.vector = 0;
        const pair_t pair = pair_of(from & 15, to & 15, weight[i]);
        pick[byte] = pair.first;
        pick[byte + 1] = pair.second;
        block.weights[byte] = pair.first_weight;
        block.weights[byte + 1] = pair.second_weight;
      }
    }
  }
  // Blocks of thirty-two outputs, each from the 128 bytes of the row from its first sample
  // (from 128 bytes before the row's end near it).
  wide_blocks.assign(static_cast<size_t>(padded / kWideBlock), wide_block_t{});
  for (size_t k = 0; k < wide_blocks.size(); ++k) {
    wide_block_t& block = wide_blocks[k];
    const int first = static_cast<int>(k) * kWideBlock;
    const int at = std::max(std::min(a[first], in - 128), 0);
    block.at = at;
    block.vector = 1;
    for (int half = 0; half < 2; ++half) {
      const int inside = std::clamp(in - at - 64 * half, 0, 64);
      block.loaded[half] = inside == 64 ? ~uint64_t{0} : (uint64_t{1} << inside) - 1;
    }
    for (int p = 0; p < kWideBlock; ++p) {
      const int i = first + p;
      const int from = a[i] - at, to = b[i] - at;
      if (from < 0 || to > 127) block.vector = 0;
      const pair_t pair = pair_of(from & 127, to & 127, weight[i]);
      block.pick[2 * p] = pair.first;
      block.pick[2 * p + 1] = pair.second;
      block.weights[2 * p] = pair.first_weight;
      block.weights[2 * p + 1] = pair.second_weight;
    }
  }
  whole_wide_blocks = 0;
  while (whole_wide_blocks < wide_blocks.size() && wide_blocks[whole_wide_blocks].vector &&
         wide_blocks[whole_wide_blocks].loaded[1] == ~uint64_t{0})
    ++whole_wide_blocks;
  // Where the view samples the row no more sparsely than every second sample, a block's pairs
  // mostly lie within its first 64 bytes.
  narrow_wide_blocks = 0;
  while (narrow_wide_blocks < whole_wide_blocks &&
         *std::max_element(std::begin(wide_blocks[narrow_wide_blocks].pick), std::end(wide_blocks[narrow_wide_blocks].pick)) < 64)
    ++narrow_wide_blocks;
}

void picture_scaler_t::columns_t::scale(const uint8_t* in, uint16_t* out, vector_e vector) const {
  int i = 0;
#ifdef LINTEL_PICTURE_SCALER_X86
  if (vector == vector_e::v512) {
    scale_wide_blocks(wide_blocks.data(), narrow_wide_blocks, whole_wide_blocks, wide_blocks.size(), in, out,
                      a.data(), b.data(), weight.data());
    i = padded;
  } else if (vector == vector_e::v256) {
    scale_blocks(blocks.data(), blocks.size(), in, out, a.data(), b.data(), weight.data());
    i = padded;
  }
#else
  (void)vector;
#endif
  for (; i < out_width; ++i) out[i] = static_cast<uint16_t>(in[a[i]] * (128 - weight[i]) + in[b[i]] * weight[i]);
}

void picture_scaler_t::rows_t::configure(int in, int out, double step) {
  in_count = in;
  out_count = out;
  a.resize(static_cast<size_t>(out));
  b.resize(static_cast<size_t>(out));
  weight.resize(static_cast<size_t>(out));
  for (int j = 0; j < out; ++j) tap(j, in, step, 256, &a[j], &b[j], &weight[j]);
}

const uint16_t* picture_scaler_t::row_cache_t::get(const columns_t& columns, const uint8_t* plane, int linesize,
                                                   int index, vector_e vector) {
  const int parity = index & 1;
  std::vector<uint16_t>& mixed = slot[parity];
  if (row[parity] != index) {
    columns.scale(plane + static_cast<ptrdiff_t>(index) * linesize, mixed.data(), vector);
    row[parity] = index;
  }
  return mixed.data();
}

int picture_scaler_t::configure(int picture_width, int picture_height, int view_width, int view_height) {
  for (int side : {picture_width, picture_height, view_width, view_height})
    if (side < 1 || side > kMaxSide) return -1;
  const int chroma_width = (picture_width + 1) / 2, chroma_height = (picture_height + 1) / 2;
  const double step_x = static_cast<double>(picture_width) / view_width;
  luma_.configure(picture_width, view_width, step_x);
  luma_rows_.configure(picture_height, view_height, static_cast<double>(picture_height) / view_height);
  // A colour sample stands for two view columns and rows: along a row it steps as far as the
  // picture's samples do for one view column; across rows the colour plane's rows span the
  // view's height.
  chroma_.configure(chroma_width, (view_width + 1) / 2, step_x);
  chroma_rows_.configure(chroma_height, (view_height + 1) / 2, 2.0 * chroma_height / view_height);
  for (row_cache_t* cache : {&luma_cache_, &u_cache_, &v_cache_}) {
    const columns_t& columns = cache == &luma_cache_ ? luma_ : chroma_;
    for (auto& slot : cache->slot) slot.assign(static_cast<size_t>(columns.padded + kSlack), 0);
  }
  // Padded as the vector code reads them: a view column x takes the terms at x, which twice
  // the colour plane's padded width covers.
  u_row_.assign(static_cast<size_t>(chroma_.padded), 0);
  v_row_.assign(static_cast<size_t>(chroma_.padded), 0);
  for (auto* terms : {&red_, &green_, &blue_}) terms->assign(static_cast<size_t>(chroma_.padded) * 2 + kSlack, 0);
  return 0;
}

void picture_scaler_t::draw_row(const uint16_t* ya, const uint16_t* yb, int weight, int left, int width, uint8_t* out,
                                display_pixel_format_e format, vector_e vector) const {
  const int16_t *red = red_.data() + left, *green = green_.data() + left, *blue = blue_.data() + left;
  ya += left;
  yb += left;
#ifdef LINTEL_PICTURE_SCALER_X86
  const bool bgra = format == DISPLAY_PIXELS_BGRA;
  if (vector == vector_e::v512) {
    if (bgra)
      draw_row_wide<true>(ya, yb, weight, red, green, blue, out, width);
    else
      draw_row_wide<false>(ya, yb, weight, red, green, blue, out, width);
    return;
  }
  if (vector == vector_e::v256) {
    if (bgra)
      draw_row_vector<true>(ya, yb, weight, red, green, blue, out, width);
    else
      draw_row_vector<false>(ya, yb, weight, red, green, blue, out, width);
    return;
  }
#else
  (void)vector;
#endif
  const int red_at = display_red_at(format), blue_at = display_blue_at(format);
  for (int x = 0; x < width; ++x)
    convert_plain(luma32(mix_across(ya[x], yb[x], weight)), red, green, blue, x, red_at, blue_at, out + 4 * x);
}

void picture_scaler_t::colour_row(const display_planes_t& planes, int k, vector_e vector) {
  const int a = chroma_rows_.a[static_cast<size_t>(k)], b = chroma_rows_.b[static_cast<size_t>(k)];
  const int weight = chroma_rows_.weight[static_cast<size_t>(k)];
#ifdef LINTEL_PICTURE_SCALER_X86
  if (vector == vector_e::v512) {
    const uint16_t* ua = u_cache_.get(chroma_, planes.data[1], planes.linesize[1], a, vector);
    const uint16_t* ub = u_cache_.get(chroma_, planes.data[1], planes.linesize[1], b, vector);
    const uint16_t* va = v_cache_.get(chroma_, planes.data[2], planes.linesize[2], a, vector);
    const uint16_t* vb = v_cache_.get(chroma_, planes.data[2], planes.linesize[2], b, vector);
    colour_terms_wide(ua, ub, va, vb, weight, chroma_.padded, red_.data(), green_.data(), blue_.data());
    return;
  }
#endif
  for (int plane = 1; plane < 3; ++plane) {
    row_cache_t& cache = plane == 1 ? u_cache_ : v_cache_;
    const uint16_t* ra = cache.get(chroma_, planes.data[plane], planes.linesize[plane], a, vector);
    const uint16_t* rb = cache.get(chroma_, planes.data[plane], planes.linesize[plane], b, vector);
    int16_t* mixed = plane == 1 ? u_row_.data() : v_row_.data();
#ifdef LINTEL_PICTURE_SCALER_X86
    if (vector != vector_e::none) {
      mix_chroma_vector(ra, rb, weight, mixed, chroma_.padded);
      continue;
    }
#endif
    for (int x = 0; x < chroma_.out_width; ++x) mixed[x] = chroma32(mix_across(ra[x], rb[x], weight));
  }
#ifdef LINTEL_PICTURE_SCALER_X86
  if (vector != vector_e::none) {
    colour_terms_vector(u_row_.data(), v_row_.data(), chroma_.padded, red_.data(), green_.data(), blue_.data());
    return;
  }
#endif
  for (int x = 0; x < chroma_.out_width; ++x)
    colour_terms_plain(u_row_[static_cast<size_t>(x)], v_row_[static_cast<size_t>(x)], red_.data(), green_.data(),
                       blue_.data(), x);
}

int picture_scaler_t::draw(const display_planes_t& planes, uint8_t* out, int out_stride, display_pixel_format_e format,
                           code_t code) {
  return draw_part(planes, 0, 0, luma_.out_width, luma_rows_.out_count, out, out_stride, format, code);
}

int picture_scaler_t::draw_part(const display_planes_t& planes, int left, int top, int width, int height, uint8_t* out,
                                int out_stride, display_pixel_format_e format, code_t code) {
  if (!display_pixel_format_known(format) || luma_.out_width == 0 || planes.width != luma_.in_width ||
      planes.height != luma_rows_.in_count || width < 1 || height < 1 || left < 0 || top < 0 ||
      left > luma_.out_width - width || top > luma_rows_.out_count - height || out_stride < width * 4 ||
      planes.linesize[0] < planes.width || planes.linesize[1] < chroma_.in_width ||
      planes.linesize[2] < chroma_.in_width)
    return -1;
  const vector_e vector = vector_for(code);
  for (row_cache_t* cache : {&luma_cache_, &u_cache_, &v_cache_}) cache->row[0] = cache->row[1] = -1;
  int chroma_row = -1;
  // Where a view row's picture rows lie apart (a picture more than twice the view's height),
  // each run of them is too short for the processor to foresee: the rows of the view row two
  // ahead are fetched into the cache while this one is drawn.
  const int ahead = luma_rows_.in_count > 2 * luma_rows_.out_count ? 2 : 0;
#ifdef LINTEL_PICTURE_SCALER_X86
  if (vector == vector_e::v512) {
    auto columns = [](const columns_t& c) {
      return wide_pass_t::columns_t{c.wide_blocks.data(), c.narrow_wide_blocks, c.whole_wide_blocks,
                                    c.wide_blocks.size(), c.a.data(), c.b.data(), c.weight.data()};
    };
    auto cache = [](row_cache_t& c) { return wide_pass_t::cache_t{{c.slot[0].data(), c.slot[1].data()}, c.row}; };
    const wide_pass_t pass{{planes.data[0], planes.data[1], planes.data[2]},
                           {planes.linesize[0], planes.linesize[1], planes.linesize[2]},
                           planes.width,
                           chroma_.in_width,
                           columns(luma_),
                           columns(chroma_),
                           cache(luma_cache_),
                           cache(u_cache_),
                           cache(v_cache_),
                           luma_rows_.a.data(),
                           luma_rows_.b.data(),
                           luma_rows_.weight.data(),
                           chroma_rows_.a.data(),
                           chroma_rows_.b.data(),
                           chroma_rows_.weight.data(),
                           chroma_.padded,
                           red_.data(),
                           green_.data(),
                           blue_.data(),
                           left,
                           top,
                           width,
                           height,
                           out,
                           out_stride,
                           ahead};
    if (format == DISPLAY_PIXELS_BGRA)
      draw_rows_wide<true>(pass);
    else
      draw_rows_wide<false>(pass);
    return 0;
  }
#endif
  int luma_fetched = -1, chroma_fetched = -1;
  auto fetch = [&](int j) {
    for (int row : {luma_rows_.a[static_cast<size_t>(j)], luma_rows_.b[static_cast<size_t>(j)]})
      if (row > luma_fetched) {
        fetch_row(planes.data[0] + static_cast<ptrdiff_t>(row) * planes.linesize[0], planes.width);
        luma_fetched = row;
      }
    const size_t k = static_cast<size_t>(j / 2);
    for (int row : {chroma_rows_.a[k], chroma_rows_.b[k]})
      if (row > chroma_fetched) {
        fetch_row(planes.data[1] + static_cast<ptrdiff_t>(row) * planes.linesize[1], chroma_.in_width);
        fetch_row(planes.data[2] + static_cast<ptrdiff_t>(row) * planes.linesize[2], chroma_.in_width);
        chroma_fetched = row;
      }
  };
  for (int j = top; j < top + std::min(height, ahead); ++j) fetch(j);
  for (int j = top; j < top + height; ++j) {
    if (ahead > 0 && j + ahead < top + height) fetch(j + ahead);
    if (j / 2 != chroma_row) {
      chroma_row = j / 2;
      colour_row(planes, chroma_row, vector);
    }
    const uint16_t* ya = luma_cache_.get(luma_, planes.data[0], planes.linesize[0], luma_rows_.a[static_cast<size_t>(j)], vector);
    const uint16_t* yb = luma_cache_.get(luma_, planes.data[0], planes.linesize[0], luma_rows_.b[static_cast<size_t>(j)], vector);
    draw_row(ya, yb, luma_rows_.weight[static_cast<size_t>(j)], left, width,
             out + static_cast<ptrdiff_t>(j - top) * out_stride, format, vector);
  }
  return 0;
}
