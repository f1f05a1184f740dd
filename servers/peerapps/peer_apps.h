// The simulated peer applications by name ("pim", "zaver", "tribu"), and the
// runner's commands over them:
//
//   peer install NAME [SCHEMES]   install NAME with the URL schemes given
//                                 (separated by blanks or commas; all of
//                                 its schemes when none are given)
//   peer install pim|zaver VERSION
//                                 install with the probe schemes of that
//                                 version (pim 1-3, zaver 1-5)
//   peer remove NAME              uninstall NAME
//   peer answer tribu|pim|zaver approve|cancel
//                                 answer the authorization or sign-on
//                                 request waiting (ZAver: also a story or
//                                 social-dialog command, "approve" sending
//                                 it)
//
// The runner plays them as its added command "peer" (RunnerSession's
// addCommand): a step prints what it did, and a failure is the session's
// one line saying why.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "peerapps/pim_application.h"
#include "peerapps/zaver_application.h"
#include "peerapps/tribu_application.h"

namespace talvenor::peerapps {

class PeerApps final {
 public:
  // The commands' forms, as the runner's help lists them (two lines).
  static const char* commandUsage();

  PeerApps();

  // Installs every peer with all its schemes.
  void installAll();
  // False (and *error) for an unknown peer or a scheme it does not have.
  bool install(const std::string& name, const std::vector<std::string>& schemes, std::string* error);
  bool remove(const std::string& name, std::string* error);

  // Runs a peer command (the words after "peer"): tells `out` what it did
  // and answers true, or answers false with *error saying why (with the
  // usage for a wrong argument).
  bool run(const std::string& argument, std::ostream& out, std::string* error);

  PimApplication& pim() { return *pim_; }
  ZAverApplication& zaver() { return *zaver_; }
  TribuApplication& tribu() { return *tribu_; }

 private:
  bool answer(const std::vector<std::string>& parts, std::string* error);

  std::unique_ptr<PimApplication> pim_;
  std::unique_ptr<ZAverApplication> zaver_;
  std::unique_ptr<TribuApplication> tribu_;
};

}  // namespace talvenor::peerapps
