// The older Tribu client's payment orders and where they are kept:
// ROPayOrderInfo (one order, every field a text), ROPayDB (the SQLite file
// Documents/"TribuPayRecord.db" with its one table ORDERS) and
// ROPayOrderDao (reads, saves, updates and deletes orders).
//
// Every value, the user id and the order number included, is bound to its
// statement, never written into the SQL text. Saving an order again keeps
// the pay status code stored for it unless the order carries one.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tools/SqlKit/sql_database.h"

namespace talvenor {

struct ROPayOrderInfo {
  using Text = std::optional<std::string>;
  Text appID;              // APPID
  Text tradingVolume;      // TRADINGVOLUME: the amount, decimal text
  Text orderNum;           // ORDERNUM: the primary key
  Text orderTime;          // ORDERTIME: whole seconds since 1970
  Text serialNum;          // SERIALNUM
  Text userID;             // USERID
  Text localOrderStatus;   // LOCALORDERSTATUS
  Text serverOrderStatus;  // SERVERORDERSTATUS
  Text description;        // DESCRIPTION
  Text payment;            // PAYMENT
  Text payEncode;          // PAYENCODE
  Text orderCheckCode;     // CHECKCODE
  Text isTestOrder;        // ISTESTORDER: "true" or "false"
  Text payStatusCode;      // PAYSTATUSCODE
  bool operator==(const ROPayOrderInfo&) const = default;
};

class ROPayDB final {
 public:
  static constexpr const char* kFileName = "TribuPayRecord.db";
  static constexpr const char* kCreateStatement =
      "CREATE TABLE IF NOT EXISTS ORDERS (ORDERNUM TEXT PRIMARY KEY,APPID TEXT,TRADINGVOLUME TEXT,ORDERTIME "
      "TEXT,SERIALNUM TEXT,USERID TEXT,LOCALORDERSTATUS TEXT,SERVERORDERSTATUS TEXT,PAYENCODE TEXT,DESCRIPTION "
      "TEXT,CHECKCODE TEXT,ISTESTORDER TEXT,PAYSTATUSCODE TEXT,PAYMENT TEXT);";

  // True when the file opened (made when missing) and the table exists;
  // on a failed table statement the file is closed again.
  bool initDatabase();
  const std::shared_ptr<SqlDatabase>& getDatabase() const { return database_; }
  void closeDatabase();

 private:
  std::shared_ptr<SqlDatabase> database_;
  bool open_ = false;
};

class ROPayOrderDao final {
 public:
  static constexpr const char* kTable = "ORDERS";

  // Opens the store.
  ROPayOrderDao();
  bool isOpen() const { return open_; }

  std::vector<ROPayOrderInfo> queryOrderWithUserID(const std::string& userID);
  // Every field unset when no order has the number.
  ROPayOrderInfo getOrderWithOrderNum(const std::string& orderNum);
  void insertWithPayRecord(const ROPayOrderInfo& order);
  bool updateOrderWithRecord(const ROPayOrderInfo& order);
  bool deleteOrderWithUserID(const std::string& userID);
  // The statement with "%@" replaced by the table name.
  static std::string SQL(const std::string& statement, const std::string& table);

 private:
  std::vector<ROPayOrderInfo> ordersWhere(const char* column, const std::string& value);

  ROPayDB db_;
  bool open_ = false;
};

}  // namespace talvenor
