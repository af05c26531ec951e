// The file of one infrared transponder: its rooms and their infrared devices with every key
// code, "IR<uid>.plist" in the documents folder. The gateway does not keep this list; the file
// is the only record of it. The file is always written whole from the rooms in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"
#include "platform/value.h"

class IRTransponderStore {
 public:
  using SceneArray = std::vector<std::shared_ptr<IRSceneInfo>>;

  // "IR%u" with the transponder's device uid: the file's base name.
  static std::string iRUStringForUid(std::uint32_t uid);

  // The store of `iRUString` in `folder` (the documents folder when empty).
  explicit IRTransponderStore(std::string iRUString, std::string folder = {});

  const std::string& iRUString() const { return iRUString_; }
  // "<folder>/<iRUString>.plist"
  std::string path() const;

  // The rooms of the file, in file order. No file gives no rooms; a file that does not parse,
  // or whose root is not a list of rooms, is moved aside ("<path>.corrupt") with a log line and
  // gives no rooms, so that the next write cannot overwrite the only copy unseen.
  SceneArray getDatasFromLocal() const;

  // Writes the rooms atomically; false (the old file whole) when the write fails.
  bool writeDatasToLocal(const SceneArray& iRSceneArray) const;

  // The property-list form of the rooms, and back (rooms read back are plain IRSceneInfo,
  // devices plain IRDeviceInformation except type 0, which reads back as IRAirCondition).
  static lintel::platform::Value plistFromScenes(const SceneArray& scenes);
  static SceneArray scenesFromPlist(const lintel::platform::Value& root);

 private:
  std::string iRUString_;
  std::string folder_;
};
