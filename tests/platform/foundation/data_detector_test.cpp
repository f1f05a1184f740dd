/*
 * Checks DataDetector's matching of links, dates, street addresses and phone numbers in text.
 * detect runs a detector for a bit set of kinds over a range and flattens each result into a Seen
 * holding the kind, range and one string value, so whole result lists compare with EXPECT_EQ and
 * print through operator<<. The case table covers each kind on its own, text where kinds overlap,
 * and unknown bits; the range test shows a match must fit inside the range asked for.
 */
#include "platform/foundation/data_detector.h"

#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"

namespace talvenor::platform {
namespace {

constexpr std::uint64_t kAll =
    kTextCheckingTypeLink | kTextCheckingTypeDate | kTextCheckingTypeAddress | kTextCheckingTypePhoneNumber;

struct Seen {
  std::uint64_t type;
  Range range;
  std::string value;  // URL, phone number, street or "y-m-d"
  bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << s.type << " {" << s.range.location << ", " << s.range.length << "} " << s.value;
}

// The default length of 1000 runs past the end of every text here, so the detector has to clamp a
// range that overruns the string.
std::vector<Seen> detect(std::uint64_t types, const std::string& text, Range range = {0, 1000}) {
  std::vector<Seen> out;
  for (const TextCheckingResult& r : DataDetector(types).matchesInString(text, range)) {
    std::string value;
    // Later assignments win: a street replaces a phone number, which replaces a URL, and a date
    // replaces all three.
    if (r.url) value = r.url->absoluteString();
    if (!r.phoneNumber.empty()) value = r.phoneNumber;
    if (r.addressComponents.count("Street")) value = r.addressComponents.at("Street");
    if (r.date) {
      // Calendar() uses its default zone; the cases expect hour 0, so a found date is midnight in
      // that zone, and its result must carry no time zone.
      DateComponents c = Calendar().components(*r.date);
      value = std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + " " +
              std::to_string(c.hour);
      EXPECT_FALSE(r.timeZone.has_value());
    }
    out.push_back({r.resultType, r.range, value});
  }
  return out;
}

TEST(DataDetectorTest, FindsEachKindByItsPattern) {
  struct Case {
    const char* name;
    std::uint64_t types;
    const char* text;
    std::vector<Seen> found;
  } cases[] = {
      {"web link, sentence stop left out", kTextCheckingTypeLink, "visit http://example.com/a?b=1.",
       {{kTextCheckingTypeLink, {6, 24}, "http://example.com/a?b=1"}}},
      {"www address between CJK text", kTextCheckingTypeLink, "见www.example.com吧",
       {{kTextCheckingTypeLink, {1, 15}, "http://www.example.com"}}},
      {"links at both edges", kTextCheckingTypeLink, "https://a.cn x https://b.cn",
       {{kTextCheckingTypeLink, {0, 12}, "https://a.cn"}, {kTextCheckingTypeLink, {15, 12}, "https://b.cn"}}},
      {"no scheme, no www", kTextCheckingTypeLink, "example.com", {}},
      {"phone with area code", kTextCheckingTypePhoneNumber, "call 010-12345678 now",
       {{kTextCheckingTypePhoneNumber, {5, 12}, "010-12345678"}}},
      {"phone with country and blanks", kTextCheckingTypePhoneNumber, "+86 138 1234 5678",
       {{kTextCheckingTypePhoneNumber, {0, 17}, "+86 138 1234 5678"}}},
      {"mobile number alone", kTextCheckingTypePhoneNumber, "13812345678",
       {{kTextCheckingTypePhoneNumber, {0, 11}, "13812345678"}}},
      {"too few digits", kTextCheckingTypePhoneNumber, "room 12-34", {}},
      {"dashed date", kTextCheckingTypeDate, "on 2024-05-06.", {{kTextCheckingTypeDate, {3, 10}, "2024-5-6 0"}}},
      {"Chinese date", kTextCheckingTypeDate, "2024年5月6日见", {{kTextCheckingTypeDate, {0, 9}, "2024-5-6 0"}}},
      {"no such day", kTextCheckingTypeDate, "2024-02-30", {}},
      {"street and number", kTextCheckingTypeAddress, "在南京路12号等",
       {{kTextCheckingTypeAddress, {0, 7}, "在南京路12号"}}},
      {"a date is not a phone number", kAll, "2024-05-06", {{kTextCheckingTypeDate, {0, 10}, "2024-5-6 0"}}},
      {"link digits are not a phone number", kAll, "http://x.cn/1234567",
       {{kTextCheckingTypeLink, {0, 19}, "http://x.cn/1234567"}}},
      {"only the asked kinds", kTextCheckingTypeLink, "13812345678 2024-05-06", {}},
      {"unknown bits find nothing", 1ull << 40, "http://a.cn 13812345678", {}},
      {"empty text", kAll, "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(detect(c.types, c.text), c.found) << c.name;
}

TEST(DataDetectorTest, OnlyInsideTheRange) {
  // The date sits at characters 2 to 11 and the link at 13 to 23.
  const std::string text = "x 2024-05-06 http://a.cn";
  // {0, 5} cuts through the date, so nothing is found: a partial match does not count.
  EXPECT_TRUE(detect(kAll, text, {0, 5}).empty());
  // {2, 10} covers exactly the date.
  EXPECT_EQ(detect(kAll, text, {2, 10}).size(), 1u);
  // A range running 76 characters past the end still finds the link.
  EXPECT_EQ(detect(kAll, text, {13, 100}), (std::vector<Seen>{{kTextCheckingTypeLink, {13, 11}, "http://a.cn"}}));
  EXPECT_TRUE(detect(kAll, text, {100, 5}).empty());
  // A start past the end, or kNotFound, finds nothing instead of failing.
  EXPECT_TRUE(detect(kAll, text, {Range::kNotFound, 0}).empty());
}

}  // namespace
}  // namespace talvenor::platform
