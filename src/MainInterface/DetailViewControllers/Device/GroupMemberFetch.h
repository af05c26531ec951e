// The fetch of every group's members that comes before the group editor, shared by the group
// tab's "add" and a group tile's tap in manager mode.
//
// The hub's groups are read (their ids copied) on the main thread when the fetch starts; one
// member request per group goes to the gateway, 0.1 s apart, on a background queue. From then
// on the hub's count of member reports is looked at on the main thread every 0.05 s, where
// the hub raises it, until it reaches the number of groups; after 200 looks (10 s) the toast
// "getGpMemberOutTime" tells the user that some lists are missing. `waitBeforeOpen` after the
// last look, on the main queue, `open` runs, whichever way the wait ended.
#pragma once

#include <functional>

#include "platform/queues.h"

class JNI_iOS_SDK;

namespace lintel::device {

inline constexpr int kMemberFetchPolls = 200;
inline constexpr platform::Millis kMemberRequestPace{100};
inline constexpr platform::Millis kMemberPollInterval{50};

void fetchEveryGroupsMembers(JNI_iOS_SDK& link, platform::Millis waitBeforeOpen, std::function<void()> open);

}  // namespace lintel::device
