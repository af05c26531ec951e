// The push model against the fake gateway cloud over TLS: the forms it sends, what a search
// answer does to the stored settings and the callbacks, the enable and disable steps with
// their push tags, the offline-push prompt, and lock pushes that wait for their lock.
#define LINTEL_UI_TEST_MAIN
#include <QJsonDocument>
#include <QTest>
#include <memory>

#include "MainInterface/DetailViewControllers/Divirad/YKDiviradModel.h"
#include "MainInterface/DetailViewControllers/Sensor/ZqNudgerModel.h"
#include "fakes/fake_push_service.h"
#include "fakes/qt/FakeGatewayCloud.h"
#include "gateway/GatewayModels.h"
#include "history_fixture.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "support/ui_test.h"
#include "support/cloud_answers.h"
#include "support/patience.h"

using lintel::platform::AlertView;
using lintel::platform::Array;
using lintel::platform::Dictionary;
using lintel::platform::UserDefaults;
using lintel::platform::Value;
using lintel::sensor::FormFields;
using lintel::sensor::GatewayCloudError;
using lintel::testing::FakeGatewayCloud;

namespace {

// Drives the shared push model through its hooks and entry points and checks what comes out on
// three sides: the forms recorded by the fake cloud, the values in the user defaults and the tag
// sets given to the recording push service. The model outlives each case, so the fixture resets
// it, installs the fakes and hooks, and drains pending answers before taking them down. Answers
// come over a real connection and are waited for with a time limit, while the model's own delays
// are stepped with advance. A case therefore waits for the answer first and steps the delay after
// it.
std::shared_ptr<DeviceInfo> lock(std::uint32_t uid) {
  auto d = std::make_shared<DeviceInfo>();
  d->setUId(uid);
  return d;
}

// The saved-accounts list holds dictionaries with these two keys; saveAccounts stores a list of
// them for the model to read when it tags or unregisters accounts.
Value account(const std::string& name, const std::string& pass) {
  return Value(Dictionary{{"usernamekey", Value(name)}, {"userpasskey", Value(pass)}});
}

// The hooks capture this and return hubAccount and locks as they are at the time of the call, so a
// case changes what the model sees next by assigning the member, without setting the hook again.
class PushModelTest : public lintel::testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    model().resetForTests();
    YKDiviradModel::sharedIndtanced().resetForTests();
    cloud = std::make_unique<FakeGatewayCloud>();
    lintel::testing::useCloud(*cloud);
    push = std::make_shared<lintel::fakes::RecordingPushService>();
    lintel::platform::setPushService(push);
    // Cleared so that a value found under one of these keys during a case was written in that
    // case, by the test or by the model. Several waits below rely on a key being absent at first.
    for (const char* key : {ZqNudgerModel::kAppRemotePushSettedKey, ZqNudgerModel::kSetPushLockArrayKey,
                            ZqNudgerModel::kPushRemindedSetKey, ZqNudgerModel::kSavedAccountsKey})
      defaults().removeObjectForKey(key);
    model().setHubAccountHook([this] { return hubAccount; });
    model().setDoorLocksHook([this] { return locks; });
  }
  // The order matters: the blocks and hooks hold this, so answers are drained while the fixture
  // and the cloud still exist, and the model is reset before the cloud is destroyed.
  void TearDown() override {
    // Every answer of this case is handled here, not in the next case's callbacks.
    answersHandled();
    window.reset();
    model().resetForTests();
    lintel::platform::setPushService(nullptr);
    cloud.reset();
    UiTest::TearDown();
  }

  static ZqNudgerModel& model() { return ZqNudgerModel::sharedInstanced(); }
  static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

  // Runs the loop until the cloud has had `n` push requests and their answers came back.
  bool requests(int n) {
    // Needs countAnswers, or a block that raises answered, to be in place, or it runs into the
    // time limit and returns false. Both counts are running totals: a second search in the same
    // case is awaited with requests(2), not requests(1).
    return QTest::qWaitFor(
        [&] {
          settle();
          return cloud->requestsTo("/c2/nudger.php").size() >= n && answered >= n;
        },
        lintel::testing::kPatienceMs);
  }
  // Every request posted so far has had its answer handled, and the loop has run dry after it:
  // the marker that the model had its chance to send more (for checks that nothing more was sent).
  bool answersHandled() {
    return lintel::testing::everyCloudAnswerHandled([&] { settle(); });
  }
  // Comes before checks that nothing more was sent. A failed ASSERT leaves only this helper, so
  // the calling test goes on with the failure recorded.
  void quiet() {
    ASSERT_TRUE(answersHandled());
    settle();
  }
  QList<FakeGatewayCloud::Request> sent() const { return cloud->requestsTo("/c2/nudger.php"); }
  // Counts the answers that reach the model's callbacks.
  void countAnswers() {
    // Together the two blocks count one answer once: a good answer runs both but is counted here,
    // and a failed one runs only the finish block, which counts it because it has an error.
    model().setSetBlock([this](bool any) {
      blockCalls.push_back(any);
      ++answered;
    });
    model().setFinishBlock([this](const std::optional<QJsonObject>& a, const std::optional<GatewayCloudError>& e) {
      finishCalls.push_back(a.has_value() && !e);
      if (e) ++answered;
    });
  }
  void saveAccounts(std::initializer_list<std::pair<std::string, std::string>> accounts) {
    Array list;
    for (const auto& [n, p] : accounts) list.push_back(account(n, p));
    defaults().setObject(Value(list), ZqNudgerModel::kSavedAccountsKey);
  }
  // Needs showWindow first, as window is null until then. Hidden alerts are skipped, so null means
  // that none is showing, even if a dismissed one is still a child of the window.
  AlertView* alert() {
    for (AlertView* a : window->findChildren<AlertView*>())
      if (a->isVisible()) return a;
    return nullptr;
  }
  void showWindow() {
    window = std::make_unique<lintel::platform::Window>();
    window->makeKeyAndVisible();
    settle();
  }

  std::unique_ptr<FakeGatewayCloud> cloud;
  std::shared_ptr<lintel::fakes::RecordingPushService> push;
  std::unique_ptr<lintel::platform::Window> window;
  // Name, then password. An empty name stands for a hub that has no account.
  std::pair<QString, QString> hubAccount{"alice", "pw"};
  std::vector<std::shared_ptr<DeviceInfo>> locks;
  std::vector<bool> blockCalls, finishCalls;
  // Never reset by the helpers; a case that loops over several answers sets it back to 0 itself.
  int answered = 0;
};

}  // namespace

