/*
 * Checks a typed password, widens it to the fixed length, has the link mask it and sends the
 * opening, ending with -1 before sending when a step yields nothing.
 */
#include "MainInterface/DetailViewControllers/DoorLock/LockPassword.h"

#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

namespace lockpassword {

std::optional<std::vector<std::uint8_t>> plainBytes(const QString& digits) {
  if (digits.isEmpty() || digits.size() > qsizetype(kLength)) return std::nullopt;
  std::vector<std::uint8_t> out(kLength, 0);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    const QChar c = digits.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // "907" becomes 9, 0, 7, 0, 0, 0, the zeros being left from the vector's construction.
    out[std::size_t(i)] = static_cast<std::uint8_t>(c.unicode() - '0');
  }
  return out;
}

int sendOpening(JNI_iOS_SDK& link, std::uint32_t uid, const QString& digits) {
  const auto plain = plainBytes(digits);
  if (!plain) {
    LINTEL_LOGW("doorlock", "lock password of %d characters refused: one to six digits", int(digits.size()));
    return -1;
  }
  const auto masked = link.encrypt(*plain);
  // So -1 also means that masking gave nothing, not just a refused text.
  if (!masked) return -1;
  return link.setDoorLockState(uid, 1, *masked);
}

}  // namespace lockpassword
