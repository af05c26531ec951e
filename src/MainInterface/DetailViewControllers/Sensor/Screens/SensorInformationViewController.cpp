/*
 * Shows one sensor's icon, name, readings and time of latest data, with buttons for its linkages
 * and history. viewDidLoad builds the widgets; resetViewFrame places them, applies the login mode,
 * fills in the name and ends with resetContents, which decides the visible rows. The screen takes
 * the hub's sensor slot when it loads or appears and gives it back when it disappears. Data for
 * its own device is turned into a refresh on the main queue. A rename runs on a background queue
 * and reports back on the main queue.
 */
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorInformationViewController.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "Common/ComeBackButton.h"
#include "Common/Toast.h"
#include "MainInterface/DefaultHub.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Automation/LinkageRules.h"
#include "MainInterface/DetailViewControllers/Automation/ShowLinkedViewController.h"
#include "MainInterface/DetailViewControllers/Device/DeviceHistoryViewController.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorPageRules.h"
#include "MainInterface/DetailViewControllers/Sensor/Screens/SensorScreensLink.h"
#include "app/ViewExtensions.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_list.h"

using namespace lintel::platform;

namespace {

const QColor kLightGrey(0xD3, 0xD3, 0xD3);
const QColor kText(0x33, 0x3A, 0x44);
constexpr int kHeaderHeight = 80;
constexpr int kRow = 40;
// Six rows of 40 and 20 points to spare, 260 in all. The rows start at y = 5, so the last one ends
// at 245.
constexpr int kPanelHeight = 6 * kRow + 20;

// 80 + 10 + 260 + 10 = 360. A view lower than this gets the scroll bar in resetViewFrame.
constexpr int kPageHeight = kHeaderHeight + 10 + kPanelHeight + 10;
// The gap at each side of the text in nameBox_, which makes the label 12 points narrower than the
// box.
constexpr int kNameInset = 6;

// A device without a name reads as an empty string.
QString nameOf(const DeviceInfo& d) { return QString::fromStdString(d.deviceName().value_or("")); }

// The page's ground: it keeps a press that lands on it, so that the drag that follows reaches it.
class PageGround : public QWidget {
 protected:
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
};

}  // namespace

SensorInformationViewController::SensorInformationViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// Covers a screen destroyed without a disappearance, whose pointer would otherwise stay in the
// hub's slot.
SensorInformationViewController::~SensorInformationViewController() { releaseSensorSlot(); }

// Mode 0 is the normal login, which can read but not rename. Any other mode counts as manager.
bool SensorInformationViewController::isManager() const { return hub()->theCurrentLoginMode() != 0; }

void SensorInformationViewController::releaseSensorSlot() {
  // A screen that took the slot since keeps it.
  hub()->giveBackSensorDelegate(static_cast<SensorDataComeDelegate*>(this));
}

// ---- building ------------------------------------------------------------------------------------

void SensorInformationViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  view()->setObjectName("sensorInformationView");
  view()->setStyleSheet("#sensorInformationView { background-color: rgb(216, 216, 216); }");
  // The header and the panel scroll up and down where the window is lower than the page (with
  // the wheel, the scroll bar beside it, or a drag of the page); the view's grey shows through.
  auto* scroll = new QScrollArea(view());
  scroll->setObjectName("sensorScrollView");
  setUpVerticalPage(scroll);
  auto* content = new PageGround;
  content->setObjectName("sensorContentView");
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  scroll->viewport()->setAutoFillBackground(false);
  scrollView_ = scroll;
  content_ = content;
  QWidget* page = content;
  iconFrame_ = new View(page);
  iconFrame_->setObjectName("iconFrame");
  iconFrame_->setCornerRadius(5);
  iconFrame_->setBorder(0.5, kLightGrey);
  theIconImageView_ = new ImageView(iconFrame_);
  theIconImageView_->setObjectName("theIconImageView");
  auto label = [](QWidget* parent, const char* name, const QString& s, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* l = new Label(parent);
    l->setObjectName(name);
    l->setText(s);
    l->setTextColor(kText);
    l->setBackgroundColor(Qt::transparent);
    l->setAlignment(a);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
  };
  nameLabel_ = label(page, "nameLabel", text("name"));
  textField_ = new QLineEdit(page);
  textField_->setObjectName("textField");
  textField_->setPlaceholderText(text("inputName"));
  // Where the name cannot be edited (normal mode) it is read in a box of the field's look, from
  // its start, shortened in its middle where it does not fit: two names that differ at their
  // start or at their end read apart.
  nameBox_ = new View(page);
  nameBox_->setObjectName("nameBox");
  nameBox_->setBackgroundColor(Qt::white);
  nameBox_->setCornerRadius(5);
  nameBox_->setBorder(0.5, kLightGrey);
  nameValueLabel_ = label(nameBox_, "nameValueLabel", {});
  // The label helper switched font shrinking on. It is switched off here so that a long name keeps
  // the text field's font and is elided instead.
  nameValueLabel_->setAdjustsFontSizeToFitWidth(false);
  nameValueLabel_->setFont(textField_->font());
  nameValueLabel_->setLineBreakMode(Qt::ElideMiddle);
  auto button = [](QWidget* parent, const char* name, const QString& title) {
    auto* b = new Button(parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setTitleColor(kText);
    b->setTitleAdjustsFontSizeToFitWidth(true);
    return b;
  };
  changeNameBtn_ = button(page, "changeNameBtn", text("modify"));
  connect(changeNameBtn_, &Button::touchUpInside, this, [this] { changeDeviceNameClick(); });
  lineView_ = new View(page);
  lineView_->setObjectName("lineView");
  lineView_->setBackgroundColor(kLightGrey);

  theBackView_ = new View(page);
  theBackView_->setObjectName("theBackView");
  theBackView_->setBackgroundColor(Qt::white);
  theBackView_->setCornerRadius(4);
  // These titles and the values below start empty. resetContents fills and shows the ones the
  // device has.
  titleLabel1_ = label(theBackView_, "titleLabel1", {});
  titleLabel2_ = label(theBackView_, "titleLabel2", {});
  titleLabel3_ = label(theBackView_, "titleLabel3", {});
  refreshLabel_ = label(theBackView_, "refreshLabel", {});
  valueLabel1_ = label(theBackView_, "valueLabel1", {}, Qt::AlignCenter);
  valueLabel2_ = label(theBackView_, "valueLabel2", {}, Qt::AlignCenter);
  refreshValue_ = label(theBackView_, "refreshValue", {}, Qt::AlignCenter);
  smartLinkedCtl_ = button(theBackView_, "smartLinkedCtl", text("smartLink"));
  connect(smartLinkedCtl_, &Button::touchUpInside, this, [this] { smartLinkedClick(); });
  historyBtn_ = button(theBackView_, "historyBtn", text("getDeviceHistory"));
  connect(historyBtn_, &Button::touchUpInside, this, [this] { historyBtnClick(); });
  pushInfoLabel_ = label(theBackView_, "pushInfoLabel", text("pushInfo"));
  pushInfoSwitch_ = new Switch(theBackView_);
  pushInfoSwitch_->setObjectName("pushInfoSwitch");
  pushInfoSwitch_->setOn(true);
  // Nothing is tied to the switch yet: it shows on and takes no touches.
  pushInfoSwitch_->setEnabled(false);

  // Touches beside the controls put the keyboard away (controls keep their own touches).
  new TapGestureRecognizer(page, [this](QPoint) { viewTapGesture(); });
  // Only the start of the press counts, so one long press puts the keyboard away once, not again
  // at its later states.
  auto* press = new LongPressGestureRecognizer(page, [this](LongPressGestureRecognizer*, GestureState s) {
    if (s == GestureState::Began) viewTapGesture();
  });
  press->setMinimumPressDuration(0.6);
  // A drag of the page (on its ground, a panel or a button) moves it and is no tap; the name
  // field keeps its own drags.
  dragsMoveThePage(scroll);
  hub()->setSensorDelegate(this);
}

void SensorInformationViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // Every appearance: the linkage list may have held the slot meanwhile.
  hub()->setSensorDelegate(this);
  isGoingToPortrait_ = isPortrait(interfaceOrientation()) || interfaceOrientation() == OrientationUnknown;
  // The refresh time stands for data received during this appearance. Clearing the flag hides the
  // row until new data comes.
  hasSensorDataCome_ = false;
  setTitle(text("deviceDetail"));
  // Installed once and kept, since this method runs again when a screen pushed on top is popped.
  if (!backButton_) backButton_ = installComeBackButton(this, [this] { comeBack(); }, false);
  // The icon goes first because it sets imageString_, which resetViewFrame reads when the image
  // view is still without a picture.
  resetIconImage();
  resetViewFrame();
}

void SensorInformationViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  // The slot is free while another screen is on top; the next viewWillAppear takes it again.
  releaseSensorSlot();
}

void SensorInformationViewController::viewDidLayoutSubviews() { resetViewFrame(); }

void SensorInformationViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(InterfaceOrientation o,
                                                                                           double duration) {
  ZqDefaultViewController::resetViewBoundsToAdaptToNewOrientationWithOrientation(o, duration);
  isGoingToPortrait_ = isPortrait(o);
  QPointer<SensorInformationViewController> self(this);
  // The frames are set after this call has returned, and the block does nothing if the screen has
  // gone by then.
  mainQueue().post([self] {
    if (self) self->resetViewFrame();
  });
}

void SensorInformationViewController::comeBack() {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ---- contents ------------------------------------------------------------------------------------

void SensorInformationViewController::resetIconImage() {
  // Without a device there is no picture to choose, and before viewDidLoad there is no image view
  // to hold it.
  if (!theCurrentDevice_ || !theIconImageView_) return;
  imageString_ = lintel::linkage::sensorPicture(theCurrentDevice_->deviceId(), theCurrentDevice_->zoneType());
  theIconImageView_->setImage(imageNamed(imageString_, QSize(58, 58)));
}

void SensorInformationViewController::resetViewFrame() {
  // Layout can be asked for before viewDidLoad has built the panel; the widgets used below would
  // still be null.
  if (!isViewLoaded() || !theBackView_) return;
  // The page: the header, the panel and a 10-point margin under it, at least as high as the view;
  // where the view is lower, the scroll bar beside it takes its share of the width.
  scrollView_->setGeometry(view()->rect());
  const bool scrolls = view()->height() < kPageHeight;
  // Decided here, with the width it leaves, rather than when the scroll view next lays itself out.
  scrollView_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The bar's width comes off only when the bar is shown: a view 320 wide with a bar 15 wide
  // leaves w = 305. The lower bound of 1 keeps the content from getting a zero or negative width.
  const int w = std::max(1, view()->width() - (scrolls ? scrollView_->verticalScrollBar()->sizeHint().width() : 0));
  content_->resize(w, std::max(view()->height(), kPageHeight));
  iconFrame_->setGeometry(10, 10, 60, 60);
  theIconImageView_->setGeometry(1, 1, 58, 58);
  if (theIconImageView_->image().isNull()) theIconImageView_->setImage(imageNamed(imageString_, QSize(58, 58)));
  nameLabel_->setGeometry(80, 25, 50, 30);
  // The field ends at w - 90, 10 points before the rename button at w - 80. With w = 320 it is 100
  // wide.
  textField_->setGeometry(130, 25, w - 220, 30);
  // Without the rename button the name has the row to the margin.
  nameBox_->setGeometry(130, 25, w - 140, 30);
  // In a very narrow view the width stops at 0: w = 150 gives a box of 10, and 10 - 12 would be
  // negative.
  nameValueLabel_->setGeometry(kNameInset, 0, std::max(0, nameBox_->width() - 2 * kNameInset), nameBox_->height());
  changeNameBtn_->setGeometry(w - 80, 25, 70, 30);
  // Comes after setGeometry, because the picture is requested at the button's current size.
  changeNameBtn_->setBackgroundImage(imageNamed("bg_button_normal", changeNameBtn_->size()));
  lineView_->setGeometry(0, kHeaderHeight, w, 1);
  theBackView_->setGeometry(10, kHeaderHeight + 10, w - 20, kPanelHeight);
  const int inner = w - 20;
  Label* titles[] = {titleLabel1_, titleLabel2_, titleLabel3_, refreshLabel_};
  for (int i = 0; i < 4; ++i) titles[i]->setGeometry(10, 5 + i * kRow, 100, kRow);
  // The null keeps the values in step with the titles: row 2 has a title only, and the refresh
  // time stays in row 3.
  Label* values[] = {valueLabel1_, valueLabel2_, nullptr, refreshValue_};
  for (int i = 0; i < 4; ++i)
    if (values[i]) values[i]->setGeometry(110, 5 + i * kRow, inner - 120, kRow);
  // Two equal buttons with 10 points outside and between them. With inner = 300 each is 135 wide,
  // and they span 10 to 145 and 155 to 290.
  const int half = (inner - 30) / 2;
  // Row 4 starts at y = 165. The button sits 4 lower and is 8 shorter than the row, from 169 to
  // 201.
  smartLinkedCtl_->setGeometry(10, 5 + 4 * kRow + 4, half, kRow - 8);
  historyBtn_->setGeometry(20 + half, 5 + 4 * kRow + 4, half, kRow - 8);
  for (Button* b : {smartLinkedCtl_.data(), historyBtn_.data()})
    b->setBackgroundImage(imageNamed("bg_button_normal", b->size()));
  pushInfoLabel_->setGeometry(10, 5 + 5 * kRow, inner - 90, kRow);
  // The switch ends 10 points before the panel's right edge (inner - 61 + 51), and the label
  // beside it stops 19 points before the switch.
  pushInfoSwitch_->setGeometry(inner - 61, 5 + 5 * kRow + 4, 51, 31);
  // The mode: renaming and linkages only for the manager.
  const bool manager = isManager();
  changeNameBtn_->setVisible(manager);
  smartLinkedCtl_->setVisible(manager);
  textField_->setReadOnly(!manager);
  textField_->setFocusPolicy(manager ? Qt::StrongFocus : Qt::NoFocus);
  textField_->setVisible(manager);
  // The box lies over the field's place, so the two have opposite visibility and one of them shows
  // at a time.
  nameBox_->setVisible(!manager);
  const QString name = theCurrentDevice_ ? nameOf(*theCurrentDevice_) : QString();
  // Shown from its start (the text is set with the cursor at its end).
  if (theCurrentDevice_) {
    textField_->setText(name);
    textField_->setCursorPosition(0);
  }
  // Set without a device too: the empty name clears the box, while the text field keeps what it
  // had.
  nameValueLabel_->setText(name);
  // Has to follow the mode settings above, since it may hide the linkage button that
  // setVisible(manager) has just shown.
  resetContents();
}

// Starts with all seven row labels hidden and shows those that have text, so a reading that has
// gone leaves no old row behind. It moves nothing, which is why arriving data can call it without
// a new layout.
void SensorInformationViewController::resetContents() {
  if (!theBackView_) return;
  for (Label* l : {titleLabel1_.data(), titleLabel2_.data(), titleLabel3_.data(), refreshLabel_.data(),
                   valueLabel1_.data(), valueLabel2_.data(), refreshValue_.data()})
    l->hide();
  if (!theCurrentDevice_) return;
  const lintel::sensorpage::Rows rows = lintel::sensorpage::rowsFor(*theCurrentDevice_);
  auto show = [](Label* l, const QString& s) {
    // An empty text leaves the label hidden, which is how a device with fewer readings gets fewer
    // rows.
    if (s.isEmpty()) return;
    l->setText(s);
    l->show();
  };
  show(titleLabel1_, rows.title1);
  show(valueLabel1_, rows.value1);
  show(titleLabel2_, rows.title2);
  show(valueLabel2_, rows.value2);
  show(titleLabel3_, rows.title3);
  // This can only hide the button. Showing it is left to resetViewFrame, which goes by the login
  // mode.
  if (rows.hideSmartLink) smartLinkedCtl_->hide();
  if (hasSensorDataCome_) {
    show(refreshLabel_, text("refreshTime"));
    // Each part is padded to two digits, so 9:05:03 reads 09:05:03. The casts make the arguments
    // match %lld whatever integer type the fields have.
    show(refreshValue_, QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(theHourNow_),
                                          static_cast<long long>(theMinuteNow_), static_cast<long long>(theSecondNow_)));
  }
}

