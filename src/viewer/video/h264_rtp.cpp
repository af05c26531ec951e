// RFC 6184 payloads, non-interleaved mode: single NAL unit packets (types 1-23), STAP-A (24)
// and FU-A (28).
#include "viewer/video/h264_rtp.h"

#include <string.h>

namespace {

constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr uint8_t kTypeStapA = 24;
constexpr uint8_t kTypeFuA = 28;
constexpr uint8_t kFuStart = 0x80;
constexpr uint8_t kFuEnd = 0x40;

// Tests `pos` first, since `size - pos` would wrap if it were larger; subtracting also avoids an
// overflow in `pos + need`.
bool room(size_t size, unsigned pos, size_t need) { return pos <= size && need <= size - pos; }

// The caller must have checked room for `len` + 4 bytes.
void put_unit(uint8_t* bits, unsigned* pos, const uint8_t* unit, size_t len) {
  memcpy(bits + *pos, kStartCode, sizeof kStartCode);
  memcpy(bits + *pos + sizeof kStartCode, unit, len);
  *pos += (unsigned)(sizeof kStartCode + len);
}

}  // namespace

void h264_unpacketizer_init(h264_unpacketizer_t* u) {
  memset(u, 0, sizeof *u);
  u->mode = H264_PACKETIZATION_MODE_NON_INTERLEAVED;
}

// Appends units with start codes to `bits` at `*bits_pos`. `last_sync_pos` marks the end of the
// last whole unit, and an unfinished fragmented unit is cut back to it. `*complete` is only ever
// set to true, by a single unit or a last fragment, so the caller clears it.
int h264_unpacketize(h264_unpacketizer_t* u, const uint8_t* payload, size_t payload_len, uint8_t* bits,
                     size_t bits_size, unsigned* bits_pos, bool* complete) {
  if (u == nullptr || bits == nullptr || bits_pos == nullptr || complete == nullptr) return H264_UNPACK_FAILED;
  // Position 0 means a fresh buffer, where an old rollback mark would point at data that is no
  // longer there.
  if (*bits_pos == 0) u->last_sync_pos = 0;
  if (*bits_pos > bits_size) *bits_pos = u->last_sync_pos = 0;
  if (payload == nullptr || payload_len < 2) {
    // A missing payload counts as a loss: continuation fragments are then discarded until a packet
    // that can stand on its own, or a new first fragment, is accepted.
    u->prev_lost = true;
    return H264_UNPACK_FAILED;
  }

  // The low five bits hold the type: 0x67 gives 7, 0x7C gives 28.
  const uint8_t type = payload[0] & 0x1F;
  if (type >= 1 && type <= 23) {
    if (u->fu_open) {  // the end of the fragmented unit before this one never came
      *bits_pos = u->last_sync_pos;
      u->fu_open = false;
    }
    if (!room(bits_size, *bits_pos, sizeof kStartCode + payload_len)) return H264_UNPACK_FAILED;
    put_unit(bits, bits_pos, payload, payload_len);
    u->last_sync_pos = *bits_pos;
    *complete = true;
    u->prev_lost = false;
    return 0;
  }

  if (type == kTypeStapA) {
    if (u->fu_open) {
      *bits_pos = u->last_sync_pos;
      u->fu_open = false;
    }
    // Check the whole aggregate before taking any of it.
    size_t need = 0;
    size_t at = 1;
    int units = 0;
    while (at < payload_len) {
      if (payload_len - at < 2) return H264_UNPACK_FAILED;
      // Each unit follows a 16-bit big-endian size. Units of 10 and 20 bytes make a 35-byte
      // payload and need 14 + 24 = 38 bytes of output, as a start code replaces each size field.
      size_t size = (size_t)payload[at] << 8 | payload[at + 1];
      at += 2;
      if (size == 0 || size > payload_len - at) return H264_UNPACK_FAILED;
      need += sizeof kStartCode + size;
      at += size;
      ++units;
    }
    if (units == 0 || !room(bits_size, *bits_pos, need)) return H264_UNPACK_FAILED;
    // The sizes were checked in the first pass, so this one copies without tests and a malformed
    // aggregate leaves no partial output.
    at = 1;
    while (at < payload_len) {
      size_t size = (size_t)payload[at] << 8 | payload[at + 1];
      put_unit(bits, bits_pos, payload + at + 2, size);
      at += 2 + size;
    }
    u->last_sync_pos = *bits_pos;
    u->prev_lost = false;
    return 0;
  }

  if (type == kTypeFuA) {
    const uint8_t fu_header = payload[1];
    const uint8_t* data = payload + 2;
    const size_t data_len = payload_len - 2;
    if (fu_header & kFuStart) {
      if (u->fu_open) *bits_pos = u->last_sync_pos;  // drop the unfinished unit
      // Marks where the buffer returns to if the rest of this unit does not arrive.
      u->last_sync_pos = *bits_pos;
      if (!room(bits_size, *bits_pos, sizeof kStartCode + 1 + data_len)) {
        // With no unit open, the remaining fragments of this one are discarded too.
        u->fu_open = false;
        return H264_UNPACK_FAILED;
      }
      // The original header was split by the sender: the top three bits are in the first byte, the
      // type in the second. 0x7C and 0x85 give back 0x65.
      const uint8_t nal_header = (uint8_t)((payload[0] & 0xE0) | (fu_header & 0x1F));
      memcpy(bits + *bits_pos, kStartCode, sizeof kStartCode);
      bits[*bits_pos + sizeof kStartCode] = nal_header;
      memcpy(bits + *bits_pos + sizeof kStartCode + 1, data, data_len);
      *bits_pos += (unsigned)(sizeof kStartCode + 1 + data_len);
      u->fu_open = true;
    } else {
      // A continuation whose start we do not hold cannot be rebuilt.
      if (u->prev_lost || !u->fu_open) {
        *bits_pos = u->last_sync_pos;
        u->fu_open = false;
        return H264_UNPACK_DISCARDED;
      }
      if (!room(bits_size, *bits_pos, data_len)) {
        *bits_pos = u->last_sync_pos;
        // Without this fragment the unit has a hole, so the part already written is dropped as
        // well.
        u->fu_open = false;
        return H264_UNPACK_FAILED;
      }
      memcpy(bits + *bits_pos, data, data_len);
      *bits_pos += (unsigned)data_len;
    }
    if (fu_header & kFuEnd) {
      u->fu_open = false;
      u->last_sync_pos = *bits_pos;
      *complete = true;
    }
    u->prev_lost = false;
    return 0;
  }

  // STAP-B, MTAP, FU-B (interleaved mode only) and the reserved types.
  *bits_pos = 0;
  // Empties the whole buffer, including units already finished in it.
  u->last_sync_pos = 0;
  u->fu_open = false;
  return H264_UNPACK_FAILED;
}

