#include "platform/ui/script_context.h"

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "duktape.h"
#include "platform/foundation/utf8.h"
#include "platform/ui/local_storage.h"

namespace talvenor::platform {

namespace {

// The budget's clock: the coarse monotonic one, read after every native
// call, costs a few nanoseconds; its resolution (a few milliseconds) is
// far finer than any budget.
std::int64_t budgetClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

struct ScriptContext::Engine {
  Engine(PageHost& host, const PageStart& start, ScriptLimits limits) : host(host), start(start), limits(limits) {}

  PageHost& host;
  PageStart start;
  ScriptLimits limits;
  std::size_t bytesInUse = 0;
  bool timing = false;  // within a turn, so the budget counts
  std::int64_t deadline = 0;  // budgetClockNanoseconds() at which the turn's budget is spent
  std::uint64_t turns = 0;
  // What the turn has handed to its host so far.
  std::size_t consoleLines = 0;
  std::size_t consoleBytes = 0;
  std::size_t alerts = 0;
  std::size_t navigations = 0;
  duk_context* ctx = nullptr;

  bool budgetSpent() const { return timing && budgetClockNanoseconds() >= deadline; }
  // The deadline of a budget that starts now.
  std::int64_t deadlineFromNow() const {
    return budgetClockNanoseconds() + static_cast<std::int64_t>(limits.seconds * 1e9);
  }
};

namespace {

using Engine = ScriptContext::Engine;

// The page environment, called once with the natives, the address, the
// title and the body's markup.
constexpr const char* kEnvironmentSource = R"JS(function (global, natives, pageURL, title, bodyHTML) {
  global.window = global;
  global.self = global;
  global.document = {
    documentElement: { style: {} },
    body: { innerHTML: bodyHTML, style: {} },
    title: title
  };
  Object.defineProperty(global.document.body, 'offsetHeight', {
    get: function () { return natives.bodyHeight(String(this.innerHTML)); }, enumerable: true
  });
  var navigate = function (value) { natives.navigate(String(value)); };
  var location = {};
  Object.defineProperty(location, 'href', {
    get: function () { return pageURL; }, set: navigate, enumerable: true
  });
  location.assign = navigate;
  location.replace = navigate;
  location.toString = function () { return pageURL; };
  var locationProperty = {
    get: function () { return location; }, set: navigate, enumerable: true
  };
  Object.defineProperty(global, 'location', locationProperty);
  Object.defineProperty(global.document, 'location', locationProperty);
  global.alert = function (message) {
    natives.alert(message === undefined ? '' : String(message));
  };
  var makeContainer = function (node) {
    node.childNodes = [];
    node.appendChild = function (child) {
      if (child.parentNode) child.parentNode.removeChild(child);
      this.childNodes.push(child);
      child.parentNode = this;
      if (child.tagName === 'IFRAME' && child.src && natives.frameShouldLoad(String(child.src)) &&
          typeof child.onload === 'function') {
        child.onload.call(child);
      }
      return child;
    };
    node.removeChild = function (child) {
      var at = this.childNodes.indexOf(child);
      if (at < 0) throw new Error('NotFoundError: the node is not a child of this node');
      this.childNodes.splice(at, 1);
      child.parentNode = null;
      return child;
    };
    return node;
  };
  global.document.createElement = function (tag) {
    var element = makeContainer({ tagName: String(tag).toUpperCase(), style: {}, src: '', parentNode: null });
    var attributes = {};
    element.setAttribute = function (name, value) {
      attributes[String(name)] = String(value);
      if (String(name) === 'src') element.src = String(value);
    };
    element.getAttribute = function (name) {
      return attributes.hasOwnProperty(String(name)) ? attributes[String(name)] : null;
    };
    return element;
  };
  makeContainer(global.document.body);
  makeContainer(global.document.documentElement);
  var log = function () {
    natives.log(Array.prototype.map.call(arguments, function (part) { return String(part); }).join(' '));
  };
  global.console = { log: log, info: log, warn: log, error: log, debug: log };
  global.localStorage = {
    getItem: function (key) { return natives.storageGet(String(key)); },
    setItem: function (key, value) { natives.storageSet(String(key), String(value)); },
    removeItem: function (key) { natives.storageRemove(String(key)); },
    clear: function () { natives.storageClear(); }
  };
})JS";

// Each block carries its size in front, so the engine's total is known.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

std::size_t blockSize(void* pointer) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(pointer) - kBlockHeader, sizeof size);
  return size;
}

