// A fresh phone for the Pim share API's tests: its own sandbox and
// application, a main bundle whose Info.plist and resources a test writes,
// the simulated Pim application beside it (not installed until a test
// installs it), the log closed around each test, and the datastore's
// registration values cleared.
//
// Thread safety: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peerapps/pim_application.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/application.h"
#include "sdk/PimApi/PimApiDatastore.h"
#include "sdk/PimApi/PimApiLog.h"
#include "support/scoped_environment.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {

class PimApiTest : public ::testing::Test {
 protected:
  static constexpr const char* kBundleIdentifier = "com.talvenor.test";
  static constexpr const char* kScheme = "talvenorpimapi";
  static constexpr const char* kAppId = "107364825";

  PimApiTest() {
    platform::Application::reset();
    pim_api_log::closeFile();
    PimApiDatastore& store = PimApiDatastore::instance();
    store.setScheme(std::nullopt);
    store.setAppId(std::nullopt);
    store.setOpenId(std::nullopt);
    store.setAppName(std::nullopt);
    useInfo("<key>CFBundleIdentifier</key><string>" + std::string(kBundleIdentifier) + "</string>");
  }
  ~PimApiTest() override {
    pim_api_log::closeFile();
    pim_.remove();
    platform::Application::reset();
    platform::Bundle::setMainBundlePath(previousBundle_);
  }

  // Makes a main bundle whose Info.plist holds `entries` (XML of the
  // dictionary's inside).
  void useInfo(const std::string& entries) {
    std::filesystem::create_directories(bundle_);
    std::ofstream(bundle_ + "/Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                           << "<dict>\n" << entries << "</dict>\n</plist>\n";
    platform::Bundle::setMainBundlePath(bundle_);
  }
  void writeResource(const std::string& name, const std::string& bytes) {
    std::ofstream(bundle_ + "/" + name, std::ios::binary) << bytes;
  }
  // The lines of the log file so far.
  std::vector<std::string> logLines() const {
    std::ifstream in(sandbox_.documents() + "/" + pim_api_log::kFileName);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("-PIMAPI- ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  ScopedSandbox sandbox_;
  ScopedEnvironment environment_;
  const std::string previousBundle_ = platform::Bundle::mainBundle()->bundlePath();
  const std::string bundle_ = sandbox_.temporary() + "/bundle";
  peerapps::PimApplication pim_;
};

}  // namespace talvenor::testing
