// The history client against the fake gateway cloud over TLS.
#include <QThread>
#include <QJsonArray>
#include <QJsonObject>
#include <memory>
#include <thread>
#include <vector>

#include "MainInterface/DetailViewControllers/Sensor/LYHistoryManager.h"
#include "history_fixture.h"
#include "support/qt_test_main.h"

using lintel::sensor::GatewayCloudClient;
using lintel::sensor::GatewayCloudError;
using lintel::testing::FakeGatewayCloud;
using lintel::testing::LogCatcher;
using lintel::testing::useCloud;
using lintel::testing::waitFor;

namespace {

// What a completion brought. A completion that comes after its Answer has gone (a wait that
// ran out) is dropped instead of writing into a finished test's stack.
struct Answer {
  // Has to be spelled out, because declaring the copy constructor suppresses the implicit default
  // one.
  Answer() = default;
  // Leaves `alive` out on purpose, so the copy gets a token of its own. A completion bound to the
  // original then stops when the original goes, even if a copy returned from ask() lives on.
  Answer(const Answer& o) : called(o.called), error(o.error), type(o.type), records(o.records), answer(o.answer) {}
  // The generated assignment would copy `alive` too. Two Answers would then share one token, and a
  // completion bound to the one already gone would still take it for living.
  Answer& operator=(const Answer&) = delete;

  bool called = false;
  std::optional<GatewayCloudError> error;
  // No query in these tests uses -1, so a type check cannot pass by accident when no completion
  // came.
  int type = -1;
  std::optional<std::vector<ZqHistoryRecord>> records;
  std::optional<QJsonValue> answer;
  // The Answer holds the strong reference and catchInto() only a weak one, so the token expires
  // together with the Answer.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Makes a completion that fills `a`, which it holds by reference. The weak token is tested before
// `a` is touched, so the order of the first two statements matters. The test is enough without a
// lock as long as the completion runs on the thread that destroys the Answer, which is the main
// thread here.
LYHistoryManager::Block catchInto(Answer& a) {
  return [&a, alive = std::weak_ptr<bool>(a.alive)](const std::optional<GatewayCloudError>& error, int type,
                                                     const std::optional<std::vector<ZqHistoryRecord>>& records,
                                                     const std::optional<QJsonValue>& answer) {
    if (alive.expired()) return;
    // Each query must complete exactly once; a second run would otherwise quietly overwrite the
    // first result.
    EXPECT_FALSE(a.called) << "the completion ran twice";
    a.called = true;
    a.error = error;
    a.type = type;
    a.records = records;
    a.answer = answer;
  };
}

// Takes milliseconds, while the records and form fields count in seconds: `at(100000)` is second
// 100.
QDateTime at(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); }

class HistoryManagerTest : public ::testing::Test {
 protected:
  // The client is one shared object, and SilentCloudEndsInATimeOut shortens its time-out. Setting
  // it again before each test keeps that from reaching the tests that follow.
  void SetUp() override { GatewayCloudClient::shared().setTransferTimeout(30000); }

  // Runs one query to its end. `start` and `end` are in seconds and become milliseconds for at();
  // the default end needs the 64-bit type, as 2000000000 * 1000 does not fit in 32 bits. If the
  // wait runs out, the failure is noted and the Answer comes back with `called` still false.
  Answer ask(FakeGatewayCloud& cloud, std::uint32_t uid, int type, qint64 start = 0, qint64 end = 2000000000) {
    useCloud(cloud);
    Answer a;
    LYHistoryManager::defaultHistoryManager().getHistoryForDevice(uid, type, "alice", "s3cret", at(start * 1000),
                                                                  at(end * 1000), catchInto(a));
    EXPECT_TRUE(waitFor([&] { return a.called; }));
    return a;
  }
};

}  // namespace

// The fractions of a second are dropped: 100900 ms gives "100" and -500 ms gives "0". The uid has
// its top bit set, so it would come out negative if it passed through a signed 32-bit number.
// Without a limit the field is left out altogether; with one it comes last.
TEST(HistoryQuery, FormFieldsInOrderWithWholeSecondsAndUnsignedUid) {
  const auto fields = LYHistoryManager::formFields(0x80000001u, 3, "alice", "pw", at(100900), at(-500), std::nullopt);
  const lintel::sensor::FormFields expected{{"userNo", "alice"}, {"userPass", "pw"}, {"type", "3"},
                                            {"uid", "2147483649"},  {"start", "100"},   {"end", "0"}};
  EXPECT_EQ(fields, expected);
  const auto limited = LYHistoryManager::formFields(1, 9, "a", "b", at(0), at(1000), QStringLiteral("200"));
  EXPECT_EQ(limited.last(), (QPair<QString, QString>{"limit", "200"}));
}

