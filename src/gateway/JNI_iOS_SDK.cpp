/*
 * Keeps one TCP link to a gateway, either directly on the home network or through a cloud relay
 * that asks for a login, and renews it when it drops. A connect opens the socket and then starts
 * two threads: a writer fed through a pipe, and a reader that cuts the incoming bytes and hands
 * them to the reply dispatcher. connectType_ names the wanted link and doubles as the stop signal,
 * while linkState_ says whether the socket may be written now. The reader also runs the reconnects
 * and, once their budget is spent, gives the link up and tells the delegate on the main queue.
 * Connects and releases take turns on releaseMutex_, and tickets order them, so a release cancels
 * connects asked for before it but not later ones.
 */
#include "gateway/JNI_iOS_SDK.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "gateway/reply_dispatch.h"
#include "gateway/reply_parser.h"
#include "platform/log.h"
#include "platform/user_defaults.h"

using namespace lintel::gateway;
using lintel::platform::MainQueue;

namespace {

constexpr const char* kTag = "gateway";
// Longest single wait in the polling loops here, so that a release is noticed within about 10 ms.
constexpr int kWaitSliceMs = 10;
// Reconnect() compares this with the count before its own increment: ten attempts are made, and
// the eleventh call in a row gives the link up.
constexpr int kMaxReconnectFailures = 10;
constexpr int kGroupPauseMs = 200;
constexpr int kSceneWaitStepMs = 30;
// 19 steps of 30 ms: the writer holds back at most 570 ms for the answer to a scene record.
constexpr int kSceneWaitSteps = 19;
constexpr std::uint8_t kHeartbeat[] = {0x9D, 0x00};

// Packs the four bytes into one word, the first byte lowest, so that threads can read and replace
// the SNID as a whole without a lock: {1, 2, 3, 4} becomes 0x04030201.
std::uint32_t packSnid(const Snid& s) {
  return static_cast<std::uint32_t>(s[0]) | (static_cast<std::uint32_t>(s[1]) << 8) |
         (static_cast<std::uint32_t>(s[2]) << 16) | (static_cast<std::uint32_t>(s[3]) << 24);
}

Snid unpackSnid(std::uint32_t v) {
  return Snid{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
              static_cast<std::uint8_t>(v >> 24)};
}

void setTimeouts(int fd, JNI_iOS_SDK::Millis timeout) {
  timeval tv{};
  // Split into seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool setBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The relay of the user defaults; the built-in one where a key is absent or out of range.
void relayFromDefaults(JNI_iOS_SDK::Config& config) {
  // Starts from the built-in values and not from those already in `config`, so that a key removed
  // since the last reading falls back to its default instead of keeping the old setting.
  const JNI_iOS_SDK::Config builtIn;
  config.cloudHost = builtIn.cloudHost;
  config.alternateCloudHost = builtIn.alternateCloudHost;
  config.cloudPort = builtIn.cloudPort;
  config.alternateCloudPort = builtIn.alternateCloudPort;
  auto& defaults = lintel::platform::UserDefaults::standardUserDefaults();
  if (auto host = defaults.stringForKey("gatewayRelayHost"); !host.empty()) config.cloudHost = host;
  if (auto host = defaults.stringForKey("gatewayRelayAlternateHost"); !host.empty()) config.alternateCloudHost = host;
  // Ports outside 1..65535 (or absent) keep the built-in ones.
  auto port = [&](const char* key, int& slot) {
    // The range is checked on the 64-bit value, before the cast to int could change it.
    const std::int64_t value = defaults.integerForKey(key);
    if (value > 0 && value <= 65535) slot = static_cast<int>(value);
  };
  port("gatewayRelayPort", config.cloudPort);
  port("gatewayRelayAlternatePort", config.alternateCloudPort);
}

// The home-network gateway's TCP port of the user defaults ("gatewayHomeNetworkPort"), or the
// built-in one where the key is absent or out of range.
int lanPortFromDefaults() {
  const std::int64_t value = lintel::platform::UserDefaults::standardUserDefaults().integerForKey("gatewayHomeNetworkPort");
  return value > 0 && value <= 65535 ? static_cast<int>(value) : JNI_iOS_SDK::Config{}.lanPort;
}

// The LAN port is not read here; connectLANZllByIp reads it at each connect.
JNI_iOS_SDK::Config defaultConfig() {
  JNI_iOS_SDK::Config config;
  relayFromDefaults(config);
  return config;
}

std::mutex g_defaultMutex;
std::unique_ptr<JNI_iOS_SDK> g_defaultLink;
// The process's link when its relay comes from the user defaults: it reads them again at each
// relay login, so that changed settings count from the next login.
std::atomic<const JNI_iOS_SDK*> g_relayOfTheSettings{nullptr};

}  // namespace

// --- the process's link -----------------------------------------------------------------------

JNI_iOS_SDK& JNI_iOS_SDK::defaultJNI_iOS_SDK() {
  std::lock_guard lock(g_defaultMutex);
  if (!g_defaultLink) {
    g_defaultLink.reset(new JNI_iOS_SDK(defaultConfig()));
    g_relayOfTheSettings.store(g_defaultLink.get());
  }
  return *g_defaultLink;
}

// Has an effect only before the process's link exists; afterwards the existing link is returned
// with its relay unchanged. A link made here is not entered in g_relayOfTheSettings, so a later
// login does not replace the given host by the user defaults.
JNI_iOS_SDK& JNI_iOS_SDK::presetServerHost(const std::string& host, int port) {
  std::lock_guard lock(g_defaultMutex);
  if (!g_defaultLink) {
    Config config = defaultConfig();
    config.cloudHost = host;
    config.cloudPort = port;
    g_defaultLink.reset(new JNI_iOS_SDK(std::move(config)));
  }
  return *g_defaultLink;
}

JNI_iOS_SDK::JNI_iOS_SDK(Config config) : JNI_iOS_SDK(std::move(config), nullptr) {}

JNI_iOS_SDK::JNI_iOS_SDK(Config config, MainQueue& mainQueue) : JNI_iOS_SDK(std::move(config), &mainQueue) {}

// A null `mainQueue` stands for the process's main queue, looked up at each use. cloudHost_ and
// cloudPort_ are the relay in use, which a login may switch to the alternate one, while config_
// keeps both relays.
JNI_iOS_SDK::JNI_iOS_SDK(Config config, MainQueue* mainQueue)
    : config_(std::move(config)),
      mainQueue_(mainQueue),
      box_(std::make_unique<JNI_ZqBox>(*this, config_.discovery)),
      cloudHost_(config_.cloudHost),
      cloudPort_(config_.cloudPort),
      lanPort_(config_.lanPort) {
  // processRelayBuffer and processLanRead call the dispatcher without checking it, so it must be
  // filled from here on.
  if (!config_.replyDispatcher) config_.replyDispatcher = dispatchReplyRecords;
}

JNI_iOS_SDK::~JNI_iOS_SDK() {
  ReleaseResource();
  // A reader that gave the link up itself cannot join itself and leaves its handle in
  // endedReader_. It has to be joined before the members go, as destroying a joinable std::thread
  // ends the process.
  std::thread ended;
  {
    std::lock_guard lock(mutex_);
    ended = std::move(endedReader_);
  }
  if (ended.joinable()) ended.join();
  closePipe();
}

MainQueue& JNI_iOS_SDK::mainQueue() const { return mainQueue_ ? *mainQueue_ : lintel::platform::mainQueue(); }

// --- delegate --------------------------------------------------------------------------------

std::weak_ptr<JNIOperatingDelegate> JNI_iOS_SDK::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void JNI_iOS_SDK::setDelegate(std::weak_ptr<JNIOperatingDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// The delegate is picked when the call is posted and locked only when it runs on the main queue:
// one that has gone by then is not called, and one set in between does not get the call.
void JNI_iOS_SDK::postToDelegate(std::function<void(JNIOperatingDelegate&)> call) {
  mainQueue().post([weak = delegate(), call = std::move(call)] {
    if (auto d = weak.lock()) call(*d);
  });
}

void JNI_iOS_SDK::sendDisconnectionMessage() { sendDisconnectionMessage(generation_->load()); }

void JNI_iOS_SDK::sendDisconnectionMessage(std::uint64_t generation) {
  // The closure holds the generation counter and not `this`, so it does not touch the link when it
  // runs. A loss noted at generation 3 is dropped when a connect has made it 4 before the main
  // queue gets to it.
  postToDelegate([current = generation_, generation](JNIOperatingDelegate& d) {
    if (current->load() != generation) {
      LINTEL_LOGI(kTag, "loss of a link that a connect has replaced; not reported");
      return;
    }
    d.iOSSDK_LostConnect();
  });
}

// --- small state accessors -------------------------------------------------------------------

std::string JNI_iOS_SDK::getGatewayIp() const {
  std::lock_guard lock(mutex_);
  return gatewayAddress_;
}

bool JNI_iOS_SDK::setGatewayIp(const std::string& address) {
  // A refused text leaves the previous address in place.
  if (address.size() > kMaxAddressText) {
    LINTEL_LOGW(kTag, "gateway address of %zu characters refused", address.size());
    return false;
  }
  std::lock_guard lock(mutex_);
  gatewayAddress_ = address;
  return true;
}

Snid JNI_iOS_SDK::snid() const { return unpackSnid(snid_.load()); }

void JNI_iOS_SDK::setSnidBySerial(const std::string& serial) { snid_.store(packSnid(snidFromSerialText(serial))); }

// --- sockets ---------------------------------------------------------------------------------

void JNI_iOS_SDK::publishSocket(int fd) {
  // Swapped and closed under the send mutex, so that no send is under way on the old descriptor,
  // whose number the system may hand out again at once. Passing -1 closes without a successor.
  std::lock_guard lock(sendMutex_);
  const int old = socket_.exchange(fd);
  if (old >= 0) ::close(old);
}

void JNI_iOS_SDK::closeSocket() { publishSocket(-1); }

void JNI_iOS_SDK::releaseFdData() { closeSocket(); }

// Writes all of `data` to the socket (the caller holds the send mutex). Waits for room in short
// slices, so that a release is not held up by a peer that stopped reading; gives up after the
// link's send time-out. False on an error, a time-out or a release.
bool JNI_iOS_SDK::sendToSocket(const std::uint8_t* data, std::size_t len) {
  const int fd = socket_.load();
  if (fd < 0) return false;
  const Millis timeout = connectType_.load() == kConnectLan ? config_.lanTimeout : config_.cloudTimeout;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (len > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which would
    // end the process. MSG_DONTWAIT makes a full buffer return EAGAIN although the socket is in
    // blocking mode.
    const ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      // A short send moves on through the data, so a later failure can leave part of it already
      // sent. The writer therefore does not repeat such a record but has the link renewed.
      data += n;
      len -= static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (connectType_.load() == kConnectNone || std::chrono::steady_clock::now() >= deadline) {
      // Set for a release too, so that a caller logging errno does not show a leftover value.
      errno = ETIMEDOUT;
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, kWaitSliceMs);
  }
  return true;
}

// Gives 0 when connected, -1 on failure or when abandoned, -3 on a time-out and -4 when no socket
// can be made. Only with 0 does the caller receive, and own, a descriptor in `fdOut`; the other
// paths close it. `error` stays 0 when the name has no address or the connect was abandoned.
// Ticket 0 marks a reconnect.
int JNI_iOS_SDK::openTcp(int family, const std::string& host, int port, Millis timeout, std::uint64_t ticket,
                         int& fdOut, int& error) {
  fdOut = -1;
  error = 0;
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -4;
  }
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    LINTEL_LOGW(kTag, "no address for %s", host.c_str());
    ::close(fd);
    return -1;
  }
  char text[INET6_ADDRSTRLEN] = {};
  // The hints limit the answers to `family`, so the family decides the cast. Only the first
  // address found is used.
  const void* raw = family == AF_INET6 ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                                       : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  // This also runs for the cloud link, where the stored gateway address becomes the relay's.
  if (::inet_ntop(family, raw, text, sizeof text)) setGatewayIp(text);

