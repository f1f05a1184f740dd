// The administration service ("/index.php/Admin/"): the introduction
// images and the advertisements fetched at launch, and the online question
// sets (a paper's answer sheet, one question at a time).
#include "platform/foundation/collections.h"
#include "standin/online_questions.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {
namespace {

// {"status": 1, "data": found}, or status 0 and an empty "data" when
// nothing has the id the request names.
Reply foundOrRefused(const platform::Value& found, const Exchange& exchange) {
  const bool known = !found.isAbsent();
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(known ? 1 : 0)},
                                               {"data", known ? found : platform::Value("")}}),
                   exchange);
}

}  // namespace

void addAdminEndpoints(Routes& routes, const ServiceData& data, const OnlineQuestions& questions) {
  const platform::Value intro = data.introImages();
  const platform::Value adverts = data.advertisements();
  routes.add("GET", "/index.php/Admin/index/index",
             [intro](const Exchange& exchange) { return jsonReply(intro, exchange); });
  routes.add("GET", "/index.php/Admin/index/adv",
             [adverts](const Exchange& exchange) { return jsonReply(adverts, exchange); });
  const OnlineQuestions* sets = &questions;  // the server keeps them alive as long as its routes
  routes.add("POST", "/index.php/Admin/Question/answerSheet", [sets](const Exchange& exchange) {
    return foundOrRefused(sets->sheetOf(exchange.request.field("id").value_or("")), exchange);
  });
  routes.add("POST", "/index.php/Admin/Question/questions", [sets](const Exchange& exchange) {
    return foundOrRefused(sets->questionOf(exchange.request.field("id").value_or("")), exchange);
  });
}

}  // namespace talvenor::standin
