/*
 * Picks the link anew on each call: the atomically stored override if set, otherwise the default;
 * the override isn't owned.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorScreensLink.h"

#include <atomic>

#include "gateway/JNI_iOS_SDK.h"

namespace {
std::atomic<JNI_iOS_SDK*> gLink{nullptr};
}

JNI_iOS_SDK& sensorScreensLink() {
  JNI_iOS_SDK* link = gLink.load();
  return link ? *link : JNI_iOS_SDK::defaultJNI_iOS_SDK();
}

void setSensorScreensLink(JNI_iOS_SDK* link) { gLink.store(link); }
