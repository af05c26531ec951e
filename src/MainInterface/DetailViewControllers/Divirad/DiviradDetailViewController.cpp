/*
 * Shows one device's page as a controller plus a scrolling column of widgets. The controller holds
 * the uid, bid and names, while the column keeps the last YKDeviceInfo it was given. Each
 * appearance marks the column offline, asks for the device's info and installs callbacks on the
 * shared YKDiviradModel; when the info arrives, setData fills the column and it turns online. Taps
 * travel back from the column to the controller, which pushes or presents the next screen. The
 * unread count and the reminder choice live in UserDefaults, so both classes meet there and not in
 * fields.
 */
#include "MainInterface/DetailViewControllers/Divirad/DiviradDetailViewController.h"

#include <QScrollArea>
#include <algorithm>

#include "Common/DiviradButton.h"
#include "Common/MessageTips.h"
#include "MainInterface/DetailViewControllers/Divirad/AlarmInfoViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/SnapshotViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/VisitorlogViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Divirad/YKVideoCallController.h"
#include "app/ViewExtensions.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/scroll_list.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using namespace lintel::platform;

namespace {
const QColor kSeparator(202, 202, 202);
// The phone's dark grey (a third of white).
const QColor kDarkGrey(0x55, 0x55, 0x55);

// Picks the picture nearest to the level in steps of 20: 10 to 29 gives 20, 30 to 49 gives 40, and
// so on. A level of 35 therefore shows the 40 picture. Anything below 10, negative values
// included, shows 0, and anything from 90 up shows 100.
QString batteryImage(int level) {
  if (level <= 9) return QStringLiteral("divirad_battery_level_0");
  if (level <= 29) return QStringLiteral("divirad_battery_level_20");
  if (level <= 49) return QStringLiteral("divirad_battery_level_40");
  if (level <= 69) return QStringLiteral("divirad_battery_level_60");
  if (level <= 89) return QStringLiteral("divirad_battery_level_80");
  return QStringLiteral("divirad_battery_level_100");
}

// Returns a button without a parent; the caller wraps it in a BarButtonItem. Both background
// pictures are asked for at 50 by 30, the size of the frame, so the two states cover the same
// area.
Button* barButton(const QString& title, const char* normal, const char* pressed) {
  auto* b = new Button;
  b->setGeometry(0, 2, 50, 30);
  b->setTitle(title);
  b->setBackgroundImage(imageNamed(QString::fromLatin1(normal), QSize(50, 30)));
  b->setBackgroundImage(imageNamed(QString::fromLatin1(pressed), QSize(50, 30)), StateSelected);
  b->setTitleColor(Qt::white);
  b->setTitleAdjustsFontSizeToFitWidth(true);
  autoFitFontSizeToFitTheButtonWithscale(b, 0.6);
  keepBarButtonTitleReadable(b);
  b->setBorder(0.5, Qt::transparent);
  b->setCornerRadius(5);
  return b;
}
}  // namespace

// ---- the view -----------------------------------------------------------------------------------

