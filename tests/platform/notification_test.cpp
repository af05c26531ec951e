/*
 * Checks which observers a posted notification reaches, on which thread, and what removal does.
 * Each test has a center of its own, so no observers are shared between them.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/notification_center.h"

using namespace lintel::platform;

TEST(NotificationCenter, DeliversByNameOnThePostingThreadWithPayload) {
  NotificationCenter center;
  std::vector<std::string> seen;
  std::thread::id deliveredOn;
  auto a = center.addObserver("permitJoinGatewayNotification", [&](const Notification& n) {
    deliveredOn = std::this_thread::get_id();
    seen.push_back("a:" + std::any_cast<std::string>(n.userInfo.at("name")));
  });
  center.addObserver("", [&](const Notification& n) { seen.push_back("all:" + n.name); });
  center.addObserver("other", [&](const Notification&) { seen.push_back("other"); });
  std::thread t([&] { center.post("permitJoinGatewayNotification", {{"name", std::string("lamp")}}); });
  // The id must be read before join(), after which the thread object no longer names a thread.
  std::thread::id poster = t.get_id();
  t.join();
  EXPECT_EQ(deliveredOn, poster);
  EXPECT_EQ(seen, (std::vector<std::string>{"a:lamp", "all:permitJoinGatewayNotification"}));
  center.removeObserver(a);
  seen.clear();
  center.post("permitJoinGatewayNotification");
  EXPECT_EQ(seen, (std::vector<std::string>{"all:permitJoinGatewayNotification"}));
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  int second = 0;
  // Declared first and captured by reference, because the observer that removes t2 is registered
  // before t2 has its value. That order of registration lets the removal come before the second
  // observer's turn.
  NotificationCenter::Token t2 = 0;
  center.addObserver("n", [&](const Notification&) { center.removeObserver(t2); });
  t2 = center.addObserver("n", [&](const Notification&) { ++second; });
  center.post("n");
  EXPECT_EQ(second, 0);
  {
    ScopedObserver scoped("n", [&](const Notification&) { ++second; }, center);
    center.post("n");
  }
  center.post("n");
  EXPECT_EQ(second, 1);
}
