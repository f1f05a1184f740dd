/*
 * Plays movies, streams and audio files through the media players and reads the result back as the
 * key window's text dump. The dump shows one "Playing ..." line while something plays and is empty
 * otherwise. The fixture resets the Application before and after each test and writes input files
 * into a scoped sandbox folder. Movie ends come from Driver, which reports whether a movie was
 * playing to end, and the finish notification is observed through the default notification center.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/notification_center.h"
#include "platform/media/audio_player.h"
#include "platform/media/movie_player.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "platform/ui/playing_media.h"
#include "platform/ui/screen_dump.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform {
namespace {

class MediaTest : public ::testing::Test {
 protected:
  MediaTest() { Application::reset(); }
  ~MediaTest() override { Application::reset(); }

  // The ofstream is a temporary, so the content is flushed and the file closed before the path is
  // returned.
  std::string writeFile(const std::string& name, const std::string& content) {
    const std::string path = sandbox_.temporary() + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static std::string dump() { return ScreenDump::dumpKeyWindow(); }

  talvenor::testing::ScopedSandbox sandbox_;
};

TEST_F(MediaTest, MoviePlaysUntilEndedAndTheNotificationCarriesThePlayer) {
  const URL url = URL::fileURLWithPath(writeFile("v.mp4", "movie"));
  auto viewer = std::make_shared<MoviePlayerViewController>(url);
  const auto& player = viewer->moviePlayer();
  player->setScalingMode(MovieScalingMode::AspectFit);
  player->setControlStyle(MovieControlStyle::Fullscreen);
  EXPECT_EQ(player->contentURL(), url);
  EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);

  std::vector<ObjectRef> finished;
  // The observer keeps each notification's object so the test can compare it with the player; the
  // token is kept for the rest of the test.
  NotificationToken token = NotificationCenter::defaultCenter()->addObserver(
      MPMoviePlayerPlaybackDidFinishNotification, nullptr,
      [&](const Notification& note) { finished.push_back(note.object.asObject()); });
  player->play();
  EXPECT_EQ(player->playbackState(), MoviePlaybackState::Playing);
  EXPECT_EQ(dump(), "Playing movie url=\"" + url.absoluteString() + "\"\n");
  EXPECT_TRUE(finished.empty());

  // The runner's driver ends it as the movie's end would.
  ASSERT_TRUE(Driver().endMoviePlayback());
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].get(), player.get());
  EXPECT_EQ(player->playbackState(), MoviePlaybackState::Stopped);
  EXPECT_EQ(dump(), "");
  // With no movie playing, the driver has nothing to end and answers false.
  EXPECT_FALSE(Driver().endMoviePlayback());

  // Stopping in code posts nothing.
  player->play();
  player->stop();
  EXPECT_EQ(finished.size(), 1u);
}

// A viewer that turns only to landscape, as a screen may make it.
class LandscapeViewer final : public MoviePlayerViewController {
 public:
  using MoviePlayerViewController::MoviePlayerViewController;
  bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override {
    return orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
  }
  unsigned supportedInterfaceOrientations() const override { return kInterfaceOrientationMaskLandscape; }
};

TEST_F(MediaTest, ViewerRotationAnswersCanBeOverridden) {
  // With no URL the viewer still has a player, with full-screen controls, and the base rotation
  // answers allow landscape.
  MoviePlayerViewController plain(std::nullopt);
  EXPECT_TRUE(plain.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(plain.moviePlayer()->controlStyle(), MovieControlStyle::Fullscreen);
  LandscapeViewer landscape(std::nullopt);
  EXPECT_EQ(landscape.supportedInterfaceOrientations(), 24u);
  EXPECT_FALSE(landscape.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));
  EXPECT_TRUE(landscape.shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeRight));
  // Without a content URL nothing plays.
  landscape.moviePlayer()->play();
  EXPECT_EQ(landscape.moviePlayer()->playbackState(), MoviePlaybackState::Stopped);
}

// Play with no item sets the rate to 1 but shows nothing. Replacing the item while paused leaves
// the rate at 0 until play is called. Releasing the test's reference to the player clears the
// dump.
TEST_F(MediaTest, StreamedAudioFollowsItsItemAndRate) {
  auto player = std::make_shared<Player>();
  player->play();
  EXPECT_EQ(player->rate(), 1);
  EXPECT_EQ(dump(), "");  // nothing to play yet
  const URL first = *URL::URLWithString("http://media.example.com/a.mp3");
  const URL second = *URL::URLWithString("http://media.example.com/b.mp3");
  player->pause();
  player->replaceCurrentItemWithURL(first);
  player->play();
  EXPECT_EQ(dump(), "Playing stream url=\"http://media.example.com/a.mp3\"\n");
  player->pause();
  player->replaceCurrentItemWithURL(second);
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(dump(), "");
  player->play();
  EXPECT_EQ(player->currentURL(), second);
  EXPECT_EQ(dump(), "Playing stream url=\"http://media.example.com/b.mp3\"\n");
  player.reset();
  EXPECT_EQ(dump(), "");
}

TEST_F(MediaTest, AudioFilePlayerNeedsAReadableNonEmptyFile) {
  struct Case {
    const char* name;
    std::string path;
    std::string domain;
    long code;
  };
  const std::string folder = sandbox_.temporary();
  // A missing file, an empty file and a folder each fail with their own error domain and code; the
  // non-file URL below also fails and is checked only for an error.
  const Case cases[] = {
      {"missing", folder + "/none.mp3", "NSCocoaErrorDomain", 260},
      {"empty", writeFile("empty.mp3", ""), "NSOSStatusErrorDomain", 1954115647},
      {"folder", folder, "NSCocoaErrorDomain", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ErrorRef error;
    EXPECT_EQ(AudioPlayer::make(URL::fileURLWithPath(c.path), &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), c.domain);
    EXPECT_EQ(error->code(), c.code);
  }
  ErrorRef error;
  EXPECT_EQ(AudioPlayer::make(*URL::URLWithString("http://media.example.com/a.mp3"), &error), nullptr);
  EXPECT_NE(error, nullptr);

  const URL file = URL::fileURLWithPath(writeFile("a.mp3", "ID3 audio"));
  // A null error pointer is accepted here, where creation succeeds.
  auto first = AudioPlayer::make(file, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->prepareToPlay());
  EXPECT_TRUE(first->play());
  EXPECT_TRUE(first->isPlaying());
  EXPECT_EQ(dump(), "Playing audio url=\"" + file.absoluteString() + "\"\n");
  first->stop();
  EXPECT_FALSE(first->isPlaying());
  EXPECT_EQ(dump(), "");
}

}  // namespace
}  // namespace talvenor::platform
