// The saved-accounts list, the login code text and the QR reader.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <random>

#include "MainInterface/LoginCode.h"
#include "MainInterface/QRCodeReader.h"
#include "MainInterface/SavedAccounts.h"
#include "platform/user_defaults.h"
#include "qr_pictures.h"
#include "support/temp_dir.h"
#include "support/outside_services.h"

using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::Value;

namespace {

// Builds records in the shape the saved list uses, one dictionary per pair with the name and the
// password under their two keys. List order is argument order, so in {{"A", "a"}, {"B", "b"}} B
// stands at index 1.
Array accounts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  Array list;
  for (auto& [n, p] : pairs) list.push_back(Value(Dictionary{{"usernamekey", Value(n)}, {"userpasskey", Value(p)}}));
  return list;
}

// accountAt gives nothing only past the end, so the unchecked dereference holds for each index
// below size(). An entry of another shape adds an empty name instead of stopping the loop.
std::vector<std::string> names(const Array& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(SavedAccounts::accountAt(list, i)->name);
  return out;
}

}  // namespace

TEST(SavedAccountsTest, LoginExchangesTheFoundRecordWithTheFirst) {
  struct Case {
    const char* login;
    std::vector<std::string> after;
    // The index the name had before the login, or -1 when it was new.
    long found;
  };
  // The cases tell an exchange from a move to the front: C at index 2 trades places with A and
  // gives C, B, A, where a move would give C, A, B. Only the unknown D shifts the others down.
  for (const Case& c : std::vector<Case>{{"C", {"C", "B", "A"}, 2},
                                         {"B", {"B", "A", "C"}, 1},
                                         {"A", {"A", "B", "C"}, 0},
                                         {"D", {"D", "A", "B", "C"}, -1}}) {
    // rememberLogin changes the list in place, so each case needs a fresh one.
    Array list = accounts({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    EXPECT_EQ(SavedAccounts::rememberLogin(list, c.login, "new"), c.found) << c.login;
    EXPECT_EQ(names(list), c.after) << c.login;
  }
}

TEST(SavedAccountsTest, AKnownNameKeepsItsStoredPassword) {
  Array list = accounts({{"A", "a"}, {"B", "b"}});
  SavedAccounts::rememberLogin(list, "B", "changed");
  EXPECT_EQ(*SavedAccounts::accountAt(list, 0), (SavedAccounts::Account{"B", "b"}));
  // The name already stands first here, so there is nothing to exchange; the stored password must
  // survive this path too.
  Array one = accounts({{"A", "a"}});
  SavedAccounts::rememberLogin(one, "A", "changed");
  EXPECT_EQ(*SavedAccounts::accountAt(one, 0), (SavedAccounts::Account{"A", "a"}));
}

// A duplicate is the whole pair, not the name: A with "other" is appended beside A with "a". An
// empty pair follows the same rule, added once and refused the second time, which makes three
// records.
TEST(SavedAccountsTest, ScannedAccountsAppendUnlessNameAndPasswordAreSaved) {
  Array list = accounts({{"A", "a"}});
  EXPECT_FALSE(SavedAccounts::addScannedAccount(list, "A", "a"));
  EXPECT_TRUE(SavedAccounts::addScannedAccount(list, "A", "other"));
  EXPECT_TRUE(SavedAccounts::addScannedAccount(list, "", ""));
  EXPECT_FALSE(SavedAccounts::addScannedAccount(list, "", ""));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(*SavedAccounts::accountAt(list, 1), (SavedAccounts::Account{"A", "other"}));
  EXPECT_EQ(*SavedAccounts::accountAt(list, 2), (SavedAccounts::Account{"", ""}));
}

TEST(SavedAccountsTest, EntriesOfAnotherShapeReadAsEmptyAndStayAsTheyAre) {
  Array list{Value("not a record"), Value(Dictionary{{"usernamekey", Value(5)}}),
             Value(Dictionary{{"usernamekey", Value("B")}, {"userpasskey", Value("b")}, {"gatewaysnid", Value("none")}})};
  EXPECT_EQ(*SavedAccounts::accountAt(list, 0), (SavedAccounts::Account{"", ""}));
  EXPECT_EQ(*SavedAccounts::accountAt(list, 1), (SavedAccounts::Account{"", ""}));
  // Index 3 is one past the end and gives no account at all, unlike the odd entries above, which
  // give an account with empty fields.
  EXPECT_FALSE(SavedAccounts::accountAt(list, 3));
  // Only dictionaries match a name; the odd entries move but are not changed.
  EXPECT_EQ(SavedAccounts::rememberLogin(list, "B", "x"), 2);
  // The exchange moves whole entries, so a key that the login code does not use travels with its
  // record.
  EXPECT_EQ(list[0]["gatewaysnid"].string(), "none");
  EXPECT_EQ(list[2].string(), "not a record");
  // The odd entries read as an empty name but do not match one. The empty name therefore counts as
  // new and goes in as a fourth entry.
  EXPECT_EQ(SavedAccounts::rememberLogin(list, "", "p"), -1);
  EXPECT_EQ(list.size(), 4u);
}

TEST(SavedAccountsTest, StoreWritesTheWholeListUnderItsKey) {
  lintel::testing::TempDir dir;
  // The inner block ends the first defaults object before a second one opens the same path, so the
  // list read back has to come from what was stored there.
  const std::string path = dir.path() + "/prefs.plist";
  {
    lintel::platform::UserDefaults defaults(path);
    SavedAccounts::store(accounts({{"小明", "密码1"}, {"B", "b"}}), defaults);
  }
  lintel::platform::UserDefaults again(path);
  Array read = again.arrayForKey("usernameandpassworduserdefaults");
  EXPECT_EQ(names(read), (std::vector<std::string>{"小明", "B"}));
  EXPECT_EQ(SavedAccounts::accountAt(read, 0)->password, "密码1");
}

TEST(LoginCodeTest, TheMarkersCutNameAndPassword) {
  struct Case {
    const char* text;
    std::optional<LoginCode> code;
  };
  // The name runs from the end of the first "GT" to the first "pass" of the text, and the rest is
  // the password. In "GTalicepasspassX" the name is characters 2 to 6 and the password starts at
  // 11, giving "passX". Both parts may be empty, which differs from no code.
  const std::vector<Case> cases = {
      {"GTalicepasspassX", LoginCode{"alice", "passX"}},
      {"GTalicepassX", LoginCode{"alice", "X"}},
      {"junk before GTbobpasssecret", LoginCode{"bob", "secret"}},
      {"GTpass", LoginCode{"", ""}},
      {"GT用户pass密码", LoginCode{"用户", "密码"}},
      {"GTaGTbpassc", LoginCode{"aGTb", "c"}},
      {"gtalicepassx", std::nullopt},
      {"GTalicePASSx", std::nullopt},
      {"GTalice", std::nullopt},
      {"alicepassx", std::nullopt},
      {"", std::nullopt},
      // The first "pass" lies before the end of the first "GT": no name between them.
      {"passGTx", std::nullopt},
      {"xpassyGTzpassw", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseLoginCodeText(c.text), c.code) << c.text;
}

TEST(QRCodeReaderTest, ReadsPicturesMadeWithQrencode) {
  for (const std::string& text : std::vector<std::string>{"GTalicepasspassX", "GTpass", "GT用户pass密码", std::string(200, 'z')}) {
    QImage picture = lintel::testing::qrPicture(text);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(QRCodeReader::decodeImage(picture), text);
    // A colour camera frame of another size reads the same.
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(200, 210, 190));
    // The temporary painter ends with this statement, so the drawing is complete before the frame
    // is decoded. The 400 x 400 code at (100, 40) ends at (500, 440), whole inside the frame.
    QPainter(&frame).drawImage(100, 40, picture.scaled(400, 400));
    EXPECT_EQ(QRCodeReader::decodeImage(frame), text);
  }
}

TEST(QRCodeReaderTest, NoCodeOrBytesThatAreNotUtf8GiveNoText) {
  QImage blank(200, 200, QImage::Format_Grayscale8);
  blank.fill(255);
  EXPECT_FALSE(QRCodeReader::decodeImage(blank));
  EXPECT_FALSE(QRCodeReader::decodeImage(QImage()));
  // The bytes 0xff and 0xfe never occur in UTF-8, and 0x80 cannot stand without a lead byte.
  EXPECT_FALSE(QRCodeReader::decodeImage(lintel::testing::qrPicture(std::string("GT\xff\xfe" "pass\x80", 9))));
  EXPECT_FALSE(QRCodeReader::decodeGrey(nullptr, 10, 10, 10));
  std::vector<std::uint8_t> tiny(4, 0);
  EXPECT_FALSE(QRCodeReader::decodeGrey(tiny.data(), 2, 2, 1));  // rows shorter than the width
}

TEST(QRCodeReaderTest, NoisePicturesAndTornCodesGiveNoTextAndStayInsideTheirPixels) {
  // The fixed seed gives the same pictures on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i) {
    // Sides run from 1 to 300, and rows carry 0 to 4 bytes of padding, so a row must be found by
    // the stride and not by the width.
    const int w = 1 + int(random() % 300), h = 1 + int(random() % 300), stride = w + int(random() % 5);
    // The buffer is exactly stride times height, which puts a read beyond the last row outside the
    // vector.
    std::vector<std::uint8_t> pixels(std::size_t(stride) * std::size_t(h));
    for (auto& p : pixels) p = std::uint8_t(random() & 1 ? 255 : 0);
    EXPECT_FALSE(QRCodeReader::decodeGrey(pixels.data(), w, h, stride));
  }
  // A code with its lower half torn off.
  QImage torn = lintel::testing::qrPicture("GTalicepassX");
  // The rectangle reaches below the picture and is clipped there. It wipes out the lower left
  // corner square, one of the three by which a QR code is located.
  QPainter(&torn).fillRect(0, torn.height() / 2, torn.width(), torn.height(), Qt::white);
  EXPECT_FALSE(QRCodeReader::decodeImage(torn));
}

TEST(QRCodeReaderTest, PictureFilesReadLikeZbarimgReadsThem) {
  QTemporaryDir dir;
  const QString path = lintel::testing::qrPictureFile("GTcarolpassc4r0l", dir.filePath("code.png"));
  EXPECT_EQ(QRCodeReader::decodeFile(path), "GTcarolpassc4r0l");
  QProcess zbarimg;
  zbarimg.start("zbarimg", {"--quiet", "--raw", path});
  // The comparison is optional: where zbarimg cannot start, takes over ten seconds or fails, only
  // the reader's own result counts.
  if (zbarimg.waitForFinished(10000) && zbarimg.exitCode() == 0) {
    EXPECT_EQ(QString::fromUtf8(zbarimg.readAllStandardOutput()).trimmed(), "GTcarolpassc4r0l");
  }
  // Not a picture at all, and no file.
  QFile junk(dir.filePath("junk.png"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The name and the first bytes look like a PNG, so neither is enough for the file to count as a
  // picture.
  junk.write("\x89PNG not really");
  // Closing writes out the buffered bytes before the reader opens the file by name.
  junk.close();
  EXPECT_FALSE(QRCodeReader::decodeFile(junk.fileName()));
  EXPECT_FALSE(QRCodeReader::decodeFile(dir.filePath("missing.png")));
}

int main(int argc, char** argv) {
  // Qt chooses its platform plugin when the application object is built, so this must come first;
  // "offscreen" lets the tests run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  lintel::testing::TempDir home;  // never the user's own home
  ::setenv("LINTEL_HOME", home.path().c_str(), 1);
  lintel::testing::isolateOutsideServices();
  // Built after the environment is set up and declared after the temporary home, so it is
  // destroyed before that folder object.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
