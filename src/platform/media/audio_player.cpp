/*
 * Keeps each player's play state and mirrors it in the application's PlayingMedia: starting enters
 * the player there, while pausing, stopping or destroying it removes the entry. AudioPlayer::make
 * checks the file before any player exists and reports a failure through fail(). Player works out
 * its entry again from rate and URL after every change, so replaceCurrentItemWithURL and play may
 * come in either order.
 */
#include "platform/media/audio_player.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

#include "platform/foundation/cocoa_error.h"
#include "platform/net/network_errors.h"
#include "platform/ui/application.h"
#include "platform/ui/playing_media.h"

namespace talvenor::platform {

namespace {

// The platform's answer to audio data it cannot read
// (kAudioFileUnsupportedFileTypeError, 'typ?').
constexpr long kAudioFileUnsupportedFileTypeError = 1954115647;

// Errors in the OSStatus domain carrying the platform's unsupported-type code, for a URL that is
// not a file URL or a file with no data.
ErrorRef unsupportedAudio(std::string description) {
  return Error::make(std::string(NSOSStatusErrorDomain), kAudioFileUnsupportedFileTypeError, std::move(description));
}

PlayingMedia& playingMedia() { return Application::sharedApplication()->playingMedia(); }

}  // namespace

Player::~Player() { playingMedia().playerStopped(this); }

void Player::replaceCurrentItemWithURL(std::optional<URL> url) {
  url_ = std::move(url);
  updatePlayingMedia();
}

void Player::play() {
  rate_ = 1;
  updatePlayingMedia();
}

void Player::pause() {
  rate_ = 0;
  updatePlayingMedia();
}

// Playing needs both a positive rate and an item. play() without a URL, or replacing the item with
// nullopt while playing, removes the entry.
void Player::updatePlayingMedia() {
  if (rate_ > 0 && url_) {
    playingMedia().playerStarted(this, "stream", url_->absoluteString(), {});
  } else {
    playingMedia().playerStopped(this);
  }
}

std::shared_ptr<AudioPlayer> AudioPlayer::make(const URL& url, ErrorRef* error) {
  if (!url.isFileURL()) {
    fail(error, unsupportedAudio("Not a file URL."));
    return nullptr;
  }
  const std::string path = url.path();
  struct stat info {};
  // The checks run in order. A failed stat reports its own errno, a file that is not regular
  // reports EISDIR, one that will not open reports EACCES, and only then is a zero size refused.
  if (::stat(path.c_str(), &info) != 0) {
    fail(error, fileError(errno, FileOperation::Read, path));
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    fail(error, fileError(EISDIR, FileOperation::Read, path));
    return nullptr;
  }
  if (!std::ifstream(path, std::ios::binary)) {
    fail(error, fileError(EACCES, FileOperation::Read, path));
    return nullptr;
  }
  if (info.st_size == 0) {
    fail(error, unsupportedAudio("The audio file is empty."));
    return nullptr;
  }
  return std::make_shared<AudioPlayer>(url);
}

AudioPlayer::~AudioPlayer() { playingMedia().playerStopped(this); }

bool AudioPlayer::prepareToPlay() {
  prepared_ = true;
  return true;
}

bool AudioPlayer::play() {
  prepared_ = true;
  playing_ = true;
  playingMedia().playerStarted(this, "audio", url_.absoluteString(), {});
  return true;
}

void AudioPlayer::pause() {
  playing_ = false;
  playingMedia().playerStopped(this);
}

void AudioPlayer::stop() {
  playing_ = false;
  prepared_ = false;
  playingMedia().playerStopped(this);
}

}  // namespace talvenor::platform
