// MyMPMoviePlayerController: the full-screen player of a question's
// explanation video; it differs from the platform's movie player screen
// only in turning to the two landscape orientations alone.
//
// Thread safety: main thread only.
#pragma once

#include <optional>

#include "platform/foundation/url.h"
#include "platform/media/movie_player.h"

namespace talvenor {

class MyMPMoviePlayerController final : public platform::MoviePlayerViewController {
 public:
  explicit MyMPMoviePlayerController(std::optional<platform::URL> contentURL)
      : MoviePlayerViewController(std::move(contentURL)) {}

  // YES for landscape left and landscape right only.
  bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation orientation) const override;
  // The landscape mask.
  unsigned supportedInterfaceOrientations() const override;
};

}  // namespace talvenor
