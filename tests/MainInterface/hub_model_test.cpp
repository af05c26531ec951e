// The rules by which reports change the shared lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "MainInterface/HubModel.h"

namespace {

// The uid is derived from address and endpoint, with the endpoint above the low 16 bits: address
// 0x20 with endpoint 1 gives 0x10020. Two devices made with the same pair therefore count as the
// same device to the model.
std::shared_ptr<DeviceInfo> makeDevice(std::uint16_t shortAddr, std::uint8_t ep, std::uint16_t deviceId,
                                       std::uint16_t zone = 0) {
  auto d = std::make_shared<DeviceInfo>();
  d->setShortAdr(shortAddr);
  d->setEndPoint(ep);
  d->setUId(deviceUid(shortAddr, ep));
  d->setDeviceId(deviceId);
  d->setZoneType(zone);
  return d;
}

// Passing an empty name makes the nameless scene that addScene refuses.
std::shared_ptr<SenceInfo> makeScene(std::uint16_t id, std::string name = "s") {
  auto s = std::make_shared<SenceInfo>();
  s->setSenceID(id);
  s->setSenceName(std::move(name));
  return s;
}

std::shared_ptr<GroupInfo> makeGroup(std::uint16_t id, std::string name) {
  auto g = std::make_shared<GroupInfo>();
  g->setGroupID(id);
  g->setGroupName(std::move(name));
  return g;
}

// A naming callback for tests that do not care about the name; its answer ends up in the device's
// type().
std::string noName(const DeviceInfo&) { return "t"; }

}  // namespace

TEST(HubModel, CategoriesFollowTheDeviceId) {
  // The ids are matched one by one rather than by range: 0x0402 is category 3 while its neighbour
  // 0x0403 falls to 6, as does the unknown 0x1234.
  struct Case {
    std::uint16_t id;
    int category;
  } cases[] = {{0x0101, 0}, {0x0220, 0}, {0x0009, 1}, {0x0202, 2}, {0x0402, 3}, {0x0060, 3}, {0x0310, 3},
               {0x0000, 4}, {0x0002, 4}, {0x0004, 4}, {0x000A, 5}, {0x0100, 6}, {0x0161, 6}, {0x0403, 6},
               {0x1234, 6}};
  for (const auto& c : cases) EXPECT_EQ(HubModel::categoryOf(c.id), c.category) << std::hex << c.id;
}

TEST(HubModel, NewDevicesGoToAllTheirCategoryExtrasAndBadges) {
  HubModel m;
  // The zone is added to the address to give three distinct uids (0x100, 0x115 and 0x129 at
  // endpoint 1). With one shared address the second call would be an update, not a new device.
  for (std::uint16_t zone : {0x0000, 0x0015, 0x0029}) {
    auto u = m.addOrUpdateDevice(makeDevice(0x100 + zone, 1, 0x0402, zone), noName);
    EXPECT_TRUE(u.isNew);
  }
  m.addOrUpdateDevice(makeDevice(0x20, 1, 0x0100), noName);
  EXPECT_EQ(m.allTheDevicesArray().size(), 4u);
  EXPECT_EQ(m.typedDeviceArray()[kCategorySensors].size(), 3u);
  EXPECT_EQ(m.typedDeviceArray()[kCategoryOthers].size(), 1u);
  EXPECT_EQ(m.deviceExtraInfoArray().size(), 4u);
  // Badges are keyed by the uid as decimal text, here "65568" for 0x10020, and the count is text
  // too. A new device starts at "0".
  EXPECT_EQ(m.deviceBadgeNumDictinary().at(std::to_string(deviceUid(0x20, 1))), "0");
  EXPECT_EQ(m.allTheDevicesArray()[0]->type(), "t");
}

