// What a linkage task means for each kind of sensor: the conditions and values the linkage
// editor offers, how a choice is written into the task's two comparison pairs, the words a
// row of the linkage list reads back from them, and the sensor's picture.
//
// A sensor's kind is its device id and, for IAS zone devices (0x0402), its zone type.
// Comparison codes: 3 more than, 2 equal to, 1 less than, 0 pair not in use.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class DeviceInfo;
class TaskDeviceAction;

namespace lintel::linkage {

enum class Encoding {
  None,        // both pairs 0
  TwoState,    // condition1 2; data1 from the value row (by `onValueRow`)
  Numeric,     // condition1 from the condition row; data1 the number
  Temperature  // temperature rows: condition1, data1 x 100; humidity rows: condition2, data2
};

struct SensorLists {
  // String-table keys of the condition list; empty for a kind without lists.
  std::vector<const char*> conditionKeys;
  // String-table keys of the value list (two-state kinds and zone 0).
  std::vector<const char*> valueKeys;
  // Numeric kinds: the values are 0 to numericBound - 1.
  int numericBound = 0;
  Encoding encoding = Encoding::None;
  // TwoState: the value row whose state sets the sensor's alarm bit (data1 1).
  int onValueRow = 0;
};

SensorLists listsFor(std::uint16_t deviceId, std::uint16_t zoneType);

// The displayed entries of the lists (looked-up texts; numbers as "%ld").
QStringList conditionTexts(const SensorLists& lists);
QStringList valueTexts(const SensorLists& lists);

struct Pairs {
  std::uint8_t condition1 = 0;
  std::uint32_t data1 = 0;
  std::uint8_t condition2 = 0;
  std::uint32_t data2 = 0;
  bool operator==(const Pairs&) const = default;
};

// The comparison pairs of a choice: the condition row, the value row and the number the value
// button shows (numeric kinds read it back as an integer).
Pairs encode(const SensorLists& lists, int conditionRow, int valueRow, const QString& shownValue);

// The condition in words, as a row of the linkage list shows it (empty: nothing to show).
QString conditionText(const DeviceInfo& sensor, const TaskDeviceAction& task);

// The sensor's picture beside its name.
QString sensorPicture(std::uint16_t deviceId, std::uint16_t zoneType);

}  // namespace lintel::linkage
