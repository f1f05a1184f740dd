/*
 * Checks Pasteboard inside a sandbox: the general pasteboard, named pasteboards made only on
 * request, and unique ones. Each holds one data item per type string in its own file under the
 * sandbox home's Device folder. Objects for the same name share that record, so a write through
 * one is read through another. Other tests cover file placement and permissions for awkward names
 * and the refusal of empty or over-long names. An empty, damaged, foreign or oversized file reads
 * as an empty pasteboard, and the next write replaces it.
 */
#include "platform/ui/pasteboard.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "support/binary_plist_builder.h"
#include "support/sandbox_fixture.h"

namespace talvenor::platform::testing {
namespace {

class PasteboardTest : public talvenor::testing::SandboxTest {};

const Data kBytes = {1, 2, 3};

TEST_F(PasteboardTest, GeneralNamedAndUniquePasteboardsHoldDataPerType) {
  auto general = Pasteboard::generalPasteboard();
  ASSERT_TRUE(general);
  EXPECT_EQ(general->name(), Pasteboard::kGeneralPasteboardName);
  EXPECT_TRUE(general->isPersistent());

  // With create false a missing name yields null; with true it is made, and it starts out not
  // persistent.
  EXPECT_FALSE(Pasteboard::pasteboardWithName("shared.board", false)) << "not made unless asked";
  auto named = Pasteboard::pasteboardWithName("shared.board", true);
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->isPersistent());
  named->setPersistent(true);
  EXPECT_TRUE(named->setData(kBytes, "shared.board"));
  EXPECT_TRUE(named->setData(Data{9}, "other.type"));

  // Another object for the same name (another application) sees the same items.
  auto again = Pasteboard::pasteboardWithName("shared.board", false);
  ASSERT_TRUE(again);
  // Persistence set through named is seen through again, so it is held with the shared record and
  // not only in one object.
  EXPECT_TRUE(again->isPersistent());
  EXPECT_EQ(again->dataForPasteboardType("shared.board"), kBytes);
  // The same type on the general pasteboard is empty, because each name has a record of its own.
  EXPECT_FALSE(general->dataForPasteboardType("shared.board")) << "pasteboards are apart";

  // No data clears the one item only.
  EXPECT_TRUE(again->setData(std::nullopt, "shared.board"));
  EXPECT_FALSE(named->dataForPasteboardType("shared.board"));
  EXPECT_EQ(named->dataForPasteboardType("other.type"), Data{9});

  auto unique1 = Pasteboard::pasteboardWithUniqueName();
  auto unique2 = Pasteboard::pasteboardWithUniqueName();
  ASSERT_TRUE(unique1 && unique2);
  EXPECT_NE(unique1->name(), unique2->name());

