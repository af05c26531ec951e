// A door viewer's visitor log. So far only what the viewer's page sets: its bid and name.
#pragma once

#include <memory>

#include "app/ZqDefaultViewController.h"
#include "viewer/Call/transportapi/KitModels.h"

class VisitorlogViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit VisitorlogViewController(QObject* parent = nullptr);
  const QString& deviceBid() const { return deviceBid_; }
  void setDeviceBid(const QString& v) { deviceBid_ = v; }
  const QString& deviceName() const { return deviceName_; }
  void setDeviceName(const QString& v) { deviceName_ = v; }

 private:
  QString deviceBid_;
  QString deviceName_;
};
