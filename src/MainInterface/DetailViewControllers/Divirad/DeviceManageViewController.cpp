/*
 * Shows a door viewer's settings as a table of row models and sends the edits back. The rows are
 * built from the viewer information held by the controller and from the settings reply, first
 * without a reply and again whenever one arrives. Switches and the nickname are sent at once,
 * while the choices and the volume stay in the row models until the complete button collects them,
 * which it refuses before a settings reply was read. A choice is made on a pushed chooser that
 * reports back as it disappears. Replies are heard only while the settings screen shows.
 */
#include "MainInterface/DetailViewControllers/Divirad/DeviceManageViewController.h"

#include <QFontMetrics>

#include <algorithm>
#include <iterator>

#include "Common/MessageTips.h"
#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerBackButton.h"
#include "MainInterface/DetailViewControllers/Divirad/ViewerListPages.h"
#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "platform/log.h"
#include "platform/qt/composed_text.h"
#include "platform/qt/localized_text.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/text_style.h"
#include "platform/user_defaults.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/WebSocket/OstraCloudConfig.h"
#include "viewer/WebSocket/Tools.h"
#include "viewer/WebSocket/WebSocketClient.h"

using namespace lintel::platform;

namespace {
constexpr const char* kManageTag = "viewer settings";
// viewDidLoad writes the same grey as a string for the view behind the table; change the two
// together or the table's edge shows.
const QColor kGround(238, 243, 246);
// Ground of a row whose model has canOpreation off, such as the volume while the ringtone is
// silence.
const QColor kDisabled(236, 236, 236);
// Room under the table for the two buttons: 10 above, 44 for the button and 10 below.
constexpr int kButtonsHeight = 64;
// How far the restart and remove buttons' words keep inside their faces.
constexpr double kButtonWordsInset = 8;

// The seconds and picture counts the choices stand for.
constexpr qint64 kSenseTimes[] = {1, 3, 5, 10, 15, 20};
// Index for index with the three texts of the pictures row: level 1 shows "threePicture" and is
// saved as 3. comBtnAct checks the range with a literal 3, so a longer list has to change there
// too.
constexpr qint64 kCaptures[] = {1, 3, 5};

// Spaces and tabs off both ends.
QString trimmed(const QString& s) {
  // b and e bound the part to keep, e excluded. For two spaces, "ab" and a tab, b ends at 2 and e
  // at 4, which leaves "ab". In a blank string b runs up to e, the second loop stops at once and
  // the result is empty.
  qsizetype b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return s.mid(b, e - b);
}

// Sets title and type only; the other fields keep the model's defaults until the caller fills
// them. The title is more than a label: chose and comBtnAct recognise a row by comparing it with
// the same localized text, so a changed key must change there as well.
std::shared_ptr<SettingModel> makeRow(const QString& title, qint64 type) {
  auto m = std::make_shared<SettingModel>();
  m->title = title;
  m->type = type;
  return m;
}
}  // namespace

// ---- cells --------------------------------------------------------------------------------------

DeviceManageCell::DeviceManageCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  txtLabel_ = new Label(contentView());
  txtLabel_->setObjectName(QStringLiteral("txtLabel"));
  txtLabel_->setFontSize(15);
  detailLabel_ = new Label(contentView());
  detailLabel_->setObjectName(QStringLiteral("detailLabel"));
  detailLabel_->setFontSize(15);
  detailLabel_->setTextColor(kSecondaryTextColor);
  detailLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  imgView_ = new ImageView(contentView());
  imgView_->setObjectName(QStringLiteral("imgView"));
  imgView_->resize(14, 14);
  imgView_->setImageNamed(QStringLiteral("arrow_right_grey"));
}

// Measures the title's text, so it has to run again after the texts are set; the table code calls
// it at the end of filling a cell, new or reused.
void DeviceManageCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width(), h = contentView()->height();
  // The title takes its own width (at most half the row); the value, right-aligned, has the
  // rest up to the arrow, so that a long name shortens only where the row has no more room.
  const int titleW = std::min(QFontMetrics(txtLabel_->font()).horizontalAdvance(txtLabel_->text()) + 2, w / 2 - 15);
  txtLabel_->setGeometry(15, 0, titleW, h);
  // In a row 375 wide with a title measuring 100, titleW is 102 (the cap would be 172), the value
  // starts at 125 and is 215 wide. It ends at 340, 8 short of the arrow at 348. On a very narrow
  // row the width stops at 0 instead of going negative.
  const int detailX = 15 + titleW + 8;
  detailLabel_->setGeometry(detailX, 0, std::max(0, w - 35 - detailX), h);
  imgView_->setGeometry(w - 27, (h - 14) / 2, 14, 14);
}

DeviceSwitchCell::DeviceSwitchCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  txtLabel_ = new Label(contentView());
  txtLabel_->setObjectName(QStringLiteral("txtLabel"));
  txtLabel_->setFontSize(15);
  mSwitch_ = new Switch(contentView());
  mSwitch_->setObjectName(QStringLiteral("mSwitch"));
}

void DeviceSwitchCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width(), h = contentView()->height();
  // The title ends at w - 75 and the switch starts at w - 66, so they stay 9 apart; the switch's
  // 51 points leave the same 15-point margin on the right as the title has on the left.
  txtLabel_->setGeometry(15, 0, w - 90, h);
  mSwitch_->setGeometry(w - 66, (h - 31) / 2, 51, 31);
}

VolumeCell::VolumeCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  setSelectionStyle(SelectionNone);
  slider_ = new Slider(contentView());
  slider_->setObjectName(QStringLiteral("VolumeSlider"));
  // The range a user can pick. The model's level can also be 0, for a silent ringtone, which lies
  // below it; see the order of calls where this cell is filled.
  slider_->setMinimumValue(1);
  slider_->setMaximumValue(7);
}

void VolumeCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width(), h = contentView()->height();
  slider_->setGeometry(15, (h - 31) / 2, w - 30, 31);
}

ChooseCell::ChooseCell(const QString& reuseIdentifier) : TableViewCell(StyleDefault, reuseIdentifier) {
  txtLabel_ = new Label(contentView());
  txtLabel_->setObjectName(QStringLiteral("txtLabel"));
  txtLabel_->setFontSize(15);
  imgView_ = new ImageView(contentView());
  imgView_->setObjectName(QStringLiteral("imgView"));
}

void ChooseCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width(), h = contentView()->height();
  txtLabel_->setGeometry(15, 0, w - 60, h);
  imgView_->setGeometry(w - 35, (h - 20) / 2, 20, 20);
}

// ---- the chooser --------------------------------------------------------------------------------

SettingChooseViewController::SettingChooseViewController(qint64 row, const QStringList& array, QObject* parent)
    : ZqDefaultViewController(parent), mRow_(row), mDataArray_(array) {}

void SettingChooseViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setViewerGround(view(), QStringLiteral("white"));
  mTableView_ = new TableView(TableViewStyle::Plain, view());
  mTableView_->setObjectName(QStringLiteral("chooseTable"));
  mTableView_->setTableFooterView(lintel::viewer::emptyTableFooter());
  mTableView_->setDataSource(this);
  mTableView_->setDelegate(this);
  auto* back = viewerBackButton(QStringLiteral("chooseBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));
}

void SettingChooseViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  if (mTableView_) mTableView_->setGeometry(view()->rect());
}

// Runs however the screen is left, and also when no row was tapped: the block then gets back the
// row the chooser was opened with, which is -1 when the current value is not in the list. The
// receiver has to accept that.
void SettingChooseViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  // Leaving is what applies the choice.
  if (pirBlock_) pirBlock_(mRow_);
}

// Only pops; the choice itself is handed over in viewWillDisappear.
void SettingChooseViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

int SettingChooseViewController::tableViewNumberOfRowsInSection(TableView*, int) { return int(mDataArray_.size()); }

TableViewCell* SettingChooseViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  auto* cell = qobject_cast<ChooseCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("ChooseCell")));
  if (!cell) cell = new ChooseCell;
  cell->txtLabel()->setText(mDataArray_.value(ip.row));
  cell->imgView()->resize(20, 20);
  // Both cases set the picture, because a reused cell may still carry the mark of the row it
  // showed before.
  if (ip.row == mRow_)
    cell->imgView()->setImageNamed(QStringLiteral("icon_right"));
  else
    cell->imgView()->setImage(QPixmap());
  cell->layoutSubviews();
  return cell;
}

// Only moves the mark. Nothing is reported yet, so after several taps the last one counts, and the
// reload takes the mark off the old row.
void SettingChooseViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  mRow_ = ip.row;
  tv->reloadData();
}

// ---- the settings screen ------------------------------------------------------------------------

DeviceManageViewController::DeviceManageViewController(QObject* parent) : ZqDefaultViewController(parent) {}

// Setting the uid also asks the viewer for its settings. The answer comes in as a message, through
// the observer that viewWillAppear installs, and ends in loadDataWithDic.
void DeviceManageViewController::setDeviceUid(const QString& v) {
  deviceUid_ = v;
  ZOVovizizoRuzeveziz::ostraGetDevicePirInfoWithUid(v);
}

