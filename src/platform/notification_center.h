// Named notifications with a payload, delivered synchronously on the posting thread to
// every observer of that name (and to observers of every name, registered with "").
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lintel::platform {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  std::any object;      // the sender's object, if any
  UserInfo userInfo;    // the dictionary payload
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  Token addObserver(const std::string& name, Observer observer);
  // Safe from inside a delivery; an observer removed during a post is not called after.
  void removeObserver(Token token);
  void post(const std::string& name, UserInfo userInfo = {}, std::any object = {});

 private:
  struct Entry {
    Token token;
    std::string name;
    std::shared_ptr<Observer> observer;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

// Removes its observer when it goes out of scope.
class ScopedObserver {
 public:
  ScopedObserver() = default;
  ScopedObserver(const std::string& name, NotificationCenter::Observer observer,
                 NotificationCenter& center = NotificationCenter::defaultCenter())
      : center_(&center), token_(center.addObserver(name, std::move(observer))) {}
  ScopedObserver(ScopedObserver&& o) noexcept : center_(o.center_), token_(o.token_) { o.token_ = 0; }
  ScopedObserver& operator=(ScopedObserver&& o) noexcept {
    if (this != &o) {
      reset();
      center_ = o.center_;
      token_ = o.token_;
      o.token_ = 0;
    }
    return *this;
  }
  ~ScopedObserver() { reset(); }
  void reset() {
    if (token_ && center_) center_->removeObserver(token_);
    token_ = 0;
  }

 private:
  NotificationCenter* center_ = nullptr;
  NotificationCenter::Token token_ = 0;
};

}  // namespace lintel::platform
