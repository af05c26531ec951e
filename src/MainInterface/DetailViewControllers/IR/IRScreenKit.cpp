/*
 * Gives the infrared screens their shared texts, pictures and saving, and lays out their tile
 * grids and tables. On a grid screen viewDidLoad builds the scroll view and its content widget,
 * and viewWillAppear then has the subclass fill it through reloadTheButtons. A showing, a new tile
 * and a turn all end in layoutForOrientation, which places the tiles by the Grid from
 * gridForWidth. A list screen has no table until loadTheTableView is called; from then on a turn
 * resizes and reloads it.
 */
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Common/Toast.h"
#include "app/ViewExtensions.h"
#include "app/AppDelegate.h"
#include "platform/log.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/text_style.h"
#include "platform/ui/view_controller.h"

using namespace lintel::platform;

namespace ir_screens {

QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

// Walks the slots once and copies the text between them. Inserted arguments are not scanned again,
// so a device name containing "%d" stays as it is. Slots beyond the last argument become empty and
// surplus arguments are dropped: "%@ of %@" with only "A" gives "A of ".
QString formatted(const char* key, std::initializer_list<QString> args) {
  static const QRegularExpression slot(QStringLiteral("%(@|d|ld|lu|u)"));
  QString format = text(key), out;
  auto next = args.begin();
  qsizetype from = 0;
  for (auto it = slot.globalMatch(format); it.hasNext();) {
    auto m = it.next();
    out += format.mid(from, m.capturedStart() - from);
    out += next != args.end() ? *next++ : QString();
    from = m.capturedEnd();
  }
  return out + format.mid(from);
}

void toast(const QString& message) {
  if (auto* app = AppDelegate::defaultDelegate()) app->alertWithDefaultColorMSG(message);
  else Toast::alertWithDefaultColorMSG(message);
}

const char* libraryNameKey() { return AppDelegate::getCurrentLanguage() == 1 ? "en" : "ch"; }

void showsAName(Label* label) {
  if (!label) return;
  label->setAdjustsFontSizeToFitWidth(true);
  label->setLineBreakMode(Qt::ElideMiddle);
}

// No value means there is no delegate or its screen is not an IRScenesSaver; false means the write
// itself reported failure. Callers must keep the two apart.
std::optional<bool> writeThroughTheCurrentIRSceneVC() {
  auto* app = AppDelegate::defaultDelegate();
  auto* saver = app ? dynamic_cast<IRScenesSaver*>(app->theCurrentIRSceneVC()) : nullptr;
  if (!saver) return std::nullopt;
  return saver->writeDatasToLocal();
}

void dressTextField(QLineEdit* field, int horizontalPadding) {
  // The selector names the field by its objectName, so the name has to be set before this call.
  field->setStyleSheet(QStringLiteral("QLineEdit#%1 { border: 1px solid #C8C7CC; border-radius: 5px; background: white; "
                                      "padding: 0 %2px; }")
                           .arg(field->objectName())
                           .arg(horizontalPadding));
  QPalette colours = field->palette();
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::PlaceholderText, lintel::platform::kSecondaryTextColor);
  field->setPalette(colours);
}

QPixmap picture(const QString& name) {
  if (name.endsWith(".png") && !hasImageNamed(name)) return imageNamed(name.chopped(4));
  return imageNamed(name);
}

TilePictures devicePictures(std::int64_t type) {
  // Indexed by the device type, so the order is the mapping: type 7 gives "ic_grid_light_normal".
  // A new type needs an entry here and a higher bound in the check below, which keeps other
  // numbers from reading outside the array.
  static const char* const kNames[] = {"air", "dvd", "fans", "stb", "pjt", "stb", "tv", "grid_light", "custom"};
  if (type < 0 || type > 8) return {};
  const QString base = QStringLiteral("ic_%1_").arg(kNames[type]);
  return {base + "normal", base + "highlighted"};
}

