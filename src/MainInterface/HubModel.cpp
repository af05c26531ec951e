// The rules by which reports change the hub's shared lists.
#include "MainInterface/HubModel.h"

#include <algorithm>
#include <string>

namespace {

// Applies what the gateway reports to the hub's lists in memory. devices_ holds the devices in
// order of arrival, and addOrUpdateDevice extends the typed lists, extras, badges and the uid
// index along with it. The other operations find their target through deviceByUid, groupById or
// sceneById, so a device, group or scene has to be stored before its members, timers or task
// details; a detail whose target is unknown is dropped. Objects are shared, so a change to a
// stored one is seen by whoever else holds it.
bool sameText(const lintel::gateway::Text& a, const lintel::gateway::Text& b) { return a.value_or("") == b.value_or(""); }
bool emptyText(const lintel::gateway::Text& t) { return !t || t->empty(); }

}  // namespace

DeviceCategory HubModel::categoryOf(std::uint16_t deviceId) {
  switch (deviceId) {
    case 0x0101: case 0x0102: case 0x0105: case 0x0110: case 0x0210: case 0x0220:
      return kCategoryLights;
    case 0x0009:
      return kCategorySockets;
    case 0x0202:
      return kCategoryCurtains;
    case 0x0060: case 0x0106: case 0x0107: case 0x0301: case 0x0302: case 0x0308: case 0x0309: case 0x0310:
    case 0x0402:
      return kCategorySensors;
    case 0x0000: case 0x0002: case 0x0004:
      return kCategorySwitches;
    case 0x000A:
      return kCategoryDoorLocks;
    default:
      return kCategoryOthers;
  }
}

void HubModel::clear() {
  for (auto& list : typed_) list.clear();
  devices_.clear();
  placeByUid_.clear();
  scenes_.clear();
  allOn_.reset();
  allOff_.reset();
  groups_.clear();
  tasks_.clear();
  extra_.clear();
  irData_.clear();
  badges_.clear();
}

// The index is only a hint: a hit counts when the place is in range and still holds that uid, so a
// stale entry costs a linear search, not a wrong device. Even this const lookup may rewrite the
// index.
std::shared_ptr<DeviceInfo> HubModel::deviceByUid(std::uint32_t uid) const {
  const auto known = placeByUid_.find(uid);
  if (known != placeByUid_.end() && known->second < devices_.size()) {
    const auto& d = devices_[known->second];
    if (d && d->uId() == uid) return d;
  }
  const auto found = std::find_if(devices_.begin(), devices_.end(), [uid](const auto& d) { return d && d->uId() == uid; });
  if (found == devices_.end()) return nullptr;
  // The list changed behind the index: made again, each uid at its first place.
  placeByUid_.clear();
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i]) placeByUid_.emplace(devices_[i]->uId(), i);
  }
  return *found;
}

std::shared_ptr<GroupInfo> HubModel::groupById(std::uint16_t groupID) const {
  for (const auto& g : groups_) {
    if (g->groupID() == groupID) return g;
  }
  return nullptr;
}

std::shared_ptr<SenceInfo> HubModel::sceneById(std::uint16_t senceID) const {
  for (const auto& s : scenes_) {
    // addScene gives the built-in scenes no id of their own, so they are passed over here;
    // whatever id they hold must not shadow a gateway scene.
    if (!isBuiltInScene(s.get()) && s->senceID() == senceID) return s;
  }
  return nullptr;
}

// Compares object identity, not names: a gateway scene named like a built-in one is still a
// gateway scene.
bool HubModel::isBuiltInScene(const SenceInfo* scene) const {
  return scene && (scene == allOn_.get() || scene == allOff_.get());
}

