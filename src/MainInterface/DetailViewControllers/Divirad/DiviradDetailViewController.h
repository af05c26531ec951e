// A door viewer's page. So far only what the session model sets when it opens a viewer's
// alarms: the viewer's uid and bid.
#pragma once

#include "app/ZqDefaultViewController.h"

class DiviradDetailViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit DiviradDetailViewController(QObject* parent = nullptr);
  QString uid() const { return uid_; }
  void setUid(const QString& uid) { uid_ = uid; }
  QString bid() const { return bid_; }
  void setBid(const QString& bid) { bid_ = bid; }

 private:
  QString uid_, bid_;
};
