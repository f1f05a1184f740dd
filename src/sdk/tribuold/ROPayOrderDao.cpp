/*
 * Keeps payment orders in one SQLite table through SqlDatabase. ROPayDB opens the file in the
 * sandbox's documents folder and creates the table. ROPayOrderDao opens the store when it is
 * constructed, turns orders into bound statements, and turns rows back into orders. Each operation
 * first checks that the store opened; if it did not, it does nothing and returns an empty result
 * or false. Table names enter the SQL text through SQL's "%@" replacement, values go in as
 * parameters, and unset fields go in as NULL.
 */
#include "sdk/tribuold/ROPayOrderDao.h"

#include "platform/foundation/collections.h"
#include "platform/foundation/sandbox.h"
#include "Tools/SqlKit/sql_result_set.h"

namespace talvenor {

namespace {

using Text = ROPayOrderInfo::Text;

// NULL for an unset value.
platform::Value bound(const Text& value) { return value ? platform::Value(*value) : platform::Value::null(); }

}  // namespace

bool ROPayDB::initDatabase() {
  database_ = SqlDatabase::databaseWithPath(platform::Sandbox::current()->documents() + "/" + kFileName);
  if (!database_->open()) {
    // A failed open drops the handle, so getDatabase returns null and every DAO operation returns
    // early from then on.
    database_.reset();
    return false;
  }
  database_->setShouldCacheStatements(true);
  if (!database_->executeUpdate(kCreateStatement)) {
    // The file is closed before the handle is dropped, so a store whose table could not be made is
    // never left half open.
    database_->close();
    database_.reset();
    return false;
  }
  open_ = true;
  return true;
}

void ROPayDB::closeDatabase() {
  if (database_) database_->close();
  open_ = false;
}

// The DAO keeps its own open_ flag from initDatabase's result, and every operation tests that flag
// together with a non-null handle.
ROPayOrderDao::ROPayOrderDao() { open_ = db_.initDatabase(); }

std::string ROPayOrderDao::SQL(const std::string& statement, const std::string& table) {
  std::string text = statement;
  // The search resumes just past the name it inserted, so a name is never scanned again. In the
  // insert statement both "%@" marks, the table and the subquery's table, get replaced.
  for (size_t at = text.find("%@"); at != std::string::npos; at = text.find("%@", at + table.size())) {
    text.replace(at, 2, table);
  }
  return text;
}

std::vector<ROPayOrderInfo> ROPayOrderDao::ordersWhere(const char* column, const std::string& value) {
  std::vector<ROPayOrderInfo> orders;
  const auto& database = db_.getDatabase();
  if (!open_ || !database) return orders;
  // Only the column name is pasted into the SQL text, and the callers in this file pass fixed
  // literals; the searched value is bound as a parameter.
  const auto rows = database->executeQuery(SQL(std::string("SELECT * FROM %@ WHERE ") + column + "=?", kTable),
                                           platform::Array::make({value}));
  // A failed query gives the same empty list as a query that matched nothing.
  if (!rows) return orders;
  while (rows->next()) {
    ROPayOrderInfo order;
    order.appID = rows->stringForColumn("APPID");
    order.tradingVolume = rows->stringForColumn("TRADINGVOLUME");
    order.orderNum = rows->stringForColumn("ORDERNUM");
    order.orderTime = rows->stringForColumn("ORDERTIME");
    order.serialNum = rows->stringForColumn("SERIALNUM");
    order.userID = rows->stringForColumn("USERID");
    order.localOrderStatus = rows->stringForColumn("LOCALORDERSTATUS");
    order.serverOrderStatus = rows->stringForColumn("SERVERORDERSTATUS");
    order.description = rows->stringForColumn("DESCRIPTION");
    order.payment = rows->stringForColumn("PAYMENT");
    order.payEncode = rows->stringForColumn("PAYENCODE");
    order.orderCheckCode = rows->stringForColumn("CHECKCODE");
    order.isTestOrder = rows->stringForColumn("ISTESTORDER");
    order.payStatusCode = rows->stringForColumn("PAYSTATUSCODE");
    orders.push_back(std::move(order));
  }
  rows->close();
  return orders;
}

std::vector<ROPayOrderInfo> ROPayOrderDao::queryOrderWithUserID(const std::string& userID) {
  return ordersWhere("USERID", userID);
}

ROPayOrderInfo ROPayOrderDao::getOrderWithOrderNum(const std::string& orderNum) {
  auto orders = ordersWhere("ORDERNUM", orderNum);
  // ORDERNUM is the table's primary key, so at most one row can match and front() is that row.
  return orders.empty() ? ROPayOrderInfo{} : orders.front();
}

void ROPayOrderDao::insertWithPayRecord(const ROPayOrderInfo& order) {
  // INSERT OR REPLACE writes a whole new row in place of any old one, so the stored pay status
  // code has to be read in the same statement. The fifteenth parameter repeats the order number
  // for the subquery, and COALESCE falls back to that subquery only when the fourteenth value, the
  // order's own code, is NULL.
  const auto& database = db_.getDatabase();
  if (!open_ || !database) return;
  // A stored pay status code stays unless the order brings its own.
  database->executeUpdate(
      SQL("INSERT OR REPLACE INTO %@ (APPID, TRADINGVOLUME, ORDERNUM, ORDERTIME, SERIALNUM, USERID, "
          "LOCALORDERSTATUS, SERVERORDERSTATUS,PAYENCODE,DESCRIPTION,ISTESTORDER,CHECKCODE,PAYMENT,PAYSTATUSCODE) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,COALESCE(?,(SELECT PAYSTATUSCODE FROM %@ WHERE ORDERNUM=?)))",
          kTable),
      platform::Array::make({bound(order.appID), bound(order.tradingVolume), bound(order.orderNum),
                             bound(order.orderTime), bound(order.serialNum), bound(order.userID),
                             bound(order.localOrderStatus), bound(order.serverOrderStatus), bound(order.payEncode),
                             bound(order.description), bound(order.isTestOrder), bound(order.orderCheckCode),
                             bound(order.payment), bound(order.payStatusCode), bound(order.orderNum)}));
}

bool ROPayOrderDao::updateOrderWithRecord(const ROPayOrderInfo& order) {
  const auto& database = db_.getDatabase();
  if (!open_ || !database) return false;
  // The update leaves APPID, USERID, LOCALORDERSTATUS, DESCRIPTION, CHECKCODE and ISTESTORDER as
  // stored. It writes NULL for any of its seven fields that the order leaves unset. An order
  // number with no row changes nothing and still returns true.
  database->executeUpdate(
      SQL("UPDATE %@ SET TRADINGVOLUME=?, SERIALNUM=?,SERVERORDERSTATUS=?, ORDERTIME=?, PAYENCODE=?, PAYMENT=?, "
          "PAYSTATUSCODE=? WHERE ORDERNUM=?",
          kTable),
      platform::Array::make({bound(order.tradingVolume), bound(order.serialNum), bound(order.serverOrderStatus),
                             bound(order.orderTime), bound(order.payEncode), bound(order.payment),
                             bound(order.payStatusCode), bound(order.orderNum)}));
  // Success is judged from the connection's error state after the statement, not from
  // executeUpdate's return value.
  return !database->hadError();
}

bool ROPayOrderDao::deleteOrderWithUserID(const std::string& userID) {
  const auto& database = db_.getDatabase();
  if (!open_ || !database) return false;
  // This removes every order of the user; removing none is not an error.
  database->executeUpdate(SQL("DELETE FROM %@ WHERE USERID = ?", kTable), platform::Array::make({userID}));
  return !database->hadError();
}

}  // namespace talvenor