// Finds the next 3- or 4-byte start code at or after `from`. For 00 00 00 01 the match comes at
// the second zero, and the zero before it moves the result back by one. Without a match it returns
// `len` and a code length of 0.
size_t h264_find_start_code(const uint8_t* bits, size_t len, size_t from, size_t* code_len) {
  for (size_t i = from; i + 3 <= len; ++i) {
    if (bits[i] == 0 && bits[i + 1] == 0 && bits[i + 2] == 1) {
      if (i > from && bits[i - 1] == 0) {
        *code_len = 4;
        return i - 1;
      }
      *code_len = 3;
      return i;
    }
  }
  *code_len = 0;
  return len;
}

void h264_packetizer_init(h264_packetizer_t* p, unsigned mtu) {
  memset(p, 0, sizeof *p);
  p->mode = H264_PACKETIZATION_MODE_NON_INTERLEAVED;
  p->mtu = mtu;
}

namespace {

// The unit at `pos`: [start, end) without its start code and trailing zero bytes, and the
// position where the next search begins.
void next_unit(const uint8_t* bits, size_t len, size_t pos, size_t* start, size_t* end) {
  // Trailing zeros are not part of a unit: in 65 88 00 00 00 00 01 the start code is found at 3,
  // and trimming moves the end to 2.
  size_t code_len = 0;
  size_t at = h264_find_start_code(bits, len, pos, &code_len);
  // Bytes before the first start code (a buffer without one is a single raw unit).
  *start = (code_len != 0 && at == pos) ? at + code_len : pos;
  size_t next = h264_find_start_code(bits, len, *start, &code_len);
  *end = next;
  while (*end > *start && bits[*end - 1] == 0) --*end;
  (void)next;
}

// Unlike the trimmed end, this is the position of the next start code or `len`, from which a scan
// can go on.
size_t unit_span_end(const uint8_t* bits, size_t len, size_t start) {
  size_t code_len = 0;
  return h264_find_start_code(bits, len, start, &code_len);
}

}  // namespace

