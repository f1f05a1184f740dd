// The links a question page loads to reach the screen, and the audio and
// video they play: the video address rules, the landscape-only player and
// its end, streamed and local audio, and links that lead nowhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/ZoomPhotoView.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/media/audio_player.h"
#include "platform/ui/driver.h"
#include "platform/ui/playing_media.h"
#include "practice/MyMPMoviePlayerController.h"
#include "question_fixture.h"
#include "store/Question.h"

namespace talvenor::testing {
namespace {

// Sets an environment variable for the scope.
class ScopedSetting final {
 public:
  // Passing 1 to setenv overwrites any value already set.
  ScopedSetting(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  // Unsets the variable on exit rather than restoring an earlier value. Only the name pointer is
  // kept, so the string must outlive the object.
  ~ScopedSetting() { unsetenv(name_); }
  // Copying is deleted so a variable is never unset twice.
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  const char* name_;
};

class QuestionMediaTest : public QuestionScreenTest {
 protected:
  // A file of bank 41's folder (nobody signed in: the shared folder).
  std::string bankFile(const std::string& name) {
    const std::string folder = sandbox_.caches() + "/downloaded/41";
    // Creates the folder together with any missing parent folders.
    platform::FileManager::defaultManager().createDirectoryAtPath(folder, true);
    const std::string path = folder + "/" + name;
    // The file holds only the five bytes "media", not playable media. A test that needs a real
    // picture replaces it.
    const std::string bytes = "media";
    const platform::Data contents(bytes.begin(), bytes.end());
    platform::FileManager::defaultManager().createFileAtPath(path, &contents);
    return path;
  }

  std::shared_ptr<VC_Question> screenWithVideo(const std::string& mode, const std::string& address) {
    auto screen = present(mode);
    auto question = onlineQuestion("7", "single");
    question->setObject(platform::Value("7"), "QuestionID");
    // Online ("talvenor") questions keep their video under videoURL, and downloaded ones under
    // VideoPath.
    question->setObject(platform::Value(address), mode == "talvenor" ? "videoURL" : "VideoPath");
    screen->dict_curQuestion = question;
    return screen;
  }

  // Asks the screen about a link as the page would.
  static bool follow(VC_Question& screen, const std::string& link) {
    // Returns the screen's answer to whether the page may load the link. False means the screen
    // handled the link itself or refused it.
    auto url = platform::URL::URLWithString(link);
    return screen.webViewShouldStartLoadWithRequest(*screen.web_questionView, platform::URLRequest(url),
                                                    platform::WebViewNavigationType::LinkClicked);
  }

