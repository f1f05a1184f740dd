// The second site's complete-set catalogue ("/app/GetAllBooks.ashx") and
// the store's application-version lookup ("/lookup").
#include "standin/catalogue_records.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {

namespace {

using platform::Dictionary;
using platform::Value;

// "type" = "count" answers only the number of banks; a "book_id" narrows
// the list to that bank.
Reply completeSet(const ServiceData& data, const Exchange& exchange) {
  auto reply = Dictionary::make({{"query", Dictionary::make({{"run_number", Value(1)}})}});
  std::vector<platform::DictionaryRef> books;
  const std::string bookId = exchange.request.field("book_id").value_or("");
  for (const auto& entry : *data.books()) {
    auto book = entry.asDictionary();
    if (book && (bookId.empty() || book->stringForKey("id") == bookId)) books.push_back(book);
  }
  if (exchange.request.field("type").value_or("") == "count") {
    reply->setObject(Value(static_cast<long long>(books.size())), "count");
  } else {
    reply->setObject(bookPage(books, 0, -1), "book");
  }
  return jsonReply(reply, exchange);
}

}  // namespace

void addStoreEndpoints(Routes& routes, const ServiceData& data) {
  const ServiceData* source = &data;  // the server keeps the data alive as long as its routes
  routes.add("POST", "/app/GetAllBooks.ashx",
             [source](const Exchange& exchange) { return completeSet(*source, exchange); });
  for (const char* method : {"GET", "POST"}) {
    routes.add(method, "/lookup", [source](const Exchange& exchange) {
      const std::string id = exchange.request.field("id").value_or("");
      platform::Value found = id.empty() ? platform::Value() : source->storeLookup()->objectForKey(id);
      if (!found.isDictionary()) {
        found = Dictionary::make({{"resultCount", Value(0)}, {"results", platform::Array::make()}});
      }
      Reply reply = jsonReply(found, exchange);
      reply.contentType = "text/javascript; charset=utf-8";
      return reply;
    });
  }
}

}  // namespace talvenor::standin