void* engineAlloc(void* udata, duk_size_t size) {
  auto* engine = static_cast<Engine*>(udata);
  if (size > engine->limits.memoryBytes - engine->bytesInUse) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kBlockHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  engine->bytesInUse += size;
  return block + kBlockHeader;
}

void engineFree(void* udata, void* pointer) {
  if (!pointer) return;
  auto* engine = static_cast<Engine*>(udata);
  engine->bytesInUse -= blockSize(pointer);
  std::free(static_cast<unsigned char*>(pointer) - kBlockHeader);
}

void* engineRealloc(void* udata, void* pointer, duk_size_t size) {
  if (!pointer) return engineAlloc(udata, size);
  if (size == 0) {
    engineFree(udata, pointer);
    return nullptr;
  }
  auto* engine = static_cast<Engine*>(udata);
  const std::size_t old = blockSize(pointer);
  if (size > old && size - old > engine->limits.memoryBytes - engine->bytesInUse) return nullptr;
  auto* block = static_cast<unsigned char*>(
      std::realloc(static_cast<unsigned char*>(pointer) - kBlockHeader, kBlockHeader + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  engine->bytesInUse = engine->bytesInUse - old + size;
  return block + kBlockHeader;
}

// Every call into the engine is protected, so this means a fault in the
// engine itself.
void engineFatal(void*, const char* message) {
  std::fprintf(stderr, "script engine fatal error: %s\n", message ? message : "");
  std::abort();
}

Engine& engineOf(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<Engine*>(functions.udata);
}

std::string stringArgument(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_get_lstring(ctx, index, &length);
  return utf8::sanitized(std::string_view(text ? text : "", text ? length : 0));
}

std::size_t argumentLength(duk_context* ctx, duk_idx_t index) {
  duk_size_t length = 0;
  duk_get_lstring(ctx, index, &length);
  return length;
}

// Every native starts here: the host does no work for a turn whose budget
// is spent (the engine itself notices only after the call).
Engine& nativeEngine(duk_context* ctx) {
  Engine& engine = engineOf(ctx);
  if (engine.budgetSpent()) duk_error(ctx, DUK_ERR_RANGE_ERROR, "execution timeout");
  return engine;
}

// Counts one more of what a page hands out, or throws when that would pass
// its bound.
void takeAllowance(duk_context* ctx, std::size_t& used, std::size_t bound, const char* what) {
  if (used >= bound) duk_error(ctx, DUK_ERR_RANGE_ERROR, "the page has used up its %s", what);
  ++used;
}

// The natives get strings only: the environment converts the arguments.
duk_ret_t nativeAlert(duk_context* ctx) {
  Engine& engine = nativeEngine(ctx);
  if (argumentLength(ctx, 0) > engine.limits.alertBytes) duk_error(ctx, DUK_ERR_RANGE_ERROR, "alert text too long");
  takeAllowance(ctx, engine.alerts, engine.limits.alerts, "alerts");
  engine.host.pageDidAlert(stringArgument(ctx, 0));
  return 0;
}

duk_ret_t nativeNavigate(duk_context* ctx) {
  Engine& engine = nativeEngine(ctx);
  takeAllowance(ctx, engine.navigations, engine.limits.navigations, "navigations");
  engine.host.pageDidAssignLocation(stringArgument(ctx, 0));
  return 0;
}

duk_ret_t nativeBodyHeight(duk_context* ctx) {
  const std::optional<double> height = nativeEngine(ctx).host.pageBodyHeight(stringArgument(ctx, 0));
  if (!height) duk_error(ctx, DUK_ERR_RANGE_ERROR, "the body is too large to measure");
  duk_push_number(ctx, *height);
  return 1;
}

duk_ret_t nativeFrameShouldLoad(duk_context* ctx) {
  duk_push_boolean(ctx, nativeEngine(ctx).host.pageFrameShouldLoad(stringArgument(ctx, 0)));
  return 1;
}

duk_ret_t nativeLog(duk_context* ctx) {
  Engine& engine = nativeEngine(ctx);
  const std::size_t length = argumentLength(ctx, 0);
  if (length > engine.limits.consoleBytes - std::min(engine.consoleBytes, engine.limits.consoleBytes)) {
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "the page has used up its console");
  }
  takeAllowance(ctx, engine.consoleLines, engine.limits.consoleLines, "console");
  engine.consoleBytes += length;
  engine.host.pageDidLog(stringArgument(ctx, 0));
  return 0;
}

duk_ret_t nativeStorageGet(duk_context* ctx) {
  Engine& engine = nativeEngine(ctx);
  std::optional<std::string> value = LocalStorage::shared().getItem(engine.start.origin, stringArgument(ctx, 0));
  if (value) {
    duk_push_lstring(ctx, value->data(), value->size());
  } else {
    duk_push_null(ctx);
  }
  return 1;
}

// Past the origin's quota the item is not stored and the call throws, as
// a browser's QuotaExceededError.
duk_ret_t nativeStorageSet(duk_context* ctx) {
  Engine& engine = nativeEngine(ctx);
  if (!LocalStorage::shared().setItem(engine.start.origin, stringArgument(ctx, 0), stringArgument(ctx, 1))) {
    duk_error(ctx, DUK_ERR_RANGE_ERROR, "QuotaExceededError: the origin's storage is full");
  }
  return 0;
}

duk_ret_t nativeStorageRemove(duk_context* ctx) {
  LocalStorage::shared().removeItem(nativeEngine(ctx).start.origin, stringArgument(ctx, 0));
  return 0;
}

duk_ret_t nativeStorageClear(duk_context* ctx) {
  LocalStorage::shared().clear(nativeEngine(ctx).start.origin);
  return 0;
}

void pushText(duk_context* ctx, const std::string& text) { duk_push_lstring(ctx, text.data(), text.size()); }

// Protected bodies: each may throw inside the engine, which the safe call
// turns into an error value on the stack.

// Pushes a copy of compiled code as a buffer, which duk_load_function
// takes.
void pushCode(duk_context* ctx, const std::string& code) {
  void* buffer = duk_push_fixed_buffer(ctx, code.size());
  std::memcpy(buffer, code.data(), code.size());
}

// The copy of a buffer on top of the stack.
std::string bufferText(duk_context* ctx) {
  duk_size_t size = 0;
  const void* data = duk_get_buffer_data(ctx, -1, &size);
  return std::string(static_cast<const char*>(data), size);
}

duk_ret_t compileEnvironment(duk_context* ctx, void*) {
  duk_push_string(ctx, kEnvironmentSource);
  duk_push_string(ctx, "environment");
  duk_compile(ctx, DUK_COMPILE_FUNCTION);
  duk_dump_function(ctx);
  return 1;
}

// The environment's function compiled once for the process in an engine
// of its own; every page loads it instead of compiling it again (that
// compile was about half of starting a page). nullopt if it could not be
// made: each page then compiles the source.
const std::optional<std::string>& environmentCode() {
  static const std::optional<std::string> code = []() -> std::optional<std::string> {
    duk_context* ctx = duk_create_heap(nullptr, nullptr, nullptr, nullptr, engineFatal);
    if (!ctx) return std::nullopt;
    std::optional<std::string> made;
    if (duk_safe_call(ctx, compileEnvironment, nullptr, 0, 1) == DUK_EXEC_SUCCESS) made = bufferText(ctx);
    duk_destroy_heap(ctx);
    return made;
  }();
  return code;
}

duk_ret_t installEnvironment(duk_context* ctx, void* udata) {
  auto* engine = static_cast<Engine*>(udata);
  if (const std::optional<std::string>& code = environmentCode()) {
    pushCode(ctx, *code);
    duk_load_function(ctx);
  } else {
    duk_push_string(ctx, kEnvironmentSource);
    duk_push_string(ctx, "environment");
    duk_compile(ctx, DUK_COMPILE_FUNCTION);
  }
  duk_push_global_object(ctx);
  duk_push_object(ctx);
  const duk_function_list_entry natives[] = {
      {"alert", nativeAlert, 1},
      {"navigate", nativeNavigate, 1},
      {"bodyHeight", nativeBodyHeight, 1},
      {"frameShouldLoad", nativeFrameShouldLoad, 1},
      {"log", nativeLog, 1},
      {"storageGet", nativeStorageGet, 1},
      {"storageSet", nativeStorageSet, 2},
      {"storageRemove", nativeStorageRemove, 1},
      {"storageClear", nativeStorageClear, 0},
      {nullptr, nullptr, 0},
  };
  duk_put_function_list(ctx, -1, natives);
  pushText(ctx, engine->start.url);
  pushText(ctx, engine->start.title);
  pushText(ctx, engine->start.bodyHTML);
  duk_call(ctx, 5);
  return 0;
}

// Replaces the value on top by its text, "" for undefined and null.
void toResultText(duk_context* ctx) {
  if (duk_is_null_or_undefined(ctx, -1)) {
    duk_pop(ctx);
    duk_push_string(ctx, "");
  } else {
    duk_to_string(ctx, -1);
  }
}

// Stack in: source, file name.
duk_ret_t runProgram(duk_context* ctx, void*) {
  duk_compile(ctx, 0);
  duk_call(ctx, 0);
  toResultText(ctx);
  return 1;
}

// Stack in: source, file name. Out: the program's bytecode.
duk_ret_t compileProgram(duk_context* ctx, void*) {
  duk_compile(ctx, 0);
  duk_dump_function(ctx);
  return 1;
}

// Stack in: a compiled program's bytecode.
duk_ret_t runCompiledProgram(duk_context* ctx, void*) {
  duk_load_function(ctx);
  duk_call(ctx, 0);
  toResultText(ctx);
  return 1;
}

// document.<first>.<second> as text.
struct PropertyPath {
  const char* first;
  const char* second;
};

duk_ret_t readDocumentProperty(duk_context* ctx, void* udata) {
  const auto* path = static_cast<const PropertyPath*>(udata);
  duk_get_global_string(ctx, "document");
  duk_get_prop_string(ctx, -1, path->first);
  if (path->second) duk_get_prop_string(ctx, -1, path->second);
  toResultText(ctx);
  return 1;
}

duk_ret_t readBodyStyle(duk_context* ctx, void* udata) {
  auto* out = static_cast<std::vector<std::pair<std::string, std::string>>*>(udata);
  duk_get_global_string(ctx, "document");
  duk_get_prop_string(ctx, -1, "body");
  duk_get_prop_string(ctx, -1, "style");
  if (!duk_is_object(ctx, -1)) return 0;
  duk_enum(ctx, -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
  while (duk_next(ctx, -1, 1)) {
    if (duk_is_string(ctx, -1)) out->emplace_back(stringArgument(ctx, -2), stringArgument(ctx, -1));
    duk_pop_2(ctx);
  }
  return 0;
}


}  // namespace

// Answers the engine's checks while a script runs: its periodic one, the
// one after every native call and the ones inside built-ins.
extern "C" duk_bool_t talvenor_script_budget_spent(void* udata) {
  auto* engine = static_cast<Engine*>(udata);
  return engine && engine->budgetSpent();
}

namespace {

// Starts the time budget of a turn; true when this is the outermost one.
// An entry made inside another (a host that evaluates script while the
// page's script waits on it) runs within the outer budget.
bool beginTurn(Engine& engine) {
  if (engine.timing) return false;
  engine.timing = true;
  ++engine.turns;
  engine.consoleLines = engine.consoleBytes = engine.alerts = engine.navigations = 0;
  engine.deadline = engine.deadlineFromNow();
  return true;
}

// The text of the error on top of the stack. Reading it may run the
// script's own code (a thrown object's toString), so it runs under a time
// budget of its own: the turn's is spent when the error is a time-out.
std::string errorText(Engine& engine) {
  const bool timing = engine.timing;
  const std::int64_t deadline = engine.deadline;
  engine.timing = true;
  engine.deadline = engine.deadlineFromNow();
  std::string text = utf8::sanitized(duk_safe_to_string(engine.ctx, -1));
  engine.timing = timing;
  engine.deadline = deadline;
  return text;
}

// Runs a protected body that leaves one text on the stack.
std::optional<std::string> textFrom(Engine& engine, duk_safe_call_function body, void* udata, duk_idx_t arguments,
                                    std::string* error) {
  ScriptContext::Turn entry(engine);
  if (duk_safe_call(engine.ctx, body, udata, arguments, 1) != DUK_EXEC_SUCCESS) {
    if (error) *error = errorText(engine);
    duk_pop(engine.ctx);
    return std::nullopt;
  }
  duk_size_t length = 0;
  const char* text = duk_get_lstring(engine.ctx, -1, &length);
  std::string out = utf8::sanitized(std::string_view(text ? text : "", text ? length : 0));
  duk_pop(engine.ctx);
  return out;
}

}  // namespace

ScriptContext::ScriptContext(PageHost& host, const PageStart& start, ScriptLimits limits)
    : engine_(std::make_unique<Engine>(host, start, limits)) {
  engine_->ctx = duk_create_heap(engineAlloc, engineRealloc, engineFree, engine_.get(), engineFatal);
  if (!engine_->ctx) return;
  Turn entry(*engine_);
  if (duk_safe_call(engine_->ctx, installEnvironment, engine_.get(), 0, 1) != DUK_EXEC_SUCCESS) {
    // Without its environment the page runs nothing.
    duk_destroy_heap(engine_->ctx);
    engine_->ctx = nullptr;
    return;
  }
  duk_pop(engine_->ctx);
}

ScriptContext::~ScriptContext() {
  if (engine_->ctx) duk_destroy_heap(engine_->ctx);
}

ScriptContext::Turn::Turn(ScriptContext& context) : Turn(*context.engine_) {}

ScriptContext::Turn::Turn(Engine& engine) : engine_(engine), outermost_(beginTurn(engine)) {}

ScriptContext::Turn::~Turn() {
  if (outermost_) engine_.timing = false;
}

std::uint64_t ScriptContext::turnsBegun() const { return engine_->turns; }

bool ScriptContext::started(std::string* error) const {
  if (engine_->ctx) return true;
  if (error) *error = "the script engine could not start";
  return false;
}

bool ScriptContext::pushProgram(std::string_view source, std::string* error) {
  if (!started(error)) return false;
  const std::string text = utf8::sanitized(source);
  duk_push_lstring(engine_->ctx, text.data(), text.size());
  duk_push_string(engine_->ctx, "page");
  return true;
}

std::optional<std::string> ScriptContext::evaluate(std::string_view source, std::string* error) {
  if (!pushProgram(source, error)) return std::nullopt;
  return textFrom(*engine_, runProgram, nullptr, 2, error);
}

std::optional<CompiledScript> ScriptContext::compile(std::string_view source, std::string* error) {
  if (!pushProgram(source, error)) return std::nullopt;
  Turn entry(*engine_);
  if (duk_safe_call(engine_->ctx, compileProgram, nullptr, 2, 1) != DUK_EXEC_SUCCESS) {
    if (error) *error = errorText(*engine_);
    duk_pop(engine_->ctx);
    return std::nullopt;
  }
  CompiledScript compiled(bufferText(engine_->ctx));
  duk_pop(engine_->ctx);
  return compiled;
}

std::optional<std::string> ScriptContext::run(const CompiledScript& script, std::string* error) {
  if (!started(error)) return std::nullopt;
  pushCode(engine_->ctx, script.bytecode_);
  return textFrom(*engine_, runCompiledProgram, nullptr, 1, error);
}

std::string ScriptContext::bodyHTML() {
  if (!engine_->ctx) return engine_->start.bodyHTML;
  PropertyPath path{"body", "innerHTML"};
  return textFrom(*engine_, readDocumentProperty, &path, 0, nullptr).value_or("");
}

std::string ScriptContext::title() {
  if (!engine_->ctx) return engine_->start.title;
  PropertyPath path{"title", nullptr};
  return textFrom(*engine_, readDocumentProperty, &path, 0, nullptr).value_or("");
}

std::vector<std::pair<std::string, std::string>> ScriptContext::bodyStyle() {
  std::vector<std::pair<std::string, std::string>> style;
  if (!engine_->ctx) return style;
  Turn entry(*engine_);
  if (duk_safe_call(engine_->ctx, readBodyStyle, &style, 0, 1) != DUK_EXEC_SUCCESS) style.clear();
  duk_pop(engine_->ctx);
  return style;
}

}  // namespace talvenor::platform
