/*
 * Runs the runner's Pim commands through one lazily made client and serves as that client's
 * session delegate. A command performs at once when the session and open id are valid. Otherwise
 * it is kept as the single pending command while the client signs in, and iraveziDidLogin then
 * performs it; a failed sign-in or a lost network drops it. Every API response the delegate hears
 * funnels into print, which writes one prefixed line with the return codes, any error text and any
 * album names.
 */
#include "app/RunnerPimApi.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/image.h"
#include "sdk/IraveziOpenApi_IOS/IraveziOAuth.h"
#include "sdk/IraveziOpenApi_IOS/PimAppSettings.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"

namespace talvenor {

namespace {

constexpr const char* kPrefix = "pim: ";
// The friend the dialogs address: a user the peer stand-in knows.
constexpr const char* kFriendOpenId = "0A9B8C7D6E5F40312233445566778899";
constexpr const char* kPermission = "get_user_info";

// The names of the albums in a reply, joined by ", "; "" for none.
std::string albumNames(const platform::DictionaryRef& reply) {
  // A null reply, or one without an album array, yields no names; entries that are not
  // dictionaries are skipped, so albums named A and B give "A, B".
  const auto albums = reply ? reply->objectForKey("album").asArray() : nullptr;
  std::string names;
  if (!albums) return names;
  for (const platform::Value& album : *albums) {
    const auto entry = album.asDictionary();
    if (!entry) continue;
    names += (names.empty() ? "" : ", ") + entry->stringForKey("name");
  }
  return names;
}

}  // namespace

RunnerPimApi::RunnerPimApi(std::ostream& out) : out_(out) {}

RunnerPimApi::~RunnerPimApi() = default;

bool RunnerPimApi::takes(const std::string& command) {
  for (const char* name : {"albums", "avatar", "story", "invite", "challenge", "gift"}) {
    if (command == name) return true;
  }
  return false;
}

RunnerOutcome RunnerPimApi::run(const std::string& command, const std::string& argument) {
  // Made once, on the first run; weak_from_this is empty unless this object is owned by a
  // shared_ptr, so the client's delegate link needs that ownership.
  if (!client_) client_ = IraveziOAuth::initWithAppId(PimAppSettings::current().appId, weak_from_this());
  if (!client_) return RunnerOutcome::failed("no Pim client: the script package cannot run");
  if (client_->isSessionValid() && client_->isOpenIdValid()) return perform(command, argument);
  // Stored before authorize so iraveziDidLogin can find it; only one command waits, so a second
  // run before sign-in ends replaces the first.
  pending_ = {command, argument};
  out_ << kPrefix << "signing in first\n";
  if (!client_->authorize({kPermission}, false)) {
    pending_.reset();
    return RunnerOutcome::failed("the Pim sign-in did not start");
  }
  // Done here means the sign-in started; the command's own result is printed later, from
  // iraveziDidLogin.
  return RunnerOutcome::done();
}

RunnerOutcome RunnerPimApi::perform(const std::string& command, const std::string& argument) {
  // Stays false for a name no branch takes, which is then reported as a refusal.
  bool done = false;
  if (command == "albums") {
    done = client_->getListAlbum();
  } else if (command == "avatar") {
    // The avatar command reports its own outcome rather than the shared sent line.
    return openAvatarScreen(argument);
  } else if (command == "story") {
    const auto story = platform::Dictionary::make({{"title", "Talvenor"},
                                                   {"summary", "Practising for the exam"},
                                                   {"description", "A question bank a day"},
                                                   {"url", "http://talvenor.local/"}});
    done = client_->sendStory(story, platform::Array::make({platform::Value(kFriendOpenId)}));
  } else if (command == "invite") {
    done = client_->sendAppInvitationWithDescription("Practise with me", std::nullopt, "runner");
  } else if (command == "challenge") {
    // The argument is passed to the client unchecked, and the client alone decides whether to
    // accept it.
    done = client_->sendChallenge(kFriendOpenId, argument, std::nullopt, "Beat my score", "runner");
  } else if (command == "gift") {
    done = client_->sendGiftRequest(kFriendOpenId, std::nullopt, std::nullopt, 0, argument, "A question bank",
                                    "For you", std::nullopt, "runner");
  }
  // For example "challenge pk", or just "albums" when there is no argument.
  const std::string named = command + (argument.empty() ? "" : " " + argument);
  if (!done) return RunnerOutcome::failed("the Pim client refused " + named);
  out_ << kPrefix << named << ": sent\n";
  return RunnerOutcome::done();
}

RunnerOutcome RunnerPimApi::openAvatarScreen(const std::string& picturePath) {
  std::string path = picturePath;
  // Without a path, the main bundle's icon.png is used; with no bundle or no such resource, the
  // path stays empty.
  if (path.empty()) {
    const auto main = platform::Bundle::mainBundle();
    path = main ? main->pathForResource("icon", "png").value_or("") : "";
  }
  auto picture = platform::Image::imageWithContentsOfFile(path);
  if (!picture) return RunnerOutcome::failed("no picture in " + path);
  const auto params = platform::Dictionary::make(
      {{"pic", platform::Value(std::static_pointer_cast<platform::Object>(picture))},
       {"filename", platform::lastPathComponent(path)}});
  if (!client_->setUserHeadpic(params)) return RunnerOutcome::failed("the Pim client refused the avatar");
  const auto& kit = client_->setUserHeaderImageKit();
  // The line prints only when the client's avatar kit exists and has a window.
  if (kit && kit->window()) {
    out_ << kPrefix << "avatar screen shown with a " << picture->pixelWidth() << " x " << picture->pixelHeight()
         << " picture\n";
  }
  return RunnerOutcome::done();
}

bool RunnerPimApi::print(const std::string& method, const APIResponseRef& response) {
  out_ << kPrefix << method << " ret " << response->retCode() << " detail " << response->detailRetCode();
  // The error text is added only for a nonzero return code that carries one.
  if (response->retCode() != 0 && response->errorMsg()) out_ << " \"" << *response->errorMsg() << "\"";
  const std::string albums = albumNames(response->jsonResponse());
  if (!albums.empty()) out_ << ", albums " << albums;
  out_ << "\n";
  return true;
}

// Defines one delegate method per name in the list, each passing its own stringized name to print.
#define TALVENOR_RUNNER_RESPONSE_METHOD(name) \
  bool RunnerPimApi::name(const APIResponseRef& response) { return print(#name, response); }
TALVENOR_IRAVEZI_RESPONSE_METHODS(TALVENOR_RUNNER_RESPONSE_METHOD)
#undef TALVENOR_RUNNER_RESPONSE_METHOD

bool RunnerPimApi::responseDidReceivedForMessage(const APIResponseRef& response, const std::string& message) {
  return print("responseDidReceived " + message, response);
}

void RunnerPimApi::iraveziDidLogin() {
  out_ << kPrefix << "signed in, open id " << client_->openId().value_or("?") << "\n";
  if (!pending_) return;
  // The pending command is copied out and cleared before it is performed, so it runs only once.
  const auto [command, argument] = *pending_;
  pending_.reset();
  // The step that asked has ended: a refusal now is reported as it comes.
  const RunnerOutcome outcome = perform(command, argument);
  if (!outcome.ok()) out_ << kPrefix << outcome.reason() << "\n";
}

void RunnerPimApi::iraveziDidNotLogin(bool cancelled) {
  out_ << kPrefix << (cancelled ? "sign-in cancelled\n" : "sign-in failed\n");
  // Dropping the pending command keeps a later successful sign-in from running it.
  pending_.reset();
}

void RunnerPimApi::iraveziDidNotNetWork() {
  out_ << kPrefix << "no network\n";
  pending_.reset();
}

void RunnerPimApi::iraveziOAuthDoCloseViewController(IraveziOAuth&, const std::shared_ptr<platform::ViewController>&) {
  out_ << kPrefix << "avatar screen closed\n";
}

}  // namespace talvenor
