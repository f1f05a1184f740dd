/*
 * Runs the runner's scripts one line at a time. Each line is echoed, then dispatched to an added
 * command, a driver command or a built-in command, and the application is let run until the step
 * settles before the key window is printed. Settling depends on the clock. With real time, the
 * main loop turns until nothing is queued, in flight or due within the horizon. With virtual time,
 * the loop is given the horizon's worth of virtual time in slices. Both ways stop at a
 * RunnerStepDeadline that looks at the count of held answers, which setHeldAnswerCount installs
 * and the destructor clears. launch and relaunch rebuild the stores and the delegate, and failed
 * steps are counted so that play can report them.
 */
#include "app/RunnerSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <sstream>

#include "Tools/share/StrictNumber.h"
#include "app/AppDelegate.h"
#include "app/RunnerBankDownload.h"
#include "app/RunnerDriverCommands.h"
#include "app/RunnerOpenScreen.h"
#include "app/RunnerPhotos.h"
#include "app/RunnerSdkScreens.h"
#include "app/RunnerStepDeadline.h"
#include "app/RunnerUsage.h"
#include "app/RunnerWords.h"
#include "shell/STProgressView.h"
#include "shell/Unity.h"
#include "net/SignleDownLoad.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "platform/ui/driver.h"
#include "platform/ui/screen_dump.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "store/MangerCache.h"
#include "store/TalvenorDB.h"
#include "store/Talvenor_VorqDB.h"

