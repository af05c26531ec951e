#include "MainInterface/DetailViewControllers/IR/CustomDeviceView.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <span>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/IR/IRScreenKit.h"
#include "MainInterface/DetailViewControllers/IR/SetCustomDeviceButtonsView.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/ui/click_burst.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/ui/text_style.h"
#include "platform/plist_file.h"
#include "platform/qt/pictures.h"
#include "platform/ui/text_style.h"
#include "platform/queues.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/backdrop.h"
#include "platform/ui/window.h"

using namespace lintel::platform;
using ir_screens::text;

namespace {

constexpr char kDefaultPicture[] = "icon_device_transmission";
constexpr char kButtonsKey[] = "customk9btn";
constexpr int kWidth = 280, kHeight = 300;
constexpr int kKeyWidth = 80, kKeyHeight = 100;
// The pop-up keeps this far from the window's edges and the status bar's foot.
constexpr int kMargin = 10;
// Below the last row of keys, inside the box: their titles keep off its border (and in normal
// mode the first row's pictures as far below its top).
constexpr int kFootMargin = 8;
// Rows shrink to the room down to this height: a key's title takes its lowest fifth, and a
// title of 15 points needs 18.
constexpr int kLeastKeyHeight = 90;
// Between one row of keys and the next: the gap the keys of a row of five keep, so that a title
// (its lowest fifth, a name of the user's own in the words of either language) never stands
// closer to the picture of the key below than to the key beside it.
constexpr int kRowGap = 5;

// The rename field's words: their size while they fit, the padding inside its border, and the
// margin the line edit keeps inside that.
constexpr int kFieldFontSize = 15;
constexpr int kFieldPadding = 4;
constexpr int kFieldTextMargin = 2;

QString defaultTitle(int tag) { return QStringLiteral("custom%1").arg(tag); }

// The entry's three texts, or none when it is not a dictionary of strings.
std::optional<std::array<std::string, 3>> entryTexts(const Value& entry) {
  if (!entry.isDictionary()) return std::nullopt;
  std::array<std::string, 3> out;
  const char* keys[] = {"k9name", "k9icon", "k9data"};
  for (int i = 0; i < 3; ++i) {
    const Value& v = entry[keys[i]];
    if (!v.isString()) return std::nullopt;
    out[std::size_t(i)] = v.string();
  }
  return out;
}

Value record(const QString& name, const QString& icon, const QString& data) {
  return Value(Dictionary{{"k9name", name.toStdString()}, {"k9icon", icon.toStdString()}, {"k9data", data.toStdString()}});
}

}  // namespace

CustomDeviceView* CustomDeviceView::defaultCustomDeviceView() {
  static QPointer<CustomDeviceView> one;
  if (!one) one = new CustomDeviceView;
  return one;
}

CustomDeviceView::CustomDeviceView() {
  setObjectName("customDeviceView");
  resize(kWidth, kHeight);
  setBackgroundColor(Qt::white);
  setBorder(1, Qt::transparent);
  setCornerRadius(5);
  addTextFieldAndChangeNameBtn();
  addBtns();
  for (auto& d : theDataArray_) d = QStringLiteral("FFFF");
}

JNI_iOS_SDK& CustomDeviceView::link() const { return link_ ? *link_ : JNI_iOS_SDK::defaultJNI_iOS_SDK(); }

