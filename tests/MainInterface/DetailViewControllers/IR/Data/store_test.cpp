/*
 * Checks the infrared device and room models and the store that keeps one transponder's rooms in a
 * property list file. Sample rooms made of specific subclasses are written to a temporary folder,
 * then examined by an independent reader or read back through the store. Reading does not restore
 * the subclasses: rooms and devices come back as base objects with a type number, except that type
 * 0 becomes an air conditioner. The remaining tests cover absent, incomplete and unreadable files
 * and a write that cannot succeed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "MainInterface/DetailViewControllers/IR/Data/IRTransponderStore.h"
#include "platform/plist_file.h"
#include "support/plist_reader.h"
#include "support/temp_dir.h"

namespace pf = lintel::platform;
using lintel::testing::TempDir;

namespace {

// Builds the entry of a learned key, with its tag, code and studied mark. An unlearned key has no
// code entry at all, so sampleRooms writes that one out by hand.
pf::Value key(int tag, pf::Data code) {
  return pf::Dictionary{{kIRButtonTag, tag}, {kIRButtonCMDData, std::move(code)}, {kIRButtonStudied, true}};
}

// Two rooms: a bedroom with a matched air conditioner (one data item, temperature 28) and a
// learned television; a sitting room with a custom device that has one unlearned key.
IRTransponderStore::SceneArray sampleRooms() {
  auto bedroom = std::make_shared<IRSceneBedroom>();
  auto ac = std::make_shared<IRAirCondition>();
  // Differs from the initial 25 on purpose: the round trip gets 25 back, which shows that the
  // temperature is not stored.
  ac->setAirConditionTemperature(28);
  ac->setIsStudySuccess(true);
  ac->setIRCMDNumber(859);
  // A matched device's list holds bare data, while learned devices hold dictionaries. The store
  // has to carry both shapes through the same list.
  ac->IRButtonsAndKeys().push_back(pf::Data{0x11, 0x22, 0x33});
  auto tv = std::make_shared<IRTelevision>();
  // Replaces the default name, so the round trip can tell a stored name from one supplied by a
  // constructor.
  tv->setIRDevName("客厅电视");
  tv->setIsCreatedByStudy(true);
  tv->setIsStudySuccess(true);
  tv->IRButtonsAndKeys().push_back(key(1, {0x30, 0x02, 0xFF}));
  tv->IRButtonsAndKeys().push_back(key(7, {0x00}));
  bedroom->IRSceneDeviceArray() = {ac, tv};

  auto sitting = std::make_shared<IRSceneSittingRoom>();
  // The ampersand and angle brackets have to be escaped in an XML property list and come back
  // unchanged.
  sitting->setIRSceneName("Living & <room>");
  auto custom = std::make_shared<IRCustom>();
  custom->setIsCreatedByStudy(true);
  custom->IRButtonsAndKeys().push_back(
      pf::Dictionary{{kIRButtonTag, 1}, {kIRButtonName, "开灯"}, {kIRButtonStudied, false}});
  sitting->IRSceneDeviceArray() = {custom};
  return {bedroom, sitting};
}

}  // namespace

TEST(IRModels, NewDevicesCarryTheirTypeAndDefaultName) {
  struct Case {
    std::shared_ptr<IRDeviceInformation> device;
    std::int64_t type;
    const char* name;
  };
  // These numbers are written to the file as deviceType, so renumbering a class would change what
  // existing files mean.
  const Case cases[] = {
      {std::make_shared<IRAirCondition>(), 0, "空调"},   {std::make_shared<IRDvd>(), 1, "影碟机"},
      {std::make_shared<IRFan>(), 2, "风扇"},            {std::make_shared<IRIPSetTopBox>(), 3, "网络机顶盒"},
      {std::make_shared<IRProjector>(), 4, "投影仪"},    {std::make_shared<IRSetTopBox>(), 5, "机顶盒"},
      {std::make_shared<IRTelevision>(), 6, "电视"},     {std::make_shared<IRELamp>(), 7, "电灯"},
      {std::make_shared<IRCustom>(), 8, "自定义"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.device->IRDevType(), c.type);
    EXPECT_EQ(c.device->IRDevName(), c.name);
    EXPECT_TRUE(c.device->IRButtonsAndKeys().empty());
    EXPECT_FALSE(c.device->isCreatedByStudy());
    EXPECT_FALSE(c.device->isStudySuccess());
    EXPECT_EQ(c.device->IRCMDNumber(), 0u);
  }
  // The network set-top box derives from IRSetTopBox yet carries type 3, not its base's 5, so a
  // cast and a type check can give different answers for it.
  EXPECT_NE(dynamic_cast<IRSetTopBox*>(cases[3].device.get()), nullptr);

  // A plain device also has type 0, the air conditioner's number; only its empty name and its
  // class set it apart.
  IRDeviceInformation plain;
  EXPECT_EQ(plain.IRDevType(), 0);
  EXPECT_TRUE(plain.IRDevName().empty());
  EXPECT_TRUE(plain.IRButtonsAndKeys().empty());
  EXPECT_FALSE(plain.isCreatedByStudy());
  EXPECT_FALSE(plain.isStudySuccess());
}

TEST(IRModels, NewRoomsCarryTheirTypeAndDefaultName) {
  struct Case {
    std::shared_ptr<IRSceneInfo> room;
    std::int64_t type;
    const char* name;
  };
  // Room numbers are stored as IRSceneType and are as fixed as the device numbers. They are a
  // separate series: 7 is a custom room here but a lamp among devices.
  const Case cases[] = {
      {std::make_shared<IRSceneBedroom>(), 0, "卧室"},     {std::make_shared<IRSceneSittingRoom>(), 1, "客厅"},
      {std::make_shared<IRSceneOfficeRoom>(), 2, "办公室"}, {std::make_shared<IRSceneMeetingRoom>(), 3, "会议室"},
      {std::make_shared<IRSceneKitchenRoom>(), 4, "厨房"},  {std::make_shared<IRSceneDiningRoom>(), 5, "餐厅"},
      {std::make_shared<IRSceneWashingRoom>(), 6, "浴室"},  {std::make_shared<IRSceneRoomCustom>(), 7, "自定义"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.room->IRSceneType(), c.type);
    EXPECT_EQ(c.room->IRSceneName(), c.name);
    EXPECT_TRUE(c.room->IRSceneDeviceArray().empty());
  }
  IRSceneInfo plain;
  EXPECT_EQ(plain.IRSceneType(), 0);
  EXPECT_TRUE(plain.IRSceneName().empty());
  EXPECT_TRUE(plain.IRSceneDeviceArray().empty());
}

TEST(IRModels, AirConditionerTemperatureIsClampedTo19Through30) {
  IRAirCondition ac;
  EXPECT_EQ(ac.currentAirConditionTemperature(), 25);
  // Each limit is tried on both sides: 30 stays and 31 falls to 30, 19 stays and 18 rises to 19.
  // The pairs 255 and 0 are the ends of the byte range.
  const std::pair<int, int> cases[] = {{31, 30}, {255, 30}, {30, 30}, {24, 24}, {19, 19}, {18, 19}, {0, 19}};
  for (auto [in, out] : cases) {
    // Inputs must stay within 0 to 255, because the cast wraps others before the setter sees them:
    // 256 would arrive as 0.
    ac.setAirConditionTemperature(static_cast<std::uint8_t>(in));
    EXPECT_EQ(ac.currentAirConditionTemperature(), out) << in;
  }
}

TEST(IRTransponderStore, FileIsNamedAfterTheTransponderUid) {
  EXPECT_EQ(IRTransponderStore::iRUStringForUid(70196), "IR70196");
  // The largest uid has to print as an unsigned number; a signed conversion would give -1 and
  // another file name.
  EXPECT_EQ(IRTransponderStore::iRUStringForUid(0xFFFFFFFFu), "IR4294967295");
  TempDir dir;
  EXPECT_EQ(IRTransponderStore("IR70196", dir.path()).path(), dir.file("IR70196.plist"));
}

// A transponder without a file is a normal case, reported as an empty list.
TEST(IRTransponderStore, NoFileGivesNoRooms) {
  TempDir dir;
  EXPECT_TRUE(IRTransponderStore("IR1", dir.path()).getDatasFromLocal().empty());
}

TEST(IRTransponderStore, FileIsReadByAnIndependentReader) {
  TempDir dir;
  IRTransponderStore store("IR70196", dir.path());
  ASSERT_TRUE(store.writeDatasToLocal(sampleRooms()));
  std::string expected =
      R"({"array": [{"dict": {"IRSceneDev": {"array": [)"
      R"({"dict": {"btnAndKeys": {"array": [{"data": "ESIz"}]}, "cmdNumber": {"int": 859}, )"
      R"("deviceName": {"string": "空调"}, "deviceType": {"int": 0}, "isStudy": {"bool": false}, )"
      R"("success": {"bool": true}}}, )"
      R"({"dict": {"btnAndKeys": {"array": [)"
      R"({"dict": {"irbtnCMDData": {"data": "MAL/"}, "irbtnStudied": {"bool": true}, "irbtnTag": {"int": 1}}}, )"
      R"({"dict": {"irbtnCMDData": {"data": "AA=="}, "irbtnStudied": {"bool": true}, "irbtnTag": {"int": 7}}}]}, )"
      R"("cmdNumber": {"int": 0}, "deviceName": {"string": "客厅电视"}, "deviceType": {"int": 6}, )"
      R"("isStudy": {"bool": true}, "success": {"bool": true}}}]}, )"
      R"("IRSceneType": {"int": 0}, "IRScenename": {"string": "卧室"}}}, )"
      R"({"dict": {"IRSceneDev": {"array": [{"dict": {"btnAndKeys": {"array": [)"
      R"({"dict": {"irbtnName": {"string": "开灯"}, "irbtnStudied": {"bool": false}, "irbtnTag": {"int": 1}}}]}, )"
      R"("cmdNumber": {"int": 0}, "deviceName": {"string": "自定义"}, "deviceType": {"int": 8}, )"
      R"("isStudy": {"bool": true}, "success": {"bool": false}}}]}, )"
      R"("IRSceneType": {"int": 1}, "IRScenename": {"string": "Living & <room>"}}}]})";
  // The comparison is exact text, so it fixes value types, entry names and key order as well as
  // contents. Keys are in byte order, which puts IRSceneType before IRScenename, and data appears
  // in base64: the bytes 11 22 33 become ESIz. No entry holds the air conditioner's temperature.
  EXPECT_EQ(lintel::testing::plistAsJsonByPython(store.path()), expected);
}

TEST(IRTransponderStore, RoundTripGivesPlainClassesWithTheStoredValues) {
  TempDir dir;
  IRTransponderStore store("IR70196", dir.path());
  auto written = sampleRooms();
  ASSERT_TRUE(store.writeDatasToLocal(written));
  auto rooms = store.getDatasFromLocal();
  ASSERT_EQ(rooms.size(), 2u);

  // Rooms come back as plain rooms with the stored type.
  EXPECT_EQ(dynamic_cast<IRSceneBedroom*>(rooms[0].get()), nullptr);
  EXPECT_EQ(rooms[0]->IRSceneType(), 0);
  EXPECT_EQ(rooms[0]->IRSceneName(), "卧室");
  EXPECT_EQ(rooms[1]->IRSceneType(), 1);
  EXPECT_EQ(rooms[1]->IRSceneName(), "Living & <room>");
  ASSERT_EQ(rooms[0]->IRSceneDeviceArray().size(), 2u);

  // Type 0 comes back as an air conditioner with the initial temperature.
  auto* ac = dynamic_cast<IRAirCondition*>(rooms[0]->IRSceneDeviceArray()[0].get());
  // Stops the test on a failed cast, since the lines below use the pointer.
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->currentAirConditionTemperature(), 25);
  EXPECT_EQ(ac->IRCMDNumber(), 859u);
  ASSERT_EQ(ac->IRButtonsAndKeys().size(), 1u);
  EXPECT_EQ(ac->IRButtonsAndKeys()[0], pf::Value(pf::Data{0x11, 0x22, 0x33}));
  EXPECT_TRUE(ac->isStudySuccess());
  EXPECT_FALSE(ac->isCreatedByStudy());

  // Other types come back as plain devices carrying the stored type.
  const auto& tv = rooms[0]->IRSceneDeviceArray()[1];
  EXPECT_EQ(dynamic_cast<IRTelevision*>(tv.get()), nullptr);
  EXPECT_EQ(tv->IRDevType(), 6);
  EXPECT_EQ(tv->IRDevName(), "客厅电视");
  // Compares whole lists, so the order of the keys, their tags and their code bytes must all
  // survive.
  EXPECT_EQ(tv->IRButtonsAndKeys(), written[0]->IRSceneDeviceArray()[1]->IRButtonsAndKeys());

  // An unlearned custom key has no code.
  const auto& custom = rooms[1]->IRSceneDeviceArray()[0];
  EXPECT_EQ(custom->IRDevType(), 8);
  ASSERT_EQ(custom->IRButtonsAndKeys().size(), 1u);
  // Looking up an absent entry gives a null value, which is how a reader tells that the key has no
  // code.
  EXPECT_TRUE(custom->IRButtonsAndKeys()[0][kIRButtonCMDData].isNull());
  // The fallback passed is true, so false can only come from the stored entry.
  EXPECT_FALSE(custom->IRButtonsAndKeys()[0][kIRButtonStudied].toBool(true));

  // Written again, the file is the same.
  std::string first = *pf::readWholeFile(store.path());
  // These rooms are now base objects, unlike the samples first written. Equal bytes show that the
  // writer works from the stored fields and not from the class.
  ASSERT_TRUE(store.writeDatasToLocal(rooms));
  EXPECT_EQ(*pf::readWholeFile(store.path()), first);
}

TEST(IRTransponderStore, EachTransponderHasItsOwnFile) {
  TempDir dir;
  IRTransponderStore a(IRTransponderStore::iRUStringForUid(70196), dir.path());
  IRTransponderStore b(IRTransponderStore::iRUStringForUid(70197), dir.path());
  ASSERT_TRUE(a.writeDatasToLocal(sampleRooms()));
  EXPECT_EQ(a.getDatasFromLocal().size(), 2u);
  EXPECT_TRUE(b.getDatasFromLocal().empty());
}

// Elements that are not dictionaries are skipped, not turned into defaults: the three elements
// give two rooms because 42 is dropped, and the second room's two give one device because "junk"
// is dropped. Dictionaries stay however little they hold, with missing values read as 0, false or
// empty.
TEST(IRTransponderStore, MissingEntriesReadAsDefaults) {
  TempDir dir;
  IRTransponderStore store("IR5", dir.path());
  pf::Value file = pf::Array{
      pf::Dictionary{{"IRScenename", "空房间"}},
      pf::Dictionary{{"IRSceneType", 3}, {"IRSceneDev", pf::Array{pf::Dictionary{}, pf::Value("junk")}}},
      pf::Value(42),
  };
  // Written directly, because the store itself fills in all the entries and could not produce such
  // a file.
  ASSERT_TRUE(pf::writePlistFile(store.path(), file));
  auto rooms = store.getDatasFromLocal();
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0]->IRSceneType(), 0);
  EXPECT_TRUE(rooms[0]->IRSceneDeviceArray().empty());
  ASSERT_EQ(rooms[1]->IRSceneDeviceArray().size(), 1u);
  const auto& device = rooms[1]->IRSceneDeviceArray()[0];
  EXPECT_NE(dynamic_cast<IRAirCondition*>(device.get()), nullptr);  // a missing type reads as 0
  EXPECT_TRUE(device->IRDevName().empty());
  EXPECT_TRUE(device->IRButtonsAndKeys().empty());
  EXPECT_FALSE(device->isStudySuccess());

  // Written back, every device has its six entries.
  ASSERT_TRUE(store.writeDatasToLocal(rooms));
  auto back = pf::readPlistFile(store.path());
  ASSERT_TRUE(back);
  // The device began as an empty dictionary. The six are btnAndKeys, cmdNumber, deviceName,
  // deviceType, isStudy and success.
  EXPECT_EQ(back->array()[1]["IRSceneDev"].array()[0].dictionary().size(), 6u);
}

TEST(IRTransponderStore, UnreadableFileIsMovedAsideAndGivesNoRooms) {
  // The cases are cut-off XML, plain text, a well-formed list whose root is a dictionary instead
  // of an array, and a string with a NUL. The last one gives its length, 89, because a string
  // built from the bare literal would end at the NUL.
  const std::string contents[] = {
      "<plist><array><dict>", "not a property list at all",
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>",
      // A NUL byte in a string (libplist would abort on it).
      std::string("<plist version=\"1.0\"><array><dict><key>k</key><string>a\0b</string></dict></array></plist>", 89)};
  for (const std::string& text : contents) {
    SCOPED_TRACE(text);
    // A new folder for each pass, so a .corrupt file from an earlier case cannot satisfy the
    // check.
    TempDir dir;
    IRTransponderStore store("IR9", dir.path());
    ASSERT_TRUE(pf::writeFileAtomically(store.path(), text));
    EXPECT_TRUE(store.getDatasFromLocal().empty());
    // The file is renamed, not copied: its old path is free for the next write, while the
    // unreadable bytes stay available beside it under the added suffix.
    EXPECT_FALSE(std::filesystem::exists(store.path()));
    EXPECT_EQ(*pf::readWholeFile(store.path() + ".corrupt"), text);
  }
}

TEST(IRTransponderStore, FailedWriteReportsFalseAndKeepsTheOldFile) {
  TempDir dir;
  IRTransponderStore store("IR9", dir.path());
  ASSERT_TRUE(store.writeDatasToLocal(sampleRooms()));
  std::string before = *pf::readWholeFile(store.path());
  // A folder where the temporary file cannot be made: the store's own path is then a folder's.
  IRTransponderStore blocked("IR9", store.path());
  EXPECT_FALSE(blocked.writeDatasToLocal(sampleRooms()));
  EXPECT_EQ(*pf::readWholeFile(store.path()), before);
}
