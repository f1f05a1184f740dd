// The user's profile: "user/get_user_info" with the session's values. The
// application's own request ("getUserInfoResponse:") is delivered through
// the user-info route, which also tells the application; the SDK's own
// ("getUserInfoNotShowResponse:", for the nickname alone) through the
// route that does not.
iravezi.info.notShowCallback = "getUserInfoNotShowResponse:";
iravezi.info.userInfoRoute = "httpJsResponseCallbackUserInfo";

iravezi.info.getUserInfo = function (key, callback) {
  if (!iravezi.session.isValid()) return "false";
  var name = callback || key;
  var route = name === iravezi.info.notShowCallback ? "httpJsResponseNotShowCallbackUserInfo"
                                                     : iravezi.info.userInfoRoute;
  return iravezi.http.get("user/get_user_info", {}, name, route) ? "true" : "false";
};

// Asked by the native side while it handles a profile reply: whether the
// application itself asked for it.
iravezi.result.shouldUserGetUserInfo = function () {
  return iravezi.http.delivering === iravezi.info.userInfoRoute ? "true" : "false";
};

iravezi_base.getUserInfo = function () {
  return JSON.stringify({ openId: iravezi.oauth.openId });
};
