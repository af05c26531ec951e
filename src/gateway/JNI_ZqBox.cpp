/*
 * Searches the local network for gateways and gives the link the address and serial it needs to
 * connect. The UDP search broadcasts a request, collects the answers in a table guarded by a mutex
 * and fills in the link only when exactly one gateway answered. The SSDP search bypasses that
 * table and takes the first answer it can parse. Connecting over the LAN first releases the old
 * connection, then runs the UDP search and either connects or returns the count so that the caller
 * can choose from the lists.
 */
#include "gateway/JNI_ZqBox.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "gateway/JNI_iOS_SDK.h"
#include "platform/log.h"

using namespace lintel::gateway;

namespace {

constexpr const char* kTag = "gateway";
constexpr std::size_t kMaxAnswer = 255;
constexpr std::size_t kInterfaceListBytes = 16 * 1024;
// A char array without a terminating zero, so sizeof sends exactly the five letters.
constexpr char kSearchRequest[] = {'G', 'E', 'T', 'I', 'P'};
constexpr const char* kSsdpSearch =
    "M-SEARCH * HTTP/1.1\r\n"
    "Host:239.255.255.250:1900\r\n"
    "ST:upnp:rootdevice\r\n"
    "Man:\"ssdp:discover\"\r\n"
    "MX:3\r\n"
    "\r\n";

// Takes host byte order, as the interface records hold it, so that masks can be applied as plain
// integers before the conversion here.
std::string ipv4Text(std::uint32_t hostOrder) {
  in_addr a{};
  a.s_addr = htonl(hostOrder);
  char text[INET_ADDRSTRLEN] = {};
  return ::inet_ntop(AF_INET, &a, text, sizeof text) ? std::string(text) : std::string();
}

// The lines of a datagram, split at CR and LF (empty lines dropped).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // The loop runs one step past the end so that a last line without CR or LF is still added. The
  // views point into the caller's text, which must outlive them.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (i > start) lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// A UDP socket closed when it goes out of scope.
struct UdpSocket {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ~UdpSocket() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<sockaddr_in> ipv4Destination(const std::string& address, int port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  // Only dotted IPv4 text is accepted; a host name gives none, since nothing is resolved here.
  if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return std::nullopt;
  return to;
}

// 1 readable, 0 nothing within the wait, -1 failed.
int waitReadable(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(wait.count()));
  // poll also returns a positive count for an error on the socket; the recvfrom that follows then
  // reports it.
  return r > 0 ? 1 : r == 0 ? 0 : -1;
}

template <std::size_t N>
std::string rowText(const std::array<char, N>& row) {
  // strnlen stops at the row's end, so even a row without a terminator is read within bounds.
  return std::string(row.data(), ::strnlen(row.data(), N));
}

template <std::size_t N>
void setRow(std::array<char, N>& row, const std::string& text) {
  // Clearing first removes the tail of a longer earlier text, and copying at most N - 1 characters
  // keeps the last one zero.
  row.fill(0);
  std::memcpy(row.data(), text.data(), std::min(text.size(), N - 1));
}

}  // namespace

// --- helpers ---------------------------------------------------------------------------------

std::optional<std::string> lintel::gateway::chooseBroadcastAddress(const std::vector<InterfaceRecord>& interfaces) {
  std::optional<std::uint32_t> lastAddress;
  std::uint32_t lastMask = 0;
  for (const auto& i : interfaces) {
    if (i.promiscuous) LINTEL_LOGI(kTag, "the interface is PROMISC");
    if (!i.address) continue;
    // An address without a netmask ends the choice with none, even if an earlier interface had
    // both.
    if (!i.netmask) return std::nullopt;
    lastAddress = i.address;
    lastMask = *i.netmask;
    if (!i.broadcast) continue;
    // wlan0 or eth0 with a broadcast address wins at once; otherwise the last interface that had
    // an address is used below.
    if (i.name == "wlan0" || i.name == "eth0") return ipv4Text(*i.broadcast);
  }
  if (!lastAddress) return std::nullopt;
  const std::string own = ipv4Text(*lastAddress);
  const std::string computed = ipv4Text(*lastAddress | ~lastMask);
  if (computed.find(own) != std::string::npos) return std::string("255.255.255.255");
  return computed;
}

// --- the discovery object --------------------------------------------------------------------

