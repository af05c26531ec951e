// Delivery of parsed replies to the link's delegate.
//
// LinkReplySink is the sink that the link's reader thread parses into. It asks the delegate
// whether it implements an operation before anything is built; it calls the four reader-thread
// operations at once, and queues every other reply on the link's main queue, where the block
// reads the link's delegate again (it may have changed or gone) and calls it if it still
// implements the operation. Replies reach the main queue in the order of their records.
//
// `Link` offers: std::weak_ptr<JNIOperatingDelegate> delegate() const;
// lintel::platform::MainQueue& mainQueue(); void sceneReplyArrived();
// void setBFlashRET(std::int32_t); std::uint8_t languageType() const. A queued block refers
// to the link, which lives as long as the process (tests drain their main queue before they
// let their link go).
#pragma once

#include <memory>
#include <utility>

#include "gateway/JNIOperatingDelegate.h"
#include "gateway/reply_parser.h"
#include "platform/queues.h"

namespace lintel::gateway {

// Calls the delegate operation that `reply` stands for, on the calling thread.
void deliverReply(JNIOperatingDelegate& delegate, const Reply& reply);

template <class Link>
class LinkReplySink final : public ReplySink {
 public:
  explicit LinkReplySink(Link& link) : link_(link), delegate_(link.delegate().lock()) {}

  bool wants(Operation op) const override { return delegate_ && delegate_->implements(op); }

  void deliver(Reply&& reply) override {
    const Operation op = operationOf(reply);
    if (operationRunsOnReaderThread(op)) {
      deliverReply(*delegate_, reply);
      return;
    }
    Link* link = &link_;
    link_.mainQueue().post([link, op, reply = std::move(reply)] {
      std::shared_ptr<JNIOperatingDelegate> delegate = link->delegate().lock();
      if (delegate && delegate->implements(op)) deliverReply(*delegate, reply);
    });
  }

  void sceneCreated() override { link_.sceneReplyArrived(); }
  void flashResult(std::int32_t value) override { link_.setBFlashRET(value); }
  std::uint8_t languageType() const override { return link_.languageType(); }

 private:
  Link& link_;
  std::shared_ptr<JNIOperatingDelegate> delegate_;  // as the parse began
};

// Parses the whole records at the front of `data` for `link`; returns the bytes consumed.
template <class Link>
std::size_t dispatchReplies(Link& link, const std::uint8_t* data, std::size_t len) {
  LinkReplySink<Link> sink(link);
  return parseReplyRecords(data, len, sink);
}

}  // namespace lintel::gateway
