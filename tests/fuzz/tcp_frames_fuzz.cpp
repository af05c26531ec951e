// The interleaved frames of the TCP TURN and relay peers, as they come off the connection, and
// the RTP demuxer the frames go to. The input (after its first byte) is written into a local
// socket pair in pieces, and the shared frame reader runs after each piece as on a read event;
// the first byte's top bit chooses the relay's header check ("$" and at most 1500 bytes, a
// bad header skipped) or the TURN peer's (at most 1500 bytes, else the connection is given up).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "fuzz_support.h"
#include "viewer/demuxer/rtp_demuxer.h"
#include "viewer/rtp/rtp.h"
#include "viewer/transports/tcp_peer_io.h"
#include "viewer/utils/log.h"
#include "viewer/utils/ref_pool.h"

namespace {

constexpr int kMaxFrame = 1500;
bool gaveUp = false;

bool relayHeaderOk(void*, const std::uint8_t* header, int size) {
  return size <= kMaxFrame && header[0] == RTP_INTERLEAVED_MAGIC;
}
bool turnHeaderOk(void*, const std::uint8_t*, int size) {
  if (size <= kMaxFrame) return true;
  gaveUp = true;
  return false;
}
void readFailed(void*, int, const char*) { gaveUp = true; }

const tcp_peer_io::frame_peer_t kRelay = {true, "relay", relayHeaderOk, readFailed};
const tcp_peer_io::frame_peer_t kTurn = {false, "turn", turnHeaderOk, readFailed};

int dropPacket(pin_t*, avpacket_t* packet) {
  ref_pool_free(packet);
  return 0;
}

struct Stage {
  int fds[2] = {-1, -1};
  ref_pool_t pool{};
  pin_t base{};
  pin_t* demuxer = nullptr;
  pin_t audio{}, video{};
  async_socket_t sock{};
  Stage() {
    log_set_sink([](int, const char*, size_t, void*) {}, nullptr);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) __builtin_trap();
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    int big = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    if (ref_pool_create(&pool, static_cast<int>(AVPACKET_SIZE(kMaxFrame + 64)), 64) != 0) __builtin_trap();
    if (rtp_demuxer_create(&demuxer, PAYLOAD_TYPE_PCMA, PAYLOAD_TYPE_H264) != 0) __builtin_trap();
    audio.type = 4;
    audio.write = dropPacket;
    video.type = 8;
    video.write = dropPacket;
    rtp_demuxer_set_output_pin(demuxer, &audio);
    rtp_demuxer_set_output_pin(demuxer, &video);
    base.write = dropPacket;
    tcp_peer_io::set_output(&base, demuxer);
    sock.fd = fds[0];
  }
  void drain() {
    std::uint8_t scrap[4096];
    while (::recv(fds[0], scrap, sizeof scrap, 0) > 0) {
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lintel::fuzz::quietLogs();
  static Stage stage;
  if (size == 0) return 0;
  const tcp_peer_io::frame_peer_t& peer = (data[0] & 0x80) ? kTurn : kRelay;
  stage.drain();
  tcp_peer_io::frame_reader_t reader{};
  struct sockaddr_in server {};
  gaveUp = false;
  lintel::fuzz::inReads(data, size, [&](const std::uint8_t* piece, std::size_t n) {
    if (gaveUp) return;
    if (::send(stage.fds[1], piece, n, 0) != static_cast<ssize_t>(n)) __builtin_trap();
    tcp_peer_io::read_frames(&stage.sock, &stage.base, &stage.pool, server, &reader, peer, nullptr);
  });
  if (reader.packet) ref_pool_free(reader.packet);
  return 0;
}
