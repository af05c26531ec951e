/*
 * Puts one number into a table text without passing the whole text to printf. The scanner copies
 * plain characters, rebuilds each conversion from the parts it accepts and lets the converter
 * format it with an argument of matching type. What the converter refuses is copied unchanged.
 */
#include "MainInterface/DetailViewControllers/Device/HistoryText.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "platform/strings.h"

namespace lintel::history {
namespace {

using Number = std::variant<double, std::uint64_t>;

// Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and large
// values stop just inside the 64-bit limits: 1e19 gives 9200000000000000000.
long long toLongLong(double d) {
  if (std::isnan(d)) return 0;
  if (d <= -9.2e18) return -9200000000000000000LL;
  if (d >= 9.2e18) return 9200000000000000000LL;
  return static_cast<long long>(d);
}

// The spec arrives without a length modifier; "ll" is added here to match the 64-bit argument.
// Integers stay in their own variant alternative, so large ones print exactly under %d, %u and %@.
// Doubles lose their fraction under %d (21.7 gives 21), and negative ones give 0 under %u. An
// empty result means the conversion is not supported.
std::optional<QString> convert(const QString& spec, QChar conversion, const Number& number) {
  const bool isDouble = std::holds_alternative<double>(number);
  const double d = isDouble ? std::get<double>(number) : static_cast<double>(std::get<std::uint64_t>(number));
  switch (conversion.toLatin1()) {
    case 'd':
    case 'i':
      if (!isDouble)
        return QString::asprintf(qPrintable(spec + QStringLiteral("llu")),
                                 static_cast<unsigned long long>(std::get<std::uint64_t>(number)));
      return QString::asprintf(qPrintable(spec + QStringLiteral("lld")), toLongLong(d));
    case 'u':
      return QString::asprintf(qPrintable(spec + QStringLiteral("llu")),
                               isDouble ? static_cast<unsigned long long>(std::max(0LL, toLongLong(d)))
                                        : static_cast<unsigned long long>(std::get<std::uint64_t>(number)));
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      return QString::asprintf(qPrintable(spec + conversion), d);
    case '@':
      return isDouble ? QString::number(d) : QString::number(std::get<std::uint64_t>(number));
    default:
      return std::nullopt;
  }
}

// For example, "%0.1f" with 23.46 yields the spec "%0.1" and the conversion f, giving "23.5".
QString fill(const QString& format, const Number& number) {
  QString out;
  bool filled = false;
  const qsizetype n = format.size();
  qsizetype i = 0;
  while (i < n) {
    if (format[i] != QLatin1Char('%')) {
      out += format[i++];
      continue;
    }
    if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i += 2;
      continue;
    }
    // %[flags][width][.precision][length]conversion; width and precision of at most 2 digits.
    qsizetype j = i + 1;
    QString spec = QStringLiteral("%");
    while (j < n && QStringLiteral("-+ 0#").contains(format[j])) spec += format[j++];
    // A third digit is taken as the conversion and refused, so "%100d" stays as written.
    for (int k = 0; j < n && format[j].isDigit() && k < 2; ++k) spec += format[j++];
    if (j < n && format[j] == QLatin1Char('.')) {
      spec += format[j++];
      for (int k = 0; j < n && format[j].isDigit() && k < 2; ++k) spec += format[j++];
    }
    while (j < n && QStringLiteral("lhqLzjt").contains(format[j])) ++j;
    // The text ends inside a conversion, as in "50%": the rest is kept.
    if (j >= n) {
      out += format.mid(i);
      break;
    }
    // Once one is filled, later conversions are copied: "%d of %d" with 3 gives "3 of %d".
    const std::optional<QString> piece = filled ? std::nullopt : convert(spec, format[j], number);
    if (piece) {
      out += *piece;
      filled = true;
    } else {
      out += format.mid(i, j - i + 1);
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

QString text(const char* key) { return QString::fromStdString(platform::localizedString(key)); }

QString fillNumber(const QString& format, double value) { return fill(format, value); }
QString fillNumber(const QString& format, std::uint64_t value) { return fill(format, value); }

}  // namespace lintel::history
