#include "standin/standin_commands.h"

#include <climits>
#include <sstream>

#include "Tools/share/StrictNumber.h"
#include "standin/standin_server.h"

namespace talvenor::standin {

namespace {

// Always answers false, so callers can return its result directly.
bool wrongArgument(const std::string& reason, std::string* why) {
  *why = reason + " (usage: " + kStandinCommandUsage + ")";
  return false;
}

}  // namespace

bool runStandinCommand(StandinServer* server, const std::string& argument, std::ostream& out, std::string* why) {
  std::istringstream words(argument);
  std::string verb, operand, more;
  // At most three words are read; a non-empty third word means too many.
  words >> verb >> operand >> more;
  if (!more.empty()) return wrongArgument("too many words", why);
  if (verb == "publish") {
    // A bank that is not a whole number is refused, and the refusal's text is passed on.
    const auto bank = readWholeNumber(operand, "bank", 0, LLONG_MAX);
    if (!bank.value) return wrongArgument(bank.refusal, why);
  } else if (verb == "stall") {
    if (operand.empty() || operand[0] != '/') return wrongArgument("the path must start with \"/\"", why);
  } else if (verb == "release") {
    if (!operand.empty()) return wrongArgument("release takes no more words", why);
  } else {
    return wrongArgument(verb.empty() ? "no knob named" : "no knob is named \"" + verb + "\"", why);
  }
  if (!server) {
    *why = "the services are not the stand-in of this process";
    return false;
  }
  if (verb == "publish") {
    if (!server->publishNextVersion(operand)) {
      *why = "bank " + operand + " has no next version";
      return false;
    }
    out << "  published: the next version of bank " << operand << "\n";
  } else if (verb == "stall") {
    // With zero bytes and a count of one, only the next matching answer is held, right after its
    // headers.
    Knob stall;
    stall.pathPrefix = operand;
    stall.stallAfterBytes = 0;
    stall.times = 1;
    server->knobs().add(std::move(stall));
  } else {
    server->knobs().releaseStalls();
  }
  return true;
}

}  // namespace talvenor::standin
