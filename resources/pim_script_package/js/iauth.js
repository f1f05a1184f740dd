// Sign-in: the entry points the native client evaluates. The client passes
// each value as a string literal: the app id, and the permissions joined
// by ",".
iravezi.iauth.init = function (appId) {
  iravezi.iauth.appId = String(appId);
  // Runs after every load of the page: the analytics start once per page.
  if (iravezi.iauth.analyticsStartedFor !== iravezi.iauth.appId) {
    iravezi.iauth.analyticsStartedFor = iravezi.iauth.appId;
    iravezi.native.call("sdk_reportUtils", "startPim4Connect", iravezi.iauth.appId);
  }
  return "true";
};

iravezi.iauth.permissionList = function (permissions) {
  if (Object.prototype.toString.call(permissions) === "[object Array]") return permissions.slice(0);
  if (permissions === undefined || permissions === null || permissions === "") return [];
  return String(permissions).split(",");
};

// A new login: through the Pim application when it can sign the user in,
// else through ZAver when the route data asks for it and it can, else on
// the web sign-in page. "true" when one of them started.
iravezi.iauth.login = function (permissions) {
  iravezi.iauth.permissions = iravezi.iauth.permissionList(permissions);
  return iravezi.route.start(iravezi.iauth.permissions) ? "true" : "false";
};

// More permissions for the signed-in user: the web sign-in page adds them
// to the session's token; without a session it is a new login.
iravezi.iauth.inAuth = function (permissions) {
  var added = iravezi.iauth.permissionList(permissions);
  if (!iravezi.session.isValid()) return iravezi.iauth.login(added);
  return iravezi.route.openWebPage(added, iravezi.oauth.accessToken) ? "true" : "false";
};