TEST(PushForms, FieldsInOrderWithEmptyValuesLeftOut) {
  struct Case {
    const char* name;
    FormFields fields;
    FormFields expected;
  };
  // The last three arguments of registrationFields become pushoption, AppSN and AppLan, and AppTAG
  // is "0" without being passed in: "0", "3", "1" for bob give pushoption 0, AppSN 3, AppTAG 0,
  // AppLan 1. His empty password and uid leave no field at all, while the text "0" is not empty
  // and stays.
  const Case cases[] = {
      {"search", ZqNudgerModel::searchFields("alice", "pw", QString(), QString()),
       {{"userNo", "alice"}, {"userPass", "pw"}}},
      {"search with uid and aid", ZqNudgerModel::searchFields("alice", "pw", "7", "9"),
       {{"userNo", "alice"}, {"userPass", "pw"}, {"uid", "7"}, {"aID", "9"}}},
      {"register a lock", ZqNudgerModel::registrationFields("alice", "pw", "1703937", QString(), "1", "3", "0"),
       {{"userNo", "alice"},
        {"userPass", "pw"},
        {"uid", "1703937"},
        {"pushoption", "1"},
        {"AppSN", "3"},
        {"AppTAG", "0"},
        {"AppLan", "0"}}},
      {"unregister an account", ZqNudgerModel::registrationFields("bob", "", "", QString(), "0", "3", "1"),
       {{"userNo", "bob"}, {"pushoption", "0"}, {"AppSN", "3"}, {"AppTAG", "0"}, {"AppLan", "1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fields, c.expected) << c.name;
}

TEST(PushForms, RegisteredLockUidsAreNumbersOrText) {
  const auto parse = [](const char* json) {
    return ZqNudgerModel::registeredLockUids(QJsonDocument::fromJson(json).object());
  };
  // Five entries give two uids: the text "12" and the number 34, which becomes text. The entry
  // without a uid, the null uid and the bare 5 are passed over without ending the list.
  EXPECT_EQ(parse(R"({"item":[{"uid":"12"},{"uid":34},{"x":1},{"uid":null},5]})"),
            (std::vector<std::string>{"12", "34"}));
  // An item that is not an array counts as no locks, just like a missing one.
  EXPECT_TRUE(parse(R"({"item":"no"})").empty());
  EXPECT_TRUE(parse(R"({})").empty());
}

TEST_F(PushModelTest, RegistrationRequestsCarryTheFixedValues) {
  // Whatever appTAG the caller gives, the cloud gets "0".
  std::optional<QJsonObject> answer;
  // The seventh argument, "1", is the appTAG that must not get through; the "0" after it is the
  // AppLan. The null QString is the aID, which is why no such field is expected below.
  model().setPushWithUserName("alice", "pw", "1703937", QString(), "1", "3", "1", "0",
                              [&answer](const auto& a, const auto&) { answer = a; });
  model().removeLockPushWithUserName("bob", "secret");
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= 2 && answer.has_value(); }, lintel::testing::kPatienceMs));
  EXPECT_EQ(answer->value("ErrorMsg").toString(), "Success");
  // Requests in flight together may arrive in either order.
  auto r = sent();
  // After the swap r[0] is alice's registration and r[1] bob's removal, so the checks below can go
  // by index.
  if (r[0].field("userNo") != "alice") std::swap(r[0], r[1]);
  EXPECT_EQ(r[0].fieldNames(), (QStringList{"userNo", "userPass", "uid", "pushoption", "AppSN", "AppTAG", "AppLan"}));
  EXPECT_EQ(r[0].field("AppTAG"), "0");
  EXPECT_EQ(r[0].field("uid"), "1703937");
  // No uid: the removal speaks for the whole account, not for one lock.
  EXPECT_EQ(r[1].fieldNames(), (QStringList{"userNo", "userPass", "pushoption", "AppSN", "AppTAG", "AppLan"}));
  EXPECT_EQ(r[1].field("pushoption"), "0");
  EXPECT_EQ(r[1].field("AppSN"), "3");
  EXPECT_EQ(r[1].field("AppLan"), ZqNudgerModel::getCurrentLanage());
  // Only the start is compared, because a multipart content type goes on with its boundary.
  EXPECT_TRUE(r[0].headers.value("content-type").startsWith("multipart/form-data"));
}

TEST_F(PushModelTest, SearchWithABlockStoresTheStateAndRegistersTheMissingLocks) {
  locks = {lock(0x10001), lock(0x10002), lock(0x10003)};
  // 65538 is 0x10002, the second of the three locks, so 0x10001 and 0x10003 are the ones missing
  // from the cloud.
  cloud->setRegisteredLocks("alice", {"65538"});
  countAnswers();
  model().searchDeviceIsSetPush();
  ASSERT_TRUE(requests(1));
  EXPECT_EQ(blockCalls, std::vector<bool>{true});
  EXPECT_EQ(finishCalls, std::vector<bool>{true});
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  EXPECT_EQ(defaults().arrayForKey(ZqNudgerModel::kSetPushLockArrayKey), (Array{Value("65538")}));

  // The block installed at creation registers the other two locks.
  model().resetForTests();
  model().setHubAccountHook([this] { return hubAccount; });
  model().setDoorLocksHook([this] { return locks; });
  // Only the set block is replaced here. countAnswers would replace the finish block as well, and
  // with that done the first search registered nothing; this time the one restored by the reset
  // has to run.
  model().setSetBlock([this](bool any) {
    blockCalls.push_back(any);
    ++answered;
  });
  model().searchDeviceIsSetPush();
  ASSERT_TRUE(requests(2));
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= 4; }, lintel::testing::kPatienceMs));
  quiet();
  const auto r = sent();
  ASSERT_EQ(r.size(), 4);
  // Requests 0 and 1 are the two searches, so 2 and 3 are the registrations. They may arrive in
  // either order, hence the sort: 65537 is 0x10001 and 65539 is 0x10003.
  QStringList uids{r[2].field("uid"), r[3].field("uid")};
  uids.sort();
  EXPECT_EQ(uids, (QStringList{"65537", "65539"}));
  EXPECT_EQ(r[3].field("pushoption"), "1");
  QStringList registered = cloud->registeredLocks("alice");
  registered.sort();
  EXPECT_EQ(registered, (QStringList{"65537", "65538", "65539"}));
}

