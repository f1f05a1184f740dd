/*
 * Factories for common replies, each starting from default fields (status 200, HTTP/1.1,
 * Content-Length framing) and appending headers through header().
 */
#include "support/http_server/test_response.h"

namespace talvenor::test {

TestResponse TestResponse::text(std::string body, std::string contentType) {
  TestResponse response;
  response.body = std::move(body);
  response.header("Content-Type", std::move(contentType));
  return response;
}

TestResponse TestResponse::redirect(int status, std::string location) {
  TestResponse response;
  response.status = status;
  response.header("Location", std::move(location));
  response.body = "moved";
  return response;
}

TestResponse TestResponse::errorPage(int status, std::string body) {
  TestResponse response;
  response.status = status;
  // An empty body is replaced by a small HTML page naming the status, such as "error 404", so an
  // error page is never sent empty.
  response.body = body.empty() ? "<html><body>error " + std::to_string(status) + "</body></html>" : std::move(body);
  response.header("Content-Type", "text/html");
  return response;
}

}  // namespace talvenor::test
