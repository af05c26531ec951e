/*
 * Shows the bound viewers as a grid and keeps it in step with the kit's replies, which reach it
 * through the session model's blocks. At each appearance it puts its title and button on the hub's
 * bar, sets those blocks and asks for the device list, or starts the login first when the kit is
 * not logged in. A list reply replaces the arrays of bindings and online entries together, and the
 * reload that follows pairs them by binding id, tile by tile. Unread counts are not part of the
 * reply: a tile reads its own from the user defaults, so a reload alone refreshes the badges.
 */
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradViewController.h"

#include <QFontMetrics>
#include <algorithm>

#include "Common/DiviradButton.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/YKAddDeviceViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "MainInterface/ManagerPasswordViews.h"
#include "app/ViewExtensions.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/text_style.h"
#include "platform/user_defaults.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {
// Kept per process and not per screen, so a second controller made later does not run the push
// reminder again.
bool pushReminderRan = false;
constexpr int kTabBarHeight = 49;
}  // namespace

// ---- the tile -----------------------------------------------------------------------------------

DiviradCell::DiviradCell(QWidget* parent) : CollectionViewCell(parent) {
  headImageView_ = new RoundImageView(contentView());
  headImageView_->setObjectName(QStringLiteral("headImageView"));
  headImageView_->setImageNamed(QStringLiteral("img_divirad"));
  bgImageView_ = new View(contentView());
  bgImageView_->setObjectName(QStringLiteral("bgImageView"));
  bgImageView_->setBackgroundColor(Qt::black);
  // The black cover lies clear over the picture until setCellDataWithList dims the tile to 0.3 for
  // a viewer without an online entry.
  setAlpha(bgImageView_, 0);
  nameLabel_ = new Label(contentView());
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setTextColor(QColor(0x55, 0x55, 0x55));  // reads on the tile's grey
  nameLabel_->setFontSize(13);
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setNumberOfLines(0);
  alarmLabel_ = new Label(contentView());
  alarmLabel_->setObjectName(QStringLiteral("alarmLabel"));
  alarmLabel_->setBackgroundColor(kDestructiveColor);  // white reads on it
  alarmLabel_->setCornerRadius(10);
  alarmLabel_->setTextColor(Qt::white);
  alarmLabel_->setAlignment(Qt::AlignCenter);
  alarmLabel_->setFontSize(kLeastFontSize);
  alarmLabel_->hide();
  // The tile's parts let the mouse through; otherwise a press on the picture, the name or the
  // badge would stop at that child and the grid would not see it as a tap on the tile.
  for (QWidget* w : std::initializer_list<QWidget*>{headImageView_, bgImageView_, nameLabel_, alarmLabel_})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// All sizes follow from the width. A tile 115 wide gets a 95 x 95 picture at (10, 20) and its name
// at y = 20 + 95 + 5 = 120, ending at 155 of the tile's 165. The badge, 20 square with radius 10,
// is a circle centred on the picture's top right corner at (105, 20).
void DiviradCell::layoutSubviews() {
  const int w = width();
  headImageView_->setGeometry(10, 20, w - 20, w - 20);
  headImageView_->setCornerRadius(10);
  bgImageView_->setGeometry(headImageView_->geometry());
  bgImageView_->setCornerRadius(10);
  nameLabel_->setGeometry(10, 20 + (w - 20) + 5, w - 20, 35);
  wrapOrShortenName(nameLabel_);
  alarmLabel_->setGeometry(w - 20, 10, 20, 20);
}

// The first online entry with the body's binding id makes the tile online. A null body matches
// nothing and leaves a dimmed tile with no name and no badge.
void DiviradCell::setCellDataWithList(const std::shared_ptr<BindBody>& body,
                                      const QList<std::shared_ptr<OnlinesModel>>& onlines) {
  std::shared_ptr<OnlinesModel> found;
  for (const auto& online : onlines) {
    if (online && body && online->bid() == body->bid()) {
      found = online;
      break;
    }
  }
  // A tile that is reused keeps nothing of the previous viewer's.
  onlineModel_ = found;
  // The entry itself is held only weakly and goes when the controller's list is replaced, so
  // onlineModel() can turn null while this flag keeps its value until the tile is filled again.
  isOnline_ = found != nullptr;
  setAlpha(bgImageView_, isOnline_ ? 0 : 0.3);
  nameLabel_->setText(!body ? QString() : body->nick().isEmpty() ? body->name() : body->nick());
  wrapOrShortenName(nameLabel_);
  // The unread count is stored as text under the bare binding id. A missing count and "0" both
  // hide the badge; "3" shows it.
  const std::string count = body ? UserDefaults::standardUserDefaults().stringForKey(body->bid().toStdString()) : "";
  const bool show = !count.empty() && count != "0";
  alarmLabel_->setText(show ? QString::fromStdString(count) : QString());
  alarmLabel_->setVisible(show);
}

// ---- the screen ---------------------------------------------------------------------------------

YKDiviradViewController::YKDiviradViewController(QObject* parent) : ZqDefaultViewController(parent) {
  tabBarItem()->setTitle(text("monitor"));
  tabBarItem()->setImageName(QStringLiteral("icon_tab_monitor_normal"));
  tabBarItem()->setSelectedImageName(QStringLiteral("icon_tab_monitor_selected"));
  setTitle(text("monitor"));
}

void YKDiviradViewController::resetPushReminderForTests() { pushReminderRan = false; }

// Up to 414 a tile takes a third of the width: 360 gives 110 x 160, and 414 gives 128 x 178. Above
// that the size is fixed, so a wide grid gains columns instead of larger tiles: at 600, four tiles
// and three gaps take 4 * 135 + 3 * 10 = 570 of the 590 inside the insets.
QSize YKDiviradViewController::tileSize(int s) {
  if (s > 414) return {135, 175};
  return {s / 3 - 10, s / 3 + 40};
}

// Prefers the tab controller this screen sits in and falls back to the model's hub. Either may be
// missing, so callers check for null.
DetailTabBarViewController* YKDiviradViewController::hub() const {
  if (auto* tabs = qobject_cast<DetailTabBarViewController*>(tabBarController())) return tabs;
  return YKDiviradModel::sharedIndtanced().hub();
}

void YKDiviradViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setViewerGround(view(), QStringLiteral("white"));
  collectionView_ = new CollectionView(view());
  collectionView_->setGeometry(gridFrame());
  FlowLayout layout;
  layout.minimumInteritemSpacing = 10;
  layout.minimumLineSpacing = 10;
  // Three tiles (a third of the width less 10 each) and their two gaps leave 10 points: 5 at
  // either side keep the outer tiles off the window's edges.
  layout.sectionInset = EdgeInsets{0, 5, 0, 5};
  collectionView_->setLayout(layout);
  collectionView_->setBackgroundColor(Qt::white);
  // The identifier must stay the one the cell method dequeues with, as that method casts the
  // result to DiviradCell unchecked.
  collectionView_->registerCellClass(QStringLiteral("DiviradCell"), [] { return new DiviradCell; });
  collectionView_->setDataSource(this);
  collectionView_->setDelegate(this);
  RefreshControl* header = collectionView_->addHeaderRefresh([this] { refreshingDeviceItems(); });
  header->setTexts(text("pullToRefreshDevice"), text("releaseToRefresh"), text("isRefreshing"));
  header->setDateKey(QStringLiteral("theTableViewDevice"));
}

