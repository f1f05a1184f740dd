#include "sdk/PimApi/PimApiObjectCoderImpl.h"

#include <gtest/gtest.h>

#include "pim_archive_helpers.h"
#include "sdk/PimApi/APIResponse.h"
#include "platform/foundation/archived_url.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimPluginMetadata.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::URL;
using platform::Value;

const URL kLink = *URL::URLWithString("http://example.com/a?b=1");

TEST(PimApiObjectCoder, EachKindTravelsUnderItsRowOfTheTable) {
  auto payment = PimApiPayObject::objectWithOrderNo("order-1");
  payment->setTitle("pay");
  payment->setDescription("for a bank");
  auto image = PimApiImageObject::objectWithData(Data{1, 2}, Data{3}, "img", "an image");
  auto text = PimApiTextObject::objectWithText("hi");
  auto result = std::make_shared<PimApiResultObject>();
  result->setError("-2");
  result->setErrorDescription("cancelled");
  result->setExtendInfo("not archived");
  auto contact = PimApiWPAObject::objectWithUin("10001");
  struct Case {
    std::shared_ptr<PimApiObject> object;
    const char* objectType;
    const char* notWritten;  // a name the archive must not hold
  } cases[] = {
      {payment, "PimApiObject", "PimApiPayObject"},
      {image, "PimApiImageObject", "PimApiExtendObject"},
      {PimApiExtendObject::objectWithData(Data{1}, Data{2}, "f", "file"), "PimApiExtendObject", "PimApiImageObject"},
      {PimApiAudioObject::objectWithURL(kLink, "a", "audio", Data{9}), "PimApiAudioObject", "PimApiURLObject"},
      {PimApiVideoObject::objectWithURL(kLink, "v", "video", Data{9}), "PimApiVideoObject", "PimApiURLObject"},
      {PimApiNewsObject::objectWithURL(kLink, "n", "news", Data{9}), "PimApiNewsObject", "PimApiURLObject"},
      {PimApiURLObject::objectWithURL(kLink), "PimApiURLObject", "PimApiAudioObject"},
      {text, "PimApiTextObject", "PimApiObjectX"},
      {result, "PimApiResultObject", "not archived"},
      {contact, "PimApiObject", "10001"},
  };
  for (const Case& c : cases) {
    const Data bytes = archiveOf(std::make_shared<PimApiObjectCoderImpl>(c.object));
    EXPECT_TRUE(spells(bytes, c.objectType)) << c.objectType;
    EXPECT_FALSE(spells(bytes, c.notWritten)) << c.objectType;
    auto back = throughCoder(c.object);
    ASSERT_TRUE(back) << c.objectType;
    EXPECT_EQ(back->className(), c.objectType);
    EXPECT_EQ(back->title(), c.object->title()) << c.objectType;
    EXPECT_EQ(back->descriptionText(), c.object->descriptionText()) << c.objectType;
  }

  auto backImage = std::dynamic_pointer_cast<PimApiImageObject>(throughCoder(image));
  ASSERT_TRUE(backImage);
  EXPECT_EQ(backImage->data(), (Data{1, 2}));
  EXPECT_EQ(backImage->previewImageData(), Data{3});
  auto backText = std::dynamic_pointer_cast<PimApiTextObject>(throughCoder(text));
  EXPECT_EQ(backText->text(), "hi");
  auto backResult = std::dynamic_pointer_cast<PimApiResultObject>(throughCoder(result));
  EXPECT_EQ(backResult->error(), "-2");
  EXPECT_EQ(backResult->errorDescription(), "cancelled");
  EXPECT_FALSE(backResult->extendInfo());
}

TEST(PimApiObjectCoder, AudioVideoAndNewsKeepContentTypeURLAndPreview) {
  struct Case {
    std::shared_ptr<PimApiURLObject> object;
    int contentType;
  } cases[] = {
      {PimApiAudioObject::objectWithURL(kLink, "a", "d", Data{5}), 1},
      {PimApiVideoObject::objectWithURL(kLink, "v", "d", Data{5}), 2},
      {PimApiNewsObject::objectWithURL(kLink, "n", "d", Data{5}), 3},
  };
  for (const Case& c : cases) {
    auto back = std::dynamic_pointer_cast<PimApiURLObject>(throughCoder(c.object));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->className(), c.object->className());
    EXPECT_EQ(back->targetContentType(), c.contentType);
    ASSERT_TRUE(back->url());
    EXPECT_EQ(back->url()->absoluteString(), kLink.absoluteString());
    EXPECT_EQ(back->previewImageData(), Data{5});
  }
}

