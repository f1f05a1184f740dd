// The class-level state of OpenApi (one set per process) and the helpers
// its two source files share. Internal to OpenApi.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "sdk/IraveziOpenApi_IOS/OpenApi.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor::open_api {

// Where the request waiting for an answer was saved.
struct WaitingRequest {
  bool general = false;  // the general pasteboard, under `name` as the type
  std::string name;      // the pasteboard's name or the item type
};

struct State {
  std::string registeredScheme;
  std::string lastPasteboard;
  std::optional<WaitingRequest> waiting;
  std::weak_ptr<IraveziSessionDelegate> delegate;
  std::weak_ptr<OpenApiClient> oldApi;
  std::weak_ptr<IraveziLoginDelegate> loginDelegate;
  // The URLs being handled now (absolute text): a URL is handled once,
  // and a handling that comes back to the same URL ends there.
  std::vector<std::string> urlsInHand;
  // The class as the scripts' target; script objects hold it weakly.
  std::shared_ptr<IraveziScriptTarget> scriptTarget;
};

State& state();

// A save wrote `name`: it is the last pasteboard and a request waits there.
void rememberSave(const std::string& name, bool general);

// The archive of a dictionary, and the dictionary of an archive from
// another application (the allow-list and the platform's limits); nullptr
// when it is refused or holds no dictionary.
std::optional<platform::Data> archiveDictionary(const platform::DictionaryRef& dictionary);
platform::DictionaryRef unarchiveDictionary(const platform::Data& data);

}  // namespace talvenor::open_api
