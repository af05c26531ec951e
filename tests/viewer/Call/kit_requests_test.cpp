/*
 * Runs the request calls of ZOVovizizoRuzeveziz against a fake cloud and compares what arrives
 * there with the expected text. The fixture logs in first, so each test starts with an open
 * connection and a stored user id and token, which the requests and file addresses then use.
 * Replies travel the other way: the fake answers and the application sees a posted message, found
 * by its method name. Besides the messages over the socket, the tests cover file downloads,
 * account calls over HTTP and requests made after logout.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include "viewer/Call/transportapi/ZOVovizizoRuzeveziz.h"
#include "viewer/kit_fixture.h"

using lintel::testing::FakeKitCloud;
using lintel::testing::KitFixture;
using lintel::testing::waitFor;

namespace {
const QString kKey = QStringLiteral("Qx8rTn2LwVb5HkJd7MzPy3GcEa9UsRfW");
}

// Gives each test its own fake cloud and a finished login. The fake and the login get the same
// key.
class KitRequestsTest : public KitFixture {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    cloud_ = std::make_unique<FakeKitCloud>();
    cloud_->setAppKey(kKey);
    ZOVovizizoRuzeveziz::ostraSdkLoginWithUrl(cloud_->address(), "alice", kKey);
    // The login runs asynchronously. Requests made before "getok" could find no open connection
    // and send nothing, so every test waits for it here.
    ASSERT_TRUE(waitFor([&] { return !postedWithMethod("getok").empty(); }));
  }
  void TearDown() override {
    // The base is torn down while the fake still exists; only then is the server destroyed.
    KitFixture::TearDown();
    cloud_.reset();
  }

  // Sends a request and waits until the fake has it; returns the text as it arrived.
  QString sent(const std::function<void()>& request) {
    // The count is taken before the request runs, so a text that arrives at once is still seen as
    // new. On a timeout the result is a null string, which fails the comparison in the caller.
    // Taking the last text assumes that one request sends one message.
    const qsizetype before = cloud_->received().size();
    request();
    if (!waitFor([&] { return cloud_->received().size() > before; })) return QString();
    return cloud_->received().last();
  }

  std::unique_ptr<FakeKitCloud> cloud_;
};

TEST_F(KitRequestsTest, TemplateRequestsByteForByteAndTheirReplies) {
  using Z = ZOVovizizoRuzeveziz;
  // One row of the table: the call, the exact text it must send, and the method of the answer.
  struct Case {
    std::function<void()> request;
    const char* text;
    const char* reply;  // the method of the fake's answer, posted to the application
  };
  // The texts are compared character by character, so key order and quoting matter. Some numbers
  // travel as text and others bare: sense_time is "5" but ringtone is 3. The Kvt calls take the
  // page size before the offset, so the arguments 20, 40 give "offset":40,"limit":20; the shorter
  // forms send offset 0. The "from" value is the user id stored at login, not an argument.
  const Case cases[] = {
      {[] { Z::ostraGetDeviceList(); }, R"({"method":"bdylist"})", "bdylist"},
      {[] { Z::ostraAckAddResponse("R9", 1); }, R"({"method":"on_addbdy_resp","reqid":"R9","allow":1})",
       "on_addbdy_result"},
      {[] { Z::ostraDelDeviceWithBid("B"); }, R"({"method":"rmbdy_req","bid":"B"})", "rmbdy_result"},
      {[] { Z::ostraGetDeviceInfoWithUid("D1"); }, R"({"method":"deviceinfo","from":"U1001","to":"D1"})",
       "deviceinfo_result"},
      {[] { Z::ostraSetDeviceNickWithBid("B", "Hall"); }, R"({"method":"setnick","uid":"B","nick":"Hall"})", "setnick"},
      {[] { Z::ostraSetPirEnableWithUid("D1", true); },
       R"({"method":"alarm_enable","from":"U1001","to":"D1","enable":"1"})", "alarm_enable_result"},
      {[] { Z::ostraSetDoorbellLightWtihUid("D1", false); },
       R"({"method":"db_light_enable","from":"U1001","to":"D1","enable":"0"})", "db_light_enable_result"},
      {[] { Z::ostraSelectDoorbellRingtoneWithUid("D1", 3); },
       R"({"method":"set_doorbell_ring","from":"U1001","to":"D1","ringtone":3})", "set_doorbell_ring_result"},
      {[] { Z::ostraGetDevicePirInfoWithUid("D1"); }, R"({"method":"alarm_get","from":"U1001","to":"D1"})",
       "alarm_get_result"},
      {[] { Z::ostraSetDevicePirInfoWithUid("D1", 5, 2, 1, 4, 3, 0); },
       R"({"method":"alarm_set","from":"U1001","to":"D1","sense_time":"5","sense_sensitivity":"2","ringtone":"1","volume":"4","capture_num":"3","format":"0"})",
       "alarm_set_result"},
      {[] { Z::ostraGetAlarmMessageList("B", 0, 0, 20); },
       R"({"method":"almlist","devid":"B","start":"0","end":"0","offset":0,"limit":20})", "almlist"},
      {[] { Z::ostraGetAlarmMessageListKvt("B", -1, 1700000000123, 20, 40); },
       R"({"method":"almlist","devid":"B","start":"-1","end":"1700000000123","offset":40,"limit":20})", "almlist"},
      {[] { Z::ostraGetRingRecordList("B", 1, 2, 20); },
       R"({"method":"ringlist","devid":"B","start":"1","end":"2","offset":0,"limit":20})", "ringlist"},
      {[] { Z::ostraGetRingRecordListKvt("B", 1, 2, 20, 7); },
       R"({"method":"ringlist","devid":"B","start":"1","end":"2","offset":7,"limit":20})", "ringlist"},
      {[] { Z::ostraRestartDeviceWithUid("D1"); }, R"({"method":"restart_device","from":"U1001","to":"D1"})",
       "restart_device_result"},
      {[] { Z::ostraUpgradeDeviceWithUid("D1"); }, R"({"method":"devupg","from":"U1001","to":"D1"})", "devupg_result"},
      {[] { Z::ostraDeviceLogUploadWithUid("D1"); },
       R"({"method":"upload_log","from":"U1001","to":"D1","count":"2"})", "upload_log_result"},
  };
  for (const Case& c : cases) {
    // almlist and ringlist each appear in two rows. Without clearing, the answer to the first
    // would satisfy the wait of the second.
    posted_.clear();
    EXPECT_EQ(sent(c.request), QString::fromLatin1(c.text));
    EXPECT_TRUE(waitFor([&] { return !postedWithMethod(c.reply).empty(); })) << c.reply;
  }
}

TEST_F(KitRequestsTest, NicknameWithQuoteAndBackslashArrivesIntact) {
  // Holds an apostrophe, double quotes, backslashes, a character outside Latin-1 and a newline:
  // what a template filled in without escaping would break on.
  const QString nick = QString::fromUtf8("Tom's \"front\" \\door\\ 门\n");
  const QString text = sent([&] { ZOVovizizoRuzeveziz::ostraSetDeviceNickWithBid("B1", nick); });
  // In this raw literal the final \n is a backslash and a letter, the escaped form that JSON
  // requires, while nick holds a real newline.
  EXPECT_EQ(text, QString::fromUtf8(R"({"method":"setnick","uid":"B1","nick":"Tom's \"front\" \\door\\ 门\n"})"));
  const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
  // Parsing undoes the escaping, so the name has to come back exactly as it was given.
  EXPECT_EQ(parsed.value("nick").toString(), nick);
  EXPECT_EQ(parsed.value("uid").toString(), "B1");
}

TEST_F(KitRequestsTest, DeleteRequestsArePrettyPrintedWithTheListOnlyWhenGiven) {
  const QString all = sent([] { ZOVovizizoRuzeveziz::ostraDelRingRecordWithBid("B1", {}, 2); });
  // The line break shows the indented form. The content is compared after parsing, which makes
  // spacing and key order irrelevant.
  EXPECT_TRUE(all.contains('\n'));
  const QJsonObject ring = QJsonDocument::fromJson(all.toUtf8()).object();
  // An empty list leaves the id key out altogether instead of sending an empty array.
  EXPECT_EQ(ring, (QJsonObject{{"method", "delring"}, {"delall", 2}, {"bid", "B1"}}));

  const QString some = sent([] { ZOVovizizoRuzeveziz::ostraDelAlarmMessageWithBid("B1", {"A1", "A\"2"}, 0); });
  // With ids given, they go in the "aid" array, and the quote inside the second one survives.
  EXPECT_EQ(QJsonDocument::fromJson(some.toUtf8()).object(),
            (QJsonObject{{"method", "delalm"}, {"delall", 0}, {"aid", QJsonArray{"A1", "A\"2"}}, {"bid", "B1"}}));
  EXPECT_TRUE(waitFor([&] { return !postedWithMethod("delalm_result").empty(); }));
}

TEST_F(KitRequestsTest, FileAddressesCarryTheSessionAndEncodeTheirValues) {
  using Z = ZOVovizizoRuzeveziz;
  // The fake's port differs from run to run, so the expected prefix is built from it.
  const QString prefix = QStringLiteral("https://127.0.0.1:%1/ostra/qelto/").arg(cloud_->port());
  // The user id and token come from the stored session; the caller passes only the device and file
  // ids.
  EXPECT_EQ(Z::ostraGetAlarmfileUrl("B1", "F1").toEncoded(),
            (prefix + "alarm-pic-down?uid=U1001&token=tok3n&fid=F1&devid=B1").toLatin1());
  EXPECT_EQ(Z::ostraGetThumbUrl("B1", "F1"), Z::ostraGetAlarmfileUrl("B1", "F1"));
  EXPECT_EQ(Z::ostraGetRingPictureUrl("D1", "R1").toEncoded(),
            (prefix + "file-down?uid=U1001&token=tok3n&fid=R1&devid=D1").toLatin1());
  // Values that are not plain ids are percent-encoded and come back whole.
  const QUrl odd = Z::ostraGetAlarmfileUrl("B&1", "f 1?x=#");
  EXPECT_EQ(QUrlQuery(odd).queryItemValue("fid", QUrl::FullyDecoded), "f 1?x=#");
  EXPECT_EQ(QUrlQuery(odd).queryItemValue("devid", QUrl::FullyDecoded), "B&1");
}

TEST_F(KitRequestsTest, FileServerServesWithTheTokenOnly) {
  cloud_->addFile("F1", QByteArray("JPEG-bytes"));
  QNetworkAccessManager network;
  auto fetch = [&](const QUrl& url) {
    QNetworkRequest request(url);
    // The fake's certificate is accepted only through the kit's own TLS settings, so this plain
    // network manager needs them on each request.
    request.setSslConfiguration(lintel::viewer::kitSslConfiguration());
    QNetworkReply* reply = network.get(request);
    waitFor([&] { return reply->isFinished(); });
    // deleteLater only schedules the deletion for the event loop, so reading the status and body
    // in the next statement is still valid.
    reply->deleteLater();
    return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
  };
  const auto ok = fetch(ZOVovizizoRuzeveziz::ostraGetAlarmfileUrl("B1", "F1"));
  EXPECT_EQ(ok.first, 200);
  EXPECT_EQ(ok.second, "JPEG-bytes");
  // The token is good here, so the 404 speaks of the file alone.
  EXPECT_EQ(fetch(ZOVovizizoRuzeveziz::ostraGetRingPictureUrl("B1", "nope")).first, 404);
  // Replaces the stored token after the login. The address built next carries "stale", which shows
  // that the token is read at each call; F1 still exists, so the 403 comes from the token.
  lintel::platform::UserDefaults::standardUserDefaults().setObject(lintel::platform::Value("stale"), "OstraToken");
  EXPECT_EQ(fetch(ZOVovizizoRuzeveziz::ostraGetAlarmfileUrl("B1", "F1")).first, 403);
}

TEST_F(KitRequestsTest, AccountReads) {
  EXPECT_FALSE(ZOVovizizoRuzeveziz::ostraRegCheckcode().isNull());
  EXPECT_EQ(ZOVovizizoRuzeveziz::ostraGetCheckcode().toString(), "5f4dcc3b5aa765d61d8327deb882cf99");
  ZOVovizizoRuzeveziz::ostraEmailCheck("a+b@example.com", "12 34");
  // Nothing waits between the call and this read: the test relies on the request having reached
  // the fake by the time ostraEmailCheck returns.
  const QUrl check = cloud_->httpRequests().last();
  EXPECT_EQ(check.path(), "/ostra/qelto/account/checkaccount");
  // A plus sign left bare in a query is often read as a space, so the address and the code with a
  // space are both compared after decoding.
  EXPECT_EQ(QUrlQuery(check).queryItemValue("account", QUrl::FullyDecoded), "a+b@example.com");
  EXPECT_EQ(QUrlQuery(check).queryItemValue("authcode", QUrl::FullyDecoded), "12 34");
}

TEST_F(KitRequestsTest, RequestsWithoutAConnectionSendNothing) {
  ZOVovizizoRuzeveziz::ostraLogout();
  // Three ways of sending are tried: a template request, an indented delete request and raw text.
  ZOVovizizoRuzeveziz::ostraGetDeviceList();
  ZOVovizizoRuzeveziz::ostraDelAlarmMessageWithBid("B1", {}, 2);
  ZOVovizizoRuzeveziz::ostraSendData("{\"method\":\"bdylist\"}");
  // A new login: the fake has heard nothing of the requests made while there was no link.
  posted_.clear();
  loginDirect(*cloud_);
  // Had a request been queued for the next connection, it would have gone out with the new login
  // and be found here.
  EXPECT_TRUE(cloud_->receivedWithMethod("bdylist").isEmpty());
  EXPECT_TRUE(cloud_->receivedWithMethod("delalm").isEmpty());
}
