// How a response message builds its header from raw header lines.
#include "platform/net/http_message.h"

#include <gtest/gtest.h>

namespace talvenor::platform {
namespace {

// Feeds the lines in order into an empty response; the empty last line of each case is what
// completes the header.
HTTPMessageRef responseFrom(std::initializer_list<const char*> lines) {
  HTTPMessageRef response = HTTPMessage::createEmptyResponse();
  for (const char* line : lines) response->appendResponseHeaderLine(line);
  return response;
}

// A line starting with a space or tab continues the previous field: its leading blanks collapse
// into one space, and a fold holding only blanks adds nothing, not even a trailing space.
TEST(HTTPMessageTest, FoldedLinesContinueTheLastHeader) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> lines;
    const char* expected;
  };
  const Case cases[] = {
      {"space-folded", {"HTTP/1.1 200 OK", "X-Note: first", "   second", ""}, "first second"},
      {"tab-folded", {"HTTP/1.1 200 OK", "X-Note: first", "\tsecond", ""}, "first second"},
      {"blank-only fold", {"HTTP/1.1 200 OK", "X-Note: first", " \t ", ""}, "first"},
  };
  for (const Case& c : cases) {
    HTTPMessageRef response = responseFrom(c.lines);
    EXPECT_TRUE(response->isHeaderComplete()) << c.name;
    EXPECT_EQ(response->headerFieldValue("X-Note"), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace talvenor::platform
