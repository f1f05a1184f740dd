// Loading a set on the question screen: the online answer sheet and
// questions through the administration service, online lists from the
// per-user database, and the first load of a downloaded bank's set on an
// operation's thread.
#include <string_view>

#include "shell/AppShellHost.h"
#include "shell/ReplyValue.h"
#include "shell/TalvenorClientOverlays.h"
#include "shell/Unity.h"
#include "net/MyNSOperation.h"
#include "net/ServiceHosts.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/operation.h"
#include "platform/ui/alert_view.h"
#include "practice/QuestionSetWalk.h"
#include "practice/VC_Question.h"
#include "store/MangerCache.h"
#include "store/TalvenorClient.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

namespace {

// List and reading types of the per-user database's set reads.
constexpr int kFavouritesType = 1;
constexpr int kWrongAnswersType = 2;
// Paper modules and "Statistics" read with this type. Offline it also picks the answer card from
// the bank's database and records the set in the user database; the other types read the card from
// the user database instead.
constexpr int kAllType = 3;

// Chapters and papers: their questions come from the server online and
// from the bank's database offline.
bool isPaperModule(std::string_view name) {
  // Names must match exactly, except that any name beginning with "MenuAdd" (such as "MenuAdd2")
  // counts as a paper module.
  return name == "Chapter" || name == "Examtest" || name == "MenuLittle" || name == "Homework" ||
         name == "Practicetest" || name.starts_with("MenuAdd");
}

// The filter a module name reads with (0: none of them).
int readingTypeFor(std::string_view name) {
  // Checked in this order, so a paper module never falls through to the other types. Any name not
  // listed gives 0, which loadTheSet treats as having nothing to read.
  if (isPaperModule(name) || name == "Statistics") return kAllType;
  if (name == "Wronredo") return kWrongAnswersType;
  if (name == "FileManager") return kFavouritesType;
  return 0;
}

// A map's keys as a mutable array, in the map's order.
platform::ArrayRef keysOf(const platform::DictionaryRef& map) {
  // A null map gives an empty array rather than null, so callers can count it and index it the
  // same way.
  auto keys = platform::Array::make();
  if (map) {
    for (const auto& key : map->allKeys()) keys->addObject(platform::Value(key));
  }
  return keys;
}

}  // namespace

// Online, paper modules ask the server for their answer sheet, and the list modules read the
// per-user database at once; an unknown module name loads nothing. Offline, the read runs on an
// operation queue while an overlay covers the screen.
void VC_Question::loadTheSet() {
  if (isOnline()) {
    if (isPaperModule(str_MenuName)) {
      getAnswersCard();
    } else if (const int type = readingTypeFor(str_MenuName); type != 0) {
      getQuestionsFromDBWithType(type);
    }
    return;
  }
  // A module with type 0 leaves readDataBaseType at its earlier value.
  if (const int type = readingTypeFor(str_MenuName); type != 0) readDataBaseType = type;
  Unity::addLoadingView(view(), kSetLoadingTag, kLoadingSetText);
  // A new queue replaces any earlier one on each offline load, so the last one created stays held
  // by the screen.
  loadQueue_ = platform::OperationQueue::create();
  // The operation calls newThreadToReadDataBase on the screen off the main thread. Its completion
  // removes the overlay by tag alone (the view is null), whether or not a set was found.
  loadQueue_->addOperation(MyNSOperation::initWithTarget(
      std::static_pointer_cast<platform::ViewController>(self()),
      [](platform::Object& target) { static_cast<VC_Question&>(target).newThreadToReadDataBase(); },
      [] { Unity::removeLoadingView(nullptr, kSetLoadingTag); }));
}

// ---- Online ----

void VC_Question::post(std::shared_ptr<MyPost>& poster, const std::string& path, const platform::DictionaryRef& fields,
                       int flag) {
  // The overlay tag is the base plus the flag, so each request kind has its own overlay, and
  // releasePoster removes exactly that one.
  TalvenorClientOverlays::addLoadingView(view(), kRequestOverlayTagBase + flag);
  // The earlier poster of this kind is detached first, so a late reply to it no longer reaches the
  // screen once it has been replaced.
  if (poster) poster->setDelegate(nullptr);
  poster = MyPost::create();
  poster->setDelegate(std::static_pointer_cast<getDataWithPostDelegate>(self()));
  poster->postByValueToServerWithRequestURL(ServiceHosts::current().adminServiceBase() + path, fields, flag);
}

void VC_Question::getAnswersCard() {
  // The sheet is asked for by the set's ID and its paper type; the reply comes back through
  // getDataWithPostFromServer with kAnswerSheetFlag.
  post(getAnswers_post, "Question/answerSheet",
       platform::Dictionary::make(
           {{"id", platform::Value(str_questionID)}, {"PaperType", platform::Value(str_questionsType)}}),
       kAnswerSheetFlag);
}

