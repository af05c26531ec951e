// Calls in a build without the media engine: nothing can be made.
#include "platform/log.h"
#include "viewer/Call/CallEngineMedia.h"

namespace lintel::viewer {
namespace {

// Lets the call code run unchanged without an engine: the four creating operations log and return
// false, the queries answer that nothing exists, and the rest do nothing. No event is ever
// reported, so callers must rely on the return values.
class NoEngineMedia : public CallMedia {
 public:
  // The same value CallMedia gives for a repeated initialisation, so it does not by itself show
  // that the engine is absent.
  int globalInit() override { return -1; }
  void* createDisplay(QWidget*) override { return nullptr; }
  void releaseDisplay() override {}
  bool p2pGather(const std::string&, int) override { return unavailable(); }
  bool hasP2P() const override { return false; }
  void p2pPunch(const std::string&, int, const std::string&, int) override {}
  void destroyP2P() override {}
  bool turnCreate(const std::string&, int) override { return unavailable(); }
  bool hasTurn() const override { return false; }
  void destroyTurn() override {}
  bool relayCreate(const std::string&, int, const std::string&) override { return unavailable(); }
  bool hasRelay() const override { return false; }
  void destroyRelay() override {}
  bool createPlayer() override { return unavailable(); }
  bool hasPlayer() const override { return false; }
  bool setChannel(int) override { return false; }
  void setDisplay(void*) override {}
  void enableVideoPlay(bool) override {}
  void enableAudioPlay(bool) override {}
  void enableAudioRecord(bool) override {}
  void prepare() override {}
  void installFirstFrameHook() override {}
  // Nonzero, because 0 would tell the caller that the player had started.
  int start() override { return -1; }
  void pauseAudioPlay() override {}
  void resumeAudioPlay() override {}
  void pauseAudioRecord() override {}
  void resumeAudioRecord() override {}
  void capture(const std::string&, int, int) override {}
  void recordVideo(const std::string&) override {}
  void stopRecordVideo() override {}
  void stop() override {}
  void destroyPlayer() override {}

 private:
  // Returns false so that each creating operation can log and fail in one expression; every
  // attempt adds one error line.
  static bool unavailable() {
    LINTEL_LOGE("call", "this build has no media engine");
    return false;
  }
};

}  // namespace

// The options are ignored, so even a configured drawing surface is not handed out by
// createDisplay().
std::shared_ptr<CallMedia> makeEngineCallMedia(const EngineCallMediaOptions&) { return std::make_shared<NoEngineMedia>(); }
bool engineCallMediaAvailable() { return false; }
void sendEngineLinesToLog() {}

}  // namespace lintel::viewer