DiviradDetailView::DiviradDetailView(const QRect& frame, DiviradDetailViewController* controller, QWidget* parent)
    : View(parent) {
  setObjectName(QStringLiteral("DiviradDetailView"));
  setGeometry(frame);
  nameLabel_ = new Label(this);
  nameLabel_->setObjectName(QStringLiteral("nameLabel"));
  nameLabel_->setAlignment(Qt::AlignCenter);
  nameLabel_->setTextColor(kDarkGrey);
  nameLabel_->setFontSize(20);
  // Taken by reference, so that the new views land in separators_, where layOut finds them.
  for (View*& line : separators_) {
    line = new View(this);
    line->setBackgroundColor(kSeparator);
  }
  stateLabel_ = new Label(this);
  stateLabel_->setObjectName(QStringLiteral("stateLabel"));
  // setDeviceOnline writes HTML spans into this label, so it must read its text as rich text.
  stateLabel_->setTextFormat(Qt::RichText);
  stateLabel_->setFontSize(15);
  eleImageView_ = new ImageView(this);
  eleImageView_->setObjectName(QStringLiteral("eleImageView"));
  powerLabel_ = new Label(this);
  powerLabel_->setObjectName(QStringLiteral("powerLabel"));
  powerLabel_->setFontSize(13);
  wifiImageView_ = new ImageView(this);
  wifiImageView_->setObjectName(QStringLiteral("wifiImageView"));
  remindButton_ = new Button(this);
  remindButton_->setObjectName(QStringLiteral("remindButton"));
  // Selected means that reminders are on. setData and the two alert actions in receiveMessage set
  // the state; a tap alone does not change it.
  remindButton_->setImage(imageNamed(QStringLiteral("icon_messages_close"), QSize(40, 40)));
  remindButton_->setImage(imageNamed(QStringLiteral("icon_messages_lock"), QSize(40, 40)), StateSelected);
  remindButton_->setImageScalesToFit(true);
  bgImageView_ = new ImageView(this);
  bgImageView_->setObjectName(QStringLiteral("bgImageView"));
  bgImageView_->setImageNamed(QStringLiteral("Divirad_devicePic"));
  // Created after bgImageView_, so it lies above it. layOut gives both the same rectangle, which
  // makes the whole picture the way into the call.
  playButton_ = new Button(this);
  playButton_->setObjectName(QStringLiteral("playButton"));
  const struct {
    int tag;
    const char* title;
    const char* picture;
  } kButtons[] = {{100, "alarmInfomation", "alarm_message"},
                  {101, "visitorsrecord", "visitor_log"},
                  {102, "captureimage", "snapshot_image"}};
  for (const auto& spec : kButtons) {
    auto* b = new DiviradButton(this);
    b->setObjectName(QStringLiteral("featureButton%1").arg(spec.tag));
    b->setTag(spec.tag);
    b->setTitleFontSize(12);
    b->setTitleColor(QColor(0x55, 0x55, 0x55));  // a dark grey that reads on white
    b->setTitle(text(spec.title));
    b->setImage(imageNamed(spec.picture, QSize(70, 70)));
    buttons_.append(b);
    if (controller) {
      // Copied by value, because the lambda outlives the loop and the local table. With the
      // controller as the connection's context, Qt drops the connection when the controller is
      // destroyed.
      const int tag = spec.tag;
      connect(b, &Button::touchUpInside, controller, [controller, tag] { controller->buttonClick(tag); });
    }
  }
  if (controller) {
    connect(remindButton_, &Button::touchUpInside, controller, [controller] { controller->receiveMessage(); });
    connect(playButton_, &Button::touchUpInside, controller, [controller] { controller->connectDiviradVideo(); });
  }
  // Comes last, since layOut places every child made above.
  layOut(frame.width());
}

// Places everything from the top down, each rectangle derived from the one before, so a change to
// one height or gap moves all that follows. It can be called again for any new width, as it
// creates nothing.
int DiviradDetailView::layOut(int s) {
  // The column is as wide as the screen's shorter side of the moment: W and S are one width.
  resize(s, height());
  const double w = s;
  nameLabel_->setGeometry(0, 0, s, 30);
  separators_[0]->setGeometry(QRectF(0, 30, w, 0.5).toRect());
  const double sepBottom = 30.5;
  const QRectF state(8, sepBottom + 10, 110, 20);
  stateLabel_->setGeometry(state.toRect());
  separators_[1]->setGeometry(QRectF(0, state.bottom() + 10, w, 0.5).toRect());
  const QRectF battery(state.right() + 8, state.top() + 3, 22, 15);
  eleImageView_->setGeometry(battery.toRect());
  const QRectF power(battery.right() + 5, state.top(), 40, 20);
  powerLabel_->setGeometry(power.toRect());
  const QRectF wifi(power.right() + 10, state.top(), 20, 20);
  wifiImageView_->setGeometry(wifi.toRect());
  // The reminder's bell 20 points in from the column's right edge; in a column too narrow for
  // that (a low wide window's, 280 points) it keeps a gap from the signal's picture instead,
  // and never comes nearer the edge than that gap.
  constexpr double kGap = 4, kBell = 40;
  // The signal's picture ends at 223, so the gap puts the bell at 227 at the earliest. A width of
  // 360 gives 300, the plain 20 point margin. A width of 280 would give 220, so 227 wins. At 260
  // the right edge limits it to 216.
  const double bellX = std::min(std::max(w - 60, wifi.right() + kGap), w - kBell - kGap);
  remindButton_->setGeometry(QRectF(bellX, state.top() - 15, kBell, 50).toRect());
  // The picture keeps a height of 0.7 times its width: a column 360 wide gives 340 by 238.
  const QRectF picture(10, power.bottom() + 25, w - 20, (w - 20) * 0.7);
  bgImageView_->setGeometry(picture.toRect());
  playButton_->setGeometry(picture.toRect());
  // Three buttons of 80 take 240, and the rest is split into six parts, one at each outer edge and
  // two between neighbours. For a width of 360, g is 20 and the buttons start at 20, 140 and 260,
  // the last ending at 340.
  const double g = (w - 240) / 6;
  for (int i = 0; i < buttons_.size(); ++i) {
    DiviradButton* b = buttons_[i];
    b->setFrame(QRectF(g + i * (2 * g + 80), picture.bottom() + 20, 80, 100).toRect());
    // The insets place the picture and the title inside the frame just given.
    b->setImageEdgeInsets({0, 5, 30, 5});
    b->setTitleEdgeInsets({65, 0, 0, 0});
  }
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the first row
  // below the content.
  return buttons_.isEmpty() ? int(picture.bottom()) + 1 : buttons_.last()->geometry().bottom() + 1;
}