  setBlocking(fd, false);
  // On a non-blocking socket this normally returns at once with EINPROGRESS; a result of 0 means
  // already connected and skips the wait below.
  int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  if (rc != 0 && errno != EINPROGRESS) {
    error = errno;
    ::close(fd);
    return -1;
  }
  if (rc != 0) {
    // Wait for the connection in short slices, so that a release ends a reconnect at once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (abandoned(ticket)) {
        ::close(fd);
        return -1;
      }
      // Each round waits the smaller of the time left and one slice: with 4 ms left it polls for 4
      // ms, with 900 ms left for 10 ms.
      const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        error = ETIMEDOUT;
        ::close(fd);
        return -3;
      }
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
      if (ready < 0 && errno != EINTR) {
        error = errno;
        ::close(fd);
        return -1;
      }
      if (ready > 0) break;
    }
    // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
      error = soError;
      ::close(fd);
      return soError == ETIMEDOUT ? -3 : -1;
    }
  }
  // From here on reads may block, bounded by the socket time-outs. sendToSocket asks for
  // non-blocking sends by itself.
  setBlocking(fd, true);
  setTimeouts(fd, timeout);
  int one = 1;
  // Commands are small frames; without this the system may hold one back to join it with the next.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fdOut = fd;
  return 0;
}

