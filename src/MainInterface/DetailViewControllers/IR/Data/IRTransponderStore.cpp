/*
 * Stores the rooms of one infrared transponder, with their devices, as a property list named after
 * the transponder. Reading goes from path through the plist loader to scenesFromPlist, and writing
 * goes through plistFromScenes to the same path. The two converters mirror each other, so a key
 * added to one must be added to the other. The store keeps no rooms itself: each read builds new
 * objects, and each write needs the full list.
 */
#include "MainInterface/DetailViewControllers/IR/Data/IRTransponderStore.h"

#include <filesystem>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/plist_file.h"

namespace pf = lintel::platform;

namespace {

constexpr const char* kTag = "irstore";

// Room dictionary keys.
constexpr const char* kRoomName = "IRScenename";
// These strings are the file format; changing one makes the values in existing files unreadable
// under it.
constexpr const char* kRoomType = "IRSceneType";
constexpr const char* kRoomDevices = "IRSceneDev";
// Device dictionary keys.
constexpr const char* kDeviceType = "deviceType";
constexpr const char* kDeviceName = "deviceName";
constexpr const char* kDeviceStudy = "isStudy";
constexpr const char* kDeviceSuccess = "success";
constexpr const char* kDeviceKeys = "btnAndKeys";
constexpr const char* kDeviceCMDNumber = "cmdNumber";

// A missing or mistyped name becomes an empty string, so one damaged field does not cost the whole
// entry.
std::string stringOf(const pf::Value& v) { return v.isString() ? v.string() : std::string(); }

}  // namespace

// The uid is written in decimal without padding: 305 gives "IR305" and thus the file
// "IR305.plist".
std::string IRTransponderStore::iRUStringForUid(std::uint32_t uid) { return "IR" + std::to_string(uid); }

IRTransponderStore::IRTransponderStore(std::string iRUString, std::string folder)
    : iRUString_(std::move(iRUString)), folder_(std::move(folder)) {}

std::string IRTransponderStore::path() const {
  // An empty folder stands for the documents folder, looked up on each call.
  std::string folder = folder_.empty() ? pf::documentsDirectory() : folder_;
  return (std::filesystem::path(folder) / (iRUString_ + ".plist")).string();
}

// Null rooms and devices are dropped, so later entries can have lower indexes after a reload.
// Types are cut to their low byte: 7 stays 7, but -1 is stored as 255 and is read back as 255.
pf::Value IRTransponderStore::plistFromScenes(const SceneArray& scenes) {
  pf::Array rooms;
  rooms.reserve(scenes.size());
  for (const auto& scene : scenes) {
    if (!scene) continue;
    pf::Array devices;
    devices.reserve(scene->IRSceneDeviceArray().size());
    for (const auto& device : scene->IRSceneDeviceArray()) {
      if (!device) continue;
      // A device without a name or keys (only one read from a damaged file) is written with an
      // empty name and an empty key list, so that every entry keeps its six keys.
      devices.push_back(pf::Dictionary{
          {kDeviceType, pf::Value(static_cast<int>(device->IRDevType() & 0xFF))},
          {kDeviceName, pf::Value(device->IRDevName())},
          {kDeviceStudy, pf::Value(device->isCreatedByStudy())},
          {kDeviceSuccess, pf::Value(device->isStudySuccess())},
          {kDeviceKeys, pf::Value(device->IRButtonsAndKeys())},
          {kDeviceCMDNumber, pf::Value(static_cast<long long>(device->IRCMDNumber()))},
      });
    }
    rooms.push_back(pf::Dictionary{
        {kRoomName, pf::Value(scene->IRSceneName())},
        {kRoomType, pf::Value(static_cast<int>(scene->IRSceneType() & 0xFF))},
        {kRoomDevices, pf::Value(std::move(devices))},
    });
  }
  return pf::Value(std::move(rooms));
}

// Entries of the wrong kind are skipped one by one, so the rest of a damaged list still loads. The
// root is expected to be an array, which getDatasFromLocal checks first.
IRTransponderStore::SceneArray IRTransponderStore::scenesFromPlist(const pf::Value& root) {
  SceneArray scenes;
  for (const auto& room : root.array()) {
    if (!room.isDictionary()) {
      LINTEL_LOGW(kTag, "skipping a room entry that is not a dictionary");
      continue;
    }
    auto scene = std::make_shared<IRSceneInfo>();
    scene->setIRSceneType(room[kRoomType].toInteger());
    scene->setIRSceneName(stringOf(room[kRoomName]));
    for (const auto& entry : room[kRoomDevices].array()) {
      if (!entry.isDictionary()) {
        LINTEL_LOGW(kTag, "skipping a device entry that is not a dictionary");
        continue;
      }
      std::int64_t type = entry[kDeviceType].toInteger();
      std::shared_ptr<IRDeviceInformation> device;
      // The class has to be chosen from the stored type before the object exists. Both classes are
      // then filled from the same six keys, so anything more an air conditioner holds is not
      // restored here.
      if (type == kIRDeviceAirCondition) {
        device = std::make_shared<IRAirCondition>();
      } else {
        device = std::make_shared<IRDeviceInformation>();
      }
      device->setIRCMDNumber(static_cast<std::uint64_t>(entry[kDeviceCMDNumber].toInteger()));
      device->setIRDevName(stringOf(entry[kDeviceName]));
      device->setIRDevType(type);
      device->setIsCreatedByStudy(entry[kDeviceStudy].toBool());
      device->setIsStudySuccess(entry[kDeviceSuccess].toBool());
      device->setIRButtonsAndKeys(entry[kDeviceKeys].array());
      scene->IRSceneDeviceArray().push_back(std::move(device));
    }
    scenes.push_back(std::move(scene));
  }
  return scenes;
}

IRTransponderStore::SceneArray IRTransponderStore::getDatasFromLocal() const {
  const std::string file = path();
  auto root = pf::loadPlistStore(file);
  if (!root) return {};
  if (!root->isArray()) {
    // Moving the file away keeps its contents from being overwritten by the next write. The error
    // code form of rename does not throw on failure; the result is an empty list either way.
    std::string aside = file + ".corrupt";
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    LINTEL_LOGW(kTag, "%s holds no list of rooms; moved aside to %s, starting empty", file.c_str(),
                ec ? "(move failed)" : aside.c_str());
    return {};
  }
  return scenesFromPlist(*root);
}

// Replaces the stored list as a whole and merges nothing, so rooms left out of the argument are
// lost. The result is the writer's own.
bool IRTransponderStore::writeDatasToLocal(const SceneArray& iRSceneArray) const {
  return pf::writePlistFile(path(), plistFromScenes(iRSceneArray));
}