RoomKind roomKind(std::int64_t type) {
  // Indexed by the room type. The picture names stand here whole, since the highlighted ones of
  // types 2 and 6 do not follow the pattern that devicePictures builds.
  static const RoomKind kRooms[] = {
      {"IRBedRoom", "ic_bedroom_normal", "ic_bedroom_highlighted"},
      {"IRSitting", "ic_livingroom_normal", "ic_livingroom_highlighted"},
      {"IROffice", "ic_officeroom_normal", "ic_officeroomhig_hlighted"},
      {"IRMeeting", "ic_meetingroom_normal", "ic_meetingroom_highlighted"},
      {"IRKitchen", "ic_cookroom_normal", "ic_cookroom_highlighted"},
      {"IRDining", "ic_diningroom_normal", "ic_diningroom_highlighted"},
      {"IRWashing", "ic_bathroom_normal", "ic_bathroomhighlighted"},
      {"IRCustomSce", "ic_custom_normal", "ic_custom_highlighted"},
  };
  if (type < 0 || type > 7) return {};
  return kRooms[type];
}

// Fills the rows from the left. With 2 columns and a gap of 38, tile 5 is in row 2, column 1: x =
// 38 + 168 = 206 and y = 38 + 2 * 138 = 314.
QRectF Grid::tileFrame(int k) const {
  const int r = k / columns, c = k % columns;
  return QRectF(gap + (gap + 130) * c, gap + (gap + 100) * r, 130, 100);
}

// Returns frameHeight itself while the rows fit; layoutForOrientation takes a larger result to
// mean that the page scrolls. With 2 columns and a gap of 38, 10 tiles make 5 rows; in a frame of
// 603 the fifth ends at 5 * 138 = 690, so the height becomes 728.
double Grid::contentHeight(int count, double frameHeight) const {
  const int rows = (count + columns - 1) / columns;
  double height = frameHeight;
  for (int r = 0; r < rows; ++r)
    if ((gap + 100) * (r + 1) > height) height = gap + (gap + 100) * (r + 1);
  return height;
}

Grid gridForWidth(double width) {
  Grid g;
  // As many columns as keep a gap of at least 4 points between the tiles and beside them.
  constexpr double kLeastGap = 4;
  // There is one gap more than there are columns, hence one least gap comes off the width before
  // the division. A width of 375 gives floor(371 / 134) = 2 columns and a gap of (375 - 260) / 3 =
  // 38.3. Below 138 there is still one column.
  g.columns = std::max(1, int(std::floor((width - kLeastGap) / (130 + kLeastGap))));
  g.gap = std::max(0.0, (width - 130.0 * g.columns) / (g.columns + 1));
  return g;
}

}  // namespace ir_screens

// --- the grid screens --------------------------------------------------------------------------

IRGridViewController::IRGridViewController(QObject* parent) : ZqDefaultViewController(parent) {}

QSize IRGridViewController::screenSize(bool portrait) const {
  auto& app = Application::sharedApplication();
  return portrait ? QSize(app.mainScreenShorterSide(), app.mainScreenLongerSide())
                  : QSize(app.mainScreenLongerSide(), app.mainScreenShorterSide());
}

void IRGridViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  // The tiles scroll up and down where they do not fit the window, by a drag, the wheel or the
  // scroll bar, which shows where the page is.
  auto* scroll = new QScrollArea(view());
  scroll->setObjectName("backScrollView");
  setUpVerticalPage(scroll);
  scroll->setStyleSheet("QScrollArea#backScrollView { background: white; }");
  auto* content = new QWidget;
  content->setObjectName("backScrollContent");
  content->setAutoFillBackground(true);
  QPalette pal = content->palette();
  pal.setColor(QPalette::Window, Qt::white);
  content->setPalette(pal);
  scroll->setWidget(content);
  dragsMoveThePage(scroll);
  // Both pointers have to be set before the layout, which returns at once while either is null.
  backScrollView_ = scroll;
  content_ = content;
  layoutForOrientation(isGoingToPortrait_, 0);
  scroll->show();
}

void IRGridViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // Set before reloadTheButtons, because addTile lays the grid out for this orientation.
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  setStatusBarColor(Qt::black);
  reloadTheButtons();
  layoutForTheWindow();
}

void IRGridViewController::layoutForTheWindow() {
  // Shown again after the window changed under a screen above it (a remote): the grid takes the
  // window's size of now, not the one it had when it was last on top.
  isGoingToPortrait_ = isPortrait(interfaceOrientation());
  layoutForOrientation(isGoingToPortrait_, 0);
}

