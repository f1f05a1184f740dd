// The administration service ("/index.php/Admin/"): the introduction
// images and the advertisements fetched at launch, the online question
// sets (a paper's answer sheet, one question at a time, a chapter's
// sub-chapters or papers, a menu's papers), feedback on a
// question (kept only in the request log), the automatic login and the
// older sign-up ("Login/index", "Login/registration", which take the
// password's upper-case MD5), the social-platform sign-in
// ("login/login_three", by the platform's user id), and the texts of the
// about, help and terms pages ("Question/serviceTerms", types "1" to
// "3"), a bank's details
// for its detail page ("Question/getQuestion"), and the category levels
// ("Type/getType", "Type/getType_three", "Type/getType_four"), and the
// top-level categories of the older home page ("Index/typeOne").
#include <cstdio>

#include "platform/foundation/collections.h"
#include "standin/accounts.h"
#include "standin/catalogue_records.h"
#include "standin/online_questions.h"
#include "standin/routes.h"
#include "standin/service_data.h"

namespace talvenor::standin {
namespace {

// {"status": 1, "data": found}, or status 0 and an empty "data" when
// nothing has the id the request names.
Reply foundOrRefused(const platform::Value& found, const Exchange& exchange) {
  const bool known = !found.isAbsent();
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(known ? 1 : 0)},
                                               {"data", known ? found : platform::Value("")}}),
                   exchange);
}

platform::Value refusal(const char* info) {
  return platform::Dictionary::make({{"status", platform::Value(0)}, {"info", platform::Value(info)}});
}

// The older sign-up: the digest arrives as the password.
Reply registration(Accounts& accounts, const Exchange& exchange) {
  const std::string userName = exchange.request.field("username").value_or("");
  const std::string digest = exchange.request.field("password").value_or("");
  if (userName.empty() || digest.empty()) return jsonReply(refusal("用户名或密码不能为空"), exchange);
  const auto account = accounts.registerAccount(userName, digest, exchange.request.field("e_mail").value_or(""));
  if (!account) return jsonReply(refusal("用户名已存在"), exchange);
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)},
                                               {"info", platform::Value("注册成功")},
                                               {"data", accountRecord(*account)}}),
                   exchange);
}

Reply serviceTerms(const platform::DictionaryRef& texts, const Exchange& exchange) {
  const platform::Value text = texts->objectForKey(exchange.request.field("type").value_or(""));
  if (!text.asString()) return jsonReply(refusal("参数有误"), exchange);
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)},
                                               {"info", platform::Value("")},
                                               {"data", platform::Dictionary::make({{"content", text}})}}),
                   exchange);
}

// A catalogue bank as the detail page reads it: the size in megabytes as
// text, the covers by file name (under "/upload/SmallPic/" and
// "/upload/BigPic/"; the generated banks have none), the table of contents
// and the introduction as HTML, and the bank's online menu.
platform::Value bankDetails(const ServiceData& data, const std::string& id) {
  auto book = data.bookWithId(id);
  if (!book) return {};
  const bool hasCovers = id.size() == 2;  // the sample banks, ids 41 to 46
  char size[32];
  std::snprintf(size, sizeof size, "%.2f", static_cast<double>(book->objectForKey("size").longLongValue()) / 1048576);
  std::string contents = "<p>" + book->stringForKey("dir") + "</p>";
  auto menu = data.onlineMenus()->objectForKey(id).asArray();
  return platform::Dictionary::make({
      {"questionID", platform::Value(id)},
      {"questionName", platform::Value(book->stringForKey("name"))},
      {"questionCount", book->objectForKey("questionCount")},
      {"questionSize", platform::Value(std::string(size))},
      {"questionLoadCount", book->objectForKey("downum")},
      {"questionImage", platform::Value(hasCovers ? id + ".png" : std::string())},
      {"questionImagemax", platform::Value(hasCovers ? id + ".png" : std::string())},
      {"questionList", platform::Value(contents)},
      {"questionInfo", platform::Value("<p>" + book->stringForKey("abstract") + "</p>")},
      {"QuemMenu", menu ? platform::Value(menu) : platform::Value(platform::Array::make())},
  });
}

