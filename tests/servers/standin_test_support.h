// Helpers of the stand-in's tests: a fixture that starts the server
// in-process on an ephemeral loopback port with a plain HTTP client on it,
// reading a JSON reply, and reading the one entry of a package zip.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"
#include "standin/standin_server.h"

namespace talvenor::standin::testing {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  using Fields = std::vector<std::pair<std::string, std::string>>;
  // A POST of URL-encoded fields, in order.
  httplib::Result postForm(const std::string& path, const Fields& fields);
  // The parsed JSON body of a reply; absent (and a test failure) when the
  // exchange failed or the body is not JSON.
  platform::Value json(const httplib::Result& result);

  StandinOptions options_;
  std::unique_ptr<StandinServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

// The name and bytes of every entry of a zip held in memory.
struct ZipEntry {
  std::string name;
  std::string content;
};
std::vector<ZipEntry> unzipAll(const std::string& zipBytes);

// The value at a path of keys and indexes, absent when any step is missing.
platform::Value at(const platform::Value& root, std::initializer_list<std::string> path);
// The number of items of an array value, 0 for anything else.
size_t countOf(const platform::Value& value);

// A fresh empty folder below the system's temporary folder.
std::string makeTemporaryFolder();

}  // namespace talvenor::standin::testing
