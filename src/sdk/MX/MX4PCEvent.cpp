/*
 * Turns events into JSON dictionaries with their text capped. jsonObject writes the common keys
 * from the shared context and lets the subclass's encode add its own. It then passes the whole
 * tree through capped, which rebuilds arrays and dictionaries with every text cut to
 * kMaxValueCharacters UTF-8 characters. The session event calls the context's callbacks while
 * encoding, so its user type, network and holder keys reflect encoding time. The timestamp, by
 * contrast, reflects when the event was made.
 */
#include "sdk/MX/MX4PCEvent.h"

#include "codec/json/json_codec_serializing.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "sdk/MX/MX4PCDataConfigHolder.h"

namespace talvenor {

namespace {

// The text's first `limit` characters (UTF-8 sequences), whole.
std::string firstCharacters(std::string_view text, std::size_t limit) {
  // Counts lead bytes only and cuts just before the lead byte of character limit+1, so no
  // multi-byte character is split. With limit 2, "aéb" (bytes a, C3 A9, b) gives "aé".
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    if (characters == limit) return std::string(text.substr(0, i));
    ++characters;
  }
  return std::string(text);
}

// The value with every text in it (dictionary keys included) cut to the
// per-value limit.
platform::Value capped(const platform::Value& value) {
  if (const auto text = value.asStringView()) {
    if (text->size() <= MX4PCEvent::kMaxValueCharacters) return value;  // no more characters than bytes
    return firstCharacters(*text, MX4PCEvent::kMaxValueCharacters);
  }
  // Arrays and dictionaries are rebuilt rather than edited, so the caller's args and kvs
  // containers keep their contents.
  if (const auto array = value.asArray()) {
    auto copy = platform::Array::make();
    for (const auto& item : *array) copy->addObject(capped(item));
    return copy;
  }
  if (const auto dictionary = value.asDictionary()) {
    auto copy = platform::Dictionary::make();
    dictionary->forEach([&copy](const std::string& key, const platform::Value& item) {
      // Keys are cut too, so two long keys that share their first 1023 characters map to the same
      // cut key.
      copy->setObject(capped(item), firstCharacters(key, MX4PCEvent::kMaxValueCharacters));
    });
    return copy;
  }
  // Numbers, booleans and any other values pass through.
  return value;
}

}  // namespace

// The timestamp is whole seconds since 1970, taken at construction.
MX4PCEvent::MX4PCEvent(std::shared_ptr<const MX4PCEventContext> context, std::uint32_t sessionId)
    : context_(std::move(context)),
      ts_(static_cast<std::uint32_t>(platform::Date::now().timeIntervalSince1970())),
      sid_(sessionId) {}

platform::DictionaryRef MX4PCEvent::jsonObject() const {
  const MX4PCEventContext& c = *context_;
  const auto object = platform::Dictionary::make();
  object->setObject(static_cast<long long>(ts_), "ts");
  object->setObject(static_cast<long long>(sid_), "si");
  object->setObject(c.macAddress, "mc");
  object->setObject(c.env.deviceid, "ui");
  if (c.env.ifa) object->setObject(*c.env.ifa, "ifa");
  if (c.env.ifv) object->setObject(*c.env.ifv, "ifv");
  object->setObject(getType(), "et");
  if (c.appkey) object->setObject(*c.appkey, "ky");
  // The subclass's keys are added before capping, so their texts are capped as well.
  encode(object);
  return capped(object).asDictionary();
}

// Returns none when JSONString cannot serialize the object; sendEvent then drops the event.
std::optional<std::string> MX4PCEvent::toJsonString() const { return JSONString(jsonObject()); }

void MX4PCSessionEnv::encode(const platform::DictionaryRef& into) const {
  const MX4PCEventContext& c = context();
  const auto ev = platform::Dictionary::make({{"tz", c.env.timezone},
                                              {"ov", c.env.os_version},
                                              {"av", c.env.app_version},
                                              {"os", 2},
                                              {"sv", c.env.sdk_version}});
  if (c.env.language) ev->setObject(*c.env.language, "lg");
  ev->setObject(c.env.resolution, "sr");
  if (c.env.mccmnc) ev->setObject(*c.env.mccmnc, "op");
  ev->setObject(c.env.devicename, "md");
  ev->setObject(c.env.modulename, "mf");
  ev->setObject(c.channel, "ch");
  // Each context callback is optional: an unset function or an empty result leaves its key out,
  // except "ut", which falls back to 0.
  if (c.connection) {
    if (const auto connection = c.connection()) ev->setObject(*connection, "cn");
  }
  into->setObject(platform::Value(ev), "ev");
  into->setObject(c.userType ? c.userType() : 0, "ut");
  // "jb" appears only on a jailbroken device, with the value 1; otherwise the key is absent.
  if (c.env.jailbroken) into->setObject(1, "jb");
  if (c.holder) {
    // The holder writes its keys straight into the event object, not into "ev".
    if (const auto holder = c.holder()) holder->encode(into);
  }
}

MX4PCCustomEvent::MX4PCCustomEvent(std::shared_ptr<const MX4PCEventContext> context, std::uint32_t sessionId,
                                   std::string eventID, platform::ArrayRef args, platform::DictionaryRef kvs,
                                   std::uint32_t duration)
    : MX4PCEvent(std::move(context), sessionId),
      eventID_(std::move(eventID)),
      args_(std::move(args)),
      kvs_(std::move(kvs)),
      duration_(duration) {}

void MX4PCCustomEvent::encode(const platform::DictionaryRef& into) const {
  into->setObject(eventID_, "ei");
  // Null args or kvs leave "ar" or "kv" out, and a zero duration leaves "du" out.
  if (args_) into->setObject(platform::Value(args_), "ar");
  if (kvs_) into->setObject(platform::Value(kvs_), "kv");
  if (duration_ != 0) into->setObject(static_cast<long long>(duration_), "du");
}

void MX4PCAdditionEvent::encode(const platform::DictionaryRef& into) const {
  // Without a pim in the context, this event carries only the common keys.
  if (context().pim) into->setObject(*context().pim, "pim");
}

}  // namespace talvenor
