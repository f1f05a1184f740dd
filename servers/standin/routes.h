// The stand-in's endpoints: each service of the maker adds its endpoints to
// the routing table (see the add* functions below); files of the package
// host and the web host are served when no endpoint matches.
//
// Thread safety: as the routing table's (routing/routes.h).
#pragma once

#include "routing/routes.h"

namespace talvenor::standin {

using serving::Endpoint;
using serving::Exchange;
using serving::integerField;
using serving::jsonReply;
using serving::jsonText;
using serving::parseJson;
using serving::RecordedRequest;
using serving::Reply;
using serving::Routes;

class Accounts;
struct Account;
class OnlineQuestions;
class ServiceData;

// The services, each adding its endpoints. The accounts are shared by the
// services that sign users up and in.
void addAdminEndpoints(Routes& routes, const ServiceData& data, const OnlineQuestions& questions, Accounts& accounts);
void addBankServiceEndpoints(Routes& routes, const ServiceData& data, Accounts& accounts);

// {"user_id", "user_name", "email"} of the account.
platform::DictionaryRef accountRecord(const Account& account);
// The answer of both login services to a form of "username" and
// "password" (the upper-case MD5 of the password): {"status": 1, "info",
// "data": the account's record} when they match an account, else
// {"status": 0, "info"}.
Reply loginReply(const Accounts& accounts, const Exchange& exchange);
// The answer of the social-platform sign-in to a form of "username",
// "key" and "email": {"status": 1, "info", "data": the record of the key's
// account (made at its first sign-in)}, or {"status": 0, "info"} for an
// empty key.
Reply threeLoginReply(Accounts& accounts, const Exchange& exchange);
void addWebSiteEndpoints(Routes& routes, const ServiceData& data);
void addEbookEndpoints(Routes& routes, const ServiceData& data);
void addStoreEndpoints(Routes& routes, const ServiceData& data);

}  // namespace talvenor::standin