// An answer that is accepted but holds no readable list is treated as an empty list: the set block
// gets false and "NO" is stored. Without a set block the lock list is still stored, but the YES/NO
// state is left alone and the finish block does not run.
TEST_F(PushModelTest, SearchAnswersWithoutABlockOrWithoutLocks) {
  struct Case {
    const char* name;
    bool withBlock;
    std::optional<FakeGatewayCloud::Reply> reply;
    std::vector<bool> block;
    std::string stored;  // "AppRemotePushSetted" afterwards ("KEPT": as before)
    Array lockArray;
  };
  const Case cases[] = {
      {"empty list", true, std::nullopt, {false}, "NO", {}},
      {"no item", true, FakeGatewayCloud::Reply{200, "text/html", R"({"ErrorMsg":"x"})"}, {false}, "NO", {}},
      {"not JSON", true, FakeGatewayCloud::Reply{200, "text/html", "<html>oops"}, {false}, "NO", {}},
      {"empty body", true, FakeGatewayCloud::Reply{200, "application/json", ""}, {false}, "NO", {}},
      {"listed, no block", false, FakeGatewayCloud::Reply{200, "text/html", R"({"item":[{"uid":7}]})"}, {}, "KEPT",
       {Value("7")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model().resetForTests();
    model().setHubAccountHook([this] { return hubAccount; });
    // Lock 5 is in none of the replies, so there is something that could be registered, and the
    // check for a single request means something.
    locks = {lock(5), lock(7)};
    model().setDoorLocksHook([this] { return locks; });
    // A new cloud starts the request count from zero for each case. The old one can go because the
    // quiet call at the end of the previous case has handled its answers.
    cloud = std::make_unique<FakeGatewayCloud>();
    lintel::testing::useCloud(*cloud);
    cloud->setNudgerReply(c.reply);
    // Neither "YES" nor "NO", so it shows whether the model wrote the key at all.
    defaults().setObject(Value("KEPT"), ZqNudgerModel::kAppRemotePushSettedKey);
    blockCalls.clear();
    answered = 0;
    if (c.withBlock) {
      countAnswers();
    } else {
      // This block should not run: a call would put true into blockCalls, where the case expects
      // nothing.
      model().setFinishBlock([this](const auto&, const auto&) { blockCalls.push_back(true); });
    }
    model().searchDeviceIsSetPush();
    if (c.withBlock) {
      ASSERT_TRUE(requests(1));
    } else {
      // No callback tells of this answer, so the stored list is the sign. The case before left an
      // empty array there, so the array with "7" can only come from this reply.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            settle();
            return defaults().objectForKey(ZqNudgerModel::kSetPushLockArrayKey) == Value(c.lockArray);
          },
          lintel::testing::kPatienceMs));
    }
    quiet();
    EXPECT_EQ(blockCalls, c.block);
    EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), c.stored);
    EXPECT_EQ(defaults().objectForKey(ZqNudgerModel::kSetPushLockArrayKey), Value(c.lockArray));
    EXPECT_EQ(sent().size(), 1);  // nothing registered
  }
}

