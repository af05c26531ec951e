// Finding gateways on the home network.
//
// The search broadcasts the five bytes "GETIP" to UDP port 9090 and reads the gateways'
// answers: text lines ended by CR or LF, where a line holding "SN:" carries the gateway's
// serial after its first three characters. Every gateway found is written to a row of two
// 15-row tables (address and serial); the link offers the rows to the login screen and, when
// exactly one gateway answered, connects to it at once (JNI_iOS_SDK::connectLanZLL).
//
// A second search by SSDP (M-SEARCH to 239.255.255.250:1900) is there as well; nothing
// starts it.
//
// Searches run on the caller's thread and block it (12 s without answers with the default
// waits). The link cancels a running search by clearing its bInFindbox flag; the search
// notices after its current wait.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gateway/gateway_frames.h"  // htoi

class JNI_iOS_SDK;
struct sockaddr;

namespace lintel::gateway {

struct DiscoveryConfig {
  // Where the search request goes: none means the broadcast address of the network
  // interfaces (getBroadcastIP); tests put a loopback responder here.
  std::optional<std::string> searchAddress;
  int searchPort = 9090;
  std::string ssdpAddress = "239.255.255.250";
  int ssdpPort = 1900;
  // One wait for an answer (each pass of a search waits at most twice).
  std::chrono::milliseconds answerWait{2000};
  int searchPasses = 3;
  int ssdpPasses = 5;
};

// One IPv4 interface as the system lists it (for the choice of the broadcast address).
struct InterfaceRecord {
  std::string name;
  bool promiscuous = false;
  std::optional<std::uint32_t> address;    // host byte order; none when it cannot be read
  std::optional<std::uint32_t> netmask;    // none when it cannot be read
  std::optional<std::uint32_t> broadcast;  // none when the interface has none
};

// The broadcast address for the interfaces, in the order listed: the broadcast address of the
// first "wlan0" or "eth0" (that has an address and a broadcast address); else address | ~mask
// of the last interface whose address and mask were read, or "255.255.255.255" when that
// text equals or contains the interface's own address. None when an interface's netmask
// cannot be read, or when no interface has an address.
std::optional<std::string> chooseBroadcastAddress(const std::vector<InterfaceRecord>& interfaces);

}  // namespace lintel::gateway

class JNI_ZqBox {
 public:
  static constexpr int kTableRows = 15;
  static constexpr std::size_t kAddressRow = 24;  // characters, terminator included
  static constexpr std::size_t kSerialRow = 32;

  // The discovery object of the process's link.
  static JNI_ZqBox& defaultJNI_ZqBox();
  // The discovery object of `link`.
  static JNI_ZqBox& defaultJNI_ZqBoxWithObject(JNI_iOS_SDK& link);

  // A discovery object working for `link` (which owns it).
  JNI_ZqBox(JNI_iOS_SDK& link, lintel::gateway::DiscoveryConfig config);
  JNI_ZqBox(const JNI_ZqBox&) = delete;
  JNI_ZqBox& operator=(const JNI_ZqBox&) = delete;

  // Searches by broadcast: the number of gateways found (0 when no socket can be made, when
  // there is no broadcast address, when the search is cancelled or nothing answers). When
  // exactly one answers, the link's gateway address and SNID are set from it.
  int findZqBoxByUDP();
  // Searches by SSDP: 1 when a gateway answered (its address and SNID are set on the link),
  // -1 on a wait without answer or a receive error, 0 when no answer fitted.
  int findZqBoxByUpnp();

  // The broadcast address of the interfaces that `socket` sees, or none.
  std::optional<std::string> getBroadcastIP(int socket) const;
  // Sets the link's SNID from a serial text.
  void setSnidByUdp(const std::string& serial);
  // Sets the link's SNID from an SSDP answer line: the fourth "-" field of the text from
  // "uuid:" up to "::upnp", at most 8 characters of it. False, changing nothing, when the line
  // holds no such field.
  bool setSnidByUpnp(const std::string& line);
  static std::uint64_t htoi(std::string_view text) { return lintel::gateway::htoi(text); }
  static char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
  // An IPv4 or IPv6 address as text; none for another family or a short length.
  static std::optional<std::string> sock_ntop(const sockaddr* address, std::size_t andLength);
  // Does nothing: the tables live as long as the process.
  void releaseIpSn() {}

  // The rows the last search filled, in order (address table, serial table).
  std::vector<std::string> gatewayAddresses() const;
  std::vector<std::string> gatewaySerials() const;

 private:
  bool cancelled() const;
  // Adds the gateway of one answer line unless its address or serial is already in a row below
  // `count`; false when it was not added.
  bool addGateway(const std::string& address, const std::string& serial);

  JNI_iOS_SDK& link_;
  lintel::gateway::DiscoveryConfig config_;

  mutable std::mutex mutex_;  // guards the tables
  std::array<std::array<char, kAddressRow>, kTableRows> addresses_{};
  std::array<std::array<char, kSerialRow>, kTableRows> serials_{};
  int count_ = 0;
};
