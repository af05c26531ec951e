// The codec and the sockets against a real STUN peer: coturn's server answers our binding
// requests, and coturn's client reads the binding responses we build.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "support/engine_log.h"
#include "support/engine_runtime.h"
#include "support/stun_server.h"
#include "support/virtual_clock.h"
#include "viewer/net/async_socket.h"
#include "viewer/stun/stun.h"
#include "support/patience.h"

using lintel::testing::have_program;
using lintel::testing::loopback;
using lintel::testing::StunServer;
using lintel::testing::waitUntil;

namespace {

// The engine's runtime for one test: timer heap (virtual time) and I/O queue.
class EngineRuntime : public lintel::testing::EngineRuntimeTest {};

// A UDP socket whose datagrams are parsed as STUN on the I/O thread.
struct StunSocket {
  async_socket_t sock;
  std::mutex mutex;
  std::vector<StunMessage> messages;
  std::vector<sockaddr_in> senders;
  bool answer_binding = false;  // act as a binding responder
  std::atomic<int> answered{0};

  bool open() {
    async_socket_callback_t cb{};
    cb.read_cb = [](async_socket_t* s) {
      auto* self = static_cast<StunSocket*>(s->user_data);
      char buf[1500];
      sockaddr_in from{};
      int n = async_socket_recvfrom(s, buf, sizeof buf, &from);
      StunMessage msg;
      if (n <= 0 || !stun_parse_message(buf, static_cast<unsigned int>(n), &msg)) return;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->messages.push_back(msg);
        self->senders.push_back(from);
      }
      if (self->answer_binding && msg.msgType == stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_REQUEST)) {
        // A success response carrying the request's source, XORed by the caller as the
        // codec expects.
        StunMessage resp;
        stun_init_message(&resp, STUN_METHOD_BINDING, msg.tranId, 0);
        resp.msgType = stun_message_type(STUN_METHOD_BINDING, STUN_CLASS_SUCCESS);
        resp.magicCookie = msg.magicCookie;
        resp.hasXorMappedAddress = true;
        resp.xorMappedAddress.family = 1;
        resp.xorMappedAddress.port = static_cast<uint16_t>(ntohs(from.sin_port) ^ (STUN_MAGIC_COOKIE >> 16));
        resp.xorMappedAddress.addr = ntohl(from.sin_addr.s_addr) ^ STUN_MAGIC_COOKIE;
        char out[1500];
        unsigned int len = stunEncodeMessage(&resp, out, sizeof out, nullptr);
        if (async_socket_sendto(s, out, static_cast<int>(len), &from) == static_cast<int>(len)) ++self->answered;
      }
    };
    if (async_socket_init(&sock, AF_INET, ASYNC_SOCK_DGRAM, &cb, this) != 0) return false;
    sockaddr_in any = loopback();
    return async_socket_bind(&sock, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  }
  uint16_t port() {
    sockaddr_in a{};
    async_socket_getsockname(&sock, &a);
    return ntohs(a.sin_port);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages.size();
  }
};

}  // namespace

TEST_F(EngineRuntime, CoturnAnswersOurBindingRequestWithOurAddress) {
  if (!have_program("turnserver")) GTEST_SKIP() << "coturn's turnserver is not installed";
  lintel::testing::EngineLogCapture quiet;
  StunServer server;
  ASSERT_TRUE(server.running());
  StunSocket client;
  ASSERT_TRUE(client.open());

  StunMessage req;
  stun_init_message(&req, STUN_METHOD_BINDING, nullptr, 7);
  char out[1500];
  unsigned int len = stunEncodeMessage(&req, out, sizeof out, nullptr);
  ASSERT_EQ(len, 20u);
  sockaddr_in to = loopback(server.port());
  // The server needs a moment to start: ask again every 100 ms until it answers.
  bool answered = waitUntil(
      [&] {
        async_socket_sendto(&client.sock, out, static_cast<int>(len), &to);
        return waitUntil([&] { return client.count() > 0; }, std::chrono::milliseconds(100));
      },
      lintel::testing::kPatience);
  ASSERT_TRUE(answered) << "no answer from turnserver on port " << server.port();

  StunMessage resp;
  {
    std::lock_guard<std::mutex> lock(client.mutex);
    resp = client.messages.front();
  }
  EXPECT_EQ(resp.msgType, 0x0101);
  EXPECT_EQ(memcmp(resp.tranId, req.tranId, 12), 0);
  EXPECT_EQ(resp.tranId[0], 7);
  ASSERT_TRUE(resp.hasXorMappedAddress);
  EXPECT_EQ(resp.xorMappedAddress.addr, INADDR_LOOPBACK);
  EXPECT_EQ(resp.xorMappedAddress.port, client.port());
  async_socket_fini(&client.sock);
}

TEST_F(EngineRuntime, CoturnClientReadsTheBindingResponsesWeBuild) {
  if (!have_program("turnutils_stunclient")) GTEST_SKIP() << "coturn's turnutils_stunclient is not installed";
  lintel::testing::EngineLogCapture quiet;
  StunSocket responder;
  responder.answer_binding = true;
  ASSERT_TRUE(responder.open());
  std::string cmd = "timeout 10 turnutils_stunclient -p " + std::to_string(responder.port()) + " 127.0.0.1 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) output += buf;
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  // The client may read our answer and exit before the I/O thread has counted its send.
  ASSERT_TRUE(waitUntil([&] { return responder.answered.load() >= 1; }, lintel::testing::kPatience)) << output;
  std::lock_guard<std::mutex> lock(responder.mutex);
  std::string expected = "UDP reflexive addr: 127.0.0.1:" + std::to_string(ntohs(responder.senders.front().sin_port));
  EXPECT_NE(output.find(expected), std::string::npos) << output;
  async_socket_fini(&responder.sock);
}