void DeviceManageViewController::viewDidLoad() {
  ZqDefaultViewController::viewDidLoad();
  setTitle(text("deviceManage"));
  setViewerGround(view(), QStringLiteral("rgb(238, 243, 246)"));
  mTableView_ = new TableView(TableViewStyle::Plain, view());
  mTableView_->setObjectName(QStringLiteral("settingsTable"));
  mTableView_->setBackgroundColor(kGround);
  mTableView_->setSectionHeaderHeight(13);
  mTableView_->setDataSource(this);
  mTableView_->setDelegate(this);

  auto* reboot = new Button(view());
  reboot->setObjectName(QStringLiteral("rebootBtn"));
  reboot->setTitle(text("reboot"));
  reboot->setTitleColor(Qt::black);
  reboot->setBackgroundColor(Qt::white);
  reboot->setCornerRadius(5);
  connect(reboot, &Button::touchUpInside, this, [this] { rebootBtnAct(); });
  auto* remove = new Button(view());
  remove->setObjectName(QStringLiteral("deleBtn"));
  remove->setTitle(text("removeDevice"));
  remove->setTitleColor(Qt::white);
  remove->setBackgroundColor(kDestructiveColor);
  remove->setCornerRadius(5);
  connect(remove, &Button::touchUpInside, this, [this] { deleBtnAct(); });
  // Their words keep clear of their faces' edges: they shrink (then shorten) inside this inset.
  for (Button* b : {reboot, remove}) b->setContentEdgeInsets({0, kButtonWordsInset, 0, kButtonWordsInset});
  rebootBtn_ = reboot;
  deleBtn_ = remove;

  auto* done = new Button;
  done->setObjectName(QStringLiteral("completeBtn"));
  done->setGeometry(0, 2, 50, 30);
  done->setTitle(text("complete"));
  done->setTitleColor(kBarOrange);
  connect(done, &Button::touchUpInside, this, [this] { comBtnAct(); });
  completeBtn_ = done;
  navigationItem()->setRightBarButtonItem(new BarButtonItem(done));
  auto* back = viewerBackButton(QStringLiteral("settingsBackButton"));
  connect(back, &Button::touchUpInside, this, [this] { comeBack(); });
  navigationItem()->setLeftBarButtonItem(new BarButtonItem(back));

  // First fill, before any reply: the values a reply would bring count as 0 and settingsRead_
  // stays false, so the screen has all its rows but comBtnAct will not send those zeros to the
  // viewer.
  loadDataWithDic(std::nullopt);
  mTableView_->reloadData();
}

void DeviceManageViewController::viewDidLayoutSubviews() {
  ZqDefaultViewController::viewDidLayoutSubviews();
  // Layout can come before viewDidLoad has built anything. The buttons are made in the same method
  // as the table, so this one test covers all three.
  if (!mTableView_) return;
  const QRect area = view()->rect();
  mTableView_->setGeometry(0, 0, area.width(), std::max(0, area.height() - kButtonsHeight));
  // Two equal buttons with gaps of 10 at the left, between and at the right. For a width of 375
  // each is 172 wide, at 10 and 192; the halving drops a point, so the right gap is 11.
  const int w = (area.width() - 30) / 2;
  rebootBtn_->setGeometry(10, area.height() - 54, w, 44);
  deleBtn_->setGeometry(20 + w, area.height() - 54, w, 44);
}

void DeviceManageViewController::viewWillAppear(bool animated) {
  ZqDefaultViewController::viewWillAppear(animated);
  // Installed at each appearance and dropped in viewWillDisappear, so the captured this is used
  // only while the screen shows. Replies to any request come through here, and dealTheOstraMessage
  // sorts them by method.
  observer_ = ScopedObserver(lintel::viewer::kOstraOnMessageResult, [this](const Notification& n) {
    if (auto message = lintel::viewer::ostraMessage(n)) dealTheOstraMessage(*message);
  });
  // Back from the chooser without the viewer's settings (a reply while the chooser showed
  // went unheard): ask again, since saving waits for them.
  if (appeared_ && !settingsRead_ && !deviceUid_.isEmpty()) ZOVovizizoRuzeveziz::ostraGetDevicePirInfoWithUid(deviceUid_);
  // Set after the test above, so the first appearance does not repeat the request that
  // setDeviceUid already made.
  appeared_ = true;
}

void DeviceManageViewController::viewWillDisappear(bool animated) {
  ZqDefaultViewController::viewWillDisappear(animated);
  observer_.reset();
}

// ---- the rows -----------------------------------------------------------------------------------

