// Implemented by each infrared learning screen: it sets itself as the application delegate's
// IRStudyDelegate before it asks the gateway to learn a key, and the hub hands it the learned
// code on the main queue when the gateway's reply arrives.
#pragma once

#include <cstdint>

#include "platform/value.h"

class IRStudySuccessDelegate {
 public:
  virtual ~IRStudySuccessDelegate() = default;
  // studySuccessWithDelaultLen:nowLen:data:
  virtual void studySuccessWithDelaultLen(std::int32_t delaultLen, std::int32_t nowLen, const lintel::platform::Data& data) = 0;
};