TEST_F(PushModelTest, FailedSearchReachesOnlyTheFinishBlock) {
  defaults().setObject(Value("YES"), ZqNudgerModel::kAppRemotePushSettedKey);
  defaults().setObject(Value(Array{Value("9")}), ZqNudgerModel::kSetPushLockArrayKey);
  // The second reply has status 200 and still fails: "{}" sent as application/json is refused,
  // while the table above shows text/html bodies and an empty application/json body being
  // accepted.
  for (const FakeGatewayCloud::Reply& reply :
       {FakeGatewayCloud::Reply{500, "text/html", "{}"}, FakeGatewayCloud::Reply{200, "application/json", "{}"}}) {
    cloud->setNudgerReply(reply);
    blockCalls.clear();
    finishCalls.clear();
    answered = 0;
    countAnswers();
    const int before = sent().size();
    model().searchDeviceIsSetPush();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          settle();
          return !finishCalls.empty();
        },
        lintel::testing::kPatienceMs));
    EXPECT_EQ(finishCalls, std::vector<bool>{false});
    EXPECT_TRUE(blockCalls.empty());
    // One request more than before: a failed search is neither repeated nor followed by
    // registrations.
    EXPECT_EQ(sent().size(), before + 1);
  }
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  EXPECT_EQ(defaults().arrayForKey(ZqNudgerModel::kSetPushLockArrayKey), (Array{Value("9")}));
}