void DeviceManageViewController::loadDataWithDic(const std::optional<QJsonObject>& reply) {
  // A number from the reply, or 0 when there is no reply at all.
  auto R = [&](const char* key) -> qint64 {
    return reply ? Tools::integerValue(reply->value(QLatin1String(key))) : 0;
  };
  // Null until the viewer's information is known; each use below tests it and falls back to a
  // value of its own.
  const YKDeviceInfo* D = deviceIf_.get();
  // True only when the rows come from a real reply; comBtnAct depends on it before sending
  // anything.
  settingsRead_ = reply.has_value();
  // The values as reported are kept beside the rows, because a row can only hold a position in its
  // list. A sense time of 7 is shown as 7 seconds with no choice marked, and saving sends 7 back
  // unless the user picks another.
  reportedSenseTime_ = R("sense_time");
  reportedCapture_ = R("capture_num");
  reportedRingtone_ = R("ringtone");
  // The sections are rebuilt whole and in a fixed order, which other methods rely on: row(0, 0) is
  // the nickname, section 1 starts with the two switches, row(2, 1) is the picture count and
  // row(3, 1) the volume. Moving a row means changing those places too.
  mTxtArray_.clear();

  // Nickname, alarm time, sensitivity.
  QList<std::shared_ptr<SettingModel>> s0;
  auto nick = makeRow(text("deviceNickname"), SettingModel::Nickname);
  // deviceName_ is the last confirmed name; a rename still waiting for its answer is only in the
  // row and the session's list.
  nick->detail = deviceName_;
  s0 << nick;
  auto time = makeRow(text("automaticAlarmTime"), SettingModel::Choice);
  for (qint64 t : kSenseTimes) time->contectArray << text("seconds%1").arg(t);
  time->detail = text("seconds%1").arg(reportedSenseTime_);
  // Found by comparing texts, so both must come from the same format. A time of 10 gives position
  // 3; one that is not listed gives -1, and the chooser then opens with nothing marked.
  time->level = time->contectArray.indexOf(time->detail);
  s0 << time;
  auto sensitivity = makeRow(text("monitorSensitivity"), SettingModel::Choice);
  sensitivity->contectArray = {text("sensitivityLow"), text("sensitivityHigh")};
  sensitivity->detail = R("sense_sensitivity") == 1 ? text("sensitivityHigh") : text("sensitivityLow");
  // The reported number serves directly as the position, 0 for low and 1 for high, and is sent
  // back as it stands. Any number other than 1 is shown as low.
  sensitivity->level = R("sense_sensitivity");
  s0 << sensitivity;
  mTxtArray_ << s0;

  // The two switches and the doorbell ringtone, from the viewer's information.
  QList<std::shared_ptr<SettingModel>> s1;
  auto alarm = makeRow(text("intelligentHuman"), SettingModel::SwitchRow);
  // The model stores the opposite of the setting. Without viewer information the switch shows off.
  alarm->switchOff = !(D && D->alarm_enable() != 0);
  s1 << alarm;
  auto light = makeRow(text("doorLampeSwith"), SettingModel::SwitchRow);
  light->switchOff = !(D && D->db_light_enable() != 0);
  s1 << light;
  auto doorbell = makeRow(text("doorbell"), SettingModel::Choice);
  for (int n = 1; n <= 3; ++n) doorbell->contectArray << text("doorbellRingtone%1").arg(n);
  if (D) {
    // The ringtone arrives as text. Text that is not a number converts to 0, which selects the
    // first ringtone.
    reportedDoorbell_ = D->doorbell_ring().trimmed().toLongLong();
    const bool listed = reportedDoorbell_ >= 0 && reportedDoorbell_ < doorbell->contectArray.size();
    // A 2 marks the third ringtone. A 7 is not listed: the level becomes -1, the row shows number
    // 8, and saving sends the 7 back unchanged.
    doorbell->level = listed ? reportedDoorbell_ : -1;
    // Shown counted from one; the largest number the viewer can send still counts up without overflow.
    const QString shownNumber = reportedDoorbell_ >= 0 ? QString::number(quint64(reportedDoorbell_) + 1)
                                                       : QString::number(reportedDoorbell_ + 1);
    doorbell->detail = listed ? doorbell->contectArray[reportedDoorbell_] : text("doorbellRingtone%1").arg(shownNumber);
  } else {
    // Not read from the viewer: nothing shown, nothing chosen.
    doorbell->level = -1;
  }
  s1 << doorbell;
  mTxtArray_ << s1;

  // Alarm mode and pictures per alarm.
  QList<std::shared_ptr<SettingModel>> s2;
  auto mode = makeRow(text("alarmMode"), SettingModel::Choice);
  mode->contectArray = {text("photo"), text("videotape")};
  mode->detail = R("format") != 0 ? text("videotape") : text("photo");
  // 0 is photo and 1 videotape, again used directly as the position. Other non-zero numbers read
  // as videotape and are returned as they came.
  mode->level = R("format");
  s2 << mode;
  auto burst = makeRow(text("burstNumber"), SettingModel::Choice);
  burst->contectArray = {text("onePicture"), text("threePicture"), text("fivePicture")};
  // The listed counts by their own texts ("1 picture"), any other by the general one.
  burst->level = std::find(std::begin(kCaptures), std::end(kCaptures), reportedCapture_) - std::begin(kCaptures);
  // find returns the end for a count that is not listed, which gives 3, one past the last text,
  // and is turned into -1. So 3 pictures give level 1, while 4 give -1 and the general text.
  if (burst->level >= burst->contectArray.size()) burst->level = -1;
  burst->detail = burst->level >= 0 ? burst->contectArray[burst->level] : text("pictures%1").arg(reportedCapture_);
  // Pictures per alarm can be chosen only in photo mode. chose applies the same rule when the mode
  // is changed on the screen.
  burst->canOpreation = R("format") == 0;
  s2 << burst;
  mTxtArray_ << s2;

  // Alarm ringtone and volume.
  QList<std::shared_ptr<SettingModel>> s3;
  auto ring = makeRow(text("automaticAlarm"), SettingModel::Choice);
  ring->contectArray = {text("whoAreYou"), text("beep"), text("alarmSong"), text("zing"), text("silence")};
  // The viewer counts ringtones from 1 and the list from 0: a 3 becomes level 2, "alarmSong", and
  // is saved as 3 again. Zero or less is taken as the first one; a 6 is past the end, so it shows
  // as a bare number with nothing marked.
  const qint64 ringLevel = reportedRingtone_ <= 0 ? 0 : reportedRingtone_ - 1;
  if (ringLevel < ring->contectArray.size()) {
    ring->level = ringLevel;
    ring->detail = ring->contectArray[ringLevel];
  } else {
    ring->level = -1;
    ring->detail = QString::number(reportedRingtone_);
  }
  s3 << ring;
  auto volume = makeRow(text("alarmVolume"), SettingModel::Volume);
  // 5 is silence, the fifth entry of the list above. Its volume is shown as 0 and locked, whatever
  // the reply says; chose does the same when silence is picked.
  volume->level = reportedRingtone_ == 5 ? 0 : R("volume");
  volume->canOpreation = reportedRingtone_ != 5;
  s3 << volume;
  mTxtArray_ << s3;

  // Information.
  QList<std::shared_ptr<SettingModel>> s4;
  // The network the viewer reports it is on; when it reports none, the one this device is on.
  QString network = D ? D->wifi_config() : QString();
  if (network.isEmpty()) network = YKDiviradModel::fetchSSIDInfo().value_or(QString());
  s4 << makeRow(composedText("currentNetwork", network.isEmpty() ? text("Off-line") : network),
                SettingModel::Info);
  s4 << makeRow(composedText("currentDeviceVersion", D && !D->sw_version().isEmpty() ? D->sw_version() : QStringLiteral("1088")),
                SettingModel::Info);
  s4 << makeRow(composedText("deviceNumber", deviceNum_), SettingModel::Info);
  mTxtArray_ << s4;
}