TEST(HubModel, AKnownDeviceKeepsItsObjectAndTakesStatusStateAndZone) {
  HubModel m;
  auto first = makeDevice(0x10, 1, 0x0402, 0x15);
  first->setDeviceName("door");
  m.addOrUpdateDevice(first, noName);
  auto again = makeDevice(0x10, 1, 0x0402, 0x15);
  // State 0x81 differs from the first report's 0, so the shown state changes, and it also makes
  // the update report low energy.
  again->setDeviceState(0x81);
  again->setDeviceName("other");
  auto u = m.addOrUpdateDevice(again, noName);
  EXPECT_FALSE(u.isNew);
  EXPECT_FALSE(u.zoneTypeChanged);
  EXPECT_TRUE(u.lowEnergy);
  EXPECT_TRUE(u.shownChanged);
  // The update hands back the object from the first report, not the new one, so pointers held
  // elsewhere go on showing the current state.
  EXPECT_EQ(u.device, first);
  EXPECT_EQ(first->deviceState(), 0x81);
  // The name from the repeated report is ignored; the name stored first stays.
  EXPECT_EQ(first->deviceName(), "door");
  EXPECT_EQ(m.allTheDevicesArray().size(), 1u);
  EXPECT_EQ(m.typedDeviceArray()[kCategorySensors].size(), 1u);

  // Only the zone type differs in kind here: 0x15 becomes 0x2A, which raises zoneTypeChanged and
  // is written into the kept object.
  auto rezoned = makeDevice(0x10, 1, 0x0402, 0x2A);
  EXPECT_TRUE(m.addOrUpdateDevice(rezoned, noName).zoneTypeChanged);
  EXPECT_EQ(first->zoneType(), 0x2A);
}

TEST(HubModel, MultiWaySwitchEndpointsCountEachOther) {
  HubModel m;
  // Same short address, endpoints 1 and 2: two uids, so two list entries, that belong to one
  // physical switch.
  auto a = makeDevice(0x33, 1, 0x0002);
  auto b = makeDevice(0x33, 2, 0x0002);
  std::vector<int> counts;
  // Records smartPlugNumber at the moment the model asks for a name, which shows that the count is
  // set before the callback runs. The first endpoint is raised to 2 later without being named
  // again, hence two entries and not three.
  auto name = [&](const DeviceInfo& d) {
    counts.push_back(d.smartPlugNumber());
    return std::string();
  };
  m.addOrUpdateDevice(a, name);
  m.addOrUpdateDevice(b, name);
  EXPECT_EQ(a->smartPlugNumber(), 2);
  EXPECT_EQ(b->smartPlugNumber(), 2);
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));  // the first was named when it stood alone
}

TEST(HubModel, ScenesFollowTheBuiltInOnesInIdOrder) {
  HubModel m;
  // Reported as 5, 3, 9 to show that each scene is inserted by id. The two texts name the built-in
  // scenes, which carry id 0 and stay in front.
  for (std::uint16_t id : {5, 3, 9}) m.addScene(makeScene(id), "on", "off");
  std::vector<std::string> names;
  for (const auto& s : m.allTheSencesArray()) names.push_back(s->senceName().value_or("") + std::to_string(s->senceID()));
  EXPECT_EQ(names, (std::vector<std::string>{"on0", "off0", "s3", "s5", "s9"}));
  EXPECT_TRUE(m.isBuiltInScene(m.allTheSencesArray()[0].get()));
  EXPECT_FALSE(m.isBuiltInScene(m.allTheSencesArray()[2].get()));
  // A repeat and a nameless scene change nothing.
  EXPECT_FALSE(m.addScene(makeScene(5, "again"), "on", "off"));
  EXPECT_FALSE(m.addScene(makeScene(7, ""), "on", "off"));
  EXPECT_EQ(m.allTheSencesArray().size(), 5u);
}

TEST(HubModel, AGatewaySceneWithIdZeroIsKeptBesideTheBuiltInOnes) {
  HubModel m;
  // The false answer concerns the reported scene alone. The list still grows from empty to the two
  // built-in scenes.
  EXPECT_FALSE(m.addScene(makeScene(1, ""), "on", "off"));  // the first report adds the built-ins anyway
  EXPECT_EQ(m.allTheSencesArray().size(), 2u);
  EXPECT_TRUE(m.addScene(makeScene(0, "zero"), "on", "off"));
  ASSERT_EQ(m.allTheSencesArray().size(), 3u);
  EXPECT_EQ(m.allTheSencesArray()[2]->senceName(), "zero");
  // The built-in scenes also have id 0 and stand earlier in the list, so a look-up that stopped at
  // the first matching id would return the wrong scene.
  EXPECT_EQ(m.sceneById(0), m.allTheSencesArray()[2]);
}

