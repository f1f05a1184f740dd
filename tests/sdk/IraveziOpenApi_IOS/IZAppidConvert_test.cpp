// App-id conversion: the table's rules, both forms both ways, ids the
// table does not hold, malformed ids, and the converter every instance
// shares.
#include "sdk/IraveziOpenApi_IOS/IZAppidConvert.h"

#include <gtest/gtest.h>

#include <set>

namespace talvenor {
namespace {

// The walk stops at the end row, where both numbers are zero. Each column must hold distinct
// numbers and every connection number must lie in the range; the first, second, third and last
// rows are spot-checked.
TEST(IZAppidConvertTest, TheTableHoldsItsRowsOnceEachWithinRange) {
  std::vector<CIZAppidConvert::AppIdRow> rows;
  for (const auto* row = CIZAppidConvert::GetAppIdTable(); row->mobilePimNumber || row->connectionNumber; ++row) {
    rows.push_back(*row);
  }
  ASSERT_EQ(rows.size(), 195u);  // and the end row: 196 in all
  std::set<std::uint32_t> mobile, connection;
  for (const auto& row : rows) {
    mobile.insert(row.mobilePimNumber);
    connection.insert(row.connectionNumber);
    EXPECT_GE(row.connectionNumber, 200002u);
    EXPECT_LE(row.connectionNumber, 100393105u);
  }
  EXPECT_EQ(mobile.size(), rows.size());
  EXPECT_EQ(connection.size(), rows.size());
  EXPECT_EQ(rows[0].mobilePimNumber, 624521252u);
  EXPECT_EQ(rows[0].connectionNumber, 100393032u);
  EXPECT_EQ(rows[1].mobilePimNumber, 2307959860u);
  EXPECT_EQ(rows[2].connectionNumber, 100393034u);
  EXPECT_EQ(rows.back().mobilePimNumber, 1094885638u);
  EXPECT_EQ(rows.back().connectionNumber, 100393105u);
}

// A success with 100393033 comes first in each case, so a refused id is seen to clear the earlier
// result rather than leave it. For ids the table lacks, the mobile form is "Pim" plus eight
// upper-case hexadecimal digits of the connection number, e.g. 123456 and Pim0001E240. A
// connection id may have at most nine digits: 1003930320 fits in 32 bits yet is refused. The "Pim"
// prefix is case-sensitive and the whole id must be eleven characters. The NUL case is built with
// an explicit length of seven, so the bytes after it are part of the text.
TEST(IZAppidConvertTest, IdsConvertBothWaysOrAreRefused) {
  struct Case {
    const char* name;
    std::optional<std::string> id;
    bool accepted;
    const char* connection;
    const char* mobilePim;
  };
  const Case cases[] = {
      {"a table row's connection id", std::string("100393032"), true, "100393032", "Pim25397024"},
      {"the same row's mobile-Pim id", std::string("Pim25397024"), true, "100393032", "Pim25397024"},
      {"the last row", std::string("Pim4142A106"), true, "100393105", "Pim4142A106"},
      {"a connection id not in the table", std::string("123456"), true, "123456", "Pim0001E240"},
      {"lower-case digits come back upper-case", std::string("Pim00abcdef"), true, "11259375", "Pim00ABCDEF"},
      {"nine digits", std::string("999999999"), true, "999999999", "Pim3B9AC9FF"},
      {"ten digits", std::string("1003930320"), false, nullptr, nullptr},
      {"the prefix in lower case", std::string("pim25397024"), false, nullptr, nullptr},
      {"the empty text", std::string(), false, nullptr, nullptr},
      {"none", std::nullopt, false, nullptr, nullptr},
      {"a blank", std::string("10039 032"), false, nullptr, nullptr},
      {"a sign", std::string("-100393032"), false, nullptr, nullptr},
      {"eleven characters", std::string("Pim253970241"), false, nullptr, nullptr},
      {"not hexadecimal", std::string("Pim2539702G"), false, nullptr, nullptr},
      {"a NUL inside", std::string("123\0abc", 7), false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IZAppidConvert converter;
    ASSERT_TRUE(converter.InitWithAppId(std::string("100393033")));  // a success before each case
    EXPECT_EQ(converter.InitWithAppId(c.id), c.accepted);
    EXPECT_EQ(converter.GetConnectionAppId(), c.connection ? std::optional<std::string>(c.connection) : std::nullopt);
    EXPECT_EQ(converter.GetMPimAppId(), c.mobilePim ? std::optional<std::string>(c.mobilePim) : std::nullopt);
  }
}

// The conversion result is shared by all instances: the second instance's success changes what the
// first reports, and its failure clears it for the first as well.
TEST(IZAppidConvertTest, TheLatestConversionOfAnyInstanceDecidesForAll) {
  IZAppidConvert first;
  IZAppidConvert second;
  ASSERT_TRUE(first.InitWithAppId(std::string("100393032")));
  ASSERT_TRUE(second.InitWithAppId(std::string("100393033")));
  EXPECT_EQ(first.GetConnectionAppId(), "100393033");
  EXPECT_EQ(first.GetMPimAppId(), "Pim8990AC34");
  EXPECT_FALSE(second.InitWithAppId(std::string("x")));
  EXPECT_EQ(first.GetConnectionAppId(), std::nullopt);
  EXPECT_EQ(first.GetMPimAppId(), std::nullopt);
}

// A null pointer and the empty text are not connection ids, but "0" is. After an exact "Pim",
// hexadecimal digits may be in either case. InitWithAppId returns 1 on success, and PimFFFFFFFF
// gives 4294967295, the largest 32-bit value.
TEST(IZAppidConvertTest, TheFormTestsFollowTheirRules) {
  EXPECT_FALSE(CIZAppidConvert::IsConnectionAppId(nullptr));
  EXPECT_FALSE(CIZAppidConvert::IsConnectionAppId(""));
  EXPECT_TRUE(CIZAppidConvert::IsConnectionAppId("0"));
  EXPECT_TRUE(CIZAppidConvert::IsMPimAppId("PimFFFFffff"));
  EXPECT_FALSE(CIZAppidConvert::IsMPimAppId("PIM25397024"));
  EXPECT_FALSE(CIZAppidConvert::IsMPimAppId(nullptr));
  CIZAppidConvert converter;
  EXPECT_EQ(converter.InitWithAppId("PimFFFFFFFF"), 1);
  EXPECT_STREQ(converter.connectionAppId(), "4294967295");
}

}  // namespace
}  // namespace talvenor
