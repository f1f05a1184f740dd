/*
 * Sends the three category GETs through one helper that makes a fresh manager per call and points
 * it at the question-bank host. Each callback drops the operation, so callers see only the parsed
 * reply or a bare failure. categoryRecords then filters a reply's "data" down to its dictionaries.
 */
#include "catalogue/CategoryRequests.h"

#include <memory>
#include <utility>

#include "shell/ReplyValue.h"
#include "httpclient/HcHTTPRequestOperationManager.h"
#include "net/ServiceHosts.h"

namespace talvenor {

using platform::Value;

namespace {

constexpr const char* kCategoryListPath = "/app/GetClassType.ashx";
constexpr const char* kCategorySearchPath = "/app/SearchByKeyword.ashx";

void getCategoryReply(const std::string& path, Value query, CategoryReplyHandler success,
                      CategoryFailureHandler failure) {
  auto manager = HcHTTPRequestOperationManager::manager();
  // Set on each call, since every request uses its own newly made manager.
  manager->responseSerializer()->setAcceptableContentTypes(HcHTTPResponseSerializer::ContentTypes{"text/html"});
  manager->GET(
      ServiceHosts::current().bankServiceHost() + path, std::move(query),
      [success = std::move(success)](const std::shared_ptr<HcHTTPRequestOperation>&, const Value& reply) {
        success(reply);
      },
      [failure = std::move(failure)](const std::shared_ptr<HcHTTPRequestOperation>&, const platform::ErrorRef&) {
        failure();
      });
}

}  // namespace

void requestTopLevelCategories(CategoryReplyHandler success, CategoryFailureHandler failure) {
  // The top level carries its type in the path's query string and sends no parameters, for example
  // host + "/app/GetClassType.ashx?type=typeOne"; the other two requests pass theirs as a
  // dictionary.
  getCategoryReply(std::string(kCategoryListPath) + "?type=typeOne", Value(), std::move(success),
                   std::move(failure));
}

void requestSubCategories(const std::string& typeId, CategoryReplyHandler success, CategoryFailureHandler failure) {
  getCategoryReply(kCategoryListPath,
                   Value(platform::Dictionary::make({{"type", Value("getType_three")}, {"typeid", Value(typeId)}})),
                   std::move(success), std::move(failure));
}

void requestCategorySearch(const std::string& keyword, CategoryReplyHandler success,
                           CategoryFailureHandler failure) {
  getCategoryReply(kCategorySearchPath, Value(platform::Dictionary::make({{"keyword", Value(keyword)}})),
                   std::move(success), std::move(failure));
}

platform::ArrayRef categoryRecords(const Value& reply) {
  auto records = platform::Array::make();
  auto data = replyField(reply, "data").asArray();
  if (!data) return records;
  for (const Value& entry : *data) {
    // Entries that are not dictionaries are dropped, so a "data" of [{...}, 3, {...}] gives two
    // records.
    if (entry.asDictionary()) records->addObject(entry);
  }
  return records;
}

}  // namespace talvenor