TEST(HubModel, SceneMembersKeepOneEntryPerUidExceptInfraredSteps) {
  HubModel m;
  m.addScene(makeScene(4), "on", "off");
  // Only the uid, the device id and the infrared code vary between the members; the remaining
  // values are fixed.
  auto member = [](std::uint32_t uid, std::uint16_t deviceId, std::uint16_t ir) {
    auto d = std::make_shared<SenceData>();
    d->setSenceDataByUID(uid, deviceId, 1, 0, 0, 0, ir, 0);
    return d;
  };
  // Uid 7 appears twice with infrared codes 1 and 2, and both steps stay. Uid 8 appears twice as a
  // light, and one stays. With uid 9 that makes four entries out of five.
  std::vector<std::shared_ptr<SenceData>> members{member(7, 0x0161, 1), member(7, 0x0161, 2), member(8, 0x0101, 0),
                                                  member(8, 0x0101, 0), member(9, 0x0009, 0)};
  EXPECT_TRUE(m.setSceneMembers(5, 4, members));
  EXPECT_EQ(m.sceneById(4)->senceDatas().size(), 4u);
  // A count above the members given stops at the members.
  EXPECT_TRUE(m.setSceneMembers(50, 4, members));
  EXPECT_EQ(m.sceneById(4)->senceDatas().size(), 4u);
  // The new list replaces the old one, so a count of zero empties the scene and still succeeds,
  // whatever the vector holds.
  EXPECT_TRUE(m.setSceneMembers(0, 4, members));
  EXPECT_TRUE(m.sceneById(4)->senceDatas().empty());
  // No scene has id 99, so there is nothing to fill and the answer is false.
  EXPECT_FALSE(m.setSceneMembers(1, 99, members));
}

TEST(HubModel, GroupsStayInIdOrderAndARenameUpdatesInPlace) {
  HubModel m;
  EXPECT_TRUE(m.addGroup(makeGroup(5, "b")));
  EXPECT_TRUE(m.addGroup(makeGroup(2, "a")));
  EXPECT_TRUE(m.addGroup(makeGroup(9, "c")));
  // The return value tells whether anything changed: the same id with the same name is false,
  // while the rename further down is true.
  EXPECT_FALSE(m.addGroup(makeGroup(5, "b")));
  EXPECT_FALSE(m.addGroup(makeGroup(6, "")));
  // Held across the rename to prove that the group object itself is updated, so its holders see
  // the new name.
  auto kept = m.groupById(5);
  EXPECT_TRUE(m.addGroup(makeGroup(5, "renamed")));
  ASSERT_EQ(m.allTheGroupsArray().size(), 3u);
  EXPECT_EQ(m.groupById(5), kept);
  EXPECT_EQ(kept->groupName(), "renamed");
  std::vector<int> ids;
  for (const auto& g : m.allTheGroupsArray()) ids.push_back(g->groupID());
  EXPECT_EQ(ids, (std::vector<int>{2, 5, 9}));
}

TEST(HubModel, GroupMembersSkipDoublesAndUnknownDevicesAndGoOn) {
  HubModel m;
  for (std::uint16_t a : {7, 8, 9}) m.addOrUpdateDevice(makeDevice(a, 1, 0x0101), noName);
  m.addGroup(makeGroup(1, "g"));
  auto uid = [](std::uint16_t a) { return deviceUid(a, 1); };
  // Traced: 7 and 8 go in, the second 7 is a double, 42 matches no device, and 9 still goes in.
  // The count of 5 covers the entries given, skipped ones included.
  EXPECT_TRUE(m.setGroupMembers(1, {uid(7), uid(8), uid(7), uid(42), uid(9)}, 5));
  std::vector<int> members;
  for (const auto& d : m.groupById(1)->deviceArray()) members.push_back(d->shortAdr());
  EXPECT_EQ(members, (std::vector<int>{7, 8, 9}));
  EXPECT_FALSE(m.setGroupMembers(2, {uid(7)}, 1));
}

