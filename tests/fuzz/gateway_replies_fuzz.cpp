// Gateway reply records: the parser, with every operation taken, and the record checks the
// LAN reader uses to resynchronise.
#include "fuzz_support.h"
#include "gateway/reply_parser.h"

namespace {
class TakeAll : public lintel::gateway::ReplySink {
 public:
  bool wants(lintel::gateway::Operation) const override { return true; }
  void deliver(lintel::gateway::Reply&&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  TakeAll sink;
  lintel::gateway::parseReplyRecords(data, size, sink);
  lintel::gateway::soundReplyRecordSize(data, size);
  lintel::gateway::areWholeSoundRecords(data, size);
  return 0;
}