// ---- the table ----------------------------------------------------------------------------------

int DeviceManageViewController::numberOfSectionsInTableView(TableView*) { return int(mTxtArray_.size()); }

int DeviceManageViewController::tableViewNumberOfRowsInSection(TableView*, int section) {
  // value() gives an empty section for an index out of range, so the answer is then 0 rows.
  return int(mTxtArray_.value(section).size());
}

double DeviceManageViewController::tableViewHeightForRowAtIndexPath(TableView*, IndexPath) { return 45; }

double DeviceManageViewController::tableViewHeightForHeaderInSection(TableView*, int) { return 13; }

// The 13 points here, in tableViewHeightForHeaderInSection and in viewDidLoad belong together; a
// header of another height would not fill its strip.
QWidget* DeviceManageViewController::tableViewViewForHeaderInSection(TableView* tv, int) {
  auto* header = new View;
  header->resize(tv->width(), 13);
  header->setBackgroundColor(kGround);
  return header;
}

// Picks the cell by the row's type, reusing one where the table offers it. Everything that can
// differ between rows is set each time, since a reused cell still has the state of its former row,
// and layoutSubviews comes last because it works from the new texts.
TableViewCell* DeviceManageViewController::tableViewCellForRowAtIndexPath(TableView* tv, IndexPath ip) {
  const auto m = row(ip.section, ip.row);
  if (!m) return new TableViewCell;
  switch (m->type) {
    case SettingModel::Choice:
    case SettingModel::Nickname: {
      auto* cell = qobject_cast<DeviceManageCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("DeviceManageCell")));
      if (!cell) cell = new DeviceManageCell;
      cell->txtLabel()->setText(m->title);
      cell->detailLabel()->setText(m->detail);
      // A locked row hides its value, is disabled and turns grey. The flag drives all three in
      // both directions, so a reused cell recovers when its new row is open.
      cell->detailLabel()->setVisible(m->canOpreation);
      cell->setEnabled(m->canOpreation);
      cell->setBackgroundColor(m->canOpreation ? QColor(Qt::white) : kDisabled);
      cell->layoutSubviews();
      return cell;
    }
    case SettingModel::SwitchRow: {
      auto* cell = qobject_cast<DeviceSwitchCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("DeviceSwitchCell")));
      if (!cell) cell = new DeviceSwitchCell;
      cell->txtLabel()->setText(m->title);
      // Disconnect before setOn: otherwise showing the stored state would count as a click and
      // send a command to the viewer. It also keeps a reused cell from collecting a second
      // connection, which would send each click twice.
      disconnect(cell->mSwitch(), nullptr, this, nullptr);
      cell->mSwitch()->setOn(!m->switchOff);
      Switch* sw = cell->mSwitch();
      connect(sw, &Switch::toggled, this, [this, sw](bool on) { switchClick(sw, on); });
      cell->layoutSubviews();
      return cell;
    }
    case SettingModel::Volume: {
      auto* cell = qobject_cast<VolumeCell*>(tv->dequeueReusableCellWithIdentifier(QStringLiteral("VolumeCell")));
      if (!cell) cell = new VolumeCell;
      Slider* slider = cell->VolumeSlider();
      // The same order as for the switch. A silent row's level of 0 is below the slider's minimum
      // of 1, and whatever the slider makes of it must not come back through valueChange and
      // overwrite the model.
      disconnect(slider, nullptr, this, nullptr);
      slider->setValue(double(m->level));
      slider->setEnabled(m->canOpreation);
      cell->setBackgroundColor(m->canOpreation ? QColor(Qt::white) : kDisabled);
      connect(slider, &Slider::valueChanged, this, [this, slider](double v) { valueChange(slider, v); });
      cell->layoutSubviews();
      return cell;
    }
    // Information rows, which only show their title; the value is already composed into it.
    default: {
      auto* cell = tv->dequeueReusableCellWithIdentifier(QStringLiteral("cell"));
      if (!cell) cell = new TableViewCell(TableViewCell::StyleDefault, QStringLiteral("cell"));
      cell->textLabel()->setText(m->title);
      cell->textLabel()->setFontSize(15);
      // A long network name or viewer number loses its middle, never the title before it.
      cell->textLabel()->setLineBreakMode(Qt::ElideMiddle);
      cell->setSelectionStyle(TableViewCell::SelectionNone);
      cell->layoutSubviews();
      return cell;
    }
  }
}

