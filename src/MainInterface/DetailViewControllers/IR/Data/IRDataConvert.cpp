#include "MainInterface/DetailViewControllers/IR/Data/IRDataConvert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

// Durations are in abstract units and alternate mark (even ordinal) and space (odd ordinal).
// Packed form: one byte 0..127, or two bytes (first | 0x80, low) holding 15 bits. Raw records of
// the second learning scheme also use three bytes (first 0xF0..0xFF, 20 bits).
//
// Every read and write below goes through the bounded helpers of this file: a working array is
// 110 places, a read past its end sees zeros (or ends the walk), a write past its end is dropped.

namespace lintel::ir {
namespace {

constexpr int kPlaces = static_cast<int>(kIRLearnedBytes);  // 110
constexpr int kFirstDuration = 5;
using Places = std::array<std::uint8_t, kIRLearnedBytes>;

// The alternating reference bit.
bool g_toggle = false;

struct Duration {
  std::uint32_t value = 0;
  int size = 0;  // bytes it takes in the array (a two-byte form at the last place still counts 2)
};

std::uint8_t at(const Places& a, int p) { return p >= 0 && p < kPlaces ? a[static_cast<std::size_t>(p)] : 0; }

void put(Places& a, int p, std::uint8_t v) {
  if (p >= 0 && p < kPlaces) a[static_cast<std::size_t>(p)] = v;
}

// A packed duration (one or two bytes) at place p; missing bytes read as 0.
Duration readPacked(const Places& a, int p) {
  std::uint8_t b0 = at(a, p);
  if (b0 < 0x80) return {b0, 1};
  return {static_cast<std::uint32_t>((b0 & 0x7F) << 8 | at(a, p + 1)), 2};
}

int packedSize(std::uint32_t v) {
  v &= 0x7FFF;
  return ((v >> 8) != 0 || (v & 0xFF) >= 0x80) ? 2 : 1;
}

// Writes v in packed form at p (values above 32767 keep their low 15 bits); returns its size.
int writePacked(Places& a, int p, std::uint32_t v) {
  v &= 0x7FFF;
  if (packedSize(v) == 2) {
    put(a, p, static_cast<std::uint8_t>((v >> 8) | 0x80));
    put(a, p + 1, static_cast<std::uint8_t>(v & 0xFF));
    return 2;
  }
  put(a, p, static_cast<std::uint8_t>(v));
  return 1;
}

std::uint32_t absDiff(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// ---------------------------------------------------------------------------------------------
// Decoding

// Adds `delta` (positive or negative) to the low byte of a two-byte form at p, carrying into
// the high part within 15 bits, as the decoders' edge adjustments do.
void adjustTwoByte(Places& a, int p, int delta) {
  int high = at(a, p) & 0x7F;
  int low = at(a, p + 1) + delta;
  if (low > 255) {
    low -= 256;
    high = std::min(high + 1, 0x7F);
    if (high == 0x7F && at(a, p) == 0xFF) low = 255;  // saturate instead of leaving the form
  } else if (low < 0) {
    if (high == 0) {
      low = 0;  // nothing to borrow from: stays 0 rather than wrapping to the longest value
    } else {
      low += 256;
      high -= 1;
    }
  }
  put(a, p, static_cast<std::uint8_t>(0x80 | high));
  put(a, p + 1, static_cast<std::uint8_t>(low));
}

// Behind the decoded durations the array still holds raw bytes (the raw form is often longer,
// and durations beyond the raw count were never converted). Read as durations they would give
// the repeat analysis and the layout match values that are not there: they are cleared.
void clearTail(Places& w, int from) {
  if (from < kPlaces) std::fill(w.begin() + from, w.end(), 0);
}

// Scheme A (flag bit 7 set): marks shorten by 7, spaces lengthen by 3.
void decodeSchemeA(Places& w) {
  const Places raw = w;
  const int count = raw[2];
  int rp = kFirstDuration, wp = kFirstDuration, converted = 0;
  for (int ord = 0; rp < kPlaces; ++ord) {
    Duration d = readPacked(raw, rp);
    rp += d.size;
    std::uint32_t c = (ord % 2 == 0) ? (d.value > 7 ? d.value - 7 : 2) : d.value + 3;
    wp += writePacked(w, wp, c);
    ++converted;
    if (ord >= count - 1) break;
  }
  clearTail(w, wp);
  // The first duration: +2, or +3 on the low byte of a two-byte form.
  if (w[5] < 0x80) {
    w[5] = w[5] <= 125 ? static_cast<std::uint8_t>(w[5] + 2) : 127;
  } else {
    adjustTwoByte(w, 5, 3);
  }
  // The second duration: -1 on the low byte of a two-byte form; 0 and 1 become 2.
  if (converted < 2) return;
  int p2 = w[5] >= 0x80 ? 7 : 6;
  if (w[static_cast<std::size_t>(p2)] >= 0x80) {
    adjustTwoByte(w, p2, -1);
  } else if (w[static_cast<std::size_t>(p2)] < 2) {
    w[static_cast<std::size_t>(p2)] = 2;
  }
}

// Scheme A glitch merge: a space of at most 4 units is no real gap; it and the marks on both
// sides become one mark. The array closes up behind the merged mark (zeros fill the end) and
// the duration count in place 2 drops by two per merge.
void mergeGlitches(Places& w) {
  int count = w[2];
  int p = kFirstDuration, ord = 0;
  int markPlace = -1;
  std::uint32_t markValue = 0;
  while (ord < count && p < kPlaces) {
    Duration d = readPacked(w, p);
    if (ord % 2 == 1 && d.value <= 4 && markPlace >= 0 && ord + 1 < count && p + d.size < kPlaces) {
      int nextPlace = p + d.size;
      Duration next = readPacked(w, nextPlace);
      int oldEnd = std::min(nextPlace + next.size, kPlaces);
      std::uint32_t merged = std::min<std::uint32_t>(markValue + d.value + next.value, 0x7FFF);
      int newSize = writePacked(w, markPlace, merged);
      int newEnd = markPlace + newSize;
      int freed = oldEnd - newEnd;  // at least 1: three durations became one of at most 2 bytes
      std::memmove(w.data() + newEnd, w.data() + oldEnd, static_cast<std::size_t>(kPlaces - oldEnd));
      std::memset(w.data() + kPlaces - freed, 0, static_cast<std::size_t>(freed));
      count -= 2;
      w[2] = static_cast<std::uint8_t>(w[2] - 2);
      markValue = merged;
      p = newEnd;
      continue;  // `ord` stays odd: the next duration is the space after the merged mark
    }
    if (ord % 2 == 0) {
      markPlace = p;
      markValue = d.value;
    }
    p += d.size;
    ++ord;
  }
}

// Scheme B (flag bit 7 clear): raw values are periods in 1/16 units; a space is the period
// minus its mark. Fails when a mark is longer than 128 units.
bool decodeSchemeB(Places& w) {
  const Places raw = w;
  const int count = raw[2];
  int rp = kFirstDuration, wp = kFirstDuration, converted = 0;
  std::uint32_t mark = 0;
  for (int ord = 0; rp < kPlaces; ++ord) {
    std::uint8_t b0 = raw[static_cast<std::size_t>(rp)];
    std::uint32_t v;
    if (b0 >= 0xF0) {
      v = static_cast<std::uint32_t>((b0 & 0x0F) << 16 | at(raw, rp + 1) << 8 | at(raw, rp + 2));
      rp += 3;
    } else if (b0 >= 0x80) {
      v = static_cast<std::uint32_t>((b0 & 0x7F) << 8 | at(raw, rp + 1));
      rp += 2;
    } else {
      v = b0;
      rp += 1;
    }
    std::uint32_t s = v + 2;
    std::uint32_t c;
    if (ord % 2 == 0) {
      mark = s / 16;
      if (s > 4095) mark -= 1;
      if (mark > 128) return false;
      c = mark;
    } else {
      long t = static_cast<long>(s / 16) - static_cast<long>(mark);
      c = t < 3 ? 1 : static_cast<std::uint32_t>(t - 2);
    }
    wp += writePacked(w, wp, c);
    ++converted;
    if (ord >= count - 1) break;
  }
  clearTail(w, wp);
  if (w[5] < 0x80) {
    w[5] = w[5] >= 4 ? static_cast<std::uint8_t>(w[5] - 3) : 1;
  } else {
    adjustTwoByte(w, 5, -5);
  }
  if (converted < 2) return true;
  int p2 = w[5] >= 0x80 ? 7 : 6;
  if (w[static_cast<std::size_t>(p2)] >= 0x80) {
    adjustTwoByte(w, p2, 4);
  } else {
    std::uint8_t b = w[static_cast<std::size_t>(p2)];
    w[static_cast<std::size_t>(p2)] = b <= 123 ? static_cast<std::uint8_t>(b + 3) : 127;
  }
  return true;
}

// Whether two durations of two frames differ (the repeat comparison).
bool repeatDiffers(std::uint32_t a, std::uint32_t b, bool flag) {
  if (a >= 32) return absDiff(a, b) > a / 8;
  if (b > 128) return true;
  std::uint32_t lo = std::min(a, b), hi = std::max(a, b), q = hi / 4;
  if (lo > 15) return absDiff(a, b) >= q;
  if (flag) return absDiff(a, b) > 4;
  if (lo > 4) return absDiff(a, b) >= q;
  return lo < 2 * q;
}

// Compares `n` durations from place pa with those from place pb; a walk that would leave the
// array ends the comparison with no difference found.
bool framesDiffer(const Places& w, int pa, int pb, int n, bool flag) {
  for (int i = 0; i < n; ++i) {
    if (pa >= kPlaces || pb >= kPlaces) return false;
    Duration a = readPacked(w, pa), b = readPacked(w, pb);
    if (repeatDiffers(a.value, b.value, flag)) return true;
    pa += a.size;
    pb += b.size;
  }
  return false;
}

// Finds the long gaps between frames and writes the repeat mode and the two frame counts.
void analyseRepeats(Places& w) {
  const std::uint8_t flags = w[1];
  const bool flag = (flags & 0x80) != 0;
  constexpr int kLastScanned = 108;

  std::uint32_t max = 0;
  for (int p = kFirstDuration; p <= kLastScanned;) {
    Duration d = readPacked(w, p);
    max = std::max(max, d.value);
    p += d.size;
  }
  int gapOrdinal[2] = {0, 0}, gapPlace[2] = {0, 0}, gapSize[2] = {0, 0};
  int found = 0;
  for (int p = kFirstDuration, ord = 0; p <= kLastScanned && found < 3; ++ord) {
    Duration d = readPacked(w, p);
    if (d.value >= max - max / 8 && d.value <= max) {
      if (found < 2) {
        gapOrdinal[found] = ord;
        gapPlace[found] = p;
        gapSize[found] = d.size;
      }
      ++found;
    }
    p += d.size;
  }
  const int p0 = gapOrdinal[0], p1 = gapOrdinal[1];

  int mode = 1, e = 0, r = 0;
  bool single = false;
  // Compares the first frame with what follows each gap; `fromLastByte` starts at the gap's last
  // byte rather than after it.
  auto compareFrames = [&](bool fromLastByte) {
    int n = std::max(p0 - 2, 0);
    int after0 = gapPlace[0] + gapSize[0] - (fromLastByte ? 1 : 0);
    int after1 = gapPlace[1] + gapSize[1] - (fromLastByte ? 1 : 0);
    if (!framesDiffer(w, kFirstDuration, after0, n, flag)) {
      single = true;
      return;
    }
    mode = framesDiffer(w, kFirstDuration, after1, n, flag) ? 2 : 3;
    e = p0;
    r = p1;
  };

  if ((flags & 0x40) && (found < 2 || at(w, gapPlace[1]) < 0x88)) {
    mode = 0;
    e = r = w[2];
  } else if (!(flags & 0x40) && p1 == 0) {
    single = true;
  } else {
    int d = p1 - p0;
    if (d <= 1) {
      single = true;
    } else if (d >= p0) {
      compareFrames(false);
    } else if (d >= p0 / 2) {
      mode = 2;
      e = p0;
      r = p1;
    } else {
      compareFrames(true);
    }
  }
  if (single) {
    mode = 1;
    e = r = p0 != 0 ? p0 : w[2];
  }
  w[1] = static_cast<std::uint8_t>(mode | (flags & 0x88));
  w[2] = static_cast<std::uint8_t>((e + 1) & ~1);
  w[3] = static_cast<std::uint8_t>((r + 1) & ~1);
}

// Decodes the learned record into the working array. False when it cannot be decoded.
bool decode(Places& w) {
  if (w[0] != 0) return false;
  if (w[1] & 0x80) {
    decodeSchemeA(w);
    mergeGlitches(w);
  } else if (!decodeSchemeB(w)) {
    return false;
  }
  analyseRepeats(w);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Code layouts

enum : std::uint8_t { kF0 = 0xF0, kF1 = 0xF1, kF2 = 0xF2 };

struct Step {
  std::uint8_t op;
  std::uint16_t a;  // F0: minimum; F1: bit count
  std::uint16_t b;  // F0: maximum
};

struct Layout {
  std::array<std::uint16_t, 8> L;
  std::array<Step, 18> program;  // ends with F2
};

constexpr Step F0(std::uint16_t lo, std::uint16_t hi) { return {kF0, lo, hi}; }
constexpr Step F1(std::uint16_t n) { return {kF1, n, 0}; }
constexpr Step F2() { return {kF2, 0, 0}; }

// Rows 0-3 are pulse-distance codes: a bit is a mark and a space, A/B (L0..L3) or C/D (L4..L7).
// Rows 4-7 are bi-phase codes: every half-bit duration lies in the unit range L0..L1, L7 is the
// unit; rows 4-6 re-time with L4 (wrap limit), L5 (half length) and L6 (long threshold).
constexpr std::array<Layout, 8> kLayouts = {{
    {{0, 40, 250, 375, 0, 40, 406, 531},
     {F0(0, 12), F0(168, 293), F0(0, 12), F0(168, 293), F1(2), F1(8), F2()}},
    {{0, 40, 212, 356, 0, 40, 368, 543}, {F1(5), F1(6), F2()}},
    {{22, 35, 62, 187, 22, 35, 218, 343}, {F1(5), F1(7), F2()}},
    {{1, 55, 218, 368, 0, 55, 387, 531},
     {F0(1, 55), F0(140, 296), F0(1, 55), F0(140, 296), F1(4), F1(6), F2()}},
    {{18, 36, 18, 36, 68, 27, 43, 27},
     {F0(106, 231), F0(48, 61), F0(18, 36), F0(18, 36), F0(18, 36), F0(18, 36), F0(18, 36),
      F0(18, 36), F0(18, 36), F0(18, 36), F0(49, 61), F0(49, 61), F1(8), F1(8), F1(8), F1(8),
      F2()}},
    {{18, 36, 18, 36, 90, 55, 62, 27},
     {F0(106, 231), F0(49, 61), F1(4), F0(49, 61), F0(49, 61), F1(8), F1(8), F2()}},
    {{40, 65, 40, 65, 118, 52, 93, 52}, {F1(8), F1(6), F2()}},
    {{18, 43, 18, 43, 18, 43, 63, 31},
     {F0(18, 43), F0(118, 200), F0(18, 43), F0(47, 93), F0(47, 93), F0(18, 43), F1(13),
      F0(18, 43), F0(312, 3875), F0(18, 43), F0(118, 200), F2()}},
}};

// The reference bit of rows 0-6: for rows 0-3 the ordinal plus one of its space, for rows 4-6
// its number among the bits of the row's bit runs.
constexpr std::array<int, 7> kReference = {6, 4, 10, 6, 16, 4, 2};
constexpr std::array<std::uint32_t, 4> kLong = {468, 467, 290, 439};
constexpr std::array<std::uint32_t, 4> kShort = {312, 310, 131, 311};

bool inRange(std::uint32_t v, std::uint32_t lo, std::uint32_t hi) { return v >= lo && v <= hi; }

// Sequential reader of packed durations from place 5.
struct Reader {
  const Places& w;
  int next = kFirstDuration;
  int start = kFirstDuration;  // place of the last duration read
  std::uint32_t value = 0;
  bool read() {
    if (next >= kPlaces) return false;
    Duration d = readPacked(w, next);
    start = next;
    next += d.size;
    value = d.value;
    return true;
  }
};

bool matchPulseDistance(const Places& w, const Layout& row) {
  const auto& L = row.L;
  Reader r{w};
  for (const Step& step : row.program) {
    bool have = r.read();
    if (step.op == kF2) return true;
    if (!have) return false;
    if (step.op == kF0) {
      if (!inRange(r.value, step.a, step.b)) return false;
    } else {
      for (int bit = 0; bit < step.a; ++bit) {
        if (bit > 0 && !r.read()) return false;
        std::uint32_t mark = r.value;
        if (!r.read()) return false;
        std::uint32_t space = r.value;
        bool ab = inRange(mark, L[0], L[1]) && inRange(space, L[2], L[3]);
        bool cd = inRange(mark, L[4], L[5]) && inRange(space, L[6], L[7]);
        if (!ab && !cd) return false;
      }
    }
  }
  return false;
}

// Walk of a bi-phase row. A duration longer than its range may be split once: its unit part
// matches and the rest stands as the next duration. With `stopAtBit` > 0 the walk stops at the
// duration that completes that bit of the bit runs and reports where it stood.
struct BiphaseStop {
  bool matched = false;
  bool stopped = false;
  int place = 0;  // start place of the stored duration at the stop
  int phase = 1;
};

BiphaseStop walkBiphase(const Places& w, int rowIndex, int stopAtBit) {
  const Layout& row = kLayouts[static_cast<std::size_t>(rowIndex)];
  const auto& L = row.L;
  BiphaseStop out;
  Reader r{w};
  std::uint32_t cur = 0;
  bool carried = false;  // the rest of a split stands as the current duration
  bool pending = false;  // a split is pending
  int phase = 1;
  int bits = 0;
  int halfBits = rowIndex == 6 ? 1 : 0;  // row 6 starts mid-bit: its first duration is a bit

  auto fetch = [&]() {
    if (carried) {
      carried = false;
      return true;
    }
    if (!r.read()) return false;
    cur = r.value;
    return true;
  };

  for (const Step& step : row.program) {
    bool have = fetch();
    if (step.op == kF2) {
      out.matched = true;
      return out;
    }
    if (!have) return out;
    if (step.op == kF0) {
      if (inRange(cur, step.a, step.b)) {
        pending = false;
        phase ^= 1;
      } else if (cur > step.b && !pending) {
        cur -= (static_cast<std::uint32_t>(step.a) + step.b) / 2;
        pending = true;
        carried = true;
      } else {
        return out;
      }
      continue;
    }
    int need = 2 * step.a - (rowIndex == 6 ? 1 : 0);
    for (int k = 0; k < need; ++k) {
      if (k > 0 && !fetch()) return out;
      if (inRange(cur, L[0], L[1])) {
        pending = false;
        phase ^= 1;
      } else if (cur > L[1] && !pending) {
        cur -= L[7];
        pending = true;
        carried = true;
      } else {
        return out;
      }
      if (++halfBits % 2 == 0 && ++bits == stopAtBit) {
        out.stopped = true;
        out.place = r.start;
        out.phase = phase;
        return out;
      }
    }
  }
  return out;
}

int matchLayout(const Places& w) {
  for (int row = 0; row < 8; ++row) {
    bool ok = row < 4 ? matchPulseDistance(w, kLayouts[static_cast<std::size_t>(row)])
                      : walkBiphase(w, row, 0).matched;
    if (ok) return row;
  }
  return -1;
}

// Whether a candidate gap differs from the reference one.
bool gapDiffers(std::uint32_t a, std::uint32_t b, bool flag) {
  if (a >= 32) return absDiff(a, b) >= a / 8;
  if (b > 255) return true;
  std::uint32_t lo = std::min(a, b), hi = std::max(a, b), q = hi / 4;
  if (lo >= 16) return absDiff(a, b) >= q;
  if (flag) return absDiff(a, b) > 4;
  return lo > 4 && absDiff(a, b) >= q;
}

// Pulse-distance rows: the reference space becomes long with the toggle set, short without.
bool retimePulseDistance(Places& w, int row) {
  const bool flag = (w[1] & 0x80) != 0;
  const bool toggle = (w[1] & 0x10) != 0;
  Reader r{w};
  for (int ord = 0; ord < kReference[static_cast<std::size_t>(row)]; ++ord) {
    if (!r.read()) return false;
  }
  const std::uint32_t v = r.value;
  const int s = r.start;
  const int oldSize = r.next - r.start;
  std::optional<std::uint32_t> wv;
  for (;;) {
    if (!r.read() || !r.read()) return false;  // every second duration from the reference
    if (gapDiffers(v, r.value, flag)) {
      wv = r.value;
      break;
    }
  }
  const std::uint32_t W = *wv;
  const std::uint32_t longValue = kLong[static_cast<std::size_t>(row)];
  std::optional<std::uint32_t> nv;
  if (W < v) {
    if (!toggle) nv = W;
  } else if (W - v <= longValue) {
    if (toggle) nv = W;
  } else if (!gapDiffers(v, longValue, flag)) {
    if (!toggle) nv = kShort[static_cast<std::size_t>(row)];
  } else {
    if (toggle) nv = longValue;
  }
  if (!nv) return false;
  const int newSize = packedSize(*nv);
  if (newSize == 1 && oldSize == 2) {
    put(w, s, 0x80);
    put(w, s + 1, static_cast<std::uint8_t>(*nv));
  } else if (newSize == 2 && oldSize == 1) {
    std::memmove(w.data() + s + 1, w.data() + s, static_cast<std::size_t>(kPlaces - 1 - s));
    writePacked(w, s, *nv);
  } else {
    writePacked(w, s, *nv);
  }
  return true;
}

// Bi-phase rows: flipping the reference bit moves the level changes around it; two durations
// from the bit are merged or split accordingly and the frame counts follow.
bool retimeBiphase(Places& w, int row) {
  const auto& L = kLayouts[static_cast<std::size_t>(row)].L;
  BiphaseStop stop = walkBiphase(w, row, kReference[static_cast<std::size_t>(row)]);
  if (!stop.stopped) return false;
  const int toggle = (w[1] & 0x10) ? 1 : 0;
  if (stop.phase != toggle) return false;
  const int s = stop.place;
  if (kPlaces - 4 - s > 0) {
    std::memmove(w.data() + s + 4, w.data() + s, static_cast<std::size_t>(kPlaces - 4 - s));
  }
  const Places old = w;
  int wp = s, rp = s + 4;
  for (int k = 0; k < 2 && rp < kPlaces; ++k) {
    Duration d = readPacked(old, rp);
    rp += d.size;
    if (d.value < L[6]) {
      std::uint32_t v = d.value + L[5];
      if (v >= L[4]) v -= L[7];
      wp += writePacked(w, wp, v);
      if (rp < kPlaces) rp += readPacked(old, rp).size;  // the next duration is absorbed
      w[2] = static_cast<std::uint8_t>(w[2] - 1);
      w[3] = static_cast<std::uint8_t>(w[3] - 1);
    } else if (k == 0) {
      wp += writePacked(w, wp, d.value - L[5]);
      wp += writePacked(w, wp, L[5]);
      w[2] = static_cast<std::uint8_t>(w[2] + 1);
      w[3] = static_cast<std::uint8_t>(w[3] + 1);
    } else {
      wp += writePacked(w, wp, L[5]);
      wp += writePacked(w, wp, d.value - L[5]);
      w[2] = static_cast<std::uint8_t>(w[2] + 1);
      w[3] = static_cast<std::uint8_t>(w[3] + 1);
    }
  }
  for (; rp < kPlaces && wp < kPlaces; ++rp, ++wp) put(w, wp, old[static_cast<std::size_t>(rp)]);
  return true;
}

// Encodes a decoded record (109 bytes) into the normalised record.
void encode(const std::uint8_t* decoded, std::span<std::uint8_t, kIRRecordSize> out,
            ConvertTrace* trace) {
  Places e{};
  std::memcpy(e.data() + 1, decoded, kPlaces - 1);
  const bool wasClear = !g_toggle;
  g_toggle = !g_toggle;
  if (wasClear) e[1] ^= 0x10;
  if (e[1] != 0) {
    e[1] ^= 0x10;
    int row = matchLayout(e);
    bool retimed = false;
    if (row >= 0 && row <= 3) {
      retimed = retimePulseDistance(e, row);
    } else if (row >= 4 && row <= 6) {
      retimed = retimeBiphase(e, row);
    }
    if (trace) {
      trace->templateRow = row;
      trace->retimed = retimed;
    }
  }
  out[0] = 0x30;
  out[1] = 0x02;
  std::memcpy(out.data() + 2, e.data() + 1, kPlaces - 1);
  unsigned sum = 0;
  for (std::size_t i = 0; i < kIRRecordSize - 1; ++i) sum += out[i];
  out[kIRRecordSize - 1] = static_cast<std::uint8_t>(sum & 0xFF);
}

}  // namespace

std::int64_t normalizeStudiedIRData(std::span<std::uint8_t, kIRRecordSize> record, ConvertTrace* trace) {
  if (trace) *trace = ConvertTrace{};
  if (record[1] == 0) {
    std::fill(record.begin(), record.end(), 0);
    return 0;
  }
  Places w{};
  std::memcpy(w.data(), record.data(), kIRLearnedBytes);
  if (!decode(w)) {
    // Nothing sensible can be made of it: the failure result, never a code that looks learned.
    // The alternation still advances, as for every conversion of a non-empty record.
    g_toggle = !g_toggle;
    std::fill(record.begin(), record.end(), 0);
    return 0;
  }
  if (trace) trace->decoded = true;
  std::array<std::uint8_t, kIRRecordSize> out{};
  encode(w.data() + 1, out, trace);
  const bool valid = out[3] >= 5 && out[5] >= 16 && out[5] <= 128;
  if (!valid) {
    std::fill(record.begin(), record.end(), 0);
    return 0;
  }
  std::copy(out.begin(), out.end(), record.begin());
  return 1;
}

void learnedRecordFromBytes(const std::uint8_t* bytes, std::size_t count,
                            std::span<std::uint8_t, kIRRecordSize> record) {
  std::fill(record.begin(), record.end(), 0);
  if (bytes) std::memcpy(record.data(), bytes, std::min(count, kIRLearnedBytes));
}

void resetConversionToggle() { g_toggle = false; }

int matchIRTemplate(std::span<const std::uint8_t, kIRLearnedBytes> places) {
  Places w{};
  std::copy(places.begin(), places.end(), w.begin());
  return matchLayout(w);
}

}  // namespace lintel::ir

std::int64_t IRDataConvert::convertStuidedIRData(std::span<std::uint8_t, kIRRecordSize> record) {
  return lintel::ir::normalizeStudiedIRData(record);
}
