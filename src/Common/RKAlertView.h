// An alert view driven by blocks: it is its own delegate; button 1 runs the confirm block
// with the alert, any other button the cancel block. The one-button form puts the confirm
// title in the cancel position and runs the confirm block. A missing block is skipped.
#pragma once

#include <functional>

#include "platform/ui/alert_view.h"

class RKAlertView : public lintel::platform::AlertView, public lintel::platform::AlertViewDelegate {
  Q_OBJECT
 public:
  using ConfirmBlock = std::function<void(RKAlertView*)>;
  using CancelBlock = std::function<void()>;

  RKAlertView(const QString& title, const QString& message, const QString& cancelTitle, const QString& confirmTitle,
              ConfirmBlock confrimBlock, CancelBlock cancelBlock);

  static RKAlertView* showAlertWithTitle(const QString& title, const QString& message, const QString& cancelTitle,
                                         const QString& confirmTitle, ConfirmBlock confrimBlock,
                                         CancelBlock cancelBlock);
  static RKAlertView* showNoCancelBtnAlertWithTitle(const QString& title, const QString& message,
                                                    const QString& confirmTitle, ConfirmBlock confrimBlock);
  static RKAlertView* showAlertPlainTextWithTitle(const QString& title, const QString& message,
                                                  const QString& cancelTitle, const QString& confirmTitle,
                                                  Style alertViewStyle, ConfirmBlock confrimBlock,
                                                  CancelBlock cancelBlock);

  void alertViewClickedButtonAtIndex(lintel::platform::AlertView* alert, int buttonIndex) override;

 private:
  ConfirmBlock confirmBlock_;
  CancelBlock cancelBlock_;
  bool confirmOnly_ = false;
};