void VC_Question::getOneQuestion(const std::string& questionId) {
  // A move waiting for an earlier question is overtaken by this request.
  pendingMove_.reset();
  post(getQuestion_post, "Question/questions", platform::Dictionary::make({{"id", platform::Value(questionId)}}),
       kQuestionFlag);
}

// Any flag that is neither the answer sheet nor a question maps to the feedback poster;
// releasePoster checks the range before calling this.
std::shared_ptr<MyPost>& VC_Question::posterFor(int flag) {
  if (flag == kAnswerSheetFlag) return getAnswers_post;
  if (flag == kQuestionFlag) return getQuestion_post;
  return sendFeedBack_post;
}

void VC_Question::releasePoster(int flag) {
  // Only flags from kAnswerSheetFlag to kFeedbackFlag are handled; any other flag leaves every
  // overlay and poster as they are.
  if (flag < kAnswerSheetFlag || flag > kFeedbackFlag) return;
  TalvenorClientOverlays::removeLoadingView(view(), kRequestOverlayTagBase + flag);
  auto& poster = posterFor(flag);
  if (poster) poster->setDelegate(nullptr);
  poster.reset();
}

void VC_Question::getDataWithPostFromServer(const std::optional<std::string>& text, int flag) {
  // Parsed first, so that text holding the letters "null" stays as it is;
  // JSON nulls then read as "".
  const platform::Value reply = parseReplyNullsAsEmpty(text);
  // A missing status, or any value other than 1, counts as refused and shows the load-failed
  // message.
  const bool accepted = replyInteger(replyField(reply, "status")) == 1;
  const platform::Value data = replyField(reply, "data");
  if (flag == kAnswerSheetFlag || flag == kQuestionFlag) {
    if (!accepted) {
      TalvenorClient::showTheMessage(kQuestionPageLoadFailedMessage);
    } else if (flag == kAnswerSheetFlag) {
      acceptAnswerSheet(data);
    } else if (auto question = data.asDictionary()) {
      // The position is taken from the pending move before the page is built, because
      // initQueWebView numbers the stem from curQNO.
      acceptPendingMove();
      dict_curQuestion = question->mutableCopy();
      chooseQuestion();
    }
    // A move whose question did not arrive leaves the position with the
    // page on screen.
    if (flag == kQuestionFlag) pendingMove_.reset();
  } else if (flag == kFeedbackFlag) {
    TalvenorClient::showTheMessage(accepted ? "反馈成功！" : "反馈失败");
  }
  // Released last in every branch, so the overlay stays up until the reply has been handled.
  releasePoster(flag);
}

// Every failed request, feedback included, shows the same timeout message and releases its own
// poster and overlay.
void VC_Question::getDataWithPostFromServerFailed(int flag) {
  if (flag == kQuestionFlag) pendingMove_.reset();
  releasePoster(flag);
  TalvenorClient::showTheMessage(kRequestTimedOutMessage);
}

// A sheet without a "list" dictionary shows an alert, and the screen closes when the alert is
// tapped. Otherwise the section names and questions replace the screen's set and are saved to the
// per-user database before the first question opens.
void VC_Question::acceptAnswerSheet(const platform::Value& data) {
  auto list = replyField(data, "list").asDictionary();
  if (!list) {
    showEmptySheetAlert();
    return;
  }
  auto keys = platform::Array::make();
  if (auto received = replyField(data, "keys").asArray()) {
    // Each key is read through stringValue, so sectionIds later finds sections by text even when
    // the server sent the keys as numbers.
    for (std::size_t i = 0; i < received->count(); ++i) keys->addObject(platform::Value(received->objectAtIndex(i).stringValue()));
  }
  mArr_allKeys = keys;
  dict_allQuestion = list->mutableCopy();
  saveAllquestionToDB();
  openFirstQuestion();
}

void VC_Question::saveAllquestionToDB() {
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  if (database) database->insertInfoToDataBaseOnlineWith(MangerCache::getMangerCache(), dict_allQuestion);
}

void VC_Question::showEmptySheetAlert() {
  auto alert = std::make_shared<platform::AlertView>(
      "", kNoQuestionsMessage, std::static_pointer_cast<platform::AlertViewDelegate>(self()), "确定");
  // The tag lets alertViewClickedButtonAtIndex tell this alert apart; any of its buttons then
  // closes the screen.
  alert->setTag(kEmptySheetAlertTag);
  alert->show();
}

void VC_Question::alertViewClickedButtonAtIndex(platform::AlertView& alertView, long) {
  if (alertView.tag() == kEmptySheetAlertTag) closeScreen();
}

void VC_Question::closeScreen() {
  if (auto host = AppShellHost::current()) {
    // The tab bar is shown again before the unanimated dismissal.
    if (auto tabBar = host->myCustomTabBar()) tabBar->setHidden(false);
  }
  dismissViewControllerAnimated(false);
}

