// The remote-opening password of a door lock, the same for the lock screen and for the lock
// panel of a viewer call: each typed digit "0" to "9" becomes one byte of its value, the bytes
// after the typed digits are zero, six bytes in all. The gateway link masks them with its lock
// mask (JNI_iOS_SDK::encrypt) and sends them with state 1 (open).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class JNI_iOS_SDK;

namespace lockpassword {

constexpr std::size_t kLength = 6;

// The six plain bytes; none for an empty text, more than six characters or a character that
// is not a digit (nothing is written past the six bytes).
std::optional<std::vector<std::uint8_t>> plainBytes(const QString& digits);

// Masks the password and sends the opening command for `uid`. Returns the link's result, or
// -1 when the text is refused as above (nothing is sent then).
int sendOpening(JNI_iOS_SDK& link, std::uint32_t uid, const QString& digits);

}  // namespace lockpassword