void DeviceManageViewController::tableViewDidSelectRowAtIndexPath(TableView* tv, IndexPath ip) {
  tv->deselectRowAtIndexPath(ip, true);
  const auto m = row(ip.section, ip.row);
  // Locked rows are stopped here too, so the greyed picture count opens no chooser.
  if (!m || !m->canOpreation) return;
  if (m->type == SettingModel::Choice) {
    auto* chooser = SettingChooseViewController::initWithRow(m->level, m->contectArray);
    QPointer<DeviceManageViewController> self(this);
    // The block keeps the index path instead of the row model, so the choice lands in whatever
    // rows are current when the chooser goes. The guarded pointer makes it do nothing if this
    // screen is gone by then.
    chooser->setPirBlock([self, ip](qint64 n) {
      if (self) self->chose(ip, n);
    });
    if (NavigationController* nav = navigationController()) nav->pushViewController(chooser, true);
  } else if (m->type == SettingModel::Nickname) {
    rename();
  }
}

void DeviceManageViewController::chose(IndexPath ip, qint64 n) {
  const auto m = row(ip.section, ip.row);
  if (!m) return;
  m->level = n;
  // A position outside the list, such as the -1 of an untouched chooser, leaves the text alone, so
  // an unlisted value the viewer reported stays visible.
  if (n >= 0 && n < m->contectArray.size()) m->detail = m->contectArray[n];
  if (m->title == text("automaticAlarm")) {
    if (auto volume = row(3, 1)) {
      // Decided by the text now shown, so picking silence locks the volume at 0 and picking any
      // other ringtone opens the slider again.
      const bool silent = m->detail == text("silence");
      volume->canOpreation = !silent;
      if (silent) volume->level = 0;
    }
  }
  // Tested after a choice in any row, but only the alarm mode row offers these two texts; for the
  // others neither test matches and the picture count keeps its state.
  if (auto burst = row(2, 1)) {
    if (m->detail == text("videotape")) burst->canOpreation = false;
    if (m->detail == text("photo")) burst->canOpreation = true;
  }
  if (mTableView_) mTableView_->reloadData();
}

void DeviceManageViewController::switchClick(Switch* sw, bool on) {
  // The switch's row, through its cell.
  QWidget* w = sw;
  while (w && !qobject_cast<TableViewCell*>(w)) w = w->parentWidget();
  // The row is looked up at the moment of the click, because a reused cell may by now stand for
  // another row. A switch found in no cell, or in another section, sends nothing.
  const auto ip = mTableView_ ? mTableView_->indexPathForCell(qobject_cast<TableViewCell*>(w)) : std::nullopt;
  if (!ip || ip->section != 1) return;
  if (ip->row == 0)
    ZOVovizizoRuzeveziz::ostraSetPirEnableWithUid(deviceUid_, on);
  else if (ip->row == 1)
    ZOVovizizoRuzeveziz::ostraSetDoorbellLightWtihUid(deviceUid_, on);
  else
    return;
  // Stored without waiting for an answer, so a later reload draws the switch where the user left
  // it. comBtnAct does not send the switches again.
  if (auto m = row(1, ip->row)) m->switchOff = !on;
}

// Converting to a whole number cuts the fraction off and does not round: 4.8 is kept as 4.
void DeviceManageViewController::valueChange(Slider*, double value) {
  // Taken whole (1 to 7); sent on saving. The table is not reloaded under the finger.
  if (auto m = row(3, 1)) m->level = qint64(value);
}