JNI_ZqBox& JNI_ZqBox::defaultJNI_ZqBox() { return JNI_iOS_SDK::defaultJNI_iOS_SDK().jni_box(); }

JNI_ZqBox& JNI_ZqBox::defaultJNI_ZqBoxWithObject(JNI_iOS_SDK& link) { return link.jni_box(); }

JNI_ZqBox::JNI_ZqBox(JNI_iOS_SDK& link, DiscoveryConfig config) : link_(link), config_(std::move(config)) {}

// The link's flag is both the running mark and the cancel request: setting it to 0 during a UDP
// search stops that search after its current wait.
bool JNI_ZqBox::cancelled() const { return link_.bInFindbox() == 0; }

std::optional<std::string> JNI_ZqBox::getBroadcastIP(int socket) const {
  std::vector<char> buffer(kInterfaceListBytes);
  ifconf list{};
  list.ifc_len = static_cast<int>(buffer.size());
  list.ifc_buf = buffer.data();
  if (::ioctl(socket, SIOCGIFCONF, &list) < 0) {
    LINTEL_LOGW(kTag, "no interface list: %s", std::strerror(errno));
    return std::nullopt;
  }
  std::vector<InterfaceRecord> records;
  const std::size_t count = static_cast<std::size_t>(list.ifc_len) / sizeof(ifreq);
  for (std::size_t n = 0; n < count; ++n) {
    const ifreq& entry = list.ifc_req[n];
    if (entry.ifr_addr.sa_family != AF_INET) continue;
    InterfaceRecord r;
    r.name.assign(entry.ifr_name, ::strnlen(entry.ifr_name, IFNAMSIZ));
    // Each query starts from a fresh ifreq holding just the name, because the kernel writes its
    // answer into a union shared by flags and addresses. A failed query gives none, so an
    // interface may lack a netmask or broadcast address.
    const auto read = [&](unsigned long request, bool flags = false) -> std::optional<std::uint32_t> {
      ifreq q{};
      std::memcpy(q.ifr_name, entry.ifr_name, IFNAMSIZ);
      if (::ioctl(socket, request, &q) < 0) return std::nullopt;
      // ifr_flags is a signed short; going through uint16_t keeps its top bit from spreading into
      // the upper half.
      if (flags) return static_cast<std::uint32_t>(static_cast<std::uint16_t>(q.ifr_flags));
      sockaddr_in a{};
      std::memcpy(&a, &q.ifr_addr, sizeof a);
      return ntohl(a.sin_addr.s_addr);
    };
    if (const auto flags = read(SIOCGIFFLAGS, true)) r.promiscuous = (*flags & IFF_PROMISC) != 0;
    r.address = read(SIOCGIFADDR);
    r.netmask = read(SIOCGIFNETMASK);
    r.broadcast = read(SIOCGIFBRDADDR);
    records.push_back(std::move(r));
  }
  return chooseBroadcastAddress(records);
}

bool JNI_ZqBox::addGateway(const std::string& address, const std::string& serial) {
  // A row needs one character for its terminator, so a text as long as the row is refused rather
  // than cut; a cut text would no longer match in the duplicate check below.
  if (address.size() >= kAddressRow || serial.size() >= kSerialRow) {
    LINTEL_LOGW(kTag, "gateway answer with an address of %zu or a serial of %zu characters ignored", address.size(),
                serial.size());
    return false;
  }
  // Held from the duplicate check to the count, so two callers cannot add the same gateway or take
  // the same row.
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count_; ++i)
    if (rowText(addresses_[i]) == address || rowText(serials_[i]) == serial) return false;
  if (count_ >= kTableRows) {
    LINTEL_LOGW(kTag, "more than %d gateways answered; %s ignored", kTableRows, serial.c_str());
    return false;
  }
  setRow(addresses_[count_], address);
  setRow(serials_[count_], serial);
  ++count_;
  return true;
}

