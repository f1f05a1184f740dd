// Both embedded servers, the stand-in for the services and the tests' HTTP
// server, stop promptly whatever the timing: before any request, right
// after the start, with kept-alive connections idle, with a reply held, and
// twice. The table runs many times over so that a race between the start,
// the accepting thread and the stop shows.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "standin/standin_server.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"

namespace talvenor::standin::testing {
namespace {

// A stop that takes longer than this has hung.
constexpr auto kStopDeadline = std::chrono::duration<double>(talvenor::testing::kHangSeconds);
constexpr int kRounds = 200;
constexpr const char* kHeldPath = "/index.php/Admin/index/adv";
constexpr const char* kPlainPath = "/index.php/Admin/index/index";

// What the table needs of a server.
class ServerUnderTest {
 public:
  virtual ~ServerUnderTest() = default;
  virtual int port() const = 0;
  // Holds the reply to the next request for kHeldPath until the stop.
  virtual void holdReplies() = 0;
  virtual bool replyIsHeld() const = 0;
  virtual void stop() = 0;
};

class Standin final : public ServerUnderTest {
 public:
  Standin() {
    std::string error;
    server_ = StandinServer::start(StandinOptions{}, &error);
    if (!server_) ADD_FAILURE() << error;
  }
  int port() const override { return server_->port(); }
  void holdReplies() override {
    Knob stall;
    stall.pathPrefix = kHeldPath;
    stall.stallAfterBytes = 0;
    server_->knobs().add(stall);
  }
  bool replyIsHeld() const override { return server_->knobs().stalledCount() > 0; }
  void stop() override { server_->stop(); }

 private:
  std::unique_ptr<StandinServer> server_;
};

class TestServer final : public ServerUnderTest {
 public:
  TestServer() {
    test::TestResponse plain;
    plain.body = "plain";
    server_.route("GET", kPlainPath, plain);
    server_.route("GET", kHeldPath, [this](const test::RecordedRequest&) {
      test::TestResponse held;
      held.body = "held";
      held.stallBeforeHeaders = &gate_;
      return held;
    });
  }
  int port() const override { return server_.port(); }
  void holdReplies() override {}  // every request for kHeldPath is held at the gate
  bool replyIsHeld() const override { return gate_.hasWaiters(); }
  void stop() override { server_.stop(); }

 private:
  test::Gate gate_;  // never opened: only the stop lets the reply go
  test::TestHttpServer server_;
};

// A client on a plain socket, so the test decides exactly when it sends,
// reads and closes.
class RawClient final {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }

  bool send(const std::string& path) {
    const std::string request = "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    return ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  }
  // Reads one whole reply with a Content-Length body; the connection then
  // stays open and idle on the server's side.
  bool readReply() {
    std::string received;
    char chunk[4096];
    for (;;) {
      const auto headEnd = received.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const auto at = received.find("Content-Length: ");
        if (at == std::string::npos) return false;
        const size_t length = std::stoul(received.substr(at + 16));
        if (received.size() >= headEnd + 4 + length) return true;
      }
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      received.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// Stops the server on a thread of its own and fails (ending the run, so a
// hang never holds the suite) when the stop does not return in time.
void stopWithinDeadline(ServerUnderTest& server, const std::string& name) {
  std::promise<void> stopped;
  auto done = stopped.get_future();
  std::thread stopper([&] {
    server.stop();
    stopped.set_value();
  });
  if (done.wait_for(kStopDeadline) != std::future_status::ready) {
    std::fprintf(stderr, "the stop did not return within the deadline: %s\n", name.c_str());
    std::abort();
  }
  stopper.join();
}

struct Case {
  const char* name;
  std::function<void(ServerUnderTest&, std::vector<std::unique_ptr<RawClient>>&)> arrange;
  int stops;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"right after start", [](ServerUnderTest&, auto&) {}, 1},
      {"before any request, a client connected",
       [](ServerUnderTest& server, auto& clients) {
         clients.push_back(std::make_unique<RawClient>(server.port()));
         EXPECT_TRUE(clients.back()->connected());
       },
       1},
      {"with idle kept-alive connections",
       [](ServerUnderTest& server, auto& clients) {
         for (int i = 0; i < 3; ++i) {
           clients.push_back(std::make_unique<RawClient>(server.port()));
           ASSERT_TRUE(clients.back()->send(kPlainPath));
           ASSERT_TRUE(clients.back()->readReply());
         }
       },
       1},
      {"with a held reply",
       [](ServerUnderTest& server, auto& clients) {
         server.holdReplies();
         clients.push_back(std::make_unique<RawClient>(server.port()));
         ASSERT_TRUE(clients.back()->send(kHeldPath));
         ASSERT_TRUE(talvenor::testing::runUntil([&] { return server.replyIsHeld(); }));
       },
       1},
      {"twice", [](ServerUnderTest&, auto&) {}, 2},
  };
  return table;
}

// Plays one timing of the table kRounds times over. Each timing is a case
// of its own: a start of the stand-in loads its data, and the whole table
// at once took longer than a case may on a busy machine.
template <typename Server>
void playStopCase(const Case& c) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
    Server server;
    std::vector<std::unique_ptr<RawClient>> clients;
    c.arrange(server, clients);
    for (int i = 0; i < c.stops; ++i) stopWithinDeadline(server, c.name);
    if (::testing::Test::HasFailure()) return;
  }
}

class ServerStopTimingTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ServerStopTimingTest, TheStandinStopsPromptly) { playStopCase<Standin>(cases()[GetParam()]); }

TEST_P(ServerStopTimingTest, TheTestServerStopsPromptly) { playStopCase<TestServer>(cases()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(EveryTiming, ServerStopTimingTest, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (const char* c = cases()[info.param].name; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(ServerStopTest, AStoppedServerRefusesConnections) {
  Standin standin;
  TestServer testServer;
  for (ServerUnderTest* server : std::vector<ServerUnderTest*>{&standin, &testServer}) {
    const int port = server->port();
    server->stop();
    EXPECT_FALSE(RawClient(port).connected());
  }
}

}  // namespace
}  // namespace talvenor::standin::testing
