/*
 * Tests the PIM pasteboard layer. PimDataArray holds objects as archived data entries and shows
 * undecodable entries as null markers in place. Object and array pasteboards from PimPasteboardMgr
 * keep one archive under their name, on a persistent named pasteboard or on the general one. The
 * manager hands out one pasteboard kind per name. Damaged or mismatched bytes written straight to
 * a pasteboard must read as none and leave other pasteboards unchanged.
 */
#include "sdk/PimApi/PimPasteboard.h"

#include <gtest/gtest.h>

#include "pim_archive_helpers.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/PimApiAdItem.h"
#include "sdk/PimApi/PimApiMessage.h"
#include "sdk/PimApi/PimDataArray.h"
#include "sdk/PimApi/PimPasteboardMgr.h"
#include "sdk/PimApi/PimPluginMetadata.h"
#include "support/sandbox_fixture.h"

namespace talvenor::testing {
namespace {

using platform::Array;
using platform::Data;
using platform::Pasteboard;
using platform::Value;

// Builds a record with only a scheme set, so entries can be told apart by scheme.
std::shared_ptr<PimPluginMetadata> plugin(const std::string& scheme) {
  auto record = std::make_shared<PimPluginMetadata>();
  record->setScheme(scheme);
  return record;
}

std::string schemeAt(const platform::ArrayRef& objects, std::size_t index) {
  auto record = objects->objectAtIndex(index).asObjectOf<PimPluginMetadata>();
  return record && record->scheme() ? *record->scheme() : "<none>";
}

TEST(PimDataArray, NullMarkersKeepPositionsAndIndexRulesAnswerNo) {
  auto array = PimDataArray::arrayWithObjectArray(Array::make({Value(plugin("a")), Value(plugin("b"))}));
  array->addObject(Value());  // ignored
  EXPECT_EQ(array->count(), 2u);
  // dataArray exposes the raw entries. Undecodable bytes go in at 1 and a null at the end, so
  // objectArray shows both as null markers and "b" moves to index 2.
  array->dataArray()->insertObject(Value(Data{'j', 'u', 'n', 'k'}), 1);  // cannot be decoded
  array->dataArray()->addObject(Value::null());
  auto objects = array->objectArray();
  ASSERT_EQ(objects->count(), 4u);
  EXPECT_EQ(schemeAt(objects, 0), "a");
  EXPECT_TRUE(objects->objectAtIndex(1).isNull());
  EXPECT_EQ(schemeAt(objects, 2), "b");
  EXPECT_TRUE(objects->objectAtIndex(3).isNull());

  struct Case {
    long long index;
    bool valid;
  } cases[] = {{-1, false}, {0, true}, {3, true}, {4, false}, {1LL << 40, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(array->replaceObjectAtIndex(c.index, Value(plugin("r"))), c.valid) << c.index;
  }
  EXPECT_FALSE(array->replaceObjectAtIndex(0, Value())) << "none is refused";
  // The last accepted replacement, at index 3, wrote "r" there.
  EXPECT_EQ(schemeAt(array->objectArray(), 3), "r");
  EXPECT_FALSE(array->removeObjectAtIndex(-1));
  EXPECT_FALSE(array->removeObjectAtIndex(4));
  // Index 1 holds the undecodable marker, and removing it leaves three entries.
  EXPECT_TRUE(array->removeObjectAtIndex(1));
  EXPECT_EQ(array->count(), 3u);

  // Archiving and unarchiving the array keeps its three entries.
  auto back = pim_archiving::unarchive(archiveOf(array)).asObjectOf<PimDataArray>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count(), 3u);
  array->removeAllObjects();
  EXPECT_EQ(array->count(), 0u);
}

class PimPasteboardTest : public SandboxTest {};

TEST_F(PimPasteboardTest, ObjectPasteboardsKeepOneArchiveOnTheirOwnOrTheGeneralPasteboard) {
  auto board = PimPasteboardMgr::instance().getObjectPasteboardByName("ziz.iravezi.mpim.api.apiMessage");
  ASSERT_TRUE(board);
  // A fresh object pasteboard reads as absent, not as a null object.
  EXPECT_TRUE(board->object().isAbsent());
  auto message = PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("share me"));
  ASSERT_TRUE(board->setObject(Value(message)));
  auto stored = board->object().asObjectOf<PimApiMessage>();
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::dynamic_pointer_cast<PimApiTextObject>(stored->object())->text(), "share me");
  // The backing pasteboard is persistent and holds the archive under a type equal to its own name.
  auto named = Pasteboard::pasteboardWithName("ziz.iravezi.mpim.api.apiMessage", false);
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->isPersistent());
  EXPECT_TRUE(named->dataForPasteboardType("ziz.iravezi.mpim.api.apiMessage"));

  auto largeData = platform::Dictionary::make({{"file_data", Value(Data{1, 2})}});
  // The general-pasteboard variant stores under the same type name on the general pasteboard. It
  // reads back a dictionary equal to the one stored.
  ASSERT_TRUE(board->setObjectByGeneralPastboard(Value(largeData)));
  EXPECT_TRUE(board->objectFromGeneralPastboard().asDictionary()->isEqualToDictionary(*largeData));
  EXPECT_TRUE(Pasteboard::generalPasteboard()->dataForPasteboardType("ziz.iravezi.mpim.api.apiMessage"));

  // clear empties both the named pasteboard and the general one.
  board->clear();
  EXPECT_TRUE(board->object().isAbsent());
  EXPECT_TRUE(board->objectFromGeneralPastboard().isAbsent());
  ASSERT_TRUE(board->setObject(Value(message)));
  // Storing none succeeds and removes the item.
  ASSERT_TRUE(board->setObject(Value()));
  EXPECT_TRUE(board->object().isAbsent()) << "none clears the item";
}

