// The runner's commands that turn the stand-in's knobs from a script:
//
//   standin publish BANK   serve the bank's next version from now on
//   standin stall PATH     hold the next answer under PATH after its headers
//   standin release        let every held answer go on
//
// Thread safety: call from the runner's thread; the server may be
// answering requests meanwhile.
#pragma once

#include <ostream>
#include <string>

namespace talvenor::standin {

class StandinServer;

// Runs one command (the words after "standin"); prints what it did, or why
// it could not, and answers whether it succeeded. `server` is none when the
// services are not the stand-in of this process.
bool runStandinCommand(StandinServer* server, const std::string& argument, std::ostream& out);

}  // namespace talvenor::standin
