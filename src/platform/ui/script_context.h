// The script environment of one loaded page, over Duktape: a fresh engine
// per page with a small page environment of our own — `window`, `document`
// (documentElement.style, body.innerHTML, body.style, body.offsetHeight
// and title; the body's markup is a plain value that the page sets, never
// parsed or run; its height is the host's measure of it),
// `location` (reading gives the page's address; assigning asks the host
// to navigate), `alert` (handed to the host), `localStorage` (the
// page's origin in LocalStorage), `console` (its lines handed to the host)
// and elements: `document.createElement` makes a plain element, and an
// "iframe" appended to the body (or the document element) with a `src`
// asks the host at once, inside the script's call, whether its URL may
// load; when it may, the frame's `onload` runs before appendChild returns.
// Frames can be removed again (removeChild). There is no network, no file
// access and no timers.
//
// Every entry into the engine runs under the context's limits: a memory
// cap for the whole engine and a time budget per turn (one entry, or every
// entry made while a Turn is held: a page's scripts as it loads). The
// budget counts everything the turn does: instructions, the work inside
// built-ins (a regular expression's backtracking, a search, a loop over a
// huge array) and the host's natives, layout included. A script that
// allocates past the cap or runs past the budget ends in a script error;
// the engine stays usable. What the natives take out of the engine has
// bounds of its own (ScriptLimits): console lines, alerts and navigations
// per turn, localStorage per origin (local_storage.h); a call past one
// throws in the script and hands nothing over.
//
// A program can also be compiled once (`compile`) and run in any later
// context (`run`), as a browser keeps the compiled code of the scripts it
// loads: compiling is most of what a page's scripts cost. The compiled
// form is the engine's own bytecode; it is made in this process and never
// read from outside.
//
// Thread safety: main thread only; one context is used by one thread. A
// CompiledScript is a plain value that any thread may keep and copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvenor::platform {

// What a page asks of the web view that shows it.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual void pageDidAlert(const std::string& message) = 0;
  // The page assigned its location (the text as given).
  virtual void pageDidAssignLocation(const std::string& href) = 0;
  // The height in points that the body's markup takes when shown
  // (document.body.offsetHeight); nullopt when the body is too large to
  // measure, and the read throws.
  virtual std::optional<double> pageBodyHeight(const std::string& bodyHTML) = 0;
  // A frame of the page asks to load `src` (the text as given); whether it
  // may. The host may evaluate script in the same page before answering.
  virtual bool pageFrameShouldLoad(const std::string& src) {
    (void)src;
    return true;
  }
  // A line the page wrote to its console.
  virtual void pageDidLog(const std::string& line) { (void)line; }
};

struct ScriptLimits {
  std::size_t memoryBytes = std::size_t{32} << 20;
  double seconds = 2.0;  // per turn: one entry, or every entry of a held Turn
  // What one turn of a page may hand to its host.
  std::size_t consoleLines = 1000;
  std::size_t consoleBytes = std::size_t{4} << 20;  // all lines together
  std::size_t alerts = 20;
  std::size_t alertBytes = std::size_t{16} << 10;  // one alert's message
  std::size_t navigations = 100;                   // assignments to location
};

// What the page starts with.
struct PageStart {
  std::string url;     // what location.href reads
  std::string origin;  // the localStorage partition
  std::string title;
  std::string bodyHTML;
};

// A global program compiled by a ScriptContext, ready to run in any
// context.
class CompiledScript final {
 public:
  std::size_t size() const { return bytecode_.size(); }

 private:
  friend class ScriptContext;
  explicit CompiledScript(std::string bytecode) : bytecode_(std::move(bytecode)) {}
  std::string bytecode_;
};

class ScriptContext final {
 public:
  // The host must outlive the context.
  ScriptContext(PageHost& host, const PageStart& start, ScriptLimits limits);
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // Runs script text as a global program. The completion value as text
  // ("" for undefined and null); nullopt on a syntax error, a thrown
  // error, the memory cap or the time budget, with the message in *error.
  std::optional<std::string> evaluate(std::string_view source, std::string* error = nullptr);

  // Compiles script text as evaluate would, without running it; nullopt on
  // a syntax error (or the limits), with the message in *error.
  std::optional<CompiledScript> compile(std::string_view source, std::string* error = nullptr);
  // Runs a compiled program; answers as evaluate does for its text.
  std::optional<std::string> run(const CompiledScript& script, std::string* error = nullptr);

  // The page's state as its scripts left it.
  std::string bodyHTML();
  std::string title();
  // The string-valued properties of document.body.style, in the order set.
  std::vector<std::pair<std::string, std::string>> bodyStyle();

  // The engine with its limits and accounting (script_context.cpp).
  struct Engine;

  // Holds one time budget open over every entry made while it lives (an
  // entry made inside a turn runs within it). Turns nest: only the
  // outermost one starts and ends the budget.
  class Turn final {
   public:
    explicit Turn(ScriptContext& context);
    // The same over the engine, as each entry into it takes one.
    explicit Turn(Engine& engine);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

   private:
    Engine& engine_;
    const bool outermost_;
  };

  // How many outermost turns have begun, the current one included; a host
  // can bound what one turn asks of it.
  std::uint64_t turnsBegun() const;

 private:
  // Whether the engine started; if not, the message in *error.
  bool started(std::string* error) const;
  // Pushes script text and its file name, ready to compile as a program;
  // false when the engine did not start.
  bool pushProgram(std::string_view source, std::string* error);

  std::unique_ptr<Engine> engine_;
};

}  // namespace talvenor::platform
