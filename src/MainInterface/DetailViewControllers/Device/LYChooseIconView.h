// The icon chooser: a panel over a dimmed backdrop on the main window that offers the
// built-in icons for scenes (kind 0, 8 icons) or groups (kind 1, 18 icons) in rows of six.
// Pressing an icon hands its picture to the delegate and closes the panel; a tap on the
// backdrop closes it without a choice. One chooser serves the process; the delegate is set
// before each show and cleared at each hide. While shown it follows every change of the
// window's size, taking its frames from the window as it is now.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/ui/controls.h"
#include "platform/ui/table_view.h"

class LYChooseIconView;

class SelectItemIconDelegate {
 public:
  virtual ~SelectItemIconDelegate() = default;
  virtual void selectOneIconImage(const QPixmap& image) { (void)image; }
  // Whether selectOneIconImage is implemented (the chooser only calls it then).
  virtual bool answersSelectOneIconImage() const { return true; }
};

// One row of icons: a horizontal strip of buttons ("iconButton0", ...).
class LYChooseIconTableViewCell : public lintel::platform::TableViewCell {
  Q_OBJECT
 public:
  static constexpr char kReuseIdentifier[] = "theIconCellid";
  LYChooseIconTableViewCell();

  void fillWithIconsArray(const std::vector<std::string>& icons, lintel::platform::IndexPath indexPath, bool portrait,
                          LYChooseIconView* object);
  void resetContentWithArray(const std::vector<std::string>& icons);
  void iconBtnClick(lintel::platform::Button* button);

  QScrollArea* scrollView() const { return scrollView_; }
  lintel::platform::IndexPath theIndexPath() const { return theIndexPath_; }
  std::vector<lintel::platform::Button*> iconButtons() const;
  void layoutSubviews() override;

 private:
  QScrollArea* scrollView_ = nullptr;
  QWidget* strip_ = nullptr;
  QPointer<LYChooseIconView> theChooseView_;
  lintel::platform::IndexPath theIndexPath_;
};

class LYChooseIconView : public lintel::platform::View,
                         public lintel::platform::TableViewDataSource,
                         public lintel::platform::TableViewDelegate {
  Q_OBJECT
 public:
  static LYChooseIconView* defaultChooseIconView();

  void showWithType(int kind);
  void setDelegate(SelectItemIconDelegate* d) { delegate_.set(d); }
  SelectItemIconDelegate* delegate() const { return delegate_.get(); }
  void hide();
  void tapGesture() { hide(); }
  void selectedTheIconWithIndexPath(lintel::platform::IndexPath indexPath, int tag);

  void loadTheIconsDataWithType(int kind);
  void configeTheView();
  void resetContentWithType(int kind);
  void orientationChangedWithOrientation(int orientation);

  const std::vector<std::string>& theDataSourceArray() const { return theDataSourceArray_; }
  lintel::platform::TableView* theIconsTableView() const { return theIconsTableView_; }
  lintel::platform::View* modelView() const { return modelView_; }
  int theCurrentType() const { return theCurrentType_; }
  bool isPortrait() const { return isPortrait_; }
  bool isShown() const { return shown_; }

  // Table.
  int tableViewNumberOfRowsInSection(lintel::platform::TableView* tv, int section) override;
  lintel::platform::TableViewCell* tableViewCellForRowAtIndexPath(lintel::platform::TableView* tv,
                                                                  lintel::platform::IndexPath ip) override;
  double tableViewHeightForRowAtIndexPath(lintel::platform::TableView* tv, lintel::platform::IndexPath ip) override;
  double tableViewHeightForHeaderInSection(lintel::platform::TableView* tv, int section) override;
  double tableViewHeightForFooterInSection(lintel::platform::TableView* tv, int section) override;
  QWidget* tableViewViewForHeaderInSection(lintel::platform::TableView* tv, int section) override;

 private:
  LYChooseIconView();
  // The screen's size in the current orientation (W, H).
  QSize screenSize() const;
  QRect panelFrame() const;
  void layoutInWindow();

  lintel::platform::WeakDelegate<SelectItemIconDelegate> delegate_;
  std::vector<std::string> theDataSourceArray_;
  lintel::platform::TableView* theIconsTableView_ = nullptr;
  QPointer<lintel::platform::View> modelView_;
  int theCurrentType_ = 100;
  bool isPortrait_ = true;
  bool shown_ = false;
  lintel::platform::ScopedObserver orientationObserver_;
  QMetaObject::Connection laidOut_;
};