// --- cloud link ------------------------------------------------------------------------------

int JNI_iOS_SDK::connectRemoteZllByUserName(const std::string& userName, const std::string& passWord) {
  // Left unlocked here because beginConnect has to draw its ticket before it waits for the turn.
  // The turn is then held until this method returns, as finishConnect and releaseLocked need it.
  std::unique_lock turn(releaseMutex_, std::defer_lock);
  const std::uint64_t ticket = beginConnect(turn);
  const int v4 = cloudConnect(AF_INET, userName, passWord, ticket);
  // A relay that refused the account has answered: the IPv6 attempt would only hide the answer.
  if (v4 > 0 || v4 == -2) return finishConnect(ticket, v4);
  // A release during the IPv4 attempt rules out the IPv6 one; finishConnect still has to record
  // the ticket.
  if (abandoned(ticket)) return finishConnect(ticket, cloudLoginResult(v4, kNoAddressOfFamily));
  return finishConnect(ticket, cloudLoginResult(v4, cloudConnect(AF_INET6, userName, passWord, ticket)));
}

// Chooses what to report when IPv4 did not log in; the internal kNoAddressOfFamily does not get
// out. IPv4 -3 with IPv6 -1 gives -3, IPv4 -1 with IPv6 -3 gives -3, IPv4 -3 without an IPv6
// address gives -3, and no address in either family gives -1.
int JNI_iOS_SDK::cloudLoginResult(int ipv4, int ipv6) {
  if (ipv6 == kNoAddressOfFamily) return ipv4 == kNoAddressOfFamily ? -1 : ipv4;
  // A connection that only failed says less than the time-out of the attempt before it.
  if (ipv6 == -1 && ipv4 == -3) return ipv4;
  return ipv6;
}

int JNI_iOS_SDK::IPv4ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord) {
  std::unique_lock turn(releaseMutex_, std::defer_lock);
  const std::uint64_t ticket = beginConnect(turn);
  const int result = cloudConnect(AF_INET, userName, passWord, ticket);
  return finishConnect(ticket, result == kNoAddressOfFamily ? -1 : result);
}

int JNI_iOS_SDK::IPv6ConnectRemoteZllByUserName(const std::string& userName, const std::string& passWord) {
  std::unique_lock turn(releaseMutex_, std::defer_lock);
  const std::uint64_t ticket = beginConnect(turn);
  const int result = cloudConnect(AF_INET6, userName, passWord, ticket);
  return finishConnect(ticket, result == kNoAddressOfFamily ? -1 : result);
}

bool JNI_iOS_SDK::hostHasAddress(int family, const std::string& host) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const bool has = ::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found;
  if (found) ::freeaddrinfo(found);
  return has;
}

// One login attempt in one address family; the caller holds the turn. Gives 1 with reader and
// writer running, -2 for a refused account, -3 for a time-out, -1 for other failures, or
// kNoAddressOfFamily. After anything but 1 no link is left behind.
int JNI_iOS_SDK::cloudConnect(int family, const std::string& userName, const std::string& passWord,
                              std::uint64_t ticket) {
  const std::string loginText = userName + " " + passWord;
  // Refused before it is stored, since processRelayBuffer builds the login reply from loginText_
  // without looking at its length.
  if (loginText.size() > kMaxLoginText) {
    LINTEL_LOGW(kTag, "login text of %zu bytes refused", loginText.size());
    return -1;
  }
  std::string host;
  int port;
  {
    std::lock_guard lock(mutex_);
    if (this == g_relayOfTheSettings.load()) {
      // Worked out before the settings are read again, so that a link on the alternate relay stays
      // on it with that relay's new values. When both relays are the same, the link counts as
      // being on the main one.
      const bool onAlternate = cloudHost_ == config_.alternateCloudHost && cloudPort_ == config_.alternateCloudPort &&
                               (cloudHost_ != config_.cloudHost || cloudPort_ != config_.cloudPort);
      relayFromDefaults(config_);
      cloudHost_ = onAlternate ? config_.alternateCloudHost : config_.cloudHost;
      cloudPort_ = onAlternate ? config_.alternateCloudPort : config_.cloudPort;
    }
    // The switch lasts: a later user name without the leading 'e' does not switch back here, and
    // the reading above carries the choice along.
    if (!userName.empty() && userName[0] == 'e') {
      cloudHost_ = config_.alternateCloudHost;
      cloudPort_ = config_.alternateCloudPort;
    }
    // Kept for reconnects too, when the relay asks for the login again.
    loginText_ = loginText;
    host = cloudHost_;
    port = family == AF_INET6 ? config_.ipv6CloudPort : cloudPort_;
  }
  // Asked separately so that a relay without an address in this family can be told from one that
  // failed; cloudLoginResult then lets the other family's result stand.
  if (!hostHasAddress(family, host)) return kNoAddressOfFamily;
  releaseBeforeConnecting();

  int fd = -1;
  int error = 0;
  const int opened = openTcp(family, host, port, config_.cloudTimeout, ticket, fd, error);
  if (opened != 0) return opened == -3 ? -3 : -1;
  publishSocket(fd);
  relayLen_ = 0;
  replyLen_ = 0;
  loginStatus_.store(0);
  // Must be set before loginWait, which takes kConnectNone for a release.
  connectType_.store(kConnectCloud);
  linkState_.store(kLinkUp);

  int result = loginWait(ticket);
  if (result == 1) {
    reconnectCount_.store(0);
    // The threads start only after the login. Until then the caller's thread reads the socket, so
    // relayBuf_, which has no lock, has a single user.
    if (createPipe() != 0 || !startReader()) result = -1;
  }
  if (result != 1) releaseLocked();  // no half-open link: commands see no link
  return result;
}

