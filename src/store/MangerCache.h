// MangerCache: the process-wide record of where the user stands in the
// question banks: the current bank (online or downloaded), the menu, paper
// or chapter that is open, when the current test began and ended, and the
// answers given in it. Screens write it as the user moves between them; the
// bank database reader reads it to choose its file, the user-file
// operations to find the current bank's media, and the per-user database
// when it stores questions and answers. Nothing of it is kept on disk.
//
// The single instance is made by sampleMangerCacheWith (whose argument
// changes nothing) and lives until the process ends; getMangerCache never
// makes it and answers nullptr before the first sampleMangerCacheWith, so a
// caller that writes through it then has nothing to act on.
//
// Strings are absent until set. Lists are held by shared reference: a
// setter keeps the list it is given, so a change made through one holder
// is seen by all.
//
// Thread safety: making the instance is locked, so two first calls make one
// instance. The accessors are safe to call from any thread (the bank reader
// reads the cache from a background operation while screens write it); the
// lists they hand out need external synchronization when mutated.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/collections.h"
#include "store/Question.h"

namespace talvenor {

// The answer list of a test: one record per question touched.
using QuestionList = std::vector<std::shared_ptr<Question>>;
using QuestionListRef = std::shared_ptr<QuestionList>;

class MangerCache final {
 public:
  using Text = std::optional<std::string>;

  // The single instance, made on the first call. The user id is handed to
  // initTheCurExamWith when the instance is made, which does nothing.
  static std::shared_ptr<MangerCache> sampleMangerCacheWith(const Text& userId);
  // The instance, or nullptr while none has been made.
  static std::shared_ptr<MangerCache> getMangerCache();
  // Forgets the instance; the next sampleMangerCacheWith makes a fresh one.
  static void clearMangerCache();

  MangerCache() = default;
  MangerCache(const MangerCache&) = delete;
  MangerCache& operator=(const MangerCache&) = delete;

  // Kept for callers; binds nothing.
  void initTheCurExamWith(const Text& userId);

  bool isBIg() const { return get(isBIg_); }
  void setIsBIg(bool v) { set(isBIg_, v); }
  Text str_examid() const { return get(str_examid_); }
  void setStr_examid(Text v) { set(str_examid_, std::move(v)); }
  Text str_examid_offline() const { return get(str_examid_offline_); }
  void setStr_examid_offline(Text v) { set(str_examid_offline_, std::move(v)); }
  Text str_menuName() const { return get(str_menuName_); }
  void setStr_menuName(Text v) { set(str_menuName_, std::move(v)); }
  Text str_testPaperID() const { return get(str_testPaperID_); }
  void setStr_testPaperID(Text v) { set(str_testPaperID_, std::move(v)); }
  Text str_testPaperName() const { return get(str_testPaperName_); }
  void setStr_testPaperName(Text v) { set(str_testPaperName_, std::move(v)); }
  Text str_startTime() const { return get(str_startTime_); }
  void setStr_startTime(Text v) { set(str_startTime_, std::move(v)); }
  Text str_endTime() const { return get(str_endTime_); }
  void setStr_endTime(Text v) { set(str_endTime_, std::move(v)); }
  platform::ArrayRef mArr_showMenu() const { return get(mArr_showMenu_); }
  void setMArr_showMenu(platform::ArrayRef v) { set(mArr_showMenu_, std::move(v)); }
  QuestionListRef mArr_answers() const { return get(mArr_answers_); }
  void setMArr_answers(QuestionListRef v) { set(mArr_answers_, std::move(v)); }
  Text str_QuestionBankName() const { return get(str_QuestionBankName_); }
  void setStr_QuestionBankName(Text v) { set(str_QuestionBankName_, std::move(v)); }
  platform::ArrayRef mArr_showMenus() const { return get(mArr_showMenus_); }
  void setMArr_showMenus(platform::ArrayRef v) { set(mArr_showMenus_, std::move(v)); }
  platform::ArrayRef mArr_Info() const { return get(mArr_Info_); }
  void setMArr_Info(platform::ArrayRef v) { set(mArr_Info_, std::move(v)); }
  Text str_isonline() const { return get(str_isonline_); }
  void setStr_isonline(Text v) { set(str_isonline_, std::move(v)); }
  Text str_count() const { return get(str_count_); }
  void setStr_count(Text v) { set(str_count_, std::move(v)); }
  Text str_size() const { return get(str_size_); }
  void setStr_size(Text v) { set(str_size_, std::move(v)); }
  Text down_Url() const { return get(down_Url_); }
  void setDown_Url(Text v) { set(down_Url_, std::move(v)); }
  Text str_tempDownPath() const { return get(str_tempDownPath_); }
  void setStr_tempDownPath(Text v) { set(str_tempDownPath_, std::move(v)); }
  Text str_tempName() const { return get(str_tempName_); }
  void setStr_tempName(Text v) { set(str_tempName_, std::move(v)); }
  int status() const { return get(status_); }
  void setStatus(int v) { set(status_, v); }
  float percentage() const { return get(percentage_); }
  void setPercentage(float v) { set(percentage_, v); }
  Text str_examid_online() const { return get(str_examid_online_); }
  void setStr_examid_online(Text v) { set(str_examid_online_, std::move(v)); }
  Text str_localName() const { return get(str_localName_); }
  void setStr_localName(Text v) { set(str_localName_, std::move(v)); }
  Text str_downPath() const { return get(str_downPath_); }
  void setStr_downPath(Text v) { set(str_downPath_, std::move(v)); }

 private:
  template <typename T>
  T get(const T& field) const {
    std::lock_guard guard(fieldsLock_);
    return field;
  }
  template <typename T>
  void set(T& field, T value) {
    {
      std::lock_guard guard(fieldsLock_);
      std::swap(field, value);
    }
    // `value` now holds the old contents, released outside the lock.
  }

  mutable std::mutex fieldsLock_;
  bool isBIg_ = false;       // the bank picture was tapped; nothing reads it
  Text str_examid_;          // current bank as the rest of the system uses it
  Text str_examid_offline_;  // current downloaded bank
  Text str_menuName_;        // title of the menu the paper was opened from
  Text str_testPaperID_;     // open paper or chapter
  Text str_testPaperName_;
  Text str_startTime_;  // seconds since 1970, as text
  Text str_endTime_;
  platform::ArrayRef mArr_showMenu_;  // module menu entries shown for the bank
  QuestionListRef mArr_answers_;      // records of the current test
  Text str_QuestionBankName_;
  platform::ArrayRef mArr_showMenus_;  // the online bank's menu entries as received
  platform::ArrayRef mArr_Info_;       // banks handed to the user's-banks tab
  Text str_isonline_;                  // "downloaded": the next bank opening uses str_examid_offline
  Text str_count_;
  Text str_size_;
  Text down_Url_;  // the part the downloader is about to fetch
  Text str_tempDownPath_;
  Text str_tempName_;
  int status_ = 0;  // status of the bank opened from the banks tab
  float percentage_ = 0;
  Text str_examid_online_;  // current online bank
  Text str_localName_;
  Text str_downPath_;
};

}  // namespace talvenor
