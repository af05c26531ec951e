// The custom device's remote and its button editor: the custom device uid 70196 (short address
// 0x1234, endpoint 1) on a link of its own to the fake LAN gateway, presses with the mouse on
// the window, the button store read back with Python's plistlib.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "MainInterface/DetailTabBarViewController.h"
#include "MainInterface/DetailViewControllers/Device/ModeItemView.h"
#include "MainInterface/HubAppBridge.h"
#include "MainInterface/DetailViewControllers/IR/CustomDeviceView.h"
#include "MainInterface/DetailViewControllers/IR/SetCustomDeviceButtonsView.h"
#include "fakes/fake_gateway_peers.h"
#include "gateway/JNI_iOS_SDK.h"
#include "ir_screens_fixture.h"
#include "support/click_burst.h"
#include "platform/plist_file.h"
#include "platform/qt/pictures.h"
#include "platform/strings.h"
#include "platform/ui/text_style.h"

using namespace lintel::platform;
using lintel::testing::windowClick;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A picker that hands back the picture a test gives it.
class ScriptedPicker : public PicturePicker {
 public:
  bool isSourceTypeAvailable(Source source) const override { return source == Source::PhotoLibrary ? library : camera; }
  void present(Source source, ZqDefaultViewController*, Picked picked, Cancelled cancelled) override {
    presented.push_back(source);
    if (media) picked(*media);
    else cancelled();
  }
  bool library = true, camera = false;
  std::optional<PickedMedia> media;
  std::vector<Source> presented;
};

std::shared_ptr<DeviceInfo> customDevice(std::uint32_t uid = 70196, std::uint16_t shortAdr = 0x1234) {
  auto d = std::make_shared<DeviceInfo>();
  d->setDeviceId(0x0162);
  d->setShortAdr(shortAdr);
  d->setEndPoint(1);
  d->setUId(uid);
  d->setDeviceName(std::string("自定义设备"));
  return d;
}

QImage halves(QSize size) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::red);
  for (int y = 0; y < size.height(); ++y)
    for (int x = size.width() / 2; x < size.width(); ++x) img.setPixelColor(x, y, Qt::blue);
  return img;
}

class CustomDeviceTest : public ir_test::IRScreensTest {
 protected:
  void SetUp() override {
    IRScreensTest::SetUp();
    JNI_iOS_SDK::Config config;
    config.heartbeatIdleWaits = 1000000;
    config.lanPort = gateway.port();
    link = std::make_unique<JNI_iOS_SDK>(config, loop);
    ASSERT_EQ(link->connectLANZllByIp("127.0.0.1", "0a0b0c0d"), 1);
    remote()->setLink(link.get());
    picker = std::make_shared<ScriptedPicker>();
    PicturePicker::setShared(picker);
    hub()->setTheCurrentLoginMode(0);
    for (std::uint32_t uid : {70196u, 70197u}) removeFilesOf(uid);
    show(new ZqDefaultViewController);
  }
  void TearDown() override {
    remote()->hide();
    advance(500);
    remote()->setLink(nullptr);
    hub()->setTheCurrentLoginMode(0);
    PicturePicker::setShared(nullptr);
    link->ReleaseResource();
    drainGlobalQueues();
    link.reset();
    for (std::uint32_t uid : {70196u, 70197u}) removeFilesOf(uid);
    IRScreensTest::TearDown();
  }
  static void removeFilesOf(std::uint32_t uid) {
    const std::string docs = documentsDirectory();
    std::filesystem::remove(docs + "/Custom" + std::to_string(uid) + ".plist");
    std::filesystem::remove(docs + "/Custom" + std::to_string(uid) + ".plist.corrupt");
    for (int i = 0; i < 9; ++i) std::filesystem::remove(docs + "/" + std::to_string(uid) + "_" + std::to_string(i) + "_device.png");
  }
  static CustomDeviceView* remote() { return CustomDeviceView::defaultCustomDeviceView(); }
  static DetailTabBarViewController* hub() { return DetailTabBarViewController::defaultDetailTabBarViewController(); }
  void open(const std::shared_ptr<DeviceInfo>& d, int mode = 0) {
    hub()->setTheCurrentLoginMode(mode);
    remote()->showWithDeviceInfo(d);
    settle();
  }
  // Everything the link has sent so far reaches the fake first; the payloads since `from`.
  std::vector<Bytes> sentSince(std::size_t from) {
    drainGlobalQueues();
    const std::size_t before = gateway.frames().size();
    link->getUserString();  // a marker that follows the earlier commands through the pipe
    gateway.waitFor([&] {
      const auto frames = gateway.frames();
      for (std::size_t i = before; i < frames.size(); ++i)
        if (!frames[i].payload.empty() && frames[i].payload[0] == 0xAB) return true;
      return false;
    });
    std::vector<Bytes> out;
    const auto frames = gateway.frames();
    for (std::size_t i = from; i < frames.size(); ++i)
      if (!frames[i].payload.empty() && frames[i].payload[0] != 0xAB) out.push_back(frames[i].payload);
    markers_ = frames.size();
    return out;
  }
  std::size_t mark() {
    sentSince(markers_);
    return gateway.frames().size();
  }
  SetCustomDeviceButtonsView* editor() {
    return qobject_cast<SetCustomDeviceButtonsView*>(openPopUp("setCustomDeviceButtonsView"));
  }
  std::string storeFile(std::uint32_t uid = 70196) const {
    return documentsDirectory() + "/Custom" + std::to_string(uid) + ".plist";
  }

