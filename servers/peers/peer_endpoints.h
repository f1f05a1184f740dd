// The peer platforms' endpoints, each platform adding its own to the
// routing table. The platforms' APIs share one origin on the stand-in, told
// apart by path, as their paths differ.
//
// Thread safety: as the routing table's (routing/routes.h).
#pragma once

#include "routing/routes.h"

namespace talvenor::peers {

class PeerData;

// The Pim open API: GET and POST of every call the data knows, at "/" and
// the call ("/user/get_user_info"), answered with the call's reply;
// "/user/get_user_info" with an "access_token" answers by the tokens of
// the Pim data: the profile, 100030 without the permission, 100016 for an
// unknown token.
void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data);

// The Pim script package service: "/pub/check_bizup" answers {"type": 1,
// "version": v, "url": the package} when the package offered for "biz" is
// newer than "hver", else {"type": 0}; "/pub/packages/<name>.zip" serves
// the signed packages.
void addPimScriptPackageEndpoints(serving::Routes& routes, const PeerData& data);

// The Pim web-page host: its root ("/", the page "index.html"), every page
// of the data by file name ("/share.html"), "/redirect.html", which sends
// the client on to the share page, and "/never.html", which never ends
// (held after its first bytes until the server stops).
void addPimWebPageEndpoints(serving::Routes& routes, const PeerData& data);
// The Tribu API: "/v2/user/batch" (GET, the users of "userIds"),
// "/v2/status/put" (POST) and "/v2/photo/upload" (POST with one multipart
// file part "file"). Each checks the caller's token: "Bearer <token>" of a
// bearer token, or a MAC signature recomputed over the timestamp, nonce,
// method, target, the "Host" text and "80". Answers {"response": ...} or
// {"error": {"code", "message"}}.
void addTribuApiEndpoints(serving::Routes& routes, const PeerData& data);

}  // namespace talvenor::peers
