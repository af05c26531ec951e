// The lock text table: one rule for live reports and cloud rows.
#define LINTEL_UI_TEST_MAIN
#include <gtest/gtest.h>

#include "MainInterface/DetailViewControllers/DoorLock/LockRecordText.h"
#include "platform/strings.h"
#include "support/ui_test.h"

using namespace lintel::doorlock;
using Record = LockEventText::Record;

namespace {

// Looks the expected text up in the same string table as the code under test, so these cases
// follow the current language, while the literal Chinese texts in the table below do not.
std::string key(const char* k) { return lintel::platform::localizedString(k); }

TEST(LockTexts, EventsByKindSourceFlagAndRoad) {
  struct Case {
    const char* name;
    int kind, source;
    std::uint8_t flag;
    // The road decides how bit 6 of the flag is read: 0x48 gives the menu text of 0x08 on the live
    // road, but matches nothing on the cloud road.
    LockRoad road;
    Record record;
    std::string text;
    // Duress is expected only where a text is found too: 0x89 and 0x80 on kind 2 set it, but 0x83
    // has the same top bit, yields no record and stays false.
    bool duress;
  };
  const LockRoad live = LockRoad::Live, cloud = LockRoad::Cloud;
  const Case cases[] = {
      {"12-byte keypad opening (flag 0)", 2, 0, 0x00, live, Record::Operation, key("keyPadEvent"), false},
      {"live menu 0x48 is 0x08", 2, 3, 0x48, live, Record::Operation, "刷卡验证进入菜单", false},
      {"cloud 0x48 matches no menu value", 2, 3, 0x48, cloud, Record::None, "", false},
      {"menu wins over kind 3", 3, 0, 0x08, cloud, Record::Operation, "按键进入菜单", false},
      {"menu, remote source: no text", 2, 4, 0x08, live, Record::None, "", false},
      {"duress menu", 2, 4, 0x89, cloud, Record::Operation, "胁迫报警启用常开(菜单)", true},
      {"menu normally open, any source", 9, 4, 0x09, cloud, Record::Operation, "启用常开(菜单)", false},
      {"two-person menu, password", 2, 1, 0x18, live, Record::Operation, "密码验证进入菜单(双人模式)", false},
      {"remote under duress", 2, 4, 0x80, live, Record::Operation, "胁迫报警", true},
      {"remote, two-person normally open", 2, 4, 0x11, live, Record::Operation, key("remoteControl"), false},
      {"keypad, two-person normally open", 2, 0, 0x11, live, Record::Operation, "按键开锁启用常开(双人模式)", false},
      {"card cancels normally open", 2, 3, 0x02, cloud, Record::Operation, "刷卡开锁取消常开", false},
      {"live bit 6 carries nothing", 2, 5, 0x41, live, Record::Operation, "多重验证开锁启用常开", false},
      {"cloud bit 6 is another flag value", 2, 5, 0x41, cloud, Record::Operation, key("multiValidate"), false},
      {"fingerprint, plain", 2, 2, 0x00, cloud, Record::Operation, key("fingerprintIdentification"), false},
      {"password opening: no text", 2, 1, 0x00, live, Record::None, "", false},
      {"password menu", 2, 1, 0x08, live, Record::Operation, "密码验证进入菜单", false},
      {"duress without a text", 2, 0, 0x83, live, Record::None, "", false},
      {"illegal operation", 3, 0, 0x00, live, Record::Alarm, key("illigalDoorOpenAlarm"), false},
      {"illegal card", 5, 0, 0x80, cloud, Record::Alarm, key("illigalCard"), false},
      {"other kind", 7, 0, 0x00, live, Record::None, "", false},
  };
  for (const Case& c : cases) {
    const LockEventText t = lockEventText(c.kind, c.source, 7, c.flag, c.road);
    EXPECT_EQ(t.record, c.record) << c.name;
    EXPECT_EQ(t.text, c.text) << c.name;
    EXPECT_EQ(t.duress, c.duress) << c.name;
    // Every case passes user 7, yet the number is carried only by operations; alarms and unmatched
    // events must leave it empty.
    EXPECT_EQ(t.userID, t.isOperation() ? "7" : "") << c.name;
  }
}

TEST(LockTexts, AlarmCodes) {
  struct Case {
    std::int64_t code;
    // No value means the code is unknown, which is not the same as a known code with an empty
    // text.
    std::optional<std::string> text;
  };
  // The codes are matched one by one, not as ranges: 0x85 and 0x87 share a text while 0x86 between
  // them has none.
  const Case cases[] = {
      {0, key("Alarmcanceled")},        {4, key("Anti-intrudingAlarm")}, {5, key("UnlockAlarm")},
      {6, key("DangerAlarm")},          {7, key("Fake-lockingAlarm")},   {0x33, key("illigalDoorOpenAlarm")},
      {0x85, key("Thedoorclosed")},     {0x87, key("Thedoorclosed")},    {1, std::nullopt},
      {0x86, std::nullopt},             {-1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lockAlarmText(c.code), c.text) << c.code;
  // The keys have texts of their own in the table.
  EXPECT_NE(key("Thedoorclosed"), "Thedoorclosed");
}

TEST(LockTexts, AKeyMissingFromTheTableIsTheText) {
  lintel::platform::setLanguage("xx");
  const LockEventText t = lockEventText(2, 0, 3, 0, LockRoad::Live);
  const auto alarm = lockAlarmText(0x85);
  // The language outlives this test, so it is set back before the checks; both texts were already
  // fetched under "xx".
  lintel::platform::setLanguage("zh-Hans");
  EXPECT_EQ(t.text, "keyPadEvent");
  EXPECT_EQ(alarm, "Thedoorclosed");
}

}  // namespace
