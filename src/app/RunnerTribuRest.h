// RunnerTribuRest: the runner's `sdk tribu-rest ...` commands, which drive
// the older Tribu client (the shared Tribu facade):
//
//   sdk tribu-rest login USER PASSWORD
//       signs in with the password grant; prints "tribu-rest: logged in",
//       then "tribu-rest: user id N" once the id has been fetched, or
//       "tribu-rest: login failed: CODE MESSAGE".
//   sdk tribu-rest call METHOD
//       sends the REST call, signed with the session; prints
//       "tribu-rest: reply JSON" or "tribu-rest: request failed: CODE
//       MESSAGE" ("tribu-rest: not logged in" without a session).
//   sdk tribu-rest authorize
//       opens the authorisation dialog; its page's buttons and links are
//       tapped like any screen's, and the sign-in prints as for login.
//   sdk tribu-rest widget NAME
//       opens the widget page NAME; its result prints as a reply.
//   sdk tribu-rest publish-photo
//       opens the publish-photo dialog with a picture of our own (after
//       the authorisation page when there is no session).
//
// Nothing printed holds a token, key or secret.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"

namespace talvenor {

class RunnerTribuRestReporter;

class RunnerTribuRest final {
 public:
  explicit RunnerTribuRest(std::ostream& out);
  ~RunnerTribuRest();
  RunnerTribuRest(const RunnerTribuRest&) = delete;
  RunnerTribuRest& operator=(const RunnerTribuRest&) = delete;

  // Runs the words after "sdk tribu-rest"; fails (saying why, with the
  // usage for a wrong argument) for what it cannot do.
  RunnerOutcome run(const std::string& arguments);

 private:
  std::ostream& out_;
  std::shared_ptr<RunnerTribuRestReporter> reporter_;
};

}  // namespace talvenor