void SensorInformationViewController::getCurrentSystemTime() {
  // One reading of the clock supplies all six fields. Separate readings could straddle midnight
  // and pair a date with the wrong time.
  const QDateTime now = QDateTime::currentDateTime();
  theYearNow_ = now.date().year();
  theMonthNow_ = now.date().month();
  theDayNow_ = now.date().day();
  theHourNow_ = now.time().hour();
  theMinuteNow_ = now.time().minute();
  theSecondNow_ = now.time().second();
}

void SensorInformationViewController::sensorDataComeWithSensor(const std::shared_ptr<DeviceInfo>& sensor) {
  // Data of other sensors is told apart by uId and ignored, as is data that comes while the screen
  // has no device.
  if (!sensor || !theCurrentDevice_ || sensor->uId() != theCurrentDevice_->uId()) return;
  QPointer<SensorInformationViewController> self(this);
  mainQueue().post([self] {
    if (!self) return;
    // The flag and the time are both set before resetContents, which reads them to build the
    // refresh row.
    self->hasSensorDataCome_ = true;
    self->getCurrentSystemTime();
    self->resetContents();
  });
}

// ---- actions -------------------------------------------------------------------------------------

void SensorInformationViewController::viewTapGesture() {
  if (textField_ && textField_->hasFocus()) textField_->clearFocus();
}