// Types 3, 6 and 0 share the name "cie", so the name in a log line does not always tell the type.
TEST(HistoryQuery, TypeNamesInTheLog) {
  const std::pair<int, const char*> names[] = {{1, "temperature"}, {2, "humidity"},      {3, "cie"},
                                               {4, "battery"},     {5, "batteryAlarm"},  {6, "cie"},
                                               {7, "sceneSelector"}, {8, "doorLock"},    {9, "doorLockAlarm"},
                                               {0, "cie"}};
  for (const auto& [type, name] : names) EXPECT_STREQ(LYHistoryManager::typeName(type), name) << type;
}

// A bare number, string or null counts as an answer too, and "null" gives a present value that is
// JSON null, unlike text that does not parse. "1,2" must be refused although it would become a
// valid array if simply put between brackets.
TEST(HistoryQuery, AnswersParseAsAnyJsonValue) {
  EXPECT_EQ(LYHistoryManager::parseAnswer("5"), QJsonValue(5));
  EXPECT_EQ(LYHistoryManager::parseAnswer(" \"t\" "), QJsonValue("t"));
  EXPECT_EQ(LYHistoryManager::parseAnswer("null"), QJsonValue(QJsonValue::Null));
  EXPECT_EQ(LYHistoryManager::parseAnswer("[1,2]"), QJsonValue(QJsonArray{1, 2}));
  for (const char* bad : {"", " ", "1,2", "1],[2", "{", "<html>", "{}]"})
    EXPECT_FALSE(LYHistoryManager::parseAnswer(bad)) << bad;
}

TEST(HistoryQuery, CloudUrlComesFromTheSettings) {
  auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
  // useCloud() stores both keys in the process-wide defaults, so tests that ran earlier may have
  // left their values there.
  defaults.removeObjectForKey(lintel::sensor::kGatewayCloudHostKey);
  defaults.removeObjectForKey(lintel::sensor::kGatewayCloudPortKey);
  // The test main points outside services at loopback; take that away for the built-in values.
  defaults.registerDefaults({{lintel::sensor::kGatewayCloudHostKey, lintel::platform::Value("")},
                             {lintel::sensor::kGatewayCloudPortKey, lintel::platform::Value(0)}});
  EXPECT_EQ(lintel::sensor::gatewayCloudUrl("/c2/datahistory.php").toString(),
            "https://cloud.torvim.example:443/c2/datahistory.php");
  defaults.setObject(lintel::platform::Value("10.0.0.5"), lintel::sensor::kGatewayCloudHostKey);
  // Ports end at 65535. Only the port falls back, to 443; the host just set is kept.
  defaults.setInteger(70000, lintel::sensor::kGatewayCloudPortKey);  // out of range: the default port
  EXPECT_EQ(lintel::sensor::gatewayCloudUrl("/c2/nudger.php").toString(), "https://10.0.0.5:443/c2/nudger.php");
}

TEST_F(HistoryManagerTest, PostsTheFormAndReadsTheRecords) {
  FakeGatewayCloud cloud;
  // Each pair is a time in seconds and a value. The query asks for seconds 100 to 400, so the
  // record at exactly 100 belongs to the answer and the one at 5000 does not. They are added out
  // of order so that the sorted answer below means something.
  cloud.addRecords(0x80000001u, 1, {{300, 2345}, {100, 2100}, {5000, 1}});
  cloud.addRecords(0x80000001u, 2, {{150, 5500}});
  const Answer a = ask(cloud, 0x80000001u, 1, 100, 400);

  ASSERT_EQ(cloud.requests().size(), 1);
  const FakeGatewayCloud::Request& r = cloud.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/c2/datahistory.php");
  EXPECT_TRUE(r.headers.value("content-type").startsWith("multipart/form-data"));
  ASSERT_TRUE(r.multipartWellFormed);
  EXPECT_EQ(r.fieldNames(), (QStringList{"userNo", "userPass", "type", "uid", "start", "end"}));
  EXPECT_EQ(r.field("userNo"), "alice");
  EXPECT_EQ(r.field("userPass"), "s3cret");
  EXPECT_EQ(r.field("type"), "1");
  EXPECT_EQ(r.field("uid"), "2147483649");
  EXPECT_EQ(r.field("start"), "100");
  EXPECT_EQ(r.field("end"), "400");

  EXPECT_FALSE(a.error);
  EXPECT_EQ(a.type, 1);
  ASSERT_TRUE(a.records);
  ASSERT_EQ(a.records->size(), 2u);  // the answer's order: oldest first
  EXPECT_EQ((*a.records)[0].date().allSecond(), 100);
  EXPECT_EQ((*a.records)[0].value(), 2100u);
  EXPECT_EQ((*a.records)[1].value(), 2345u);
  // 300 seconds after the epoch is 00:05 in UTC and 08:05 in the fixed UTC+8 zone, so the
  // description is in local time.
  EXPECT_EQ((*a.records)[1].date().description(), "1970-01-01 08:05:00");
  // This answer has no user column, which must show as an absent ID and not as an empty one.
  EXPECT_FALSE((*a.records)[0].userID());
  ASSERT_TRUE(a.answer && a.answer->isObject());
  // The completion also hands over the parsed JSON itself, next to the records made from it.
  EXPECT_EQ(a.answer->toObject().value("Time").toArray().size(), 2);
}

