// JSONTestSuite's parsing files through every parser of the codec: the
// strict decoder and the recursive-descent parser each accept and reject
// what the suite says, apart from the files listed with the reason their
// own rules give; no file (the implementation-defined i_ files included)
// makes any parser or writer crash or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "codec/json/jc_serializer.h"
#include "codec/json/json_decoder.h"
#include "codec/json/rd_json_categories.h"
#include "codec/json/rd_json_parser.h"

namespace talvenor {
namespace {

namespace fs = std::filesystem;
using platform::Value;

struct SuiteFile {
  std::string name;
  std::string bytes;
};

fs::path suiteFolder() { return fs::path(JSON_TEST_SUITE_DIR) / "test_parsing"; }

std::vector<SuiteFile> suiteFiles() {
  std::vector<SuiteFile> files;
  for (const auto& entry : fs::directory_iterator(suiteFolder())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path().filename().string(),
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

// What the suite expects: true for y_, false for n_, nothing for i_.
std::optional<bool> suiteVerdict(const std::string& name) {
  if (name.starts_with("y_")) return true;
  if (name.starts_with("n_")) return false;
  return std::nullopt;
}

// Files where the strict decoder's own rules differ from the suite.
const std::map<std::string, std::string>& decoderDifferences() {
  static const std::map<std::string, std::string> kDifferences = {
      {"y_structure_lonely_false.json", "the top level must be an array or an object"},
      {"y_structure_lonely_int.json", "the top level must be an array or an object"},
      {"y_structure_lonely_negative_real.json", "the top level must be an array or an object"},
      {"y_structure_lonely_null.json", "the top level must be an array or an object"},
      {"y_structure_lonely_string.json", "the top level must be an array or an object"},
      {"y_structure_lonely_true.json", "the top level must be an array or an object"},
      {"y_structure_string_empty.json", "the top level must be an array or an object"},
      {"y_string_space.json", "the top level must be an array or an object"},
      {"y_string_null_escape.json", "\\u0000 is an illegal escape"},
      {"y_object_escaped_null_in_key.json", "\\u0000 is an illegal escape"},
      {"y_string_escaped_noncharacter.json", "escapes of noncharacters are illegal"},
      {"y_string_unicode_U+10FFFE_nonchar.json", "escapes of noncharacters are illegal"},
      {"y_string_unicode_U+1FFFE_nonchar.json", "escapes of noncharacters are illegal"},
      {"y_string_unicode_U+FDD0_nonchar.json", "escapes of noncharacters are illegal"},
      {"y_string_unicode_U+FFFE_nonchar.json", "escapes of noncharacters are illegal"},
      {"y_string_last_surrogates_1_and_2.json", "the escaped pair gives the noncharacter U+10FFFF"},
      {"y_string_nonCharacterInUTF-8_U+10FFFF.json", "noncharacters in UTF-8 are illegal sequences"},
      {"y_string_nonCharacterInUTF-8_U+FFFF.json", "noncharacters in UTF-8 are illegal sequences"},
  };
  return kDifferences;
}

// Files where the recursive-descent parser's own rules differ from the
// suite (JSONValue: object or array at the top level).
const std::map<std::string, std::string>& recursiveDescentDifferences() {
  static const std::map<std::string, std::string> kDifferences = {
      {"y_structure_lonely_false.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_lonely_int.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_lonely_negative_real.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_lonely_null.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_lonely_string.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_lonely_true.json", "JSONValue wants an object or an array at the top level"},
      {"y_structure_string_empty.json", "JSONValue wants an object or an array at the top level"},
      {"y_string_space.json", "JSONValue wants an object or an array at the top level"},
      {"n_array_1_true_without_comma.json", "the comma between elements is optional"},
      {"n_array_inner_array_no_comma.json", "the comma between elements is optional"},
      {"n_structure_whitespace_formfeed.json", "form feed counts as white space"},
  };
  return kDifferences;
}

// Whether the tests run in continuous integration (CI set, as scripts/test
// reads it), where the suite's files are always laid beside the repository.
bool runningInContinuousIntegration() {
  const char* ci = std::getenv("CI");
  return ci && *ci;
}

// The suite's files live beside the repository, not in it: a clone on its
// own has none, and its cases are skipped, saying which folder is missing.
// In continuous integration the folder is always there, so its absence
// fails every case rather than losing them silently.
class JSONTestSuiteTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fs::is_directory(suiteFolder())) files_ = new std::vector<SuiteFile>(suiteFiles());
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    if (files_) return;
    const std::string missing = "JSONTestSuite's folder " + suiteFolder().string() + " is missing";
    if (runningInContinuousIntegration()) FAIL() << missing;
    GTEST_SKIP() << missing << "; its cases are skipped";
  }
  static std::vector<SuiteFile>* files_;
};
std::vector<SuiteFile>* JSONTestSuiteTest::files_ = nullptr;

TEST_F(JSONTestSuiteTest, CorpusIsThere) {
  EXPECT_EQ(files_->size(), 318u);
}

TEST_F(JSONTestSuiteTest, StrictDecoderFollowsTheSuite) {
  JSONDecoder decoder;
  for (const auto& file : *files_) {
    SCOPED_TRACE(file.name);
    platform::ErrorRef error;
    const Value value = decoder.objectWithUTF8String(file.bytes.data(), file.bytes.size(), &error);
    const bool accepted = !value.isAbsent();
    EXPECT_EQ(accepted, error == nullptr);
    const auto verdict = suiteVerdict(file.name);
    if (!verdict) continue;
    const bool differs = decoderDifferences().contains(file.name);
    EXPECT_EQ(accepted, differs ? !*verdict : *verdict)
        << (accepted ? "accepted" : "rejected: " + error->localizedDescription());
  }
}

TEST_F(JSONTestSuiteTest, RecursiveDescentParserFollowsItsRules) {
  for (const auto& file : *files_) {
    SCOPED_TRACE(file.name);
    RDJsonParser parser;
    const Value value = parser.objectWithString(file.bytes);
    const bool accepted = !value.isAbsent();
    EXPECT_EQ(accepted, !parser.errorTrace().has_value());
    const auto verdict = suiteVerdict(file.name);
    if (!verdict) continue;
    const bool differs = recursiveDescentDifferences().contains(file.name);
    EXPECT_EQ(accepted, differs ? !*verdict : *verdict)
        << (accepted ? "accepted" : "rejected: " + parser.errorTrace()->back()->localizedDescription());
  }
}

TEST_F(JSONTestSuiteTest, NoFileBreaksAnyParserOrWriter) {
  JSONDecoder lenient(JCParseAcceptComments | JCParseUnicodeLineBreaks | JCParseReplaceInvalidUnicode |
                      JCParseAllowTrailingText);
  IZJSONDecoder second;
  for (const auto& file : *files_) {
    SCOPED_TRACE(file.name);
    const Value strict = JSONDecoder().mutableObjectWithUTF8String(file.bytes.data(), file.bytes.size());
    const Value relaxed = lenient.objectWithUTF8String(file.bytes.data(), file.bytes.size());
    second.objectWithUTF8String(file.bytes.data(), file.bytes.size());
    const Value fragment = JSONFragmentValue(file.bytes);
    // Whatever parsed writes back to text that parses to an equal value.
    for (const Value* value : {&strict, &relaxed}) {
      if (value->isAbsent()) continue;
      auto text = JSONFragment(*value);
      ASSERT_TRUE(text);
      EXPECT_EQ(JSONDecoder().objectWithUTF8String(text->data(), text->size()), *value);
      EXPECT_TRUE(
          JCSerializer::serializeObject(*value, 0, JCEncodeOutputString | IZJCEncodeOptionCollectionObj).isString());
    }
    if (!fragment.isAbsent()) {
      EXPECT_TRUE(JSONFragment(fragment));
    }
  }
}

}  // namespace
}  // namespace talvenor
