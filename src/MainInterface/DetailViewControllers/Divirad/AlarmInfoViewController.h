// A door viewer's alarm list. So far only what its openers set: the viewer's bid and name.
#pragma once

#include "app/ZqDefaultViewController.h"

class AlarmInfoViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit AlarmInfoViewController(QObject* parent = nullptr);
  QString deviceBid() const { return deviceBid_; }
  void setDeviceBid(const QString& bid) { deviceBid_ = bid; }
  QString deviceName() const { return deviceName_; }
  void setDeviceName(const QString& name) { deviceName_ = name; }

 private:
  QString deviceBid_, deviceName_;
};
