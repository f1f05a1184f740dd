// The benchmarks' catalogue-like reply of about 1 MB, the shape the
// catalogue and practice screens decode most: status, message and an array
// of bank records whose names and introductions are Chinese.
#pragma once

#include <string>

namespace talvenor::bench {

inline std::string catalogueReply() {
  const char* subjects[] = {"会计从业资格", "注册会计师", "执业药师",   "一级建造师",
                            "英语四级",     "公务员考试", "教师资格证", "计算机二级"};
  const char* kinds[] = {"历年真题", "模拟试卷", "章节练习", "考前押题"};
  std::string out = R"({"status":1,"info":"获取成功","data":[)";
  for (int i = 0; out.size() < 1024 * 1024; ++i) {
    if (i) out += ',';
    const std::string subject = subjects[i % 8];
    const std::string kind = kinds[i % 4];
    out += R"({"ExamID":)" + std::to_string(100000 + i);
    out += R"(,"ExamName":")" + subject + "（" + std::to_string(2010 + i % 5) + "年）" + kind + R"(")";
    out += R"(,"TypeName":")" + subject + R"(")";
    out += R"(,"Price":)" + std::to_string(i % 7) + "." + std::to_string(i % 10) + "0";
    out += R"(,"DownCount":)" + std::to_string(i * 37 % 100000);
    out += R"(,"IsFree":)" + std::string(i % 3 ? "false" : "true");
    out += R"(,"UpdateTime":"2014-0)" + std::to_string(1 + i % 9) + R"(-12 10:20:30")";
    out += R"(,"Intro":"本题库收录)" + subject + kind + "共" + std::to_string(50 + i % 400) +
           R"(题，含答案与解析，适合考前复习。\n支持离线练习")";
    out += R"(,"Url":"http:\/\/example.com\/bank\/)" + std::to_string(i) + R"(.zip","Size":)" +
           std::to_string(1024 * (i % 900)) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace talvenor::bench
