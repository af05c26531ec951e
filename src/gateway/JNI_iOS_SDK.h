// The gateway link: the process's one connection to the home gateway, directly over TCP on the
// home network (LAN link, port 8001) or through the maker's cloud relay (cloud link, port 8090,
// with an account login).
//
// A connected link runs two threads:
// - gatewayWriterThread takes 502-byte records from the send pipe in order and writes their
//   frames to the socket under the send mutex, pausing after group control (200 ms) and after
//   scene creation (until the scene reply, at most 19 x 30 ms). While the link is not up it
//   leaves the records in the pipe; they go out once a reconnect (and on the cloud link, the
//   relay login) has finished.
// - gatewayReaderThread reads the socket, hands whole reply records to the reply parser
//   (dispatchReplyRecords; a record cut by the end of a read waits for the rest), sends the
//   heartbeat after a quiet spell, notices a lost link and reconnects. After ten failed
//   attempts in a row it gives up: the link is released and the delegate hears
//   iOSSDK_LostConnect on the main queue.
//
// Command operations (any thread) never block on the network: they frame their payload and
// write one record into the pipe; see queueCommand().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "gateway/JNIOperatingDelegate.h"
#include "gateway/gateway_frames.h"
#include "platform/queues.h"

struct JNI_iOS_SDKTestAccess;

class JNI_iOS_SDK {
 public:
  using Millis = lintel::platform::Millis;
  // Takes whole reply records from the front of the bytes and returns the count consumed.
  using ReplyDispatcher = std::function<std::size_t(JNI_iOS_SDK&, const std::uint8_t*, std::size_t)>;

  struct Config {
    // The relay host names are configuration (see defaultJNI_iOS_SDK); these never resolve.
    std::string cloudHost = "relay.gateway.invalid";
    int cloudPort = 8090;
    // Accounts whose name begins with "e" use this relay from then on.
    std::string alternateCloudHost = "relay-e.gateway.invalid";
    int alternateCloudPort = 8090;
    // The IPv6 attempt always uses this port (8090).
    int ipv6CloudPort = 8090;
    int lanPort = 8001;
    // Quiet 10 ms waits of the reader before it sends a heartbeat (3000: about 30 s).
    int heartbeatIdleWaits = 3000;
    // Connect and read time-outs: cloud 8 s (also the login wait), LAN 3 s.
    Millis cloudTimeout{8000};
    Millis lanTimeout{3000};
    // Pause between the release and iOSSDK_LostConnect when the reconnects give up.
    Millis giveUpPause{500};
    // Pause after cancelling a running discovery, so that the search notices.
    Millis discoveryStopPause{2000};
    // The reply parser; tests may put a recorder in its place.
    ReplyDispatcher replyDispatcher;
  };

  // The process's link: the default relay hosts (or the user defaults keys "gatewayRelayHost"
  // and "gatewayRelayAlternateHost") and the process's main queue.
  static JNI_iOS_SDK& defaultJNI_iOS_SDK();
  // Creates the process's link with the given relay host and port, if it does not exist yet.
  static JNI_iOS_SDK& presetServerHost(const std::string& host, int port);

  // A link of its own (tests): callbacks are delivered on `mainQueue`.
  JNI_iOS_SDK(Config config, lintel::platform::MainQueue& mainQueue);
  // A link that delivers on the process's main queue, whichever is installed at the time.
  explicit JNI_iOS_SDK(Config config);
  // Releases the link and joins its threads.
  ~JNI_iOS_SDK();
  JNI_iOS_SDK(const JNI_iOS_SDK&) = delete;
  JNI_iOS_SDK& operator=(const JNI_iOS_SDK&) = delete;

