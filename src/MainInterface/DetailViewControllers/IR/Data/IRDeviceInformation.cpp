#include "MainInterface/DetailViewControllers/IR/Data/IRDeviceInformation.h"

IRAirCondition::IRAirCondition() {
  setIRDevName("空调");
  theAirConditionTemperature_ = 25;
  setIRDevType(kIRDeviceAirCondition);
}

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
  setIRDevName("影碟机");
  setIRDevType(kIRDeviceDvd);
}

IRFan::IRFan() {
  setIRDevName("风扇");
  setIRDevType(kIRDeviceFan);
}

IRProjector::IRProjector() {
  setIRDevName("投影仪");
  setIRDevType(kIRDeviceProjector);
}

IRSetTopBox::IRSetTopBox() {
  setIRDevName("机顶盒");
  setIRDevType(kIRDeviceSetTopBox);
}

IRIPSetTopBox::IRIPSetTopBox() {
  setIRDevName("网络机顶盒");
  setIRDevType(kIRDeviceIPSetTopBox);
}

IRTelevision::IRTelevision() {
  setIRDevName("电视");
  setIRDevType(kIRDeviceTelevision);
}

IRELamp::IRELamp() {
  setIRDevName("电灯");
  setIRDevType(kIRDeviceLamp);
}

IRCustom::IRCustom() {
  setIRDevName("自定义");
  setIRDevType(kIRDeviceCustom);
}

IRSceneBedroom::IRSceneBedroom() {
  setIRSceneName("卧室");
  setIRSceneType(kIRRoomBedroom);
}

IRSceneSittingRoom::IRSceneSittingRoom() {
  setIRSceneName("客厅");
  setIRSceneType(kIRRoomSittingRoom);
}

IRSceneOfficeRoom::IRSceneOfficeRoom() {
  setIRSceneName("办公室");
  setIRSceneType(kIRRoomOffice);
}

IRSceneMeetingRoom::IRSceneMeetingRoom() {
  setIRSceneName("会议室");
  setIRSceneType(kIRRoomMeeting);
}

IRSceneKitchenRoom::IRSceneKitchenRoom() {
  setIRSceneName("厨房");
  setIRSceneType(kIRRoomKitchen);
}

IRSceneDiningRoom::IRSceneDiningRoom() {
  setIRSceneName("餐厅");
  setIRSceneType(kIRRoomDining);
}

IRSceneWashingRoom::IRSceneWashingRoom() {
  setIRSceneName("浴室");
  setIRSceneType(kIRRoomWashing);
}

IRSceneRoomCustom::IRSceneRoomCustom() {
  setIRSceneName("自定义");
  setIRSceneType(kIRRoomCustom);
}