TEST_F(HistoryManagerTest, LimitIsSentAndLockColumnsAreRead) {
  FakeGatewayCloud cloud;
  // The fields are time, value, user ID and operation. The ID stays text all the way, so "-1"
  // arrives as it was sent.
  cloud.addRecords(7, 8, {{10, 0, QStringLiteral("3"), 2}, {20, 1, QStringLiteral("-1"), 0}});
  useCloud(cloud);
  Answer a;
  LYHistoryManager::defaultHistoryManager().getHistoryForDevice(7, 8, "alice", "pw", at(0), at(100000), "20",
                                                                catchInto(a));
  ASSERT_TRUE(waitFor([&] { return a.called; }));
  EXPECT_EQ(cloud.requests().value(0).field("limit"), "20");
  ASSERT_TRUE(a.records);
  ASSERT_EQ(a.records->size(), 2u);
  EXPECT_EQ((*a.records)[0].userID(), QStringLiteral("3"));
  EXPECT_EQ((*a.records)[0].operation(), 2u);
  EXPECT_EQ((*a.records)[1].userID(), QStringLiteral("-1"));
}

TEST_F(HistoryManagerTest, NoAccountSendsNothingAndAnswersAtOnce) {
  FakeGatewayCloud cloud;
  useCloud(cloud);
  for (const auto& [user, pass] : {std::pair<QString, QString>{"", "pw"}, {"alice", ""}, {QString(), QString()}}) {
    Answer a;
    LYHistoryManager::defaultHistoryManager().getHistoryForDevice(1, 4, user, pass, at(0), at(1000), catchInto(a));
    // The completion runs inside the call, so callers must have their state ready before they ask.
    EXPECT_TRUE(a.called);  // before the call returned
    // Neither an error nor records: absent records set this case apart from an answer without
    // usable data, which brings an empty list (see MalformedBodiesGiveNoRecords).
    EXPECT_FALSE(a.error);
    EXPECT_EQ(a.type, 4);
    EXPECT_FALSE(a.records);
    EXPECT_FALSE(a.answer);
  }
  // Nothing was posted: no request of the cloud client is waiting for an answer.
  EXPECT_EQ(lintel::sensor::GatewayCloudClient::shared().requestsInFlight(), 0);
  // Gives pending events one turn, so that a connection already under way could still show in the
  // count.
  QTest::qWait(0);
  EXPECT_EQ(cloud.connections(), 0);
}

// Both the status and the content type are checked before the body is used: well-formed records do
// not save a 500, nor a 200 that is not text/html. In the latter case `httpStatus` is still 200,
// so a caller has to look at whether there is an error, not at its status.
TEST_F(HistoryManagerTest, RefusedAnswersAreFailures) {
  struct Case {
    FakeGatewayCloud::Reply reply;
    int status;
  };
  const Case cases[] = {
      {{500, "text/html", R"({"Time":[1],"Value":[1]})", false}, 500},
      {{404, "text/html", "", false}, 404},
      {{200, "application/json", R"({"Time":[1],"Value":[1]})", false}, 200},
      {{200, "", R"({"Time":[1],"Value":[1]})", false}, 200},
  };
  for (const Case& c : cases) {
    FakeGatewayCloud cloud;
    cloud.setHistoryReply(c.reply);
    const Answer a = ask(cloud, 1, 3);
    ASSERT_TRUE(a.error) << c.status << " " << c.reply.contentType.constData();
    EXPECT_EQ(a.error->httpStatus, c.status);
    EXPECT_EQ(a.type, 3);
    EXPECT_FALSE(a.records);
    EXPECT_FALSE(a.answer);
  }
}