// Reads until processRelayBuffer has set a deciding loginStatus_: 1 for a login with control, -2
// for a refused password, -3 for a time-out or read error, -1 otherwise. It runs on the connecting
// thread or, with ticket 0, on the thread that reconnects. Bytes of a frame still incomplete after
// the answer stay in relayBuf_ for the reader.
int JNI_iOS_SDK::loginWait(std::uint64_t ticket) {
  for (;;) {
    // The deadline is set anew for each read, so the time-out limits the silence between two
    // pieces of data and not the whole login.
    const int fd = socket_.load();
    // Wait for the relay in short slices, up to the read time-out.
    const auto deadline = std::chrono::steady_clock::now() + config_.cloudTimeout;
    bool readable = false;
    while (!readable) {
      if (connectType_.load() == kConnectNone || abandoned(ticket)) return -1;  // released meanwhile
      const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        LINTEL_LOGW(kTag, "relay login timed out");
        return -3;
      }
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
      if (ready < 0 && errno != EINTR) return -3;
      readable = ready > 0;
    }
    const std::size_t room = sizeof relayBuf_ - relayLen_;
    const ssize_t n = ::recv(fd, relayBuf_ + relayLen_, std::min(room, kReadSize), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -3;
    }
    if (n == 0) {
      LINTEL_LOGW(kTag, "relay closed the connection during the login");
      return -1;
    }
    relayLen_ += static_cast<std::size_t>(n);
    if (!processRelayBuffer()) return -1;
    // Only control mode (12) gives a usable link; view mode (10), update mode (11) and an HTTP
    // answer (88) count as failures. 80, the reply sent, keeps waiting.
    switch (loginStatus_.load()) {
      case 10:
      case 11:
      case 88:
        return -1;
      case 89:
        return -2;
      case 12:
        return 1;
      default:
        break;
    }
  }
}

// Takes bytes through the same buffer and parser as readCloud, in portions that fit the free room.
// False means that the stream cannot be followed, and the rest of `data` is not looked at. The
// buffer has no lock, so this must not run beside the reader.
bool JNI_iOS_SDK::remoteDataProc(const std::uint8_t* data, std::size_t byteRead) {
  while (byteRead > 0) {
    const std::size_t take = std::min(byteRead, sizeof relayBuf_ - relayLen_);
    std::memcpy(relayBuf_ + relayLen_, data, take);
    relayLen_ += take;
    data += take;
    byteRead -= take;
    if (!processRelayBuffer()) return false;
  }
  return true;
}

// Acts on each complete frame in relayBuf_ and moves an unfinished one to the front for the next
// read: a 30-byte frame followed by 5 bytes of another leaves relayLen_ at 5. False when the bytes
// can be no frame, upon which the callers drop the connection.
bool JNI_iOS_SDK::processRelayBuffer() {
  static constexpr std::string_view kHttp = "HTTP";
  std::size_t offset = 0;
  bool sane = true;
  while (offset < relayLen_) {
    const std::uint8_t* at = relayBuf_ + offset;
    const std::size_t left = relayLen_ - offset;
    RelayFrame frame;
    const RelayCut cut = cutRelayFrame(at, left, frame);
    if (cut == RelayCut::NeedMore) break;
    if (cut == RelayCut::Malformed) {
      // A relay that answers in HTTP rather than in frames.
      const std::string_view text(reinterpret_cast<const char*>(at), left);
      // Fewer than four bytes, such as "HT", may still grow into "HTTP". As a frame length they
      // would read 0x5448, or 21576, which is why such text is looked at among the malformed
      // frames.
      if (left < kHttp.size() && kHttp.starts_with(text)) break;
      if (text.starts_with(kHttp)) {
        if (contains(text, "200")) {
          loginStatus_.store(88);
          offset = relayLen_;
          break;
        }
        // "HTTP/1.1 200" has 12 characters; with fewer the status code may still be on its way.
        if (left < 12) break;  // the status line is not complete yet
      }
      LINTEL_LOGW(kTag, "relay frame of nonsense length %u (type %u), dropping the connection", getLe16(at),
                  left >= 4 ? getLe16(at + 2) : 0u);
      // Without a believable length the start of the next frame is unknown, so all the held bytes
      // go.
      offset = relayLen_;
      sane = false;
      break;
    }
    switch (frame.type) {
      case kRelayLoginRequest: {
        std::string text;
        {
          std::lock_guard lock(mutex_);
          // Copied so that mutex_ is free again before the send, which may wait for a slow peer.
          text = loginText_;
        }
        const auto reply = buildLoginReply(text);
        {
          std::lock_guard lock(sendMutex_);
          if (!sendToSocket(reply.data(), reply.size())) LINTEL_LOGW(kTag, "login reply not sent");
        }
        loginStatus_.store(80);
        break;
      }
      case kRelayReply: {
        // The count is capped at the payload, since a larger one would wrap round in the
        // subtraction below. Unlike on the LAN, a record does not continue into the next frame:
        // what is left over is dropped.
        const std::size_t used =
            std::min(config_.replyDispatcher(*this, frame.payload, frame.payloadLength), frame.payloadLength);
        if (used > 0) replyRecordsArrived();
        if (used < frame.payloadLength)
          LINTEL_LOGW(kTag, "relay reply frame ends inside a record: %zu bytes dropped", frame.payloadLength - used);
        break;
      }
      case kRelayStatus: {
        const std::string_view text(reinterpret_cast<const char*>(frame.payload), frame.payloadLength);
        // An "OK" that names none of the three modes leaves the status as it was, and loginWait
        // goes on waiting.
        if (contains(text, "OK")) {
          if (contains(text, "Control Mode")) {
            loginStatus_.store(12);
          } else if (contains(text, "Update Mode")) {
            loginStatus_.store(11);
          } else if (contains(text, "View Mode")) {
            loginStatus_.store(10);
          }
        } else if (contains(text, "Pass Error")) {
          loginStatus_.store(89);
        }
        break;
      }
      default:
        break;
    }
    // A frame of an unknown type is passed over by its length.
    offset += frame.totalLength;
  }
  if (offset > 0) {
    std::memmove(relayBuf_, relayBuf_ + offset, relayLen_ - offset);
    relayLen_ -= offset;
  }
  return sane;
}

// --- LAN link --------------------------------------------------------------------------------

int JNI_iOS_SDK::connectLANZllByIp(const std::string& ip, const std::string& snid) {
  // Checked before a ticket is drawn, so a refused address leaves the current link running. The
  // other paths end the previous link first.
  if (ip.size() > kMaxAddressText) {
    LINTEL_LOGW(kTag, "gateway address of %zu characters refused", ip.size());
    return -1;
  }
  std::unique_lock turn(releaseMutex_, std::defer_lock);
  const std::uint64_t ticket = beginConnect(turn);
  setGatewayIp(ip);
  // The process's link reads the port again at each connect, as it reads the relay.
  if (this == g_relayOfTheSettings.load()) lanPort_.store(lanPortFromDefaults());
  int fd = -1;
  int error = 0;
  const int opened = openTcp(AF_INET, ip, lanPort_.load(), config_.lanTimeout, ticket, fd, error);
  if (opened != 0) return finishConnect(ticket, opened == -3 ? -3 : -1);
  publishSocket(fd);
  // Set before the threads start, because sendNetData puts the SNID into the frames it builds,
  // heartbeats included.
  setSnidBySerial(snid);
  replyLen_ = 0;
  reconnectCount_.store(0);
  // Must come before the threads start: their loops end as soon as they see kConnectNone.
  connectType_.store(kConnectLan);
  linkState_.store(kLinkUp);
  // createPipe has already started the writer when startReader fails; releaseLocked then stops it
  // and closes the socket and the pipe.
  if (createPipe() != 0 || !startReader()) {
    releaseLocked();
    return finishConnect(ticket, -1);
  }
  return finishConnect(ticket, 1);
}

