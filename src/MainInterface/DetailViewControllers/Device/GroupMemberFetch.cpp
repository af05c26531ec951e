/*
 * Sends one member request for each group the hub knows, then keeps looking at the hub's report
 * counter until it has caught up or the looks run out. The wait owns itself: each posted look
 * holds the shared poll function, which is freed once no further look is posted.
 */
#include "MainInterface/DetailViewControllers/Device/GroupMemberFetch.h"

#include <QString>
#include <memory>
#include <vector>

#include "Common/Toast.h"
#include "MainInterface/DetailTabBarViewController.h"
#include "gateway/JNI_iOS_SDK.h"
#include "platform/strings.h"

namespace lintel::device {

using platform::mainQueue;
using platform::Millis;

void fetchEveryGroupsMembers(JNI_iOS_SDK& link, Millis waitBeforeOpen, std::function<void()> open) {
  auto* hub = DetailTabBarViewController::defaultDetailTabBarViewController();
  // Cleared before the first request leaves, so reports already counted can't complete this wait.
  hub->setGroupMemberCallBackCount(0);
  std::vector<std::uint16_t> ids;
  for (const auto& g : hub->allTheGroupsArray())
    if (g) ids.push_back(g->groupID());
  // Delayed requests carry this bare pointer, so the link must outlive the last of them. With
  // three groups they leave at 0, 100 and 200 ms, and the first look comes at 300 ms.
  JNI_iOS_SDK* to = &link;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::uint16_t id = ids[i];
    platform::dispatchGlobalAfter(kMemberRequestPace * static_cast<int>(i), platform::QueuePriority::Default,
                                  [to, id] { to->getGroupMemberByGroupID(id); });
  }
  const std::size_t expected = ids.size();
  auto poll = std::make_shared<std::function<void(int)>>();
  // The function holds itself only weakly; a strong capture would be a cycle that is never freed.
  std::weak_ptr<std::function<void(int)>> weakPoll = poll;
  *poll = [expected, open = std::move(open), weakPoll, waitBeforeOpen](int polls) {
    auto* h = DetailTabBarViewController::defaultDetailTabBarViewController();
    const bool complete = h->groupMemberCallBackCount() >= expected;
    if (complete || polls >= kMemberFetchPolls) {
      if (!complete)
        Toast::alertWithDefaultColorMSG(QString::fromStdString(platform::localizedString("getGpMemberOutTime")));
      mainQueue().postAfter(waitBeforeOpen, open);
      return;
    }
    auto next = weakPoll.lock();
    if (next) mainQueue().postAfter(kMemberPollInterval, [next, polls] { (*next)(polls + 1); });
  };
  // The first look comes once the requests have gone out (each followed by its pause).
  mainQueue().postAfter(kMemberRequestPace * static_cast<int>(expected), [poll] { (*poll)(0); });
}

}  // namespace lintel::device
