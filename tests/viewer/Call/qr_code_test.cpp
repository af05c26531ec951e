/*
 * Checks the text that goes into a binding QR code and the picture drawn from it. The payload
 * tests compare strings, while the picture tests look at single alpha values or paint the image on
 * white and hand it to the external zbarimg program, so the round trip relies on an independent
 * decoder. If zbarimg cannot be started, the decoding test fails rather than being skipped.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include "support/temp_dir.h"
#include "viewer/Call/transportapi/QRCodeGenerator.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"

using Z = ZOVovizizoRuzeveziz;

namespace {

// What a camera reads from the screen: the picture over a white background, decoded by zbarimg.
QString decode(const QImage& picture) {
  // RGB32 has no alpha channel, so transparent parts of the picture come out white and give the
  // decoder its contrast.
  QImage onScreen(picture.size(), QImage::Format_RGB32);
  onScreen.fill(Qt::white);
  QPainter painter(&onScreen);
  painter.drawImage(0, 0, picture);
  painter.end();
  lintel::testing::TempDir dir;
  const QString file = QString::fromStdString(dir.file("qr.png"));
  // Failures come back as marker texts that match no payload, so the caller's comparison fails and
  // prints the reason.
  if (!onScreen.save(file, "PNG")) return "<not saved>";
  QProcess zbar;
  // --raw leaves out the symbology prefix. The output is compared untrimmed, so nothing may
  // surround the payload.
  zbar.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", "-Sbinary", file});
  if (!zbar.waitForFinished(20000)) return "<zbarimg did not finish>";
  return QString::fromUtf8(zbar.readAllStandardOutput());
}

}  // namespace

TEST(BindingQRCode, PayloadLayouts) {
  struct Case {
    const char* ssid;
    const char* pw;
    std::int64_t role;
    const char* payload;  // nullptr: none
  };
  // Role 1 ends with the key id and keeps an empty password as an empty field; role 0 starts with
  // the time zone and has no key id. Semicolons in a password pass through unescaped.
  const Case cases[] = {
      {"Home", "", 1, "u;Home;;k"},
      {"Home", "pw;1", 1, "u;Home;pw;1;k"},
      {"Home", "", 0, "-480;u;Home;"},
      {"Home", "secret", 0, "-480;u;Home;secret"},
      {"", "secret", 1, nullptr},
      {"", "", 0, nullptr},
      {"Home", "", 2, nullptr},
      {"Home", "", -1, nullptr},
  };
  for (const Case& c : cases) {
    const auto payload = Z::qrPayloadNew(c.ssid, c.pw, "u", "k", c.role, 8 * 3600);
    if (c.payload) {
      ASSERT_TRUE(payload) << c.ssid << "/" << c.role;
      EXPECT_EQ(*payload, QString::fromUtf8(c.payload));
    } else {
      EXPECT_FALSE(payload) << c.ssid << "/" << c.role;
    }
  }
  // The older layout has no key id.
  EXPECT_EQ(Z::qrPayload("Home", "", "u", 1, 0).value_or("none"), "u;Home;");
  EXPECT_EQ(Z::qrPayload("Home", "pw", "u", 1, 0).value_or("none"), "u;Home;pw");
  EXPECT_EQ(Z::qrPayload("Home", "pw", "u", 0, 0).value_or("none"), "+0;u;Home;pw");
  EXPECT_FALSE(Z::qrPayload("", "pw", "u", 1, 0));
}

TEST(BindingQRCode, TimeZoneFieldHasTheOppositeSign) {
  // Seconds become whole minutes with the sign flipped: 19800 s is 330 minutes, hence "-330". 59 s
  // is less than a minute and gives "+0", not "-0".
  const std::pair<int, const char*> cases[] = {
      {8 * 3600, "-480"}, {0, "+0"}, {-5 * 3600, "+300"}, {5 * 3600 + 1800, "-330"}, {-9 * 3600 - 1800, "+570"}, {59, "+0"}};
  for (const auto& [offset, field] : cases) EXPECT_EQ(Z::timeZoneField(offset), field) << offset;
}

TEST(BindingQRCode, PictureDecodesBackToThePayload) {
  const QImage picture = Z::ostraCreateQRCodeNewWithWifiSsid("Home", "", "u", "0123456789abcdef", 1, 480);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), QSize(480, 480));
  EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);  // quiet zone stays transparent
  EXPECT_EQ(qAlpha(picture.pixel(479, 479)), 0);
  EXPECT_EQ(decode(picture), "u;Home;;0123456789abcdef");

  const QString text = QString::fromUtf8("用户;家里的网络;p@ss;0123456789abcdef");
  EXPECT_EQ(decode(QRCodeGenerator::qrImageForString(text, 480)), text);
}

TEST(BindingQRCode, ModulesSitInsideAThreeModuleBorder) {
  // "u;Home;;k" fits a version 1 symbol (21 modules): module side 480 / 27.
  const QImage picture = QRCodeGenerator::qrImageForString("u;Home;;k", 480);
  const double module = 480.0 / 27;
  // 3 * 17.78 is 53.3, so inner is 54. Pixel 56 lies in the first module and pixel 51 still in the
  // border.
  const int inner = static_cast<int>(3 * module) + 1;
  // The finder pattern's top-left corner module is dark; just outside it is transparent.
  EXPECT_EQ(qAlpha(picture.pixel(inner + 2, inner + 2)), 255);
  EXPECT_EQ(qAlpha(picture.pixel(inner - 3, inner + 2)), 0);
}

TEST(BindingQRCode, NoPictureForEmptyTextOrBadSizeOrTooMuchData) {
  EXPECT_TRUE(QRCodeGenerator::qrImageForString("", 480).isNull());
  EXPECT_TRUE(QRCodeGenerator::qrImageForString("x", 0).isNull());
  EXPECT_TRUE(QRCodeGenerator::qrImageForString("x", -5).isNull());
  // Even the largest QR symbol holds at most 2953 bytes, so 4000 cannot fit.
  EXPECT_TRUE(QRCodeGenerator::qrImageForString(QString(4000, QChar('x')), 480).isNull());
  EXPECT_TRUE(Z::ostraCreateQRCodeNewWithWifiSsid("", "", "u", "k", 1, 480).isNull());
  EXPECT_TRUE(Z::ostraCreateQRCodeNewWithWifiSsid("Home", "", "u", "k", 5, 480).isNull());
  EXPECT_FALSE(Z::ostraCreateQRCodeWithWifiSsid("Home", "pw", "u", 0, 200).isNull());
}
