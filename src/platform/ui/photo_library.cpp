/*
 * A photo library kept in the sandbox: a property-list index under Media/PhotoData holds the asset
 * entries in order, the counter for the next asset number and the device settings, while pictures
 * lie under Media/DCIM as IMG_<number>.PNG. Every function reads the index afresh and, when it
 * changes anything, writes the whole index back, so no state is held between calls. An asset's URL
 * carries only its number; looking one up parses that number and scans the index for it.
 */
#include "platform/ui/photo_library.h"

#include <cstdint>
#include <string_view>

#include "platform/foundation/collections.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/sandbox.h"

namespace talvenor::platform {

namespace {

constexpr std::string_view kURLPrefix = "assets-library://asset/asset.PNG?id=";
constexpr std::string_view kURLSuffix = "&ext=PNG";

std::string mediaFolder() { return homeDirectory() + "/Media"; }
std::string pictureFolder() { return mediaFolder() + "/DCIM/100APPLE"; }
std::string indexPath() { return mediaFolder() + "/PhotoData/Photos.plist"; }
std::string picturePath(long number) { return pictureFolder() + "/IMG_" + std::to_string(number) + ".PNG"; }

// The index: {"assets": [...], "next": number, and the settings}. A missing
// or damaged index reads as an empty library with default settings.
DictionaryRef readIndex() {
  // A missing or unreadable index becomes an empty dictionary, which the next write replaces.
  if (auto index = dictionaryWithContentsOfFile(indexPath(), PropertyListMutability::MutableContainers)) return index;
  return Dictionary::make();
}

void writeIndex(const DictionaryRef& index) {
  // Intermediate folders are created first, since the index cannot be written into a missing
  // folder.
  FileManager::defaultManager().createDirectoryAtPath(mediaFolder() + "/PhotoData", true);
  writePropertyListFile(Value(index), indexPath(), true);
}

StoredAsset assetFrom(const Dictionary& entry) {
  StoredAsset asset;
  asset.number = entry.objectForKey("number").integerValue();
  asset.album = entry.stringForKey("album");
  // The index stores a video flag, so an entry without one reads as a photo.
  asset.isPhoto = !entry.objectForKey("video").boolValue();
  const Value& taken = entry.objectForKey("taken");
  // A taken time that is absent or not a number leaves the asset without a date.
  if (taken.isNumber()) asset.taken = Date::dateWithTimeIntervalSince1970(taken.doubleValue());
  asset.hasPicture = entry.objectForKey("picture").boolValue();
  asset.fetchSeconds = entry.objectForKey("fetchSeconds").doubleValue();
  return asset;
}

bool setting(const char* key, bool fallback) {
  const DictionaryRef index = readIndex();
  const Value& value = index->objectForKey(key);
  // Each setting has its own default for when the index lacks its key.
  return value.isAbsent() ? fallback : value.boolValue();
}

void setSetting(const char* key, bool on) {
  auto index = readIndex();
  index->setObject(Value(on), key);
  writeIndex(index);
}

}  // namespace

URL PhotoLibrary::addPicture(const std::shared_ptr<Image>& picture, std::optional<Date> taken,
                             const PictureOptions& options) {
  std::optional<Data> png;
  // A null picture, or one that gives no PNG bytes, becomes empty data and so an asset without an
  // image.
  if (picture) png = ImagePNGRepresentation(*picture);
  return addPictureFile(png.value_or(Data()), taken, options);
}

URL PhotoLibrary::addPictureFile(const Data& encoded, std::optional<Date> taken, const PictureOptions& options) {
  auto index = readIndex();
  // A missing or non-positive counter starts numbering at 1; the counter only rises, so a removed
  // asset's number is not handed out again while the index survives.
  const long number = std::max(1L, index->objectForKey("next").integerValue());
  index->setObject(Value(number + 1), "next");
  bool written = false;
  if (!encoded.empty()) {
    FileManager::defaultManager().createDirectoryAtPath(pictureFolder(), true);
    // When the file cannot be created the asset is still added, marked as having no picture.
    written = FileManager::defaultManager().createFileAtPath(picturePath(number), &encoded);
  }
  auto entry = Dictionary::make({{"number", Value(number)},
                                 {"album", Value(options.album)},
                                 {"video", Value(options.isVideo)},
                                 {"picture", Value(written)},
                                 {"fetchSeconds", Value(options.fetchSeconds)}});
  // Seconds rather than a date: a property list keeps dates to the second.
  if (taken) entry->setObject(Value(taken->timeIntervalSince1970()), "taken");
  // An index without an assets array gets a new one before the entry is appended.
  ArrayRef assets = index->objectForKey("assets").asArray();
  if (!assets) {
    assets = Array::make();
    index->setObject(Value(assets), "assets");
  }
  assets->addObject(Value(entry));
  writeIndex(index);
  // The URL is built from the stored entry, so it names exactly what the index holds.
  StoredAsset stored = assetFrom(*entry);
  return urlOf(stored);
}

std::shared_ptr<Image> PhotoLibrary::generatedPicture(int width, int height, unsigned seed) {
  // Non-positive sizes give an empty 0 by 0 image rather than a pixel buffer.
  if (width <= 0 || height <= 0) return Image::imageWithPixels(0, 0, {});
  // Four bytes per pixel (RGBA); the product is taken in size_t.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Bands whose colours follow from the seed, so two pictures differ.
  for (int y = 0; y < height; ++y) {
    // y * 8 / height runs from 0 to 7, giving eight horizontal bands; with height 16, rows 0 and 1
    // are band 0 and rows 14 and 15 band 7.
    const unsigned band = seed * 40503u + static_cast<unsigned>(y * 8 / height) * 2654435761u;
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(band >> 8);
      pixel[1] = static_cast<std::uint8_t>(band >> 16);
      // Blue also shifts across each row as x * 255 / width rises from 0 toward 255.
      pixel[2] = static_cast<std::uint8_t>((band >> 24) ^ static_cast<unsigned>(x * 255 / width));
      // Every pixel is fully opaque.
      pixel[3] = 255;
    }
  }
  return Image::imageWithPixels(width, height, std::move(rgba));
}

