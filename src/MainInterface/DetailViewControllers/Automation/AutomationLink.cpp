/*
 * Hands out a replaceable command link from an atomic pointer, falling back to the shared default
 * while it is null.
 */
#include "MainInterface/DetailViewControllers/Automation/AutomationLink.h"

#include <atomic>

#include "gateway/JNI_iOS_SDK.h"

namespace {
std::atomic<JNI_iOS_SDK*> gLink{nullptr};
}

JNI_iOS_SDK& automationLink() {
  JNI_iOS_SDK* link = gLink.load();
  return link ? *link : JNI_iOS_SDK::defaultJNI_iOS_SDK();
}

void setAutomationLink(JNI_iOS_SDK* link) { gLink.store(link); }