  lintel::fakes::FakeLanGateway gateway;
  std::unique_ptr<JNI_iOS_SDK> link;
  std::shared_ptr<ScriptedPicker> picker;
  std::size_t markers_ = 0;
};

QString text(const char* key) { return QString::fromStdString(localizedString(key)); }

}  // namespace

TEST_F(CustomDeviceTest, ADeviceWithoutAStoreShowsTheDefaultsAndAPressSendsTheCodeText) {
  auto device = customDevice();
  open(device);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(remote()->button(i)->currentTitle(), QString("custom%1").arg(i));
    EXPECT_EQ(remote()->buttonPictureSource(i), "icon_device_transmission");
  }
  EXPECT_FALSE(std::filesystem::exists(storeFile()));
  std::size_t from = mark();
  windowClick(remote()->button(0));
  auto sent = sentSince(from);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Bytes{0xA7, 0x0A, 0x34, 0x12, 0x01, 0x03, 0x04, 0x00, 0x46, 0x46, 0x46, 0x46}));

  // Code texts go out as their UTF-8 bytes, in one frame up to 64 bytes, two up to 112.
  struct Case {
    QString code;
    std::vector<std::size_t> frameSizes;
  } cases[] = {{"A1B2", {12}}, {QString(64, 'x'), {72}}, {QString(65, 'x'), {73, 57}}, {QString(113, 'x'), {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.size());
    remote()->reset9BtnData(c.code, 3);
    from = mark();
    windowClick(remote()->button(3));
    sent = sentSince(from);
    std::vector<std::size_t> sizes;
    for (const Bytes& b : sent) sizes.push_back(b.size());
    EXPECT_EQ(sizes, c.frameSizes);
    if (sent.size() == 2) {
      EXPECT_EQ(sent[0][7], 0);  // parts 0 and 1
      EXPECT_EQ(sent[1][7], 1);
    }
    if (c.code == "A1B2") {
      EXPECT_EQ(Bytes(sent[0].end() - 4, sent[0].end()), (Bytes{0x41, 0x31, 0x42, 0x32}));
    }
  }
  // The 113 bytes could not be sent: the user is told.
  EXPECT_EQ(toasts().back(), text("operaFail"));
  lintel::testing::screenshot(window.get(), "custom_remote_normal");
}

TEST_F(CustomDeviceTest, EditingAButtonWritesTheStoreAndItsIconOnConfirm) {
  auto device = customDevice();
  open(device, 1);
  windowClick(remote()->button(4));
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->nameText()->text(), "custom4");
  EXPECT_EQ(e->dataText()->text(), "FFFF");
  EXPECT_EQ(e->size(), QSize(300, 240));
  lintel::testing::screenshot(window.get(), "custom_button_editor");
  // The hint stands 4 points above the code's field.
  EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), "custom_button_editor", lintel::testing::parts::kAllRules));

  // The editor refuses an empty code and a code the remote could never send.
  struct Refusal {
    QString name, code, toast;
  } refusals[] = {{"TV", "", text("nameOrCmdNotNull")},
                  {"", "A1B2", text("nameOrCmdNotNull")},
                  {"TV", QString(113, 'x'), ir_screens::formatted("irCodeTooLong", {"112"})}};
  for (const Refusal& r : refusals) {
    e->nameText()->setText(r.name);
    e->dataText()->setText(r.code);
    windowClick(e->sureBtn());
    EXPECT_EQ(toasts().back(), r.toast);
    EXPECT_TRUE(e->isShown());
    EXPECT_FALSE(std::filesystem::exists(storeFile()));
  }

  // A picture from the library, named and coded, confirmed.
  picker->media = PickedMedia{"public.image", halves(QSize(200, 100)), ImageOrientation::Up};
  windowClick(e->iconBtn());
  auto* choice = openPopUp("iconSourceAlert");
  ASSERT_NE(choice, nullptr);
  pressAlertButton(choice, 2);  // openPhoto
  ASSERT_TRUE(e->pickedIcon().has_value());
  e->nameText()->setText("TV");
  e->dataText()->setText("A1B2");
  windowClick(e->sureBtn());
  EXPECT_EQ(toasts().back(), text("operatingSuccess"));
  advance(500);
  EXPECT_TRUE(!e || !e->isShown());  // hidden, and gone once its fade has run

  const auto json =
      QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storeFile()))).object();
  const auto entries = json["dict"].toObject()["customk9btn"].toObject()["array"].toArray();
  ASSERT_EQ(entries.size(), 9);
  const auto four = entries[4].toObject()["dict"].toObject();
  const QString icon = QString::fromStdString(documentsDirectory()) + "/70196_4_device.png";
  EXPECT_EQ(four["k9name"].toObject()["string"].toString(), "TV");
  EXPECT_EQ(four["k9icon"].toObject()["string"].toString(), icon);
  EXPECT_EQ(four["k9data"].toObject()["string"].toString(), "A1B2");
  EXPECT_EQ(entries[0].toObject()["dict"].toObject()["k9name"].toObject()["string"].toString(), "custom0");
  // The icon: a 120 x 120 PNG, the picture in a circle.
  QFile file(icon);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.peek(8).startsWith("\x89PNG"));
  const QImage stored(icon);
  EXPECT_EQ(stored.size(), QSize(120, 120));
  EXPECT_EQ(stored.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(stored.pixelColor(60, 60).alpha(), 255);
  EXPECT_EQ(remote()->button(4)->currentTitle(), "TV");
  EXPECT_EQ(remote()->buttonPictureSource(4), icon);

  // In normal mode the new code goes out.
  remote()->hide();
  advance(500);
  open(device, 0);
  EXPECT_EQ(remote()->buttonPictureSource(4), icon);
  const std::size_t from = mark();
  windowClick(remote()->button(4));
  const auto sent = sentSince(from);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Bytes(sent[0].end() - 4, sent[0].end()), (Bytes{0x41, 0x31, 0x42, 0x32}));
}