// The coder holds message objects only (the type says so), so "an object of
// another class" is the coder holding none.
TEST(PimApiObjectCoder, NoObjectWritesNothing) {
  const Data empty = archiveOf(std::make_shared<PimApiObjectCoderImpl>());
  EXPECT_FALSE(spells(empty, "objectType"));
  auto back = pim_archiving::unarchive(empty).asObjectOf<PimApiObjectCoderImpl>();
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->obj());
}

TEST(PimApiMessage, ArchivesTypeAndObjectAndAnEmptyVersionGivesAnEmptyMessage) {
  auto message = PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("x"));
  EXPECT_EQ(message->type(), 5u);
  auto back = pim_archiving::unarchive(archiveOf(message)).asObjectOf<PimApiMessage>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->type(), 5u);
  ASSERT_TRUE(std::dynamic_pointer_cast<PimApiTextObject>(back->object()));

  platform::KeyedArchiver coder;
  coder.encodeInteger(0, "ApiVersion");
  coder.encodeInteger(6, "type");
  auto wrapper = archiveOf(std::make_shared<PimApiObjectCoderImpl>(PimApiTextObject::objectWithText("x")));
  coder.encodeObject(Value(wrapper), "object");
  // A hand-made record under the message's class, version 0.
  PimApiMessage::registerArchiveClass();
  auto unarchiver = platform::KeyedUnarchiver::make(*coder.finishEncoding(), pim_archiving::unarchiveOptions());
  ASSERT_TRUE(unarchiver);
  PimApiMessage versionZero;
  EXPECT_TRUE(versionZero.initWithCoder(*unarchiver));
  EXPECT_EQ(versionZero.type(), 0u);
  EXPECT_FALSE(versionZero.object());
}

// A message record whose object is any archive, as another application
// could write one.
class ForgedMessage final : public platform::Object, public platform::Archivable {
 public:
  explicit ForgedMessage(Data nested = {}) : nested_(std::move(nested)) {}
  std::string className() const override { return "ForgedMessage"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    coder.encodeInteger(1, "ApiVersion");
    coder.encodeInteger(5, "type");
    coder.encodeObject(Value(nested_), "object");
  }
  bool initWithCoder(platform::KeyedUnarchiver&) override { return false; }

  static Data wrapping(Data nested) {
    platform::KeyedArchiver archiver;
    archiver.setClassName(PimApiMessage::kClassName, "ForgedMessage");
    archiver.encodeObject(Value(std::make_shared<ForgedMessage>(std::move(nested))), "root");
    return archiver.finishEncoding().value_or(Data{});
  }

 private:
  Data nested_;
};

// A message's object archive holds the coder's record; one holding another
// message is not decoded, so messages nested in one another thousands deep
// cannot exhaust the stack.
TEST(PimApiMessage, AMessageNestedInAMessagesObjectIsNotDecoded) {
  platform::ArchiveClassRegistry::shared().registerArchivable<ForgedMessage>("ForgedMessage");
  Data inner = archiveOf(PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("x")));
  auto once = pim_archiving::unarchive(ForgedMessage::wrapping(inner)).asObjectOf<PimApiMessage>();
  ASSERT_TRUE(once);
  EXPECT_EQ(once->type(), 5u);
  EXPECT_FALSE(once->object());

  Data chain = inner;
  for (int level = 0; level < 2000; ++level) chain = ForgedMessage::wrapping(std::move(chain));
  auto deep = pim_archiving::unarchive(chain).asObjectOf<PimApiMessage>();
  ASSERT_TRUE(deep);
  EXPECT_FALSE(deep->object());
}

TEST(PimApiAdItemAndPlugin, FieldsTravelAndVersionsGateReading) {
  auto ad = std::make_shared<PimApiAdItem>();
  ad->setTitle("ad");
  ad->setDescription("an ad");
  ad->setImageData(Data{1});
  ad->setTarget(kLink);
  auto adBack = pim_archiving::unarchive(archiveOf(ad)).asObjectOf<PimApiAdItem>();
  ASSERT_TRUE(adBack);
  EXPECT_EQ(adBack->title(), "ad");
  EXPECT_EQ(adBack->descriptionText(), "an ad");
  EXPECT_EQ(adBack->imageData(), Data{1});
  EXPECT_EQ(adBack->target(), kLink);

  auto plugin = std::make_shared<PimPluginMetadata>();
  EXPECT_EQ(plugin->ApiVersion(), 1);
  plugin->setScheme("talvenorpimapi");
  plugin->setIconFiles(platform::Dictionary::make({{"a.png", Value(Data(3, 1))}}));
  const Data pluginBytes = archiveOf(plugin);
  EXPECT_TRUE(spells(pluginBytes, "PimPluginMetadata"));
  auto pluginBack = pim_archiving::unarchive(pluginBytes).asObjectOf<PimPluginMetadata>();
  ASSERT_TRUE(pluginBack);
  EXPECT_EQ(pluginBack->scheme(), "talvenorpimapi");

  plugin->setApiVersion(0);
  auto versionZero = pim_archiving::unarchive(archiveOf(plugin)).asObjectOf<PimPluginMetadata>();
  ASSERT_TRUE(versionZero);
  EXPECT_EQ(versionZero->ApiVersion(), 0);
  EXPECT_FALSE(versionZero->scheme()) << "fields read only above version 0";
}

