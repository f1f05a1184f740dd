// The peer stand-in started in-process on an ephemeral loopback port with
// its repository data, and an HTTP client addressed to it; stopped after
// each test.
//
// Thread safety: main thread only (the server answers on its own threads).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "peers/peers_server.h"

namespace talvenor::peers {

class PeersHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = PeersServer::start(PeersOptions{}, &error);
    ASSERT_NE(server_, nullptr) << error;
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }
  void TearDown() override {
    client_.reset();
    if (server_) server_->stop();
  }

  std::unique_ptr<PeersServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace talvenor::peers