// A key edited without a new picture keeps the default picture, drawn as sharp as on the other
// keys: from its SVG at the size the key shows it, not a small copy blown up.
TEST_F(CustomDeviceTest, AnEditedKeysPictureIsDrawnSharp) {
  auto device = customDevice();
  open(device, 1);
  windowClick(remote()->button(4));
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  e->nameText()->setText("TV");
  e->dataText()->setText("A1B2");
  windowClick(e->sureBtn());
  advance(500);
  for (int tag : {3, 4}) {
    SCOPED_TRACE(tag);
    ItemButton* key = remote()->button(tag);
    const QImage shown = key->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto drawn = drawnPictures(key);
    ASSERT_EQ(drawn.size(), 1u);
    const QRect r = drawn[0].rect.toRect();
    ASSERT_GT(r.width(), 40);
    const QImage sharp = imageNamed("icon_device_transmission", r.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(sharp.size(), r.size());
    // Where the picture is opaque, the key shows its pixels as drawn at that size.
    int differ = 0, opaque = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) {
        if (qAlpha(sharp.pixel(x, y)) < 255) continue;
        ++opaque;
        const QRgb a = shown.pixel(r.x() + x, r.y() + y), b = sharp.pixel(x, y);
        if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 8) ++differ;
      }
    EXPECT_GT(opaque, 100);
    EXPECT_LT(differ, opaque / 50) << differ << " of " << opaque;
  }
  lintel::testing::screenshot(window.get(), "custom_remote_edited_key");
}

TEST_F(CustomDeviceTest, APictureCancelledLeavesTheOldIconAndTheUprightPictureFillsTheCircle) {
  auto device = customDevice();
  const QString icon = QString::fromStdString(documentsDirectory()) + "/70196_2_device.png";
  QImage old(120, 120, QImage::Format_ARGB32);
  old.fill(Qt::green);
  ASSERT_TRUE(old.save(icon));
  open(device, 1);
  windowClick(remote()->button(2));
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  picker->media = PickedMedia{"public.image", halves(QSize(200, 100)), ImageOrientation::Left};
  e->LocalPhoto();
  ASSERT_TRUE(e->pickedIcon().has_value());
  windowClick(e->cancelBtn());
  advance(500);
  EXPECT_EQ(QImage(icon).pixelColor(60, 60), QColor(Qt::green));
  EXPECT_FALSE(std::filesystem::exists(storeFile()));

  // Orientation 2: drawn 100 x 200 upright, then covering the 80-point circle.
  const QImage upright = SetCustomDeviceButtonsView::image(halves(QSize(200, 100)), 2);
  EXPECT_EQ(upright.size(), QSize(100, 200));
  const QImage circle = SetCustomDeviceButtonsView::iconForPicture(upright);
  EXPECT_EQ(circle.size(), QSize(120, 120));
  // The picture's two halves now lie above each other.
  EXPECT_NE(circle.pixelColor(60, 35), circle.pixelColor(60, 85));
  EXPECT_EQ(circle.pixelColor(60, 35).alpha(), 255);
  EXPECT_EQ(circle.pixelColor(21, 21).alpha(), 0);  // outside the circle
  // A wide photo keeps its shape in the circle: it covers it, centred, and loses its sides
  // (stretched, its green and blue ends showed at the circle's edges).
  QImage bands(200, 100, QImage::Format_ARGB32);
  bands.fill(Qt::red);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 50; ++x) {
      bands.setPixelColor(x, y, Qt::green);
      bands.setPixelColor(199 - x, y, Qt::blue);
    }
  const QImage covered = SetCustomDeviceButtonsView::iconForPicture(bands);
  for (QPoint at : {QPoint(24, 60), QPoint(60, 60), QPoint(96, 60), QPoint(60, 24), QPoint(60, 96)})
    EXPECT_EQ(covered.pixelColor(at), QColor(Qt::red)) << at.x() << "," << at.y();

  // Without a photo library: the fixed alert; without a camera: nothing at all.
  windowClick(remote()->button(2));
  e = editor();
  ASSERT_NE(e, nullptr);
  picker->library = false;
  e->LocalPhoto();
  auto* alert = qobject_cast<AlertView*>(openPopUp("photoLibraryAlert"));
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "Error accessing photo library!");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Close");
  pressAlertButton(alert, 0);
  picker->presented.clear();
  e->getPhotoFromCamera();
  EXPECT_TRUE(picker->presented.empty());
  EXPECT_EQ(openPopUp("photoLibraryAlert"), nullptr);
  e->cancelBtnClick();
  advance(500);
}

