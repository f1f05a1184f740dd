#include "standin/service_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "standin/routes.h"

namespace talvenor::standin {

namespace {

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

}  // namespace

std::unique_ptr<ServiceData> ServiceData::load(const std::string& dataDir, std::string* error) {
  std::error_code failure;
  if (!std::filesystem::is_directory(dataDir, failure)) {
    if (error != nullptr) *error = "the data folder " + dataDir + " is missing";
    return nullptr;
  }
  std::unique_ptr<ServiceData> data(new ServiceData());
  data->dataDir_ = dataDir;
  std::string problem;
  platform::Value books, classes, topics, freeBooks, menus, replies, lookup, terms;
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
                  readJson(dataDir + "/admin/service_terms.json", &terms, &problem);
  if (ok) {
    data->books_ = books.asArray();
    data->classes_ = classes.asArray();
    data->topics_ = topics.asArray();
    data->freeBooks_ = freeBooks.asDictionary();
    data->onlineMenus_ = menus.asDictionary();
    data->feedbackReplies_ = replies.asArray();
    data->storeLookup_ = lookup.asDictionary();
    data->serviceTerms_ = terms.asDictionary();
  }
  if (!ok || !data->books_ || !data->classes_ || !data->topics_ || !data->freeBooks_ || !data->onlineMenus_ ||
      !data->feedbackReplies_ || !data->storeLookup_ || !data->serviceTerms_) {
    if (error != nullptr) *error = problem.empty() ? "a data file has the wrong shape" : problem;
    return nullptr;
  }
  return data;
}

platform::DictionaryRef ServiceData::bookWithId(const std::string& id) const {
  for (const auto& entry : *books_) {
    auto book = entry.asDictionary();
    if (book && book->stringForKey("id") == id) return book;
  }
  return nullptr;
}

}  // namespace talvenor::standin
