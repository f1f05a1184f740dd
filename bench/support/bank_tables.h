// The tables of a downloaded bank's database that the question screens read,
// for the benchmarks that write a bank of their own: the statements that
// make them, and the one question type their questions have.
#pragma once

namespace talvenor::bench {

inline constexpr const char* kDownloadedBankTables =
    "CREATE TABLE tb_L_QueMenu (Name TEXT, ImageUrl TEXT, tb_dic_MenuManageID TEXT, QuePLanID TEXT, Flag TEXT,"
    " ModuleName TEXT, \"Order\" TEXT);"
    "CREATE TABLE Tb_E_ChapterClassTypeID (Name TEXT, ParentId TEXT, ClassTypeid TEXT, ChildState TEXT,"
    " Flag TEXT, Deep TEXT);"
    "CREATE TABLE tb_l_DownPaperQuePlan (PaperID TEXT, Flag TEXT, ClassTypeid TEXT);"
    "CREATE TABLE tb_E_ExamPaper (ExamPaperID TEXT, PaperName TEXT);"
    "CREATE TABLE tb_Dic_QuestionType (QuestionTypeID TEXT, Name TEXT);"
    "INSERT INTO tb_Dic_QuestionType VALUES ('1', '单项选择题');"
    "CREATE TABLE tb_E_ExamPaperNode (PaperNodeID TEXT, PaperID TEXT, PaperNodeName TEXT, ListOrder TEXT);"
    "CREATE TABLE tb_E_ExamPaperNodeQuestion (PaperID TEXT, PaperNodeID TEXT, QuestionID TEXT, ListOrder TEXT);"
    "CREATE TABLE tb_E_Question (QuestionID TEXT, QuestionCode TEXT, PID TEXT, QuestionTypeID TEXT,"
    " QuestionBaseTypeCode TEXT, QuestionScore TEXT, AnswerNum TEXT, SelectAnswer TEXT, SelectAnswerScore TEXT,"
    " StandardAnswer TEXT, QuestionAnalysis TEXT, QuestionContent TEXT, VideoPath TEXT);";

}  // namespace talvenor::bench