// Produces at most one payload per call. `*out_len` of 0 can also mean that an empty unit was
// skipped, so the caller loops until `*bits_pos` reaches `bits_len`. A buffer must stay unchanged
// between calls while a unit is being fragmented.
int h264_packetize(h264_packetizer_t* p, const uint8_t* bits, size_t bits_len, unsigned* bits_pos,
                   uint8_t* out, size_t out_size, size_t* out_len) {
  if (p == nullptr || bits == nullptr || bits_pos == nullptr || out == nullptr || out_len == nullptr) return -1;
  // A fragment takes two header bytes and at least one of data. With `out_size` no smaller than
  // the MTU, the writes below need no further checks.
  if (p->mtu < 3 || out_size < p->mtu) return -1;
  *out_len = 0;
  if (*bits_pos >= bits_len) {
    p->fu_end = 0;
    return 0;
  }

  if (p->fu_end != 0) {  // next fragment of a large unit
    // The saved end does not fit the buffer or position given, so the fragmentation is abandoned.
    if (p->fu_end > bits_len || *bits_pos >= p->fu_end) {
      p->fu_end = 0;
      return -1;
    }
    size_t left = p->fu_end - *bits_pos;
    size_t chunk = left < p->mtu - 2 ? left : p->mtu - 2;
    bool last = chunk == left;
    out[0] = (uint8_t)((p->fu_header & 0xE0) | kTypeFuA);
    out[1] = (uint8_t)((last ? kFuEnd : 0) | (p->fu_header & 0x1F));
    memcpy(out + 2, bits + *bits_pos, chunk);
    *out_len = 2 + chunk;
    *bits_pos += (unsigned)chunk;
    if (last) {
      // Skip trailing zero bytes after the unit up to the next start code.
      *bits_pos = (unsigned)unit_span_end(bits, bits_len, *bits_pos);
      p->fu_end = 0;
    }
    return 0;
  }

  size_t start = 0, end = 0;
  next_unit(bits, bits_len, *bits_pos, &start, &end);
  size_t span_end = unit_span_end(bits, bits_len, start);
  if (end <= start) {  // nothing but a start code or zeros
    *bits_pos = (unsigned)span_end;
    return 0;
  }
  size_t size = end - start;

  // The header byte is not copied, as the two FU-A bytes carry it. With an MTU of 1400, a
  // 3000-byte unit leaves 2999 bytes, sent as 1398, 1398 and 203. At least two bytes remain after
  // the first fragment, so it is never also the last.
  if (size > p->mtu) {  // fragment: the first FU-A carries the start bit
    p->fu_header = bits[start];
    p->fu_end = (unsigned)end;
    p->last_sync_pos = (unsigned)start;
    size_t chunk = p->mtu - 2;
    out[0] = (uint8_t)((p->fu_header & 0xE0) | kTypeFuA);
    out[1] = (uint8_t)(kFuStart | (p->fu_header & 0x1F));
    memcpy(out + 2, bits + start + 1, chunk);
    *out_len = 2 + chunk;
    *bits_pos = (unsigned)(start + 1 + chunk);
    return 0;
  }

  // Aggregate following small units while they fit.
  size_t total = 1 + 2 + size;
  size_t units = 1;
  size_t scan = span_end;
  size_t agg_end = span_end;
  // `total` counts the aggregate's header byte plus a two-byte size per unit. With an MTU of 1400,
  // units of 20, 4 and 1000 bytes give 23, 29 and 1031; a further 500 would make 1533 and waits
  // for the next call.
  while (scan < bits_len) {
    size_t s2 = 0, e2 = 0;
    next_unit(bits, bits_len, scan, &s2, &e2);
    size_t next_span = unit_span_end(bits, bits_len, s2);
    if (e2 <= s2) {  // empty unit: skip it
      // Guards against looping forever when the scan cannot advance.
      if (next_span <= scan) break;
      scan = next_span;
      continue;
    }
    if (total + 2 + (e2 - s2) > p->mtu) break;
    total += 2 + (e2 - s2);
    ++units;
    scan = next_span;
    agg_end = next_span;
  }

  if (units == 1) {
    // A lone unit goes out unchanged, with its own header and no size field.
    memcpy(out, bits + start, size);
    *out_len = size;
    *bits_pos = (unsigned)span_end;
    return 0;
  }

  uint8_t f = 0, nri = 0;
  size_t w = 1;
  // Repeats the walk of the counting pass from the same position, so it meets the same units and
  // stays within the size already checked.
  scan = *bits_pos;
  while (scan < agg_end) {
    size_t s2 = 0, e2 = 0;
    next_unit(bits, bits_len, scan, &s2, &e2);
    size_t next_span = unit_span_end(bits, bits_len, s2);
    if (e2 > s2) {
      size_t n = e2 - s2;
      out[w] = (uint8_t)(n >> 8);
      out[w + 1] = (uint8_t)n;
      memcpy(out + w + 2, bits + s2, n);
      w += 2 + n;
      f |= bits[s2] & 0x80;
      if ((bits[s2] & 0x60) > nri) nri = bits[s2] & 0x60;
    }
    scan = next_span;
  }
  // Known only after the loop: the forbidden bit is set if any unit has it, and the importance is
  // the highest found. Headers 0x67 and 0x41 give 0x78.
  out[0] = (uint8_t)(f | nri | kTypeStapA);
  *out_len = w;
  *bits_pos = (unsigned)agg_end;
  return 0;
}