// ---- renaming -----------------------------------------------------------------------------------

void DeviceManageViewController::rename() {
  auto* alert = new AlertView(text("modifyDeviceName"), QString(), nullptr, text("cancel"), {text("sure")});
  alert->setObjectName(QStringLiteral("renameAlert"));
  alert->setAlertViewStyle(AlertView::PlainTextInput);
  alert->textFieldAtIndex(0)->setPlaceholderText(text("deviceNickname"));
  QPointer<DeviceManageViewController> self(this);
  // Both the screen and the alert are guarded, since the action runs later, when the user presses
  // a button. The actions stand in button order, cancel first and here empty, then sure.
  QPointer<AlertView> guard(alert);
  alert->setDelegate(new AlertButtonActions(alert, {{}, [self, guard] {
                                                      if (self && guard) self->renamed(guard->textFieldAtIndex(0)->text());
                                                    }}));
  alert->show();
}

void DeviceManageViewController::renamed(const QString& entered) {
  const QString nick = trimmed(entered);
  // A name of nothing but spaces and tabs changes nothing and sends nothing.
  if (nick.isEmpty()) return;
  auto m = row(0, 0);
  if (!m) return;
  // The new name shows at once, before the cloud has answered. deviceName_ keeps the old one until
  // then, so a refusal can put it back.
  m->detail = nick;
  if (mTableView_) mTableView_->reloadData();
  ZOVovizizoRuzeveziz::ostraSetDeviceNickWithBid(deviceBid_, nick);
  setSessionNick(nick);
}

// Renames the viewer in the session's shared list, both for a new name and for putting the old one
// back. Nothing happens when the list is missing, has no viewers online or does not contain the
// bid.
void DeviceManageViewController::setSessionNick(const QString& nick) {
  const auto list = YKDiviradModel::sharedIndtanced().deviceList();
  if (!list || !list->onlines() || list->onlines()->isEmpty() || !list->bdylist()) return;
  for (const auto& body : *list->bdylist()) {
    if (!body || body->bid() != deviceBid_) continue;
    // A null nickBeforeRename_ means that no rename is pending, so a viewer without a nickname is
    // remembered as a non-null string. Only the first old name is kept: going from A to B to C
    // before an answer still restores A.
    if (nickBeforeRename_.isNull()) nickBeforeRename_ = body->nick().isNull() ? QStringLiteral("") : body->nick();
    body->setNick(nick);
    return;
  }
}

// ---- saving -------------------------------------------------------------------------------------

