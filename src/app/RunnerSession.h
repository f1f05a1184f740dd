// RunnerSession: the command interpreter of the application runner. It
// launches the application headless in the current sandbox and then acts
// on it one driver command at a time, printing the screen after each step:
//
//   screen | dump               print the screen dump
//   tap TEXT                    tap the front-most view showing TEXT
//   tap-tag N                   tap the front-most view with tag N
//   type N TEXT                 type TEXT into the text input with tag N
//   swipe left|right|up|down    swipe from the screen's centre
//   drag DX DY [VX VY]          drag from the screen's centre by (DX, DY),
//                               released at speed (VX, VY) points a second
//   back                        pop the visible navigation stack
//   alert TITLE                 press the button TITLE on the front alert
//   notify JSON                 deliver a remote notification payload
//   open-url URL [SOURCE]       another application opens URL with us
//   wait SECONDS                run the main loop for SECONDS of real time
//   wait-for TEXT               settle steps until the screen shows TEXT
//                               (a minute at most) (of
//                               virtual time under a virtual clock)
//   advance SECONDS             move the (then virtual) clock forward
//   clock HH:MM[:SS]            move the (then virtual) clock on to the
//                               next moment the local time reads so
//   end-movie                   end the playing movie
//   download-bank ID            download a bank and add it to the user's
//                               banks (RunnerBankDownload.h)
//   open NAME [ARGUMENTS]       open a screen by name (RunnerOpenScreen.h):
//                               open paper BANK PAPER online|download [MODULE],
//                               open bank|tiles BANK online|download,
//                               open list wrong|favourites|results BANK
//                               online|download, open search, open
//                               older-home, open login|register|three-login|
//                               about|help|terms
//   photo add [SECONDS_AGO]     add a picture to the photo library, taken
//                               that long ago (RunnerPhotos.h)
//   picker pick N|cancel        choose photo N on the image picker, or
//                               cancel it
//   sdk pim page URL [TITLE]    open an SDK screen no application screen
//                               opens (RunnerSdkScreens.h)
//   sdk pim login | sdk pim web-login [browser] | sdk pim avatar-screen PICTURE [NICK]
//                               sign in to Pim with the sign-in client or
//                               its web page; the SDK's avatar screen
//   sdk pim albums|avatar|story|invite|challenge|gift ...
//                               the Pim client's API operations, signing in
//                               first (RunnerPimApi.h)
//   sdk tribu login|user        log in with the Tribu client, ask for the
//                               user's profile; outcomes print as they come
//   sdk chirp login             log in with the Tarra Chirp client
//   sdk tribu-rest login USER PASSWORD | call METHOD | authorize | widget NAME | publish-photo
//                               sign in with the older Tribu client's
//                               password grant or its authorisation page,
//                               send a signed REST call, open a widget page
//                               or the publish-photo dialog
//   sdk tribu-pay submit AMOUNT | orders
//                               the older Tribu client's payments
//   sdk iravezi-chirp authorize | call [oauth1|oauth2]
//                               the Iravezi Chirp SDK's authorize page and
//                               signed calls
//   relaunch                    end the application and launch it again
//                               in the same sandbox
//   help                        list the commands
//   quit | exit                 end the session
//
// The program adds commands of its own (addCommand), such as those that
// turn the stand-in's knobs (standin publish BANK | stall PATH | release)
// and those of the simulated peer applications (peer ...); help lists
// them after these (RunnerUsage.h holds the forms).
//
// Blank lines and lines starting with "#" are skipped. A transient message
// the application shows during a step prints as "  message: TEXT". Numbers
// are read strictly (Tools/share/StrictNumber.h). A step that fails, for
// an unknown command, a wrong argument or what the application shows,
// prints one line saying why, "! could not: LINE: REASON" (with the
// command's usage after a wrong argument), and counts as failed.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/RunnerOutcome.h"