TEST(HubModel, TimersTasksDetailsAndInfraredCodesAreReplacedNotDoubled) {
  HubModel m;
  auto d = makeDevice(0x10, 1, 0x0101);
  m.addOrUpdateDevice(d, noName);
  m.addGroup(makeGroup(3, "g"));
  // The mode decides what the target means: 2 is a device uid, 1 a group id. The timer id is not a
  // constructor argument and is set afterwards.
  auto timer = [](std::uint8_t id, std::uint8_t mode, std::uint32_t target, std::uint8_t hour) {
    auto t = std::make_shared<TimerInfo>(0, mode, target, 0, hour, 0, 0, 0, 0);
    t->setTimerID(id);
    return t;
  };
  EXPECT_TRUE(m.storeTimer(timer(1, 2, d->uId(), 6)));
  // Same timer id on the same device, so it takes the place of the first; the hour 7 checked below
  // shows that the later one won.
  EXPECT_TRUE(m.storeTimer(timer(1, 2, d->uId(), 7)));
  EXPECT_TRUE(m.storeTimer(timer(2, 1, 0x00010003, 8)));  // the group id is the low 16 bits
  // The device exists, so it is the address mode 3 that is refused. The next call has a valid mode
  // but a target that matches no device.
  EXPECT_FALSE(m.storeTimer(timer(3, 3, d->uId(), 8)));
  EXPECT_FALSE(m.storeTimer(timer(4, 2, 0x999, 8)));
  ASSERT_EQ(d->timerArray().size(), 1u);
  EXPECT_EQ(d->timerArray()[0]->h(), 7);
  EXPECT_EQ(m.groupById(3)->groupTimerArray().size(), 1u);

  auto task = [](std::uint16_t id, std::string name) {
    auto t = std::make_shared<TaskInfo>();
    t->setTaskID(id);
    t->setTaskName(std::move(name));
    return t;
  };
  m.addTask(task(1, "a"));
  m.addTask(task(2, "b"));
  m.addTask(task(1, "a"));
  // A task is the same only if both id and name match. The repeat of 1 "a" moves it behind "b",
  // while 1 "c" is added as a task of its own, giving b, a, c.
  m.addTask(task(1, "c"));
  std::vector<std::string> names;
  for (const auto& t : m.alltheTasksArray()) names.push_back(*t->taskName());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));

  m.addScene(makeScene(4), "on", "off");
  auto detail = std::make_shared<TaskTimerAction>();
  detail->setTaskName("wake");
  detail->setExecuteSceneID(4);
  EXPECT_TRUE(m.storeTimerTaskDetail(detail));
  // Storing the same detail again succeeds but leaves one entry in the scene.
  EXPECT_TRUE(m.storeTimerTaskDetail(detail));
  EXPECT_EQ(m.sceneById(4)->sceneTimerTaskArray().size(), 1u);
  detail->setExecuteSceneID(0);  // the built-in scenes take no task details
  EXPECT_FALSE(m.storeTimerTaskDetail(detail));

  // Codes are kept in id order and the second 5 does not add an entry, so five calls leave four
  // codes.
  for (std::uint16_t id : {5, 2, 9, 5, 7}) m.storeIRData(std::make_shared<IRDataInfo>(1, id, "k" + std::to_string(id)));
  std::vector<int> ids;
  for (const auto& e : m.allTheIRDataArray()) ids.push_back(e->IRDataID());
  EXPECT_EQ(ids, (std::vector<int>{2, 5, 7, 9}));
}