TEST_F(CustomDeviceTest, StoresOfOtherShapesAndASecondDeviceShowTheirOwnButtons) {
  // Seven entries, the third not a dictionary of strings: defaults where an entry is missing
  // or bad; the file is not changed by showing it.
  Array entries;
  for (int i = 0; i < 7; ++i)
    entries.push_back(Value(Dictionary{{"k9name", "键" + std::to_string(i)}, {"k9icon", "/nowhere.png"}, {"k9data", "C" + std::to_string(i)}}));
  entries[2] = Value(Dictionary{{"k9name", Value(5)}});
  ASSERT_TRUE(writePlistFile(storeFile(), Value(Dictionary{{"customk9btn", Value(entries)}})));
  const auto before = readWholeFile(storeFile());
  open(customDevice());
  std::vector<QString> titles;
  for (int i = 0; i < 9; ++i) titles.push_back(remote()->button(i)->currentTitle());
  EXPECT_EQ(titles, (std::vector<QString>{"键0", "键1", "custom2", "键3", "键4", "键5", "键6", "custom7", "custom8"}));
  EXPECT_EQ(remote()->buttonData(1), "C1");
  EXPECT_EQ(remote()->buttonData(7), "FFFF");
  EXPECT_EQ(remote()->buttonPictureSource(1), "icon_device_transmission");  // its file is gone
  EXPECT_EQ(readWholeFile(storeFile()), before);

  // A second device without a store, after the first one's names: its own defaults.
  remote()->hide();
  advance(500);
  open(customDevice(70197, 0x1235));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(remote()->button(i)->currentTitle(), QString("custom%1").arg(i));
}

TEST_F(CustomDeviceTest, AKeyHeldDownKeepsItsRoundPictureAndAReadableTitle) {
  // A stored key (its name and picture set from the store): held, its grey picture keeps the
  // round picture's transparent corners and its title reads on the remote's ground.
  ASSERT_TRUE(writePlistFile(storeFile(), Value(Dictionary{{"customk9btn", Value(Array{Value(Dictionary{
                                                            {"k9name", "Fan on"}, {"k9icon", ""}, {"k9data", "FAN-ON"}})})}})));
  open(customDevice());
  ItemButton* key = remote()->button(0);
  ASSERT_EQ(key->currentTitle(), "Fan on");
  const QPoint corner = key->mapTo(window.get(), QPoint(2, 2));
  const QRgb resting = window->grab().toImage().pixel(corner);
  lintel::testing::windowPress(key);
  ASSERT_TRUE(key->isDown());
  const QImage held = window->grab().toImage();
  EXPECT_EQ(QColor(held.pixel(corner)).name(), QColor(resting).name());  // not a black square
  const QPoint middle = key->mapTo(window.get(), QPoint(key->width() / 2, int(key->height() * 0.4)));
  EXPECT_TRUE(QColor(held.pixel(middle)).red() == QColor(held.pixel(middle)).blue()) << "the picture is grey while held";
  EXPECT_GE(lintel::testing::contrastRatio(key->drawnTitleColor(), QColor(resting)), 4.5);
  lintel::testing::screenshot(window.get(), "custom_remote_key_held");
  lintel::testing::windowRelease(key);
}