// Returns null for a tag that no button carries. Callers that use the result unchecked pass 100,
// which the constructor creates with or without a controller.
DiviradButton* DiviradDetailView::featureButton(int tag) const {
  for (auto* b : buttons_)
    if (b->tag() == tag) return b;
  return nullptr;
}

void DiviradDetailView::setDeviceName(const QString& name) {
  deviceName_ = name;
  nameLabel_->setText(name);
}

// Reads the unread count, stored as a string under the bid. An empty bid, a missing count and "0"
// each hide the badge; "3" shows as it is. The text is cleared along with hiding, so no old number
// stays in the label.
void DiviradDetailView::showBadge() {
  const std::string count = UserDefaults::standardUserDefaults().stringForKey(bid_.toStdString());
  Label* badge = featureButton(100)->numLabel();
  const bool show = !bid_.isEmpty() && !count.empty() && count != "0";
  badge->setText(show ? QString::fromStdString(count) : QString());
  badge->setVisible(show);
}

// Keeps the info and fills in battery, signal, badge and reminder from it. A null info replaces
// the old one but leaves the widgets as they were.
void DiviradDetailView::setData(std::shared_ptr<YKDeviceInfo> info) {
  data_ = std::move(info);
  if (!data_) return;
  eleImageName_ = batteryImage(data_->battery_level());
  eleImageView_->setImageNamed(eleImageName_);
  const int wifi = data_->wifi_level();
  // There are pictures for levels 0 to 4. Any other level keeps the picture and name already
  // shown.
  if (wifi >= 0 && wifi <= 4) {
    wifiImageName_ = QStringLiteral("wifi_icon_%1").arg(wifi);
    wifiImageView_->setImageNamed(wifiImageName_);
  }
  // QString::arg replaces %1 and leaves the lone percent sign, so 85 becomes "85%".
  powerLabel_->setText(QStringLiteral("%1%").arg(data_->battery_level()));
  showBadge();
  auto& defaults = UserDefaults::standardUserDefaults();
  const std::string key = YKDiviradModel::messageRemindKey(data_->from()).toStdString();
  const Value stored = defaults.objectForKey(key);
  if (!stored.isNull()) {
    // The comparison is exact: "Yes" means on and any other stored value means off. receiveMessage
    // writes "Yes" and "NO" under a key of the same form, so the spelling must stay the same in
    // both places.
    remindButton_->setSelected(stored.toString() == "Yes");
  } else {
    // With no choice stored yet, reminders count as on, and that default is written out so that
    // later reads find it.
    remindButton_->setSelected(true);
    defaults.setObject(Value("Yes"), key);
  }
}

// Called when an alarm message arrives. Until setData has received an info this does nothing, and
// setData then refreshes the badge itself.
void DiviradDetailView::reloadButtonNum() {
  if (!data_) return;
  showBadge();
}

// Colours the state word inside the localized sentence. It looks for the Chinese word first, then
// the English one; a text with neither is shown all in grey, which is how a wording such as
// "offline" comes out.
void DiviradDetailView::setDeviceOnline(bool online) {
  online_ = online;
  const QString full = text(online ? "devicestateonline" : "devicestateoffline");
  QString word = QStringLiteral("在线");
  qsizetype at = full.indexOf(word);
  if (at < 0) {
    word = QStringLiteral("online");
    at = full.indexOf(word);
  }
  const QString grey = QStringLiteral("<span style=\"color:#555555\">%1</span>");
  if (at < 0) {
    stateLabel_->setText(grey.arg(full.toHtmlEscaped()));
    return;
  }
  // The word in green; everything before (text length - word length) stays grey.
  const qsizetype greyEnd = full.size() - word.size();
  // For "State: online" the word is found at 7 and the text length less the word length is 13 - 6
  // = 7, so green covers 7 to 13 and the grey tail is empty.
  const qsizetype greenStart = std::max(at, greyEnd);
  const qsizetype greenEnd = at + word.size();
  // Each piece is escaped on its own, after cutting. Escaping the whole sentence first would shift
  // the positions computed above.
  QString html = grey.arg(full.left(greenStart).toHtmlEscaped());
  if (greenEnd > greenStart)
    html += QStringLiteral("<span style=\"color:#00B050\">%1</span>").arg(full.mid(greenStart, greenEnd - greenStart).toHtmlEscaped());
  html += grey.arg(full.mid(std::max(greenEnd, greenStart)).toHtmlEscaped());
  stateLabel_->setText(html);
}

