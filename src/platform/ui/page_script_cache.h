// The compiled code of page scripts, kept for the process as a browser
// keeps the code of the scripts it has loaded: a page loaded again (the
// question screen loads its template page anew for every question) runs
// its scripts without compiling them a second time.
//
// Entries are keyed by the script's text, so an edited file is simply
// another script and nothing can go stale. The cache holds at most its
// capacity in bytes (texts and code); the least recently used entries go
// first. A script that does not compile is not kept.
//
// Thread safety: any thread; scripts run outside the cache's lock.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ui/script_context.h"

namespace talvenor::platform {

class PageScriptCache final {
 public:
  // The cache the web views share.
  static PageScriptCache& shared();

  explicit PageScriptCache(std::size_t capacityBytes);
  PageScriptCache(const PageScriptCache&) = delete;
  PageScriptCache& operator=(const PageScriptCache&) = delete;

  // Runs a page's script in its context, from kept code when there is
  // some; answers as ScriptContext::evaluate does for the text.
  std::optional<std::string> run(ScriptContext& scripts, std::string_view source, std::string* error = nullptr);

  // Whether compiled code for this text is kept.
  bool contains(std::string_view source) const;
  std::size_t bytesInUse() const;

 private:
  struct Entry {
    std::string source;
    std::shared_ptr<const CompiledScript> code;
    std::size_t bytes() const { return source.size() + code->size(); }
  };

  std::shared_ptr<const CompiledScript> find(std::string_view source);
  void keep(std::string_view source, std::shared_ptr<const CompiledScript> code);

  const std::size_t capacityBytes_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  // Keys view the texts held by the entries, whose list nodes never move.
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
  std::size_t bytesInUse_ = 0;
};

}  // namespace talvenor::platform