// A store that does not parse is moved aside before anything is written: the defaults show,
// and the next confirmed edit writes a new file beside the damaged copy.
TEST_F(CustomDeviceTest, ADamagedStoreIsMovedAsideAndTheNextEditWritesANewFile) {
  const std::string damaged = "<?xml version=\"1.0\"?><plist><dict><key>customk9btn</key><array><dict>";
  ASSERT_TRUE(writeFileAtomically(storeFile(), damaged));
  auto device = customDevice();
  open(device, 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(remote()->button(i)->currentTitle(), QString("custom%1").arg(i));
  EXPECT_FALSE(std::filesystem::exists(storeFile()));
  EXPECT_EQ(readWholeFile(storeFile() + ".corrupt"), damaged);

  windowClick(remote()->button(4));
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  e->nameText()->setText("TV");
  e->dataText()->setText("A1B2");
  windowClick(e->sureBtn());
  EXPECT_EQ(toasts().back(), text("operatingSuccess"));
  advance(500);
  const auto json =
      QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storeFile()))).object();
  const auto entries = json["dict"].toObject()["customk9btn"].toObject()["array"].toArray();
  ASSERT_EQ(entries.size(), 9);
  EXPECT_EQ(entries[4].toObject()["dict"].toObject()["k9name"].toObject()["string"].toString(), "TV");
  EXPECT_EQ(entries[0].toObject()["dict"].toObject()["k9name"].toObject()["string"].toString(), "custom0");
  EXPECT_EQ(readWholeFile(storeFile() + ".corrupt"), damaged);
}

TEST_F(CustomDeviceTest, ManagerModeRenamesTheDeviceAndAPressWhileTypingActsAtOnce) {
  auto device = customDevice();
  open(device, 1);
  ASSERT_TRUE(remote()->textField()->isVisible());
  EXPECT_EQ(remote()->textField()->placeholderText(), "自定义设备");
  // While the name is being typed a press on a key ends the edit and opens the key's editor on
  // the same click (a desktop shows no keyboard that a first click would close).
  QApplication::setActiveWindow(window.get());
  windowClick(remote()->textField());
  ASSERT_TRUE(remote()->textField()->hasFocus());
  windowClick(remote()->button(1));
  EXPECT_FALSE(remote()->textField()->hasFocus());
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  windowClick(e->cancelBtn());
  advance(500);
  ASSERT_TRUE(!e || !e->isShown());

  // A name typed and "change name" clicked once: the rename goes.
  const QString eighteen = "六个汉字名称";  // 18 UTF-8 bytes
  windowClick(remote()->textField());
  ASSERT_TRUE(remote()->textField()->hasFocus());
  remote()->textField()->setText(eighteen);
  std::size_t from = mark();
  windowClick(remote()->changeNameBtn());
  EXPECT_FALSE(remote()->textField()->hasFocus());
  auto sent = sentSince(from);
  ASSERT_EQ(sent.size(), 1u);
  Bytes expected{0x94, 0x16, 0x34, 0x12, 0x01, 0x12};
  for (char c : eighteen.toUtf8()) expected.push_back(std::uint8_t(c));
  EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + std::ptrdiff_t(expected.size())), expected);
  settle();
  EXPECT_EQ(device->deviceName().value_or(""), eighteen.toStdString());

  remote()->textField()->setText(eighteen + "a");
  windowClick(remote()->changeNameBtn());
  EXPECT_EQ(toasts().back(), ir_screens::formatted("taskNameLen", {"18"}));

  link->ReleaseResource();
  remote()->textField()->setText("客厅");
  windowClick(remote()->changeNameBtn());
  EXPECT_EQ(toasts().back(), text("operaFail"));
  EXPECT_EQ(device->deviceName().value_or(""), eighteen.toStdString());
}

// A hurried double or triple click on "change name": one rename reaches the gateway (the
// gateway takes it before the second click comes).
TEST_F(CustomDeviceTest, AHurriedClickOnChangeNameRenamesOnce) {
  auto device = customDevice();
  for (int clicks : {2, 3}) {
    SCOPED_TRACE(clicks);
    open(device, 1);
    ASSERT_TRUE(remote()->changeNameBtn()->isVisible());
    remote()->textField()->setText(QString("客厅%1").arg(clicks));
    const std::size_t from = mark();
    lintel::testing::windowClicks(remote()->changeNameBtn(), clicks, 40, [&] { settle(); });
    settle();
    EXPECT_EQ(sentSince(from).size(), 1u);
    EXPECT_EQ(device->deviceName().value_or(""), QString("客厅%1").arg(clicks).toStdString());
    remote()->hide();
    advance(500);
  }
}

