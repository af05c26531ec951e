// A door viewer's snapshot gallery. So far only what the viewer's page sets: its uid.
#pragma once

#include <memory>

#include "app/ZqDefaultViewController.h"
#include "viewer/Call/transportapi/KitModels.h"

class SnapshotViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit SnapshotViewController(QObject* parent = nullptr);
  const QString& deviceUid() const { return deviceUid_; }
  void setDeviceUid(const QString& v) { deviceUid_ = v; }

 private:
  QString deviceUid_;
};