// Returns the number of gateways in the table, or 0 when the search could not start or was
// cancelled. Each pass sends one request and waits for up to two answers, so a gateway may answer
// several times; addGateway keeps it to one row.
int JNI_ZqBox::findZqBoxByUDP() {
  UdpSocket sock;
  if (sock.fd < 0) {
    LINTEL_LOGW(kTag, "no UDP socket for the gateway search: %s", std::strerror(errno));
    return 0;
  }
  const int one = 1;
  if (::setsockopt(sock.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
    LINTEL_LOGW(kTag, "no broadcast on the search socket: %s", std::strerror(errno));
    return 0;
  }
  // Must be set before the first wait, since cancelled() reads 0 as a request to stop.
  link_.setBInFindbox(1);
  struct ClearFlag {
    JNI_iOS_SDK& link;
    // Runs on every return below, so a failed or cancelled search does not leave the link marked
    // as searching.
    ~ClearFlag() { link.setBInFindbox(0); }
  } clearFlag{link_};

  const auto address = config_.searchAddress ? config_.searchAddress : getBroadcastIP(sock.fd);
  const auto to = address ? ipv4Destination(*address, config_.searchPort) : std::nullopt;
  if (!to) {
    LINTEL_LOGW(kTag, "no broadcast address for the gateway search");
    return 0;
  }
  {
    std::lock_guard lock(mutex_);
    // Only the count is reset; old text stays in the rows but is out of reach of the getters. A
    // search that fails before this point keeps the previous results.
    count_ = 0;
  }
  char answer[kMaxAnswer + 1];
  for (int pass = 0; pass < config_.searchPasses; ++pass) {
    if (::sendto(sock.fd, kSearchRequest, sizeof kSearchRequest, 0, reinterpret_cast<const sockaddr*>(&*to),
                 sizeof *to) < 0)
      LINTEL_LOGW(kTag, "gateway search request not sent: %s", std::strerror(errno));
    for (int wait = 0; wait < 2; ++wait) {
      const int ready = waitReadable(sock.fd, config_.answerWait);
      // Checked before the socket is read, so a cancel takes effect even when an answer has
      // arrived. Rows already added stay in the table.
      if (cancelled()) return 0;
      if (ready <= 0) continue;
      // The sender's address goes to its own record: the next requests still go to `to`.
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n =
          ::recvfrom(sock.fd, answer, kMaxAnswer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      // A failed receive gives up the rest of this pass, and the next pass sends a new request.
      if (n < 0) break;
      const auto sender = sock_ntop(reinterpret_cast<const sockaddr*>(&from), fromLength);
      if (!sender) continue;
      for (const auto line : splitLines(std::string_view(answer, static_cast<std::size_t>(n)))) {
        if (line.find("SN:") == std::string_view::npos) continue;
        // A line SN:1234 adds 1234 under the sender's address.
        addGateway(*sender, std::string(line.substr(3)));
      }
    }
  }
  int found;
  std::string address0, serial0;
  {
    std::lock_guard lock(mutex_);
    found = count_;
    // Copied under the lock and used only when found is 1, so leftover text in row 0 is ignored
    // when nothing answered.
    address0 = rowText(addresses_[0]);
    serial0 = rowText(serials_[0]);
  }
  // With several gateways the link's address and serial stay as they were, because the choice
  // belongs to the caller.
  if (found == 1) {
    link_.setGatewayIp(address0);
    setSnidByUdp(serial0);
  }
  LINTEL_LOGI(kTag, "gateway search found %d gateway(s)", found);
  return found;
}

// Returns 1 once an answer is taken, -1 on a socket error or a wait without an answer, and 0 when
// all passes brought only unusable answers. It does not look at the cancel flag.
int JNI_ZqBox::findZqBoxByUpnp() {
  UdpSocket sock;
  if (sock.fd < 0) return -1;
  const auto to = ipv4Destination(config_.ssdpAddress, config_.ssdpPort);
  if (!to) return -1;
  char answer[kMaxAnswer + 1];
  for (int pass = 0; pass < config_.ssdpPasses; ++pass) {
    if (::sendto(sock.fd, kSsdpSearch, std::strlen(kSsdpSearch), 0, reinterpret_cast<const sockaddr*>(&*to),
                 sizeof *to) < 0)
      LINTEL_LOGW(kTag, "SSDP search not sent: %s", std::strerror(errno));
    for (int wait = 0; wait < 2; ++wait) {
      if (waitReadable(sock.fd, config_.answerWait) <= 0) return -1;
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n =
          ::recvfrom(sock.fd, answer, kMaxAnswer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n < 0) return -1;
      const std::string_view text(answer, static_cast<std::size_t>(n));
      if (text.find("ZqEF") == std::string_view::npos) continue;
      const auto lines = splitLines(text);
      if (lines.empty() || lines[0] != "HTTP/1.1 200 OK") continue;
      for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].find("ZqEF") == std::string_view::npos) continue;
        const auto sender = sock_ntop(reinterpret_cast<const sockaddr*>(&from), fromLength);
        // The serial is parsed before the address is stored, so an unusable line leaves the link's
        // address unchanged.
        if (!sender || !setSnidByUpnp(std::string(lines[i]))) continue;
        link_.setGatewayIp(*sender);
        return 1;
      }
    }
  }
  return 0;
}