namespace talvenor {

class AppDelegate;
class RunnerSdkScreens;

class RunnerSession final {
 public:
  // A short tour of a first start: the introduction pages, pulling past the
  // last one into the tabs, the choice of followed categories, a tab switch, a bank added from its detail page, downloaded from its row and opened into its bank menu, one of
  // its papers opened offline, an option chosen and a question picked on
  // the answer card.
  static const std::vector<std::string>& builtInTour();
  // The commands, one form per line: the session's own, then the added
  // commands' usages (each may hold several lines).
  static std::string commandHelp(const std::vector<std::string>& addedUsages = {});

  explicit RunnerSession(std::ostream& out);
  ~RunnerSession();
  RunnerSession(const RunnerSession&) = delete;
  RunnerSession& operator=(const RunnerSession&) = delete;

  // Launches the application with a fresh AppDelegate and prints the
  // first screen.
  void launch();
  // Ends the application as the system ends a process (terminated, the
  // process-wide objects dropped) and launches it again in the same
  // sandbox, with what it stored on disk.
  void relaunch();

  // A command handled outside the application, by its first word. The
  // handler prints what it did to `out` and answers whether it succeeded;
  // when it did not, *why says why in plain words, which the session
  // prints as the step's failure line (the handler prints no such line).
  using Command = std::function<bool(const std::string& argument, std::ostream& out, std::string* why)>;
  // What a step of an added command prints after it: the screen, as the
  // session's own commands do, or nothing, for commands that change only
  // what lies outside the application (its steps still settle).
  enum class StepShows { kScreen, kNothing };
  // `usage` is the command's forms as help lists them.
  void addCommand(const std::string& name, std::string usage, Command command, StepShows shows = StepShows::kScreen);
  // Tells the session how many answers the program's stand-in holds back on
  // purpose (a stalled transfer). A step waits for work in flight up to a
  // minute, however slow the machine, but only a few seconds while an
  // answer is held, since that work cannot end before the answer goes on.
  // Until the session ends.
  void setHeldAnswerCount(std::function<size_t()> count);
  // Runs one command; false once the session should end (quit). An unknown
  // or failed command prints why, in one line, counts as failed and the
  // session goes on.
  bool execute(const std::string& line);
  // The commands this session takes, its own and the added ones.
  std::string help() const;
  // Runs commands until quit or the end; false when a command failed.
  bool play(const std::vector<std::string>& lines);
  bool play(std::istream& in, bool prompt);

  // Runs the main loop until the application is idle: nothing queued, no
  // work in flight on other threads, no timer due within a short horizon
  // (animations and scroll decelerations run out first). Under a virtual
  // clock, moves time through that horizon instead (time stands still while
  // a transfer is in flight). A few seconds at most, unless work in flight
  // goes on that no held answer holds back: that is waited for up to a
  // minute.
  static void settle();
  // The same, calling eachTurn after every turn of the loop (real time only).
  static void settle(const std::function<void()>& eachTurn);

  bool anyFailed() const { return failedSteps_ > 0; }
  // How many steps failed so far.
  std::size_t failedSteps() const { return failedSteps_; }
  std::shared_ptr<AppDelegate> delegate() const { return delegate_; }

 private:
  struct AddedCommand {
    std::string usage;
    Command command;
    StepShows shows = StepShows::kScreen;
  };

  RunnerOutcome run(const std::string& command, const std::string& argument);
  RunnerOutcome runAdded(const AddedCommand& added, const std::string& argument);
  void printScreen();
  // Makes a fresh AppDelegate and launches the application.
  void start();
  RunnerOutcome waitFor(const std::string& text);

  std::ostream& out_;
  std::shared_ptr<AppDelegate> delegate_;
  std::unique_ptr<RunnerSdkScreens> sdkScreens_;
  std::map<std::string, AddedCommand> commands_;  // by name
  std::size_t failedSteps_ = 0;
};

}  // namespace talvenor