// The order of children() decides each tile's place in layoutForOrientation. Tiles marked
// "leaving" are still children until the event loop deletes them; counting them would push the new
// tiles down the grid.
std::vector<ItemButton*> IRGridViewController::tiles() const {
  std::vector<ItemButton*> out;
  if (!content_) return out;
  for (QObject* o : content_->children())
    if (auto* b = qobject_cast<ItemButton*>(o); b && !b->property("leaving").toBool()) out.push_back(b);
  return out;
}

// deleteLater lets a tile finish its own tap handler if the reload was started from there. The
// mark takes it out of tiles() at once, so addTile can follow directly.
void IRGridViewController::clearTiles() {
  for (ItemButton* b : tiles()) {
    b->setProperty("leaving", true);
    b->hide();
    b->deleteLater();
  }
}

// k only gives the name and the tag; the place comes from the order of creation. Tiles must
// therefore be added as 0, 1, 2 and so on for tags and places to agree, and not before viewDidLoad
// has made the content widget.
ItemButton* IRGridViewController::addTile(int k, const QColor& background) {
  auto* b = new ItemButton(content_);
  b->setObjectName(QStringLiteral("tile%1").arg(k));
  b->setTag(k);
  b->setWithFrame(QRect());
  b->setBackgroundColor(background);
  b->show();
  // The grid with one more tile: it may need the scroll bar now, and the width beside it.
  layoutForOrientation(isGoingToPortrait_, 0);
  return b;
}

void IRGridViewController::layoutForOrientation(bool portrait, double duration) {
  if (!backScrollView_ || !content_) return;
  const QSize s = screenSize(portrait);
  const QRect frame(0, 0, s.width(), std::max(0, s.height() - 64));
  const auto list = tiles();
  const int count = int(list.size());
  // Where the tiles are higher than the scroll view, its scroll bar shows beside them and the
  // grid takes the width the bar leaves, so that no tile lies under the bar.
  auto grid = ir_screens::gridForWidth(s.width());
  // The grid for the full width decides whether the page scrolls, and is kept if it does not.
  // Otherwise the narrower width changes gaps or columns, so the height is computed again at the
  // end. At 375 wide with a frame of 603, 10 tiles scroll; a bar 15 wide leaves 360, still 2
  // columns but a gap of 33.3 instead of 38.3.
  const bool scrolls = grid.contentHeight(count, frame.height()) > frame.height();
  const int width = scrolls ? std::max(1, s.width() - backScrollView_->verticalScrollBar()->sizeHint().width()) : s.width();
  if (scrolls) grid = ir_screens::gridForWidth(width);
  backScrollView_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The grid takes its new frames at once, a turn too: sliding from the old grid to the new
  // one, tiles of other rows pass over each other and their captions are drawn one over the
  // other for as long as the slide lasts (and a grid narrower than the window cuts them).
  (void)duration;
  backScrollView_->setGeometry(frame);
  for (int k = 0; k < count; ++k) list[std::size_t(k)]->setGeometry(grid.tileFrame(k).toRect());
  content_->resize(width, int(std::ceil(grid.contentHeight(count, frame.height()))));
}

void IRGridViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setCurrentOrientation(o);
  setDuration(duration);
  // Taken from o and recorded, so that tiles added after the turn are laid out for it too.
  isGoingToPortrait_ = isPortrait(o);
  layoutForOrientation(isGoingToPortrait_, duration);
}

Button* IRGridViewController::barButton(const char* name, const char* normal, const char* pressed,
                                        const char* titleKey) {
  auto* b = new Button;
  b->setObjectName(name);
  b->setImage(imageNamed(normal, QSize(18, 18)), StateNormal);
  b->setImage(imageNamed(pressed, QSize(18, 18)), StateHighlighted);
  b->setTitle(ir_screens::text(titleKey));
  b->setTitleColor(Qt::white);
  b->setTitleAdjustsFontSizeToFitWidth(true);
  b->setFontSize(15);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  b->resize(50, 30);
  return b;
}

void IRGridViewController::setBackButton() {
  NavigationItem* item = navigationItem();
  item->setHidesBackButton(true);
  Button* back = barButton("leftBarButton", "icon_back_normal", "icon_back_pressed", "goback");
  // With this as the context the connection ends when the screen is destroyed, so the handler
  // cannot reach a dead screen.
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  item->setLeftBarButtonItem(new BarButtonItem(back));
}

