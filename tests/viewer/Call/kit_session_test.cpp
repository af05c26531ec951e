/*
 * Tests how a session starts and ends: a lookup over HTTPS names the signalling server, a
 * WebSocket connects there, and the login leaves its values in the user defaults. Each networked
 * test runs its own fake cloud, which plays both servers, and waits for a posted message or a log
 * line, since the calls finish asynchronously. The first tests check the address parsing and
 * building alone. The rest cover the full login, unusable answers, certificates that must be
 * refused, and the two other ways into a session.
 */
#include <QUrlQuery>
#include <string>
#include <vector>

#include "support/qt_test_main.h"
#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/kit_fixture.h"

using lintel::platform::UserDefaults;
using lintel::testing::FakeKitCloud;
using lintel::testing::KitFixture;
using lintel::testing::waitFor;

namespace {
const QString kKey = QStringLiteral("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW");

// The line of a failed lookup at this server (and no other case's).
std::string lookupFailure(const FakeKitCloud& cloud) {
  return "distribution lookup failed (" + cloud.address().toStdString() + ")";
}

void trustAuthorityFile(const QString& path) {
  // Stores only the path and does not open the file, so a path that does not exist can be set as
  // well.
  UserDefaults::standardUserDefaults().setObject(lintel::platform::Value(path.toStdString()),
                                                 lintel::viewer::kCloudCAFileKey);
}
}  // namespace

// Named apart from the KitSession suite because GoogleTest does not let TEST and TEST_F share one
// suite name.
class KitSessionTest : public KitFixture {};

TEST(KitSession, DistributionAnswerNamesHostAndPort) {
  const auto address = ZOVovizizoRuzeveziz::parseDistributionAnswer(R"({"ip":"192.0.2.7:8443"})");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->first, "192.0.2.7");
  EXPECT_EQ(address->second, "8443");
  const QUrl url(ZOVovizizoRuzeveziz::signallingUrl(address->first, address->second, kKey));
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.host(), "192.0.2.7");
  EXPECT_EQ(url.port(), 8443);
  EXPECT_EQ(url.path(), "/ostra/qelto/thirdparty");
  EXPECT_EQ(QUrlQuery(url).queryItemValue("AppKey"), kKey);

  // Each entry breaks one rule: the body must be a JSON object, ip must be a text, a single colon
  // must separate host and port, the port must be a number no higher than 65535, and the host must
  // be neither empty nor contain a slash that would shift the path of the address built from it.
  for (const char* bad : {"", "not json", "{}", R"({"ip":7})", R"({"ip":"hostonly"})", R"({"ip":"h:port"})",
                          R"({"ip":"h:70000"})", R"({"ip":"a:1:2"})", R"({"ip":":8443"})", R"({"ip":"h/x:8443"})"})
    EXPECT_FALSE(ZOVovizizoRuzeveziz::parseDistributionAnswer(bad)) << bad;
}

TEST(KitSession, LookupAddressEncodesTheNameAndKey) {
  const QUrl url = ZOVovizizoRuzeveziz::distributionUrl("127.0.0.1:8443", "a&b c", kKey);
  // The & becomes %26 and the space %20; left as they are, the name would end after "a".
  EXPECT_EQ(url.toEncoded(), QByteArray("https://127.0.0.1:8443/distribute/qelto/thirdparty?name=a%26b%20c&appkey=") +
                                 kKey.toLatin1());
  EXPECT_EQ(ZOVovizizoRuzeveziz::getOstraSdkVersion(), "1.0.09");
}

