/*
 * Exercises the pay-order store against an SQLite file in the sandbox's documents folder. The
 * first test saves orders, reads them back by user and by order number, updates them with payment
 * results, resaves one and deletes by user. The second test opens the same file directly with
 * sqlite3. It compares the stored table definition with the store's create statement and inserts a
 * row that holds only an order number. The third test writes plain text over the file first, so
 * the store cannot open and every call must come back empty or false.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sqlite3.h>

#include "sdk/tribuold/ROPayOrderDao.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

// Builds a fully filled order whose number and user vary. The description carries single quotes,
// so each save and read has to pass text that would end a quoted SQL literal.
ROPayOrderInfo order(const std::string& number, const std::string& user) {
  ROPayOrderInfo made;
  made.appID = "614372";
  made.tradingVolume = "30";
  made.orderNum = number;
  made.orderTime = "1765000000";
  made.userID = user;
  made.localOrderStatus = "订单失败";
  made.description = "Mara's 'gold' pack";
  made.payment = "部落豆";
  made.orderCheckCode = "0123456789abcdef0123456789abcdef";
  made.isTestOrder = "false";
  return made;
}

class ROPayOrderDaoTest : public testing::SandboxTest {};

TEST_F(ROPayOrderDaoTest, SavesReadsUpdatesAndDeletesOrders) {
  ROPayOrderDao dao;
  ASSERT_TRUE(dao.isOpen());
  const auto first = order("1614312131200000001", "700001");
  const auto second = order("1614312131200000002", "700001");
  const auto other = order("1614312131200000003", "700002");
  // first and second share user 700001 and other belongs to 700002, so the query by user must
  // return exactly the first two, in the order they were saved.
  for (const auto& each : {first, second, other}) dao.insertWithPayRecord(each);

  EXPECT_EQ(dao.queryOrderWithUserID("700001"), (std::vector<ROPayOrderInfo>{first, second}));
  EXPECT_EQ(dao.getOrderWithOrderNum(*other.orderNum), other);
  // An unknown order number yields a default-constructed record rather than an error.
  EXPECT_EQ(dao.getOrderWithOrderNum("no such order"), ROPayOrderInfo{});
  // Values that would end a quoted SQL text are only values.
  EXPECT_TRUE(dao.queryOrderWithUserID("' OR '1'='1").empty());
  EXPECT_EQ(dao.getOrderWithOrderNum("x' OR ORDERNUM LIKE '%"), ROPayOrderInfo{});

  auto paid = first;
  paid.serialNum = "SN-1";
  paid.serverOrderStatus = "成功";
  paid.payEncode = "ab12";
  paid.payStatusCode = "102";
  EXPECT_TRUE(dao.updateOrderWithRecord(paid));
  // The whole record, including the four payment fields set above, must round-trip through the
  // update.
  EXPECT_EQ(dao.getOrderWithOrderNum(*first.orderNum), paid);

  // Saved again without a code of its own, the order keeps the stored one.
  auto resaved = first;
  resaved.description = "changed";
  dao.insertWithPayRecord(resaved);
  const auto stored = dao.getOrderWithOrderNum(*first.orderNum);
  EXPECT_EQ(stored.description, "changed");
  EXPECT_EQ(stored.payStatusCode, "102");

  // Deleting by user removes both of 700001's orders and leaves the single order of 700002 in
  // place.
  EXPECT_TRUE(dao.deleteOrderWithUserID("700001"));
  EXPECT_TRUE(dao.queryOrderWithUserID("700001").empty());
  EXPECT_EQ(dao.queryOrderWithUserID("700002").size(), 1u);
}

TEST_F(ROPayOrderDaoTest, TheTableIsMadeByItsStatementAndNullColumnsReadAsUnset) {
  ROPayOrderDao dao;
  ASSERT_TRUE(dao.isOpen());
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open((sandbox().documents() + "/TribuPayRecord.db").c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "SELECT sql FROM sqlite_master WHERE name='ORDERS'", -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  // sqlite_master keeps the statement without IF NOT EXISTS and without a trailing semicolon. The
  // expected text therefore swaps that clause out of kCreateStatement, and the stored text gets a
  // semicolon appended before the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + ";",
            std::string(ROPayDB::kCreateStatement).substr(std::string("CREATE TABLE IF NOT EXISTS ").size()).insert(0, "CREATE TABLE "));
  sqlite3_finalize(statement);
  // Inserting through a separate connection leaves every column except ORDERNUM as NULL.
  ASSERT_EQ(sqlite3_exec(handle, "INSERT INTO ORDERS (ORDERNUM) VALUES ('bare')", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(handle);
  ROPayOrderInfo bare;
  bare.orderNum = "bare";
  // Each NULL column must read back as an unset optional, so the result equals a record with only
  // orderNum set.
  EXPECT_EQ(dao.getOrderWithOrderNum("bare"), bare);
}

TEST_F(ROPayOrderDaoTest, AFileThatIsNotADatabaseGivesAnEmptyStore) {
  // The file exists but is not an SQLite database, so opening the store fails.
  std::ofstream(sandbox().documents() + "/TribuPayRecord.db") << "not a database, just text that is long enough to matter";
  ROPayOrderDao dao;
  EXPECT_FALSE(dao.isOpen());
  // Saving on the unopened store has no effect, as the empty reads after it show.
  dao.insertWithPayRecord(order("1", "700001"));
  EXPECT_TRUE(dao.queryOrderWithUserID("700001").empty());
  EXPECT_EQ(dao.getOrderWithOrderNum("1"), ROPayOrderInfo{});
  EXPECT_FALSE(dao.updateOrderWithRecord(order("1", "700001")));
  EXPECT_FALSE(dao.deleteOrderWithUserID("700001"));
}

}  // namespace
}  // namespace talvenor