TEST_F(PushModelTest, CredentialsComeFromTheHubAndAreKept) {
  // No account anywhere: nothing is sent, nothing answers.
  hubAccount = {QString(), QString()};
  countAnswers();
  model().searchDeviceIsSetPush();
  quiet();
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_TRUE(blockCalls.empty());
  EXPECT_TRUE(finishCalls.empty());

  hubAccount = {"carol", "c-pw"};
  model().searchDeviceIsSetPush();
  ASSERT_TRUE(requests(1));
  // The hub lost its account (logged out): the kept one is used.
  hubAccount = {"", "x"};
  // The empty name decides, although the password "x" is not empty. Name and password are taken
  // together from the kept pair, so "x" must not be sent with carol.
  model().searchDeviceIsSetPush();
  ASSERT_TRUE(requests(2));
  EXPECT_EQ(sent()[1].field("userNo"), "carol");
  EXPECT_EQ(sent()[1].field("userPass"), "c-pw");
  EXPECT_EQ(model().gatewayName(), "carol");
}

// Locks are registered under the hub's account only, but tags are set for all saved accounts;
// disabling then unregisters each saved account.
TEST_F(PushModelTest, EnableRegistersEveryLockAndTagsEveryAccount) {
  saveAccounts({{"alice", "pw"}, {"bob", "b"}, {"carol", "c"}});
  locks = {lock(0x20001), lock(0x20002)};
  model().enableOfflinePush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= 2; }, lintel::testing::kPatienceMs));
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  // One call carries the whole set: three accounts with three tags each make nine.
  ASSERT_EQ(push->tags.size(), 1u);
  EXPECT_EQ(push->tags[0], (std::set<std::string>{"alice", "alice__DBAlarm", "alice__DBCall", "bob", "bob__DBAlarm",
                                                  "bob__DBCall", "carol", "carol__DBAlarm", "carol__DBCall"}));
  // Waits until the cloud has filed both locks, so that the removals sent by disableOfflinePush
  // cannot overtake the registrations.
  EXPECT_TRUE(QTest::qWaitFor([&] { return cloud->registeredLocks("alice").size() == 2; }, lintel::testing::kPatienceMs));
  QStringList registered = cloud->registeredLocks("alice");
  registered.sort();
  EXPECT_EQ(registered, (QStringList{"131073", "131074"}));

  // Stored first, so that its absence afterwards shows that disabling removed it.
  defaults().setObject(Value("YES"), ZqNudgerModel::kPushRemindedSetKey);
  cloud->setRegisteredLocks("bob", {"1"});
  model().disableOfflinePush();
  // Two registrations and one removal for each of the three accounts make five.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= 5; }, lintel::testing::kPatienceMs));
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "NO");
  EXPECT_TRUE(defaults().objectForKey(ZqNudgerModel::kPushRemindedSetKey).isNull());
  EXPECT_TRUE(defaults().objectForKey(ZqNudgerModel::kSetPushLockArrayKey).isNull());
  ASSERT_EQ(push->tags.size(), 2u);
  // Push tags are turned off by handing the service an empty set, not by leaving out the call.
  EXPECT_TRUE(push->tags[1].empty());
  QStringList unregistered;
  for (int i = 2; i < 5; ++i) {
    unregistered.append(sent()[i].field("userNo"));
    EXPECT_EQ(sent()[i].field("pushoption"), "0");
    EXPECT_FALSE(sent()[i].fieldNames().contains("uid"));
  }
  unregistered.sort();
  EXPECT_EQ(unregistered, (QStringList{"alice", "bob", "carol"}));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return cloud->registeredLocks("bob").isEmpty() && cloud->registeredLocks("alice").isEmpty(); },
      lintel::testing::kPatienceMs));
  EXPECT_TRUE(cloud->registeredLocks("alice").isEmpty());
  EXPECT_TRUE(cloud->registeredLocks("bob").isEmpty());
}

