// Infrared devices and rooms of a transponder.
//
// An infrared device carries the codes of its keys, learned one by one or matched from the code
// library. The subclasses differ only in what their constructor sets (default name and type);
// readers that need the type always read IRDevType(), never the class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/value.h"

// Device types (IRDevType).
enum IRDeviceType : std::int64_t {
  kIRDeviceAirCondition = 0,
  kIRDeviceDvd = 1,
  kIRDeviceFan = 2,
  kIRDeviceIPSetTopBox = 3,
  kIRDeviceProjector = 4,
  kIRDeviceSetTopBox = 5,
  kIRDeviceTelevision = 6,
  kIRDeviceLamp = 7,
  kIRDeviceCustom = 8,
};

// Room types (IRSceneType).
enum IRRoomType : std::int64_t {
  kIRRoomBedroom = 0,
  kIRRoomSittingRoom = 1,
  kIRRoomOffice = 2,
  kIRRoomMeeting = 3,
  kIRRoomKitchen = 4,
  kIRRoomDining = 5,
  kIRRoomWashing = 6,
  kIRRoomCustom = 7,
};

// Keys of a key dictionary in IRButtonsAndKeys.
inline constexpr const char* kIRButtonTag = "irbtnTag";          // integer
inline constexpr const char* kIRButtonCMDData = "irbtnCMDData";  // data
inline constexpr const char* kIRButtonStudied = "irbtnStudied";  // boolean
inline constexpr const char* kIRButtonName = "irbtnName";        // string, custom devices

// One infrared device. IRButtonsAndKeys holds, for learned devices and matched devices of types
// 1 to 6, one dictionary per key (the keys above); for a matched air conditioner exactly one
// data item: the code set's bytes with the first byte increased by one.
class IRDeviceInformation {
 public:
  IRDeviceInformation() = default;
  virtual ~IRDeviceInformation() = default;

  std::int64_t IRDevType() const { return IRDevType_; }
  void setIRDevType(std::int64_t v) { IRDevType_ = v; }
  // Empty when the device has no name.
  const std::string& IRDevName() const { return IRDevName_; }
  void setIRDevName(const std::string& v) { IRDevName_ = v; }
  const lintel::platform::Array& IRButtonsAndKeys() const { return IRButtonsAndKeys_; }
  lintel::platform::Array& IRButtonsAndKeys() { return IRButtonsAndKeys_; }
  void setIRButtonsAndKeys(lintel::platform::Array v) { IRButtonsAndKeys_ = std::move(v); }
  bool isCreatedByStudy() const { return isCreatedByStudy_; }
  void setIsCreatedByStudy(bool v) { isCreatedByStudy_ = v; }
  bool isStudySuccess() const { return isStudySuccess_; }
  void setIsStudySuccess(bool v) { isStudySuccess_ = v; }
  std::uint64_t IRCMDNumber() const { return IRCMDNumber_; }
  void setIRCMDNumber(std::uint64_t v) { IRCMDNumber_ = v; }

 private:
  std::int64_t IRDevType_ = 0;
  std::string IRDevName_;
  lintel::platform::Array IRButtonsAndKeys_;
  bool isCreatedByStudy_ = false;
  bool isStudySuccess_ = false;
  std::uint64_t IRCMDNumber_ = 0;
};

// An air conditioner also has a temperature (whole degrees, 19 to 30, 25 at start). It is not
// stored: a device read back from the store has 25 again.
class IRAirCondition : public IRDeviceInformation {
 public:
  IRAirCondition();
  std::uint8_t currentAirConditionTemperature() const { return theAirConditionTemperature_; }
  // Above 30 stores 30; 18 or less stores 19.
  void setAirConditionTemperature(std::uint8_t degrees);

 private:
  std::uint8_t theAirConditionTemperature_ = 25;
};

class IRDvd : public IRDeviceInformation {
 public:
  IRDvd();
};
class IRFan : public IRDeviceInformation {
 public:
  IRFan();
};
class IRProjector : public IRDeviceInformation {
 public:
  IRProjector();
};
class IRSetTopBox : public IRDeviceInformation {
 public:
  IRSetTopBox();
};
// An IP set-top box is a kind of set-top box.
class IRIPSetTopBox : public IRSetTopBox {
 public:
  IRIPSetTopBox();
};
class IRTelevision : public IRDeviceInformation {
 public:
  IRTelevision();
};
class IRELamp : public IRDeviceInformation {
 public:
  IRELamp();
};
class IRCustom : public IRDeviceInformation {
 public:
  IRCustom();
};

// One room of a transponder and its devices in display order. Screens share the device
// objects: they change them in place and the store is written from them.
class IRSceneInfo {
 public:
  using DeviceArray = std::vector<std::shared_ptr<IRDeviceInformation>>;

  IRSceneInfo() = default;
  virtual ~IRSceneInfo() = default;

  std::int64_t IRSceneType() const { return IRSceneType_; }
  void setIRSceneType(std::int64_t v) { IRSceneType_ = v; }
  // Empty when the room has no name.
  const std::string& IRSceneName() const { return IRSceneName_; }
  void setIRSceneName(const std::string& v) { IRSceneName_ = v; }
  const DeviceArray& IRSceneDeviceArray() const { return IRSceneDeviceArray_; }
  DeviceArray& IRSceneDeviceArray() { return IRSceneDeviceArray_; }
  void setIRSceneDeviceArray(DeviceArray v) { IRSceneDeviceArray_ = std::move(v); }

 private:
  std::int64_t IRSceneType_ = 0;
  std::string IRSceneName_;
  DeviceArray IRSceneDeviceArray_;
};

class IRSceneBedroom : public IRSceneInfo {
 public:
  IRSceneBedroom();
};
class IRSceneSittingRoom : public IRSceneInfo {
 public:
  IRSceneSittingRoom();
};
class IRSceneOfficeRoom : public IRSceneInfo {
 public:
  IRSceneOfficeRoom();
};
class IRSceneMeetingRoom : public IRSceneInfo {
 public:
  IRSceneMeetingRoom();
};
class IRSceneKitchenRoom : public IRSceneInfo {
 public:
  IRSceneKitchenRoom();
};
class IRSceneDiningRoom : public IRSceneInfo {
 public:
  IRSceneDiningRoom();
};
class IRSceneWashingRoom : public IRSceneInfo {
 public:
  IRSceneWashingRoom();
};
class IRSceneRoomCustom : public IRSceneInfo {
 public:
  IRSceneRoomCustom();
};