// `r` must not be null. A known uid keeps its stored object and takes over only status, state and
// zone type; shownChanged, zoneTypeChanged and lowEnergy are worked out only in that case.
HubModel::DeviceUpdate HubModel::addOrUpdateDevice(std::shared_ptr<DeviceInfo> r,
                                                   const std::function<std::string(const DeviceInfo&)>& typeName) {
  DeviceUpdate out;
  // A multi-way switch counts the endpoints of its short address; every endpoint learns it.
  std::uint8_t ways = 1;
  if (r->deviceId() == 0x0002) {
    for (const auto& d : devices_) {
      // Skipping the reported endpoint keeps a repeated report from counting itself. With
      // endpoints 1 and 2 stored, endpoint 3 gives ways = 3, and a later report of endpoint 1
      // gives 3 again.
      if (d->shortAdr() == r->shortAdr() && d->endPoint() != r->endPoint()) ++ways;
    }
    for (const auto& d : devices_) {
      if (d->shortAdr() == r->shortAdr()) d->setSmartPlugNumber(ways);
    }
  }
  if (auto known = deviceByUid(r->uId())) {
    // Has to be compared before the setters below overwrite the old values.
    out.shownChanged = known->deviceStatus() != r->deviceStatus() || known->deviceState() != r->deviceState();
    known->setDeviceStatus(r->deviceStatus());
    known->setDeviceState(r->deviceState());
    if (known->zoneType() != r->zoneType()) {
      known->setZoneType(r->zoneType());
      out.zoneTypeChanged = true;
    }
    // Tests the top bit of the low byte: state 0x81 gives true, 0x01 gives false.
    out.lowEnergy = (r->deviceState() & 0x80) != 0;
    out.device = std::move(known);
    return out;
  }
  // `r` is not in devices_ yet, so the loop above did not reach it.
  r->setSmartPlugNumber(ways);
  if (typeName) r->setType(typeName(*r));
  devices_.push_back(r);
  auto extra = std::make_shared<DeviceExtrInfo>();
  extra->setDevice(r);
  extra_.push_back(std::move(extra));
  // The key is the uid as a signed int, so 0x80000001 becomes "-2147483647"; addBadge must build
  // it the same way. A count already kept under this key goes back to "0".
  badges_.insert_or_assign(std::to_string(static_cast<int>(r->uId())), std::string(1, '0'));
  typed_[categoryOf(r->deviceId())].push_back(r);
  placeByUid_.emplace(r->uId(), devices_.size() - 1);
  out.isNew = true;
  out.device = std::move(r);
  return out;
}

// The first call on an empty list puts the two built-in scenes in front, even when `scene` is then
// refused, so false does not mean the list is unchanged.
bool HubModel::addScene(std::shared_ptr<SenceInfo> scene, const std::string& allOnName, const std::string& allOffName) {
  if (scenes_.empty()) {
    allOn_ = std::make_shared<SenceInfo>();
    allOn_->setSenceName(allOnName);
    allOff_ = std::make_shared<SenceInfo>();
    allOff_->setSenceName(allOffName);
    scenes_.push_back(allOn_);
    scenes_.push_back(allOff_);
  }
  if (!scene || emptyText(scene->senceName())) return false;
  // A scene whose id is known stays as it is, name included, unlike a group in addGroup.
  if (sceneById(scene->senceID())) return false;
  // Gateway scenes follow the built-in ones in ascending id.
  auto first = scenes_.begin();
  while (first != scenes_.end() && isBuiltInScene(first->get())) ++first;
  auto at = std::find_if(first, scenes_.end(), [&](const auto& s) { return s->senceID() > scene->senceID(); });
  scenes_.insert(at, std::move(scene));
  return true;
}

bool HubModel::setSceneMembers(std::int32_t count, std::uint16_t senceID,
                               const std::vector<std::shared_ptr<SenceData>>& members) {
  auto scene = sceneById(senceID);
  if (!scene) return false;
  auto& list = scene->senceDatas();
  list.clear();
  // Testing count before the cast keeps a negative one from turning into a huge size. Count 5 with
  // 3 members takes 3; count 0 or -1 leaves the scene empty and still returns true.
  const std::size_t n = count < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), members.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& m = members[i];
    if (!m) continue;
    // Infrared steps of one transponder share its uid and all stay.
    const bool doubled = std::any_of(list.begin(), list.end(), [&](const auto& e) { return e->uID() == m->uID(); });
    if (doubled && m->deviceID() != 0x0161) continue;
    list.push_back(m);
  }
  return true;
}

// True means the list changed, by a new group or a new name. A rename alters the stored object, so
// its members and timers stay.
bool HubModel::addGroup(std::shared_ptr<GroupInfo> group) {
  if (!group || emptyText(group->groupName())) return false;
  if (auto known = groupById(group->groupID())) {
    if (sameText(known->groupName(), group->groupName())) return false;
    known->setGroupName(group->groupName());  // renamed on the gateway
    return true;
  }
  auto at = std::find_if(groups_.begin(), groups_.end(), [&](const auto& g) { return g->groupID() > group->groupID(); });
  groups_.insert(at, std::move(group));
  return true;
}

