// The audio players. Player plays streamed audio from a URL
// (replaceCurrentItemWithURL, play, pause, rate); AudioPlayer plays a
// local file, made from a file URL that must name a readable, non-empty
// file. Nothing is decoded: a playing player is entered in the
// application's PlayingMedia, where the screen dump lists it.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

class Player final : public Object {
 public:
  explicit Player(std::optional<URL> url = std::nullopt) : url_(std::move(url)) {}
  ~Player() override;

  std::string className() const override { return "Player"; }

  // The item to play from now on; a playing player goes on with it.
  void replaceCurrentItemWithURL(std::optional<URL> url);
  const std::optional<URL>& currentURL() const { return url_; }
  // Rate 1 (plays when there is an item) and 0.
  void play();
  void pause();
  double rate() const { return rate_; }

 private:
  void updatePlayingMedia();

  std::optional<URL> url_;
  double rate_ = 0;
};

class AudioPlayer final : public Object {
 public:
  // A player of the file at the file URL; nullptr with *error set when the
  // URL is not a file URL or the file is missing, unreadable or empty.
  static std::shared_ptr<AudioPlayer> make(const URL& url, ErrorRef* error);
  ~AudioPlayer() override;

  std::string className() const override { return "AudioPlayer"; }

  const URL& url() const { return url_; }
  bool prepareToPlay();
  bool play();
  void pause();
  void stop();
  bool isPlaying() const { return playing_; }

  explicit AudioPlayer(URL url) : url_(std::move(url)) {}

 private:
  URL url_;
  bool prepared_ = false;
  bool playing_ = false;
};

}  // namespace talvenor::platform