  // Filters the application's currently playing items down to one kind, such as "movie", "audio"
  // or "stream".
  static std::vector<platform::PlayingMedia::Item> playing(const std::string& kind) {
    std::vector<platform::PlayingMedia::Item> found;
    for (const auto& item : platform::Application::sharedApplication()->playingMedia().items()) {
      if (item.kind == kind) found.push_back(item);
    }
    return found;
  }
};

// The two settings supply the video host and the numeric stream address.
TEST_F(QuestionMediaTest, VideoAddressesFollowTheirRules) {
  ScopedSetting host(ServiceHosts::kVideoHostVariable, "http://video.test");
  ScopedSetting stream(ServiceHosts::kVideoStreamAddressVariable, "10.0.0.9");
  const std::string local = bankFile("lesson 1.mp4");
  struct Case {
    const char* name;
    const char* mode;
    const char* address;
    std::optional<std::string> url;  // none: refused
  };
  const Case cases[] = {
      {"web address", "talvenor", "http://v.test/a.mp4", "http://v.test/a.mp4"},
      {"secure web address", "talvenor", "https://v.test/a.mp4", "https://v.test/a.mp4"},
      {"numeric stream path", "talvenor", "rtmpt://10.0.0.9/xxv/mp4:streams/41/a.mp4", "http://video.test/41/a.mp4"},
      {"numeric address, other path", "talvenor", "rtmpt://10.0.0.9/other/a.mp4", std::nullopt},
      {"host stream path", "talvenor", "rtmpt://video.test/xxv/mp4:streams/41/b.mp4", "http://video.test/41/b.mp4"},
      {"no address", "talvenor", "", std::nullopt},
      {"no URL", "talvenor", "not a video", std::nullopt},
      {"other scheme", "talvenor", "ftp://v.test/a.mp4", std::nullopt},
      {"downloaded file", "download", "videos/41/lesson 1.mp4", "file://" + local},
      {"downloaded bank, web address", "download", "http://v.test/c.mp4", "http://v.test/c.mp4"},
      {"file missing from the bank", "download", "videos/41/missing.mp4", std::nullopt},
  };
  // One screen serves every case. Only its mode and the stored address change between cases.
  auto screen = screenWithVideo("talvenor", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen->str_isonline = c.mode;
    // The key is chosen from the screen's own isOnline(), so it follows the mode set on the line
    // above.
    screen->dict_curQuestion->setObject(platform::Value(c.address), screen->isOnline() ? "videoURL" : "VideoPath");
    const auto url = screen->videoURL();
    EXPECT_EQ(url ? std::optional<std::string>(url->isFileURL() ? "file://" + url->path() : url->absoluteString())
                  : std::nullopt,
              c.url);
    // A playable address presents the player and one movie. Ending playback dismisses the player
    // and clears mpcontrol. A refused address raises the cannot-play alert and presents nothing.
    screen->play();
    runFor(1);  // the player's presentation runs out
    if (c.url) {
      EXPECT_TRUE(std::dynamic_pointer_cast<MyMPMoviePlayerController>(screen->presentedViewController()));
      ASSERT_EQ(playing("movie").size(), 1u);
      EXPECT_TRUE(platform::Driver().endMoviePlayback());
      EXPECT_TRUE(runUntil([&] { return !screen->presentedViewController(); }));
      runFor(1);  // the player's dismissal runs out
      EXPECT_FALSE(screen->mpcontrol);
    } else {
      ASSERT_TRUE(alerts().front());
      EXPECT_EQ(alerts().front()->promptMessage(), kVideoCannotPlayMessage);
      alerts().front()->pressButtonAtIndex(0);
      EXPECT_FALSE(screen->presentedViewController());
    }
    // Whichever way a case ends, no movie may still be playing.
    EXPECT_TRUE(playing("movie").empty());
  }
}

TEST_F(QuestionMediaTest, ThePlayerTurnsToLandscapeOnly) {
  MyMPMoviePlayerController player(platform::URL::URLWithString("http://v.test/a.mp4"));
  // The mask is compared as a raw value. The loop below checks that only the two landscape
  // orientations autorotate.
  EXPECT_EQ(player.supportedInterfaceOrientations(), 24u);
  for (auto orientation : {platform::InterfaceOrientation::Portrait, platform::InterfaceOrientation::PortraitUpsideDown,
                           platform::InterfaceOrientation::LandscapeLeft,
                           platform::InterfaceOrientation::LandscapeRight}) {
    const bool landscape = orientation == platform::InterfaceOrientation::LandscapeLeft ||
                           orientation == platform::InterfaceOrientation::LandscapeRight;
    EXPECT_EQ(player.shouldAutorotateToInterfaceOrientation(orientation), landscape);
  }
}

TEST_F(QuestionMediaTest, PageLinksReachTheScreenAndNothingElseLoads) {
  const std::string picture = bankFile("pic_1.png");
  auto screen = screenWithVideo("download", "http://v.test/a.mp4");
  cache_->setStr_examid("41");

  EXPECT_FALSE(follow(*screen, "objc://a:/b"));
  EXPECT_FALSE(screen->show_Pic);
  EXPECT_FALSE(follow(*screen, "objc://" + sandbox_.caches() + "/downloaded/41/../../secret.png"));
  EXPECT_FALSE(follow(*screen, "objc:///etc/hosts"));
  EXPECT_FALSE(screen->show_Pic);

  EXPECT_FALSE(follow(*screen, "da://"));
  EXPECT_FALSE(screen->recordFor("7"));
  EXPECT_FALSE(follow(*screen, "da://B:/x"));
  ASSERT_TRUE(screen->recordFor("7"));
  EXPECT_EQ(screen->recordFor("7")->str_choooseAnswer(), "B");

  // Web pages and files outside the bundle are refused. The bundle's choose.html is the only load
  // allowed here.
  EXPECT_FALSE(follow(*screen, "http://example.test/page.html"));
  EXPECT_FALSE(follow(*screen, "file:///etc/hosts"));
  auto choose = platform::Bundle::mainBundle()->pathForResource("choose", "html");
  ASSERT_TRUE(choose);
  EXPECT_TRUE(follow(*screen, platform::URL::fileURLWithPath(*choose).absoluteString()));

  EXPECT_FALSE(follow(*screen, "objc://playVideo"));
  runFor(1);
  EXPECT_EQ(playing("movie").size(), 1u);
  EXPECT_TRUE(platform::Driver().endMoviePlayback());
  ASSERT_TRUE(runUntil([&] { return !screen->presentedViewController(); }));
}

TEST_F(QuestionMediaTest, APictureOfTheBankShowsFullScreenUntilTapped) {
  const std::string picture = bankFile("pic 1.png");
  auto screen = screenWithVideo("download", "");
  cache_->setStr_examid("41");
  // A real picture: the stand-ins in the bundle are PNG files.
  const auto source = platform::Bundle::mainBundle()->pathForResource("advert_close", "png", "images");
  ASSERT_TRUE(source);
  platform::FileManager::defaultManager().removeItemAtPath(picture);
  // The placeholder bytes are swapped for a real PNG from the bundle so that an image can load.
  ASSERT_TRUE(platform::FileManager::defaultManager().copyItemAtPath(*source, picture));

  // The %20 in the link must decode to the space in the file name.
  std::string link = "objc://" + sandbox_.caches() + "/downloaded/41/pic%201.png";
  EXPECT_FALSE(follow(*screen, link));
  ASSERT_TRUE(screen->show_Pic);
  EXPECT_EQ(screen->show_Pic->superview(), screen->view());
  EXPECT_TRUE(screen->show_Pic->imageView()->image());
  // The "displayimg" notification removes the full-screen picture.
  platform::NotificationCenter::defaultCenter()->postNotificationName("displayimg");
  EXPECT_FALSE(screen->show_Pic);
}

TEST_F(QuestionMediaTest, AudioPlaysStreamedOrFromTheBank) {
  const std::string first = bankFile("one.mp3");
  const std::string second = bankFile("two space.mp3");
  auto offline = screenWithVideo("download", "");
  cache_->setStr_examid("41");
  // A file in the bank's folder plays as audio.
  EXPECT_FALSE(follow(*offline, "voide://" + first));
  ASSERT_EQ(playing("audio").size(), 1u);
  // A second sound stops the first.
  EXPECT_FALSE(follow(*offline, "voide://" + sandbox_.caches() + "/downloaded/41/two%20space.mp3"));
  ASSERT_EQ(playing("audio").size(), 1u);
  EXPECT_NE(playing("audio").front().url.find("two"), std::string::npos);
  // Outside the bank's folder, or no path at all: nothing plays.
  offline->avplayer->stop();
  EXPECT_FALSE(follow(*offline, "voide:///etc/hosts"));
  EXPECT_FALSE(follow(*offline, "voide://%20"));
  EXPECT_TRUE(playing("audio").empty());
  // A web address from a downloaded bank streams.
  EXPECT_FALSE(follow(*offline, "voide://http//media.test/a.mp3"));
  ASSERT_EQ(playing("stream").size(), 1u);
  EXPECT_EQ(playing("stream").front().url, "http://media.test/a.mp3");
  dismiss(offline);

  auto online = screenWithVideo("talvenor", "");
  // The ":/tail" is cut off the address before streaming.
  EXPECT_FALSE(follow(*online, "voide://https//media.test/b.mp3:/tail"));
  auto streams = playing("stream");
  ASSERT_FALSE(streams.empty());
  EXPECT_EQ(streams.back().url, "https://media.test/b.mp3");
  // A new question stops the sound.
  show(online, onlineQuestion("8", "single"));
  EXPECT_TRUE(playing("stream").size() <= 1u);
  EXPECT_EQ(online->newplayer->rate(), 0);
}

}  // namespace
}  // namespace talvenor::testing