void DeviceManageViewController::comBtnAct() {
  // Already leaving after a save: a second click sends nothing and pops nothing more.
  if (NavigationController* nav = navigationController(); nav && nav->topViewController() != this) return;
  if (deviceUid_.isEmpty() || !settingsRead_) {
    // Offline, or the viewer's settings are not read yet: nothing to send back.
    presentMessageTips(this, text("deviceIsOff"));
    return;
  }
  // Starts from the reported values, which stand wherever a row's level is -1. With a reported
  // sense time of 7, an untouched row sends 7, and picking the third entry sends 5.
  qint64 senseTime = reportedSenseTime_, sensitivity = 0, ringtone = reportedRingtone_, volume = 1,
         capture = reportedCapture_, format = 0;
  std::optional<qint64> doorbell;
  // Stays unset without viewer information, so no ringtone is sent unless the user picked one; the
  // viewer's own setting is then left as it is.
  if (deviceIf_) doorbell = reportedDoorbell_;
  for (const auto& section : mTxtArray_) {
    for (const auto& m : section) {
      // Rows are told apart by title, not by place. The limits 6, 3, 5 and 3 below are the lengths
      // of the lists in loadDataWithDic and have to grow with them.
      const qint64 l = m->level;
      if (m->title == text("automaticAlarmTime")) {
        if (l >= 0 && l < 6) senseTime = kSenseTimes[l];
      } else if (m->title == text("monitorSensitivity")) {
        sensitivity = l;
      } else if (m->title == text("automaticAlarm")) {
        if (l >= 0 && l < 5) ringtone = l + 1;
      } else if (m->title == text("alarmVolume")) {
        volume = l;
      } else if (m->title == text("burstNumber")) {
        if (l >= 0 && l < 3) capture = kCaptures[l];
      } else if (m->title == text("alarmMode")) {
        format = l;
      } else if (m->title == text("doorbell")) {
        if (l >= 0 && l < 3) doorbell = l;
      }
    }
  }
  // The six values travel in one message, so unchanged settings are sent along with the changed
  // ones. The doorbell ringtone needs its own message, and the screen closes without waiting for
  // an answer to either.
  ZOVovizizoRuzeveziz::ostraSetDevicePirInfoWithUid(deviceUid_, std::int32_t(senseTime), std::int32_t(sensitivity),
                                                    std::int32_t(ringtone), std::int32_t(volume), std::int32_t(capture),
                                                    std::int32_t(format));
  if (doorbell) ZOVovizizoRuzeveziz::ostraSelectDoorbellRingtoneWithUid(deviceUid_, std::int32_t(*doorbell));
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Leaves without saving: choices and volume are not sent, while switches and a new name already
// were.
void DeviceManageViewController::comeBack() {
  if (NavigationController* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- replies ------------------------------------------------------------------------------------

void DeviceManageViewController::dealTheOstraMessage(const QJsonObject& message) {
  const QString method = message.value(QStringLiteral("method")).toString();
  // 4000 is the code treated as success here; any other one counts as refused.
  const qint64 code = Tools::integerValue(message.value(QStringLiteral("code")));
  if (method == QLatin1String("setnick")) {
    auto m = row(0, 0);
    if (!m) return;
    if (code == 4000) {
      // Only now does the entered name become the confirmed one that later rebuilds of the rows
      // start from.
      deviceName_ = m->detail;
    } else {
      // Refused: the old name again, here and in the session's list.
      m->detail = deviceName_;
      if (!nickBeforeRename_.isNull()) setSessionNick(nickBeforeRename_);
      if (mTableView_) mTableView_->reloadData();
    }
    // Cleared after either answer, so that the next rename remembers its own starting name.
    nickBeforeRename_ = QString();
  } else if (method == QLatin1String("alarm_get_result")) {
    // The settings are fields of the message itself, so it is passed on whole; this is also what
    // unlocks saving.
    loadDataWithDic(message);
    if (mTableView_) mTableView_->reloadData();
  } else if (method == QLatin1String("rmbdy_result")) {
    if (code != 4000) {
      toast(text("removeDeviceFailed"));
      removeRequested_ = false;
      return;
    }
    // The local traces are wiped only when this screen asked for the removal; a confirmation
    // nobody here requested leaves them. An empty uid is skipped because both the snapshots and
    // the flag are found by it.
    if (removeRequested_ && !deviceUid_.isEmpty()) {
      YKDiviradModel::sharedIndtanced().deleteAllSourcesWithUid(deviceUid_);
      UserDefaults::standardUserDefaults().removeObjectForKey(("MicrophoneOff" + deviceUid_).toStdString());
    }
    removeRequested_ = false;
    NavigationController* nav = navigationController();
    if (!nav) return;
    // Goes back past every screen above the hub in one step. If the stack holds no hub, the screen
    // stays where it is.
    for (ViewController* vc : nav->viewControllers()) {
      if (qobject_cast<DetailTabBarViewController*>(vc)) {
        nav->popToViewController(vc, true);
        return;
      }
    }
  }
}

// Prefers the message function the hub was given by its surroundings and uses the built-in toast
// when there is no hub or no such function.
void DeviceManageViewController::toast(const QString& message) {
  DetailTabBarViewController* hub = YKDiviradModel::sharedIndtanced().hub();
  if (hub && hub->neighbours().alertWithDefaultColorMSG)
    hub->neighbours().alertWithDefaultColorMSG(message);
  else
    Toast::alertWithDefaultColorMSG(message);
}

// ---- reboot and remove --------------------------------------------------------------------------

void DeviceManageViewController::rebootBtnAct() {
  auto* alert = new AlertView(text("reboot"), QString(), nullptr, text("cancel"), {text("sure")});
  alert->setObjectName(QStringLiteral("rebootAlert"));
  // Copied, so the action needs nothing from this screen and restarts the right viewer even if the
  // screen has closed while the alert was up.
  const QString uid = deviceUid_;
  alert->setDelegate(new AlertButtonActions(alert, {{}, [uid] { ZOVovizizoRuzeveziz::ostraRestartDeviceWithUid(uid); }}));
  alert->show();
}

void DeviceManageViewController::deleBtnAct() {
  LINTEL_LOGI(kManageTag, "删除设备");
  auto* alert = new AlertView(text("removeDevice"), QString(), nullptr, text("cancel"), {text("sure")});
  alert->setObjectName(QStringLiteral("removeAlert"));
  QPointer<DeviceManageViewController> self(this);
  // The first action belongs to cancel and only logs; the removal starts from the second.
  alert->setDelegate(new AlertButtonActions(alert, {[] { LINTEL_LOGI(kManageTag, "你点击了取消"); },
                                                    [self] {
                                                      if (self) self->removeConfirmed();
                                                    }}));
  alert->show();
}

void DeviceManageViewController::removeConfirmed() {
  LINTEL_LOGI(kManageTag, "你点击了确定");
  // Set before the request goes out, so the answer finds it. Either answer clears it again in
  // dealTheOstraMessage.
  removeRequested_ = true;
  // The snapshots and the sound flag go once the cloud confirms ("rmbdy_result").
  ZOVovizizoRuzeveziz::ostraDelDeviceWithBid(deviceBid_);
}