// Always takes the shorter side as the width. A longer side of 667 leaves 667 - 44 - 20 - 49 = 554
// for the height.
QRect YKDiviradViewController::gridFrame() {
  const int s = Application::sharedApplication().mainScreenShorterSide();
  const int l = Application::sharedApplication().mainScreenLongerSide();
  return {0, 0, s, l - 44 - 20 - kTabBarHeight};
}

// The window resized while the tab shows: the grid takes the new screen's width and its tiles
// the size for it (three to a row), never the columns of the width it was made at.
void YKDiviradViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  // A layout pass before the grid exists, or one that leaves the frame as it was, ends here;
  // without the comparison every pass would reload all tiles.
  if (!collectionView_ || collectionView_->geometry() == gridFrame()) return;
  collectionView_->setGeometry(gridFrame());
  collectionView_->reloadData();
}

void YKDiviradViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  setCurrentOrientation(OrientationPortrait);
  mainInterface_ = hub();
  setTheNavigationView();
  loadYKDiviradDevice();
  // When the load above could only start a login, this sends the list request once the login reply
  // arrives. Assigning a new observer replaces the one of an earlier appearance.
  loginObserver_ = ScopedObserver(lintel::viewer::kOstraOnMessageResult, [](const Notification& n) {
    auto message = lintel::viewer::ostraMessage(n);
    if (message && message->value(QStringLiteral("method")).toString() == QLatin1String("login"))
      ZOVovizizoRuzeveziz::ostraGetDeviceList();
  });
  if (!pushReminderRan) {
    pushReminderRan = true;
    ZqNudgerModel::sharedInstanced().remoteMessagePushSet(this);
  }
}

void YKDiviradViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  // A login reply no longer triggers a list request from here while the screen is hidden. The
  // model's blocks stay set, so a list that still arrives fills the grid.
  loginObserver_.reset();
}

namespace {

// The bar button's word and its size for it, as a new button gets them: a 50 x 30 face whose
// title fits it, widened where that title would shrink past reading. A word that changes
// (manager mode entered or left) sizes the button again from its face, never from the width an
// earlier word gave it.
void titleEditButton(Button* button, const QString& title) {
  button->setGeometry(0, 2, 50, 30);
  button->setTitle(title);
  autoFitFontSizeToFitTheButtonWithscale(button, 0.6);
  keepBarButtonTitleReadable(button);
}

}  // namespace

// The bar item belongs to the hub, so the title and button are put there again at each appearance.
// Without a hub nothing changes.
void YKDiviradViewController::setTheNavigationView() {
  DetailTabBarViewController* h = hub();
  if (!h || !h->naviItem()) return;
  h->naviItem()->setTitleView(nullptr);
  h->naviItem()->setTitle(text("monitorList"));
  const qint64 mode = h->theCurrentLoginMode();
  // Any mode other than 0 or 1 gets a button without a word, and editButtonClidk ignores its taps.
  const QString title = mode == 1 ? text("add") : mode == 0 ? text("config") : QString();
  auto* button = new Button;
  button->setObjectName(QStringLiteral("monitorEditButton"));
  button->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_normal"), QSize(50, 30)));
  button->setBackgroundImage(imageNamed(QStringLiteral("icon_setting_pressed"), QSize(50, 30)), StateSelected);
  button->setTitleColor(Qt::white);
  button->setTitleAdjustsFontSizeToFitWidth(true);
  button->setBorder(0.5, Qt::transparent);
  button->setCornerRadius(5);
  titleEditButton(button, title);
  connect(button, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  editButton_ = button;
  auto* item = new BarButtonItem(button);
  item->setTitle(title);
  h->naviItem()->setRightBarButtonItem(item);
}

// Touches only the bar button; the grid is not reloaded. Modes other than 0 and 1 leave the button
// as it is.
void YKDiviradViewController::reloadDeviceTableView() {
  DetailTabBarViewController* h = hub();
  if (!h) return;
  const qint64 mode = h->theCurrentLoginMode();
  if (mode != 0 && mode != 1) return;
  // With no button to retitle, the full build runs instead and picks the word for the mode itself.
  if (!h->naviItem()->rightBarButtonItem() || !editButton_) {
    setTheNavigationView();
    return;
  }
  const QString title = text(mode == 1 ? "add" : "config");
  titleEditButton(editButton_, title);
  // The bar lays its buttons out again at the button's new width.
  h->naviItem()->rightBarButtonItem()->setTitle(title);
}

// The mode is read at the tap and not taken from the button's word, so a mode changed since the
// last titling still leads to the right action.
void YKDiviradViewController::editButtonClidk() {
  DetailTabBarViewController* h = hub();
  if (!h) return;
  if (h->theCurrentLoginMode() == 1) {
    if (NavigationController* nav = h->navigationController()) nav->pushViewController(new YKAddDeviceViewController, true);
  } else if (h->theCurrentLoginMode() == 0) {
    InputManagerPasswdView::instanceInputManagerPasswdView()->showInViewController(this, 3);
  }
}

void YKDiviradViewController::loadYKDiviradDevice() {
  auto& model = YKDiviradModel::sharedIndtanced();
  if (ZOVovizizoRuzeveziz::ostraIsLogin()) {
    ZOVovizizoRuzeveziz::ostraGetDeviceList();
  } else {
    DetailTabBarViewController* h = hub();
    // Without a hub the name is a null text, which the model takes as no name, so no login starts.
    model.ykDiviradLoginWithUserName(h ? h->userName() : QString());
  }
  // The model outlives this screen and keeps the blocks, so they hold a guarded pointer and do
  // nothing once the screen is gone.
  QPointer<YKDiviradViewController> self(this);
  model.ykDeviceList = [self](std::shared_ptr<YKDeviceList> list) {
    if (!self || !list) return;
    // A reply without one of the lists counts as an empty list: no bindings empties the grid, no
    // online entries dims every tile. Both arrays are replaced before the reload so that tiles
    // never pair entries of two replies.
    self->listArray_ = list->bdylist().value_or(QList<std::shared_ptr<BindBody>>{});
    self->onlineArray_ = list->onlines().value_or(QList<std::shared_ptr<OnlinesModel>>{});
    if (self->collectionView_) {
      self->collectionView_->reloadData();
      // The pull's spinner stops here, when a list arrives, and not when the request is sent.
      if (auto* header = self->collectionView_->refreshHeader()) header->endRefreshing();
    }
  };
  // The alarm itself is not needed: the reload makes each tile read its stored count again.
  model.alarmMessage = [self](std::shared_ptr<Alarms>) {
    if (self && self->collectionView_) self->collectionView_->reloadData();
  };
}

void YKDiviradViewController::refreshingDeviceItems() { loadYKDiviradDevice(); }

int YKDiviradViewController::collectionViewNumberOfItemsInSection(CollectionView*, int) { return int(listArray_.size()); }

CollectionViewCell* YKDiviradViewController::collectionViewCellForItemAtIndexPath(CollectionView* cv, IndexPath ip) {
  auto* cell = static_cast<DiviradCell*>(cv->dequeueReusableCellWithReuseIdentifier(QStringLiteral("DiviradCell"), ip));
  // value() gives a null body for an index past the end, which the tile shows as blank.
  cell->setCellDataWithList(listArray_.value(ip.item()), onlineArray_);
  return cell;
}

QSize YKDiviradViewController::collectionViewSizeForItemAtIndexPath(CollectionView*, IndexPath) {
  return tileSize(Application::sharedApplication().mainScreenShorterSide());
}

void YKDiviradViewController::collectionViewDidSelectItemAtIndexPath(CollectionView* cv, IndexPath ip) {
  cv->deselectItemAtIndexPath(ip);
  const auto body = listArray_.value(ip.item());
  DetailTabBarViewController* h = hub();
  // Checked before the page is made, so that no page is created without a navigation controller to
  // take it.
  if (!body || !h || !h->navigationController()) return;
  auto* page = new DiviradDetailViewController;
  // The uid is known only from an online entry. An offline viewer's page opens too, with its
  // binding id and names but no uid set.
  for (const auto& online : onlineArray_) {
    if (online && online->bid() == body->bid()) {
      page->setUid(online->uid());
      break;
    }
  }
  page->setDeviceName(body->nick().isEmpty() ? body->name() : body->nick());
  page->setDeviceNum(body->name());
  page->setBid(body->bid());
  h->navigationController()->pushViewController(page, true);
}