void CustomDeviceView::addTextFieldAndChangeNameBtn() {
  textField_ = new QLineEdit(this);
  textField_->setObjectName("textField");
  textField_->setFocusPolicy(Qt::ClickFocus);  // the keyboard comes when the user taps the field
  ir_screens::dressTextField(textField_);
  // What is typed shows whole while it can: the field's words shrink as the name grows, down to
  // the kit's smallest size, before the field scrolls them (its end in sight).
  connect(textField_, &QLineEdit::textChanged, this, [this] { fitTheFieldsFont(); });
  fitTheFieldsFont();
  changeNameBtn_ = new Button(this);
  changeNameBtn_->setObjectName("changeNameBtn");
  changeNameBtn_->setTitle(text("changeName"));
  changeNameBtn_->setTitleColor(QColor(0x33, 0x33, 0x33));  // readable on the light button picture
  changeNameBtn_->setBackgroundImage(imageNamed("bg_button_normal", QSize(100, 40)));
  changeNameBtn_->setBackgroundImage(imageNamed("bg_button_pressed", QSize(100, 40)), StateHighlighted);
  changeNameBtn_->setBorder(1, Qt::transparent);
  changeNameBtn_->setCornerRadius(3);
  changeNameBtn_->setFocusPolicy(Qt::NoFocus);  // a press ends the edit and renames on the same click
  connect(changeNameBtn_, &Button::touchUpInside, this, [this] { changeNameBtnClick(); });
  resetTextFieldAndChangeBtnFrame();
}

void CustomDeviceView::resetTextFieldAndChangeBtnFrame() {
  const int w = width();
  textField_->setGeometry(5, 5, w - 115, 40);
  changeNameBtn_->setGeometry(w - 105, 5, 100, 40);
  fitTheFieldsFont();
}

void CustomDeviceView::fitTheFieldsFont() {
  QLineEdit* field = textField_;
  if (!field) return;
  // The room the field's words take: its frame less its border and padding (both sides) and the
  // cursor after the last character.
  const int room = field->width() - 2 * (kFieldPadding + 1) - 2 * kFieldTextMargin - 2;
  const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
  QFont f = field->font();
  int size = kFieldFontSize;
  for (f.setPixelSize(size); size > kLeastFontSize && QFontMetrics(f).horizontalAdvance(shown) > room;) f.setPixelSize(--size);
  if (field->font().pixelSize() != size) field->setFont(f);
}

void CustomDeviceView::addBtns() {
  for (int tag = 0; tag < kButtons; ++tag) {
    auto* b = new ItemButton(this);
    b->setObjectName(QStringLiteral("customButton%1").arg(tag));
    b->setWithFrame(QRect(0, 0, 80, 100));
    // A name of the household's own takes its key's room: it shrinks to the kit's smallest size
    // before it loses letters, and then its middle, keeping both ends.
    b->setTitleAdjustsFontSizeToFitWidth(true);
    b->setTitleLineBreakMode(Qt::ElideMiddle);
    b->setTag(tag);
    b->setTitle(defaultTitle(tag), lintel::platform::kTintTextColor, kDefaultPicture, StateNormal);
    b->setBorder(1, Qt::transparent);
    b->setCornerRadius(5);
    pictureSources_[std::size_t(tag)] = kDefaultPicture;
    b->setFocusPolicy(Qt::NoFocus);  // a press ends an edit under way and acts on the same click
    connect(b, &Button::touchUpInside, this, [this, b] { theFuncBtnClick(b); });
    buttonsArray_[std::size_t(tag)] = b;
  }
  resetBtnsFrameWithTopHight(0);
}

void CustomDeviceView::resetBtnsFrameWithTopHight(double top) {
  const int w = width();
  const int perRow = perRow_ > 0 ? perRow_ : (top > 0 && w > kWidth ? 5 : 3);
  const int keyHeight = keyHeight_ > 0 ? keyHeight_ : kKeyHeight;
  for (int k = 0; k < kButtons; ++k) {
    const int r = k / perRow, c = k % perRow;
    const double gap = (w - perRow * kKeyWidth) / double(perRow + 1);
    buttonsArray_[std::size_t(k)]->setGeometry(int(gap + (gap + kKeyWidth) * c), int(top + (keyHeight + kRowGap) * r),
                                               kKeyWidth, keyHeight);
  }
}

QString CustomDeviceView::get9BtnIconPathWithTag(std::uint64_t tag) const {
  auto d = deviceInfo_.lock();
  const unsigned uid = d ? d->uId() : 0;
  return QString::fromStdString(documentsDirectory()) + "/" + QStringLiteral("%1_%2_device.png").arg(uid).arg(tag);
}

