/*
 * Tracks a movie player's playback state and mirrors it in the application's PlayingMedia. play()
 * hands PlayingMedia a callback that ends playback; ending stops the player and posts the finish
 * notification with the player as its object.
 */
#include "platform/media/movie_player.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/playing_media.h"

namespace talvenor::platform {

MoviePlayerController::MoviePlayerController(std::optional<URL> contentURL) : contentURL_(std::move(contentURL)) {}

MoviePlayerController::~MoviePlayerController() {
  Application::sharedApplication()->playingMedia().playerStopped(this);
}

void MoviePlayerController::play() {
  if (!contentURL_) return;
  state_ = MoviePlaybackState::Playing;
  // The callback holds only a weak reference, so a player destroyed before its movie ends is
  // neither kept alive nor called. shared_from_this requires the player to be owned by a
  // shared_ptr.
  std::weak_ptr<MoviePlayerController> weak = std::static_pointer_cast<MoviePlayerController>(shared_from_this());
  Application::sharedApplication()->playingMedia().playerStarted(this, "movie", contentURL_->absoluteString(), [weak] {
    if (auto player = weak.lock()) player->finishPlayback();
  });
}

void MoviePlayerController::pause() {
  // Only a playing movie pauses; pause() on a stopped movie leaves it Stopped.
  if (state_ != MoviePlaybackState::Playing) return;
  state_ = MoviePlaybackState::Paused;
  Application::sharedApplication()->playingMedia().playerStopped(this);
}

void MoviePlayerController::stop() {
  state_ = MoviePlaybackState::Stopped;
  Application::sharedApplication()->playingMedia().playerStopped(this);
}

void MoviePlayerController::finishPlayback() {
  // Observers may drop their last reference to the player.
  auto self = shared_from_this();
  stop();
  NotificationCenter::defaultCenter()->postNotificationName(MPMoviePlayerPlaybackDidFinishNotification, Value(self));
}

MoviePlayerViewController::MoviePlayerViewController(std::optional<URL> contentURL)
    : moviePlayer_(std::make_shared<MoviePlayerController>(std::move(contentURL))) {
  // The presented player starts with full-screen controls instead of the embedded default.
  moviePlayer_->setControlStyle(MovieControlStyle::Fullscreen);
}

}  // namespace talvenor::platform