// A sub-category as the category levels read it.
platform::Value levelRecord(const platform::Dictionary& category) {
  return platform::Dictionary::make({{"typeID", category.objectForKey("typeID")},
                                     {"typeName", category.objectForKey("typeName")},
                                     {"is_cun", category.objectForKey("is_cun")}});
}

platform::ArrayRef childrenOf(const ServiceData& data, const std::string& typeId) {
  auto category = categoryWithId(data, typeId);
  auto children = category ? category->objectForKey("children").asArray() : nullptr;
  return children ? children : platform::Array::make();
}

Reply levelReply(platform::ArrayRef records, const Exchange& exchange) {
  return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)}, {"data", platform::Value(records)}}),
                   exchange);
}

// "Type/getType": the groups of a category, which are its children, each
// with its own children under "type" (empty for a group without any).
Reply categoryGroups(const ServiceData& data, const Exchange& exchange) {
  auto groups = platform::Array::make();
  const platform::ArrayRef children = childrenOf(data, exchange.request.field("id").value_or(""));
  for (const auto& entry : *children) {
    auto group = entry.asDictionary();
    if (!group) continue;
    auto subCategories = platform::Array::make();
    const platform::ArrayRef groupChildren = childrenOf(data, group->stringForKey("typeID"));
    for (const auto& child : *groupChildren) {
      if (auto sub = child.asDictionary()) subCategories->addObject(levelRecord(*sub));
    }
    groups->addObject(platform::Dictionary::make({{"typeName", group->objectForKey("typeName")},
                                                  {"typeID", group->objectForKey("typeID")},
                                                  {"type", platform::Value(subCategories)}}));
  }
  return levelReply(groups, exchange);
}

// "Type/getType_three": a category's sub-categories.
Reply subCategories(const ServiceData& data, const Exchange& exchange) {
  auto records = platform::Array::make();
  const platform::ArrayRef children = childrenOf(data, exchange.request.field("id").value_or(""));
  for (const auto& child : *children) {
    if (auto sub = child.asDictionary()) records->addObject(levelRecord(*sub));
  }
  return levelReply(records, exchange);
}

// "Type/getType_four": the banks of a category and of its descendants.
Reply categoryBanks(const ServiceData& data, const Exchange& exchange) {
  const std::string typeId = exchange.request.field("id").value_or("");
  auto records = platform::Array::make();
  for (const auto& entry : *data.books()) {
    auto book = entry.asDictionary();
    if (!book || !bookIsInCategory(data, *book, typeId)) continue;
    records->addObject(platform::Dictionary::make({{"QuestionID", book->objectForKey("id")},
                                                   {"QuestionName", book->objectForKey("name")},
                                                   {"QuestionCount", book->objectForKey("questionCount")}}));
  }
  return levelReply(records, exchange);
}

// "Index/typeOne": the top-level categories.
Reply topCategories(const ServiceData& data, const Exchange& exchange) {
  auto records = platform::Array::make();
  for (const auto& entry : *data.classes()) {
    auto top = entry.asDictionary();
    if (!top) continue;
    records->addObject(platform::Dictionary::make({{"typeID", top->objectForKey("typeID")},
                                                   {"typeName", top->objectForKey("typeName")},
                                                   {"ShowName", top->objectForKey("ShowName")}}));
  }
  return levelReply(records, exchange);
}

// The fields a feedback post carries; the user name may be empty.
constexpr const char* kFeedbackFields[] = {"questionID", "ExamUserID",      "ExamUserName",
                                           "PaperID",    "FeedbackContent", "QuestinPlanID"};

}  // namespace

