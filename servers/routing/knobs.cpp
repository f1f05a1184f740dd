/*
 * Keeps the test knobs and the stall and delay signalling behind one mutex and condition variable.
 * The factories build canned error and redirect replies. take hands out the first matching knob in
 * insertion order and counts its uses. waitWhileStalled, releaseStalls, clear and shutDown
 * coordinate blocked workers through a release generation and a shutdown flag.
 */
#include "routing/knobs.h"

#include <algorithm>

namespace talvenor::serving {

namespace {

// Reason phrases for statuses knobs refuse with; any other status shows "Error".
const char* reasonFor(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

Knob Knob::errorPage(std::string pathPrefix, int status) {
  Knob knob;
  knob.pathPrefix = std::move(pathPrefix);
  const std::string title = std::to_string(status) + " " + reasonFor(status);
  knob.reply = CannedReply{status, "text/html; charset=utf-8",
                           "<html><head><title>" + title + "</title></head><body><h1>" + title +
                               "</h1></body></html>\n"};
  return knob;
}

Knob Knob::redirect(std::string pathPrefix, int status, std::string location) {
  Knob knob;
  knob.pathPrefix = std::move(pathPrefix);
  knob.reply = CannedReply{status, "text/html; charset=utf-8",
                           "<html><body><a href=\"" + location + "\">Moved</a></body></html>\n",
                           {{"Location", location}}};
  return knob;
}

int KnobBoard::add(Knob knob) {
  std::lock_guard lock(mutex_);
  // Ids start at 1 and are never reused, so removing a stale or repeated id does nothing.
  const int id = nextId_++;
  entries_.push_back({id, std::move(knob)});
  return id;
}

void KnobBoard::remove(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void KnobBoard::clear() {
  {
    std::lock_guard lock(mutex_);
    entries_.clear();
    ++releaseGeneration_;
  }
  changed_.notify_all();
}

std::optional<Knob> KnobBoard::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Knob& knob = it->knob;
    if (!knob.method.empty() && knob.method != method) continue;
    if (path.compare(0, knob.pathPrefix.size(), knob.pathPrefix) != 0) continue;
    // The copy is taken before the count drops, so a knob with times 1 is returned with times 1
    // and then erased. Returning at once means the erased iterator is never used again. A knob
    // with unset times never wears out.
    Knob applied = knob;
    if (it->knob.times && --*it->knob.times <= 0) entries_.erase(it);
    return applied;
  }
  return std::nullopt;
}

void KnobBoard::waitWhileStalled() {
  std::unique_lock lock(mutex_);
  // Taking the generation first means only a release made after this call frees this waiter. The
  // predicate also absorbs spurious wake-ups.
  const unsigned long generation = releaseGeneration_;
  ++stalled_;
  changed_.wait(lock, [&] { return shutDown_ || releaseGeneration_ != generation; });
  --stalled_;
}

void KnobBoard::releaseStalls() {
  {
    std::lock_guard lock(mutex_);
    ++releaseGeneration_;
  }
  changed_.notify_all();
}

size_t KnobBoard::stalledCount() const {
  std::lock_guard lock(mutex_);
  return stalled_;
}

void KnobBoard::shutDown() {
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
  }
  changed_.notify_all();
}

void KnobBoard::waitFor(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  // Returns early only on shutDown, and returns at once if shutDown has already been called.
  changed_.wait_for(lock, delay, [&] { return shutDown_; });
}

}  // namespace talvenor::serving
