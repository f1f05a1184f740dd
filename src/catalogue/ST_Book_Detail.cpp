/*
 * Fills ST_Book_Detail from the book-detail reply and moves it through keyed archives.
 * parseModelData reads "query" and "book" with textOf, decimalOf and megabytesOf. Archiving first
 * registers the class. encodeWithCoder writes run_number and then every text field in
 * kArchivedTexts, and initWithCoder clears the fields before reading the same keys back. The table
 * is therefore the single place that ties fields to archive keys, and currentProgress appears in
 * neither the archive nor a clone.
 */
#include "catalogue/ST_Book_Detail.h"

#include <array>
#include <cstdio>
#include <mutex>

#include "catalogue/ST_Book_List.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"

namespace talvenor {

using platform::Value;

namespace {

using TextField = std::string ST_Book_Detail::*;

// Pairs an archive key with a pointer to the string member it stores, so encoding, decoding and
// clearing all walk the same list.
struct ArchivedText {
  const char* key;
  TextField field;
};

// The archived text fields, in the order they are written; run_number
// goes first, under "run_number", as a number.
constexpr std::array<ArchivedText, 31> kArchivedTexts{{
    {"version", &ST_Book_Detail::version},
    {"user", &ST_Book_Detail::user},
    {"book_file", &ST_Book_Detail::book_file},
    {"book_Id", &ST_Book_Detail::book_Id},
    {"name", &ST_Book_Detail::name},
    {"pic", &ST_Book_Detail::pic},
    {"author", &ST_Book_Detail::author},
    {"abstract", &ST_Book_Detail::abstract},
    {"size", &ST_Book_Detail::size},
    {"dir", &ST_Book_Detail::dir},
    {"downum", &ST_Book_Detail::downum},
    {"date", &ST_Book_Detail::date},
    {"pages", &ST_Book_Detail::pages},
    {"edition", &ST_Book_Detail::edition},
    {"booknumber", &ST_Book_Detail::booknumber},
    {"pulisher", &ST_Book_Detail::pulisher},
    {"publishtime", &ST_Book_Detail::publishtime},
    {"downState", &ST_Book_Detail::downState},
    {"checkstate", &ST_Book_Detail::checkstate},
    {"filedownsize", &ST_Book_Detail::filedownsize},
    {"filecurrentsize", &ST_Book_Detail::filecurrentsize},
    {"filereadpage", &ST_Book_Detail::filereadpage},
    {"filetotalpage", &ST_Book_Detail::filetotalpage},
    {"filetotalsize", &ST_Book_Detail::filetotalsize},
    {"hasnewstate", &ST_Book_Detail::hasnewstate},
    {"readstate", &ST_Book_Detail::readstate},
    {"largePic", &ST_Book_Detail::largePic},
    {"isRead", &ST_Book_Detail::isRead},
    {"classid", &ST_Book_Detail::class_id},
    {"classname", &ST_Book_Detail::class_name},
    {"deletestate", &ST_Book_Detail::deleteState},
}};

constexpr const char* kRunNumberKey = "run_number";

// A reply or archive value as text: texts as they are, numbers in their
// decimal form, anything else empty.
std::string textOf(const Value& value) {
  // Only texts and numbers pass, so a list, dictionary or nil becomes "" as the header describes.
  if (value.isNumber() || value.asStringView()) return value.stringValue();
  return "";
}

// Reads through replyInt32, so a missing or non-numeric value gives "0" rather than "", and an
// out-of-range number saturates at the 32-bit limits.
std::string decimalOf(const Value& value) { return std::to_string(replyInt32(value)); }

// The reply gives kilobytes; the record holds megabytes with two decimals.
std::string megabytesOf(const Value& value) {
  char text[32];
  // Example: a reply size of 2560 kilobytes gives 2560 / 1024.0 = 2.5, written as "2.50". Even the
  // largest saturated value fits in the 32-byte buffer.
  std::snprintf(text, sizeof text, "%.2f", replyInt32(value) / 1024.0);
  return text;
}

}  // namespace

void ST_Book_Detail::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once,
                 [] { platform::ArchiveClassRegistry::shared().registerArchivable<ST_Book_Detail>(kClassName); });
}

