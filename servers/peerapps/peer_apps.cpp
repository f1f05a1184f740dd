/*
 * Dispatches the runner's "peer" commands to three simulated peers, each owned for the life of
 * this object. run splits the argument into words and puts "peer" in front so indices match the
 * written forms. It then routes to install, remove or answer, and each of these names a peer by
 * comparing against the classes' kName constants. Success prints one line to out; failure only
 * fills *error.
 */
#include "peerapps/peer_apps.h"

#include <cctype>
#include <climits>
#include <sstream>

#include "Tools/share/StrictNumber.h"

namespace talvenor::peerapps {

namespace {

// Commas become blanks and runs of whitespace separate words, so "pim  mpim,mpimapi" gives three
// non-empty words.
std::vector<std::string> words(std::string text) {
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

}  // namespace

const char* PeerApps::commandUsage() {
  return "peer install NAME [SCHEMES] | peer install pim|zaver VERSION | peer remove NAME (NAME: pim, zaver, tribu)\n"
         "peer answer pim|zaver|tribu approve|cancel";
}

PeerApps::PeerApps()
    : pim_(std::make_unique<PimApplication>()),
      zaver_(std::make_unique<ZAverApplication>()),
      tribu_(std::make_unique<TribuApplication>()) {}

void PeerApps::installAll() {
  pim_->install();
  zaver_->install();
  tribu_->install();
}

bool PeerApps::install(const std::string& name, const std::vector<std::string>& schemes, std::string* error) {
  bool known = true;
  bool installed = false;
  // A scheme never starts with a digit, so a word that does is a version.
  const bool byVersion = schemes.size() == 1 && name != TribuApplication::kName &&
                         std::isdigit(static_cast<unsigned char>(schemes[0][0]));
  int version = 0;
  // "peer install pim 2" gives schemes {"2"}, so byVersion holds and pim_->installVersion(2) runs.
  // For tribu, "2" is tried as a scheme instead.
  if (byVersion) {
    // A refusal's text becomes the error with the version usage added. Which versions exist is
    // left to installVersion.
    const auto read = readWholeNumber(schemes[0], "version", 1, INT_MAX);
    if (!read.value) {
      *error = read.refusal + " (usage: peer install pim|zaver VERSION)";
      return false;
    }
    version = static_cast<int>(*read.value);
  }
  if (name == PimApplication::kName) {
    installed = byVersion ? pim_->installVersion(version) : pim_->install(schemes);
  } else if (name == ZAverApplication::kName) {
    installed = byVersion ? zaver_->installVersion(version) : zaver_->install(schemes);
  } else if (name == TribuApplication::kName) {
    installed = tribu_->install(schemes);
  } else {
    known = false;
  }
  // An unknown name is reported ahead of a bad version or scheme.
  if (!installed) {
    *error = !known ? "no peer application named " + name
             : byVersion ? name + " has no version " + schemes[0]
                         : name + " has no such scheme";
  }
  return installed;
}

bool PeerApps::remove(const std::string& name, std::string* error) {
  if (name == PimApplication::kName) {
    pim_->remove();
  } else if (name == ZAverApplication::kName) {
    zaver_->remove();
  } else if (name == TribuApplication::kName) {
    tribu_->remove();
  } else {
    *error = "no peer application named " + name;
    return false;
  }
  return true;
}

bool PeerApps::answer(const std::vector<std::string>& parts, std::string* error) {
  // parts still starts with "peer" and "answer", so exactly four words means one name and one
  // verb.
  if (parts.size() != 4 || (parts[3] != "approve" && parts[3] != "cancel")) {
    *error = "an answer is approve or cancel (usage: peer answer pim|zaver|tribu approve|cancel)";
    return false;
  }
  const bool approve = parts[3] == "approve";
  if (parts[2] == TribuApplication::kName) return tribu_->answer(approve, error);
  if (parts[2] == PimApplication::kName) return pim_->answerSignOn(approve, error);
  if (parts[2] == ZAverApplication::kName) return zaver_->answer(approve, error);
  *error = "no peer application named " + parts[2] + " waits for an answer";
  return false;
}

bool PeerApps::run(const std::string& argument, std::ostream& out, std::string* error) {
  std::vector<std::string> parts = words(argument);
  // The added word makes parts[1] the command and parts[2] the peer name, as in the usage text.
  parts.insert(parts.begin(), "peer");
  bool ok = false;
  if (parts.size() >= 3 && parts[1] == "install") {
    ok = install(parts[2], {parts.begin() + 3, parts.end()}, error);
  } else if (parts.size() == 3 && parts[1] == "remove") {
    ok = remove(parts[2], error);
  } else if (parts.size() >= 3 && parts[1] == "answer") {
    ok = answer(parts, error);
  } else {
    *error = "no such peer command (usage: peer install NAME [SCHEMES|VERSION] | peer remove NAME | peer answer "
             "pim|zaver|tribu approve|cancel)";
  }
  if (!ok) return false;
  // For example, "install pim 2" prints "peer pim installed".
  const char* done = parts[1] == "install" ? " installed\n" : parts[1] == "remove" ? " removed\n" : " answered\n";
  out << "peer " << parts[2] << done;
  return true;
}

}  // namespace talvenor::peerapps