void VC_Question::getQuestionsFromDBWithType(int type) {
  // The shared database is cleared before sampleDataBase, so it is opened again for the current
  // user ID.
  TalvenorDB::clearDataBase();
  auto database = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());
  auto found = database ? database->getQuestionsWith(modeBankId(), str_questionID, type) : nullptr;
  // With no database or an empty result, only a message is shown; the set already on screen stays.
  if (!found || found->empty()) {
    TalvenorClient::showTheMessage(kNoQuestionsMessage);
    return;
  }
  // Section order here is the map's key order, since these sets carry no separate key list.
  mArr_allKeys = keysOf(found);
  dict_allQuestion = found;
  openFirstQuestion();
}

void VC_Question::openFirstQuestion() {
  // firstQuestionId finds the opening question from the key order and the sections.
  const auto first = firstQuestionId(mArr_allKeys, dict_allQuestion);
  if (!first) {
    // No first question: the set counts as empty and the screen stays so.
    TalvenorClient::showTheMessage(kNoQuestionsMessage);
    return;
  }
  // The title shows the first key's text.
  lab_tittle->setText(mArr_allKeys->objectAtIndex(0).stringValue());
  if (isOnline()) {
    getOneQuestion(*first);
  } else {
    showOfflineQuestion(*first);
  }
}

void VC_Question::showOfflineQuestion(const std::string& questionId) {
  // The question is marked first, then chooseQuestion builds the page from dict_curQuestion.
  TheQuestionisCollected(questionId);
  chooseQuestion();
}

std::string VC_Question::modeBankId() const {
  auto cache = MangerCache::getMangerCache();
  if (!cache) return "";
  // Online and offline modes keep separate bank IDs; a missing cache or ID gives "".
  return (isOnline() ? cache->str_examid_online() : cache->str_examid_offline()).value_or("");
}

// ---- A downloaded bank ----

void VC_Question::newThreadToReadDataBase() { getQuestionsOfflineFromDBWithType(readDataBaseType); }

// This runs on the operation's thread. All database work and the first question's read happen
// here, and only the screen's state is touched on the main thread. The cache is switched to
// "downloaded" before either database opens.
void VC_Question::getQuestionsOfflineFromDBWithType(int type) {
  auto cache = MangerCache::getMangerCache();
  // Without a cache it returns without touching the screen, and the operation's completion still
  // removes the overlay.
  if (!cache) return;
  cache->setStr_isonline("downloaded");
  const std::string bank = cache->str_examid_offline().value_or("");
  Talvenor_VorqDB::clearDataBase();
  auto bankDatabase = Talvenor_VorqDB::sampleDataBase(bank);
  TalvenorDB::clearDataBase();
  auto userDatabase = TalvenorDB::sampleDataBase(TalvenorClient::getUserID());

  // Paper reads are recorded in the user database, except when the screen was opened from the
  // review context.
  if (type == kAllType && !str_fromWhere.starts_with("成绩统计") && userDatabase) {
    userDatabase->insertQuestionToDBWith(bank, str_questionID);
  }
  // Both start empty, so a missing card or database ends with no first question and the
  // no-questions message.
  platform::ArrayRef keys = platform::Array::make();
  platform::DictionaryRef sections = platform::Dictionary::make();
  if (type == kAllType) {
    auto card = bankDatabase ? bankDatabase->getAnswerCardWithExamid(bank, str_questionID) : nullptr;
    if (card) {
      if (auto found = card->objectForKey("allquestion").asDictionary()) sections = found;
      if (auto found = card->objectForKey("allkeys").asArray()) keys = found;
    }
  } else if (userDatabase) {
    if (auto found = userDatabase->getAnswerCardWithExamid(bank, str_questionID, type)) sections = found;
    keys = keysOf(sections);
  }
  const auto first = firstQuestionId(keys, sections);
  platform::DictionaryRef question;
  // The first question is read on this thread from the bank database, using the set ID and the
  // question's ID.
  if (first && bankDatabase) question = bankDatabase->getTestQuestionsofflineFromTestPaperod(str_questionID, *first);

  // The main thread shows only the overlay until here; the collections
  // become the screen's on the main thread, which then renders them.
  platform::DispatchQueue::main()->sync([&] {
    // The collections are assigned even when empty, so a set with no questions replaces the
    // earlier one.
    mArr_allKeys = keys;
    dict_allQuestion = sections;
    if (!first) {
      TalvenorClient::showTheMessage(kNoQuestionsMessage);
      return;
    }
    lab_tittle->setText(keys->objectAtIndex(0).stringValue());
    // A missing question becomes an empty dictionary, so chooseQuestion never sees null.
    dict_curQuestion = question ? question : platform::Dictionary::make();
    showOfflineQuestion(*first);
  });
}

}  // namespace talvenor