// ---- archives of other applications ----

TEST(PimArchiveFixtures, AMessageOfEachKindDecodes) {
  struct Case {
    const char* file;
    const char* className;
    int contentType;  // -1: not a link
  } cases[] = {
      {"message-text.plist", "PimApiTextObject", -1},     {"message-image.plist", "PimApiImageObject", -1},
      {"message-file.plist", "PimApiExtendObject", -1},   {"message-link.plist", "PimApiURLObject", 0},
      {"message-audio.plist", "PimApiAudioObject", 1},    {"message-video.plist", "PimApiVideoObject", 2},
      {"message-news.plist", "PimApiNewsObject", 3},      {"message-result.plist", "PimApiResultObject", -1},
      {"message-plain.plist", "PimApiObject", -1},
  };
  for (const Case& c : cases) {
    auto message = pim_archiving::unarchive(pimFixture(c.file)).asObjectOf<PimApiMessage>();
    ASSERT_TRUE(message) << c.file;
    EXPECT_EQ(message->type(), 5u);
    ASSERT_TRUE(message->object()) << c.file;
    EXPECT_EQ(message->object()->className(), c.className);
    EXPECT_EQ(message->object()->title(), std::string("T-") + c.className);
    EXPECT_EQ(message->object()->descriptionText(), std::string("D-") + c.className);
    if (c.contentType >= 0) {
      auto link = std::dynamic_pointer_cast<PimApiURLObject>(message->object());
      ASSERT_TRUE(link);
      EXPECT_EQ(link->targetContentType(), c.contentType);
      EXPECT_EQ(link->url()->absoluteString(), "http://example.com/item?id=7");
      EXPECT_EQ(link->previewImageData(), (Data{0x89, 'P', 'N', 'G', '-', 'p', 'r', 'e', 'v', 'i', 'e', 'w'}));
    }
  }
  auto text = pim_archiving::unarchive(pimFixture("message-text.plist")).asObjectOf<PimApiMessage>();
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(text->object())->text(), "hello 你好");
}

TEST(PimArchiveFixtures, FieldsOfTheWrongKindStayEmpty) {
  auto message = pim_archiving::unarchive(pimFixture("message-wrong-kinds.plist")).asObjectOf<PimApiMessage>();
  ASSERT_TRUE(message);
  auto link = std::dynamic_pointer_cast<PimApiURLObject>(message->object());
  ASSERT_TRUE(link);
  EXPECT_EQ(link->targetContentType(), 0);
  EXPECT_FALSE(link->url());
  EXPECT_FALSE(link->previewImageData());
}

TEST(PimArchiveFixtures, APluginRecordWithTwoIcons) {
  auto plugin = pim_archiving::unarchive(pimFixture("plugin-two-icons.plist")).asObjectOf<PimPluginMetadata>();
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->description(),
            "ApiVersion: 1\nscheme: talvenorpimapi\ndisplayName: Talvenor\nbundleIdentifier: com.talvenor.app\n"
            "version: 3.1\niconFiles:\n{\niconname: Icon.png\niconsize: 10\niconname: Icon@2x.png\niconsize: 20\n}");
}

TEST(PimArchiveFixtures, RefusedArchivesGiveNone) {
  Data truncated = pimFixture("message-text.plist");
  truncated.resize(truncated.size() / 2);
  Data messageFixture = pimFixture("message-image.plist");
  Data tooLarge(pim_archiving::unarchiveOptions().maxBytes + 1, 0);
  // A class the program knows but that does not travel with Pim.
  auto response = std::make_shared<APIResponse>();
  response->setErrorMsg("not a Pim class");
  struct Case {
    const char* label;
    Data bytes;
  } cases[] = {
      {"unknown class", pimFixture("unknown-class.plist")},
      {"known class outside the list", *response->archivedData()},
      {"cyclic", pimFixture("cyclic.plist")},
      {"deeply nested", pimFixture("deeply-nested.plist")},
      {"truncated", truncated},
      {"empty", {}},
      {"not an archive", Data{'h', 'e', 'l', 'l', 'o'}},
      {"over the size limit", tooLarge},
  };
  for (const Case& c : cases) EXPECT_TRUE(pim_archiving::unarchive(c.bytes).isAbsent()) << c.label;
  EXPECT_FALSE(pim_archiving::unarchive(messageFixture).isAbsent()) << "the sound one still decodes";
}

}  // namespace
}  // namespace talvenor::testing