QString CustomDeviceView::storePath() const {
  return QString::fromStdString(documentsDirectory()) + "/" + theUIDString_ + ".plist";
}

void CustomDeviceView::showWithDeviceInfo(const std::shared_ptr<DeviceInfo>& device) {
  Window* window = Application::sharedApplication().keyWindow();
  if (!device || !window) {
    LINTEL_LOGW("ir", "no custom device or no window to show its remote in");
    return;
  }
  if (modelView_) hide();
  theLoginMode_ = DetailTabBarViewController::defaultDetailTabBarViewController()->theCurrentLoginMode();
  deviceInfo_ = device;
  rotation_ = ScopedObserver(kWillChangeStatusBarOrientationNotification, [this](const Notification& n) {
    auto it = n.userInfo.find(kStatusBarOrientationUserInfoKey);
    if (it != n.userInfo.end()) orientationChangedWithOrientation(std::any_cast<int>(it->second));
  });
  textField_->setPlaceholderText(QString::fromStdString(device->deviceName().value_or("")));
  fitTheFieldsFont();
  theUIDString_ = QStringLiteral("Custom%1").arg(device->uId());
  getDataFromLocal();

  // The backdrop covers the whole window and follows it; the pop-up lies below the status bar.
  auto* backdrop = new Backdrop(window);
  backdrop->setObjectName("customDeviceBackdrop");
  modelView_ = backdrop;
  setParent(backdrop);
  backdrop->installEventFilter(this);
  // At every size of the window the pop-up takes the room of that size.
  connect(backdrop, &Backdrop::followed, this, [this] {
    if (auto* w = qobject_cast<Window*>(this->window())) theOrientation_ = w->interfaceOrientation();
    resetViewFrame();
  });
  theOrientation_ = window->interfaceOrientation();
  QWidget::show();
  setEnabled(true);
  resetViewFrame();
  textField_->clearFocus();  // no keyboard until the user asks for one
}

void CustomDeviceView::resetViewFrame() {
  const bool manager = theLoginMode_ == 1;
  textField_->setVisible(manager);
  changeNameBtn_->setVisible(manager);
  const bool portrait = isPortrait(theOrientation_) || theOrientation_ == OrientationUnknown;
  // The room below the status bar, inside the window, a margin from each edge.
  QWidget* back = parentWidget();
  const QRect place = back ? popUpPlaceIn(back->size()) : QRect(0, Window::kStatusBarHeight, 1 << 16, 1 << 16);
  const QRect room = place.adjusted(kMargin, kMargin, -kMargin, -kMargin);
  // Below the rename row in manager mode; else a margin above the first row's pictures.
  const int top = manager ? 50 : kFootMargin;
  // Three keys to a row (five in manager mode on a wide window); five where three rows of keys
  // stand taller than the room and five keys fit across it.
  int perRow = manager && !portrait ? 5 : 3;
  if (perRow == 3 && top + 3 * kKeyHeight + 2 * kRowGap + kFootMargin > room.height() && room.width() >= 5 * kKeyWidth + 30)
    perRow = 5;
  const int rows = (kButtons + perRow - 1) / perRow;
  // The rows take the room's height where it is lower than theirs; the gaps between them stay.
  const int keyHeight =
      std::clamp((room.height() - top - (rows - 1) * kRowGap - kFootMargin) / rows, kLeastKeyHeight, kKeyHeight);
  perRow_ = perRow;
  keyHeight_ = keyHeight;
  resize(perRow == 5 ? 430 : kWidth, top + rows * keyHeight + (rows - 1) * kRowGap + kFootMargin);
  resetTextFieldAndChangeBtnFrame();
  resetBtnsFrameWithTopHight(top);
  centreBelowTheStatusBar(this);
}

void CustomDeviceView::orientationChangedWithOrientation(int orientation) {
  if (!modelView_) return;
  theOrientation_ = orientation;
  // The backdrop follows the window by itself, and places the pop-up again once it has.
  resetViewFrame();
}

