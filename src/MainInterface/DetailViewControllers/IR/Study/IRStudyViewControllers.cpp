/*
 * Defines the constructors of the keyed infrared remote screens by expanding one macro per device
 * type, so the classes differ here only in their type constant and device class. Each constructor
 * forwards to IRStudyRemoteViewController, which receives the member description for the type, the
 * room, an index, the transponder and, in create mode, a fresh device to learn into.
 */
#include "MainInterface/DetailViewControllers/IR/Study/IRStudyViewControllers.h"

// Both initialisers of a keyed member: the remote of the room's device at `index`, or learning a
// new `Device` (index -1) in create mode.
#define LINTEL_STUDY_MEMBER(Class, Type, Device)                                                              \
  Class::Class(std::shared_ptr<IRSceneInfo> room, std::size_t index, const std::shared_ptr<DeviceInfo>& transponder, \
               bool isCreate)                                                                                    \
      : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(Type), std::move(room), std::ptrdiff_t(index), \
                                    transponder, isCreate, isCreate ? std::make_shared<Device>() : nullptr) {}    \
  Class::Class(std::shared_ptr<IRSceneInfo> room, const std::shared_ptr<DeviceInfo>& transponder, bool isCreate)  \
      : IRStudyRemoteViewController(*lintel::ir::studyMemberForType(Type), std::move(room), -1, transponder,     \
                                    isCreate, isCreate ? std::make_shared<Device>() : nullptr) {}

// The result of studyMemberForType is dereferenced unchecked, so the type given here must be one
// it knows. With isCreate false the base gets a null device.
LINTEL_STUDY_MEMBER(IRStudyDVDViewController, kIRDeviceDvd, IRDvd)
LINTEL_STUDY_MEMBER(IRStudyFanViewController, kIRDeviceFan, IRFan)
LINTEL_STUDY_MEMBER(IRStudySetTopBoxViewController, kIRDeviceSetTopBox, IRSetTopBox)
LINTEL_STUDY_MEMBER(IRStudyProjectorViewController, kIRDeviceProjector, IRProjector)
LINTEL_STUDY_MEMBER(IRStudyELampViewController, kIRDeviceLamp, IRELamp)
