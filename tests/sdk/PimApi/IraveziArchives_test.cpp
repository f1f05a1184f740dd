// Archives of the message exchange: what the application writes decodes
// back, archives written by another application (XML fixtures converted to
// the binary form) decode field by field, and the decoder keeps to the
// exchange's classes.
#include <gtest/gtest.h>

#include "pim_archive_helpers.h"
#include "sdk/PimApi/IraveziApiEnvelope.h"
#include "sdk/PimApi/IraveziArchiving.h"
#include "sdk/PimApi/IraveziMessageObj.h"
#include "sdk/PimApi/IraveziMessagePack.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Value;

// Every fixture in this file is read through this helper, which adds the "iravezi/" prefix to the
// name.
platform::Data irFixture(const std::string& name) { return keyedArchiveFixture("iravezi/" + name); }

// Decodes the archive and narrows its root to a request. A failed decode, or a root of another
// class, gives a null pointer, which the callers catch with ASSERT_TRUE.
std::shared_ptr<IraveziApiReq> requestIn(const Data& archive) {
  return iravezi_archiving::unarchive(archive).asObjectOf<IraveziApiReq>();
}

template <typename T>
std::shared_ptr<T> onlyMessage(const std::shared_ptr<IraveziApiReq>& req) {
  // The result is null unless the request exists, has a message array, and that array holds
  // exactly one element. It is also null when the single element is not a T, because asObjectOf
  // does the narrowing.
  if (!req || !req->arrMessage() || req->arrMessage()->count() != 1) return nullptr;
  return req->arrMessage()->objectAtIndex(0).asObjectOf<T>();
}

// Each fixture came from another application, so every field checked here pins a key that the
// decoder must map onto its property.
TEST(IraveziArchives, FixturesOfEveryKindDecodeFieldByField) {
  auto req = requestIn(irFixture("request-text.plist"));
  ASSERT_TRUE(req);
  EXPECT_EQ(req->nMessageType(), 1);
  EXPECT_EQ(req->nPlatform(), 1);
  EXPECT_EQ(req->nSdkVersion(), 2);
  EXPECT_EQ(req->nSeq(), 7);
  EXPECT_EQ(req->sAppID(), "app-1");
  EXPECT_EQ(req->sDescription(), "a request");  // archived as "description"
  auto text = onlyMessage<IraveziTextMessageObjV1>(req);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->sText(), "hello \u4f60\u597d");
  EXPECT_EQ(text->sName(), "note");
  // The expand-info dictionary decodes with its string values intact.
  EXPECT_EQ(text->dictExpandInfo()->objectForKey("source"), Value("zaver"));

  auto image = onlyMessage<IraveziImageMessageObjV1>(requestIn(irFixture("request-image.plist")));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->nVersion(), 1);
  EXPECT_EQ(image->sUrl(), "http://example.com/p.png");
  EXPECT_EQ(image->dataThumbImage(), Data({'t', 'h', 'u', 'm', 'b'}));
  EXPECT_EQ(image->sDescription(), "an image");
  // A non-integral width, 320.5, shows that the size's floats are read without rounding.
  EXPECT_FLOAT_EQ(image->szImage().width, 320.5f);
  EXPECT_FLOAT_EQ(image->szImage().height, 240.0f);

  auto audio = onlyMessage<IraveziAudioMessageObjV1>(requestIn(irFixture("request-audio.plist")));
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sImagePreviewUrl(), "http://example.com/a.jpg");
  EXPECT_EQ(audio->dataImagePreview(), Data({'c', 'o', 'v', 'e', 'r'}));

  auto video = onlyMessage<IraveziVideoMessageV1>(requestIn(irFixture("request-video.plist")));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->nType(), 2);
  EXPECT_EQ(video->sDescription(), "a video");

  auto both = onlyMessage<IraveziImageAndVideoMessageObjV1>(requestIn(irFixture("request-image-and-video.plist")));
  ASSERT_TRUE(both);
  ASSERT_TRUE(both->objImageMessage() && both->objVideoMessage());
  EXPECT_EQ(both->objVideoMessage()->sUrl(), "http://example.com/v.mp4");

  // The response fixture nests a request, so its message is reached through objReq and the same
  // single-message helper.
  auto resp = iravezi_archiving::unarchive(irFixture("response.plist")).asObjectOf<IraveziApiResp>();
  ASSERT_TRUE(resp);
  // A negative return code decodes with its sign kept.
  EXPECT_EQ(resp->nRetCode(), -1);
  EXPECT_EQ(resp->sRetMsg(), "refused");
  ASSERT_TRUE(onlyMessage<IraveziTextMessageObjV1>(resp->objReq()));
}

