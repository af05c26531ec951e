// The gateway link the group, scene, timer and task screens send their commands on: the
// process's link unless a test gives another (for example one that is not up).
#pragma once

class JNI_iOS_SDK;

JNI_iOS_SDK& automationLink();
// nullptr: back to the process's link.
void setAutomationLink(JNI_iOS_SDK* link);
