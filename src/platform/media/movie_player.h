// The movie players: MoviePlayerController holds what a movie player plays
// and how (content URL, scaling mode, control style) and its playback
// state; MoviePlayerViewController presents one full screen. Nothing is
// decoded: a playing movie is entered in the application's PlayingMedia,
// where the screen dump lists it, and playback ends when a test or the
// runner ends it (finishPlayback, or Driver::endMoviePlayback), which posts
// MPMoviePlayerPlaybackDidFinishNotification with the player as object.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"

namespace talvenor::platform {

inline constexpr std::string_view MPMoviePlayerPlaybackDidFinishNotification =
    "MPMoviePlayerPlaybackDidFinishNotification";

enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = Embedded };
enum class MoviePlaybackState { Stopped = 0, Playing = 1, Paused = 2, Interrupted = 3 };

class MoviePlayerController final : public Object {
 public:
  explicit MoviePlayerController(std::optional<URL> contentURL = std::nullopt);
  ~MoviePlayerController() override;

  std::string className() const override { return "MoviePlayerController"; }

  const std::optional<URL>& contentURL() const { return contentURL_; }
  void setContentURL(std::optional<URL> url) { contentURL_ = std::move(url); }
  MovieScalingMode scalingMode() const { return scalingMode_; }
  void setScalingMode(MovieScalingMode mode) { scalingMode_ = mode; }
  MovieControlStyle controlStyle() const { return controlStyle_; }
  void setControlStyle(MovieControlStyle style) { controlStyle_ = style; }

  // Plays the content URL (nothing without one).
  void play();
  void pause();
  // Stops without a finish notification, as on the phone.
  void stop();
  MoviePlaybackState playbackState() const { return state_; }

  // The movie ends: playback stops and the finish notification is posted
  // with this player as its object.
  void finishPlayback();

 private:
  std::optional<URL> contentURL_;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
  MovieControlStyle controlStyle_ = MovieControlStyle::Default;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;
};

// Rotation answers are the view controller's overridable ones; the
// platform's movie viewer turns to every orientation but upside down.
class MoviePlayerViewController : public ViewController {
 public:
  explicit MoviePlayerViewController(std::optional<URL> contentURL);

  const std::shared_ptr<MoviePlayerController>& moviePlayer() const { return moviePlayer_; }

  bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const override {
    return orientation != InterfaceOrientation::PortraitUpsideDown;
  }
  unsigned supportedInterfaceOrientations() const override { return kInterfaceOrientationMaskAllButUpsideDown; }

 private:
  std::shared_ptr<MoviePlayerController> moviePlayer_;
};

}  // namespace talvenor::platform
