// The older "v1" e-book API ("/api/v1/*.php"): the help page and the
// book detail.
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
}

}  // namespace talvenor::standin