void JNI_ZqBox::setSnidByUdp(const std::string& serial) { link_.setSnidBySerial(serial); }

// Takes the fourth dash-separated field between "uuid:" and "::upnp", at most 8 characters of it.
// For uuid:a-b-c-12345678-9::upnp the loop drops a-, b- and c-, leaving 12345678-9, and the serial
// is 12345678.
bool JNI_ZqBox::setSnidByUpnp(const std::string& line) {
  const std::size_t start = line.find("uuid:");
  if (start == std::string::npos) return false;
  const std::size_t end = line.find("::upnp", start);
  if (end == std::string::npos) return false;
  std::string_view uuid = std::string_view(line).substr(start + 5, end - start - 5);
  for (int field = 0; field < 3; ++field) {
    const std::size_t dash = uuid.find('-');
    if (dash == std::string_view::npos) return false;
    uuid.remove_prefix(dash + 1);
  }
  // Without a further dash find returns npos, and the minimum still limits the serial to 8
  // characters.
  const std::string fourth(uuid.substr(0, std::min<std::size_t>(uuid.find('-'), 8)));
  setSnidByUdp(fourth);
  return true;
}

std::optional<std::string> JNI_ZqBox::sock_ntop(const sockaddr* address, std::size_t andLength) {
  if (!address) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  // The length is checked before the copy so that a short address is never read past its end;
  // other families give none.
  if (address->sa_family == AF_INET && andLength >= sizeof(sockaddr_in)) {
    sockaddr_in a{};
    std::memcpy(&a, address, sizeof a);
    if (::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) return std::string(text);
  } else if (address->sa_family == AF_INET6 && andLength >= sizeof(sockaddr_in6)) {
    sockaddr_in6 a{};
    std::memcpy(&a, address, sizeof a);
    if (::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text)) return std::string(text);
  }
  return std::nullopt;
}

std::vector<std::string> JNI_ZqBox::gatewayAddresses() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> rows;
  for (int i = 0; i < count_; ++i) rows.push_back(rowText(addresses_[i]));
  return rows;
}

std::vector<std::string> JNI_ZqBox::gatewaySerials() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> rows;
  for (int i = 0; i < count_; ++i) rows.push_back(rowText(serials_[i]));
  return rows;
}

// --- the link's discovery-dependent operations -----------------------------------------------

int JNI_iOS_SDK::connectLanZLL() {
  {
    // The lock covers only the release, so it is not held during the search, which can last for
    // many waits.
    std::lock_guard turn(releaseMutex_);
    releaseBeforeConnecting();
  }
  const int found = box_->findZqBoxByUDP();
  setBInFindbox(0);
  // Stored for the two list getters below, which check their argument against it.
  setBFindedBOX(found);
  // More than one gateway returns the count without connecting; no gateway, a failed search and a
  // cancelled one all return -1.
  if (found > 1) return found;
  if (found < 1) return -1;
  const auto serials = box_->gatewaySerials();
  if (serials.empty()) return -1;  // a search that ran meanwhile changed the tables
  return connectLANZllByIp(getGatewayIp(), serials[0]);
}

std::optional<std::vector<std::string>> JNI_iOS_SDK::getGatewayIPsByNumber(std::uint32_t number) const {
  // The number is only checked against the table size and the last count; the result is the whole
  // list. Raising a negative count to 0 keeps the unsigned cast from turning it into a huge limit.
  if (number > JNI_ZqBox::kTableRows || number > static_cast<std::uint32_t>(std::max(0, bFindedBOX())))
    return std::nullopt;
  return box_->gatewayAddresses();
}

std::optional<std::vector<std::string>> JNI_iOS_SDK::getBoxSnidsByNmuber(std::uint32_t number) const {
  if (number > JNI_ZqBox::kTableRows || number > static_cast<std::uint32_t>(std::max(0, bFindedBOX())))
    return std::nullopt;
  // Rows are added in pairs, so a serial has the same position here as its address in the address
  // list, provided no search ran between the two calls.
  return box_->gatewaySerials();
}
