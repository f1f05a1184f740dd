// The administration service ("/index.php/Admin/"): the introduction
// images and the advertisements fetched at launch.
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {

void addAdminEndpoints(Routes& routes, const ServiceData& data) {
  const platform::Value intro = data.introImages();
  const platform::Value adverts = data.advertisements();
  routes.add("GET", "/index.php/Admin/index/index",
             [intro](const Exchange& exchange) { return jsonReply(intro, exchange); });
  routes.add("GET", "/index.php/Admin/index/adv",
             [adverts](const Exchange& exchange) { return jsonReply(adverts, exchange); });
}

}  // namespace talvenor::standin