std::optional<platform::Data> ST_Book_Detail::archivedData(platform::ErrorRef* error) const {
  registerArchiveClass();
  // The archiver takes a shared object, so this record is wrapped in a copy. The copy still holds
  // currentProgress, but encodeWithCoder never writes it.
  auto self = std::make_shared<ST_Book_Detail>(*this);
  return platform::KeyedArchiver::archivedDataWithRootObject(Value(platform::ObjectRef(self)), error);
}

std::shared_ptr<ST_Book_Detail> ST_Book_Detail::unarchive(std::span<const std::uint8_t> data,
                                                          platform::ErrorRef* error) {
  registerArchiveClass();
  platform::UnarchiveOptions options;
  // Only this class name may be decoded, so an archive naming another class gives nullptr instead
  // of a foreign object.
  options.allowedClasses = {kClassName};
  return platform::KeyedUnarchiver::unarchiveObjectWithData(data, options, error).asObjectOf<ST_Book_Detail>();
}

void ST_Book_Detail::parseModelData(std::string_view text) {
  auto root = JSONValue(text).asDictionary();
  if (!root) return;
  const Value& query = root->objectForKey("query");
  if (auto fields = query.asDictionary()) run_number = replyInt32(fields->objectForKey("run_number"));
  auto book = root->objectForKey("book").asDictionary();
  // Without a "book" dictionary, only run_number may have changed, and every bank field keeps its
  // earlier value.
  if (!book) return;
  auto field = [&](std::string_view key) -> const Value& { return book->objectForKey(key); };
  book_Id = decimalOf(field("id"));
  name = textOf(field("name"));
  pic = textOf(field("pic"));
  author = textOf(field("author"));
  size = megabytesOf(field("size"));
  dir = textOf(field("dir"));
  abstract = textOf(field("abstract"));
  downum = decimalOf(field("downum"));
  date = textOf(field("date"));
  book_file = textOf(field("book_file"));
  user = textOf(field("user"));
  booknumber = textOf(field("booknumber"));
  pages = textOf(field("pages"));
  edition = textOf(field("edition"));
  pulisher = textOf(field("pulisher"));
  publishtime = textOf(field("publishtime"));
  version = decimalOf(field("version"));
  class_id = textOf(field("class_id"));
  class_name = textOf(field("class_name"));
}

std::shared_ptr<ST_Book_Detail> ST_Book_Detail::clone() const {
  auto copy = std::make_shared<ST_Book_Detail>(*this);
  // The copy constructor copies every member, so the transient progress has to be cleared
  // afterwards.
  copy->currentProgress.clear();
  return copy;
}

void ST_Book_Detail::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(Value(run_number), kRunNumberKey);
  for (const ArchivedText& text : kArchivedTexts) {
    const std::string& value = this->*text.field;
    // An empty field is archived as nil, as the record holds no text there.
    coder.encodeObject(value.empty() ? Value() : Value(value), text.key);
  }
}

void ST_Book_Detail::clearForDecoding() {
  run_number = 0;
  for (const ArchivedText& text : kArchivedTexts) (this->*text.field).clear();
  currentProgress.clear();
}

bool ST_Book_Detail::initWithCoder(platform::KeyedUnarchiver& coder) {
  clearForDecoding();
  const Value runNumber = coder.decodeObjectForKey(kRunNumberKey);
  // A run_number stored as anything but a number stays 0. Empty texts, which were archived as nil,
  // come back as "" through textOf.
  if (runNumber.isNumber()) run_number = replyInt32(runNumber);
  for (const ArchivedText& text : kArchivedTexts) this->*text.field = textOf(coder.decodeObjectForKey(text.key));
  // Always reports success, because wrong-typed values become 0 or "" rather than failing the
  // decode.
  return true;
}

}  // namespace talvenor