void SensorInformationViewController::changeDeviceNameClick() {
  // One rename runs at a time: further taps are ignored until the answer has cleared renaming_.
  if (!theCurrentDevice_ || renaming_) return;
  textField_->clearFocus();
  // The limit counts UTF-8 bytes, not characters: a name of five Chinese characters usually takes
  // 15 bytes.
  const QByteArray utf8 = textField_->text().toUtf8();
  if (utf8.size() > kMaxNameBytes) {
    // The %d in the localized message is replaced as plain text; no printf formatting takes place.
    Toast::alertWithDefaultColorMSG(text("deviceNameLen").replace("%d", QString::number(kMaxNameBytes)));
    return;
  }
  if (utf8.isEmpty()) {
    Toast::alertWithDefaultColorMSG(text("inputNewDeviceName"));
    return;
  }
  const std::string name = utf8.toStdString();
  // Everything the background block needs is copied here, so it does not read the screen's
  // members. The shared pointer keeps the device alive until the answer is handled, even if the
  // screen is closed.
  std::shared_ptr<DeviceInfo> device = theCurrentDevice_;
  const std::uint16_t shortAdr = device->shortAdr();
  const std::uint8_t endPoint = device->endPoint();
  JNI_iOS_SDK* link = &sensorScreensLink();
  renaming_ = true;
  QPointer<SensorInformationViewController> self(this);
  // The link gives its result as a return value, so the call is made off the main thread, which
  // stays free while the answer is awaited.
  dispatchGlobal([link, device, shortAdr, endPoint, name, self] {
    const int result = link->ChangeDeviceNameByShortAddr(shortAdr, endPoint, name);
    mainQueue().post([result, device, name, self] {
      // Only the flag belongs to the screen. The toast and the device's new name follow even when
      // the screen has gone.
      if (self) self->renaming_ = false;
      // Any result below 1 is a failure (-1: the link is not up).
      if (result < 1) {
        Toast::alertWithDefaultColorMSG(text("changeNameFailed"));
        return;
      }
      // The stored name changes only after the link has reported success, so a failed rename
      // leaves the old one in place.
      device->setDeviceName(name);
      Toast::alertWithDefaultColorMSG(text("changeNameSuccess"));
    });
  });
}

void SensorInformationViewController::smartLinkedClick() {
  if (!navigationController()) return;
  auto* list = new ShowLinkedViewController;
  // The list gets its device before the push, so it is already set when the list comes on show.
  list->setTheCurrentDeviceInfo(theCurrentDevice_);
  navigationController()->pushViewController(list, true);
}

void SensorInformationViewController::historyBtnClick() {
  if (!navigationController() || !theCurrentDevice_) return;
  JNI_iOS_SDK* link = &sensorScreensLink();
  // The account is handed over as two functions, not as values: the user name and password are
  // read from the hub when the first is called, and the second asks the link for the gateway
  // information.
  HistoryAccount account{[] { return qMakePair(hub()->userName(), hub()->passWord()); },
                         [link] { link->getGateWayInfo(); }};
  navigationController()->pushViewController(new DeviceHistoryViewController(theCurrentDevice_, account), true);
}
