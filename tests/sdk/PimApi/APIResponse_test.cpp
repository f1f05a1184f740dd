// The SDK's result object survives keyed archiving under its own keys,
// without the caller's value, and nothing else is taken for it.
#include "sdk/PimApi/APIResponse.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"

namespace talvenor {
namespace {

using platform::Dictionary;
using platform::Value;

// Sets every field, the caller's user data included, then archives and unarchives and checks each
// field in turn, so a field dropped by either encodeWithCoder or initWithCoder shows up as one
// failing expectation.
TEST(APIResponseTest, ArchiveRoundTripKeepsEverythingButUserData) {
  auto response = std::make_shared<APIResponse>();
  response->setDetailRetCode(100030);
  response->setRetCode(1);
  response->setSeq(1001);
  response->setErrorMsg("服务器返回内容不正确");
  response->setJsonResponse(Dictionary::make({{"ret", 0}, {"nickname", "Pim"}}));
  response->setMessage("{\"ret\":0}");
  // User data is set only so the round trip can show it is left out of the archive.
  response->setUserData(Value("caller's own"));

  // archivedData can come back empty, so the assert guards the dereference passed to unarchive.
  const auto data = response->archivedData();
  ASSERT_TRUE(data);
  const auto decoded = APIResponse::unarchive(*data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->detailRetCode(), 100030);
  EXPECT_EQ(decoded->retCode(), 1);
  EXPECT_EQ(decoded->seq(), 1001);
  EXPECT_EQ(decoded->errorMsg(), "服务器返回内容不正确");
  ASSERT_TRUE(decoded->jsonResponse());
  // The decoded dictionary is compared by content, since it is a new object rebuilt from the
  // archive.
  EXPECT_TRUE(decoded->jsonResponse()->isEqualToDictionary(*response->jsonResponse()));
  EXPECT_EQ(decoded->message(), "{\"ret\":0}");
  // User data is not restored: the decoded response reports it absent rather than holding the
  // caller's value.
  EXPECT_TRUE(decoded->userData().isAbsent());
}

// A default-constructed response archives and decodes too; unset text and dictionary fields come
// back absent rather than empty, and retCode comes back as 0.
TEST(APIResponseTest, AnEmptyResponseRoundTripsWithNothingSet) {
  // archivedData is dereferenced unchecked here, so this relies on an empty response always
  // producing data.
  const auto decoded = APIResponse::unarchive(*std::make_shared<APIResponse>()->archivedData());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->retCode(), 0);
  EXPECT_FALSE(decoded->errorMsg());
  EXPECT_FALSE(decoded->jsonResponse());
  EXPECT_FALSE(decoded->message());
}

// Reads the archive with a bare keyed unarchiver that allows only the class name "APIResponse" and
// decodes the object under "root", which pins both the root key and the archived class name.
TEST(APIResponseTest, ArchivesUnderThePlatformKeys) {
  auto response = std::make_shared<APIResponse>();
  response->setSeq(7);
  response->setErrorMsg("e");
  const auto data = response->archivedData();
  ASSERT_TRUE(data);
  platform::UnarchiveOptions options;
  options.allowedClasses = {"APIResponse"};
  auto reader = platform::KeyedUnarchiver::make(*data, options);
  ASSERT_TRUE(reader);
  const auto decoded = reader->decodeObjectForKey("root").asObjectOf<APIResponse>();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->className(), "APIResponse");
}

// Another archivable class that writes the response's own "retCode" key, so only its class name
// tells it apart from APIResponse.
class OtherArchivable final : public platform::Object, public platform::Archivable {
 public:
  std::string className() const override { return "OtherArchivable"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override { coder.encodeInteger(1, "retCode"); }
  bool initWithCoder(platform::KeyedUnarchiver&) override { return true; }
};

TEST(APIResponseTest, AnotherClassInItsPlaceIsRefused) {
  // Registration in the shared registry lets the archiver encode this class; it stays registered
  // for the rest of the test process.
  platform::ArchiveClassRegistry::shared().registerArchivable<OtherArchivable>("OtherArchivable");
  const auto other = platform::KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<OtherArchivable>()));
  ASSERT_TRUE(other);
  // A root of another class is refused with null even though its keys match.
  EXPECT_EQ(APIResponse::unarchive(*other), nullptr);

  // A plain dictionary root holding a "retCode" key is refused as well.
  const auto dictionary =
      platform::KeyedArchiver::archivedDataWithRootObject(Value(Dictionary::make({{"retCode", 0}})));
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(APIResponse::unarchive(*dictionary), nullptr);

  // A few bytes that form no complete archive, and empty data, both give null.
  EXPECT_EQ(APIResponse::unarchive(platform::Data{'b', 'p', 'l', 'i', 's', 't'}), nullptr);
  EXPECT_EQ(APIResponse::unarchive(platform::Data{}), nullptr);
}

}  // namespace
}  // namespace talvenor