  // --- delegate and delivery -------------------------------------------------------------
  // Not owned: a delegate that has gone away hears nothing.
  std::weak_ptr<JNIOperatingDelegate> delegate() const;
  void setDelegate(std::weak_ptr<JNIOperatingDelegate> delegate);
  // The queue on which delegate callbacks are delivered.
  lintel::platform::MainQueue& mainQueue() const;
  // Runs `call` with the delegate on the main queue, if there still is one then.
  void postToDelegate(std::function<void(JNIOperatingDelegate&)> call);

  // --- connect, reconnect, release -------------------------------------------------------
  // Connect results: 1 connected, -1 failed, -2 wrong name or password, -3 time-out.
  // Cloud link: the IPv4 attempt, then the IPv6 attempt when that failed.
  int connectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  int IPv4ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  int IPv6ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord);
  // LAN link to the gateway at `ip` (IPv4 text) with serial `snid` (hex text).
  int connectLANZllByIp(const std::string& ip, const std::string& snid);
  // One reconnect attempt, or the give-up after ten failed ones (reader thread only).
  int Reconnect();
  // Ends the link: both threads end (the calling thread excepted), the socket closes. Any thread.
  void ReleaseResource();
  // Closes the socket, if any.
  void releaseFdData();
  // On the main queue: iOSSDK_LostConnect to the delegate.
  void sendDisconnectionMessage();
  // Called where the link is found not up; has no effect.
  void lostConnect() {}
  // Bytes from the cloud relay (the reading side only: the reader thread, or the connecting
  // thread during the login). Relay frames cut by the end of the bytes wait for the rest.
  // False when the stream holds a frame of nonsense length (the connection must be dropped).
  bool remoteDataProc(const std::uint8_t* data, std::size_t byteRead);

  // --- sending ---------------------------------------------------------------------------
  // The one way for a command operation to send: refuses (-1) when the link is not up
  // (state 6), else frames `payload` (n bytes: command byte, length byte, fields) for the
  // current link and writes one record of `pipeType` (PipeType) into the send pipe.
  // Returns 1 when the record is queued, 0 when it is not (payload over 248 bytes on LAN or
  // 242 on the cloud link, pipe full or gone). A command maps 1 to its own result (41 or its
  // command byte) and passes -1 and 0 on, so that nothing unsent is reported as sent.
  // Any thread; never blocks on the network; allocates nothing.
  int queueCommand(const std::uint8_t* payload, std::size_t n, std::uint8_t pipeType);
  // Frames and queues without looking at the link state: 1 queued, 0 not (no link, too long,
  // pipe failure). Resets the heartbeat's idle count either way.
  int sendNetData(const std::uint8_t* payload, std::size_t length, std::uint8_t type);
  // Writes one record holding `msg` (a frame of at most 255 bytes) into the pipe: 1 or 0.
  int WriteToPipeWithMSG(const std::uint8_t* msg, std::size_t length, std::uint8_t type);
  // Writes a direct frame (length, SNID, message) straight to the socket under the send mutex
  // (firmware messages, LAN link).
  void sendSrpc2WithMSG(const std::uint8_t* msg, std::size_t andLength);
  // Creates the send pipe and starts the writer thread: 0, or -1 when either fails.
  int createPipe();

  // --- state shared with the reply parser and the commands --------------------------------
  int sem_scene() const { return semScene_.load(); }
  void setSem_scene(int value) { semScene_.store(value); }
  // The parser calls this for every scene reply of code 13: releases the writer's scene wait.
  void sceneReplyArrived() { semScene_.fetch_add(1); }
  int bFlashRET() const { return flashRet_.load(); }
  void setBFlashRET(int value) { flashRet_.store(value); }
  int bFindedBOX() const { return findedBox_.load(); }
  void setBFindedBOX(int value) { findedBox_.store(value); }
  int bInFindbox() const { return inFindbox_.load(); }
  void setBInFindbox(int value) { inFindbox_.store(value); }
  void setLanguageType(std::uint8_t language) { language_.store(language); }
  std::uint8_t languageType() const { return language_.load(); }
  static std::string getCurrentSOVersion() { return "1.1.5"; }

  int linkState() const { return linkState_.load(); }
  int connectType() const { return connectType_.load(); }
  int loginStatus() const { return loginStatus_.load(); }
  int reconnectCount() const { return reconnectCount_.load(); }
  // The gateway address (LAN gateway, or the relay's address as looked up).
  std::string getGatewayIp() const;
  // False, changing nothing, for a text over 255 characters.
  bool setGatewayIp(const std::string& address);
  lintel::gateway::Snid snid() const;
  void setSnidBySerial(const std::string& serial);
  // Link threads that have not ended yet (0, 1 or 2).
  int runningThreads() const { return runningThreads_.load(); }

 private:
  friend struct JNI_iOS_SDKTestAccess;

  JNI_iOS_SDK(Config config, lintel::platform::MainQueue* mainQueue);
  int cloudConnect(int family, const std::string& userName, const std::string& passWord);
  // 0 connected, -1 failed, -3 timed out, -4 no socket; `error` holds the system's error.
  int openTcp(int family, const std::string& host, int port, Millis timeout, bool duringReconnect, int& fdOut,
              int& error);
  int loginWait();
  bool processRelayBuffer();
  bool startReader();
  void gatewayReaderThread();
  void gatewayWriterThread();
  void handleLostLink();
  bool readLan(int fd);
  bool readCloud(int fd);
  int writeRecord(const lintel::gateway::PipeRecord& record);
  bool sendToSocket(const std::uint8_t* data, std::size_t len);
  void publishSocket(int fd);
  void closeSocket();
  void closePipe();
  void sleepUnlessReleased(Millis total);

  Config config_;
  lintel::platform::MainQueue* mainQueue_;  // none: the process's main queue

  std::atomic<int> connectType_{lintel::gateway::kConnectNone};
  std::atomic<int> linkState_{lintel::gateway::kLinkIdle};
  std::atomic<int> loginStatus_{0};
  std::atomic<int> idleWaits_{0};
  std::atomic<int> reconnectCount_{0};
  std::atomic<int> semScene_{0};
  std::atomic<int> flashRet_{-1};
  std::atomic<int> findedBox_{0};
  std::atomic<int> inFindbox_{0};
  std::atomic<std::uint8_t> language_{0};
  std::atomic<int> runningThreads_{0};
  std::atomic<std::uint32_t> snid_{0};
  std::atomic<std::thread::id> readerId_{};
  std::mutex releaseMutex_;

  // The socket: replaced and closed only under the send mutex, so that a write never goes to a
  // descriptor that was closed (and perhaps reused).
  std::atomic<int> socket_{-1};
  std::mutex sendMutex_;

  // The send pipe: writes share the lock, closing takes it alone.
  int pipeRead_ = -1;
  std::atomic<int> pipeWrite_{-1};
  std::shared_mutex pipeMutex_;

  mutable std::mutex mutex_;  // guards the texts, the SNID, the delegate and the thread handles
  std::string cloudHost_;
  int cloudPort_;
  std::string gatewayAddress_;
  std::string loginText_;
  std::weak_ptr<JNIOperatingDelegate> delegate_;
  std::thread reader_;
  std::thread writer_;
  std::thread endedReader_;  // a reader that released the link itself; joined later

  // Reader-side buffers (the reader thread, or the connecting thread during the login wait).
  static constexpr std::size_t kReadSize = 4096;
  static constexpr std::size_t kMaxReplyRecord = 257;  // code, length, 255 data bytes
  std::uint8_t replyBuf_[kReadSize + kMaxReplyRecord];
  std::size_t replyLen_ = 0;
  std::uint8_t relayBuf_[kReadSize + lintel::gateway::kMaxRelayFrame];
  std::size_t relayLen_ = 0;

  // Writer-side record (the writer thread only).
  lintel::gateway::PipeRecord writerRecord_{};
};