// An answer that was accepted but holds nothing usable is not an error: the records are present
// and empty. `answer` tells the two kinds apart. "<html>busy</html>" is no JSON and leaves it
// absent, while "42" parses and is passed on although no records can come from it.
TEST_F(HistoryManagerTest, MalformedBodiesGiveNoRecords) {
  struct Case {
    FakeGatewayCloud::Reply reply;
    bool parses;
  };
  const Case cases[] = {
      {{200, "text/html; charset=UTF-8", "<html>busy</html>", false}, false},
      {{200, "TEXT/HTML", "", false}, false},              // empty: any content type
      {{200, "application/json", "", false}, false},
      {{200, "text/html", "[1,2]", false}, true},          // not an object
      {{200, "text/html", "42", false}, true},
      {{200, "text/html", R"({"Time":[1,2]})", false}, true},  // no values
  };
  for (const Case& c : cases) {
    FakeGatewayCloud cloud;
    cloud.setHistoryReply(c.reply);
    const Answer a = ask(cloud, 1, 2);
    EXPECT_FALSE(a.error) << c.reply.body.constData();
    ASSERT_TRUE(a.records) << c.reply.body.constData();
    EXPECT_TRUE(a.records->empty()) << c.reply.body.constData();
    EXPECT_EQ(a.answer.has_value(), c.parses) << c.reply.body.constData();
  }
}

TEST_F(HistoryManagerTest, UntrustedCertificateIsRefused) {
  FakeGatewayCloud rogue(FakeGatewayCloud::Options{.untrustedCertificate = true});
  // Has to be in place before the query, since it only catches lines logged during its lifetime.
  LogCatcher log;
  const Answer a = ask(rogue, 1, 1);
  ASSERT_TRUE(a.error);
  // Zero means that no HTTP answer arrived at all.
  EXPECT_EQ(a.error->httpStatus, 0);
  EXPECT_FALSE(a.records);
  // The connection is given up during the handshake, so the form with the user's password never
  // reaches this server.
  EXPECT_TRUE(rogue.requests().isEmpty());
  EXPECT_TRUE(log.logged("certificate refused"));
}

TEST_F(HistoryManagerTest, MissingAuthorityFileTrustsNothing) {
  FakeGatewayCloud cloud;
  useCloud(cloud);
  // Must follow useCloud(), which stores the path of the working test authority under the same
  // key.
  lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("/nonexistent/ca.pem"),
                                                                   lintel::sensor::kGatewayCloudCAFileKey);
  LogCatcher log;
  Answer a;
  LYHistoryManager::defaultHistoryManager().getHistoryForDevice(1, 1, "a", "b", at(0), at(1), catchInto(a));
  ASSERT_TRUE(waitFor([&] { return a.called; }));
  EXPECT_TRUE(a.error);
  EXPECT_TRUE(cloud.requests().isEmpty());
  EXPECT_TRUE(log.logged("no certificate authority in /nonexistent/ca.pem: the gateway cloud will not be trusted"));
}

// Queries one after another at one cloud, each under the trust set just before it: a
// connection made under an earlier trust serves no later query (an authority file that went
// missing refuses the cloud, a corrected one accepts it).
TEST_F(HistoryManagerTest, EachQueryFollowsTheTrustSetBeforeIt) {
  // The two sequences cover both changes of trust. The expected request counts after each step are
  // 1, 1, 2 for the first and 0, 1, 1 for the second.
  for (const std::vector<bool>& steps : {std::vector<bool>{true, false, true}, std::vector<bool>{false, true, false}}) {
    // A new cloud for each sequence starts the request count at zero again, in step with `served`.
    FakeGatewayCloud cloud;
    useCloud(cloud);
    int served = 0;
    for (size_t step = 0; step < steps.size(); ++step) {
      const bool trusted = steps[step];
      SCOPED_TRACE(::testing::Message() << "first trusted " << steps[0] << ", step " << step);
      lintel::platform::UserDefaults::standardUserDefaults().setObject(
          lintel::platform::Value(trusted ? FakeGatewayCloud::caCertificatePath().toStdString() : "/nonexistent/ca.pem"),
          lintel::sensor::kGatewayCloudCAFileKey);
      Answer a;
      LYHistoryManager::defaultHistoryManager().getHistoryForDevice(1, 1, "a", "b", at(0), at(1), catchInto(a));
      ASSERT_TRUE(waitFor([&] { return a.called; }));
      if (trusted) ++served;
      EXPECT_EQ(a.error.has_value(), !trusted);
      // In a refused step the count must stand still. A connection kept open from the trusted step
      // before would raise it, even if the caller were told of an error.
      EXPECT_EQ(cloud.requests().size(), served);
    }
  }
}