TEST_F(KitSessionTest, FullLoginThroughTheLookupStoresTheSessionValues) {
  FakeKitCloud cloud;
  cloud.setAppKey(kKey);
  cloud.setSplitDistributionBody(true);  // the answer arrives in two parts
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));

  // value(0) gives an empty address when no request came, so the checks below fail cleanly where
  // indexing would abort.
  const QUrl lookup = cloud.httpRequests().value(0);
  EXPECT_EQ(lookup.path(), "/distribute/qelto/thirdparty");
  EXPECT_EQ(QUrlQuery(lookup).queryItemValue("name"), "alice");
  EXPECT_EQ(QUrlQuery(lookup).queryItemValue("appkey"), kKey);
  // The address kept is the one of the lookup server as the caller gave it; host and port of the
  // signalling server are read separately below.
  EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("ostraLoginIpAddress"), cloud.address().toStdString());
  EXPECT_EQ(ZOVovizizoRuzeveziz::serverHost(), "127.0.0.1");
  EXPECT_EQ(ZOVovizizoRuzeveziz::serverPort(), QString::number(cloud.port()));
  EXPECT_EQ(QUrlQuery(cloud.webSocketUrls().value(0)).queryItemValue("AppKey"), kKey);
  EXPECT_EQ(postedWithMethod("login")[0], (QJsonObject{{"method", "login"}, {"code", 4000}}));
  EXPECT_EQ(Tools::readUid(), "U1001");
  EXPECT_TRUE(ZOVovizizoRuzeveziz::ostraIsLogin());
  ZOVovizizoRuzeveziz::ostraLogout();
  // The logged-in state ends at once, with no wait after ostraLogout.
  EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraIsLogin());
  EXPECT_EQ(Tools::readUid(), "U1001");  // logout keeps the stored values
}

TEST_F(KitSessionTest, LookupStatusOtherThan200StillUsesTheBody) {
  FakeKitCloud cloud;
  cloud.setAppKey(kKey);
  cloud.setDistributionStatus(404);
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);
  // The login completes although the status is 404: the body decides, and the status only leaves a
  // line in the log.
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  EXPECT_TRUE(logged("status 404"));
}

TEST_F(KitSessionTest, LookupWithoutAnAddressOpensNothing) {
  // An address without a port, a body that is not JSON, and an object without the field.
  for (const QByteArray& body : {QByteArray("{\"ip\":\"127.0.0.1\"}"), QByteArray("<html>"), QByteArray("{}")}) {
    FakeKitCloud cloud;
    cloud.setDistributionBody(body);
    ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);
    ASSERT_TRUE(waitFor([&] {
      // The address in the expected line ties it to this round's server.
      return logged("distribution answer names no server (" + cloud.address().toStdString() + ",");
    })) << body.constData();
    EXPECT_EQ(cloud.connections(), 0);
    EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraIsLogin());
    // The lookup address is not stored after a failed lookup, so a later login that relies on the
    // stored one cannot pick it up.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("ostraLoginIpAddress"), "");
    // Run by hand so that the next body starts from a fresh fixture. The closing SetUp also pairs
    // with the TearDown that GoogleTest runs after the last round.
    TearDown();
    SetUp();
  }
}

TEST_F(KitSessionTest, UntrustedDistributionServerIsRefused) {
  FakeKitCloud rogue(FakeKitCloud::Options{.untrustedCertificate = true});
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(rogue.address(), "alice", kKey);
  ASSERT_TRUE(waitFor([&] { return logged(lookupFailure(rogue)); }));
  // No request arrived, so the refusal came during the TLS handshake, before the name and key were
  // sent.
  EXPECT_TRUE(rogue.httpRequests().isEmpty());
  EXPECT_EQ(rogue.connections(), 0);
  EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraIsLogin());
}

TEST_F(KitSessionTest, MissingCertificateAuthorityFileTrustsNothing) {
  FakeKitCloud cloud;
  // This fake has the regular certificate, yet it must be refused: a missing authority file may
  // not fall back to some other set of trusted authorities.
  trustAuthorityFile("/nonexistent/ca.pem");
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);
  ASSERT_TRUE(waitFor([&] { return logged(lookupFailure(cloud)); }));
  EXPECT_TRUE(logged("no certificate authority"));
  EXPECT_TRUE(cloud.httpRequests().isEmpty());
}