// --- reconnect and release -------------------------------------------------------------------

JNI_iOS_SDK::Millis JNI_iOS_SDK::reconnectPauseAfter(int attempts) const {
  // The first attempt goes at once; after that the pause doubles up to the limit. With a pause of
  // 500 ms and a limit of 3000 ms, the counts 1, 2, 3 and 4 give 500, 1000, 2000 and 3000 ms.
  if (attempts <= 0) return Millis(0);
  Millis pause = config_.reconnectPause;
  for (int i = 1; i < attempts && pause < config_.reconnectPauseLimit; ++i) pause *= 2;
  return std::min(pause, config_.reconnectPauseLimit);
}

// The budget is refilled by a parsed record and not by a mere connection, so a peer that accepts
// and closes each time still uses it up.
void JNI_iOS_SDK::replyRecordsArrived() {
  if (reconnectCount_.exchange(0) != 0) LINTEL_LOGI(kTag, "reply after a reconnect: the link is good again");
}

// One attempt to renew the link. A negative result asks handleLostLink to try again; 1 ends its
// loop, whether the link is back, given up or released.
int JNI_iOS_SDK::Reconnect() {
  const int attempts = reconnectCount_.fetch_add(1);
  if (attempts >= kMaxReconnectFailures) {
    // The loss belongs to this link: a connect that succeeds before it is delivered has made
    // another one, which keeps it.
    const std::uint64_t generation = generation_->load();
    // Read before the release: a connect waiting for its turn can begin as soon as the release is
    // over, and giveUpPause has to notice it.
    const std::uint64_t begun = connectsBegun_.load();
    ReleaseResource();
    giveUpPause(begun);
    reconnectCount_.store(0);  // a fresh budget by the time the delegate hears of the loss
    sendDisconnectionMessage(generation);
    return 1;
  }
  LINTEL_LOGI(kTag, "Reconnect");
  if (linkState_.load() == kLinkIdle) {
    LINTEL_LOGI(kTag, "Reconnect - No Connect");
    return 1;
  }
  closeSocket();
  // A peer that refuses at once, or accepts and closes, is not tried in a busy loop.
  if (const Millis pause = reconnectPauseAfter(attempts); pause.count() > 0) {
    if (config_.reconnectSleep) {
      config_.reconnectSleep(pause);
    } else {
      sleepUnlessReleased(pause);
    }
  }
  if (connectType_.load() == kConnectNone) return 1;  // released meanwhile
  const int type = connectType_.load();
  int fd = -1;
  int error = 0;
  if (type == kConnectCloud) {
    LINTEL_LOGI(kTag, "Reconnect - NET_CONNECT");
    linkState_.store(kLinkLost);
    std::string host;
    int port;
    {
      std::lock_guard lock(mutex_);
      host = cloudHost_;
      port = cloudPort_;
    }
    // With ticket 0 the wait is abandoned when connectType_ becomes kConnectNone, and not by
    // comparing tickets.
    const int opened = openTcp(AF_INET, host, port, config_.cloudTimeout, 0, fd, error);
    if (opened != 0) return opened == -3 ? -3 : -1;
    publishSocket(fd);
    relayLen_ = 0;
    loginStatus_.store(0);
    const int result = loginWait(0);
    // A refused password (-2) is negative like the rest, so the login is tried again until the
    // budget is spent.
    if (result != 1) {
      closeSocket();
      return result;
    }
  } else if (type == kConnectLan) {
    LINTEL_LOGI(kTag, "Reconnect - LAN_CONNECT");
    const int opened = openTcp(AF_INET, getGatewayIp(), lanPort_.load(), config_.lanTimeout, 0, fd, error);
    if (opened == -3) {
      LINTEL_LOGW(kTag, "connect timeout");
      return -3;
    }
    if (opened == -4) {
      LINTEL_LOGW(kTag, "create LANScoket error");
      return -1;
    }
    if (opened != 0) {
      LINTEL_LOGW(kTag, "connect error errno num = %d", error);
      return -1;
    }
    publishSocket(fd);
  } else {
    return -1;
  }
  {
    // releaseLocked takes the same mutex for its second store: either this sees kConnectNone, or
    // the release comes later and overwrites kLinkUp.
    std::lock_guard lock(sendMutex_);
    if (connectType_.load() == kConnectNone) return 1;  // released meanwhile
    linkState_.store(kLinkUp);
  }
  // The attempt counts as good only once a reply record comes on the new connection.
  LINTEL_LOGI(kTag, "Reconnect OK");
  return 1;
}

// A new link starts from nothing. A release under way on another thread (the reader giving up
// after its reconnects) counts as something: until it has joined the previous link's threads
// they still run, and with the new link's type set they would take its socket and pipe for
// theirs.
void JNI_iOS_SDK::releaseBeforeConnecting() {
  // The count also covers threads whose handles a release has already moved out for joining, which
  // the check of the handles below would miss.
  bool threadsLeft = runningThreads_.load() > 0;
  {
    std::lock_guard lock(mutex_);
    threadsLeft = threadsLeft || reader_.joinable() || writer_.joinable() || endedReader_.joinable();
  }
  if (socket_.load() >= 0 || connectType_.load() != kConnectNone || threadsLeft) releaseLocked();
}

std::uint64_t JNI_iOS_SDK::beginConnect(std::unique_lock<std::mutex>& turn) {
  // Drawn before waiting for the turn: a release asked for during the wait gets a higher ticket
  // and cancels this connect.
  const std::uint64_t ticket = tickets_.fetch_add(1) + 1;
  turn.lock();
  // Counted once the connect has its turn; this ends a giveUpPause in the reader early, which
  // releaseBeforeConnecting may be about to join.
  connectsBegun_.fetch_add(1);
  releaseBeforeConnecting();
  return ticket;
}

