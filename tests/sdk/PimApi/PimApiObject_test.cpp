#include "sdk/PimApi/PimApiObject.h"

#include <gtest/gtest.h>

namespace talvenor::testing {
namespace {

using platform::Array;
using platform::Data;
using platform::Dictionary;
using platform::URL;
using platform::Value;

const URL kLink = *URL::URLWithString("http://example.com/a");

TEST(PimApiObjectFactories, LinkKindsSetTheirContentTypeAndClass) {
  auto audio = PimApiAudioObject::objectWithURL(kLink, "t", "d", Data{1});
  auto video = PimApiVideoObject::objectWithURL(kLink, "t", "d", *URL::URLWithString("http://p/x.png"));
  auto news = PimApiNewsObject::objectWithURL(kLink, "t", "d", Data{1}, Array::make({Value(Data{2})}));
  auto newsByURLs = PimApiNewsObject::objectWithURL(kLink, "t", "d", kLink, Array::make({Value("u")}));
  auto link = PimApiURLObject::objectWithURL(kLink);
  EXPECT_EQ(audio->targetContentType(), 1);
  EXPECT_EQ(audio->className(), "PimApiAudioObject");
  EXPECT_EQ(audio->previewImageData(), Data{1});
  EXPECT_EQ(video->targetContentType(), 2);
  EXPECT_EQ(video->previewImageURL()->absoluteString(), "http://p/x.png");
  EXPECT_EQ(news->targetContentType(), 3);
  EXPECT_EQ(news->imageDataArray()->count(), 1u);
  EXPECT_EQ(newsByURLs->imageUrlArray()->count(), 1u);
  EXPECT_EQ(link->targetContentType(), 0);
  EXPECT_EQ(link->url(), kLink);
  EXPECT_FALSE(link->title());
}

TEST(PimApiObjectFactories, TheImageListFactoryLeavesThePreviewEmpty) {
  auto withPreview = PimApiExtendObject::objectWithData(Data{1}, Data{2}, "t", "d");
  auto withList = PimApiExtendObject::objectWithData(Data{1}, Data{2}, "t", "d", Array::make({Value(Data{3})}));
  auto image = PimApiImageObject::objectWithData(Data{1}, Data{2}, "t", "d", Array::make());
  EXPECT_EQ(withPreview->previewImageData(), Data{2});
  EXPECT_TRUE(withPreview->imageDataArray() && withPreview->imageDataArray()->empty());
  EXPECT_FALSE(withList->previewImageData());
  EXPECT_EQ(withList->imageDataArray()->count(), 1u);
  EXPECT_EQ(withList->descriptionText(), "d");
  EXPECT_FALSE(image->previewImageData());
  EXPECT_EQ(image->className(), "PimApiImageObject");
}

TEST(PimApiCommonContent, DictionaryFormKeepsItsKeysAndOwnsThePreview) {
  Data preview = {7, 8};
  auto object = PimApiCommonContentObject::objectWithLayoutType(2, Array::make({Value("a")}), nullptr, preview);
  preview.assign(100, 0);  // the caller's bytes change; the object's do not
  auto dictionary = object->toDictionary();
  EXPECT_EQ(dictionary->allKeys(), (std::vector<std::string>{"textArray", "layoutType", "previewimageData"}));
  EXPECT_EQ(dictionary->objectForKey("layoutType").intValue(), 2);
  EXPECT_EQ(*dictionary->objectForKey("previewimageData").asData(), (Data{7, 8}));

  auto back = PimApiCommonContentObject::objectWithDictionary(dictionary);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->layoutType(), 2u);
  EXPECT_EQ(back->previewImageData(), (Data{7, 8}));
  EXPECT_FALSE(back->pictureDataArray());
}

TEST(PimApiCommonContent, DictionariesWithoutContentOrOfWrongKindsGiveNone) {
  struct Case {
    const char* label;
    platform::DictionaryRef dictionary;
    bool made;
  } cases[] = {
      {"none", nullptr, false},
      {"no texts or pictures", Dictionary::make({{"layoutType", Value(1)}}), false},
      {"pictures only", Dictionary::make({{"pictureArray", Value(Array::make())}}), true},
      {"layout as text", Dictionary::make({{"textArray", Value(Array::make())}, {"layoutType", Value("3")}}), true},
      {"texts not an array", Dictionary::make({{"textArray", Value("a")}}), false},
      {"preview not bytes", Dictionary::make({{"textArray", Value(Array::make())}, {"previewimageData", Value(1)}}),
       false},
      {"upper-case I is not the key",
       Dictionary::make({{"textArray", Value(Array::make())}, {"previewImageData", Value(Data{1})}}), true},
  };
  for (const Case& c : cases) {
    auto object = PimApiCommonContentObject::objectWithDictionary(c.dictionary);
    EXPECT_EQ(object != nullptr, c.made) << c.label;
    if (object && std::string(c.label) == "upper-case I is not the key") {
      EXPECT_FALSE(object->previewImageData());
    }
    if (object && std::string(c.label) == "layout as text") {
      EXPECT_EQ(object->layoutType(), 3u);
    }
  }
}

}  // namespace
}  // namespace talvenor::testing
