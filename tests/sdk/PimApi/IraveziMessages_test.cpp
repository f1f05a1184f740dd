// The message exchange's helpers, URL splitting, message validity and the
// image-and-video message's exclusive parts.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/error.h"
#include "platform/ui/image.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziApiInterface.h"
#include "sdk/PimApi/IraveziApiUtil.h"
#include "sdk/PimApi/IraveziMessageObj.h"
#include "sdk/PimApi/IraveziMessagePack.h"
#include "sdk/PimApi/IraveziUrlDecoder.h"
#include "support/hostile_images.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::URL;
using platform::Value;

// One mebibyte, 2^20 bytes. Each size limit below is this value or ten times it.
constexpr std::size_t kMB = 1048576;

// Sixteen bytes for 2×2 pixels is four bytes per pixel. The PNG decodes as a real picture for the
// checks that need one.
Data pngBytes() {
  auto image = platform::Image::imageWithPixels(2, 2, std::vector<std::uint8_t>(16, 200));
  return *platform::ImagePNGRepresentation(*image);
}

std::optional<URL> url(const char* text) { return URL::URLWithString(text); }

// Gives the lowercase hex digest. "abc" and "" map to the standard MD5 test vectors. Input is read
// only up to its first zero byte, so "ab\0cd" hashes as "ab". Absent input gives an absent result.
// The pasteboard item type is the digest of a fixed string.
TEST(IraveziApiUtil, Md5HashesUpToTheFirstZeroByte) {
  EXPECT_EQ(IraveziApiUtil::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(IraveziApiUtil::md5(std::string("ab\0cd", 5)), IraveziApiUtil::md5("ab"));
  EXPECT_EQ(IraveziApiUtil::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(IraveziApiUtil::md5(std::nullopt), std::nullopt);
  EXPECT_EQ(IraveziMessagePack::itemType(), IraveziApiUtil::md5("com.talvenor.exam"));
}

// scheme lists the schemes declared for the named URL type, and an unknown type gives absent. The
// query writer percent-encodes values: the curly apostrophe becomes its UTF-8 bytes %E2%80%99, a
// space becomes %20 and "&" becomes %26, while a straight apostrophe stays. An empty dictionary
// adds no "?", and an absent base gives absent.
TEST(IraveziApiUtil, SchemesOfTheNamedUrlTypeAndQueryUrls) {
  auto schemes = IraveziApiUtil::scheme("iraveziApiIdentifier");
  ASSERT_TRUE(schemes);
  ASSERT_EQ(schemes->count(), 1u);
  EXPECT_EQ(schemes->objectAtIndex(0).stringValue(), "talvenorpimapi");
  EXPECT_FALSE(IraveziApiUtil::scheme("noSuchType"));

  auto params = platform::Dictionary::make(true);
  params->setObject(Value("it\u2019s x's"), "a");
  params->setObject(Value("1&2"), "b");
  EXPECT_EQ(IraveziApiUtil::GetURLWithParam("x://h/p", params), "x://h/p?a=it%E2%80%99s%20x's&b=1%262");
  EXPECT_EQ(IraveziApiUtil::GetURLWithParam("x://h/p", platform::Dictionary::make()), "x://h/p");
  EXPECT_EQ(IraveziApiUtil::GetURLWithParam(std::nullopt, params), std::nullopt);
}

TEST(IraveziUrlDecoder, SplitsPathAndQueryAsWritten) {
  // The path loses its leading slash. "first" has no "=" and is dropped. "second=" gives an empty
  // value. "third=1=2" splits at the first "=". The repeated x keeps its last value, leaving three
  // keys.
  auto decoder = IraveziUrlDecoder::decoderWithUrl(url("s://h/kPath?first&second=&third=1=2&x=%41&x=last"));
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->scheme(), "s");
  EXPECT_EQ(decoder->host(), "h");
  EXPECT_EQ(decoder->path(), "kPath");
  const auto& items = decoder->queryItem();
  EXPECT_TRUE(items->objectForKey("first").isAbsent());
  EXPECT_EQ(items->objectForKey("second"), Value(""));
  EXPECT_EQ(items->objectForKey("third"), Value("1=2"));
  EXPECT_EQ(items->objectForKey("x"), Value("last"));  // a repeated key keeps its last value
  EXPECT_EQ(items->count(), 3u);

  auto undecoded = IraveziUrlDecoder::decoderWithUrl(url("s://h/p?x=%41"));
  // Query values are not percent-decoded.
  EXPECT_EQ(undecoded->queryItem()->objectForKey("x"), Value("%41"));
  // A bare "/" or no path at all gives an absent path. No query gives an empty dictionary, and an
  // absent URL gives no decoder.
  EXPECT_EQ(IraveziUrlDecoder::decoderWithUrl(url("s://h/"))->path(), std::nullopt);
  EXPECT_EQ(IraveziUrlDecoder::decoderWithUrl(url("s://h"))->path(), std::nullopt);
  EXPECT_TRUE(IraveziUrlDecoder::decoderWithUrl(url("s://h"))->queryItem()->empty());
  EXPECT_FALSE(IraveziUrlDecoder::decoderWithUrl(std::nullopt));
}

TEST(IraveziApiInterface, CanOpenOnlyMessageUrlsOfOurSchemes) {
  const struct {
    const char* text;
    bool opens;
  } cases[] = {
      {"talvenorpimapi://kIravziReqContent/kIraveziReqContent", true},
      {"talvenorpimapi://kIravziReqContent/kIraveziRespContent?kPastboardType=x", true},
      {"talvenorpimapi://kIraveziReqContent/kIraveziReqContent", false},  // host with the "e"
      {"talvenorpimapi://kIravziReqContent", false},
      {"talvenorpimapi://kIravziReqContent/", false},
      {"talvenorpimapi://kIravziReqContent/other", false},
      {"iravezi107364825://kIravziReqContent/kIraveziReqContent", false},  // another URL type's scheme
      {"mzaver://kIravziReqContent/kIraveziReqContent", false},
  };
  // Only the scheme of the API identifier URL type opens. The host must be spelled
  // "kIravziReqContent", and the path must be one of the two content names. A query is allowed,
  // and a missing or other path is refused.
  for (const auto& c : cases) EXPECT_EQ(IraveziApiInterface::canOpenURL(url(c.text), nullptr), c.opens) << c.text;
  EXPECT_FALSE(IraveziApiInterface::canOpenURL(std::nullopt, nullptr));
}

// Texts count UTF-16 units ("é" is one unit in two bytes, "😀" two units),
// bytes count bytes; each limit is met exactly, then passed by one.
TEST(IraveziMessages, ValidityAtTheLimits) {
  // "é" is one UTF-16 unit and two bytes, so `accents` has 1 MB units in 2 MB of bytes. Each emoji
  // is two units and four bytes, so half as many of them again make 1 MB units.
  auto text = [](std::string t) { return std::make_shared<IraveziTextMessageObjV1>(std::move(t)); };
  std::string accents;
  for (std::size_t i = 0; i < kMB; ++i) accents += "\u00e9";
  std::string faces;
  for (std::size_t i = 0; i < kMB / 2; ++i) faces += "\U0001F600";
  // Image data may reach 10 MB; thumbnails, names and video previews may reach 1 MB each.
  auto imageOf = [](std::size_t bytes) { return IraveziImageMessageObjV1::withImageData(Data(bytes, 1)); };
  auto thumbOf = [](std::size_t bytes) {
    auto image = IraveziImageMessageObjV1::withImageUrl("u");
    image->setDataThumbImage(Data(bytes, 1));
    return image;
  };
  auto named = [](std::size_t units) {
    auto message = std::make_shared<IraveziAudioMessageObjV1>("u");
    message->setSName(std::string(units, 'n'));
    return message;
  };
  auto preview = [](std::size_t bytes) {
    auto video = std::make_shared<IraveziVideoMessageV1>("u", 0);
    video->setDataImagePreview(Data(bytes, 1));
    return video;
  };
  auto urlTyped = [](std::optional<std::string> address) {
    // A type needing a URL is invalid with an empty or absent URL. A type needing an image is
    // invalid unless its data decodes as a picture.
    auto image = IraveziImageMessageObjV1::withType(IraveziImageMessageObjV1::kTypeNeedsUrl);
    image->setSUrl(std::move(address));
    return image;
  };
  auto imageTyped = [](Data bytes) {
    auto image = IraveziImageMessageObjV1::withType(IraveziImageMessageObjV1::kTypeNeedsImage);
    image->setDataImage(std::move(bytes));
    return image;
  };
  const struct {
    const char* name;
    std::shared_ptr<IraveziBaseMessageObj> message;
    bool valid;
  } cases[] = {
      {"text of 1 MB units in 2 MB of bytes", text(accents), true},
      {"text one unit over", text(accents + "a"), false},
      {"text of 1 MB units outside the basic plane", text(faces), true},
      {"text outside the basic plane one unit over", text(faces + "a"), false},
      {"image data of 10 MB", imageOf(10 * kMB), true},
      {"image data one byte over", imageOf(10 * kMB + 1), false},
      {"thumbnail of 1 MB", thumbOf(kMB), true},
      {"thumbnail one byte over", thumbOf(kMB + 1), false},
      {"name of 1 MB", named(kMB), true},
      {"name one unit over", named(kMB + 1), false},
      {"video preview one byte over", preview(kMB + 1), false},
      {"type 1 with a URL", urlTyped("http://x/p.png"), true},
      {"type 1 with an empty URL", urlTyped(""), false},
      {"type 1 with no URL", urlTyped(std::nullopt), false},
      {"type 2 with an image", imageTyped(pngBytes()), true},
      {"type 2 with other data", imageTyped(Data{1, 2, 3}), false},
      {"image and video", std::make_shared<IraveziImageAndVideoMessageObjV1>(pngBytes(), "v"), true},
  };
  // Each case prints its name when it fails.
  for (const auto& c : cases) EXPECT_EQ(c.message->isVaild(), c.valid) << c.name;

  auto missingPart = std::make_shared<IraveziImageAndVideoMessageObjV1>();
  // A default image-and-video message stays invalid until it holds both a picture and a video URL.
  EXPECT_FALSE(missingPart->isVaild());
  missingPart->setDataImage(pngBytes());
  EXPECT_FALSE(missingPart->isVaild());  // still no video part
  missingPart->setVideoUrl("v");
  EXPECT_TRUE(missingPart->isVaild());
}

TEST(IraveziMessages, InitialisersSetTheirKinds) {
  // Each kind has its own version: text 0, image 1, audio 2, video 3, image-and-video 4. The base
  // message takes its version from its argument. withImageUrl gives image type 0.
  EXPECT_EQ(IraveziTextMessageObjV1("t").nVersion(), 0);
  EXPECT_EQ(IraveziImageMessageObjV1::withImageData(Data{1})->nVersion(), 1);
  EXPECT_EQ(IraveziImageMessageObjV1::withImageUrl("u")->nType(), 0);
  EXPECT_EQ(IraveziImageMessageObjV1::withType(2)->nType(), 2);
  EXPECT_EQ(IraveziAudioMessageObjV1("u").nVersion(), 2);
  EXPECT_EQ(IraveziVideoMessageV1("u", 5).nType(), 5);
  EXPECT_EQ(IraveziVideoMessageV1::withType(4)->nVersion(), 3);
  EXPECT_EQ(IraveziImageAndVideoMessageObjV1().nVersion(), 4);
  EXPECT_EQ(IraveziBaseMessageObj(9).nVersion(), 9);
}

TEST(IraveziMessages, ImageAndVideoPartsExcludeEachOther) {
  const Data png = pngBytes();
  // When the data decodes as a picture, the image is kept and the video URL is dropped, leaving
  // video type 0. Otherwise the data is dropped and the URL kept.
  auto fromImage = std::make_shared<IraveziImageAndVideoMessageObjV1>(png, "http://v");
  EXPECT_EQ(fromImage->objImageMessage()->dataImage(), png);
  EXPECT_EQ(fromImage->objVideoMessage()->sUrl(), std::nullopt);
  EXPECT_EQ(fromImage->objVideoMessage()->nType(), 0);

  auto fromUrl = std::make_shared<IraveziImageAndVideoMessageObjV1>(Data{1, 2}, "http://v");
  EXPECT_EQ(fromUrl->objImageMessage()->dataImage(), std::nullopt);
  EXPECT_EQ(fromUrl->objVideoMessage()->sUrl(), "http://v");
  // A peer's picture past the decoding limits is no picture either.
  auto fromHuge = std::make_shared<IraveziImageAndVideoMessageObjV1>(testing::greyPNG(4097, 4097, false), "http://v");
  EXPECT_EQ(fromHuge->objImageMessage()->dataImage(), std::nullopt);
  EXPECT_EQ(fromHuge->objVideoMessage()->sUrl(), "http://v");
  EXPECT_FALSE(IraveziImageMessageObjV1::withImageData(testing::greyPNG(4097, 4097, false))->holdsImage());

  // Data that is no image leaves the video side alone; an image clears it.
  fromUrl->setDataImage(Data{3});
  // Data that is no image leaves the URL in place.
  EXPECT_EQ(fromUrl->objVideoMessage()->sUrl(), "http://v");
  fromUrl->setDataImage(png);
  EXPECT_EQ(fromUrl->objVideoMessage()->sUrl(), std::nullopt);
  // An empty URL leaves the image alone; a URL clears it.
  fromUrl->setVideoUrl("");
  EXPECT_EQ(fromUrl->objImageMessage()->dataImage(), png);
  fromUrl->setVideoUrl("http://w");
  EXPECT_EQ(fromUrl->objImageMessage()->dataImage(), std::nullopt);

  // Whole parts follow the same rules.
  fromUrl->setObjImageMessage(IraveziImageMessageObjV1::withImageData(png));
  // Setting a whole image part that holds a picture clears the video URL. Setting a video part
  // with a URL clears the image data.
  EXPECT_EQ(fromUrl->objVideoMessage()->sUrl(), std::nullopt);
  fromUrl->setObjVideoMessage(std::make_shared<IraveziVideoMessageV1>("http://x", 1));
  EXPECT_EQ(fromUrl->objImageMessage()->dataImage(), std::nullopt);

  auto empty = std::make_shared<IraveziImageAndVideoMessageObjV1>();
  // setVideoUrl on an empty message creates only the video part.
  empty->setVideoUrl("http://v");  // makes the video part, no image part to clear
  EXPECT_TRUE(empty->objVideoMessage());
  EXPECT_FALSE(empty->objImageMessage());
}

TEST(IraveziEnvelope, ResponsesAnswerRequestsOnly) {
  // Neither factory builds a request from these arguments.
  EXPECT_FALSE(IraveziApiReq::reqFromSeq(1, 1));
  EXPECT_FALSE(IraveziApiReq::initWithData(Value(Data{1}), 1));
  auto req = std::make_shared<IraveziApiReq>();
  // The response answers the given request: return code 0, no message, and objReq the same object.
  auto resp = IraveziApiResp::respFromReq(Value(req));
  EXPECT_EQ(resp->nRetCode(), 0);
  EXPECT_EQ(resp->objReq(), req);
  EXPECT_EQ(resp->sRetMsg(), std::nullopt);
  // A string, an absent value or a response makes respFromReq throw, with the fixed name and
  // reason.
  for (const Value& other : {Value("req"), Value(), Value(std::make_shared<IraveziApiResp>())}) {
    try {
      IraveziApiResp::respFromReq(other);
      ADD_FAILURE() << "no exception for " << other.description();
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.name(), "IraveziApiResp init error");
      EXPECT_EQ(e.reason(), "req is not IraveziApiReq class or subClass");
    }
  }
}