int JNI_iOS_SDK::finishConnect(std::uint64_t ticket, int result) {
  // A release asked for during the connect is still waiting for the turn; the fresh link is ended
  // here, so that the caller does not get 1 for it.
  if (result == 1 && abandoned(ticket)) {
    LINTEL_LOGI(kTag, "connect released meanwhile");
    releaseLocked();
    result = -1;
  }
  // Only a successful connect makes loss messages of the previous link stale.
  if (result == 1) generation_->fetch_add(1);
  std::uint64_t done = connectDone_.load();
  // Raises connectDone_ to the ticket and never lowers it; a failed exchange loads the current
  // value into `done`. Failed connects are recorded as well.
  while (done < ticket && !connectDone_.compare_exchange_weak(done, ticket)) {
  }
  return result;
}

bool JNI_iOS_SDK::abandoned(std::uint64_t ticket) const {
  if (ticket == 0) return connectType_.load() == kConnectNone;
  // A release with ticket 6 abandons connect 5, while one with ticket 4 came before it and does
  // not count.
  return releaseAsked_.load() > ticket;
}

// Holds the loss message back for a while, to let a connect that is about to begin make it stale.
// It ends at once when a connect gets its turn, since that one may be waiting for this thread to
// finish.
void JNI_iOS_SDK::giveUpPause(std::uint64_t connectsBegunBefore) {
  const auto end = std::chrono::steady_clock::now() + config_.giveUpPause;
  while (connectsBegun_.load() == connectsBegunBefore) {
    const auto left = std::chrono::ceil<Millis>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
  }
}

void JNI_iOS_SDK::ReleaseResource() {
  if (std::this_thread::get_id() == readerId_.load()) {
    // The reader giving up. When a connect or a release holds the turn, it is ending this link
    // and waits for this thread: just stop.
    std::unique_lock turn(releaseMutex_, std::try_to_lock);
    if (!turn.owns_lock()) {
      std::lock_guard lock(sendMutex_);
      connectType_.store(kConnectNone);
      linkState_.store(kLinkIdle);
      return;
    }
    releaseLocked();
    return;
  }
  // Threads other than the reader may wait for the turn, so they take a ticket and queue up.
  releaseWithTicket(tickets_.fetch_add(1) + 1);
}

// Fixes the place of the release now and carries it out when the returned function is called: a
// connect asked for in between keeps its link. The function refers to this link, which must still
// exist then.
std::function<void()> JNI_iOS_SDK::releaseInTurn() {
  const std::uint64_t ticket = tickets_.fetch_add(1) + 1;
  return [this, ticket] { releaseWithTicket(ticket); };
}

void JNI_iOS_SDK::releaseWithTicket(std::uint64_t ticket) {
  // Raised before waiting for the turn, so that a connect now holding it gives up within about a
  // slice instead of running into its time-out.
  std::uint64_t asked = releaseAsked_.load();
  while (asked < ticket && !releaseAsked_.compare_exchange_weak(asked, ticket)) {
  }
  std::lock_guard turn(releaseMutex_);
  // A connect asked for after this release has had its turn: its link stays.
  if (connectDone_.load() > ticket) return;
  releaseLocked();
}

// Ends the threads and closes socket and pipe; the caller holds the turn. It may run with no link
// at all, and also on the reader itself.
void JNI_iOS_SDK::releaseLocked() {
  // Clearing the flag cancels a running search, and the pause gives the search time to notice.
  if (inFindbox_.exchange(0) != 0) std::this_thread::sleep_for(config_.discoveryStopPause);
  // First without the send mutex, so that a writer waiting on a stalled peer lets go of it;
  // then again under it, so that a reconnect finishing meanwhile cannot mark the link up.
  connectType_.store(kConnectNone);
  linkState_.store(kLinkIdle);
  {
    std::lock_guard lock(sendMutex_);
    connectType_.store(kConnectNone);
    linkState_.store(kLinkIdle);
  }
  // A firmware piece waiting for its answer stops waiting.
  { std::lock_guard lock(flashMutex_); }
  // Passing through flashMutex_ just before lets a waiter that holds it, having checked its
  // condition but not yet slept, reach its wait, so that the wake-up is not lost.
  flashChanged_.notify_all();
  std::thread reader, writer, ended;
  {
    // The handles are moved out and joined without mutex_, because the reader takes that mutex
    // itself and could otherwise never end.
    std::lock_guard lock(mutex_);
    reader = std::move(reader_);
    writer = std::move(writer_);
    ended = std::move(endedReader_);
  }
  if (reader.joinable()) {
    if (reader.get_id() == std::this_thread::get_id()) {
      std::lock_guard lock(mutex_);
      endedReader_ = std::move(reader);  // ends when this call returns; joined later
    } else {
      reader.join();
    }
  }
  if (ended.joinable()) ended.join();
  if (writer.joinable()) writer.join();
  // Only after the joins, since both threads use the descriptors without a lock.
  closeSocket();
  closePipe();
}

void JNI_iOS_SDK::keepThread(std::thread& slot, std::thread fresh) {
  std::thread old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(slot);
    slot = std::move(fresh);
  }
  // Never reached while connects and releases take turns; a handle is never dropped joinable.
  if (old.joinable()) old.join();
}

// --- send pipe and writer --------------------------------------------------------------------