namespace talvenor {

namespace {

// A step has settled once the application is idle: nothing queued on the
// main loop, no work in flight on other threads (requests, operations,
// dispatch blocks) and no timer due within the horizon, which is longer
// than an animation or a scroll view's deceleration, so those run out
// first. Timers further off (advertisements, polls) do not hold a step.
constexpr double kSettleHorizonSeconds = 0.8;
// The longest a single real-time turn of the main loop waits while runUntilIdle or runRealSeconds
// polls.
constexpr double kTurnSeconds = 0.005;
// How long wait-for waits for its text, in real time.
constexpr double kWaitForCapSeconds = 60.0;
// Under a virtual clock a step's horizon is served in slices this long, so
// that messages shown within it are seen.
constexpr double kVirtualSliceSeconds = 0.05;
// How often, in real time, a step waiting on work looks at its deadline.
constexpr double kDeadlineCheckSeconds = 0.05;
// The most seconds `wait` and `advance` take: a year, past any timer the
// application sets.
constexpr double kLongestWaitSeconds = 366.0 * 24 * 3600;

// The number of answers the program's stand-in holds back; none without one.
std::function<size_t()>& heldAnswerCount() {
  // Static, so that stepDeadline, a free function, can reach the count the session installed; an
  // empty function means no count.
  static std::function<size_t()> count;
  return count;
}

// A step's deadline, looking at the answers the program's stand-in holds.
RunnerStepDeadline stepDeadline() {
  RunnerStepDeadline::Probes probes;  // the others keep the running program's meaning
  // The count is looked up on each probe rather than when the deadline is made, so a count
  // installed later is still seen; without one it is 0.
  probes.heldAnswers = [] {
    const auto& held = heldAnswerCount();
    return held ? held() : size_t{0};
  };
  return RunnerStepDeadline(std::move(probes));
}

// Idle needs both: no background work anywhere, and a main loop with nothing due within
// kSettleHorizonSeconds.
bool applicationIsIdle() {
  return !platform::BackgroundWork::any() &&
         platform::RunLoop::main()->isQuiet(platform::kDefaultRunLoopMode, kSettleHorizonSeconds);
}

// Turns the loop for a fixed span of wall-clock time whether or not the application is idle;
// `wait` uses it only while the clock is real.
void runRealSeconds(double seconds) {
  using SteadyClock = std::chrono::steady_clock;
  const auto end =
      SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
  auto loop = platform::RunLoop::main();
  while (SteadyClock::now() < end) loop->runOnce(platform::kDefaultRunLoopMode, kTurnSeconds);
}

// Lets the main loop move virtual time on by `seconds`, in slices, so that
// eachTurn sees what shows within them; the loop holds time back while
// network work is in flight. With a deadline the run also ends once it has
// passed, time held where it stands: a transfer the server holds (a
// stalled answer) would otherwise hold it for ever.
void runVirtualSeconds(double seconds, const std::function<void()>& eachTurn = {},
                       RunnerStepDeadline* deadline = nullptr) {
  auto loop = platform::RunLoop::main();
  // The end is fixed once, in the clock's time.
  const double until = platform::Clock::now() + seconds;
  // Each runMode call may take this much real time: 50 ms with a deadline, so passed() is checked
  // often, and no limit without one.
  const double realSlice = deadline ? kDeadlineCheckSeconds : std::numeric_limits<double>::infinity();
  while (platform::Clock::now() < until && !(deadline && deadline->passed())) {
    // Slices are at most kVirtualSliceSeconds long, the last one cut at until; for example, 0.8 s
    // gives 16 slices of 0.05 s when each one finishes.
    const double sliceEnd = std::min(until, platform::Clock::now() + kVirtualSliceSeconds);
    const auto limit = platform::Date::dateWithTimeIntervalSince1970(sliceEnd);
    if (loop->runMode(platform::kDefaultRunLoopMode, limit, false, realSlice) == platform::RunLoopResult::Finished) {
      // The clock moves to the slice end only when runMode reports Finished. Otherwise it stays
      // put, and the next pass works out a fresh slice from where it stands, until the deadline
      // passes.
      platform::Clock::advanceTo(sliceEnd);
    }
    if (eachTurn) eachTurn();
  }
}

void runUntilIdle(const std::function<void()>& eachTurn) {
  // A fresh deadline for each settle.
  RunnerStepDeadline deadline = stepDeadline();
  auto loop = platform::RunLoop::main();
  // One pass first, so work the step has just queued is seen as pending.
  loop->runOnce(platform::kDefaultRunLoopMode, 0);
  if (eachTurn) eachTurn();
  // Ends at idle or at the deadline, whichever comes first; eachTurn runs after every turn, the
  // first one included.
  while (!applicationIsIdle() && !deadline.passed()) {
    loop->runOnce(platform::kDefaultRunLoopMode, kTurnSeconds);
    if (eachTurn) eachTurn();
  }
}

// The text of the application's transient message on the key window, if
// one shows.
std::string transientMessage() {
  auto window = platform::Application::sharedApplication()->keyWindow();
  // Only a view with kMessageIndicatorTag on the key window that is an STProgressView counts. A
  // missing window, view, label or text gives the empty string, which execute takes as no message.
  auto message = window ? std::dynamic_pointer_cast<STProgressView>(window->viewWithTag(kMessageIndicatorTag)) : nullptr;
  if (!message || !message->myLabel()) return "";
  return message->myLabel()->text().value_or("");
}

// The command as the transcript shows it: text typed into a secure field
// (a password) is masked there too, as the field itself shows it.
std::string echoed(const std::string& command, const std::string& argument, const std::string& text) {
  // Only `type` steps can be masked.
  if (command != "type") return text;
  const std::optional<int> tag = RunnerDriverCommands::typedTag(argument);
  auto field = tag ? std::dynamic_pointer_cast<platform::TextField>(platform::Driver().findByTag(*tag)) : nullptr;
  // Text typed into a non-secure field, or a tag that finds no text field, is echoed as written.
  if (!field || !field->isSecureTextEntry()) return text;
  // The echo is rebuilt from the tag and the masked rest of the argument. For "type 202
  // river-stone-42" typed into a secure field, the transcript shows "type 202" followed by the
  // masked form, not the text.
  return "type " + std::to_string(*tag) + " " + platform::maskedText(firstWordAndRest(argument).second);
}

// "HH:MM" or "HH:MM:SS": switches the clock to virtual time (when it is
// not already) and moves it on to the next moment the local clock reads
// that time, later today or else tomorrow, so time never runs backwards.
RunnerOutcome setClock(const std::string& text) {
  std::vector<std::string> parts;
  // Splits on every colon and keeps empty pieces: "12:30" gives {"12","30"}, "12:" gives
  // {"12",""}, and "1:2:3:4" gives four parts, refused below.
  for (std::size_t from = 0;;) {
    const auto colon = text.find(':', from);
    parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  // The empty text is caught here even though the split has already produced one empty part for
  // it.
  if (text.empty()) return RunnerOutcome::wrongArgument("no time given", runner_usage::kClock);
  if (parts.size() < 2 || parts.size() > 3) {
    return RunnerOutcome::wrongArgument("\"" + text + "\" is not a time", runner_usage::kClock);
  }
  static constexpr struct {
    const char* name;
    long long most;
  } kFields[] = {{"hour", 23}, {"minute", 59}, {"second", 59}};
  // Seconds stay 0 for HH:MM; "12:30" gives 12, 30, 0.
  int values[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto read = readWholeNumber(parts[i], kFields[i].name, 0, kFields[i].most);
    if (!read.value) return RunnerOutcome::wrongArgument(read.refusal, runner_usage::kClock);
    values[i] = static_cast<int>(*read.value);
  }
  // Virtual time is switched on before Date::now is read, so the next moment is worked out from
  // the clock that will be advanced.
  if (!platform::Clock::isVirtual()) platform::Clock::setVirtual(true);
  auto next = platform::Calendar::currentCalendar().nextDateWithTime(platform::Date::now(), values[0], values[1],
                                                                     values[2]);
  // The calendar may find no such moment, and then the clock is left as it is, though it stays
  // virtual.
  if (!next) return RunnerOutcome::failed("the local clock never reads " + text + " from now on");
  platform::Clock::advanceTo(next->timeIntervalSince1970());
  // Waiting run loops are woken so they see the jump in time.
  platform::RunLoop::wakeUpAll();
  return RunnerOutcome::done();
}

// The seconds of `wait` and `advance`.
StrictReading<double> secondsOf(const std::string& argument) {
  // Accepts any number from 0 up to a year of seconds.
  return readNumber(argument, "seconds", 0, kLongestWaitSeconds);
}

}  // namespace

const std::vector<std::string>& RunnerSession::builtInTour() {
  // Built once, on the first call. execute skips the lines starting with #, and the closing quit
  // ends play. Each step acts on the screen the steps before it left, so their order matters.
  static const std::vector<std::string> tour = {
      "# The clock set to half past twelve, within the first free window of the day",
      "clock 12:30",
      "# The introduction pages of a first start",
      "drag -200 0 -600 0",
      "drag -200 0 -600 0",
      "# Pulling past the last page opens the tabs, and over them the first",
      "# start's category chooser: a search and one of its results followed,",
      "# a sub-category followed, then removed again (its minus button)",
      "drag -200 0 -600 0",
      "tap 搜索",
      "type 355 计算机",
      "tap 搜索",
      "tap 计算机类（70）",
      "tap 关闭",
      "tap 会计类考试（5）",
      "tap 注册会计师（0）",
      "tap 返回",
      "tap-tag 1",
      "tap 选择完毕，立即进入",
      "# The home tab's recommended list: a swipe right wraps round to the search",
      "# page: a keyword typed, a tap on the page searches, a pull-up brings the",
      "# second page, and a result opens the bank's detail page once the service",
      "# has found the bank",
      "drag 200 0 600 0",
      "type 46 等级考试",
      "tap-tag 4601",
      "drag 0 -4000",
      "tap 计算机练习题库1010",
      "tap 返回",
      "# A swipe left from the search page comes back to the recommended list",
      "drag -200 0 -600 0",
      "# The all-categories page: the followed category over the grid; [修改]",
      "# lays the chooser over it again and one more category is followed",
      "tap 最热",
      "drag -200 0 -600 0",
      "tap [修改]",
      "tap 外语类考试（1）",
      "tap 大学英语六级（0）",
      "tap 返回",
      "tap 选择完毕，立即进入",
      "# A category's groups, one collapsed and expanded again; a deeper level,",
      "# its bank list and a bank's detail page, then back to the home tab",
      "tap 外语类考试（1）",
      "tap 大学英语四级",
      "tap 大学英语四级",
      "tap 四级词汇",
      "tap 四级核心词汇",
      "tap [3Zor]大学英语四级词汇[免费下载]",
      "tap 返回",
      "tap 返回",
      "tap 返回",
      "tap 返回",
      "# The search screen, which no control opens: a search there, then a swipe",
      "# right back to the home tab's all-categories page",
      "open search",
      "type 46 题库105",
      "tap-tag 45",
      "swipe right",
      "# The popular list pulled up past its end for the second page, then pulled",
      "# down from the top to refresh",
      "tap 最热",
      "drag 0 -4000",
      "drag 0 4000",
      "# A bank opened from the recommended list into its detail page: the",
      "# introduction (its tabs wait a second), the related banks, then, back at",
      "# the top, added to the user's banks, which the tabs then show; the home",
      "# tab's page is left again for the popular list",
      "tap 推荐",
      "drag 0 -300",
      "tap [3Zor]初级会计实务[免费下载]",
      "tap 简介",
      "wait 1.1",
      "tap 推荐",
      "drag 0 4000",
      "tap 添加题库",
      "alert 确定",
      "# The user's banks tab shows the new row, downloaded from the row: the list,",
      "# then the parts one after another; with the fourth part held by the",
      "# server, the row shows how far it has come; let go, the download goes on",
      "# to its end, the row ending at \"共26题\"",
      "standin stall /41/images/menu/moni.png._.zip",
      "tap [3Zor]初级会计实务[免费下载]",
      "standin release",
      "wait-for 共26题",
      "alert 确定",
      "# Pulled down, the tab merges the user's order list",
      "drag 0 300",
      "tap 全部题库",
      "tap 返回",
      "tap 最热",
      "tap 我的题库",
      "tap 我的账户",
      "# The settings tab: the temporary account, and the store's newer version behind the dot",
      "tap 检查更新",
      "alert 取消",
      "# Clearing the cache",
      "tap 清空缓存",
      "tap 确定",
      "# A pushed reply, read through the feedback entry",
      "notify {\"aps\":{\"PushType\":1,\"Id\":7}}",
      "tap 意见反馈",
      "tap 我知道了",
      "# The feedback form: a screenshot taken just before, attached from the",
      "# strip, sent with a text and a contact; then back to the settings tab",
      "# (the title bar's back button, 1001, once the message over the form has gone)",
      "photo add 5",
      "tap 意见反馈",
      "tap-tag 2000",
      "type 4001 第3题的答案有误",
      "type 4002 reader@talvenor.cn",
      "tap 提交",
      "screen",
      "tap-tag 1001",
      "tap 全部题库",
      "# The recommended list: its header counts down the 12:00 window; tomorrow's",
      "# free banks from the header's action, then back (a swipe to the right)",
      "tap 推荐",
      "drag 0 300",
      "tap 明日限免",
      "swipe right",
      "# The banner's topic: its page, then its banks; one checked with the",
      "# service and its detail page opened, then back to the list",
      "tap-tag 567",
      "tap 初级会计实务",
      "tap 返回",
      "swipe right",
      "# A bank downloaded, and a paper of it opened offline: the row downloaded",
      "# above opened into its bank menu, and the menu's mock paper",
      "tap 我的题库",
      "tap [3Zor]初级会计实务[免费下载]",
      "tap 初级会计实务 模拟试卷（一）",
      "# An option chosen, then the answer card opened and closed again by its",
      "# button on the bar",
      "tap C.应收账款",
      "tap 答题卡",
      "tap 答题卡",
      "# The card again, and a question on it (the front-most \"3\": the last",
      "# section's third question)",
      "tap 答题卡",
      "tap 3",
      "# Back one question and on again (the first tap puts the guide picture away)",
      "tap 上一题",
      "tap 上一题",
      "tap 下一题",
      "# The display settings from the question screen, left without storing",
      "tap 设置",
      "tap 取消",
      "# Handed in by the bar's hand-in button: results review from the first question",
      "tap 交卷",
      "tap 确定",
      "tap 下一题",
      "# Leaving the review asks first",
      "tap 返回",
      "tap 确定",
      "# The practice road from the bank menu, offline: a chapter, its section, a paper",
      "tap 第一章 会计概述",
      "tap 第一节 会计的概念与目标",
      "tap 会计的概念与目标 章节练习",
      "# A wrong answer, marked and added to the favourites (each tap shows its",
      "# short hint), the answer card and its second question, then the exercise",
      "# ended and kept",
      "tap B.实物",
      "tap 标记",
      "tap 收藏",
      "tap 答题卡",
      "tap 2",
      "tap 结束练习",
      "tap 确定",
      "tap 返回",
      "tap 返回",
      "# The more menu's entries: the results (the paper's result page and its",
      "# type report), the wrong questions (the chapter's, opened and left), the",
      "# favourites",
      "tap-tag 66",
      "tap 成绩统计",
      "tap [模拟试卷] 初级会计实务 模拟试卷（一）",
      "tap 查看报告",
      "tap 关闭",
      "tap 返回",
      "tap 返回",
      "tap-tag 66",
      "tap 错题重做",
      "tap [章节练习]会计的概念与目标 章节练习（1）",
      "tap 返回",
      "tap 确定",
      "tap 返回",
      "tap-tag 66",
      "tap 我的收藏",
      "tap 返回",
      "tap 返回",
      "# The road online: the bank's detail page from the recommended list, its",
      "# online practice into the bank menu; a chapter and its section fetched from",
      "# the service, a paper opened and left, then the bank's online results",
      "tap 全部题库",
      "tap 推荐",
      "drag 0 -300",
      "tap [3Zor]初级会计实务[免费下载]",
      "tap 在线练习",
      "tap 第一章 会计概述",
      "tap 第一节 会计的概念与目标",
      "tap 会计的概念与目标 章节练习",
      "tap 返回",
      "tap 确定",
      "tap 返回",
      "tap 返回",
      "tap-tag 66",
      "tap 成绩统计",
      "tap 返回",
      "tap 返回",
      "tap 返回",
      "# A newer version of the bank published: the next launch's scan marks it,",
      "# the user's banks tab shows its update badge, and its download fetches only",
      "# the changed parts, ending again at \"共26题\"",
      "standin publish 41",
      "relaunch",
      "tap 我的题库",
      "tap [3Zor]初级会计实务[免费下载]",
      "wait-for 共26题",
      "alert 确定",
      "tap [3Zor]初级会计实务[免费下载]",
      "tap 返回",
      "# Signing up with an e-mail address from the settings tab's login screen,",
      "# then signing in with it by password: the settings tab names the account",
      "tap 我的账户",
      "tap 登录/切换账号",
      "tap 注册",
      "type 301 reader@talvenor.cn",
      "type 302 river-stone-42",
      "type 303 river-stone-42",
      "tap 同意协议并注册",
      "type 201 reader@talvenor.cn",
      "type 202 river-stone-42",
      "tap 登录",
      "tap 我的账户",
      "# Signed in, the user's banks follow the new user's order list: the bank,",
      "# not yet downloaded for this user, downloaded from its row and opened; the",
      "# feedback panel on a question of its chapter, in front of the question",
      "# screen; closed, it keeps the text",
      "tap 我的题库",
      "tap [3Zor]初级会计实务[免费下载]",
      "wait-for 共26题",
      "alert 确定",
      "tap [3Zor]初级会计实务[免费下载]",
      "tap 第一章 会计概述",
      "tap 第一节 会计的概念与目标",
      "tap 会计的概念与目标 章节练习",
      "tap 反馈",
      "type 4101 第1题的选项有重复",
      "tap 关闭",
      "tap 返回",
      "tap 确定",
      "tap 返回",
      "tap 返回",
      "# The exam paper, an option chosen, handed in by its hand-in button (found",
      "# by its caption): results review, left",
      "tap 初级会计实务 模拟试卷（一）",
      "tap C.应收账款",
      "tap 交卷",
      "tap 确定",
      "tap 返回",
      "tap 确定",
      "# Back on the user's banks tab: every bank chosen in the edit screen and",
      "# deleted, then the tab shows its empty view",
      "tap 返回",
      "tap 编辑",
      "tap 全选",
      "tap 删除",
      "tap 确定",
      "# The settings tab's log-out entry opens the login screen; the account stays",
      "# in use until a new sign-in (left here by its back button), then the same",
      "# account signs in again with the remembered name and password",
      "tap 我的账户",
      "tap 切换账号",
      "tap 返回",
      "tap 切换账号",
      "tap 登录",
      "tap 我的账户",
      "tap 我的题库",
      "# Social-platform sign-ins from the full sign-in screen, each ending on the",
      "# settings tab showing the new account: Tarra Chirp through its web page,",
      "# Tribu through its web page (its application removed), then through the",
      "# simulated Tribu application, which signs in to the same account again;",
      "# Pim through its web page (the Pim and ZAver applications removed), then",
      "# through the simulated Pim application, which approves",
      "tap 我的账户",
      "open three-login",
      "tap Tarra Chirp账号登录",
      "tap Approve",
      "alert 确定",
      "tap 返回",
      "peer remove tribu",
      "open three-login",
      "tap Tribu账号登录",
      "tap Approve",
      "alert 确定",
      "tap 返回",
      "peer install tribu",
      "open three-login",
      "tap Tribu账号登录",
      "peer answer tribu approve",
      "screen",
      "alert 确定",
      "tap 返回",
      "peer remove pim",
      "peer remove zaver",
      "open three-login",
      "tap Pim账号登录",
      "alert 确定",
      "tap 返回",
      "peer install pim",
      "peer install zaver",
      "open three-login",
      "tap Pim账号登录",
      "peer answer pim approve",
      "alert 确定",
      "tap 返回",
      "quit",
  };
  return tour;
}

std::string RunnerSession::commandHelp(const std::vector<std::string>& addedUsages) {
  std::string help = "commands:\n";
  // Each usage may span several lines, and every line is indented two spaces. A usage ending in a
  // newline adds no empty line, because from moves past the end; an empty usage adds nothing at
  // all.
  auto addLines = [&help](std::string_view usage) {
    for (std::size_t from = 0; from < usage.size();) {
      const std::size_t end = std::min(usage.find('\n', from), usage.size());
      help += "  " + std::string(usage.substr(from, end - from)) + "\n";
      from = end + 1;
    }
  };
  // Built-in forms first, then the added usages in the order commands_ iterates.
  for (std::string_view form : runner_usage::kForms) addLines(form);
  for (const std::string& usage : addedUsages) addLines(usage);
  return help;
}

std::string RunnerSession::help() const {
  std::vector<std::string> usages;
  for (const auto& [name, added] : commands_) usages.push_back(added.usage);
  return commandHelp(usages);
}

RunnerSession::RunnerSession(std::ostream& out) : out_(out) {}

// Cleared, so a deadline made after the session is gone sees no count.
RunnerSession::~RunnerSession() { heldAnswerCount() = nullptr; }

void RunnerSession::setHeldAnswerCount(std::function<size_t()> count) { heldAnswerCount() = std::move(count); }

void RunnerSession::settle() { settle({}); }

void RunnerSession::settle(const std::function<void()>& eachTurn) {
  // Under virtual time, settling always gives the horizon's worth of virtual time, however early
  // the application goes quiet, unless the deadline passes first.
  if (platform::Clock::isVirtual()) {
    RunnerStepDeadline deadline = stepDeadline();
    runVirtualSeconds(kSettleHorizonSeconds, eachTurn, &deadline);
    return;
  }
  runUntilIdle(eachTurn);
}

void RunnerSession::launch() {
  start();
  out_ << "> launch\n";
  printScreen();
}

void RunnerSession::start() {
  // A launch starts the way a fresh process does: no per-user or bank store
  // and no current-bank state left from an earlier session.
  TalvenorDB::clearDataBase();
  Talvenor_VorqDB::clearDataBase();
  MangerCache::clearMangerCache();
  // Held here for the session's life; relaunch drops it.
  delegate_ = std::make_shared<AppDelegate>();
  auto application = platform::Application::sharedApplication();
  application->setDelegate(delegate_);
  application->launch();
  // Settled after launch, so the first dump shows the screen the launch's work ends on.
  settle();
}

void RunnerSession::relaunch() {
  // The terminate's own work runs out in the settle before anything is torn down.
  platform::Application::sharedApplication()->terminate();
  settle();
  // A download in flight ends with the process; what it received stays in
  // its partial file.
  auto downloader = SignleDownLoad::sampleSignleDownLoad();
  // The shared downloader is stopped and cleared, so no transfer crosses into the new launch.
  downloader->requestStop();
  downloader->clear();
  // The SDK helpers go with the old launch, and the next `sdk` step makes new ones.
  sdkScreens_.reset();
  delegate_.reset();
  // The device stays the same: its push token comes back at registration.
  const platform::Data pushToken = platform::Application::sharedApplication()->remoteNotificationToken();
  platform::Application::reset();
  platform::Application::sharedApplication()->setRemoteNotificationToken(pushToken);
  platform::UserDefaults::resetStandardUserDefaults();
  // start clears the stores again, as a first launch does.
  start();
}

RunnerOutcome RunnerSession::waitFor(const std::string& text) {
  // The cap is real time even under a virtual clock. The dump is checked before the first settle,
  // so text already showing returns at once.
  if (text.empty()) return RunnerOutcome::wrongArgument("no text given", runner_usage::kWaitFor);
  using SteadyClock = std::chrono::steady_clock;
  const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(kWaitForCapSeconds));
  while (platform::ScreenDump::dumpKeyWindow().find(text) == std::string::npos) {
    if (SteadyClock::now() >= deadline) {
      return RunnerOutcome::failed("the screen did not show \"" + text + "\" within " +
                                   std::to_string(static_cast<int>(kWaitForCapSeconds)) + " s");
    }
    // Each settle lets the application move on, under either clock, before the next look.
    settle();
  }
  return RunnerOutcome::done();
}

void RunnerSession::addCommand(const std::string& name, std::string usage, Command command, StepShows shows) {
  // A second command with the same name replaces the first. Added commands are looked up before
  // the built-in and driver commands, so they shadow them, but quit and exit are handled before
  // any lookup.
  commands_[name] = AddedCommand{std::move(usage), std::move(command), shows};
}

void RunnerSession::printScreen() {
  out_ << platform::ScreenDump::dumpKeyWindow() << "\n";
}

bool RunnerSession::execute(const std::string& line) {
  const std::string text = withoutBlanksAround(line);
  // Blank and comment lines print nothing and do not settle.
  if (text.empty() || text[0] == '#') return true;
  const auto [command, argument] = firstWordAndRest(text);
  // The echo comes before the command runs, so its output follows the echoed line.
  out_ << "> " << echoed(command, argument, text) << "\n";
  if (command == "quit" || command == "exit") return false;
  const auto added = commands_.find(command);
  const RunnerOutcome outcome = added != commands_.end() ? runAdded(added->second, argument) : run(command, argument);
  // A failure is counted and reported, but the step still settles and, unless kNothing, prints the
  // screen.
  if (!outcome.ok()) {
    ++failedSteps_;
    out_ << "! could not: " << text << ": " << outcome.reason() << "\n";
  }
  // A kNothing command settles without watching for messages and prints no screen.
  if (added != commands_.end() && added->second.shows == StepShows::kNothing) {
    settle();
    return true;
  }
  // Transient messages go within the step; each is printed as it shows.
  std::string lastMessage = transientMessage();
  settle([&] {
    const std::string message = transientMessage();
    if (!message.empty() && message != lastMessage) out_ << "  message: " << message << "\n";
    lastMessage = message;
  });
  printScreen();
  return true;
}

RunnerOutcome RunnerSession::runAdded(const AddedCommand& added, const std::string& argument) {
  std::string why;
  const bool ok = added.command(argument, out_, &why);
  // A command that fails without saying why gets a generic reason.
  return RunnerOutcome::of(ok, why.empty() ? "it did not succeed" : why);
}

RunnerOutcome RunnerSession::run(const std::string& command, const std::string& argument) {
  // These do nothing themselves; the dump that execute prints after the settle is the screen.
  if (command == "screen" || command == "dump") return RunnerOutcome::done();
  if (command == "help") {
    out_ << help();
    return RunnerOutcome::done();
  }
  // Driver commands are tried next; the optional holds an outcome only for commands they take.
  if (auto outcome = RunnerDriverCommands::run(command, argument, out_)) return *outcome;
  if (command == "wait-for") return waitFor(argument);
  if (command == "wait") {
    const auto seconds = secondsOf(argument);
    if (!seconds.value) return RunnerOutcome::wrongArgument(seconds.refusal, runner_usage::kWait);
    // Under a virtual clock exactly that much virtual time passes; the
    // loop alone would jump to whatever timer comes next, however far.
    if (platform::Clock::isVirtual()) {
      runVirtualSeconds(*seconds.value);
    } else {
      runRealSeconds(*seconds.value);
    }
    return RunnerOutcome::done();
  }
  if (command == "advance") {
    const auto seconds = secondsOf(argument);
    if (!seconds.value) return RunnerOutcome::wrongArgument(seconds.refusal, runner_usage::kAdvance);
    // `advance` switches to virtual time and jumps the clock without turning the loop; the step's
    // settle afterwards runs whatever fell due.
    if (!platform::Clock::isVirtual()) platform::Clock::setVirtual(true);
    platform::Clock::advance(*seconds.value);
    platform::RunLoop::wakeUpAll();
    return RunnerOutcome::done();
  }
  if (command == "clock") return setClock(argument);
  if (command == "download-bank") return RunnerBankDownload::download(argument, out_);
  if (command == "open") return RunnerOpenScreen::open(argument);
  if (command == "photo") return RunnerPhotos::photo(argument, out_);
  if (command == "picker") return RunnerPhotos::picker(argument);
  if (command == "sdk") {
    // Made on the first `sdk` step, and again after a relaunch has dropped it.
    if (!sdkScreens_) sdkScreens_ = std::make_unique<RunnerSdkScreens>();
    return sdkScreens_->run(argument, out_);
  }
  if (command == "relaunch") {
    relaunch();
    return RunnerOutcome::done();
  }
  return RunnerOutcome::failed("unknown command (help lists the commands)");
}

// Stops at quit or exit; the result is false once anyFailed holds for the session, including steps
// run by earlier plays.
bool RunnerSession::play(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    if (!execute(line)) break;
  }
  return !anyFailed();
}

bool RunnerSession::play(std::istream& in, bool prompt) {
  std::string line;
  for (;;) {
    // Flushed, so the prompt shows before getline blocks; the loop ends at the end of input or at
    // quit.
    if (prompt) out_ << "talvenor> " << std::flush;
    if (!std::getline(in, line)) break;
    if (!execute(line)) break;
  }
  return !anyFailed();
}

}  // namespace talvenor
