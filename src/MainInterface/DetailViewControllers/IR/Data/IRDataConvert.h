// Normalisation of a learned infrared key.
//
// The transponder returns a learned key as raw durations. The learning screens copy the first
// 110 bytes into a 112-byte record and convert it in place into the normalised record that is
// stored with the key and sent back to the gateway: packed durations, the frame and repeat
// structure, the reference bit of a recognised code layout set to a value that alternates from
// one conversion to the next, a two-byte header and a checksum.
//
// Main thread only: the alternating reference bit is process-wide state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Size of a learned record and of a normalised record.
inline constexpr std::size_t kIRRecordSize = 112;
// Bytes of the learned record that the conversion reads.
inline constexpr std::size_t kIRLearnedBytes = 110;

class IRDataConvert {
 public:
  // Converts the record in place. Returns 1 when the normalised record is valid; otherwise the
  // record is all zeros and the result is 0 (a record that cannot be decoded is never passed
  // off as a code).
  static std::int64_t convertStuidedIRData(std::span<std::uint8_t, kIRRecordSize> record);
};

namespace lintel::ir {

// What one conversion found, for diagnostics and tests.
struct ConvertTrace {
  bool decoded = false;   // the raw durations were decoded
  int templateRow = -1;   // the code layout recognised (0 to 7), or -1
  bool retimed = false;   // the reference bit was rewritten
};

// The routine behind IRDataConvert::convertStuidedIRData.
std::int64_t normalizeStudiedIRData(std::span<std::uint8_t, kIRRecordSize> record,
                                    ConvertTrace* trace = nullptr);

// Builds a learned record from the bytes the gateway returned: the first 110 of them (fewer when
// fewer came), zero-filled to 112.
void learnedRecordFromBytes(const std::uint8_t* bytes, std::size_t count,
                            std::span<std::uint8_t, kIRRecordSize> record);

// The alternating bit starts clear in every process; tests put it back there.
void resetConversionToggle();

// Matches a decoded working array (110 places, durations packed from place 5) against the known
// code layouts; returns the row, or -1.
int matchIRTemplate(std::span<const std::uint8_t, kIRLearnedBytes> places);

}  // namespace lintel::ir
