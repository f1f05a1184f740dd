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

// The commands' forms, as the runner's help lists them.
inline constexpr const char* kStandinCommandUsage = "standin publish BANK | standin stall PATH | standin release";

// Runs one command (the words after "standin"): prints what it did and
// answers true, or answers false with *why saying why in plain words
// (with the usage for a wrong argument; BANK is a whole number). `server`
// is none when the services are not the stand-in of this process.
bool runStandinCommand(StandinServer* server, const std::string& argument, std::ostream& out, std::string* why);

}  // namespace talvenor::standin
