// Pull-to-refresh for table views: a header the user pulls down past the top of the list, or
// a footer pulled up past its end. Pulled 60 points or more and let go, it shows its
// spinner and "refreshing" text, stays in view and runs its action; endRefreshing() puts it
// away. Its texts (pull, release, refreshing) are the screen's; with a date key it keeps the
// time of its last refresh in user defaults and shows it.
// The table drives it (TableView::addHeaderRefresh / addFooterRefresh), and so does a
// collection view (CollectionView::addHeaderRefresh); a screen may also start it in code with
// beginRefreshing().
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/ui/controls.h"

namespace lintel::platform {

class TableView;

class RefreshControl : public QWidget {
  Q_OBJECT
 public:
  enum Position { Header, Footer };
  enum State { Idle, Pulling, WillRefresh, Refreshing };
  static constexpr int kHeight = 60;

  RefreshControl(Position position, TableView* table);
  // For another scrolling host: `changed` runs when refreshing starts or ends.
  RefreshControl(Position position, std::function<void(RefreshControl*)> changed);
  Position position() const { return position_; }
  State state() const { return state_; }
  bool isRefreshing() const { return state_ == Refreshing; }
  void setAction(std::function<void()> action) { action_ = std::move(action); }
  void setTexts(const QString& pull, const QString& release, const QString& refreshing);
  // Keeps and shows the last refresh time under this user-defaults key.
  void setDateKey(const QString& key);
  QString text() const;

  void beginRefreshing();
  void endRefreshing();

  // From the table while the user pulls: how far past the edge, then the release.
  void pulled(double distance);
  void released();

 protected:
  // Its texts and spinner follow its width (the table's, at every change of the window's size).
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layOut();
  void setState(State s);
  void updateTexts();
  Position position_;
  QPointer<TableView> table_;
  std::function<void(RefreshControl*)> changed_;
  State state_ = Idle;
  std::function<void()> action_;
  QString pull_, release_, refreshing_, dateKey_;
  Label* label_ = nullptr;
  Label* date_ = nullptr;
  ActivityIndicatorView* spinner_ = nullptr;
};

}  // namespace lintel::platform