void IRGridViewController::comeBack() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- the list screens --------------------------------------------------------------------------


IRListViewController::IRListViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// onTap must hold a function, as the tap calls it without a test. It lives as long as the
// connection, so what it captures must stay valid until the button or the screen is gone.
void IRListViewController::setEditBarButton(const char* titleKey, std::function<void()> onTap) {
  auto* add = new Button;
  add->setObjectName("editButton");
  add->setBackgroundImage(imageNamed("icon_setting_normal"), StateNormal);
  add->setBackgroundImage(imageNamed("icon_setting_pressed"), StateSelected);
  add->setTitle(ir_screens::text(titleKey));
  add->setTitleAdjustsFontSizeToFitWidth(true);
  add->setFontSize(14);
  add->setTitleColor(Qt::white);
  add->setBorder(0.5, Qt::transparent);
  add->setCornerRadius(5);
  // The title stays inside the picture's light border. A title that would shrink below a
  // readable size in the 60 points ("添加红外数据" at 10 points ran over that border) widens the
  // button instead.
  constexpr double kTitleInset = 4;
  constexpr int kLeastTitleSize = 12;
  add->setContentEdgeInsets({0, kTitleInset, 0, kTitleInset});
  QFont least = add->font();
  least.setPixelSize(kLeastTitleSize);
  // The title's width at 12 pixels, both insets and 2 points to spare: a title 70 wide makes the
  // button 80, one of up to 50 leaves it at 60.
  const int needs = QFontMetrics(least).horizontalAdvance(add->currentTitle()) + 2 * int(kTitleInset) + 2;
  add->resize(std::max(60, needs), 30);
  connect(add, &Button::touchUpInside, this, [onTap = std::move(onTap)] { onTap(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(add));
}

void IRListViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  // Drops the style sheet the view has after the base class's viewDidLoad; a sheet on the view
  // would pass down to the table inside it.
  view()->setStyleSheet(QString());
}

// Meant to be called once, since each call puts another table into the view. The data source and
// delegate are not set here but left to the caller.
TableView* IRListViewController::loadTheTableView() {
  auto* table = new TableView(TableViewStyle::Plain, view());
  table->setObjectName("tableView");
  table->setBackgroundColor(Qt::transparent);
  table->setTableFooterView(new QWidget);
  auto& app = Application::sharedApplication();
  const bool portrait = isPortrait(interfaceOrientation());
  const int w = portrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  const int h = portrait ? app.mainScreenLongerSide() : app.mainScreenShorterSide();
  table->setGeometry(0, 0, w, h - 64);
  table->show();
  tableView_ = table;
  return table;
}

void IRListViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setStatusBarColor(Qt::black);
}

void IRListViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  setDuration(duration);
  setCurrentOrientation(o);
  // Without a table the orientation is still recorded, and loadTheTableView picks the size when it
  // makes one.
  if (!tableView_) return;
  auto& app = Application::sharedApplication();
  const bool portrait = isPortrait(o);
  const int w = portrait ? app.mainScreenShorterSide() : app.mainScreenLongerSide();
  const int h = portrait ? app.mainScreenLongerSide() : app.mainScreenShorterSide();
  const QRect to(0, 0, w, h - 64);
  if (duration > 0) animate(duration, {animateGeometry(tableView_, to)}, {}, this);
  else tableView_->setGeometry(to);
  // Runs at once, also while the new frame is still being animated.
  tableView_->reloadData();
}

namespace ir_screens {

lintel::platform::Button* goBackButton(lintel::platform::ControlState pressedState) {
  using namespace lintel::platform;
  auto* back = new Button;
  back->setObjectName("leftBarButton");
  back->setImage(imageNamed("icon_back_normal", QSize(18, 18)), StateNormal);
  back->setImage(imageNamed("icon_back_pressed", QSize(18, 18)), pressedState);
  back->setTitle(text("goback"));
  back->setTitleColor(Qt::white);
  back->setBorder(0.5, Qt::transparent);
  back->setCornerRadius(5);
  back->resize(50, 30);
  // Fitted last, once the title and the size are set. The tap is left for the caller to connect.
  autoFitFontSizeToFitTheButtonWithscale(back, 0.6);
  return back;
}

}  // namespace ir_screens