TEST_F(CustomDeviceTest, TheLayoutFollowsTheModeAndTheOrientation) {
  struct Case {
    int mode;
    QSize window, popUp;
    QPoint four, five;
  } cases[] = {{1, {320, 568}, {280, 368}, {100, 155}, {190, 155}},
               {1, {568, 320}, {430, 263}, {345, 50}, {5, 155}},
               {1, {568, 280}, {430, 243}, {345, 50}, {5, 145}},
               {0, {320, 568}, {280, 326}, {100, 113}, {190, 113}},
               {0, {568, 320}, {430, 221}, {345, 8}, {5, 113}},
               {0, {568, 280}, {430, 221}, {345, 8}, {5, 113}},
               {1, {375, 900}, {280, 368}, {100, 155}, {190, 155}},
               {1, {1280, 400}, {430, 263}, {345, 50}, {5, 155}},
               {0, {1280, 400}, {280, 326}, {100, 113}, {190, 113}}};
  // The first row's keys bear names of the user's own, whose words reach low in their line: a
  // title keeps off the picture of the key below, at every size, in a low window too.
  open(customDevice(), 1);
  const QString names[] = {QStringLiteral("六个汉字名称"), QStringLiteral("Jump gq"), QStringLiteral("空调开"),
                           QStringLiteral("gypsy"), QStringLiteral("风扇")};
  for (std::uint64_t k = 0; k < std::size(names); ++k) remote()->reset9BtnTitle(names[k], k);
  ASSERT_TRUE(remote()->writeDataToLocal());
  remote()->hide();
  advance(500);
  // The pop-up lies in the room below the status bar, a margin from it and from the window's
  // edges, in its middle; its keys' titles keep a margin from the box's border; its backdrop
  // covers the whole window.
  auto belowTheStatusBar = [&](QSize popUp) {
    constexpr int kMargin = 8;
    const QRect at(remote()->mapTo(window.get(), QPoint(0, 0)), remote()->size());
    EXPECT_EQ(remote()->modelView()->geometry(), window->rect());
    EXPECT_EQ(at.size(), popUp);
    const QRect room(0, lintel::platform::Window::kStatusBarHeight, window->width(),
                     window->height() - lintel::platform::Window::kStatusBarHeight);
    EXPECT_TRUE(room.adjusted(kMargin, kMargin, -kMargin, -kMargin).contains(at))
        << "at (" << at.x() << ", " << at.y() << ", " << at.width() << " x " << at.height() << ") in a room of "
        << room.width() << " x " << room.height() << " points below the status bar";
    EXPECT_NEAR(at.center().y(), room.center().y(), 1);
    EXPECT_NEAR(at.center().x(), window->width() / 2.0, 1);
    const QRect inside = remote()->rect().adjusted(0, 0, 0, -kMargin);
    for (int k = 0; k < CustomDeviceView::kButtons; ++k) {
      const QRect key = remote()->button(k)->geometry();
      EXPECT_TRUE(inside.contains(key)) << "key " << k << " at (" << key.x() << ", " << key.y() << ", " << key.width()
                                        << " x " << key.height() << "), its title " << remote()->height() - key.bottom() - 1
                                        << " points above the box's foot";
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.window.width()) + " x " + std::to_string(c.window.height()));
    window->resize(c.window);
    advance(500);
    open(customDevice(), c.mode);
    EXPECT_EQ(remote()->size(), c.popUp);
    EXPECT_EQ(remote()->button(4)->geometry().topLeft(), c.four);
    EXPECT_EQ(remote()->button(5)->geometry().topLeft(), c.five);
    EXPECT_EQ(remote()->textField()->isVisible(), c.mode == 1);
    belowTheStatusBar(c.popUp);
    EXPECT_EQ(remote()->button(0)->title(StateNormal), names[0]);
    EXPECT_TRUE(lintel::testing::drawnPartsApart(window.get(), "custom remote"));
    if (c.mode == 0 && c.window.width() == 568)
      lintel::testing::screenshot(window.get(), QString("custom_remote_low_window_%1").arg(c.window.height()));
    if (c.mode == 1) {
      lintel::testing::screenshot(window.get(), c.window.width() > c.window.height() ? "custom_remote_manager_landscape"
                                                                                      : "custom_remote_manager");
    }
    remote()->hide();
    advance(500);
  }
  // A rotation while shown lays it out again.
  window->resize(320, 568);
  advance(500);
  open(customDevice(), 1);
  window->resize(568, 320);
  advance(500);
  EXPECT_EQ(remote()->size(), QSize(430, 263));
  belowTheStatusBar(QSize(430, 263));
  // A resize that keeps the orientation (maximised, then low), where no rotation is told.
  window->resize(1280, 1024);
  advance(500);
  belowTheStatusBar(QSize(430, 263));
  window->resize(568, 280);
  advance(500);
  belowTheStatusBar(QSize(430, 243));
}

