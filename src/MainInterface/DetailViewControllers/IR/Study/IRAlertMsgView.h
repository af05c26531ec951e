// The learning prompt: a 300 x 87 message box on a black layer at alpha 0.4 that covers the
// window (and so takes every touch) while the transponder waits for the appliance's own remote.
// It hides itself after the given time; hiding ends the learning window (the application
// delegate's learning delegate is cleared), once.
#pragma once

#include <QPointer>

#include "platform/notification_center.h"
#include "platform/ui/controls.h"

class IRAlertMsgView : public lintel::platform::View {
  Q_OBJECT
 public:
  static IRAlertMsgView* instanceIRAlertMSGView();
  void showSomeTime(std::int64_t seconds);
  // Safe to call more than once: only the first call hides and clears the learning delegate.
  void hide();
  bool isShown() const { return !modelView_.isNull(); }
  lintel::platform::Label* theMsgLabel() const { return theMsgLabel_; }
  lintel::platform::View* modelView() const { return modelView_; }

 private:
  IRAlertMsgView();
  void orientationWillChange(int orientation);
  lintel::platform::Label* theMsgLabel_ = nullptr;
  QPointer<lintel::platform::View> modelView_;
  lintel::platform::ScopedObserver rotation_;
};
