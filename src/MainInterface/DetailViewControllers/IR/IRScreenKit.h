// What the infrared screens share: texts and toasts, saving through the open device screen,
// the room list of an open transponder, and the grid of 130 x 100 tiles in a scroll view that
// the device, add-device, rooms and room-chooser screens lay out alike.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QRectF>
#include <QScrollArea>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRTransponderStore.h"
#include "app/ItemButton.h"
#include "app/ZqDefaultViewController.h"
#include "platform/ui/table_view.h"

// The rooms of one open transponder. The device screen and the rooms screen share this one
// list (never a copy) with the screens they open, which change its rooms and devices in place.
using IRSceneList = IRTransponderStore::SceneArray;

// What the application delegate's theCurrentIRSceneVC answers: it writes the whole room list
// of its transponder to the store.
class IRScenesSaver {
 public:
  virtual ~IRScenesSaver() = default;
  virtual bool writeDatasToLocal() = 0;
};

namespace ir_screens {

QString text(const char* key);
// The text of `key` with each "%@", "%d", "%ld" or "%lu" replaced by the next argument.
QString formatted(const char* key, std::initializer_list<QString> args);
// The application's toast.
void toast(const QString& message);
// The key of a code-library entry's name in the display language: "en" for English, else "ch".
const char* libraryNameKey();
// A label that shows a name from the user or a peer (a device's, a code's): too long, it shrinks
// and then loses its middle, so that names that differ only at an end stay apart.
void showsAName(lintel::platform::Label* label);

// Saves through the application delegate's theCurrentIRSceneVC: nothing when none is
// recorded (or it saves nothing), else the write's result.
std::optional<bool> writeThroughTheCurrentIRSceneVC();

// Dresses a text field of the infrared screens: a thin grey rounded border, a white ground,
// black text and its placeholder in the kit's secondary grey. The colours go through the
// palette: a style sheet colour would also make the placeholder its half-transparent shade,
// which reads at 4:1 on white.
void dressTextField(QLineEdit* field, int horizontalPadding = 4);

// A picture by the name a table gives; a name with ".png" also finds our picture without it.
QPixmap picture(const QString& name);

// The device type's tile pictures (types 3 and 5 share the set-top box); empty above 8.
struct TilePictures {
  QString normal, highlighted;
};
TilePictures devicePictures(std::int64_t type);
// The room type's name key and pictures; empty outside 0 to 7.
struct RoomKind {
  const char* nameKey = nullptr;
  QString normal, highlighted;
};
RoomKind roomKind(std::int64_t type);

// The grid for a screen `width` points wide: as many 130-point columns as fit with gaps of at
// least 4 points between them and at the sides, the gaps equal.
struct Grid {
  int columns = 1;
  double gap = 0;
  QRectF tileFrame(int k) const;
  // The content height that `count` tiles need in a scroll view `frameHeight` high.
  double contentHeight(int count, double frameHeight) const;
};
Grid gridForWidth(double width);

// The "goback" bar button of the remote and matching screens: 50 x 30, the back arrow with its
// pressed picture for `pressedState`, a white title fitted at 0.6 of the button.
lintel::platform::Button* goBackButton(lintel::platform::ControlState pressedState);

}  // namespace ir_screens

// The base of the four grid screens: a black strip over the bar, a back button, a scroll view
// 64 points below the screen's top (our views begin below the bar) as wide as the screen in
// the current orientation, and the tiles laid out again on rotation.
class IRGridViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit IRGridViewController(QObject* parent = nullptr);

  QScrollArea* backScrollView() const { return backScrollView_; }
  // The tiles in the scroll view, in order.
  std::vector<ItemButton*> tiles() const;
  bool isGoingToPortrait() const { return isGoingToPortrait_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;
  virtual void reloadTheButtons() = 0;
  void comeBack();

 protected:
  // Removes every tile.
  void clearTiles();
  // A new tile at index k (tag k), placed in the grid.
  ItemButton* addTile(int k, const QColor& background);
  // Places the scroll view and the tiles for the orientation (at once: `duration` is not used);
  // where the tiles do not fit, the page scrolls with its scroll bar beside them.
  void layoutForOrientation(bool portrait, double duration);
  // Records the window's orientation of now and lays the grid out for the window's size of now
  // (a screen coming into view again after the window changed under a screen above it).
  void layoutForTheWindow();
  // A 50 x 30 bar button with two pictures and a title.
  lintel::platform::Button* barButton(const char* name, const char* normal, const char* pressed, const char* titleKey);
  void setBackButton();

 private:
  QSize screenSize(bool portrait) const;
  QPointer<QScrollArea> backScrollView_;
  QPointer<QWidget> content_;
  bool isGoingToPortrait_ = true;
};

// The base of the infrared list screens: a black strip over the bar and a plain table below
// the bars (the screen's height less 64 points), laid out again on rotation.
class IRListViewController : public ZqDefaultViewController {
  Q_OBJECT
 public:
  explicit IRListViewController(QObject* parent = nullptr);
  lintel::platform::TableView* tableView() const { return tableView_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void resetViewBoundsToAdaptToNewOrientationWithOrientation(lintel::platform::InterfaceOrientation o,
                                                             double duration) override;

 protected:
  // Makes the table (data source and delegate: the screen).
  lintel::platform::TableView* loadTheTableView();
  // The bar's right button "editButton" on the settings picture, titled by `titleKey`.
  void setEditBarButton(const char* titleKey, std::function<void()> onTap);

 private:
  QPointer<lintel::platform::TableView> tableView_;
};
