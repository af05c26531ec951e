/*
 * Keeps observers in one list in order of registration and calls the matching ones in that order
 * on the posting thread. mutex_ guards the list but is not held during a call, so an observer may
 * add, remove or post without deadlock.
 */
#include "platform/notification_center.h"

#include <algorithm>
#include <memory>

namespace lintel::platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Token t = next_++;
  // Shared ownership lets post keep a callable alive while it runs, even if its entry is removed
  // meanwhile.
  entries_.push_back({t, name, std::make_shared<Observer>(std::move(observer))});
  return t;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; }),
                 entries_.end());
}

void NotificationCenter::post(const std::string& name, UserInfo userInfo, std::any object) {
  Notification n{name, std::move(object), std::move(userInfo)};
  // A snapshot of the matches: an observer added during this post waits for the next one.
  std::vector<std::pair<Token, std::shared_ptr<Observer>>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : entries_)
      if (e.name.empty() || e.name == name) targets.emplace_back(e.token, e.observer);
  }
  for (const auto& [token, observer] : targets) {
    {
      // Skip observers removed by an earlier observer of this same post.
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; }))
        continue;
    }
    (*observer)(n);
  }
}

}  // namespace lintel::platform