// The demo's own key names and two names as long as a key takes, that differ only at their end, at
// every window shape, in both modes: a key's title takes the room its key gives it, shrinking to
// the kit's smallest size before it loses letters, and then keeping both ends by the kit's rule
// ("Night light" whole, never "Nig…light" beside room).
TEST_F(CustomDeviceTest, KeyTitlesTakeTheRoomOfTheirKeys) {
  const QString names[] = {QStringLiteral("Fan on"), QStringLiteral("Fan off"), QStringLiteral("Swing"),
                           QStringLiteral("Night light"), QStringLiteral("WWWWWWWWWWWWWWWWW1"),
                           QStringLiteral("WWWWWWWWWWWWWWWWW2"), QStringLiteral("六个汉字名称")};
  Array entries;
  for (const QString& n : names)
    entries.push_back(Value(Dictionary{{"k9name", n.toStdString()}, {"k9icon", ""}, {"k9data", "FFFF"}}));
  ASSERT_TRUE(writePlistFile(storeFile(), Value(Dictionary{{"customk9btn", Value(entries)}})));
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  for (const int mode : {0, 1}) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      advance(500);
      open(customDevice(), mode);
      for (std::size_t k = 0; k < std::size(names); ++k) {
        ItemButton* key = remote()->button(int(k));
        const QRectF room = key->titleRectForContentRect(key->contentRectForBounds(QRectF(key->rect())));
        const QFont font = key->titleFont();
        const QString shown = key->drawnTitle();
        QFont least = font;
        least.setPixelSize(lintel::platform::kLeastFontSize);
        const bool fitsAtLeast = QFontMetricsF(least).horizontalAdvance(names[k]) <= room.width();
        EXPECT_GE(font.pixelSize(), lintel::platform::kLeastFontSize) << names[k].toStdString();
        if (fitsAtLeast) {
          EXPECT_EQ(shown, names[k]) << "at " << font.pixelSize() << " points in " << room.width();
        } else {
          EXPECT_EQ(font.pixelSize(), lintel::platform::kLeastFontSize) << names[k].toStdString();
          EXPECT_EQ(shown, nameInRoom(names[k], QFontMetrics(font), int(std::ceil(room.width())) + 1)) << shown.toStdString();
        }
        // Its words 4 points inside the key's face.
        const double wide = QFontMetricsF(font).horizontalAdvance(shown);
        EXPECT_GE(room.center().x() - wide / 2, 4 - 0.5) << shown.toStdString();
        EXPECT_LE(room.center().x() + wide / 2, key->width() - 4 + 0.5) << shown.toStdString();
      }
      EXPECT_NE(remote()->button(4)->drawnTitle(), remote()->button(5)->drawnTitle());
      if (size == QSize(320, 568))
        lintel::testing::screenshot(window.get(), QString("custom_remote_demo_names_%1").arg(mode));
      remote()->hide();
      advance(500);
    }
  }
}

// In manager mode a name typed into the rename field shows as it is typed: whole where its words
// can shrink to fit, else its end in sight, its last character whole inside the field, at every
// window shape.
TEST_F(CustomDeviceTest, ATypedNameShowsItsEndInTheRenameField) {
  const QSize sizes[] = {{320, 568}, {375, 667}, {568, 280}, {568, 320}, {667, 375}, {375, 900}, {1280, 400}};
  QApplication::setActiveWindow(window.get());
  for (const QString& name : {QStringLiteral("WWWWWWWWWWWWWWWWW1"), QStringLiteral("六个汉字名称")}) {
    for (const QSize& size : sizes) {
      SCOPED_TRACE(name.toStdString() + " " + std::to_string(size.width()) + " x " + std::to_string(size.height()));
      window->resize(size);
      advance(500);
      open(customDevice(), 1);
      QLineEdit* field = remote()->textField();
      windowClick(field);
      ASSERT_TRUE(field->hasFocus());
      field->clear();
      for (const QChar ch : name) {  // typed one key at a time (Han characters too)
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
      }
      settle();
      ASSERT_EQ(field->text(), name);
      ASSERT_EQ(field->cursorPosition(), name.size());
      window->grab();  // the field scrolls its text as it paints
      // Where the text ends (the cursor), inside the part of the field that shows text, with the
      // last character's whole advance before it.
      const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      QStyleOptionFrame option;
      option.initFrom(field);
      option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
      const QRect textArea = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
      const int last = QFontMetrics(field->font()).horizontalAdvance(name.right(1));
      EXPECT_LE(cursor.center().x(), textArea.right() + 1) << "the text's end at " << cursor.center().x() << " of " << textArea.right();
      EXPECT_GE(cursor.center().x() - last, textArea.left()) << "the last character cut";
      EXPECT_LE(cursor.center().x(), field->width() - 4) << "the text's end at the field's border";
      // What is typed shows whole where it fits at the kit's smallest size (the field's words
      // shrink first), from its first character on.
      QFont least = field->font();
      least.setPixelSize(lintel::platform::kLeastFontSize);
      const int wide = QFontMetrics(field->font()).horizontalAdvance(name);
      EXPECT_GE(field->font().pixelSize(), lintel::platform::kLeastFontSize);
      if (QFontMetrics(least).horizontalAdvance(name) + 2 <= textArea.width()) {
        EXPECT_GE(cursor.center().x() - wide, textArea.left()) << "its start scrolled away at " << field->font().pixelSize() << " points";
      }
      if (size == QSize(320, 568))
        lintel::testing::screenshot(window.get(), QStringLiteral("custom_remote_rename_typing_%1").arg(name.size()));
      field->clearFocus();
      remote()->hide();
      advance(500);
    }
  }
}

