/*
 * Builds message URLs by plain text concatenation and splits them back with a hand-written query
 * scan. Neither side escapes, so a "&" in a key or value, or a "=" in a key, does not survive a
 * round trip.
 */
#include "sdk/PimApi/PimApiURLCoding.h"

namespace talvenor {

std::optional<platform::URL> PimApiURLEncoder::urlWithScheme(const std::optional<std::string>& scheme,
                                                              const std::optional<std::string>& host,
                                                              const std::optional<std::string>& path,
                                                              const platform::DictionaryRef& queryItem) {
  if (!scheme) return std::nullopt;
  std::string text = *scheme + "://" + host.value_or("") + path.value_or("");
  if (queryItem && !queryItem->empty()) {
    text += "?";
    queryItem->forEach([&](const std::string& key, const platform::Value& value) {
      text += key + "=" + value.description() + "&";
    });
    // Removes the "&" left after the last pair; the dictionary is non-empty here, so one is always
    // there.
    text.pop_back();
  }
  return platform::URL::URLWithString(text);
}

PimApiURLDecoder::PimApiURLDecoder() : queryItem_(platform::Dictionary::make()) {}

std::shared_ptr<PimApiURLDecoder> PimApiURLDecoder::decoderWithUrl(const std::optional<platform::URL>& url) {
  if (!url) return nullptr;
  auto decoder = std::make_shared<PimApiURLDecoder>();
  decoder->readURL(*url);
  return decoder;
}

void PimApiURLDecoder::readURL(const platform::URL& url) {
  setScheme(url.scheme());
  setHost(url.host());
  setPath(url.path());
  if (const std::optional<std::string>& query = url.query()) {
    std::size_t start = 0;
    // Using <= lets the scan read the piece after a trailing "&". For "a=1&" the last piece is
    // empty and skipped, and start becomes size + 1, which ends the loop.
    while (start <= query->size()) {
      std::size_t end = query->find('&', start);
      if (end == std::string::npos) end = query->size();
      const std::string piece = query->substr(start, end - start);
      const std::size_t equals = piece.find('=');
      if (equals != std::string::npos) {
        queryItem_->setObject(platform::Value(piece.substr(equals + 1)), piece.substr(0, equals));
      }
      start = end + 1;
    }
  }
}

}  // namespace talvenor