TEST_F(HistoryManagerTest, SilentCloudEndsInATimeOut) {
  FakeGatewayCloud cloud;
  // The last field makes the cloud take the request and never answer, so the 200 given here is not
  // sent.
  cloud.setHistoryReply(FakeGatewayCloud::Reply{200, "text/html", {}, true});
  // Long enough for a busy machine to finish the TLS handshake and the request before the
  // silence is timed.
  GatewayCloudClient::shared().setTransferTimeout(1500);
  const Answer a = ask(cloud, 1, 5);
  ASSERT_TRUE(a.error);
  EXPECT_EQ(a.error->httpStatus, 0);
  // The request did arrive, so the error comes from the missing answer and not from a connection
  // that failed.
  EXPECT_EQ(cloud.requests().size(), 1);
}

// One manager serves both queries, so the type has to travel with each of them. If it were kept in
// the manager, the second query would overwrite the first one's type before its answer came.
TEST_F(HistoryManagerTest, OverlappingQueriesEachCarryTheirType) {
  FakeGatewayCloud cloud;
  cloud.addRecords(9, 1, {{1, 11}});
  cloud.addRecords(9, 2, {{1, 22}, {2, 23}});
  useCloud(cloud);
  Answer t, h;
  auto& manager = LYHistoryManager::defaultHistoryManager();
  manager.getHistoryForDevice(9, 1, "a", "b", at(0), at(10000), catchInto(t));
  // Sent without waiting for the first; the wait below ends only when both have completed.
  manager.getHistoryForDevice(9, 2, "a", "b", at(0), at(10000), catchInto(h));
  ASSERT_TRUE(waitFor([&] { return t.called && h.called; }));
  EXPECT_EQ(t.type, 1);
  ASSERT_EQ(t.records->size(), 1u);
  EXPECT_EQ((*t.records)[0].value(), 11u);
  EXPECT_EQ(h.type, 2);
  EXPECT_EQ(h.records->size(), 2u);
}

TEST_F(HistoryManagerTest, QueryFromAnotherThreadIsAnsweredOnTheMainThread) {
  FakeGatewayCloud cloud;
  cloud.addRecords(3, 4, {{10, 37}});
  useCloud(cloud);
  Answer a;
  bool onMainThread = false;
  std::thread([&] {
    LYHistoryManager::defaultHistoryManager().getHistoryForDevice(
        3, 4, "a", "b", at(0), at(100000),
        [&](const std::optional<GatewayCloudError>& error, int type,
            const std::optional<std::vector<ZqHistoryRecord>>& records, const std::optional<QJsonValue>& answer) {
          // Noted before catchInto() sets `called`, the flag that ends the wait below.
          onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
          catchInto(a)(error, type, records, answer);
        });
  }).join();
  // The thread has already been joined here. The completion is delivered while this wait runs the
  // main thread's event loop, so blocking the main thread instead would hold it up.
  ASSERT_TRUE(waitFor([&] { return a.called; }));
  EXPECT_TRUE(onMainThread);
  ASSERT_TRUE(a.records);
  EXPECT_EQ(a.records->size(), 1u);
}

TEST_F(HistoryManagerTest, FormPostsReachThePushEndpointToo) {
  FakeGatewayCloud cloud;
  useCloud(cloud);
  std::optional<QByteArray> body;
  // Uses the client directly, without the manager, and gets the body as raw bytes. The password
  // holds a quote, a space and a character of several UTF-8 bytes, all of which must come through
  // the multipart form unchanged.
  GatewayCloudClient::shared().postForm("/c2/nudger.php", {{"userNo", "alice"}, {"userPass", "p\"w 密"}},
                                        [&](const std::optional<GatewayCloudError>& error, const QByteArray& b) {
                                          EXPECT_FALSE(error);
                                          body = b;
                                        });
  ASSERT_TRUE(waitFor([&] { return body.has_value(); }));
  EXPECT_EQ(*body, R"({"item":[]})");
  const auto requests = cloud.requestsTo("/c2/nudger.php");
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].fieldNames(), (QStringList{"userNo", "userPass"}));
  EXPECT_EQ(requests[0].field("userPass"), QString::fromUtf8("p\"w 密"));

  cloud.setNudgerReply({200, "text/html", R"({"item":[{"uid":"5"}]})", false});
  // Without this the next wait would end at once on the first answer's body.
  body.reset();
  // A form without fields is still posted and answered.
  GatewayCloudClient::shared().postForm("/c2/nudger.php", {}, [&](const auto&, const QByteArray& b) { body = b; });
  ASSERT_TRUE(waitFor([&] { return body.has_value(); }));
  EXPECT_EQ(*body, R"({"item":[{"uid":"5"}]})");
}