bool PhotoLibrary::removeAsset(const URL& url) {
  // The URL is checked against the index first, so an unknown URL changes nothing and answers
  // false.
  const std::optional<StoredAsset> asset = assetWithURL(url);
  if (!asset) return false;
  auto index = readIndex();
  ArrayRef assets = index->objectForKey("assets").asArray();
  for (std::size_t i = 0; assets && i < assets->count(); ++i) {
    auto entry = assets->objectAtIndex(i).asDictionary();
    // Only the first entry with that number is removed.
    if (entry && entry->objectForKey("number").integerValue() == asset->number) {
      assets->removeObjectAtIndex(i);
      break;
    }
  }
  writeIndex(index);
  // The picture file is removed whether or not one was written; the outcome is not checked.
  FileManager::defaultManager().removeItemAtPath(picturePath(asset->number));
  return true;
}

std::vector<StoredAsset> PhotoLibrary::assets() {
  std::vector<StoredAsset> found;
  const ArrayRef entries = readIndex()->objectForKey("assets").asArray();
  if (!entries) return found;
  for (const Value& value : *entries) {
    // Entries that are not dictionaries are skipped.
    if (auto entry = value.asDictionary()) found.push_back(assetFrom(*entry));
  }
  return found;
}

std::optional<StoredAsset> PhotoLibrary::assetWithURL(const URL& url) {
  const std::string& text = url.absoluteString();
  if (text.rfind(kURLPrefix, 0) != 0) return std::nullopt;
  const std::string rest = text.substr(kURLPrefix.size());
  const auto end = rest.find(kURLSuffix);
  // The suffix must follow at least one character and end the text; for "...id=7&ext=PNG", rest is
  // "7&ext=PNG" and end is 1.
  if (end == std::string::npos || end == 0 || end + kURLSuffix.size() != rest.size()) return std::nullopt;
  const std::string digits = rest.substr(0, end);
  // Only plain digits, at most 12 of them, reach stol, so signs, spaces and longer numbers are
  // refused.
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 12) return std::nullopt;
  const long number = std::stol(digits);
  // The number is matched by scanning a fresh read of the whole index.
  for (const StoredAsset& asset : assets()) {
    if (asset.number == number) return asset;
  }
  return std::nullopt;
}

URL PhotoLibrary::urlOf(const StoredAsset& asset) {
  return *URL::URLWithString(std::string(kURLPrefix) + std::to_string(asset.number) + std::string(kURLSuffix));
}

std::shared_ptr<Image> PhotoLibrary::pictureOf(const StoredAsset& asset, const PictureReader& read) {
  // No file is read when the asset has no picture or no reader is given.
  if (!asset.hasPicture || !read) return nullptr;
  return read(picturePath(asset.number));
}

std::string PhotoLibrary::savedPhotosGroupName() {
  const std::vector<std::string> languages = Locale::preferredLanguages();
  // With no preferred language the English name is used.
  const std::string language = languages.empty() ? "en" : languages.front();
  struct Name {
    std::string_view language;
    std::string_view name;
  };
  // Longest prefixes first: "zh-Hant" before "zh".
  static constexpr Name kNames[] = {{"zh-Hant", "相機膠卷"}, {"zh-HK", "相機膠卷"}, {"zh-TW", "相機膠卷"},
                                    {"zh", "相机胶卷"},      {"ja", "カメラロール"}, {"fr", "Pellicule"},
                                    {"de", "Aufnahmen"},    {"es", "Carrete"}};
  for (const Name& name : kNames) {
    // The first matching prefix wins: "zh-Hant-TW" takes the "zh-Hant" name, while "zh-Hans" falls
    // through to "zh" and "fr-CA" matches "fr".
    if (language.rfind(name.language, 0) == 0) return std::string(name.name);
  }
  return "Camera Roll";
}

// Each setting is one key in the index; reading it reads the whole index, and setting it rewrites
// the whole index.
bool PhotoLibrary::accessRefused() { return setting("accessRefused", false); }
void PhotoLibrary::setAccessRefused(bool refused) { setSetting("accessRefused", refused); }
bool PhotoLibrary::enumerationFails() { return setting("enumerationFails", false); }
void PhotoLibrary::setEnumerationFails(bool fails) { setSetting("enumerationFails", fails); }
bool PhotoLibrary::photoLibrarySourceAvailable() { return setting("photoLibrarySourceAvailable", true); }
void PhotoLibrary::setPhotoLibrarySourceAvailable(bool available) {
  setSetting("photoLibrarySourceAvailable", available);
}

}  // namespace talvenor::platform