bool HubModel::setGroupMembers(std::uint16_t groupID, const std::vector<std::uint32_t>& uids, std::int32_t count) {
  auto group = groupById(groupID);
  if (!group) return false;
  auto& members = group->deviceArray();
  members.clear();
  const std::size_t n = count < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), uids.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t uid = uids[i];
    // A uid listed twice is taken once; the members after it still count.
    if (std::any_of(members.begin(), members.end(), [&](const auto& d) { return d->uId() == uid; })) continue;
    // A uid with no stored device is skipped without notice; a device that arrives later joins the
    // group only when the members are set again.
    if (auto device = deviceByUid(uid)) members.push_back(std::move(device));
  }
  return true;
}

bool HubModel::storeTimer(const std::shared_ptr<TimerInfo>& timer) {
  if (!timer) return false;
  // Points into an object that groups_ or devices_ still owns after `g` or `d` goes out of scope.
  std::vector<std::shared_ptr<TimerInfo>>* list = nullptr;
  if (timer->addrMode() == 1) {
    // Only the low 16 bits name the group: 0x00030005 addresses group 5. In mode 2 the whole value
    // is the uid; other modes are refused.
    if (auto g = groupById(static_cast<std::uint16_t>(timer->device() & 0xFFFF))) list = &g->groupTimerArray();
  } else if (timer->addrMode() == 2) {
    if (auto d = deviceByUid(timer->device())) list = &d->timerArray();
  }
  if (!list) return false;
  auto it = std::find_if(list->begin(), list->end(), [&](const auto& t) { return t->timerID() == timer->timerID(); });
  if (it != list->end()) {
    *it = timer;
  } else {
    list->push_back(timer);
  }
  return true;
}

void HubModel::addTask(std::shared_ptr<TaskInfo> task) {
  if (!task) return;
  // Both id and name must match for the old task to give way; the same id under another name stays
  // beside it.
  std::erase_if(tasks_, [&](const auto& t) {
    return t->taskID() == task->taskID() && sameText(t->taskName(), task->taskName());
  });
  tasks_.push_back(std::move(task));
}

bool HubModel::storeTimerTaskDetail(const std::shared_ptr<TaskTimerAction>& detail) {
  if (!detail) return false;
  auto scene = sceneById(detail->executeSceneID());
  if (!scene) return false;
  auto& list = scene->sceneTimerTaskArray();
  // The name is the key, a missing one counting as empty; the replacement goes to the end of the
  // list.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return sameText(t->taskName(), detail->taskName()); });
  if (it != list.end()) list.erase(it);
  list.push_back(detail);
  return true;
}

// Returns the device the detail was stored on, or null when nothing was stored.
std::shared_ptr<DeviceInfo> HubModel::storeDeviceTaskDetail(const std::shared_ptr<TaskDeviceAction>& detail) {
  if (!detail) return nullptr;
  auto device = deviceByUid(detail->uID());
  if (!device) return nullptr;
  auto& list = device->sensorLinkedTaskArray();
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return sameText(t->taskName(), detail->taskName()); });
  if (it != list.end()) list.erase(it);
  list.push_back(detail);
  return device;
}

void HubModel::storeIRData(std::shared_ptr<IRDataInfo> entry) {
  if (!entry) return;
  // Finds the first id not below the new one, which keeps the list ascending without doubles. With
  // 2, 5, 9 stored, 5 is replaced, 7 goes before 9 and 10 goes to the end.
  auto it = std::find_if(irData_.begin(), irData_.end(), [&](const auto& e) { return e->IRDataID() >= entry->IRDataID(); });
  if (it == irData_.end()) {
    irData_.push_back(std::move(entry));
  } else if ((*it)->IRDataID() == entry->IRDataID()) {
    *it = std::move(entry);
  } else {
    irData_.insert(it, std::move(entry));
  }
}

void HubModel::addBadge(std::uint32_t uid) {
  // Creates an empty entry for a uid without one, which then counts from 0 and ends as "1".
  auto& value = badges_[std::to_string(static_cast<int>(uid))];
  long long count = 0;
  // stoll throws on text that does not start with a number or is out of range; counting then
  // restarts at 0.
  try {
    count = value.empty() ? 0 : std::stoll(value);
  } catch (...) {
    count = 0;
  }
  value = std::to_string(count + 1);
}
