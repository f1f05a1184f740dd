// RunnerSdkScreens: the runner's `sdk ...` commands, which reach the SDK
// screens that no application screen opens:
//
//   sdk pim page URL [TITLE]
//       opens the web page through the Pim SDK's kit owner (IVUiKit): the
//       kit's own window with its bar and the close button "关闭" shows
//       over the application, whose windows slide aside.
//   sdk pim login
//       signs in to Pim with the sign-in client, the script package
//       choosing the route, then asks for the profile (RunnerPimLogin.h).
//   sdk pim web-login [browser]
//       signs in to Pim in the web sign-in page against the Pim OAuth
//       host (the peer stand-in): the page shows in its own window until
//       the token redirect closes it, then the outcome is printed
//       ("pim web-login: signed in, open id ...", "... cancelled",
//       "... failed, code N"; never the token). With "browser" the page
//       hands the sign-in to the Pim browser (or the system browser),
//       whose reply, opened into the application, reaches the page.
//   sdk pim avatar-screen PICTURE [NICK]
//       opens the Pim SDK's avatar screen with the picture file, the runner
//       standing for the sign-in facade (RunnerAvatarScreen.h): "选取"
//       hands the square over, "设置成功" follows and the screen closes.
//   sdk pim albums | avatar [PICTURE] | story | invite | challenge pk|brag |
//   sdk pim gift request|freegift
//       the Pim client's API operations (RunnerPimApi.h): a call or a
//       dialog, signing in first when needed; the answers print as they
//       come ("pim: ...").
//   sdk tribu login
//       logs in with the Tribu client (the application's app id and keys):
//       through the simulated Tribu application, which then waits for
//       `peer answer tribu approve|cancel`, or the web dialog.
//   sdk tribu user
//       asks the Tribu API for the logged-in user's profile.
//   sdk chirp login
//       logs in with a new Tarra Chirp client (the application's app key,
//       secret and redirect address) through its web dialog, whose page
//       links are tapped by text ("tap Approve"), then asks for the user's
//       profile ("users/show.json").
//   sdk tribu-rest ...
//       the older Tribu client's commands (RunnerTribuRest.h).
//   sdk tribu-pay submit AMOUNT | orders
//       the older Tribu client's payments (RunnerTribuPay.h).
//   sdk iravezi-chirp authorize
//       shows the Iravezi Chirp authorize page in a web view over the
//       application; its links are tapped by text, and the redirect is
//       read into the SDK's OAuth object.
//   sdk iravezi-chirp call [oauth1|oauth2]
//       sends a signed request for the user's information (OAuth 1.0 by
//       default) from a worker thread, the main loop turning meanwhile,
//       and prints the parsed reply.
//   Each prints its outcome ("tribu: ...", "chirp: ...", "tribu-rest: ...",
//   "iravezi-chirp: ...") when it arrives.
//
// The owner lives as long as the session, so later pages reuse its kit.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class IVLoginViewKit;
class RunnerAvatarScreen;
class RunnerPimApi;
class IVUiKit;
class RunnerPimLogin;
class RunnerPimWebLogin;
class RunnerChirpReporter;
class RunnerIraveziChirp;
class RunnerTribuReporter;
class TarraChirp;
class RunnerTribuRest;
class RunnerTribuPay;

class RunnerSdkScreens final {
 public:
  RunnerSdkScreens();
  ~RunnerSdkScreens();
  RunnerSdkScreens(const RunnerSdkScreens&) = delete;
  RunnerSdkScreens& operator=(const RunnerSdkScreens&) = delete;

  // Runs `sdk ARGUMENTS`; fails (saying why) for an unknown command,
  // arguments it cannot use or what it could not do.
  RunnerOutcome run(const std::string& arguments, std::ostream& out);

 private:
  RunnerOutcome runPim(const std::string& screen, const std::string& rest, std::ostream& out);
  RunnerOutcome runPimWebLogin(bool inBrowser, std::ostream& out);
  RunnerOutcome runTribu(const std::string& command, std::ostream& out);
  RunnerOutcome runChirp(const std::string& command, std::ostream& out);
  RunnerOutcome runIraveziChirp(const std::string& command, const std::string& argument, std::ostream& out);

  std::unique_ptr<IVUiKit> pimUiKit_;
  std::shared_ptr<RunnerPimWebLogin> pimWebLoginReporter_;
  std::shared_ptr<IVLoginViewKit> pimLoginPage_;
  std::shared_ptr<RunnerPimLogin> pimLogin_;
  std::shared_ptr<RunnerAvatarScreen> avatarScreen_;
  std::shared_ptr<RunnerPimApi> pimApi_;
  std::shared_ptr<RunnerTribuReporter> tribuReporter_;
  std::shared_ptr<RunnerChirpReporter> chirpReporter_;
  std::shared_ptr<TarraChirp> chirpClient_;
  std::unique_ptr<RunnerTribuRest> tribuRest_;
  std::unique_ptr<RunnerTribuPay> tribuPay_;
  std::shared_ptr<RunnerIraveziChirp> iraveziChirp_;
};

}  // namespace talvenor