  // After removal, a lookup without create finds nothing.
  Pasteboard::removePasteboardWithName("shared.board");
  EXPECT_FALSE(Pasteboard::pasteboardWithName("shared.board", false));
}

TEST_F(PasteboardTest, FilesAreOwnerOnlyInTheDeviceFolderAndNamesStayInside) {
  struct Case {
    const char* name;
  } cases[] = {{"plain"}, {"../../escape"}, {"a/b"}, {".."}, {"名字"}};
  for (const Case& c : cases) {
    auto board = Pasteboard::pasteboardWithName(c.name, true);
    ASSERT_TRUE(board) << c.name;
    ASSERT_TRUE(board->setData(kBytes, "t")) << c.name;
    // rfind with position 0 tests that the path begins with home + "/Device/pasteboard-".
    EXPECT_EQ(board->path().rfind(sandbox().home() + "/Device/pasteboard-", 0), 0u) << board->path();
    // The slash after "Device" sits at home's size plus 7, so searching from plus 8 finds a '/'
    // only if the file name itself has one.
    EXPECT_EQ(board->path().find('/', sandbox().home().size() + 8), std::string::npos) << board->path();
    auto attributes = FileManager::defaultManager().attributesOfItemAtPath(board->path());
    ASSERT_TRUE(attributes);
    // Octal 0600 is read and write for the owner and nothing for anyone else.
    EXPECT_EQ(attributes->objectForKey(NSFilePosixPermissions).longLongValue(), 0600) << c.name;
  }
  // An empty name, and one a character over kMaximumNameLength, are refused even when creation is
  // asked for.
  EXPECT_FALSE(Pasteboard::pasteboardWithName("", true));
  EXPECT_FALSE(Pasteboard::pasteboardWithName(std::string(Pasteboard::kMaximumNameLength + 1, 'x'), true));
}

TEST_F(PasteboardTest, DamagedEmptyOrForeignFilesReadAsEmptyAndAreReplaced) {
  auto board = Pasteboard::pasteboardWithName("victim", true);
  ASSERT_TRUE(board);
  // The bystander's file is never overwritten below, so its item must survive every case.
  auto bystander = Pasteboard::pasteboardWithName("bystander", true);
  ASSERT_TRUE(bystander->setData(kBytes, "t"));

  // A well-formed record with the shape of a pasteboard file, but named for another board, so it
  // is not this board's record.
  auto foreign = PropertyListSerialization::dataWithPropertyList(
      Value(Dictionary::make({{"name", Value("someone-else")}, {"items", Value(Dictionary::make({{"t", Value(kBytes)}}))}})),
      PropertyListFormat::Binary);
  // The right name, but item t holds a string where data belongs.
  auto wrongKinds = PropertyListSerialization::dataWithPropertyList(
      Value(Dictionary::make({{"name", Value("victim")}, {"items", Value(Dictionary::make({{"t", Value("text")}}))}})),
      PropertyListFormat::Binary);
  struct Case {
    const char* label;
    Data contents;
  } cases[] = {{"empty", {}}, {"damaged", {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xFF}},
               {"another board's record", *foreign}, {"items of the wrong kind", *wrongKinds}};
  for (const Case& c : cases) {
    // The file is overwritten directly, behind the pasteboard object. Reading t then finds
    // nothing, and a write of u reads back, so the bad file was replaced rather than kept.
    ASSERT_TRUE(FileManager::defaultManager().writeData(c.contents, board->path(), true)) << c.label;
    EXPECT_FALSE(board->dataForPasteboardType("t")) << c.label;
    EXPECT_TRUE(board->setData(Data{7}, "u")) << c.label;
    EXPECT_EQ(board->dataForPasteboardType("u"), Data{7}) << c.label;
  }
  EXPECT_EQ(bystander->dataForPasteboardType("t"), kBytes) << "nothing else changed";
}

// A pasteboard file of this board's record whose items all refer to one
// 64 KB data value: what it stands for, each reference counted, is
// measured before the file is expanded, so a small file standing for a
// gigabyte reads as an empty pasteboard at once.
Data recordSharingOneItem(const std::string& name, std::uint32_t types) {
  using talvenor::testing::BinaryPlistBuilder;
  BinaryPlistBuilder list;
  // One 65,536-byte data object (64u << 10) filled with 0x42. Every key refers to this one index,
  // so the file stores the bytes once.
  const auto item = list.data(64u << 10, 0x42);
  std::vector<std::pair<BinaryPlistBuilder::Index, BinaryPlistBuilder::Index>> items;
  // Keys t0, t1, … t(types-1), each paired with the same item.
  for (std::uint32_t i = 0; i < types; ++i) items.emplace_back(list.asciiString("t" + std::to_string(i)), item);
  const auto itemsDictionary = list.dictionary(items);
  // The top level has the board's name and an items dictionary, like a genuine record, so only the
  // size it stands for can get it refused.
  return list.bytes(list.dictionary({{list.asciiString("name"), list.asciiString(name)},
                                     {list.asciiString("items"), itemsDictionary}}));
}

TEST_F(PasteboardTest, FilesStandingForMoreThanTheBudgetReadAsEmpty) {
  auto board = Pasteboard::pasteboardWithName("shared", true);
  ASSERT_TRUE(board);
  struct Case {
    const char* name;
    std::uint32_t types;
    bool readable;
  };
  // Counting each reference, 16384 × 65,536 bytes is 1 GiB and 1100 × 65,536 is 72,089,600 bytes;
  // both are past the budget. Two references make 128 KiB, which is read.
  const Case cases[] = {
      {"16,384 types of one 64 KB item (1 GB)", 16384, false},
      {"1,100 types of one 64 KB item (70 MB)", 1100, false},
      {"two types of one 64 KB item", 2, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(FileManager::defaultManager().writeData(recordSharingOneItem("shared", c.types), board->path(), true))
        << c.name;
    // t1 exists in every case, so a missing item means the whole file was refused.
    auto item = board->dataForPasteboardType("t1");
    EXPECT_EQ(item.has_value(), c.readable) << c.name;
    if (item) {
      // The readable case returns the shared item at its full 65,536 bytes.
      EXPECT_EQ(item->size(), 64u << 10) << c.name;
    }
  }
}

}  // namespace
}  // namespace talvenor::platform::testing
