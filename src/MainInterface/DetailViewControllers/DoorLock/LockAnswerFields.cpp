/*
 * Turns an entry into an integer or a text whichever JSON type it came as, and gives 0 or an empty
 * text instead of an error when it cannot.
 */
#include "MainInterface/DetailViewControllers/DoorLock/LockAnswerFields.h"

#include <QString>
#include <cmath>

namespace lintel::doorlock {

namespace {

// Whether `d` has a whole part that a 64-bit integer holds (2^63 itself does not).
bool fitsInteger(double d) { return std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0; }

}  // namespace

std::int64_t answerInteger(const QJsonValue& v) {
  if (v.isDouble()) {
    const double d = v.toDouble();
    return fitsInteger(d) ? static_cast<std::int64_t>(d) : 0;
  }
  // Text that is not wholly an integer gives 0: " 42 " gives 42, but "12.5" gives 0.
  if (v.isString()) return v.toString().trimmed().toLongLong();
  if (v.isBool()) return v.toBool() ? 1 : 0;
  return 0;
}

std::string answerText(const QJsonValue& v) {
  if (v.isString()) return v.toString().toStdString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Without this branch QString::number's six significant digits would turn 1700000000 into
    // "1.7e+09".
    if (fitsInteger(d) && d == std::floor(d)) return std::to_string(static_cast<std::int64_t>(d));
    return QString::number(d).toStdString();
  }
  return {};
}

}  // namespace lintel::doorlock