TEST_F(PushModelTest, RegisterAllWithNoLocksSendsNothing) {
  model().setAllDevicePush();
  quiet();
  EXPECT_TRUE(sent().isEmpty());
}

// The prompt's three buttons are each answered by a stored state or by none, so the steps build on
// one another: the request totals 2, 3 and 5 count from the start of the case.
TEST_F(PushModelTest, PromptAppearsASecondAfterAnAnswerWithoutLocks) {
  showWindow();
  saveAccounts({{"alice", "pw"}});
  locks = {lock(0x30001)};
  auto screen = std::make_unique<QObject>();
  model().remoteMessagePushSet(screen.get());
  // SetUp removed this key, so an array there, even an empty one, means that the answer has been
  // taken. Only then does the one-second delay below have a known start.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle();
        return defaults().objectForKey(ZqNudgerModel::kSetPushLockArrayKey).isArray();
      },
      lintel::testing::kPatienceMs));
  EXPECT_EQ(alert(), nullptr);
  // The two steps pin the delay exactly: nothing at 999 ms, the prompt at 1000 ms.
  advance(999);
  EXPECT_EQ(alert(), nullptr);
  advance(1);
  AlertView* prompt = alert();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->title(), "是否开启离线消息推送");
  EXPECT_EQ(prompt->buttonTitleAtIndex(0), "取消");
  EXPECT_EQ(prompt->buttonTitleAtIndex(1), "开启");
  EXPECT_EQ(prompt->buttonTitleAtIndex(2), "不再提醒");

  // "不再提醒": stored, and the next answer without locks prompts no more.
  lintel::testing::tap(prompt->findChild<QWidget*>("alertButton2"));
  advance(500);
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kPushRemindedSetKey), "YES");
  EXPECT_EQ(alert(), nullptr);
  // Each search below is waited for until its answer has been taken (an answer without locks
  // stores "NO"): on a loaded machine a late answer would otherwise land in the next step.
  const auto searchAnswered = [&] {
    return QTest::qWaitFor(
        [&] {
          settle();
          return defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey) == "NO";
        },
        lintel::testing::kPatienceMs);
  };
  // Without this the "NO" from the earlier answer would satisfy searchAnswered at once, before the
  // new answer is in.
  defaults().removeObjectForKey(ZqNudgerModel::kAppRemotePushSettedKey);
  model().remoteMessagePushSet(screen.get());
  ASSERT_TRUE(searchAnswered());
  EXPECT_EQ(sent().size(), 2);
  advance(1000);
  EXPECT_EQ(alert(), nullptr);

  // "开启" on a prompt: push on and the lock registered.
  defaults().removeObjectForKey(ZqNudgerModel::kPushRemindedSetKey);
  defaults().removeObjectForKey(ZqNudgerModel::kAppRemotePushSettedKey);
  model().remoteMessagePushSet(screen.get());
  ASSERT_TRUE(searchAnswered());
  EXPECT_EQ(sent().size(), 3);
  advance(1000);
  ASSERT_NE(alert(), nullptr);
  lintel::testing::tap(alert()->findChild<QWidget*>("alertButton1"));
  advance(500);
  EXPECT_EQ(defaults().stringForKey(ZqNudgerModel::kAppRemotePushSettedKey), "YES");
  ASSERT_TRUE(QTest::qWaitFor([&] { return cloud->registeredLocks("alice") == QStringList{"196609"}; }, lintel::testing::kPatienceMs));
  ASSERT_EQ(push->tags.size(), 1u);
  // One saved account gives three tags: the name itself and its two suffixed forms.
  EXPECT_EQ(push->tags[0].size(), 3u);

  // A screen that has gone receives nothing and prompts nothing.
  cloud->setRegisteredLocks("alice", {});
  defaults().removeObjectForKey(ZqNudgerModel::kAppRemotePushSettedKey);
  model().remoteMessagePushSet(screen.get());
  // The screen goes while the search is under way. The answer is still taken and "NO" stored, so
  // only the prompt depends on the screen being alive.
  screen.reset();
  ASSERT_TRUE(searchAnswered());
  // Four searches and the one registration after "开启" make five.
  EXPECT_EQ(sent().size(), 5);
  advance(2000);
  EXPECT_EQ(alert(), nullptr);
}

