// The gateway link the sensor screens send their commands on: the process's link unless a
// test gives another (for example one that is not up).
#pragma once

class JNI_iOS_SDK;

JNI_iOS_SDK& sensorScreensLink();
// nullptr: back to the process's link.
void setSensorScreensLink(JNI_iOS_SDK* link);
