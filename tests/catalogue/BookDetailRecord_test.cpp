// The bank record of the e-book service (parsed, copied, archived and read
// back) and the help-page record.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "catalogue/ST_Book_Detail.h"
#include "catalogue/ST_Help.h"
#include "platform/foundation/keyed_archive.h"

namespace talvenor::testing {
namespace {

using platform::Data;

// The 31 text fields the archive must keep, listed by archive key. classid, classname and
// deletestate map to class_id, class_name and deleteState.
const std::string archivedTextKeys[] = {"version",       "user",         "book_file",    "book_Id",        "name",
                                  "pic",           "author",       "abstract",     "size",           "dir",
                                  "downum",        "date",         "pages",        "edition",        "booknumber",
                                  "pulisher",      "publishtime",  "downState",    "checkstate",     "filedownsize",
                                  "filecurrentsize", "filereadpage", "filetotalpage", "filetotalsize", "hasnewstate",
                                  "readstate",     "largePic",     "isRead",       "classid",        "classname",
                                  "deletestate"};

// The record's text fields by the key they are archived under.
std::string& fieldFor(ST_Book_Detail& record, const std::string& key) {
  // A linear table from key to field. An unknown key records a test failure and returns a static
  // empty string, so writing through the result changes no record field.
  std::pair<const char*, std::string*> fields[] = {
      {"version", &record.version},
      {"user", &record.user},
      {"book_file", &record.book_file},
      {"book_Id", &record.book_Id},
      {"name", &record.name},
      {"pic", &record.pic},
      {"author", &record.author},
      {"abstract", &record.abstract},
      {"size", &record.size},
      {"dir", &record.dir},
      {"downum", &record.downum},
      {"date", &record.date},
      {"pages", &record.pages},
      {"edition", &record.edition},
      {"booknumber", &record.booknumber},
      {"pulisher", &record.pulisher},
      {"publishtime", &record.publishtime},
      {"downState", &record.downState},
      {"checkstate", &record.checkstate},
      {"filedownsize", &record.filedownsize},
      {"filecurrentsize", &record.filecurrentsize},
      {"filereadpage", &record.filereadpage},
      {"filetotalpage", &record.filetotalpage},
      {"filetotalsize", &record.filetotalsize},
      {"hasnewstate", &record.hasnewstate},
      {"readstate", &record.readstate},
      {"largePic", &record.largePic},
      {"isRead", &record.isRead},
      {"classid", &record.class_id},
      {"classname", &record.class_name},
      {"deletestate", &record.deleteState},
  };
  for (auto& [name, field] : fields)
    if (key == name) return *field;
  ADD_FAILURE() << "no field for " << key;
  static std::string none;
  return none;
}

// A keyed archive written by hand: one object of `className` whose fields
// are the given keys, each an XML property-list element placed in the
// object table.
Data handMadeArchive(const std::string& className, const std::vector<std::pair<std::string, std::string>>& fields) {
  // uid builds the CF$UID dictionary that a keyed archive uses to point at an entry of $objects.
  auto uid = [](std::size_t n) { return "<dict><key>CF$UID</key><integer>" + std::to_string(n) + "</integer></dict>"; };
  std::string object = "<dict>";
  std::string values;
  // Field values take slots 2 onward in order, and the class record takes the slot after the last
  // one. With three fields, values sit at 2, 3 and 4 and $class points at 5. The $objects array
  // below follows the same order.
  std::size_t next = 2;  // 0 is "$null", 1 the object
  for (const auto& [key, element] : fields) {
    object += "<key>" + key + "</key>" + uid(next++);
    values += element;
  }
  object += "<key>$class</key>" + uid(next) + "</dict>";
  const std::string classRecord = "<dict><key>$classname</key><string>" + className +
                                  "</string><key>$classes</key><array><string>" + className +
                                  "</string><string>NSObject</string></array></dict>";
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
      "<key>$archiver</key><string>NSKeyedArchiver</string><key>$version</key><integer>100000</integer>"
      "<key>$top</key><dict><key>root</key>" +
      uid(1) + "</dict><key>$objects</key><array><string>$null</string>" + object + values + classRecord +
      "</array></dict></plist>";
  // The XML property list is converted to the binary form that unarchive reads. A failed
  // conversion is flagged here and yields empty data, which unarchive refuses.
  auto binary = platform::KeyedArchiver::binaryArchiveWithPropertyListData(Data(xml.begin(), xml.end()));
  EXPECT_TRUE(binary);
  return binary.value_or(Data{});
}

TEST(BookDetailRecordTest, RepliesFillTheRecord) {
  struct Case {
    const char* name;
    const char* reply;
    int runNumber;
    const char* bookId;
    const char* size;
    const char* bankName;
  };
  // Sizes are read as kilobytes and shown as megabytes with two decimals: 1536 gives "1.50", 2048
  // gives "2.00", and text that is not a number gives "0.00". An id that is not a number becomes
  // "0". run_number is 0 when the reply gives 0 or is not JSON.
  const Case cases[] = {
      {"a bank", R"({"query":{"run_number":1},"book":{"id":"42","name":"英语","size":"1536"}})", 1, "42", "1.50",
       "英语"},
      {"numbers as numbers", R"({"query":{"run_number":1},"book":{"id":42,"size":2048}})", 1, "42", "2.00", ""},
      {"size not a number", R"({"query":{"run_number":1},"book":{"id":"7","size":"abc"}})", 1, "7", "0.00", ""},
      {"id not a number", R"({"query":{"run_number":1},"book":{"id":"x12"}})", 1, "0", "0.00", ""},
      {"no book", R"({"query":{"run_number":1}})", 1, "", "", ""},
      {"book of the wrong kind", R"({"query":{"run_number":1},"book":[1,2]})", 1, "", "", ""},
      {"name of the wrong kind", R"({"query":{"run_number":1},"book":{"id":"3","name":{"a":1}}})", 1, "3", "0.00",
       ""},
      {"not found", R"({"query":{"run_number":0}})", 0, "", "", ""},
      {"not JSON", "<html>busy</html>", 0, "", "", ""},
      {"empty", "", 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_Book_Detail record;
    record.parseModelData(c.reply);
    EXPECT_EQ(record.run_number, c.runNumber);
    EXPECT_EQ(record.book_Id, c.bookId);
    EXPECT_EQ(record.size, c.size);
    EXPECT_EQ(record.name, c.bankName);
  }
}

TEST(BookDetailRecordTest, EveryParsedFieldComesFromItsKey) {
  ST_Book_Detail record;
  // run_number arrives as the text "1" and is still read as 1. downum "12 times" yields its
  // leading "12", and a size of 1024 gives "1.00".
  record.parseModelData(R"({"query":{"run_number":"1"},"book":{"id":"9","name":"n","pic":"p","author":"a",
      "size":1024,"dir":"d","downum":"12 times","date":"2026-01-02","book_file":"f","abstract":"ab",
      "version":"3","pulisher":"pu","edition":"e","publishtime":"pt","booknumber":"bn","pages":300,
      "user":"u","class_id":5,"class_name":"cn","largePic":"lp","isRead":"1"}})");
  EXPECT_EQ(record.run_number, 1);
  // largePic and isRead are present in the reply, yet they are expected at their defaults, so the
  // parse does not take them from the reply.
  const std::pair<std::string, std::string> expected[] = {
      {"book_Id", "9"},  {"name", "n"},        {"pic", "p"},        {"author", "a"},       {"size", "1.00"},
      {"dir", "d"},      {"downum", "12"},     {"date", "2026-01-02"}, {"book_file", "f"}, {"abstract", "ab"},
      {"version", "3"},  {"pulisher", "pu"},   {"edition", "e"},    {"publishtime", "pt"}, {"booknumber", "bn"},
      {"pages", "300"},  {"user", "u"},        {"classid", "5"},    {"classname", "cn"},
      // Fields the reply does not fill keep their defaults.
      {"largePic", ""},  {"isRead", "0"},      {"downState", "0"},  {"deletestate", "0"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(fieldFor(record, key), value) << key;
}

// A record with a text of its own in every field and some progress.
ST_Book_Detail filledRecord() {
  // Each archived field gets a value naming its key, so a field that ends up in the wrong place
  // shows in the checks. currentProgress is filled as well.
  ST_Book_Detail record;
  record.run_number = 1;
  for (const std::string& key : archivedTextKeys) fieldFor(record, key) = "value of " + key;
  record.currentProgress = "45%";
  return record;
}

// Whether `copy` holds every field of filledRecord but its progress.
void expectFilledWithoutProgress(ST_Book_Detail& copy) {
  // currentProgress must come back empty, because neither clone nor the archive carries it.
  EXPECT_EQ(copy.run_number, 1);
  for (const std::string& key : archivedTextKeys) EXPECT_EQ(fieldFor(copy, key), "value of " + key) << key;
  EXPECT_EQ(copy.currentProgress, "");
}

TEST(BookDetailRecordTest, CloneCopiesEverythingButTheProgress) {
  ST_Book_Detail record = filledRecord();
  auto copy = record.clone();
  ASSERT_TRUE(copy);
  expectFilledWithoutProgress(*copy);
  // Cloning leaves the source record unchanged, its progress included.
  EXPECT_EQ(record.currentProgress, "45%");
}

TEST(BookDetailRecordTest, AnArchiveRoundTripKeepsEveryArchivedField) {
  auto bytes = filledRecord().archivedData();
  ASSERT_TRUE(bytes);
  auto decoded = ST_Book_Detail::unarchive(*bytes);
  ASSERT_TRUE(decoded);
  expectFilledWithoutProgress(*decoded);
}

TEST(BookDetailRecordTest, DecodingReadsWhatTheArchiveHoldsAndNothingElse) {
  // Written before "deletestate" existed: the missing keys stay empty, not
  // at the defaults a new record has.
  auto older = ST_Book_Detail::unarchive(handMadeArchive(
      "ST_Book_Detail", {{"run_number", "<integer>1</integer>"}, {"name", "<string>英语</string>"},
                         {"pages", "<integer>300</integer>"}}));
  ASSERT_TRUE(older);
  EXPECT_EQ(older->run_number, 1);
  EXPECT_EQ(older->name, "英语");
  EXPECT_EQ(older->pages, "300");
  EXPECT_EQ(older->deleteState, "");
  EXPECT_EQ(older->isRead, "");

  // Values of the wrong kind are dropped. run_number given as text gives 0 here, unlike in the
  // reply parse, and name as data or pic as a boolean stay empty, while isRead as text is kept.
  auto wrongKinds = ST_Book_Detail::unarchive(handMadeArchive(
      "ST_Book_Detail", {{"run_number", "<string>1</string>"},
                         {"name", "<data>AAEC</data>"},
                         {"pic", "<true/>"},
                         {"isRead", "<string>1</string>"}}));
  ASSERT_TRUE(wrongKinds);
  EXPECT_EQ(wrongKinds->run_number, 0);
  EXPECT_EQ(wrongKinds->name, "");
  EXPECT_EQ(wrongKinds->pic, "");
  EXPECT_EQ(wrongKinds->isRead, "1");
}

// Another archivable class of the process, which a bank record's archive
// must not be able to make.
class OtherRecord final : public platform::Object, public platform::Archivable {
 public:
  std::string className() const override { return "OtherRecord"; }
  void encodeWithCoder(platform::KeyedArchiver&) const override {}
  bool initWithCoder(platform::KeyedUnarchiver&) override { return true; }
};

TEST(BookDetailRecordTest, BadArchivesGiveNoRecord) {
  platform::ArchiveClassRegistry::shared().registerArchivable<OtherRecord>("OtherRecord");
  ST_Book_Detail record;
  record.name = "英语";
  const Data whole = record.archivedData().value_or(Data{});
  ASSERT_FALSE(whole.empty());
  struct Case {
    const char* name;
    Data bytes;
  };
  // "truncated" is the first half of a good archive, and "no archive" is six bytes with nothing
  // behind them. Every case must give no record and set the error.
  const Case cases[] = {
      {"truncated", Data(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))},
      {"no archive", Data{'b', 'p', 'l', 'i', 's', 't'}},
      {"empty", Data{}},
      {"an unknown class", handMadeArchive("ST_Book_List", {{"name", "<string>x</string>"}})},
      {"another registered class", handMadeArchive("OtherRecord", {{"name", "<string>x</string>"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ErrorRef error;
    EXPECT_FALSE(ST_Book_Detail::unarchive(c.bytes, &error));
    EXPECT_TRUE(error);
  }
}

// run_number stays 0 when the query is missing. An about or info of the wrong kind leaves url
// empty.
TEST(HelpRecordTest, RepliesFillTheRecord) {
  struct Case {
    const char* name;
    const char* reply;
    int runNumber;
    const char* url;
  };
  const Case cases[] = {
      {"a page", R"({"query":{"run_number":1},"about":{"info":"http://h/help.html"}})", 1, "http://h/help.html"},
      {"no about", R"({"query":{"run_number":1}})", 1, ""},
      {"info of the wrong kind", R"({"query":{"run_number":1},"about":{"info":[1]}})", 1, ""},
      {"about of the wrong kind", R"({"about":"x"})", 0, ""},
      {"not JSON", "nope", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_Help help;
    help.parseModelData(c.reply);
    EXPECT_EQ(help.run_number, c.runNumber);
    EXPECT_EQ(help.url, c.url);
  }
}

}  // namespace
}  // namespace talvenor::testing