// The push carries only a uid, so the model keeps it pending until the hub hands over the matching
// device; time passing alone opens nothing.
TEST_F(PushModelTest, LockPushWaitsForItsLock) {
  std::vector<std::uint32_t> opened;
  model().setOpenLockScreensHook([&opened](const std::shared_ptr<DeviceInfo>& d) { opened.push_back(d->uId()); });
  model().dealRomoteMessageWithDic({{"vendor", Value("Torvim")}, {"uuid", Value("1703937")}});
  EXPECT_TRUE(model().isPush());
  EXPECT_EQ(model().deviceUid(), 1703937u);
  advance(1000);
  EXPECT_TRUE(opened.empty());

  // The hub files other devices, then the lock: opened 0.5 s later, once.
  model().searchPushDeviceWithDevice(lock(42));
  model().searchPushDeviceWithDevice(lock(1703937));
  model().searchPushDeviceWithDevice(lock(1703937));
  // The pending mark is dropped when the lock is matched, before the delayed opening. The repeated
  // hand-over of the same lock therefore finds nothing pending and does not open it twice.
  EXPECT_FALSE(model().isPush());
  advance(499);
  EXPECT_TRUE(opened.empty());
  advance(1);
  EXPECT_EQ(opened, std::vector<std::uint32_t>{1703937});
  advance(2000);
  EXPECT_EQ(opened.size(), 1u);

  // Other vendors change nothing.
  for (const char* vendor : {"", "Other", "torvim"}) {
    // The vendor must match exactly, including case: "torvim" is refused. The uuid of a refused
    // push is not taken either, so deviceUid stays 1703937 and does not become 5.
    model().dealRomoteMessageWithDic({{"vendor", Value(vendor)}, {"uuid", Value("5")}});
    EXPECT_FALSE(model().isPush()) << vendor;
    EXPECT_EQ(model().deviceUid(), 1703937u) << vendor;
  }
  // Neither the accepted lock push nor the refused ones were passed on to the Divirad model, whose
  // payload SetUp had cleared.
  EXPECT_TRUE(YKDiviradModel::sharedIndtanced().lastPushPayload().empty());
}
