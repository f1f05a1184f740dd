// Helpers of the Pim message tests: archiving through the coder and back,
// reading the keyed-archive fixtures (XML property lists) in the
// platform's binary archive form, and whether an archive's bytes spell a
// text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/keyed_archive.h"
#include "sdk/PimApi/PimApiObjectCoderImpl.h"
#include "sdk/PimApi/PimArchiving.h"
#include "support/bank_fixture.h"

namespace talvenor::testing {

inline platform::Data archiveOf(const platform::ObjectRef& object) {
  std::optional<platform::Data> bytes = pim_archiving::archive(platform::Value(object));
  EXPECT_TRUE(bytes);
  return bytes.value_or(platform::Data{});
}

inline std::shared_ptr<PimApiObject> throughCoder(const std::shared_ptr<PimApiObject>& object) {
  auto decoded = pim_archiving::unarchive(archiveOf(std::make_shared<PimApiObjectCoderImpl>(object)))
                     .asObjectOf<PimApiObjectCoderImpl>();
  EXPECT_TRUE(decoded);
  return decoded ? decoded->obj() : nullptr;
}

inline bool spells(const platform::Data& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The fixture tests/fixtures/<path> (an XML keyed archive) as the binary
// archive it stands for.
inline platform::Data keyedArchiveFixture(const std::string& path) {
  auto xml = platform::FileManager::defaultManager().contentsAtPath(fixturesDir() + "/" + path);
  EXPECT_TRUE(xml) << path;
  auto binary = platform::KeyedArchiver::binaryArchiveWithPropertyListData(xml.value_or(platform::Data{}));
  EXPECT_TRUE(binary) << path;
  return binary.value_or(platform::Data{});
}

// The fixture tests/fixtures/pim/<name>.
inline platform::Data pimFixture(const std::string& name) { return keyedArchiveFixture("pim/" + name); }

}  // namespace talvenor::testing
