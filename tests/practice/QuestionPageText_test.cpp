// The texts the question screen hands to its pages, as tables: lettered
// options, the analysis's leading break, the judge-and-correct answer, the
// audio object and picture markup, and rebuilt web addresses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "practice/VC_Question.h"

namespace talvenor {
namespace {

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(QuestionPageTextTest, OptionsAreLetteredInOrder) {
  std::string many;
  std::string manyLettered;
  for (int i = 0; i < 28; ++i) {
    const std::string piece = "o" + std::to_string(i);
    many += (i ? "|" : "") + piece;
    manyLettered += (i ? "|" : "") + (i < 26 ? std::string(1, static_cast<char>('A' + i)) + "." : "") + piece;
  }
  const TextCase cases[] = {
      {"three options", "x|y|z", "A.x|B.y|C.z"},
      {"two options", "x|y", "A.x|B.y"},
      {"empty text", "", "A."},
      {"empty pieces", "|", "A.|B."},
      {"over 26 options keep no letter past Z", many, manyLettered},
  };
  for (const auto& c : cases) EXPECT_EQ(VC_Question::getChooseAnswers(c.input), c.expected) << c.name;
}

// Only a break at the very start is removed, and only one of them. Both the "<br />" and "<br/>"
// spellings count. A break later in the text stays.
TEST(QuestionPageTextTest, OneLeadingLineBreakIsRemoved) {
  const TextCase cases[] = {
      {"spaced break", "<br />why", "why"},
      {"closed break", "<br/>why", "why"},
      {"two breaks keep the second", "<br /><br />why", "<br />why"},
      {"break inside stays", "a<br />b", "a<br />b"},
      {"no break", "why", "why"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VC_Question::TheStringEscept(c.input), c.expected) << c.name;
}

TEST(QuestionPageTextTest, JudgeAndCorrectAnswers) {
  const TextCase cases[] = {
      {"Y is right", "Y", "正确。答案:A"},
      {"A is right", "A", "正确。答案:A"},
      {"N is a correction", "N", "错误。更改:B"},
      {"other text is a correction", "改为借方", "错误。更改:改为借方"},
      {"empty", "", "错误。更改:"},
  };
  for (const auto& c : cases) EXPECT_EQ(VC_Question::judgeCorrectAnswerText(c.input), c.expected) << c.name;
}

TEST(QuestionPageTextTest, AudioObjectsBecomeAudioLinks) {
  const std::string object =
      "<p>听：</p><object id=\"p\"><param name=\"movie\" value=\"player.swf\"><param name=\"flashvars\" "
      "value=\"mp3=http://media.test/a/b/tone.mp3\"><embed src=\"x\"></object><p>后</p>";
  EXPECT_EQ(VC_Question::audioAddressIn(object), "http://media.test/a/b/tone");
  EXPECT_EQ(VC_Question::rewriteAudio(object, "/bank/tone.mp3"),
            "<p>听：</p> <a class=\"audio\" href=\"voide:///bank/tone.mp3\">\u266b</a><p>后</p>");
  // Each row must give no address and leave the text as it was. The rows are: "mp3=" outside any
  // object, an object with no closing tag, a value without "mp3=", an address with no ".mp3"
  // ending, and markup that is not balanced.
  const TextCase unchanged[] = {
      {"no object", "<p>mp3=a.mp3</p>", ""},
      {"object never closed", "<object><param name=\"a\" value=\"mp3=a.mp3\">", ""},
      {"no mp3 address", "<object><param name=\"a\" value=\"x\"></object>", ""},
      {"address without ending", "<object><param name=\"a\" value=\"mp3=a\"></object>", ""},
      {"unbalanced markup", "<object <param <<< object>", ""},
  };
  for (const auto& c : unchanged) {
    EXPECT_FALSE(VC_Question::audioAddressIn(c.input)) << c.name;
    EXPECT_EQ(VC_Question::rewriteAudio(c.input, "/bank/x.mp3"), c.input) << c.name;
  }
}

TEST(QuestionPageTextTest, TheFirstPictureNamesItsFile) {
  // file is nullopt when no picture name should be found.
  struct Case {
    const char* name;
    std::string html;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {"relative picture", "<p><img src=\"../pic_1.png\" /></p>", "pic_1.png"},
      {"upper-case tag", "<IMG SRC=x><IMG src=\"../a/b/PIC.JPG\"/>", "PIC.JPG"},
      {"first of two", "<img src=\"../one.png\"/><img src=\"../two.png\"/>", "one.png"},
      {"no picture", "<p>plain</p>", std::nullopt},
      {"picture without src", "<img alt=\"x\"/>", std::nullopt},
      {"unbalanced", "<img src=\"../half", "half"},
  };
  for (const auto& c : cases) EXPECT_EQ(VC_Question::firstPictureName(c.html), c.file) << c.name;
}

TEST(QuestionPageTextTest, WebAddressesWrittenWithoutTheColonKeepTheirScheme) {
  // Addresses stored as "http//" or "https//" get their colon back. An address that already has
  // one is returned unchanged, and so is text with no "//" in it.
  const TextCase cases[] = {
      {"http", "http//host.test/p/a.png", "http://host.test/p/a.png"},
      {"https", "https//host.test/a.png", "https://host.test/a.png"},
      {"colon kept", "http://host.test/a.png", "http://host.test/a.png"},
      {"no slashes", "httpx", "httpx"},
  };
  for (const auto& c : cases) EXPECT_EQ(VC_Question::rebuildWebAddress(c.input), c.expected) << c.name;
}

TEST(QuestionPageTextTest, EachTypeCodeTakesItsTemplate) {
  struct Case {
    const char* type;
    std::optional<std::string> page;
    std::optional<std::string> childPage;
  };
  const Case cases[] = {
      {"single", "choose", "choose"},
      {"eva_single", "choose", "choose"},
      {"multi", "multablechoose", "multablechoose"},
      {"eva_multi", "multablechoose", "multablechoose"},
      {"judge", "judge", std::nullopt},
      {"judge_correct", "judge", std::nullopt},
      {"fill", "fill", "fill"},
      {"answer", "fill", std::nullopt},
      {"operate", "fill", std::nullopt},
      {"trping", "fill", std::nullopt},
      {"voice", std::nullopt, std::nullopt},
      {"compose", std::nullopt, std::nullopt},
      {"xyz", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  // A question type can have a page of its own but no page as a compose child. judge, answer,
  // operate and trping are like that. voice, compose, an unknown code and the empty code have
  // neither.
  for (const auto& c : cases) {
    EXPECT_EQ(VC_Question::templateForType(c.type), c.page) << c.type;
    EXPECT_EQ(VC_Question::templateForChildType(c.type), c.childPage) << c.type;
  }
}

}  // namespace
}  // namespace talvenor