TEST(IraveziMessagePack, ValidityLooksOnlyAtMessageObjects) {
  auto invalid = std::make_shared<IraveziTextMessageObjV1>(std::string(kMB + 1, 't'));
  auto valid = std::make_shared<IraveziTextMessageObjV1>("ok");
  auto requestWith = [](platform::ArrayRef messages) {
    auto req = std::make_shared<IraveziApiReq>();
    req->setArrMessage(std::move(messages));
    return req;
  };
  auto others = platform::Array::make({Value("text"), Value(3), Value(Data(11 * kMB, 0))});
  // Validity looks only at message objects. Strings, numbers, 11 MB of Data and a missing array
  // all pass. One invalid message fails the request, and also a response wrapping that request. An
  // empty response and a non-envelope value pass.
  EXPECT_TRUE(IraveziMessagePack::messageVaild(Value(requestWith(others))));
  EXPECT_TRUE(IraveziMessagePack::messageVaild(Value(requestWith(nullptr))));
  EXPECT_TRUE(IraveziMessagePack::messageVaild(Value(requestWith(platform::Array::make({Value(valid)})))));
  auto mixed = requestWith(platform::Array::make({Value("text"), Value(valid), Value(invalid)}));
  EXPECT_FALSE(IraveziMessagePack::messageVaild(Value(mixed)));
  EXPECT_FALSE(IraveziMessagePack::messageVaild(Value(IraveziApiResp::respFromReq(Value(mixed)))));
  EXPECT_TRUE(IraveziMessagePack::messageVaild(Value(std::make_shared<IraveziApiResp>())));
  EXPECT_TRUE(IraveziMessagePack::messageVaild(Value("neither")));

  // Encoding refuses a bare message and a string. It still encodes a request whose messages are
  // invalid.
  EXPECT_FALSE(IraveziMessagePack::dataWithIraveziReqMessage(Value(valid)));
  EXPECT_FALSE(IraveziMessagePack::dataWithIraveziReqMessage(Value("text")));
  EXPECT_TRUE(IraveziMessagePack::dataWithIraveziReqMessage(Value(mixed)));
}

}  // namespace
}  // namespace talvenor::testing