// ---- the page -----------------------------------------------------------------------------------

DiviradDetailViewController::DiviradDetailViewController(QObject* parent) : ZqDefaultViewController(parent) {
  // The title and bar buttons belong to the navigation item, not to the page's view, so they are
  // set up here, while the column waits for viewDidLoad.
  setTitle(text("deviceDetails"));
  auto* back = viewerBackButton(QStringLiteral("detailBackButton"));
  back->setContentHorizontalAlignment(Button::AlignRight);
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
  auto* settings = barButton(text("config"), "icon_setting_normal", "icon_setting_pressed");
  settings->setObjectName(QStringLiteral("detailSettingsButton"));
  connect(settings, &Button::touchUpInside, this, [this] { editButtonClidk(); });
  navigationItem()->setRightBarButtonItem(new BarButtonItem(settings));
}

void DiviradDetailViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setViewerGround(view(), QStringLiteral("white"));
  // Right under the bar: the screen's view already starts there.
  // The page is an upright column as wide as the window's shorter side, laid out again at every
  // change of the window's size; where the window is lower than the column (a wide window) it
  // scrolls, so that the feature buttons at its foot stay reachable.
  scrollView_ = columnScroller(view(), QStringLiteral("detailScrollView"), QStringLiteral("transparent"));
  // The height given here is only a start. QScrollArea takes ownership of the widget in setWidget,
  // which is why the controller keeps QPointers that become null when the view goes.
  detailView_ = new DiviradDetailView(QRect(0, 0, Application::sharedApplication().mainScreenShorterSide(), view()->height()), this);
  scrollView_->setWidget(detailView_);
  dragsMoveThePage(scrollView_);  // a drag moves the page as the wheel does
  // A layout pass that comes before the column exists returns early, so the first real layout is
  // asked for here.
  viewDidLayoutSubviews();
}

void DiviradDetailViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (!detailView_) return;
  QPointer<DiviradDetailView> column = detailView_;
  // Hands layOut over as a callback, because its return value, the end of the content, is known
  // only once a width has been chosen.
  layOutColumn(scrollView_, column, view(), [column](int width) { return column->layOut(width); });
}

// Runs at each appearance, so coming back from a pushed screen asks for the info again and
// refreshes the badge and reminder when it arrives.
void DiviradDetailViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  if (!detailView_) return;
  // The column needs the bid before any callback runs, as showBadge uses it as the key of the
  // count.
  detailView_->setBid(bid_);
  // Offline until proven otherwise: the state turns online when the ykDeviceInfo callback runs.
  detailView_->setDeviceOnline(false);
  ZOVovizizoRuzeveziz::ostraGetDeviceInfoWithUid(uid_);
  auto& model = YKDiviradModel::sharedIndtanced();
  // The callbacks stay in the shared model after this page is gone, so they hold a guarded pointer
  // and do nothing once it is null. Assigning them replaces those of whichever page set them
  // before.
  QPointer<DiviradDetailViewController> self(this);
  model.ykDeviceInfo = [self](std::shared_ptr<YKDeviceInfo> info) {
    if (!self || !self->detailView_) return;
    self->detailView_->setData(info);
    self->yDeviceInfo_ = info;
    self->detailView_->setDeviceOnline(true);
  };
  model.alarmMessage = [self](std::shared_ptr<Alarms> alarm) {
    if (self && self->detailView_ && alarm) self->detailView_->reloadButtonNum();
  };
  // Looks up this bid's name in the device list, provided that the list has at least one entry in
  // onlines(). The first match ends the search.
  auto list = model.deviceList();
  if (list && list->onlines() && !list->onlines()->isEmpty() && list->bdylist()) {
    for (const auto& body : *list->bdylist()) {
      if (!body || body->bid() != bid_) continue;
      // A nick goes to both the column and deviceName_. Without one, name() goes to the column
      // alone and deviceName_ keeps the value it had.
      if (!body->nick().isEmpty()) {
        detailView_->setDeviceName(body->nick());
        deviceName_ = body->nick();
      } else {
        detailView_->setDeviceName(body->name());
      }
      break;
    }
  }
}

void DiviradDetailViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// An empty uid stops all three buttons with an offline tip. Tags other than 100 to 102 do nothing.
void DiviradDetailViewController::buttonClick(int tag) {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerOfflineCheck"));
    return;
  }
  NavigationController* nav = navigationController();
  if (!nav) return;
  if (tag == 100) {
    // Opening the alarm list counts as having read it. Hiding the label clears the badge at once,
    // and removing the stored count keeps showBadge from bringing it back on return.
    detailView_->featureButton(100)->numLabel()->hide();
    UserDefaults::standardUserDefaults().removeObjectForKey(bid_.toStdString());
    auto* alarms = new AlarmInfoViewController;
    alarms->setDeviceBid(bid_);
    alarms->setDeviceName(detailView_->deviceName());
    nav->pushViewController(alarms, true);
  } else if (tag == 101) {
    auto* visitors = new VisitorlogViewController;
    visitors->setDeviceBid(bid_);
    visitors->setDeviceName(deviceName_);
    nav->pushViewController(visitors, true);
  } else if (tag == 102) {
    auto* snapshots = new SnapshotViewController;
    snapshots->setDeviceUid(uid_);
    nav->pushViewController(snapshots, true);
  }
}

void DiviradDetailViewController::connectDiviradVideo() {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerOfflineCheck"));
    return;
  }
  // The shared model keeps a state per uid. While it is "offing" for this one, a new call is
  // refused with a tip.
  if (YKDiviradModel::sharedIndtanced().videoControllerDic().value(uid_) == QLatin1String("offing")) {
    presentMessageTips(this, text("viewerCallTooSoon"));
    return;
  }
  auto* call = new YKVideoCallController;
  call->setDeviceName(deviceName_);
  call->setBid(bid_);
  // Without a reply yet, the live view still files snapshots and sound under this viewer.
  auto info = detailView_ ? detailView_->data() : nullptr;
  if (!info) {
    info = std::make_shared<YKDeviceInfo>();
    info->setFrom(uid_);
  }
  call->setInfo(info);
  call->setIsPresent(true);
  call->setIsNotShowVideo(false);
  presentViewController(call, true);
}

// Asks whether to turn reminders off or on. Nothing changes until a button of the alert is tapped.
void DiviradDetailViewController::receiveMessage() {
  if (uid_.isEmpty()) {
    presentMessageTips(this, text("viewerNotOnlineRetry"));
    return;
  }
  const std::string key = YKDiviradModel::messageRemindKey(uid_).toStdString();
  // The alert may outlive the page. The actions therefore check the page before touching its
  // button, but store the choice in either case, since the key is captured by value.
  QPointer<DiviradDetailViewController> self(this);
  auto* alert = new AlertView(deviceName_, text("viewerRemindOffQuestion"), nullptr, text("viewerRemindOff"),
                              {text("viewerRemindOn")});
  alert->setObjectName(QStringLiteral("remindAlert"));
  // The actions follow the order of the alert's buttons: the first belongs to the off title, the
  // second to the on title. Swapping titles without swapping actions would store the opposite
  // choice.
  alert->setDelegate(new AlertButtonActions(
      alert, {[self, key] {
                if (self && self->detailView_) self->detailView_->remindButton()->setSelected(false);
                UserDefaults::standardUserDefaults().setObject(Value("NO"), key);
              },
              [self, key] {
                if (self && self->detailView_) self->detailView_->remindButton()->setSelected(true);
                UserDefaults::standardUserDefaults().setObject(Value("Yes"), key);
              }}));
  alert->show();
}

void DiviradDetailViewController::editButtonClidk() {
  NavigationController* nav = navigationController();
  if (!nav) return;
  auto* settings = new DeviceManageViewController;
  settings->setDeviceBid(bid_);
  // Null until the first reply has arrived, as this screen can be opened without an answer from
  // the device. The uid may likewise be empty.
  settings->setDeviceIf(yDeviceInfo_);
  settings->setDeviceName(detailView_ ? detailView_->deviceName() : deviceName_);
  settings->setDeviceNum(deviceNum_);
  settings->setDeviceUid(uid_);
  nav->pushViewController(settings, true);
}
