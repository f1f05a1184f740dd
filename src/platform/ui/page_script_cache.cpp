/*
 * Compiled code is looked up by the script's text under the mutex; on a miss the text is compiled
 * outside the lock and then offered to keep, which inserts it unless another thread kept the same
 * text meanwhile. An entry is a list node holding the text and shared code; the list runs from
 * most to least recently used, and the index maps views of those texts to the nodes. Because
 * entries hold shared pointers, an evicted entry's code stays alive for a run still using it.
 */
#include "platform/ui/page_script_cache.h"

#include <utility>

namespace talvenor::platform {

namespace {

// Enough for the code of every page the application ships, several times.
constexpr std::size_t kSharedCapacityBytes = std::size_t{4} << 20;

}  // namespace

PageScriptCache& PageScriptCache::shared() {
  // The object is never deleted, so the reference stays valid for the whole process, including
  // during static destruction; a function-local static is initialised once even when threads race.
  static PageScriptCache* cache = new PageScriptCache(kSharedCapacityBytes);
  return *cache;
}

PageScriptCache::PageScriptCache(std::size_t capacityBytes) : capacityBytes_(capacityBytes) {}

std::optional<std::string> PageScriptCache::run(ScriptContext& scripts, std::string_view source, std::string* error) {
  std::shared_ptr<const CompiledScript> code = find(source);
  if (!code) {
    // Compiling happens outside the lock, so two threads may compile the same text at once; keep
    // then discards the later copy, and both runs still proceed.
    std::optional<CompiledScript> compiled = scripts.compile(source, error);
    if (!compiled) return std::nullopt;
    code = std::make_shared<const CompiledScript>(std::move(*compiled));
    keep(source, code);
  }
  return scripts.run(*code, error);
}

bool PageScriptCache::contains(std::string_view source) const {
  std::lock_guard lock(mutex_);
  return index_.count(source) != 0;
}

std::size_t PageScriptCache::bytesInUse() const {
  std::lock_guard lock(mutex_);
  return bytesInUse_;
}

std::shared_ptr<const CompiledScript> PageScriptCache::find(std::string_view source) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(source);
  if (found == index_.end()) return nullptr;
  // Splicing moves the node to the front without invalidating any iterator, so the index entries
  // stay valid.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->code;
}

void PageScriptCache::keep(std::string_view source, std::shared_ptr<const CompiledScript> code) {
  std::lock_guard lock(mutex_);
  if (index_.count(source)) return;  // kept meanwhile by another thread
  Entry entry{std::string(source), std::move(code)};
  // Code too large to fit at all is not kept, but the caller still runs it.
  if (entry.bytes() > capacityBytes_) return;
  bytesInUse_ += entry.bytes();
  entries_.push_front(std::move(entry));
  // The key must view the entry's own text, not the caller's, which may not outlive this call.
  index_.emplace(entries_.front().source, entries_.begin());
  // The new entry sits at the front and fits alone, so eviction stops before reaching it; with
  // capacity 10, 8 in use and a new 5-byte entry, 13 drops to 10 once an oldest 3-byte entry goes.
  while (bytesInUse_ > capacityBytes_) {
    const Entry& oldest = entries_.back();
    bytesInUse_ -= oldest.bytes();
    // The index entry goes first because its key views the text that pop_back destroys.
    index_.erase(oldest.source);
    entries_.pop_back();
  }
}

}  // namespace talvenor::platform
