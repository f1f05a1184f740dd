// The peer platforms' endpoints, each platform adding its own to the
// routing table. The platforms' APIs share one origin on the stand-in, told
// apart by path, as their paths differ.
//
// Thread safety: as the routing table's (routing/routes.h).
#pragma once

#include "routing/routes.h"

namespace talvenor::peers {

class PeerData;
class PimAuthorizer;
class PimCollector;

// The Pim open API: GET and POST of every call the data knows, at "/" and
// the call ("/user/get_user_info"), answered with the call's reply. A call
// with an "access_token" is checked against the user the token names
// (pim_token_users.h):
// 100016 for an unknown token, 100030 when the token's permissions lack the
// call's last path segment ("list_album"); "/user/get_user_info" then
// answers the token's user's nickname, and "/user/set_user_face" needs its
// multipart "picture" part (else 100001). The request log keeps every
// call, an upload's parts among its fields.
void addPimOpenApiEndpoints(serving::Routes& routes, const PeerData& data, const PimAuthorizer& authorizer);

// The Pim sign-in's script-call services, each reply wrapped for a script
// callback: GET "/user/user_login_statis" answers
// `_Callback({"ret": 0, "msg": ""});` when "access_token" names a user and
// "encrytoken" is the MD5 (lower-case hex) of the salt format
// (TALVENOR_PIM_LOGIN_SALT as it is when the routes are added, default
// the platform's own) filled with the
// token, "oauth_consumer_key" and the user's open id, else "ret" 1; GET
// "/oauth2.0/m_me" answers `callback( {"client_id", "openid"} );` for a
// known token, else `callback( {"error": 100016, ...} );`.
void addPimLoginEndpoints(serving::Routes& routes, const PeerData& data, const PimAuthorizer& authorizer);

// The Pim usage-report service: GET "/report/report" answers {"ret": 0};
// the server's request log keeps every report it got.
void addPimReportEndpoints(serving::Routes& routes);

// The Pim presence service: GET "/getonline?Type=1&<number>:<number>:..."
// answers, for each number in order, the entry "<number filled to ten
// characters with 0><status>;" with the status pim.json's "presence" gives
// the number ("0" for numbers it does not list).
void addPimPresenceEndpoints(serving::Routes& routes, const PeerData& data);

// What a share touches: POST "/pimconnectopen/upload_share_image" with a
// multipart part "share_image" answers {"ret": 0, "result": {"url": a new
// picture address}} (the request log keeps the picture's bytes), and
// {"ret": 1} without the part; GET "/previews/<name>" serves the pictures
// of pim/previews/.
void addPimShareEndpoints(serving::Routes& routes, const PeerData& data);

// The Pim connect service's policy: GET
// "/pimconnectopen/openapi/policy_conf" answers the data's policy
// (pim_policy.json); tests turn other answers on with canned-reply knobs.
void addPimPolicyEndpoints(serving::Routes& routes, const PeerData& data);

// The analytics collector: POST "/pimconnectutil/sdk" (pim_collector.h).
void addPimCollectorEndpoints(serving::Routes& routes, PimCollector& collector);

// The Pim OAuth page: GET "/oauth2.0/m_authorize" (pim_authorizer.h) and
// the page shown when a switch to the browser failed, "/oauth2.0/error.html".
void addPimAuthorizeEndpoints(serving::Routes& routes, PimAuthorizer& authorizer);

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
// The older Tribu REST API and its OAuth and widget pages:
// "/restserver.do" (POST; checks the API key, the session key and the MD5
// signature made with the session's secret, then answers the call),
// "/tribu_api/session_key" (a token's session key and secret),
// "/oauth/token" (the password grant), "/oauth/authorize" and the widget
// pages "/dialog/<name>" (forms submitting to "/callback.html" with the
// result: the token of an approving account, "flag=success"; links to
// cancel, to help inside the page's own space and to elsewhere),
// and "/callback.html".
void addTribuRestEndpoints(serving::Routes& routes, const PeerData& data);
// The older Tribu payments: "/spay/appStatus" (POST; checks "app_id" and
// "app_encode", the MD5 of app id, "time" and the app secret, and answers
// {"payStatusCodes": [100]}, or an {"error_code": 401} reply), the pay
// pages "/spay/iphone/test/submitOrder" (checks the token and "app_encode";
// links to "rrpay://success#..." with the order's values, to
// "rrpay://error?code=201...", to the deposit page and to "rrpay://error"
// without a code) and "/spay/iphone/test/fixOrder" (checks the token and
// "fix_encode"; links to "rrpay://repairsuccess#..." and
// "rrpay://repairerror?code=202..."), a failed check giving a page whose
// one link is the error with code 401, and the pay site's deposit page
// "/pay/main/ui/entry/deposit/payment.do". Other status codes by knob.
void addTribuPayEndpoints(serving::Routes& routes, const PeerData& data);

// The web authorize pages of Tribu ("/oauth/v2/wap/authorize") and Tarra
// Chirp ("/2/oauth2/authorize"), each a page with an "Approve" and a
// "Deny" link whose steps redirect to the caller's redirect address with
// the grant (Tribu: a token of tribu.json, bearer or, for "token_type"
// mac, with its MAC key; Chirp: a one-time code) or an error
// ("error_code", "error", "error_description"; 21330 for Chirp), with the
// caller's "state" carried back. An unknown client id or a redirect address
// the platform does not take is refused on the page, never redirected to.
// Tarra Chirp's API: "/2/oauth2/access_token" (POST; checks the app key,
// secret, grant type, and a code issued for the same redirect address,
// each code good once; answers "access_token", "uid", "remind_in",
// "expires_in", "refresh_token") and "/2/users/show.json" (checks "uid"
// and "access_token"; answers "id", "idstr", "name"). Errors are
// {"error", "error_code", "request"}. Users in chirp.json.
// Iravezi Chirp: its authorize page ("/cgi-bin/oauth2/authorize"; approve
// redirects with the token values after "#", deny with "checkType" error
// and "code" 101) and "/api/user/get_info" (GET and POST, form or
// multipart), which checks the OAuth 2.0 parameters or recomputes the
// OAuth 1.0 signature over the scheme, the "Host" text, the path and the
// sorted parameters, and answers {"ret", "errcode", "msg", "data"}. Data in
// iravezi_chirp.json.
void addOAuthEndpoints(serving::Routes& routes, const PeerData& data);

}  // namespace talvenor::peers