// Lookups one after another at one server, each under the trust set just before it: a
// connection made under an earlier trust serves no later lookup (an authority file that went
// missing refuses the server, a corrected one accepts it).
TEST_F(KitSessionTest, EachLookupFollowsTheTrustSetBeforeIt) {
  // Both orders are needed, to see trust withdrawn and trust granted. The first gives served 1,
  // failed 1, served 2; the second gives failed 1, served 1, failed 2.
  for (const std::vector<bool>& steps : {std::vector<bool>{true, false, true}, std::vector<bool>{false, true, false}}) {
    FakeKitCloud cloud;
    cloud.setAppKey(kKey);
    int lookupsServed = 0;
    int lookupsFailed = 0;
    for (size_t step = 0; step < steps.size(); ++step) {
      const bool trusted = steps[step];
      SCOPED_TRACE(testing::Message() << "first trusted " << steps[0] << ", step " << step);
      trustAuthorityFile(trusted ? FakeKitCloud::caCertificatePath() : QStringLiteral("/nonexistent/ca.pem"));
      // Otherwise the "getok" of an earlier trusted step would end the wait below before this
      // login is done.
      posted_.clear();
      ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);
      if (trusted) {
        ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
        // Raises the count as part of the check: one accepted lookup adds exactly one request at
        // the server.
        EXPECT_EQ(cloud.httpRequests().size(), ++lookupsServed);
      } else {
        // Earlier failures at this server leave the same line in the log, so the wait is for one
        // more than before, not for its presence.
        ASSERT_TRUE(waitFor([&] { return loggedCount(lookupFailure(cloud)) == lookupsFailed + 1; }));
        ++lookupsFailed;
        // A refused lookup must not reach the server, not even over a connection left open from a
        // trusted step.
        EXPECT_EQ(cloud.httpRequests().size(), lookupsServed);
        EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraIsLogin());
      }
      // Ends the session so that the next step has to log in anew.
      ZOVovizizoRuzeveziz::ostraLogout();
    }
  }
}

TEST_F(KitSessionTest, SecondaryLoginGoesStraightToTheStoredAddress) {
  FakeKitCloud cloud;
  cloud.setAppKey("secret");
  // Stored by hand in place of an earlier login; the call below passes an empty address and has to
  // take this one.
  UserDefaults::standardUserDefaults().setObject(lintel::platform::Value(cloud.address().toStdString()),
                                                 "ostraLoginIpAddress");
  ZOVovizizoRuzeveziz::ostraLogin("", "bob", "secret", QStringLiteral("2"));
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  // No HTTP request means that the lookup was skipped and the WebSocket opened directly, on the
  // path checked next.
  EXPECT_TRUE(cloud.httpRequests().isEmpty());
  EXPECT_EQ(cloud.webSocketUrls().value(0).path(), "/ostra/qelto/login");
  // The role is passed as the text "2" and arrives as the number 2 inside "extra".
  EXPECT_EQ(cloud.receivedWithMethod("login")[0]["extra"].toObject()["role"].toInt(), 2);
}

TEST_F(KitSessionTest, OlderLookupAlsoEndsInALogin) {
  FakeKitCloud cloud;
  cloud.setAppKey(kKey);
  ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud.address(), "alice", kKey);  // sets the key
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  // Drops the first login's "getok", so the next wait can only end with the second one.
  posted_.clear();
  // Takes only the address; the name and the key are those left by the login above, which is why
  // that login has to come first.
  ZOVovizizoRuzeveziz::ostraInit(cloud.address());
  ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  // Request 0 belongs to the first login, so the older lookup is number 1. It uses a different
  // path and an "action" item.
  EXPECT_EQ(cloud.httpRequests().value(1).path(), "/distribute/qelto/distribute");
  EXPECT_EQ(QUrlQuery(cloud.httpRequests().value(1)).queryItemValue("action"), "https");
}