void CustomDeviceView::getDataFromLocal() {
  theContentsArray_.clear();
  // A file that does not parse is moved aside (".corrupt") with a log line, so that the next
  // edit writes a new file instead of the only copy.
  const std::optional<Value> stored = loadPlistStore(storePath().toStdString());
  const Value* list = nullptr;
  if (stored && (*stored)[kButtonsKey].isArray() && !(*stored)[kButtonsKey].array().empty()) list = &(*stored)[kButtonsKey];
  else if (stored) LINTEL_LOGW("ir", "button store %s has no buttons: defaults shown", storePath().toUtf8().constData());
  for (int i = 0; i < kButtons; ++i) {
    std::optional<std::array<std::string, 3>> texts;
    if (list && std::size_t(i) < list->array().size()) texts = entryTexts(list->array()[std::size_t(i)]);
    if (texts) {
      theContentsArray_.push_back(record(QString::fromStdString((*texts)[0]), QString::fromStdString((*texts)[1]),
                                         QString::fromStdString((*texts)[2])));
    } else {
      theContentsArray_.push_back(record(defaultTitle(i), get9BtnIconPathWithTag(std::uint64_t(i)), "FFFF"));
    }
  }
  for (int i = 0; i < kButtons; ++i) {
    const Value& r = theContentsArray_[std::size_t(i)];
    buttonsArray_[std::size_t(i)]->resetTitle(QString::fromStdString(r["k9name"].string()));
    setButtonPicture(i, QString::fromStdString(r["k9icon"].string()));
    theDataArray_[std::size_t(i)] = QString::fromStdString(r["k9data"].string());
  }
}

void CustomDeviceView::setButtonPicture(int tag, const QString& iconPath) {
  QPixmap icon;
  if (!iconPath.isEmpty() && QFileInfo(iconPath).isFile()) icon.load(iconPath);
  if (icon.isNull()) {
    buttonsArray_[std::size_t(tag)]->resetBackImage(imageNamed(kDefaultPicture));
    pictureSources_[std::size_t(tag)] = kDefaultPicture;
  } else {
    buttonsArray_[std::size_t(tag)]->resetBackImage(icon);
    pictureSources_[std::size_t(tag)] = iconPath;
  }
}

Array CustomDeviceView::the9BtnContentsArray() {
  getDataFromLocal();
  return theContentsArray_;
}

void CustomDeviceView::reset9BtnTitle(const QString& title, std::uint64_t tag) {
  if (tag < kButtons) buttonsArray_[tag]->resetTitle(title);
}

void CustomDeviceView::reset9BtnImage(const QPixmap& image, std::uint64_t tag) {
  if (tag >= kButtons) return;
  buttonsArray_[tag]->resetBackImage(image);
  pictureSources_[tag] = get9BtnIconPathWithTag(tag);
}

void CustomDeviceView::reset9BtnData(const QString& data, std::uint64_t tag) {
  if (tag < kButtons) theDataArray_[tag] = data;
}

bool CustomDeviceView::writeDataToLocal() {
  Array entries;
  for (int i = 0; i < kButtons; ++i)
    entries.push_back(record(buttonsArray_[std::size_t(i)]->title(StateNormal), get9BtnIconPathWithTag(std::uint64_t(i)),
                             theDataArray_[std::size_t(i)]));
  LINTEL_LOGI("ir", "writePath:%s", storePath().toUtf8().constData());
  return writePlistFile(storePath().toStdString(), Value(Dictionary{{kButtonsKey, Value(std::move(entries))}}));
}

bool CustomDeviceView::isEditing() const { return textField_ && textField_->hasFocus(); }

