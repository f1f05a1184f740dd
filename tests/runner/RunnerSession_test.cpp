// The runner's command interpreter: the built-in tour of a first start
// against the stand-in, and commands that fail or end the session.
#include "app/RunnerSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/AppDelegate.h"
#include "app/TBar_Templet.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/media/movie_player.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "standin/standin_server.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

class RunnerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    std::string error;
    server_ = standin::StandinServer::start(standin::StandinOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    setenv(ServiceHosts::kServiceHostVariable, server_->origin().c_str(), 1);
  }
  void TearDown() override {
    platform::Application::reset();
    platform::UserDefaults::resetStandardUserDefaults();
    unsetenv(ServiceHosts::kServiceHostVariable);
  }

  // The session settles each step by letting the main loop move virtual
  // time until nothing is pending, so the tests never wait on real time.
  VirtualClock clock_;
  ScopedSandbox sandbox_;
  std::unique_ptr<standin::StandinServer> server_;
  std::ostringstream out_;
};

TEST_F(RunnerSessionTest, TheTourGoesFromTheIntroductionToTheTabs) {
  RunnerSession session(out_);
  session.launch();
  EXPECT_NE(out_.str().find("PageControl"), std::string::npos);  // the introduction pages
  EXPECT_TRUE(session.play(RunnerSession::builtInTour())) << out_.str();
  const std::string transcript = out_.str();
  EXPECT_EQ(transcript.find("! "), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("CustomTabBarView"), std::string::npos);
  EXPECT_NE(transcript.find("tag=22332 text=\"我的账户\""), std::string::npos);  // the tab switch
  auto root = session.delegate()->getTbarController();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->myPageViewController());
}

TEST_F(RunnerSessionTest, CommandsReportFailuresAndQuitEnds) {
  RunnerSession session(out_);
  session.launch();
  struct Case {
    const char* line;
    bool goesOn;
    bool fails;
  };
  const Case cases[] = {
      {"# a comment", true, false},
      {"", true, false},
      {"screen", true, false},
      {"tap nothing shows this", true, true},
      {"fly away", true, true},
      {"open-url pim1://x", true, false},
      {"notify {\"aps\":{\"PushType\":2}}", true, false},
      {"notify not json", true, true},
      {"end-movie", true, true},  // no movie plays
      {"quit", false, false},
  };
  auto failures = [this] {
    std::size_t count = 0;
    for (std::size_t at = out_.str().find("! could not"); at != std::string::npos;
         at = out_.str().find("! could not", at + 1)) {
      ++count;
    }
    return count;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::size_t before = failures();
    EXPECT_EQ(session.execute(c.line), c.goesOn);
    EXPECT_EQ(failures() - before, c.fails ? 1u : 0u);
  }
  EXPECT_TRUE(session.anyFailed());
  EXPECT_NE(out_.str().find("> screen"), std::string::npos);
}

TEST_F(RunnerSessionTest, EndMovieEndsThePlayingVideo) {
  RunnerSession session(out_);
  session.launch();
  auto player = std::make_shared<platform::MoviePlayerController>(platform::URL::URLWithString("http://v.test/a.mp4"));
  bool finished = false;
  auto token = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::MPMoviePlayerPlaybackDidFinishNotification, nullptr,
      [&finished](const platform::Notification&) { finished = true; });
  player->play();
  EXPECT_TRUE(session.execute("end-movie"));
  EXPECT_FALSE(session.anyFailed()) << out_.str();
  EXPECT_TRUE(finished);
  EXPECT_EQ(player->playbackState(), platform::MoviePlaybackState::Stopped);
}

}  // namespace
}  // namespace talvenor::testing