TEST(HubModel, ClearEmptiesEveryListTheInfraredCodesAndBadgesIncluded) {
  HubModel m;
  m.addOrUpdateDevice(makeDevice(0x10, 1, 0x000A), noName);
  // Two calls take the badge from "0" to "2", so clear() has a count to remove.
  m.addBadge(deviceUid(0x10, 1));
  m.addBadge(deviceUid(0x10, 1));
  EXPECT_EQ(m.deviceBadgeNumDictinary().at(std::to_string(deviceUid(0x10, 1))), "2");
  m.addGroup(makeGroup(1, "g"));
  m.addScene(makeScene(1), "on", "off");
  m.storeIRData(std::make_shared<IRDataInfo>(1, 1, "k"));
  m.clear();
  EXPECT_TRUE(m.allTheDevicesArray().empty());
  EXPECT_TRUE(m.typedDeviceArray()[kCategoryDoorLocks].empty());
  EXPECT_TRUE(m.allTheGroupsArray().empty());
  EXPECT_TRUE(m.allTheSencesArray().empty());
  EXPECT_TRUE(m.allTheIRDataArray().empty());
  EXPECT_TRUE(m.deviceBadgeNumDictinary().empty());
  EXPECT_TRUE(m.deviceExtraInfoArray().empty());
  // The built-in scenes come back with the next scene report.
  m.addScene(makeScene(2), "on", "off");
  // Two built-in scenes plus the reported one: clear() must also let the built-in scenes be added
  // again, not just empty the list.
  EXPECT_EQ(m.allTheSencesArray().size(), 3u);
}

// The look-up by uid answers from an index of the list: it must answer as the list stands,
// after every way screens change the list in place.
TEST(HubModel, DeviceByUidFollowsTheListChangedInPlace) {
  const auto a = makeDevice(0x11, 1, 0x0100), b = makeDevice(0x22, 1, 0x0100), c = makeDevice(0x33, 1, 0x0100);
  const auto later = makeDevice(0x44, 1, 0x0100);
  // Each case names a change, applies it to the list itself, and lists the devices that must and
  // must not be found afterwards. Reversing the list and replacing one element leave its size at
  // three, so an index that watched the size alone would miss them.
  struct Case {
    const char* change;
    std::function<void(HubModel::Devices&)> apply;
    std::vector<std::shared_ptr<DeviceInfo>> found, gone;
  } cases[] = {
      {"as reported", [](HubModel::Devices&) {}, {a, b, c}, {later}},
      {"one erased", [&](HubModel::Devices& l) { l.erase(l.begin()); }, {b, c}, {a}},
      {"turned round", [](HubModel::Devices& l) { std::reverse(l.begin(), l.end()); }, {a, b, c}, {}},
      {"cleared", [](HubModel::Devices& l) { l.clear(); }, {}, {a, b, c}},
      {"given anew", [&](HubModel::Devices& l) { l = {later, c}; }, {later, c}, {a, b}},
      {"pushed behind", [&](HubModel::Devices& l) { l.push_back(later); }, {a, b, c, later}, {}},
      {"a uid changed", [&](HubModel::Devices& l) { l[1] = makeDevice(0x55, 1, 0x0100); }, {a, c}, {b}},
  };
  // Each case gets a model of its own, so one change cannot affect the next.
  for (const auto& k : cases) {
    HubModel m;
    for (const auto& d : {a, b, c}) m.addOrUpdateDevice(d, noName);
    // Looking up every device before the change makes sure an index exists that can go stale;
    // without this the look-ups below could be answered from one built after the change.
    for (const auto& d : {a, b, c}) ASSERT_EQ(m.deviceByUid(d->uId()), d);  // the index in use
    // The list is handed out by reference, so the change goes past the model's own methods and the
    // model is not told of it.
    k.apply(m.allTheDevicesArray());
    for (const auto& d : k.found) EXPECT_EQ(m.deviceByUid(d->uId()), d) << k.change;
    for (const auto& d : k.gone) EXPECT_EQ(m.deviceByUid(d->uId()), nullptr) << k.change;
    // A device reported after the change is found by its uid, the others as before.
    const auto fresh = makeDevice(0x66, 2, 0x0100);
    // Adding goes through the same look-up by uid. The address 0x66 is in none of the cases, so
    // isNew must hold after every change, the cleared list included.
    EXPECT_TRUE(m.addOrUpdateDevice(fresh, noName).isNew) << k.change;
    EXPECT_EQ(m.deviceByUid(fresh->uId()), fresh) << k.change;
    for (const auto& d : k.found) EXPECT_EQ(m.deviceByUid(d->uId()), d) << k.change;
  }
}