TEST(IraveziArchives, WhatTheApplicationWritesDecodesBack) {
  auto image = IraveziImageMessageObjV1::withType(2);
  image->setDataImage(Data{1, 2});
  image->setSzImage({12.25f, 7.5f});
  image->setSDescription("d");
  auto both = std::make_shared<IraveziImageAndVideoMessageObjV1>(Data{9}, "http://v");
  // Requests only arrive by decoding; this one then carries our messages.
  auto req = requestIn(irFixture("request-text.plist"));
  ASSERT_TRUE(req);
  // The fifth element is a plain string, not a message. It must survive encoding and come back
  // unchanged as element 4.
  req->setArrMessage(platform::Array::make({Value(std::make_shared<IraveziTextMessageObjV1>("t")), Value(image),
                                            Value(std::make_shared<IraveziAudioMessageObjV1>("http://a")),
                                            Value(both), Value("not a message")}));
  auto resp = IraveziApiResp::respFromReq(Value(req));
  resp->setNRetCode(3);
  resp->setSRetMsg("m");
  // The encoder accepts a response as well as a request, and it writes the nested request too.
  auto archive = IraveziMessagePack::dataWithIraveziReqMessage(Value(resp));
  ASSERT_TRUE(archive);
  // The raw bytes name the response class and the "imageWidth" key, but not the accessor name
  // "sDescription". Fields are therefore written under their archive keys, not their property
  // names.
  EXPECT_TRUE(spells(*archive, "IraveziApiResp"));
  EXPECT_TRUE(spells(*archive, "imageWidth"));
  EXPECT_FALSE(spells(*archive, "sDescription"));

  auto back = iravezi_archiving::unarchive(*archive).asObjectOf<IraveziApiResp>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nRetCode(), 3);
  EXPECT_EQ(back->sRetMsg(), "m");
  auto messages = back->objReq()->arrMessage();
  // The string element is counted, so five elements come back.
  ASSERT_EQ(messages->count(), 5u);
  EXPECT_EQ(messages->objectAtIndex(0).asObjectOf<IraveziTextMessageObjV1>()->sText(), "t");
  auto imageBack = messages->objectAtIndex(1).asObjectOf<IraveziImageMessageObjV1>();
  ASSERT_TRUE(imageBack);
  EXPECT_EQ(imageBack->nType(), 2);
  EXPECT_EQ(imageBack->dataImage(), Data({1, 2}));
  EXPECT_FLOAT_EQ(imageBack->szImage().width, 12.25f);
  EXPECT_EQ(imageBack->sDescription(), "d");
  EXPECT_EQ(messages->objectAtIndex(2).asObjectOf<IraveziAudioMessageObjV1>()->sUrl(), "http://a");
  auto bothBack = messages->objectAtIndex(3).asObjectOf<IraveziImageAndVideoMessageObjV1>();
  ASSERT_TRUE(bothBack);
  EXPECT_EQ(bothBack->objVideoMessage()->sUrl(), "http://v");
  EXPECT_EQ(messages->objectAtIndex(4), Value("not a message"));
}

// The fixture names a class the decoder does not know, whose ancestor is the text message. The
// object comes back as that ancestor, with the ancestor's class name and the subclass's text.
TEST(IraveziArchives, UnknownSubclassesDecodeAsTheirNearestAllowedAncestor) {
  auto text = onlyMessage<IraveziTextMessageObjV1>(requestIn(irFixture("request-unknown-subclass.plist")));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->sText(), "v2");
  EXPECT_EQ(text->className(), IraveziTextMessageObjV1::kClassName);
}

TEST(IraveziArchives, ArchivesOutsideTheExchangeGiveNothing) {
  // Registering these classes makes them known to the program. A class that is known but outside
  // the exchange must still be refused, so these cases test the exchange's own class list.
  pim_archiving::registerClasses();  // the program knows the Pim share classes too
  const Data request = irFixture("request-text.plist");
  const struct {
    const char* name;
    Data archive;
  } cases[] = {
      {"a known class outside the exchange", irFixture("outside-class.plist")},
      {"an unknown class whose known ancestor is outside", irFixture("request-outside-ancestor.plist")},
      {"cyclic", irFixture("cyclic.plist")},
      {"truncated", Data(request.begin(), request.end() - 60)},
      {"empty", Data{}},
      {"no archive", Data{'b', 'p', 'l', 'i', 's', 't'}},
  };
  // A refused archive gives an absent value rather than an object. Each case's name is printed
  // when it fails.
  for (const auto& c : cases) EXPECT_TRUE(iravezi_archiving::unarchive(c.archive).isAbsent()) << c.name;
}

}  // namespace
}  // namespace talvenor::testing