void CustomDeviceView::theFuncBtnClick(ItemButton* button) {
  if (!button || !modelView_) return;
  textField_->clearFocus();  // an edit under way ends: the press acts all the same
  auto device = deviceInfo_.lock();
  if (!device) return;
  const int tag = button->tag();
  if (theLoginMode_ == 1) {
    auto* editor = new SetCustomDeviceButtonsView(QRect(0, 0, 300, 240));
    editor->showWithDeviceInfo(device, tag);
    return;
  }
  if (theLoginMode_ != 0) return;
  const QByteArray utf8 = theDataArray_[std::size_t(tag)].toUtf8();
  QString dump;
  for (char c : utf8) dump += QString::asprintf("0x%02x ", static_cast<unsigned char>(c));
  LINTEL_LOGI("ir", "\n自定义按键 :%d  data:%s", int(utf8.size()), dump.toUtf8().constData());
  if (utf8.isEmpty() || std::size_t(utf8.size()) > kMaxCodeBytes) {
    // The send command carries 1 to 112 bytes: say so rather than send nothing silently.
    ir_screens::toast(text("operaFail"));
    return;
  }
  JNI_iOS_SDK* l = &link();
  const DeviceInfo info = *device;
  dispatchGlobal(QueuePriority::Default, [l, info, utf8] {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.constData());
    l->IRTransmitWithInfo(info, std::span<const std::uint8_t>(bytes, std::size_t(utf8.size())),
                          static_cast<std::uint16_t>(utf8.size()));
  });
}

void CustomDeviceView::changeNameBtnClick() {
  if (renaming_) return;
  textField_->clearFocus();  // the edit ends and the name typed goes at once
  auto device = deviceInfo_.lock();
  if (!device) return;
  const std::string name = textField_->text().toStdString();
  if (name.empty()) {
    ir_screens::toast(text("nameNotNull"));
    return;
  }
  if (name.size() > kMaxNameBytes) {
    ir_screens::toast(ir_screens::formatted("taskNameLen", {QString::number(kMaxNameBytes)}));
    return;
  }
  const int result = link().ChangeDeviceNameByShortAddr(device->shortAdr(), device->endPoint(), name);
  QPointer<CustomDeviceView> self(this);
  std::weak_ptr<DeviceInfo> weak = device;
  renaming_ = true;
  mainQueue().post([self, weak, result] {
    if (self) self->renaming_ = false;
    // The rename has its answer: the rest of the clicks of a hurried double click rename
    // nothing more.
    endClickBurst();
    if (result < 0) {
      ir_screens::toast(text("operaFail"));
      return;
    }
    auto d = weak.lock();
    if (!self || !d) return;
    d->setDeviceName(self->textField_->text().toStdString());
    DetailTabBarViewController::defaultDetailTabBarViewController()->reloadTheDetailsTableView();
  });
}

void CustomDeviceView::hide() {
  rotation_.reset();
  if (textField_) textField_->clearFocus();
  QPointer<View> backdrop = modelView_;
  modelView_ = nullptr;
  if (!backdrop) return;
  backdrop->removeEventFilter(this);
  setEnabled(false);
  // The one pop-up leaves the backdrop before it goes.
  QPointer<CustomDeviceView> self(this);
  animate(0.4, {animateAlpha(backdrop, 0)}, [backdrop, self] {
    if (self && self->parentWidget() == backdrop) {
      self->QWidget::hide();
      self->setParent(nullptr);
    }
    if (!backdrop) return;
    backdrop->hide();
    backdrop->setParent(nullptr);
    backdrop->deleteLater();
  });
}

bool CustomDeviceView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == modelView_ && e->type() == QEvent::MouseButtonRelease) {
    const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
    if (isEditing()) {
      textField_->clearFocus();
    } else if (!geometry().contains(pos)) {
      hide();
    }
  }
  return false;
}

QByteArray CustomDeviceView::hexStringToData(const QString& text) {
  QByteArray out;
  for (int i = 0; i + 1 < text.size(); i += 2)
    out.append(char(characterToNumber(text[i]) * 16 + characterToNumber(text[i + 1])));
  return out;
}

std::int16_t CustomDeviceView::characterToNumber(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '1' && u <= '9') return std::int16_t(u - '0');
  if (u >= 'A' && u <= 'F') return std::int16_t(u - 'A' + 10);
  if (u >= 'a' && u <= 'f') return std::int16_t(u - 'a' + 10);
  return 0;
}