void addAdminEndpoints(Routes& routes, const ServiceData& data, const OnlineQuestions& questions,
                       Accounts& accounts) {
  const platform::Value intro = data.introImages();
  const platform::Value adverts = data.advertisements();
  routes.add("GET", "/index.php/Admin/index/index",
             [intro](const Exchange& exchange) { return jsonReply(intro, exchange); });
  routes.add("GET", "/index.php/Admin/index/adv",
             [adverts](const Exchange& exchange) { return jsonReply(adverts, exchange); });
  const OnlineQuestions* sets = &questions;  // the server keeps them alive as long as its routes
  routes.add("POST", "/index.php/Admin/Question/answerSheet", [sets](const Exchange& exchange) {
    return foundOrRefused(sets->sheetOf(exchange.request.field("id").value_or("")), exchange);
  });
  routes.add("POST", "/index.php/Admin/Question/questions", [sets](const Exchange& exchange) {
    return foundOrRefused(sets->questionOf(exchange.request.field("id").value_or("")), exchange);
  });
  // A chapter's sub-chapters or papers (or, without a chapter, a menu's top
  // chapters or papers), from URL-encoded and multipart forms alike; an
  // unknown one is refused.
  routes.add("POST", "/index.php/Admin/Question/getTemp", [sets](const Exchange& exchange) {
    // Without a chapter, the menu's own content by the bank and the flag.
    const std::string classTypeId = exchange.request.field("ClassTypeid").value_or("");
    const platform::Value chapter =
        classTypeId.empty() ? sets->menuContentOf(exchange.request.field("questionID").value_or(""),
                                                  exchange.request.field("flag").value_or(""))
                            : sets->chapterOf(classTypeId);
    if (chapter.isAbsent()) return jsonReply(refusal("没有此章节"), exchange);
    return jsonReply(chapter, exchange);
  });
  // A menu's papers by the bank and the menu's type; unknown ones are
  // refused.
  routes.add("POST", "/index.php/Admin/Question/getQuestionChaptersList", [sets](const Exchange& exchange) {
    return foundOrRefused(sets->papersOfMenu(exchange.request.field("questionID").value_or(""),
                                             exchange.request.field("type").value_or("")),
                          exchange);
  });
  Accounts* known = &accounts;  // the server keeps the accounts alive as long as its routes
  routes.add("POST", "/index.php/Admin/Login/index",
             [known](const Exchange& exchange) { return loginReply(*known, exchange); });
  routes.add("POST", "/index.php/Admin/Login/registration",
             [known](const Exchange& exchange) { return registration(*known, exchange); });
  routes.add("POST", "/index.php/Admin/login/login_three",
             [known](const Exchange& exchange) { return threeLoginReply(*known, exchange); });
  const platform::DictionaryRef texts = data.serviceTerms();
  routes.add("POST", "/index.php/Admin/Question/serviceTerms",
             [texts](const Exchange& exchange) { return serviceTerms(texts, exchange); });
  const ServiceData* catalogue = &data;  // the server keeps its data alive as long as its routes
  routes.add("POST", "/index.php/Admin/Question/getQuestion", [catalogue](const Exchange& exchange) {
    const platform::Value bank = bankDetails(*catalogue, exchange.request.field("id").value_or(""));
    if (bank.isAbsent()) return jsonReply(refusal("题库不存在"), exchange);
    return jsonReply(platform::Dictionary::make({{"status", platform::Value(1)}, {"data", bank}}), exchange);
  });
  routes.add("POST", "/index.php/Admin/Type/getType",
             [catalogue](const Exchange& exchange) { return categoryGroups(*catalogue, exchange); });
  routes.add("POST", "/index.php/Admin/Type/getType_three",
             [catalogue](const Exchange& exchange) { return subCategories(*catalogue, exchange); });
  routes.add("POST", "/index.php/Admin/Type/getType_four",
             [catalogue](const Exchange& exchange) { return categoryBanks(*catalogue, exchange); });
  routes.add("POST", "/index.php/Admin/Index/typeOne",
             [catalogue](const Exchange& exchange) { return topCategories(*catalogue, exchange); });
  routes.add("POST", "/index.php/Admin/Question/feedback", [](const Exchange& exchange) {
    bool complete = true;
    for (const char* name : kFeedbackFields) complete = complete && exchange.request.field(name).has_value();
    return jsonReply(platform::Dictionary::make({{"status", platform::Value(complete ? 1 : 0)}}), exchange);
  });
}

}  // namespace talvenor::standin
