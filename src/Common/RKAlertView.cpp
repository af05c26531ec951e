/*
 * Builds alerts that answer their own button presses: the constructor stores the two blocks, and
 * alertViewClickedButtonAtIndex picks the one to run. The static forms create the alert on the
 * heap, set what differs between them, show it and hand it back to the caller.
 */
#include "Common/RKAlertView.h"

// An empty confirm title becomes an empty list, so the base gets no other button besides the
// cancel one.
RKAlertView::RKAlertView(const QString& title, const QString& message, const QString& cancelTitle,
                         const QString& confirmTitle, ConfirmBlock confrimBlock, CancelBlock cancelBlock)
    : AlertView(title, message, nullptr, cancelTitle,
                confirmTitle.isEmpty() ? QStringList() : QStringList{confirmTitle}),
      confirmBlock_(std::move(confrimBlock)),
      cancelBlock_(std::move(cancelBlock)) {
  setObjectName("rkAlertView");
  setDelegate(this);
}

RKAlertView* RKAlertView::showAlertWithTitle(const QString& title, const QString& message, const QString& cancelTitle,
                                             const QString& confirmTitle, ConfirmBlock confrimBlock,
                                             CancelBlock cancelBlock) {
  auto* a = new RKAlertView(title, message, cancelTitle, confirmTitle, std::move(confrimBlock), std::move(cancelBlock));
  a->show();
  return a;
}

RKAlertView* RKAlertView::showNoCancelBtnAlertWithTitle(const QString& title, const QString& message,
                                                        const QString& confirmTitle, ConfirmBlock confrimBlock) {
  auto* a = new RKAlertView(title, message, confirmTitle, QString(), std::move(confrimBlock), nullptr);
  // Set before show(), so that a press on the lone button counts as a confirm whatever index it
  // reports.
  a->confirmOnly_ = true;
  a->show();
  return a;
}

RKAlertView* RKAlertView::showAlertPlainTextWithTitle(const QString& title, const QString& message,
                                                      const QString& cancelTitle, const QString& confirmTitle,
                                                      Style alertViewStyle, ConfirmBlock confrimBlock,
                                                      CancelBlock cancelBlock) {
  auto* a = new RKAlertView(title, message, cancelTitle, confirmTitle, std::move(confrimBlock), std::move(cancelBlock));
  a->setAlertViewStyle(alertViewStyle);
  a->show();
  return a;
}

void RKAlertView::alertViewClickedButtonAtIndex(lintel::platform::AlertView*, int buttonIndex) {
  // When the confirm block is missing a confirm does nothing; it does not fall through to the
  // cancel block.
  if (buttonIndex == 1 || confirmOnly_) {
    if (confirmBlock_) confirmBlock_(this);
  } else if (cancelBlock_) {
    cancelBlock_();
  }
}
