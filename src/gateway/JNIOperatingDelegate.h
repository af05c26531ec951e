// The gateway link's delegate: one optional operation per kind of gateway reply. Every
// operation has an empty default body; a delegate overrides what it takes.
#pragma once

class JNIOperatingDelegate {
 public:
  virtual ~JNIOperatingDelegate() = default;

  // The link was lost and the reconnect attempts gave up.
  virtual void iOSSDK_LostConnect() {}
};