TEST_F(PimPasteboardTest, ArrayPasteboardsAddRemoveAndReplaceInTheStoredArray) {
  auto board = PimPasteboardMgr::instance().getArrayPasteboardByName("ziz.iravezi.mpim.api.registerAppPlugin");
  ASSERT_TRUE(board);
  EXPECT_FALSE(board->objectArray()) << "nothing stored";
  // With no stored array, removal fails and replacement does nothing. Neither creates an empty
  // array.
  EXPECT_FALSE(board->removeObjectAtIndex(0));
  board->replaceObjectAtIndex(0, Value(plugin("x")));
  EXPECT_FALSE(board->objectArray()) << "replacing in no array changes nothing";

  board->addObject(Value(plugin("first")));
  // A none value is skipped when adding, so only two entries are stored.
  board->addObject(Value());
  board->addObject(Value(plugin("second")));
  auto objects = board->objectArray();
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->count(), 2u);
  EXPECT_EQ(schemeAt(objects, 1), "second");

  board->replaceObjectAtIndex(0, Value(plugin("replaced")));
  // An out-of-range replacement is ignored. Removing at index 2 of two entries is refused.
  board->replaceObjectAtIndex(5, Value(plugin("nowhere")));
  EXPECT_FALSE(board->removeObjectAtIndex(2));
  EXPECT_TRUE(board->removeObjectAtIndex(1));
  objects = board->objectArray();
  ASSERT_EQ(objects->count(), 1u);
  EXPECT_EQ(schemeAt(objects, 0), "replaced");
}

TEST_F(PimPasteboardTest, TheManagerKeepsOneKindPerName) {
  PimPasteboardMgr& manager = PimPasteboardMgr::instance();
  auto objects = manager.getObjectPasteboardByName("held.as.object");
  ASSERT_TRUE(objects);
  // The first kind asked for under a name claims it. Asking for the other kind under that name
  // gives nothing, and the same pointer is returned on each call.
  EXPECT_EQ(manager.getObjectPasteboardByName("held.as.object"), objects) << "kept and handed out again";
  EXPECT_FALSE(manager.getArrayPasteboardByName("held.as.object"));
  auto arrays = manager.getArrayPasteboardByName("held.as.array");
  ASSERT_TRUE(arrays);
  EXPECT_FALSE(manager.getObjectPasteboardByName("held.as.array"));
  // An empty name is refused for both kinds.
  EXPECT_FALSE(manager.getObjectPasteboardByName(""));
  EXPECT_FALSE(manager.getArrayPasteboardByName(""));
}

TEST_F(PimPasteboardTest, RefusedOrDamagedItemsReadAsNoneAndChangeNothingElse) {
  auto registry = PimPasteboardMgr::instance().getArrayPasteboardByName("ziz.iravezi.mpim.api.registerAppPlugin");
  auto message = PimPasteboardMgr::instance().getObjectPasteboardByName("ziz.iravezi.mpim.api.apiMessage");
  auto ads = PimPasteboardMgr::instance().getArrayPasteboardByName("ziz.iravezi.mpim.api.aditems");
  auto ad = std::make_shared<PimApiAdItem>();
  ad->setTitle("kept");
  // The ad pasteboard is filled first, so the loop can check that damage written to other
  // pasteboards never reaches it.
  ads->addObject(Value(ad));

  Data truncated = pimFixture("message-text.plist");
  // Dropping the last 9 bytes of a valid message archive leaves it truncated.
  truncated.resize(truncated.size() - 9);
  struct Case {
    const char* label;
    Data bytes;
  } cases[] = {{"unknown class", pimFixture("unknown-class.plist")},
               {"cyclic", pimFixture("cyclic.plist")},
               {"deeply nested", pimFixture("deeply-nested.plist")},
               {"truncated", truncated},
               {"empty", {}},
               {"a message where an array belongs", pimFixture("message-text.plist")}};
  for (const Case& c : cases) {
    // The same bytes are written to both the registry and the message pasteboards, each under its
    // own type.
    Pasteboard::pasteboardWithName("ziz.iravezi.mpim.api.registerAppPlugin", true)
        ->setData(c.bytes, "ziz.iravezi.mpim.api.registerAppPlugin");
    Pasteboard::pasteboardWithName("ziz.iravezi.mpim.api.apiMessage", true)
        ->setData(c.bytes, "ziz.iravezi.mpim.api.apiMessage");
    EXPECT_FALSE(registry->objectArray()) << c.label;
    EXPECT_FALSE(registry->removeObjectAtIndex(0)) << c.label;
    // That fixture is a valid message, so the message pasteboard may read it and its check is
    // skipped.
    if (std::string(c.label) != "a message where an array belongs") {
      EXPECT_TRUE(message->object().isAbsent()) << c.label;
    }
    auto stillThere = ads->objectArray();
    ASSERT_TRUE(stillThere) << c.label;
    ASSERT_EQ(stillThere->count(), 1u);
    EXPECT_EQ(stillThere->objectAtIndex(0).asObjectOf<PimApiAdItem>()->title(), "kept");
  }
  // Adding to a damaged registry starts a new array.
  registry->addObject(Value(plugin("fresh")));
  ASSERT_TRUE(registry->objectArray());
  EXPECT_EQ(schemeAt(registry->objectArray(), 0), "fresh");
}

}  // namespace
}  // namespace talvenor::testing
