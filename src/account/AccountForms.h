// What the account screens share about talking to the services: the
// addresses of the sign-in and sign-up services, the form requests they
// send (POST, UTF-8, fields in order), how replies are judged, and what
// every sign-in does once it succeeded.
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireFormDataRequest;

// The question-bank service's password login and registration.
std::string passwordLoginURL();
std::string signUpURL();
// The administration service's base followed by `path` ("Login/index").
std::string adminURL(const std::string& path);

// A POST of the fields, in order, URL-encoded as UTF-8, with the time-out;
// a reply that names no charset is read as UTF-8.
std::shared_ptr<WireFormDataRequest> accountFormRequest(const std::string& url,
                                                        const std::vector<std::pair<std::string, std::string>>& fields,
                                                        double timeoutSeconds);

// The reply's "status" read as the integer of its "%@" text is 1.
bool replyStatusIsOne(const platform::Value& reply);
// The reply's "query"."run_number" read the same way is 1.
bool replyRunNumberIsOne(const platform::Value& reply);
// The reply's "info" text, or "" when it has none.
std::string replyInfo(const platform::Value& reply);

// The reply's user dictionary under `key` when `accepted(reply)` holds;
// null for a refusal, and for an acceptance without a user dictionary.
platform::DictionaryRef acceptedUser(const platform::Value& reply, const char* key,
                                     bool (*accepted)(const platform::Value&));

// The reply's "info" text when its "status" refuses (replyStatusIsOne does
// not hold); "" for an acceptance, whose "info" would tell of a success,
// which a sign-in without a usable user has no reason to show.
std::string refusalInfo(const platform::Value& reply);

// The longest user id and user name a record keeps, in bytes. The id names
// the user's folder and files ("TalvenorDB<id>"), which must stay well
// inside a file name's 255 bytes; the services' ids are short numbers. No
// real name comes near 1 KiB (an e-mail address has at most 254
// characters), while the record is read back at every id look-up, so a
// name of megabytes would slow every screen.
inline constexpr std::size_t kMaxUserIdBytes = 128;
inline constexpr std::size_t kMaxUserNameBytes = 1024;

// Whether `id` can be the signed-in user's: it names one folder and is at
// most kMaxUserIdBytes long. A stored id that is not is no user at all.
bool isUsableUserId(std::string_view id);

// The user record a successful sign-in stores, made from the reply as
// acceptedUser finds its user dictionary. Only what the application reads
// of a user is taken: "user_id" as text (a number as its decimal text),
// which must be a usable id, and "user_name" as text (a number likewise)
// of at most kMaxUserNameBytes when the reply has one; a "password" or
// anything else in the reply is left out. Null when the reply is refused,
// or its id is missing, empty, of another kind or not usable, or its name
// is of another kind or longer: such a reply signs nobody in.
platform::DictionaryRef signedInUserRecord(const platform::Value& reply, const char* key,
                                           bool (*accepted)(const platform::Value&));

// Makes the user the signed-in one as a sign-up does: the record becomes
// `record` (from signedInUserRecord), the user's database is opened and
// "LoginSuccess" is posted with its "user_name".
void becomeUser(const platform::DictionaryRef& record);

// Closes the current per-user database and opens the signed-in user's.
void switchToUserDatabase();
// Posts "LoginSuccess" with {"username": name}; without a name, with no
// user info.
void postLoginSuccess(const platform::Value& name);
// Posts "LoginSuccess" with no user info.
void postLoginSuccess();

}  // namespace talvenor
