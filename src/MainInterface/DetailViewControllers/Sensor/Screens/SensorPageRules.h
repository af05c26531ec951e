// What the sensor page shows of a sensor's last reading (Sensordata), by its kind (device id
// and, for IAS zone devices 0x0402, zone type): up to three rows of title and value, and
// whether the kind takes linkage tasks at all.
#pragma once

#include <QString>

class DeviceInfo;

namespace lintel::sensorpage {

struct Rows {
  QString title1, value1;
  QString title2, value2;
  QString title3;  // a title without a value
  bool hideSmartLink = false;
};

Rows rowsFor(const DeviceInfo& sensor);

}  // namespace lintel::sensorpage
