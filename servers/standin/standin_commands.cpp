#include "standin/standin_commands.h"

#include <sstream>

#include "standin/standin_server.h"

namespace talvenor::standin {

bool runStandinCommand(StandinServer* server, const std::string& argument, std::ostream& out) {
  std::istringstream words(argument);
  std::string verb;
  std::string operand;
  words >> verb >> operand;
  if (!server) {
    out << "! the services are not the stand-in of this process\n";
    return false;
  }
  if (verb == "publish" && !operand.empty()) {
    if (!server->publishNextVersion(operand)) {
      out << "! bank " << operand << " has no next version\n";
      return false;
    }
    out << "  published: the next version of bank " << operand << "\n";
    return true;
  }
  if (verb == "stall" && !operand.empty() && operand[0] == '/') {
    Knob stall;
    stall.pathPrefix = operand;
    stall.stallAfterBytes = 0;
    stall.times = 1;
    server->knobs().add(std::move(stall));
    return true;
  }
  if (verb == "release" && operand.empty()) {
    server->knobs().releaseStalls();
    return true;
  }
  out << "! usage: standin publish BANK | stall PATH | release\n";
  return false;
}

}  // namespace talvenor::standin
