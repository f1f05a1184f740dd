// The older "v1" e-book API ("/api/v1/*.php"): the help page, the book
// detail and the book list (by keyword, "key_word").
#include "standin/catalogue_records.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {

void addEbookEndpoints(Routes& routes, const ServiceData& data) {
  const ServiceData* source = &data;  // the server keeps the data alive as long as its routes
  routes.add("POST", "/api/v1/help.php",
             [source](const Exchange& exchange) { return jsonReply(source->help(), exchange); });
  routes.add("POST", "/api/v1/book_detail.php", [source](const Exchange& exchange) {
    using platform::Dictionary;
    using platform::Value;
    auto book = source->bookWithId(exchange.request.field("book_id").value_or(""));
    auto reply = Dictionary::make({{"query", Dictionary::make({{"run_number", Value(book ? 1 : 0)}})}});
    if (book) reply->setObject(bookDetail(*book), "book");
    return jsonReply(reply, exchange);
  });
  // The banks whose name or author holds "key_word" (all without one),
  // from "item_start" (0 on) at most "item_count" (10 without one).
  routes.add("POST", "/api/v1/book_list.php", [source](const Exchange& exchange) {
    using platform::Dictionary;
    using platform::Value;
    const std::string keyword = exchange.request.field("key_word").value_or("");
    std::vector<platform::DictionaryRef> books;
    for (const auto& entry : *source->books()) {
      auto book = entry.asDictionary();
      if (book && (keyword.empty() || bookHoldsKeyword(*book, keyword))) books.push_back(book);
    }
    auto reply = Dictionary::make({{"query", Dictionary::make({{"run_number", Value(1)}})}});
    reply->setObject(bookPage(books, integerField(exchange.request, "item_start", 0),
                              integerField(exchange.request, "item_count", 10)),
                     "book");
    return jsonReply(reply, exchange);
  });
}

}  // namespace talvenor::standin
