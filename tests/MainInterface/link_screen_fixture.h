// What the login and manager password screen tests share: a 375 x 667 key window, a gateway
// link of the test's own pointed at a fake cloud relay on loopback, and the toasts shown.
#pragma once

#include <QLabel>
#include <QStringList>
#include <memory>

#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/queues.h"
#include "platform/strings.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/ui_test.h"

class LinkScreenTest : public lintel::testing::UiTest {
 protected:
  // The link's settings: every cloud address is the relay's.
  JNI_iOS_SDK::Config relayConfig() const {
    JNI_iOS_SDK::Config config;
    config.cloudHost = config.alternateCloudHost = "127.0.0.1";
    config.cloudPort = config.alternateCloudPort = config.ipv6CloudPort = relay.port();
    return config;
  }
  // Shows `root` in a new key window.
  void showWindowWith(lintel::platform::ViewController* root) {
    window = std::make_unique<lintel::platform::Window>();
    window->resize(375, 667);
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
  }
  // The screens' neighbours back to none.
  virtual void resetNeighbours() = 0;

  void TearDown() override {
    window.reset();
    settle();
    resetNeighbours();
    lintel::platform::drainGlobalQueues();  // background work that uses the link ends first
    link->ReleaseResource();
    UiTest::TearDown();
  }

  // The texts of the toasts on the window now.
  QStringList toasts() const {
    QStringList out;
    for (auto* l : window->findChildren<QLabel*>("toastLabel")) out << l->text();
    return out;
  }
  static QString text(const char* key) { return QString::fromStdString(lintel::platform::localizedString(key)); }

  lintel::fakes::FakeCloudRelay relay;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::unique_ptr<lintel::platform::Window> window;
};