int JNI_iOS_SDK::createPipe() {
  closePipe();
  int fds[2] = {-1, -1};
  // Up to 101 tries with 10 ms between them, about one second, for a process that is short of
  // descriptors for a moment.
  for (int attempt = 0; ::pipe2(fds, O_CLOEXEC) != 0; ++attempt) {
    if (attempt >= 100) {
      LINTEL_LOGE(kTag, "no send pipe: %s", std::strerror(errno));
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A full pipe refuses a record rather than blocking the command's caller.
  setBlocking(fds[1], false);
  {
    std::unique_lock lock(pipeMutex_);
    pipeRead_ = fds[0];
    pipeWrite_.store(fds[1]);
  }
  try {
    // Counted before the start, because the thread counts itself out at its end; taken back when
    // it cannot start.
    runningThreads_.fetch_add(1);
    keepThread(writer_, std::thread([this] { gatewayWriterThread(); }));
  } catch (const std::system_error& e) {
    runningThreads_.fetch_sub(1);
    LINTEL_LOGE(kTag, "writer thread not started: %s", e.what());
    return -1;
  }
  return 0;
}

void JNI_iOS_SDK::closePipe() {
  // The exclusive lock waits for commands in writeRecord, which hold it shared, so no record goes
  // to a closed descriptor. The writer polls pipeRead_ without this lock and must have ended
  // before.
  std::unique_lock lock(pipeMutex_);
  if (const int fd = pipeWrite_.exchange(-1); fd >= 0) ::close(fd);
  if (pipeRead_ >= 0) ::close(pipeRead_);
  pipeRead_ = -1;
}

// Gives -1 when the link is not up, otherwise 1 for a record put into the pipe and 0 for one
// refused. 1 does not mean that the gateway has received it.
int JNI_iOS_SDK::queueCommand(const std::uint8_t* payload, std::size_t n, std::uint8_t pipeType) {
  if (linkState_.load() != kLinkUp) {
    lostConnect();
    return -1;
  }
  return sendNetData(payload, n, pipeType);
}

int JNI_iOS_SDK::sendNetData(const std::uint8_t* payload, std::size_t length, std::uint8_t type) {
  // Each command puts off the next heartbeat.
  idleWaits_.store(0);
  PipeRecord record;
  const int connectType = connectType_.load();
  if (!buildPipeRecord(record, connectType, unpackSnid(snid_.load()), payload, length, type)) {
    if (connectType != kConnectNone)
      LINTEL_LOGW(kTag, "payload of %zu bytes does not fit one frame; not sent", length);
    return 0;
  }
  return writeRecord(record);
}

// Takes a finished frame and adds no SNID, unlike sendNetData. The first two bytes of the record
// hold length and type, which the writer reads back.
int JNI_iOS_SDK::WriteToPipeWithMSG(const std::uint8_t* msg, std::size_t length, std::uint8_t type) {
  if (length == 0 || length > kMaxPipeFrame) {
    LINTEL_LOGW(kTag, "frame of %zu bytes does not fit a pipe record; not sent", length);
    return 0;
  }
  PipeRecord record;
  record[0] = static_cast<std::uint8_t>(length);
  record[1] = type;
  std::memcpy(record.data() + kPipeRecordHead, msg, length);
  return writeRecord(record);
}

int JNI_iOS_SDK::writeRecord(const PipeRecord& record) {
  // Shared, so that commands from several threads do not wait for each other; only closePipe is
  // kept out.
  std::shared_lock lock(pipeMutex_);
  const int fd = pipeWrite_.load();
  if (fd < 0) return 0;
  ssize_t n;
  do {
    // The whole fixed-size record is written however short the frame is, so that the writer finds
    // the next one by counting bytes.
    n = ::write(fd, record.data(), record.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(record.size())) {
    LINTEL_LOGW(kTag, "send pipe refused a record: %s", n < 0 ? std::strerror(errno) : "short write");
    return 0;
  }
  return 1;
}

bool JNI_iOS_SDK::sendSrpc2WithMSG(const std::uint8_t* msg, std::size_t andLength) {
  const auto frame = buildDirectFrame(unpackSnid(snid_.load()), msg, andLength);
  if (frame.empty()) {
    LINTEL_LOGW(kTag, "direct message of %zu bytes refused", andLength);
    return false;
  }
  // Goes straight to the socket and may overtake records still in the pipe. The mutex keeps its
  // bytes from mixing with the writer's, and the caller may be held up to the send time-out.
  std::lock_guard lock(sendMutex_);
  return sendToSocket(frame.data(), frame.size());
}

void JNI_iOS_SDK::sleepUnlessReleased(Millis total) {
  const auto end = std::chrono::steady_clock::now() + total;
  while (connectType_.load() != kConnectNone) {
    // Rounded up: cut off, the last 0.4 ms would count as 0 and end the pause too early.
    const auto left = std::chrono::ceil<Millis>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return;
    ::poll(nullptr, 0, static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
  }
}

void JNI_iOS_SDK::writerPause(Millis total) {
  if (config_.writerPause)
    config_.writerPause(total);
  else
    sleepUnlessReleased(total);
}

// Sends the pipe's records one at a time and in order. A record read while the link is down stays
// pending and goes out after the reconnect; one whose write fails is dropped.
void JNI_iOS_SDK::gatewayWriterThread() {
  std::uint8_t* const record = writerRecord_.data();
  bool pending = false;  // a record read from the pipe and not yet written
  while (connectType_.load() != kConnectNone) {
    if (!pending) {
      pollfd p{pipeRead_, POLLIN, 0};
      if (::poll(&p, 1, kWaitSliceMs) <= 0) continue;
      std::size_t got = 0;
      while (got < kPipeRecordSize) {
        // The read end blocks, so once some bytes are there this waits for the rest of the record.
        const ssize_t n = ::read(pipeRead_, record + got, kPipeRecordSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got < kPipeRecordSize) continue;
      pending = true;
      // Cleared before the record is sent; afterwards it could wipe out an answer that came
      // quickly.
      if (record[1] == kPipeSceneCreate) semScene_.store(0);
    }
    // While the link is down (reconnecting, or logging in to the relay again) the record waits.
    bool written = false;
    bool failed = false;
    {
      std::lock_guard lock(sendMutex_);
      // Checked under the send mutex, so that the socket cannot be replaced between the check and
      // the write.
      if (linkState_.load() == kLinkUp) {
        written = sendToSocket(record + kPipeRecordHead, record[0]);
        failed = !written;
      }
    }
    if (!written && !failed) {
      sleepUnlessReleased(Millis(kWaitSliceMs));
      continue;
    }
    pending = false;
    if (failed) {
      int up = kLinkUp;
      // Only an up link is marked: a state that a release or the reader has set meanwhile must
      // stay. The reader sees the mark after its current wait and reconnects.
      if (linkState_.compare_exchange_strong(up, kLinkWriteFailed))
        LINTEL_LOGW(kTag, "socket write failed: %s", std::strerror(errno));
      continue;
    }
    if (record[1] == kPipeGroupControl) {
      // Spaces group commands: the next record is not taken from the pipe until 200 ms have
      // passed.
      writerPause(Millis(kGroupPauseMs));
    } else if (record[1] == kPipeSceneCreate) {
      for (int i = 0; i < kSceneWaitSteps && semScene_.load() == 0; ++i) writerPause(Millis(kSceneWaitStepMs));
    }
  }
  runningThreads_.fetch_sub(1);
}

// --- reader ----------------------------------------------------------------------------------

bool JNI_iOS_SDK::startReader() {
  try {
    runningThreads_.fetch_add(1);
    std::thread reader([this] { gatewayReaderThread(); });
    // Lets ReleaseResource recognise a call from the reader, which must neither join itself nor
    // wait for the turn.
    readerId_.store(reader.get_id());
    keepThread(reader_, std::move(reader));
  } catch (const std::system_error& e) {
    runningThreads_.fetch_sub(1);
    LINTEL_LOGE(kTag, "reader thread not started: %s", e.what());
    return false;
  }
  return true;
}

void JNI_iOS_SDK::gatewayReaderThread() {
  while (connectType_.load() != kConnectNone) {
    // Loaded on each pass, since a reconnect puts another socket in its place.
    const int fd = socket_.load();
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kWaitSliceMs);
    bool lost = false;
    if (ready == 0) {
      // Counts empty waits of about 10 ms, and this loop does not reset the count when data comes
      // in. With a limit of 300, the 301st empty wait, after some 3 s, sends a heartbeat.
      if (idleWaits_.fetch_add(1) + 1 > config_.heartbeatIdleWaits) {
        idleWaits_.store(0);
        const int type = connectType_.load();
        if (linkState_.load() == kLinkUp && (type == kConnectLan || type == kConnectCloud))
          sendNetData(kHeartbeat, sizeof kHeartbeat, kPipeHeartbeat);
      }
    } else if (ready < 0) {
      lost = errno != EINTR;
    } else {
      const int type = connectType_.load();
      if (type == kConnectLan) {
        lost = !readLan(fd);
      } else if (type == kConnectCloud) {
        lost = !readCloud(fd);
      }
    }
    // Checked again because a release may have come during the wait or the parsing; it must not
    // start a reconnect.
    if (connectType_.load() == kConnectNone) break;
    if (lost || linkState_.load() == kLinkWriteFailed) handleLostLink();
  }
  // The system may give this thread's id to a later thread, which would then be taken for the
  // reader.
  readerId_.store(std::thread::id());
  runningThreads_.fetch_sub(1);
}

void JNI_iOS_SDK::handleLostLink() {
  lostConnect();
  {
    // Under the mutex that releaseLocked takes, so that a released link is not turned from idle to
    // lost.
    std::lock_guard lock(sendMutex_);
    if (connectType_.load() == kConnectNone) return;
    linkState_.store(kLinkLost);
  }
  // Bytes of a cut record belong to the old connection and must not be joined with the first ones
  // of the new.
  replyLen_ = 0;
  relayLen_ = 0;
  // Ends by itself: when the attempts are used up, Reconnect gives the link up and returns 1.
  while (Reconnect() < 0) {
  }
  idleWaits_.store(0);
}

bool JNI_iOS_SDK::readLan(int fd) {
  const std::size_t room = std::min(kReadSize, sizeof replyBuf_ - replyLen_);
  const ssize_t n = ::recv(fd, replyBuf_ + replyLen_, room, 0);
  // An interrupted or timed-out read is no loss; the reader simply polls again.
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) {
    LINTEL_LOGW(kTag, "gateway closed the connection");
    return false;
  }
  processLanRead(static_cast<std::size_t>(n));
  return true;
}

// Takes bytes along the same path as readLan. Each portion counts as one read, which matters to
// heldBytesContinueInto.
void JNI_iOS_SDK::lanDataProc(const std::uint8_t* data, std::size_t byteRead) {
  while (byteRead > 0) {
    const std::size_t take = std::min({byteRead, kReadSize, sizeof replyBuf_ - replyLen_});
    std::memcpy(replyBuf_ + replyLen_, data, take);
    processLanRead(take);
    data += take;
    byteRead -= take;
  }
}

// Expects the `n` new bytes already in place behind the held ones. Whole records go to the
// dispatcher, and a cut one moves to the front for the next read.
void JNI_iOS_SDK::processLanRead(std::size_t n) {
  const std::size_t held = replyLen_;
  replyLen_ += n;
  if (held > 0 && !heldBytesContinueInto(held, n)) {
    // The held bytes were no record's head: the new read is parsed from its own first byte.
    LINTEL_LOGW(kTag, "%zu bytes held from an earlier read start no record (code 0x%02x); dropped", held,
                replyBuf_[0]);
    // With 3 held bytes and 10 new ones, the 10 move to the front and replyLen_ becomes 10.
    std::memmove(replyBuf_, replyBuf_ + held, n);
    replyLen_ = n;
  }
  // Capped, as a larger count would make the remaining length wrap round.
  const std::size_t used = std::min(config_.replyDispatcher(*this, replyBuf_, replyLen_), replyLen_);
  if (used > 0) replyRecordsArrived();
  std::memmove(replyBuf_, replyBuf_ + used, replyLen_ - used);
  replyLen_ -= used;
  if (replyLen_ >= kMaxReplyRecord) {
    // No record is this long: the parser could not follow the stream.
    LINTEL_LOGW(kTag, "%zu bytes of replies could not be parsed; dropped", replyLen_);
    replyLen_ = 0;
  }
  if (replyLen_ > 0) LINTEL_LOGD(kTag, "holding %zu bytes of a record cut by the end of a read", replyLen_);
}

// Decides whether the bytes left from earlier reads and the new ones form one record. Without this
// check, a stray leftover would shift the start of the answers that follow.
bool JNI_iOS_SDK::heldBytesContinueInto(std::size_t held, std::size_t fresh) const {
  const std::uint8_t* freshBytes = replyBuf_ + held;
  // An unknown code starts no record.
  if (!isReplyCode(replyBuf_[0])) return false;
  // A read that is whole answers by itself is a new answer, not the rest of the held one.
  if (areWholeSoundRecords(freshBytes, fresh)) return false;
  // Joined, the held record must be one whose fields fit.
  const std::size_t joined = held + fresh;
  if (joined < 2) return true;
  // The second byte counts the bytes after the first two, so 5 means a record of 7 bytes; code
  // 0xFA has a fixed size of 7.
  const std::size_t size = replyBuf_[0] == 0xFA ? 7 : std::size_t{replyBuf_[1]} + 2;
  // With 3 bytes held, 10 new and a length byte of 20, the record needs 22 bytes and only 13 are
  // there, so they are kept.
  if (size > joined) return true;  // still waiting for its rest
  return soundReplyRecordSize(replyBuf_, joined) == size;
}

bool JNI_iOS_SDK::readCloud(int fd) {
  const std::size_t room = std::min(kReadSize, sizeof relayBuf_ - relayLen_);
  const ssize_t n = ::recv(fd, relayBuf_ + relayLen_, room, 0);
  if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
  if (n == 0) {
    LINTEL_LOGW(kTag, "relay closed the connection");
    return false;
  }
  relayLen_ += static_cast<std::size_t>(n);
  // False here means nonsense in the stream, which the reader treats like a lost connection.
  return processRelayBuffer();
}