// OK saves the button on the first click while its name is being typed: the click that ends the
// edit is the click on OK, as a desktop's is.
TEST_F(CustomDeviceTest, OkSavesOnTheFirstClickWhileAFieldIsBeingTyped) {
  auto device = customDevice();
  open(device, 1);
  windowClick(remote()->button(2));
  QPointer<SetCustomDeviceButtonsView> e = editor();
  ASSERT_NE(e, nullptr);
  QApplication::setActiveWindow(window.get());
  windowClick(e->dataText());
  ASSERT_TRUE(e->dataText()->hasFocus());
  QTest::keyClick(e->dataText(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e->dataText(), "A1B2");
  windowClick(e->nameText());
  ASSERT_TRUE(e->nameText()->hasFocus());
  QTest::keyClick(e->nameText(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e->nameText(), "Fan");
  ASSERT_TRUE(e->nameText()->hasFocus());
  windowClick(e->sureBtn());
  ASSERT_FALSE(toasts().empty());
  EXPECT_EQ(toasts().back(), text("operatingSuccess"));
  EXPECT_TRUE(!e || !e->isShown()) << "the editor stayed open after one click on OK";
  EXPECT_EQ(remote()->button(2)->currentTitle(), "Fan");
  EXPECT_EQ(remote()->buttonData(2), "A1B2");
  const auto json =
      QJsonDocument::fromJson(QByteArray::fromStdString(lintel::testing::plistAsJsonByPython(storeFile()))).object();
  const auto entries = json["dict"].toObject()["customk9btn"].toObject()["array"].toArray();
  ASSERT_EQ(entries.size(), 9);
  EXPECT_EQ(entries[2].toObject()["dict"].toObject()["k9name"].toObject()["string"].toString(), "Fan");
  advance(500);

  // Cancel too acts on its first click while a field is being typed.
  windowClick(remote()->button(3));
  e = editor();
  ASSERT_NE(e, nullptr);
  windowClick(e->nameText());
  ASSERT_TRUE(e->nameText()->hasFocus());
  QTest::keyClicks(e->nameText(), "x");
  windowClick(e->cancelBtn());
  EXPECT_TRUE(!e || !e->isShown()) << "the editor stayed open after one click on Cancel";
  advance(500);
  EXPECT_EQ(remote()->button(3)->currentTitle(), "custom3");
}

// The custom device's tile opens its remote in both modes, through the tie made at start-up.
TEST_F(CustomDeviceTest, TheTileOfACustomDeviceOpensItsRemote) {
  connectHubToApplication(hub());
  auto device = customDevice();
  auto* tab = qobject_cast<ZqDefaultViewController*>(nav->topViewController());
  ASSERT_NE(tab, nullptr);
  for (std::uint64_t mode : {0u, 1u}) {
    hub()->setTheCurrentLoginMode(mode);
    ModeItemView* tile = ModeItemView::instanceModeItemView();
    tile->setParent(tab->view());
    tile->fillItemViewWithInfo({nullptr, nullptr, device}, 2, tab, 0);
    tile->show();
    windowClick(tile->butt(), QPoint(20, 20));
    settle();
    EXPECT_TRUE(remote()->isShown()) << mode;
    EXPECT_EQ(remote()->deviceInfo(), device);
    EXPECT_EQ(remote()->theLoginMode(), std::int64_t(mode));
    remote()->hide();
    advance(500);
    delete tile;
  }
  hub()->deviceModelViewArray().clear();
  ModeItemView::destinations() = {};
}

TEST(CustomDeviceHelpers, HexTextAndCharacterChecks) {
  EXPECT_EQ(CustomDeviceView::hexStringToData("A1b2F"), QByteArray("\xA1\xB2", 2));
  EXPECT_EQ(CustomDeviceView::hexStringToData("7"), QByteArray());
  EXPECT_EQ(CustomDeviceView::characterToNumber('0'), 0);
  EXPECT_EQ(CustomDeviceView::characterToNumber('g'), 0);
  EXPECT_EQ(CustomDeviceView::characterToNumber('f'), 15);
  EXPECT_TRUE(SetCustomDeviceButtonsView::checkCharacterics("00aF"));
  EXPECT_TRUE(SetCustomDeviceButtonsView::checkCharacterics(""));
  EXPECT_FALSE(SetCustomDeviceButtonsView::checkCharacterics("FG"));
}
