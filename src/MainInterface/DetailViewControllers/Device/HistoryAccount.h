// What the history screen needs of the hub, until the hub is there to ask: the gateway
// account's name and password as the hub knows them at the moment of a request, and the
// gateway-information request that lets the hub learn them.
#pragma once

#include <QPair>
#include <QString>
#include <functional>

struct HistoryAccount {
  // The gateway account's name and password, read at each request (empty while unknown).
  std::function<QPair<QString, QString>()> current;
  // Sends the gateway-information request (run on a background queue).
  std::function<void()> requestGatewayInfo;
};
