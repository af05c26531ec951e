// The ring panel: laid over the whole window while a door viewer rings. It names the
// viewer (looked up in the session's device list, asking the cloud again every second until
// the list names it or the panel leaves), shows the visitor's picture once the viewer sent
// it, and offers hang-up (1000), voice answer (1001) and video answer (1002). Every button
// first stops the ring; an answer slides the live view in over the panel, which leaves
// 0.25 s later. It is laid out for its own size, upright or wide, and follows the window.
#pragma once

#include <QPointer>
#include <QUrl>
#include <optional>

#include "Common/BackgroundView.h"
#include "platform/queues.h"

class DiviradButton;

class ConnectView : public BackgroundView {
  Q_OBJECT
 public:
  explicit ConnectView(const QRect& frame, QWidget* parent = nullptr);
  ~ConnectView() override;

  QString deviceUid() const { return deviceUid_; }
  void setDeviceUid(const QString& uid);
  // The ring's call id; none for a ring that came as a push.
  const std::optional<QString>& sid() const { return sid_; }
  void setSid(const std::optional<QString>& sid) { sid_ = sid; }
  const std::optional<QString>& userUid() const { return userUid_; }
  void setUserUid(const std::optional<QString>& uid) { userUid_ = uid; }
  QUrl picUrl() const { return picUrl_; }
  void setPicUrl(const QUrl& url);

  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::ImageView* imageView() const { return imageView_; }
  DiviradButton* button(int tag) const;

  void buttonClick(int tag);
  // Slides down out of its window and goes.
  void removeTheView();
  // Goes at once.
  void removeAtOnce();
  // On its way out (hung up, answered or closed).
  bool isLeaving() const { return leaving_; }
  // Keeps covering its parent (the window) as it is resized or turns.
  void followParent();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stopNaming();
  void slideOut();
  // Upright (as tall as wide or taller) or wide, for the panel's own size.
  void layoutForSize();
  QString deviceUid_;
  std::optional<QString> sid_, userUid_;
  QUrl picUrl_;
  lintel::platform::Label* nameLabel_ = nullptr;
  lintel::platform::ImageView* imageView_ = nullptr;
  QList<DiviradButton*> buttons_;
  lintel::platform::TaskId nameRetry_ = 0;
  bool leaving_ = false;  // hung up, answered or closed: takes no more presses
  bool sliding_ = false;
};
