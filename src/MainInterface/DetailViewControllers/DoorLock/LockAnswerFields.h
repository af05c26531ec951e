// Column entries of the gateway maker's cloud answers for a lock (times, codes, clusters,
// users), which come as JSON numbers or as decimal texts.
#pragma once

#include <QJsonValue>
#include <cstdint>
#include <string>

namespace lintel::doorlock {

// An entry as an integer: a number (its whole part), a decimal text, or a truth value (1 or 0);
// anything else, and a number beyond the 64-bit range, is 0.
std::int64_t answerInteger(const QJsonValue& v);
// An entry as text: a text as it is, a whole number in decimal, another number as Qt writes
// it; anything else is empty.
std::string answerText(const QJsonValue& v);

}  // namespace lintel::doorlock
