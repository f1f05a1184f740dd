#include "standin/service_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin/routes.h"

namespace talvenor::standin {

namespace {

// Reads the whole file as bytes before parsing it. Any result that is neither an array nor a
// dictionary is refused with an error that names the path.
bool readJson(const std::string& path, platform::Value* value, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *value = parseJson(text);
  if (!value->isArray() && !value->isDictionary()) {
    *error = path + " is not a JSON array or object";
    return false;
  }
  return true;
}

// The catalogue's generated tail: practice banks after the sample ones, so
// the lists run to three pages of thirty. They are less downloaded and
// older than the sample banks and never recommended, so the sample banks
// lead every order; they belong to the top-level 计算机类. The first 25 are
// written by "计算机等级考试组", so a search for "等级考试" (which the
// service matches in names and authors) finds 25 banks over three pages.
constexpr int kGeneratedBanks = 70;
// The first 25 of the 70 generated banks (ids 1001 to 1025) get the exam group as author; the
// other 45 get the other author.
constexpr int kExamGroupBanks = 25;

void appendGeneratedBooks(platform::Array& books) {
  for (int i = 0; i < kGeneratedBanks; ++i) {
    const std::string id = std::to_string(1001 + i);
    char date[32];
    // Month is 1 + i / 28 and day is 1 + i % 28, so days stay within 1 to 28 and every date is
    // valid: i = 0 gives 2013-01-01, i = 28 gives 2013-02-01 and i = 69 gives 2013-03-14.
    std::snprintf(date, sizeof date, "2013-%02d-%02d 08:00:00", 1 + i / 28, 1 + i % 28);
    // Downloads fall from 200 (i = 0) to 131 (i = 69), so each later bank ranks lower. Sizes cycle
    // through 1 to 5 MiB: i = 4 gives 5 MiB and i = 5 gives 1 MiB again.
    books.addObject(platform::Value(platform::Dictionary::make({
        {"id", platform::Value(id)},
        {"questionCount", platform::Value("20")},
        {"name", platform::Value("计算机练习题库" + id)},
        {"pic", platform::Value("{{origin}}/images/covers/46.png")},
        {"author", platform::Value(i < kExamGroupBanks ? "计算机等级考试组" : "练习题库编写组")},
        {"date", platform::Value(std::string(date))},
        {"version", platform::Value("1")},
        {"downum", platform::Value(200 - i)},
        {"size", platform::Value(1048576LL * (1 + i % 5))},
        {"typeID", platform::Value("4")},
        {"class_name", platform::Value("计算机类")},
        {"recommended", platform::Value(false)},
        {"ordered", platform::Value(false)},
    })));
  }
}

}  // namespace

std::unique_ptr<ServiceData> ServiceData::load(const std::string& dataDir, std::string* error) {
  std::error_code failure;
  // The error_code overload does not throw; any failure to check the folder is reported as a
  // missing folder.
  if (!std::filesystem::is_directory(dataDir, failure)) {
    if (error != nullptr) *error = "the data folder " + dataDir + " is missing";
    return nullptr;
  }
  // Made with `new` because the constructor is private.
  std::unique_ptr<ServiceData> data(new ServiceData());
  data->dataDir_ = dataDir;
  std::string problem;
  platform::Value books, classes, topics, freeBooks, menus, replies, lookup, terms, orders;
  // The && chain stops at the first file that cannot be read or is not an array or object, so
  // `problem` holds that file's message.
  const bool ok = readJson(dataDir + "/admin/index/index.json", &data->introImages_, &problem) &&
                  readJson(dataDir + "/admin/index/adv.json", &data->advertisements_, &problem) &&
                  readJson(dataDir + "/catalogue/books.json", &books, &problem) &&
                  readJson(dataDir + "/catalogue/classes.json", &classes, &problem) &&
                  readJson(dataDir + "/catalogue/topics.json", &topics, &problem) &&
                  readJson(dataDir + "/catalogue/free_books.json", &freeBooks, &problem) &&
                  readJson(dataDir + "/catalogue/online_menus.json", &menus, &problem) &&
                  readJson(dataDir + "/feedback/replies.json", &replies, &problem) &&
                  readJson(dataDir + "/ebook/help.json", &data->help_, &problem) &&
                  readJson(dataDir + "/store/lookup.json", &lookup, &problem) &&
                  readJson(dataDir + "/admin/service_terms.json", &terms, &problem) &&
                  readJson(dataDir + "/catalogue/orders.json", &orders, &problem);
  if (ok) {
    data->books_ = books.asArray();
    // Banks are generated only when books.json is an array; otherwise `books_` stays null and the
    // check below refuses the data.
    if (data->books_) appendGeneratedBooks(*data->books_);
    data->classes_ = classes.asArray();
    data->topics_ = topics.asArray();
    data->freeBooks_ = freeBooks.asDictionary();
    data->onlineMenus_ = menus.asDictionary();
    data->feedbackReplies_ = replies.asArray();
    data->storeLookup_ = lookup.asDictionary();
    data->serviceTerms_ = terms.asDictionary();
    // `userOrders_` stays null, and `load` fails, unless orders.json is an object whose "users" is
    // an object too.
    if (auto byUser = orders.asDictionary()) data->userOrders_ = byUser->objectForKey("users").asDictionary();
  }
  if (!ok || !data->books_ || !data->classes_ || !data->topics_ || !data->freeBooks_ || !data->onlineMenus_ ||
      !data->feedbackReplies_ || !data->storeLookup_ || !data->serviceTerms_ || !data->userOrders_) {
    // `problem` is empty only when every file parsed but one had the other kind of top-level
    // value, for example books.json as an object.
    if (error != nullptr) *error = problem.empty() ? "a data file has the wrong shape" : problem;
    return nullptr;
  }
  return data;
}

platform::DictionaryRef ServiceData::bookWithId(const std::string& id) const {
  // Entries that are not dictionaries are skipped. If two banks share an id, the first in
  // catalogue order wins.
  for (const auto& entry : *books_) {
    auto book = entry.asDictionary();
    if (book && book->stringForKey("id") == id) return book;
  }
  return nullptr;
}

}  // namespace talvenor::standin
