// The question-bank service ("/app/*.ashx" and the password login
// "/TkMobileService/MobileUserLogin.ashx"): account registration and login, the book lists (ordered, by category, search), companion
// and recommended banks, the user's banks, the online exercise menu and
// the category lists. Bank covers by id are files (see the server).
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "standin/accounts.h"
#include "standin/catalogue_records.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {

namespace {

using platform::Array;
using platform::Dictionary;
using platform::DictionaryRef;
using platform::Value;

// Builds the {"query": {"run_number": n}} wrapper that the book-list and registration replies
// start from; 1 marks a result and 0 a refused or unknown request.
Value queryResult(int runNumber) {
  return Dictionary::make({{"query", Dictionary::make({{"run_number", Value(runNumber)}})}});
}

// Builds the {"status", "info"} wrapper of the menu, category and order replies; callers add
// "data" or other keys to the returned dictionary.
Value statusResult(int status, std::string info) {
  return Dictionary::make({{"status", Value(status)}, {"info", Value(std::move(info))}});
}

// Collects the catalogue entries that are dictionaries, in catalogue order, and skips any other
// value, so the filters and sorts below work on a vector of their own without touching the shared
// catalogue array.
std::vector<DictionaryRef> allBooks(const ServiceData& data) {
  std::vector<DictionaryRef> books;
  for (const auto& entry : *data.books()) {
    if (auto book = entry.asDictionary()) books.push_back(book);
  }
  return books;
}

// Splits a comma-separated id list and drops empty pieces, so "3,,7," yields {"3", "7"}; a
// repeated id is kept twice, which only repeats a category check in orderedBooks.
std::vector<std::string> splitIds(const std::string& text) {
  std::vector<std::string> ids;
  std::stringstream stream(text);
  std::string id;
  while (std::getline(stream, id, ',')) {
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

// Wraps one page cut by bookPage under "book" in a run_number 1 reply, so an empty or out-of-range
// page still reports success, with "count" holding the filtered total.
Value bookListReply(const std::vector<DictionaryRef>& books, long long first, long long pageSize) {
  auto reply = queryResult(1).asDictionary();
  reply->setObject(bookPage(books, first, pageSize), "book");
  return reply;
}

// "order": 1 popular, 2 newest, 3 recommended, 4 search results (whose
// "itemstart" counts from 1); "KeyWord" narrows to the banks whose name or
// author holds it, "ids" to the followed categories.
Reply orderedBooks(const ServiceData& data, const Exchange& exchange) {
  const RecordedRequest& request = exchange.request;
  // A missing "order" reads as -1 and is refused with run_number 0; any value of 0 or more that is
  // not 1, 2 or 3 keeps catalogue order, and only 4 shifts "itemstart".
  const long long order = integerField(request, "order", -1);
  if (order < 0) return jsonReply(queryResult(0), exchange);
  std::vector<DictionaryRef> books = allBooks(data);
  // The keyword and category filters only drop books, so running them in either order leaves the
  // same books.
  if (auto keyword = request.field("KeyWord"); keyword && !keyword->empty()) {
    std::erase_if(books, [&](const DictionaryRef& book) { return !bookHoldsKeyword(*book, *keyword); });
  }
  // A book stays when it belongs, directly or through an ancestor category, to at least one listed
  // id; an "ids" of only commas yields no ids, and none_of over nothing then drops every book.
  if (auto ids = request.field("ids"); ids && !ids->empty()) {
    const auto followed = splitIds(*ids);
    std::erase_if(books, [&](const DictionaryRef& book) {
      return std::none_of(followed.begin(), followed.end(),
                          [&](const std::string& id) { return bookIsInCategory(data, *book, id); });
    });
  }
  // Popular: most downloads first; stable_sort keeps catalogue order among books with equal
  // "downum".
  if (order == 1) {
    std::stable_sort(books.begin(), books.end(), [](const DictionaryRef& a, const DictionaryRef& b) {
      return a->objectForKey("downum").longLongValue() > b->objectForKey("downum").longLongValue();
    });
  } else if (order == 2) {
    // Newest: "date" is compared as text, descending, so the order is chronological only for dates
    // written fixed-width, year first.
    std::stable_sort(books.begin(), books.end(), [](const DictionaryRef& a, const DictionaryRef& b) {
      return a->stringForKey("date") > b->stringForKey("date");
    });
  } else if (order == 3) {
    // Recommended: books marked "recommended" move to the front; each of the two groups keeps
    // catalogue order and is not sorted further.
    std::stable_partition(books.begin(), books.end(),
                          [](const DictionaryRef& book) { return book->objectForKey("recommended").boolValue(); });
  }
  long long first = integerField(request, "itemstart", 0);
  // Search results count from 1, so itemstart 1 becomes offset 0; an itemstart of 0 becomes -1,
  // which bookPage clamps to 0.
  if (order == 4) first -= 1;
  // PageSize defaults to 30; a negative PageSize reaches bookPage unchanged and returns every book
  // from the start offset.
  return jsonReply(bookListReply(books, first, integerField(request, "PageSize", 30)), exchange);
}

Reply booksOfCategory(const ServiceData& data, const Exchange& exchange) {
  const RecordedRequest& request = exchange.request;
  // A missing typeId becomes "", which bookIsInCategory never matches because it stops on an empty
  // id, so the reply is a successful page with count 0.
  const std::string typeId = request.field("typeId").value_or("");
  std::vector<DictionaryRef> books = allBooks(data);
  std::erase_if(books, [&](const DictionaryRef& book) { return !bookIsInCategory(data, *book, typeId); });
  // Here itemstart counts from 0 and the books keep catalogue order.
  return jsonReply(bookListReply(books, integerField(request, "itemstart", 0), integerField(request, "PageSize", 30)),
                   exchange);
}

// Companions: the other banks of the same category. Recommendations: the
// most downloaded other banks.
Reply relatedBooks(const ServiceData& data, const Exchange& exchange, bool sameCategory) {
  // An unknown or missing id answers run_number 0 with no "BookInfo".
  const std::string id = exchange.request.field("id").value_or("");
  auto book = data.bookWithId(id);
  if (!book) return jsonReply(queryResult(0), exchange);
  std::vector<DictionaryRef> books = allBooks(data);
  // The requested book itself is always dropped; companions must share its exact "typeID", so
  // books filed in sub-categories of that category are not included.
  std::erase_if(books, [&](const DictionaryRef& other) {
    return other->stringForKey("id") == id ||
           (sameCategory && other->stringForKey("typeID") != book->stringForKey("typeID"));
  });
  // Recommendations are all the other books, most downloaded first, cut to four; companions keep
  // catalogue order and are not cut.
  if (!sameCategory) {
    std::stable_sort(books.begin(), books.end(), [](const DictionaryRef& a, const DictionaryRef& b) {
      return a->objectForKey("downum").longLongValue() > b->objectForKey("downum").longLongValue();
    });
    if (books.size() > 4) books.resize(4);
  }
  auto info = Array::make();
  // Each book becomes a bookInfoItem, so the reply carries "downNum" in place of the catalogue's
  // "downum".
  for (const auto& other : books) info->addObject(bookInfoItem(*other));
  auto reply = queryResult(1).asDictionary();
  reply->setObject(info, "BookInfo");
  return jsonReply(reply, exchange);
}

Reply onlineMenu(const ServiceData& data, const Exchange& exchange) {
  // Menus are keyed by the bank id sent as "questionID"; a missing id looks up "", and a stored
  // value that is not an array counts as no menu.
  const std::string bankId = exchange.request.field("questionID").value_or("");
  auto menu = data.onlineMenus()->objectForKey(bankId).asArray();
  if (!menu) return jsonReply(statusResult(0, "该题库暂无在线练习"), exchange);
  auto reply = statusResult(1, "").asDictionary();
  // The stored menu array goes into the reply as it is, under "QuemMenu".
  reply->setObject(menu, "QuemMenu");
  return jsonReply(reply, exchange);
}

// Counts the books in the category or any of its descendants; every call walks the whole catalogue
// and, per book, the category tree, and the category lists call it once per entry.
long long booksInCategory(const ServiceData& data, const std::string& typeId) {
  long long count = 0;
  for (const auto& book : allBooks(data)) {
    if (bookIsInCategory(data, *book, typeId)) ++count;
  }
  return count;
}

// "type" = "typeOne": the top-level categories; "getType_three" with
// "typeid": the sub-categories of a category at any depth (each with
// "is_cun" saying whether it has children of its own).
Reply categoryList(const ServiceData& data, const Exchange& exchange) {
  const std::string type = exchange.request.field("type").value_or("");
  auto list = Array::make();
  // Top level: each dictionary in the class list, in order, with "TikuNum" counting books filed in
  // it or in any of its sub-categories.
  if (type == "typeOne") {
    for (const auto& entry : *data.classes()) {
      auto top = entry.asDictionary();
      if (!top) continue;
      const std::string typeId = top->stringForKey("typeID");
      list->addObject(Dictionary::make({{"typeID", Value(typeId)},
                                        {"typeName", top->objectForKey("typeName")},
                                        {"ShowName", top->objectForKey("ShowName")},
                                        {"TikuNum", Value(booksInCategory(data, typeId))}}));
    }
  } else if (type == "getType_three") {
    // Only the direct children of the category with "typeid", which may sit at any depth, are
    // listed; an unknown id or a category without a "children" array gives a successful empty
    // list.
    auto parent = categoryWithId(data, exchange.request.field("typeid").value_or(""));
    auto children = parent ? parent->objectForKey("children").asArray() : nullptr;
    for (const auto& child : children ? *children : *Array::make()) {
      auto sub = child.asDictionary();
      if (!sub) continue;
      const std::string typeId = sub->stringForKey("typeID");
      // "is_cun" is copied from the data as it is, not derived from whether the child holds
      // "children".
      list->addObject(Dictionary::make({{"typeName", sub->objectForKey("typeName")},
                                        {"TikuNum", Value(booksInCategory(data, typeId))},
                                        {"typeID", Value(typeId)},
                                        {"is_cun", sub->objectForKey("is_cun")}}));
    }
  } else {
    // Any other "type" is refused with status 0 but still carries an empty "data" array.
    auto refused = statusResult(0, "参数有误").asDictionary();
    refused->setObject(list, "data");
    return jsonReply(refused, exchange);
  }
  auto reply = statusResult(1, "").asDictionary();
  reply->setObject(list, "data");
  return jsonReply(reply, exchange);
}

// Categories at any depth whose name holds the keyword; no keyword finds
// none.
Reply categorySearch(const ServiceData& data, const Exchange& exchange) {
  const std::string keyword = exchange.request.field("keyword").value_or("");
  auto list = Array::make();
  for (const auto& category : allCategories(data)) {
    const std::string name = category->stringForKey("typeName");
    // An empty keyword skips every category; the match is a case-sensitive substring test on
    // "typeName", which also fills "ShowName" in the reply instead of the category's own
    // "ShowName".
    if (keyword.empty() || name.find(keyword) == std::string::npos) continue;
    const std::string typeId = category->stringForKey("typeID");
    list->addObject(Dictionary::make({{"ShowName", Value(name)},
                                      {"TikuNum", Value(booksInCategory(data, typeId))},
                                      {"typeID", Value(typeId)}}));
  }
  auto reply = statusResult(1, "").asDictionary();
  reply->setObject(list, "data");
  return jsonReply(reply, exchange);
}

// The banks a signed-in user has taken: the catalogue's ordered banks.
// The banks the user ordered: those of the user's own entry in the orders
// (whose "status" the reply takes as it is, text or number), else those
// marked "ordered" in the catalogue.
Reply userOrders(const ServiceData& data, const Exchange& exchange) {
  const std::string userId = exchange.request.field("user_id").value_or("");
  // Without "user_id" the reply is status 0 with a sign-in refusal text and no "data".
  if (userId.empty()) return jsonReply(statusResult(0, "请先登录"), exchange);
  // When the user's entry holds a "banks" array, only the books whose "id" it contains are listed
  // and the catalogue's "ordered" flags are ignored; without the entry or the array, the flags
  // decide.
  auto own = data.userOrders()->objectForKey(userId).asDictionary();
  auto ordered = own ? own->objectForKey("banks").asArray() : nullptr;
  auto info = Array::make();
  for (const auto& book : allBooks(data)) {
    const bool listed = ordered ? ordered->containsObject(book->objectForKey("id"))
                                : book->objectForKey("ordered").boolValue();
    if (!listed) continue;
    // Listed banks are renamed to the client's keys: "id" becomes "questionID" and "name" becomes
    // "questionName".
    info->addObject(Dictionary::make({{"questionID", book->objectForKey("id")},
                                      {"questionName", book->objectForKey("name")},
                                      {"questionCount", book->objectForKey("questionCount")}}));
  }
  auto reply = statusResult(1, "").asDictionary();
  // The user's own "status" replaces the 1 set just above; without an own entry the reply keeps
  // status 1.
  if (own) reply->setObject(own->objectForKey("status"), "status");
  // The list sits under "data"."info", not directly under "data".
  reply->setObject(Dictionary::make({{"info", info}}), "data");
  return jsonReply(reply, exchange);
}

}  // namespace

// The handlers hold raw pointers to data and accounts, so both must outlive routes.
void addBankServiceEndpoints(Routes& routes, const ServiceData& data, Accounts& accounts) {
  Accounts* known = &accounts;  // the server keeps the accounts alive as long as its routes
  routes.add("POST", "/app/MobileUserReg.ashx", [known](const Exchange& exchange) {
    const std::string userName = exchange.request.field("username").value_or("");
    const std::string password = exchange.request.field("password").value_or("");
    // A refusal is run_number 0 plus an "info" text, the success shape without "user".
    auto refusal = [&](const char* info) {
      auto refused = queryResult(0).asDictionary();
      refused->setObject(Value(info), "info");
      return jsonReply(refused, exchange);
    };
    if (userName.empty() || password.empty()) return refusal("用户名或密码不能为空");
    // Only Accounts::passwordDigest of the sent password is handed to the accounts; an empty
    // result from registerAccount is answered as a taken user name.
    const auto account = known->registerAccount(userName, Accounts::passwordDigest(password));
    if (!account) return refusal("用户名已存在");
    auto reply = queryResult(1).asDictionary();
    reply->setObject(accountRecord(*account), "user");
    return jsonReply(reply, exchange);
  });
  routes.add("POST", "/TkMobileService/MobileUserLogin.ashx", [known](const Exchange& exchange) {
    // The login passes the "password" field unchanged to Accounts::login as the digest, through
    // the same loginReply the administration service uses.
    return loginReply(*known, exchange);
  });
  const ServiceData* source = &data;  // the server keeps the data alive as long as its routes
  routes.add("POST", "/app/GetEbookForOrder.ashx",
             [source](const Exchange& exchange) { return orderedBooks(*source, exchange); });
  routes.add("POST", "/app/GetBooksListByTypeId.ashx",
             [source](const Exchange& exchange) { return booksOfCategory(*source, exchange); });
  routes.add("POST", "/app/UserOrderOtherBuy.ashx",
             [source](const Exchange& exchange) { return relatedBooks(*source, exchange, true); });
  routes.add("POST", "/app/ConfigEbook.ashx",
             [source](const Exchange& exchange) { return relatedBooks(*source, exchange, false); });
  routes.add("POST", "/app/GetUserOrderList.ashx",
             [source](const Exchange& exchange) { return userOrders(*source, exchange); });
  routes.add("POST", "/app/GetClassList.ashx",
             [source](const Exchange& exchange) { return onlineMenu(*source, exchange); });
  // The category list and search answer both GET and POST; every other route here takes POST only.
  for (const char* method : {"GET", "POST"}) {
    routes.add(method, "/app/GetClassType.ashx",
               [source](const Exchange& exchange) { return categoryList(*source, exchange); });
    routes.add(method, "/app/SearchByKeyword.ashx",
               [source](const Exchange& exchange) { return categorySearch(*source, exchange); });
  }
}

}  // namespace talvenor::standin
