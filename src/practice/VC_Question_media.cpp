// The question's explanation video and the audio in its stem. Videos play
// full screen in landscape from the downloaded bank's file or from the
// video service's web host, whose stream paths ("rtmpt://...") are mapped
// onto it; audio plays streamed (a web address) or from a file of the
// current bank.
#include "net/ServiceHosts.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "platform/media/audio_player.h"
#include "platform/media/movie_player.h"
#include "practice/MyMPMoviePlayerController.h"
#include "practice/VC_Question.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

// Only web addresses play from the network.
std::optional<platform::URL> webURL(const std::string& text) {
  auto url = platform::URL::URLWithString(text);
  if (!url || !url->scheme() || !url->host() || url->host()->empty()) return std::nullopt;
  if (*url->scheme() != "http" && *url->scheme() != "https") return std::nullopt;
  return url;
}

}  // namespace

void VC_Question::playVideo() { play(); }

// Offline, a downloaded copy is used when a file named like the address's last component exists.
// Otherwise the address is mapped onto the video host, and the result must pass webURL.
std::optional<platform::URL> VC_Question::videoURL() {
  const std::string address = field("videoURL", "VideoPath");
  if (!isOnline()) {
    const std::string name = platform::lastPathComponent(address);
    if (!name.empty() && TalvenorClient::TheVideoDownloadisExist(name)) {
      if (auto path = TalvenorClient::GetTheSaveDataFilePathWithName(name)) {
        // "%20" in the saved path is turned back into a space for the file URL.
        return platform::URL::fileURLWithPath(platform::stringByReplacingOccurrencesOfString(*path, "%20", " "));
      }
    }
  }
  const ServiceHosts hosts = ServiceHosts::current();
  std::string candidate;
  if (platform::hasPrefix(address, "http:") || platform::hasPrefix(address, "https:")) {
    candidate = address;
  } else if (platform::hasPrefix(address, "rtmpt://" + hosts.videoStreamAddress())) {
    const std::string prefix = hosts.videoNumericStreamPrefix();
    const std::size_t at = address.find(prefix);
    // Everything after the numeric stream prefix is appended to the web host after a "/". If the
    // prefix is missing, the rtmpt address stays as it is, and webURL then rejects it.
    candidate = at == std::string::npos ? address : hosts.videoHost() + "/" + address.substr(at + prefix.size());
  } else {
    // Any other address has the video host's stream address replaced by its web host.
    candidate = platform::stringByReplacingOccurrencesOfString(address, hosts.videoHostStreamAddress(),
                                                               hosts.videoHost());
  }
  return webURL(candidate);
}

void VC_Question::play() {
  const std::optional<platform::URL> url = videoURL();
  if (!url) {
    TalvenorClient::showTheMessage(kVideoCannotPlayMessage);
    return;
  }
  // The observer listens only to this player's finish notification. It holds the screen weakly, so
  // a playing movie does not keep the screen alive.
  mpcontrol = std::make_shared<MyMPMoviePlayerController>(url);
  const auto& player = mpcontrol->moviePlayer();
  std::weak_ptr<VC_Question> weak = self();
  movieFinishedToken_ = platform::NotificationCenter::defaultCenter()->addObserver(
      platform::MPMoviePlayerPlaybackDidFinishNotification, static_cast<const platform::Object*>(player.get()),
      [weak](const platform::Notification& notification) {
        if (auto screen = weak.lock()) screen->callbackFunction(notification);
      });
  player->setScalingMode(platform::MovieScalingMode::AspectFit);
  player->setControlStyle(platform::MovieControlStyle::Fullscreen);
  player->play();
  presentViewController(mpcontrol, true);
}

// Dropping the token ends the observation before the player is dismissed and released.
void VC_Question::callbackFunction(const platform::Notification&) {
  movieFinishedToken_.reset();
  if (mpcontrol) mpcontrol->dismissViewControllerAnimated(true);
  mpcontrol = nullptr;
}

void VC_Question::playAudioLink(const std::string& rest) {
  std::string address;
  if (isOnline()) {
    // Online, only the text before the first ":/" is kept as the address.
    address = platform::componentsSeparatedByString(rest, ":/").front();
  } else {
    address = platform::stringByReplacingOccurrencesOfString(rest, "%20", " ");
    if (!platform::hasPrefix(address, "http")) {
      // A local sound is a file of the current bank, nothing else.
      if (!TalvenorClient::isInsideCurrentBankFolder(address)) return;
      // Any earlier local sound is stopped before a new player replaces it, so only one plays at a
      // time.
      if (avplayer) avplayer->stop();
      avplayer = platform::AudioPlayer::make(platform::URL::fileURLWithPath(address), nullptr);
      if (avplayer && avplayer->prepareToPlay()) avplayer->play();
      return;
    }
  }
  // Web addresses are rebuilt before the check, so they go through the same host mapping as
  // pictures.
  if (platform::hasPrefix(address, "http")) address = rebuildWebAddress(address);
  const std::optional<platform::URL> url = webURL(address);
  // The stream player is not created here; if none exists, the link is ignored.
  if (!url || !newplayer) return;
  newplayer->pause();
  newplayer->replaceCurrentItemWithURL(url);
  newplayer->play();
}

}  // namespace talvenor
