// Texts of the history screens: string-table texts by key, and table texts that carry one
// number (for example "temperatureRecord%0.1f"), filled without handing the table's text to
// printf: only the first conversion is filled, and only a plain one (%d, %i, %u, %f, %e, %g
// with flags, width and precision, or %@); "%%" is a percent sign; anything else stays as
// written.
#pragma once

#include <QString>
#include <cstdint>

namespace lintel::history {

QString text(const char* key);
QString fillNumber(const QString& format, double value);
QString fillNumber(const QString& format, std::uint64_t value);

}  // namespace lintel::history
