/*
 * Drives the shared WebSocket client against a fake cloud server running in the test process. A
 * login opens the socket, sends a login message, answers the server's digest challenge, stores the
 * values of the 4000 reply and sends "getok"; later messages go to the call handler, to
 * notification observers or to both. Network events arrive through the Qt event loop, so the tests
 * wait with waitFor for an effect before checking state. The posted_ list gathers the
 * notifications and is cleared wherever the login's own posts would disturb a count.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <thread>

#include "platform/strings.h"
#include "support/qt_test_main.h"
#include "viewer/kit_fixture.h"

using lintel::platform::Millis;
using lintel::platform::UserDefaults;
using lintel::testing::FakeKitCloud;
using lintel::testing::KitFixture;
using lintel::testing::waitFor;

namespace {

const QString kKey = QStringLiteral("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW");

QString loginUrl(const FakeKitCloud& cloud) {
  return QStringLiteral("https://%1/ostra/qelto/thirdparty?AppKey=%2").arg(cloud.address(), kKey);
}

}  // namespace

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class WebSocketClientTest : public KitFixture {};

TEST_F(WebSocketClientTest, LoginWithDigestStoresTheValuesAndPostsAReducedReply) {
  FakeKitCloud cloud;
  cloud.setAppKey(kKey);
  bool openBeforeReply = false;
  client().accountLogin(loginUrl(cloud), "alice", kKey, std::nullopt);
  ASSERT_NE(client().webSocket(), nullptr);
  // Connecting right after accountLogin is early enough, since the handshake needs the event loop,
  // which first runs in waitFor below. The handler proves that isLogin() turns true when the
  // socket opens, before any reply has been posted.
  QObject::connect(client().webSocket(), &QWebSocket::connected, [&] {
    openBeforeReply = client().isLogin() && posted_.empty();
  });
  // Read before the event loop runs, so this is the number the coming digest answer will carry;
  // afterwards the counter must stand one higher.
  const int nc = client().digestCounter();
  // The reply to "getok" is the last step of the login, so everything checked below has happened
  // by then.
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  EXPECT_TRUE(openBeforeReply);
  EXPECT_EQ(cloud.subprotocols(), QStringList{"third_party_user"});
  EXPECT_EQ(cloud.webSocketUrls().value(0).path(), "/ostra/qelto/thirdparty");

  // The first login message: pretty-printed, with the eight "extra" fields.
  const QString first = cloud.received().value(0);
  EXPECT_TRUE(first.contains('\n'));
  const QJsonObject login = QJsonDocument::fromJson(first.toUtf8()).object();
  EXPECT_EQ(login.value("method").toString(), "login");
  EXPECT_EQ(login.value("username").toString(), "alice");
  const QJsonObject extra = login.value("extra").toObject();
  EXPECT_EQ(extra.keys(), (QStringList{"locale", "mac", "model", "nid", "osVer", "pt", "role", "ver"}));
  EXPECT_TRUE(extra.value("role").isDouble());
  // Without a role argument the client sends 4. An isDouble check comes first because toInt()
  // would turn text into 0 without a hint.
  EXPECT_EQ(extra.value("role").toInt(), 4);
  EXPECT_EQ(extra.value("pt").toString(), "iPhoneOS");
  EXPECT_EQ(extra.value("nid").toString().size(), 32);
  EXPECT_TRUE(extra.value("ver").isDouble());

  // The digest answer, checked by the fake against the key.
  ASSERT_EQ(cloud.digestAnswers().size(), 1);
  const QJsonObject answer = cloud.digestAnswers()[0];
  // The counter is written in decimal, padded to eight digits: 10 becomes "00000010", not the
  // hexadecimal "0000000a".
  EXPECT_EQ(answer.value("nc").toString(), QStringLiteral("%1").arg(nc, 8, 10, QChar('0')));
  EXPECT_EQ(answer.value("qop").toString(), "auth-pwd");
  // The two random values of one message must be drawn separately, not reused.
  EXPECT_NE(answer.value("cnonce").toString(), answer.value("extra").toObject().value("nid").toString());
  EXPECT_EQ(cloud.loginsAccepted(), 1);
  EXPECT_EQ(client().digestCounter(), nc + 1);

  // 4000: values stored, "getok" sent exactly, the login posted as method and code only.
  auto& defaults = UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.stringForKey("OstraSrvflx"), "203.0.113.9:40000");
  EXPECT_EQ(defaults.stringForKey("OstraStunip"), "127.0.0.1");
  EXPECT_TRUE(defaults.objectForKey("OstraStunport").isInteger());
  EXPECT_EQ(Tools::readStunport(), 3478);
  EXPECT_EQ(Tools::readUid(), "U1001");
  EXPECT_EQ(Tools::readToken(), "tok3n");
  EXPECT_TRUE(cloud.received().contains(QStringLiteral("{\"method\":\"getok\"}")));
  const auto logins = postedWithMethod("login");
  ASSERT_EQ(logins.size(), 1u);  // the 4100 step posts nothing
  // Observers see only the method and the code; the uid and the server addresses have to be read
  // from the stored defaults.
  EXPECT_EQ(logins[0], (QJsonObject{{"method", "login"}, {"code", 4000}}));
  EXPECT_EQ(postedWithMethod("getok")[0].value("token").toString(), "tok3n");
}

TEST_F(WebSocketClientTest, DigestCounterGrowsAcrossLoginsAndOldConnectionIsDropped) {
  FakeKitCloud cloud;
  loginDirect(cloud);
  const int next = client().digestCounter();
  // Clears the posts of the first login, so that the count at the end covers the second one alone.
  posted_.clear();
  loginDirect(cloud);
  ASSERT_EQ(cloud.digestAnswers().size(), 2);
  EXPECT_EQ(cloud.digestAnswers()[1].value("nc").toString(), QStringLiteral("%1").arg(next, 8, 10, QChar('0')));
  EXPECT_EQ(cloud.loginsAccepted(), 2);
  // The server notices the end of the first connection only some time after the second login,
  // hence the wait instead of a direct check.
  EXPECT_TRUE(waitFor([&] { return cloud.openConnections() == 1; }));
  EXPECT_EQ(postedWithMethod("login").size(), 1u);
}

TEST_F(WebSocketClientTest, LoginLocaleIsTheLanguageTheApplicationShows) {
  // The environment and the table's language are put back however the test ends.
  struct Restore {
    QByteArray value = qgetenv("LINTEL_LANG");
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
    // needed to restore the right one of the two.
    bool had = qEnvironmentVariableIsSet("LINTEL_LANG");
    ~Restore() {
      if (had) qputenv("LINTEL_LANG", value);
      else qunsetenv("LINTEL_LANG");
      // Must follow the restored variable, because an empty language makes the table read the
      // environment again.
      lintel::platform::setLanguage("");
    }
  } restore;
  const std::pair<const char*, const char*> cases[] = {{"zh-Hans", "zh_CN"}, {"en", "en_US"}};
  for (const auto& [language, locale] : cases) {
    qputenv("LINTEL_LANG", language);
    lintel::platform::setLanguage("");  // read again from the environment
    FakeKitCloud cloud;
    posted_.clear();
    loginDirect(cloud);
    const QJsonObject login = QJsonDocument::fromJson(cloud.received().value(0).toUtf8()).object();
    EXPECT_EQ(login.value("method").toString(), "login") << language;
    EXPECT_EQ(login.value("extra").toObject().value("locale").toString(), locale) << language;
    // Closes the client's side while this round's cloud still exists; the next round starts a new
    // one.
    client().closeWebsocket();
  }
}

TEST_F(WebSocketClientTest, FailedLoginIsPostedAndStoresNothing) {
  FakeKitCloud cloud;
  cloud.setLoginFailureCode(4005);
  // The role is passed as text but has to arrive as the JSON number 1; toInt() below would yield 0
  // for a string.
  client().accountLogin(loginUrl(cloud), "alice", kKey, QStringLiteral("1"));
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("login").empty(); }));
  EXPECT_EQ(postedWithMethod("login")[0], (QJsonObject{{"method", "login"}, {"code", 4005}}));
  EXPECT_TRUE(Tools::readUid().isNull());
  EXPECT_TRUE(cloud.receivedWithMethod("getok").isEmpty());
  EXPECT_EQ(QJsonDocument::fromJson(cloud.received()[0].toUtf8()).object()["extra"].toObject()["role"].toInt(), 1);
}

TEST_F(WebSocketClientTest, DispatchSendsCallPathToCallAndPostsTheRest) {
  FakeKitCloud cloud;
  // Both receivers append to one list, which makes the order between them visible, not just the
  // order within each.
  std::vector<std::string> order;
  client().setCallMessageHandler(
      [&](const QJsonObject& m) { order.push_back("call:" + m.value("method").toString().toStdString()); });
  lintel::platform::ScopedObserver seen(lintel::viewer::kOstraOnMessageResult, [&](const lintel::platform::Notification& n) {
    auto m = lintel::viewer::ostraMessage(n);
    order.push_back("posted:" + (m ? m->value("method").toString().toStdString() : std::string("<none>")));
  });
  loginDirect(cloud);
  // Drops what the login itself posted, so the lists start with the pushed messages.
  order.clear();
  posted_.clear();
  // "punch", "turn" and "relay" go to the call handler alone, "call" is posted first and then
  // handed over, and "newalm" is only posted.
  for (const char* method : {"punch", "turn", "relay", "call", "newalm"})
    cloud.push({{"method", method}, {"state", "try"}});
  cloud.pushText("not json");
  cloud.pushText("[1,2]");
  cloud.pushBinary("bytes");
  cloud.push({{"nomethod", 1}});
  // Five posts are due: "call", "newalm", the two texts that are no JSON object, and the object
  // without a method. The binary message causes none.
  ASSERT_TRUE(waitFor([&] { return posted_.size() == 5; }));
  EXPECT_EQ(order, (std::vector<std::string>{"call:punch", "call:turn", "call:relay", "posted:call", "call:call",
                                             "posted:newalm", "posted:<none>", "posted:<none>", "posted:"}));
  EXPECT_FALSE(posted_[2].has_value());
  ASSERT_TRUE(posted_[4].has_value());
  EXPECT_EQ(posted_[4]->value("nomethod").toInt(), 1);
}

TEST_F(WebSocketClientTest, TruncatedAndGarbledMessagesArePostedWithoutObject) {
  FakeKitCloud cloud;
  loginDirect(cloud);
  posted_.clear();
  // A complete and valid login reply. Its uid U2 differs from the U1001 of the real login, so a
  // reply applied by mistake would show in the stored value.
  const QByteArray whole =
      R"({"method":"login","code":4000,"srvflx":"1.2.3.4:5","stunip":"s","stunport":3478,"uid":"U2"})";
  int sent = 0;
  // The text has 91 bytes and the cuts run 1, 8, 15 up to 85, which makes 13 messages. Each lacks
  // the closing brace, so none can parse.
  for (qsizetype cut = 1; cut < whole.size(); cut += 7, ++sent) cloud.pushText(QString::fromUtf8(whole.left(cut)));
  QByteArray noise(64, 0);
  for (int i = 0; i < 20; ++i, ++sent) {
    for (auto& b : noise) b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // Latin-1 maps every byte to one character, so any noise makes a valid text message and
    // reaches the parser.
    cloud.pushText(QString::fromLatin1(noise));
  }
  ASSERT_TRUE(waitFor([&] { return static_cast<int>(posted_.size()) == sent; }));
  for (const auto& p : posted_) EXPECT_FALSE(p.has_value());
  EXPECT_EQ(Tools::readUid(), "U1001");  // nothing of the broken replies was stored
  EXPECT_TRUE(client().isLogin());
}

TEST_F(WebSocketClientTest, SendsFromOtherThreadsArriveWholeAndInOrder) {
  FakeKitCloud cloud;
  loginDirect(cloud);
  const qsizetype before = cloud.received().size();
  // Null and empty texts must send nothing; either one would shift the 40 messages counted and
  // indexed from here on.
  client().sendData(QString());
  client().sendData(QStringLiteral(""));
  std::thread sender([] {
    for (int i = 0; i < 40; ++i)
      WebSocketClient::sharedInstance().sendData(QStringLiteral("{\"method\":\"punch\",\"seq\":%1,\"pad\":\"%2\"}")
                                                     .arg(i)
                                                     .arg(QString(2000, QChar('x'))));
  });
  // This thread runs no event loop while it waits, so a sendData that waited for this loop would
  // hang here.
  sender.join();
  ASSERT_TRUE(waitFor([&] { return cloud.received().size() == before + 40; }));
  for (int i = 0; i < 40; ++i) {
    const QJsonObject o = QJsonDocument::fromJson(cloud.received()[before + i].toUtf8()).object();
    // The sequence number shows lost or swapped messages, and the 2000 characters of padding show
    // cut ones.
    EXPECT_EQ(o.value("seq").toInt(), i);
    EXPECT_EQ(o.value("pad").toString().size(), 2000);
  }
}

TEST_F(WebSocketClientTest, PingsOnTheIntervalAndStopsOnClose) {
  FakeKitCloud cloud;
  // Set before the login, so that the pings started by it already use the short interval.
  client().setPingInterval(Millis(30));
  loginDirect(cloud);
  QSignalSpy pongs(client().webSocket(), &QWebSocket::pong);
  ASSERT_TRUE(waitFor([&] { return pongs.size() >= 2; }));
  // The second argument of the pong signal is the payload, which the server echoes from the ping.
  EXPECT_EQ(pongs[0][1].toByteArray(), QByteArray("ping"));
  EXPECT_TRUE(client().isPingScheduled());
  client().closeWebsocket();
  EXPECT_FALSE(client().isPingScheduled());
  EXPECT_FALSE(client().isLogin());
  client().sendData("{\"method\":\"bdylist\"}");  // no connection: nothing, no crash
  client().sendPingToLongConnect();
}

TEST_F(WebSocketClientTest, ServerCloseEndsLoginState) {
  FakeKitCloud cloud;
  client().setPingInterval(Millis(30));
  loginDirect(cloud);
  cloud.closeConnections();
  ASSERT_TRUE(waitFor([&] { return !client().isLogin(); }));
  // Checked without a wait of its own: the ping timer must be gone by the time isLogin() turns
  // false.
  EXPECT_FALSE(client().isPingScheduled());
}

TEST_F(WebSocketClientTest, UntrustedServerIsRefused) {
  FakeKitCloud rogue(FakeKitCloud::Options{.untrustedCertificate = true});
  client().accountLogin(loginUrl(rogue), "alice", kKey, std::nullopt);
  // The log line is the sign to wait for; checking at once would pass even if the connection were
  // still being set up.
  ASSERT_TRUE(waitFor([&] { return logged("Websocket Failed With Error"); }));
  EXPECT_FALSE(client().isLogin());
  // The refusal comes during the TLS handshake, before a WebSocket exists, so no login data has
  // reached the server.
  EXPECT_EQ(rogue.connections(), 0);
  EXPECT_TRUE(rogue.received().isEmpty());
}
