// The web site ("/Virude/ajax/*.ashx"): topics, free banks of today and
// tomorrow, the replies to users' feedback (list, read mark, detail), and
// the feedback form's post ("/virude/Ajax/AppManagement.ashx").
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "standin/catalogue_records.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

// Every reply of this site wraps its payload in {"query":{"run_number":n}}, with 1 for an answered
// request and 0 for a refused or empty one.
platform::DictionaryRef queryResult(int runNumber) {
  return Dictionary::make({{"query", Dictionary::make({{"run_number", Value(runNumber)}})}});
}

// Which replies each device token has marked as read.
class ReadMarks final {
 public:
  // Inserting a pair that is already present changes nothing, so marking the same reply twice is
  // harmless.
  void mark(const std::string& token, const std::string& id) {
    std::lock_guard lock(mutex_);
    read_.insert({token, id});
  }
  bool isRead(const std::string& token, const std::string& id) const {
    std::lock_guard lock(mutex_);
    return read_.count({token, id}) != 0;
  }

 private:
  // The mutex is mutable so that the const isRead can still lock it; it guards read_ against
  // concurrent mark and isRead calls.
  mutable std::mutex mutex_;
  // Each entry is a (token, reply id) pair. The set is held in memory only, so it starts empty
  // each time the endpoints are registered.
  std::set<std::pair<std::string, std::string>> read_;
};

// This is a linear scan that answers null when nothing matches. An empty id never matches, not
// even a reply whose "id" is empty.
platform::DictionaryRef replyWithId(const ServiceData& data, const std::string& id) {
  for (const auto& entry : *data.feedbackReplies()) {
    auto reply = entry.asDictionary();
    if (reply && !id.empty() && reply->stringForKey("id") == id) return reply;
  }
  return nullptr;
}

Reply topics(const ServiceData& data, const Exchange& exchange) {
  auto list = Array::make();
  for (const auto& entry : *data.topics()) {
    auto topic = entry.asDictionary();
    if (!topic) continue;
    // Only these three keys and the expanded book list are sent; any other keys of the topic stay
    // out of the reply.
    auto shown = Dictionary::make({{"ImgUrl", topic->objectForKey("ImgUrl")},
                                   {"Title", topic->objectForKey("Title")},
                                   {"PageContent", topic->objectForKey("PageContent")}});
    // A topic without a "books" array still appears, with an empty list.
    auto ids = topic->objectForKey("books").asArray();
    shown->setObject(ids ? bookInfoList(data, *ids) : Array::make(), "books");
    list->addObject(shown);
  }
  auto reply = queryResult(1);
  reply->setObject(list, "AppSpecial");
  return jsonReply(reply, exchange);
}

// "time" 1 is today's list, 2 tomorrow's.
Reply freeBooks(const ServiceData& data, const Exchange& exchange) {
  // With no "time" field, day is 0.
  const long long day = integerField(exchange.request, "time", 0);
  // Any day other than 1 or 2 looks up the key "". Such a request is answered with run_number 0
  // unless the data holds a dictionary under that key.
  auto source = data.freeBooks()->objectForKey(day == 1 ? "today" : day == 2 ? "tomorrow" : "").asDictionary();
  if (!source) return jsonReply(queryResult(0), exchange);
  auto ids = source->objectForKey("books").asArray();
  auto list = Dictionary::make({{"Notice", source->objectForKey("Notice")},
                                {"Description", source->objectForKey("Description")},
                                {"BookInfo", ids ? bookInfoList(data, *ids) : Array::make()}});
  auto reply = queryResult(1);
  reply->setObject(list, "AppFreeEbook");
  return jsonReply(reply, exchange);
}

}  // namespace

void addWebSiteEndpoints(Routes& routes, const ServiceData& data) {
  const ServiceData* source = &data;  // the server keeps the data alive as long as its routes
  // A single ReadMarks is shared by the list and read-mark routes, so marking an id hides it from
  // later lists for the same token. It lives as long as either route holds it.
  auto marks = std::make_shared<ReadMarks>();
  routes.add("POST", "/Virude/ajax/AppSpecial.ashx",
             [source](const Exchange& exchange) { return topics(*source, exchange); });
  routes.add("POST", "/Virude/ajax/AppFreeEbook.ashx",
             [source](const Exchange& exchange) { return freeBooks(*source, exchange); });
  // Unread replies for the device token.
  routes.add("POST", "/Virude/ajax/GetUserFeedbackList.ashx", [source, marks](const Exchange& exchange) {
    const std::string token = exchange.request.field("token").value_or("");
    // A request without a token gets no list, only run_number 0.
    if (token.empty()) return jsonReply(queryResult(0), exchange);
    auto list = Array::make();
    for (const auto& entry : *source->feedbackReplies()) {
      auto reply = entry.asDictionary();
      // Replies this token has already marked are skipped. The rest are cut down to id, Title and
      // ReplyContent.
      if (!reply || marks->isRead(token, reply->stringForKey("id"))) continue;
      list->addObject(Dictionary::make({{"id", reply->objectForKey("id")},
                                        {"Title", reply->objectForKey("Title")},
                                        {"ReplyContent", reply->objectForKey("ReplyContent")}}));
    }
    auto reply = queryResult(1);
    reply->setObject(list, "Info");
    return jsonReply(reply, exchange);
  });
  routes.add("POST", "/Virude/ajax/IsReadReplyContent.ashx", [source, marks](const Exchange& exchange) {
    const std::string id = exchange.request.field("id").value_or("");
    const std::string token = exchange.request.field("token").value_or("");
    // An id that matches no reply is refused, so only ids of known replies are ever marked.
    if (token.empty() || !replyWithId(*source, id)) return jsonReply(queryResult(0), exchange);
    marks->mark(token, id);
    return jsonReply(queryResult(1), exchange);
  });
  // Feedback from the form: the request log keeps each one, fields and
  // file parts as received; the answer is a small acknowledgement.
  routes.add("POST", "/virude/Ajax/AppManagement.ashx", [](const Exchange& exchange) {
    // Only action "104" is acknowledged with 1; any other action gets 0. Nothing is stored by this
    // handler.
    if (exchange.request.field("action").value_or("") != "104") return jsonReply(queryResult(0), exchange);
    return jsonReply(queryResult(1), exchange);
  });
  routes.add("POST", "/Virude/ajax/GetUserFeedbackDetail.ashx", [source](const Exchange& exchange) {
    // The detail is the whole reply dictionary, and reading it does not mark it as read.
    auto detail = replyWithId(*source, exchange.request.field("id").value_or(""));
    if (!detail) return jsonReply(queryResult(0), exchange);
    auto reply = queryResult(1);
    reply->setObject(detail, "Info");
    return jsonReply(reply, exchange);
  });
}

}  // namespace talvenor::standin
