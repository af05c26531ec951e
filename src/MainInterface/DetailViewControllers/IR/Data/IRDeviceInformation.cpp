/*
 * Gives each kind of infrared device and room its starting values through the setters inherited
 * from IRDeviceInformation and IRSceneInfo. The name is looked up once, during construction, and
 * kept as ordinary text, so a later change of language doesn't rename an existing object. Only the
 * air conditioner has behaviour of its own, a temperature held within 19 to 30.
 */
#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"

#include "platform/strings.h"

// The default names of new infrared devices and rooms come from the string table.

IRAirCondition::IRAirCondition() {
  setIRDevName(lintel::platform::localizedString("irNameAirCondition"));
  theAirConditionTemperature_ = 25;
  setIRDevType(kIRDeviceAirCondition);
}

// Clamps instead of rejecting: 31 becomes 30, 18 becomes 19, and 19 to 30 are stored unchanged.
// The parameter is unsigned, so a negative value at the caller wraps before the test: -1 arrives
// as 255 and is stored as 30.
void IRAirCondition::setAirConditionTemperature(std::uint8_t degrees) {
  if (degrees > 30) {
    theAirConditionTemperature_ = 30;
  } else if (degrees <= 18) {
    theAirConditionTemperature_ = 19;
  } else {
    theAirConditionTemperature_ = degrees;
  }
}

IRDvd::IRDvd() {
  setIRDevName(lintel::platform::localizedString("irNameDvd"));
  setIRDevType(kIRDeviceDvd);
}

IRFan::IRFan() {
  setIRDevName(lintel::platform::localizedString("irNameFan"));
  setIRDevType(kIRDeviceFan);
}

IRProjector::IRProjector() {
  setIRDevName(lintel::platform::localizedString("irNameProjector"));
  setIRDevType(kIRDeviceProjector);
}

IRSetTopBox::IRSetTopBox() {
  setIRDevName(lintel::platform::localizedString("irNameSetTopBox"));
  setIRDevType(kIRDeviceSetTopBox);
}

// The IRSetTopBox constructor runs first and sets its own name and type 5. Both calls here are
// needed to replace them; without the second, the device would report itself as an ordinary
// set-top box instead of type 3.
IRIPSetTopBox::IRIPSetTopBox() {
  setIRDevName(lintel::platform::localizedString("irNameIPSetTopBox"));
  setIRDevType(kIRDeviceIPSetTopBox);
}

IRTelevision::IRTelevision() {
  setIRDevName(lintel::platform::localizedString("irNameTelevision"));
  setIRDevType(kIRDeviceTelevision);
}

IRELamp::IRELamp() {
  setIRDevName(lintel::platform::localizedString("irNameLamp"));
  setIRDevType(kIRDeviceLamp);
}

IRCustom::IRCustom() {
  setIRDevName(lintel::platform::localizedString("irNameCustom"));
  setIRDevType(kIRDeviceCustom);
}

IRSceneBedroom::IRSceneBedroom() {
  setIRSceneName(lintel::platform::localizedString("irRoomBedroom"));
  setIRSceneType(kIRRoomBedroom);
}

IRSceneSittingRoom::IRSceneSittingRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomLivingRoom"));
  setIRSceneType(kIRRoomSittingRoom);
}

IRSceneOfficeRoom::IRSceneOfficeRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomOffice"));
  setIRSceneType(kIRRoomOffice);
}

IRSceneMeetingRoom::IRSceneMeetingRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomMeetingRoom"));
  setIRSceneType(kIRRoomMeeting);
}

IRSceneKitchenRoom::IRSceneKitchenRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomKitchen"));
  setIRSceneType(kIRRoomKitchen);
}

IRSceneDiningRoom::IRSceneDiningRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomDiningRoom"));
  setIRSceneType(kIRRoomDining);
}

IRSceneWashingRoom::IRSceneWashingRoom() {
  setIRSceneName(lintel::platform::localizedString("irRoomBathroom"));
  setIRSceneType(kIRRoomWashing);
}

IRSceneRoomCustom::IRSceneRoomCustom() {
  setIRSceneName(lintel::platform::localizedString("irRoomCustom"));
  setIRSceneType(kIRRoomCustom);
}
