#pragma once
// The marker that the screens and models had their chance with the gateway maker's cloud: every
// request posted to it so far has had its answer handled (the client's count of requests in
// flight is back to zero), the event loop run by `settle` after each look.
#include <QTest>

#include "MainInterface/DetailViewControllers/Sensor/GatewayCloud.h"
#include "support/patience.h"

namespace lintel::testing {

template <class Settle>
bool everyCloudAnswerHandled(Settle&& settle) {
  return QTest::qWaitFor(
      [&] {
        settle();
        return lintel::sensor::GatewayCloudClient::shared().requestsInFlight() == 0;
      },
      kPatienceMs);
}

}  // namespace lintel::testing
