// Feeds arbitrary answers to the Pim sign-on exchange: the input is split
// at its first zero byte into an answer URL text and the bytes another
// application left on the pasteboard of the request waiting. Reading the
// answer may do nothing, but must never crash nor read out of bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/ui/pasteboard.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"

namespace {

using namespace talvenor;

// Takes whatever a sign-on answer hands over.
class AnyClient final : public OpenApiClient {
 public:
  void setOpenId(std::optional<std::string> value) override { openId_ = std::move(value); }
  void setAccessToken(std::optional<std::string> value) override { token_ = std::move(value); }
  void setExpirationDate(std::optional<platform::Date> value) override { date_ = value; }
  std::optional<std::string> openId() const override { return openId_; }
  std::optional<std::string> accessToken() const override { return token_; }
  std::optional<platform::Date> expirationDate() const override { return date_; }

 private:
  std::optional<std::string> openId_, token_;
  std::optional<platform::Date> date_;
};

class AnyDelegate final : public IraveziSessionDelegate {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const auto client = std::make_shared<AnyClient>();
  static const auto delegate = std::make_shared<AnyDelegate>();
  OpenApi::registerApp("107364825", delegate, client);
  OpenApi::setLoginDelegate(client);

  const std::string input(reinterpret_cast<const char*>(bytes), size);
  const size_t zero = input.find('\0');
  const std::string urlText = input.substr(0, zero);
  const std::string payload = zero == std::string::npos ? std::string() : input.substr(zero + 1);

  const auto name = OpenApi::saveDictionary(platform::Dictionary::make({{"scope", "get_user_info"}}), nullptr);
  if (!name) return 0;
  platform::Pasteboard::pasteboardWithName(*name, false)
      ->setData(platform::Data(payload.begin(), payload.end()), OpenApi::kPasteboardType);
  if (const auto url = platform::URL::URLWithString(urlText)) (void)OpenApi::handleOpenURL(*url);
  platform::Pasteboard::removePasteboardWithName(*name);
  return 0;
}
