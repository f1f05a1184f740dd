// Question: the in-memory record of one question of the current test that
// the user answered, marked or collected. The question screen creates one
// when a question is first touched, keeps it in the current-bank cache's
// answer list and changes it in place; the per-user database writes the
// records back to its question tables.
//
// Every field is a string that stays absent until set; "%@" of an absent
// field is "(null)", as the database writer stores it.
//
// Flag values: str_status "1" answered, "2" neither answered nor marked,
// "3" marked, "4" answered and marked; str_isright "1" right, "2" wrong,
// "0" not judged; str_iscollect "1" collected, "0" not.
//
// Thread safety: none; a record belongs to the thread of its test.
#pragma once

#include <optional>
#include <string>

namespace talvenor {

class Question final {
 public:
  using Text = std::optional<std::string>;

  Question() = default;

  const Text& str_chapterID() const { return str_chapterID_; }
  void setStr_chapterID(Text v) { str_chapterID_ = std::move(v); }
  const Text& str_chapterType() const { return str_chapterType_; }
  void setStr_chapterType(Text v) { str_chapterType_ = std::move(v); }
  const Text& str_choooseAnswer() const { return str_choooseAnswer_; }
  void setStr_choooseAnswer(Text v) { str_choooseAnswer_ = std::move(v); }
  const Text& str_examid() const { return str_examid_; }
  void setStr_examid(Text v) { str_examid_ = std::move(v); }
  const Text& str_exampleType() const { return str_exampleType_; }
  void setStr_exampleType(Text v) { str_exampleType_ = std::move(v); }
  const Text& str_iscollect() const { return str_iscollect_; }
  void setStr_iscollect(Text v) { str_iscollect_ = std::move(v); }
  const Text& str_isparent() const { return str_isparent_; }
  void setStr_isparent(Text v) { str_isparent_ = std::move(v); }
  const Text& str_isright() const { return str_isright_; }
  void setStr_isright(Text v) { str_isright_ = std::move(v); }
  const Text& str_jiexi() const { return str_jiexi_; }
  void setStr_jiexi(Text v) { str_jiexi_ = std::move(v); }
  const Text& str_longTigan() const { return str_longTigan_; }
  void setStr_longTigan(Text v) { str_longTigan_ = std::move(v); }
  const Text& str_qid() const { return str_qid_; }
  void setStr_qid(Text v) { str_qid_ = std::move(v); }
  const Text& str_questionType() const { return str_questionType_; }
  void setStr_questionType(Text v) { str_questionType_ = std::move(v); }
  const Text& str_rightAnswer() const { return str_rightAnswer_; }
  void setStr_rightAnswer(Text v) { str_rightAnswer_ = std::move(v); }
  const Text& str_status() const { return str_status_; }
  void setStr_status(Text v) { str_status_ = std::move(v); }
  const Text& str_tigan() const { return str_tigan_; }
  void setStr_tigan(Text v) { str_tigan_ = std::move(v); }
  const Text& str_videoURL() const { return str_videoURL_; }
  void setStr_videoURL(Text v) { str_videoURL_ = std::move(v); }
  const Text& str_xuanxiang() const { return str_xuanxiang_; }
  void setStr_xuanxiang(Text v) { str_xuanxiang_ = std::move(v); }
  const Text& str_fenshu() const { return str_fenshu_; }
  void setStr_fenshu(Text v) { str_fenshu_ = std::move(v); }
  const Text& str_questionCount() const { return str_questionCount_; }
  void setStr_questionCount(Text v) { str_questionCount_ = std::move(v); }

 private:
  Text str_chapterID_;      // the question's testpaper_id
  Text str_chapterType_;    // kept; nothing sets or reads it
  Text str_choooseAnswer_;  // the answer text the user chose
  Text str_examid_;         // bank id
  Text str_exampleType_;    // kept; nothing sets or reads it
  Text str_iscollect_;
  Text str_isparent_;  // kept; nothing sets or reads it
  Text str_isright_;
  Text str_jiexi_;         // explanation text
  Text str_longTigan_;     // long stem shared by a group
  Text str_qid_;           // question id: the key of the record
  Text str_questionType_;  // type name
  Text str_rightAnswer_;   // standard answer
  Text str_status_;
  Text str_tigan_;          // stem text
  Text str_videoURL_;       // explanation video address
  Text str_xuanxiang_;      // option texts
  Text str_fenshu_;         // score of the question
  Text str_questionCount_;  // questions of the same type in the paper, as text
};

}  // namespace talvenor
