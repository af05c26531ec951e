// The door-viewer tab (tab 3 of the hub): the bound viewers as a grid of tiles (name,
// online or dimmed, unread-alarm badge), refreshed on a pull and at every appearance (after
// logging the kit in when needed), a tap opens the viewer's page. The bar button binds a
// viewer in manager mode ("add") or asks for the manager password ("config"). The first
// appearance in the process may offer to turn offline pushes on.
#pragma once

#include <QPointer>
#include <memory>

#include "app/ZqDefaultViewController.h"
#include "platform/notification_center.h"
#include "platform/ui/collection_view.h"
#include "viewer/Call/transportapi/KitModels.h"

class DetailTabBarViewController;
class RoundImageView;

class DiviradCell : public lintel::platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit DiviradCell(QWidget* parent = nullptr);
  // Lays the tile out for its width (the grid sizes the cell first).
  void layoutSubviews() override;
  void setCellDataWithList(const std::shared_ptr<BindBody>& body, const QList<std::shared_ptr<OnlinesModel>>& onlines);

  bool isOnline() const { return isOnline_; }
  std::shared_ptr<OnlinesModel> onlineModel() const { return onlineModel_.lock(); }
  RoundImageView* headImageView() const { return headImageView_; }
  lintel::platform::View* bgImageView() const { return bgImageView_; }
  lintel::platform::Label* nameLabel() const { return nameLabel_; }
  lintel::platform::Label* alarmLabel() const { return alarmLabel_; }

 private:
  bool isOnline_ = false;
  RoundImageView* headImageView_ = nullptr;
  lintel::platform::View* bgImageView_ = nullptr;
  lintel::platform::Label* nameLabel_ = nullptr;
  lintel::platform::Label* alarmLabel_ = nullptr;
  std::weak_ptr<OnlinesModel> onlineModel_;
};

class YKDiviradViewController : public ZqDefaultViewController,
                                public lintel::platform::CollectionViewDataSource,
                                public lintel::platform::CollectionViewDelegate {
  Q_OBJECT
 public:
  explicit YKDiviradViewController(QObject* parent = nullptr);

  // Titles the bar button for the user mode ("config" in mode 0, "add" in mode 1).
  Q_INVOKABLE void reloadDeviceTableView();
  // Rebuilds the bar button (after a correct manager password).
  Q_INVOKABLE void reloadMonitorManagerType() { setTheNavigationView(); }
  Q_INVOKABLE void setTheNavigationView();
  void editButtonClidk();
  void loadYKDiviradDevice();
  void refreshingDeviceItems();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  lintel::platform::CollectionView* collectionView() const { return collectionView_; }
  const QList<std::shared_ptr<BindBody>>& listArray() const { return listArray_; }
  const QList<std::shared_ptr<OnlinesModel>>& onlineArray() const { return onlineArray_; }
  lintel::platform::Button* editButton() const { return editButton_; }
  // The tile size for a screen whose shorter side is `s`.
  static QSize tileSize(int s);
  // The grid's frame for the window as it is now: the screen's width, between the bars.
  static QRect gridFrame();

  int collectionViewNumberOfItemsInSection(lintel::platform::CollectionView* cv, int section) override;
  lintel::platform::CollectionViewCell* collectionViewCellForItemAtIndexPath(lintel::platform::CollectionView* cv,
                                                                            lintel::platform::IndexPath ip) override;
  QSize collectionViewSizeForItemAtIndexPath(lintel::platform::CollectionView* cv,
                                             lintel::platform::IndexPath ip) override;
  void collectionViewDidSelectItemAtIndexPath(lintel::platform::CollectionView* cv,
                                              lintel::platform::IndexPath ip) override;

  // Forgets that the push reminder ran in this process (tests).
  static void resetPushReminderForTests();

 private:
  DetailTabBarViewController* hub() const;
  QPointer<DetailTabBarViewController> mainInterface_;
  lintel::platform::CollectionView* collectionView_ = nullptr;
  QList<std::shared_ptr<BindBody>> listArray_;
  QList<std::shared_ptr<OnlinesModel>> onlineArray_;
  QPointer<lintel::platform::Button> editButton_;
  lintel::platform::ScopedObserver loginObserver_;
};
