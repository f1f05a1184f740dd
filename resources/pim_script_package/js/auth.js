// Sign-in: what the native side calls with fixed script texts.
iravezi.iauth.init = function (appId) {
  iravezi.iauth.appId = appId;
  return "true";
};

iravezi.iauth.login = function (permissions) {
  iravezi.iauth.permissions = permissions ? permissions.split(",") : [];
  return "true";
};

iravezi.result.loginComplete = function (accessToken, openId, expirationDate) {
  iravezi.oauth.accessToken = accessToken;
  iravezi.oauth.openId = openId;
  iravezi.oauth.expirationDate = expirationDate;
  return "true";
};

iravezi.result.shouldUserGetUserInfo = function () {
  return iravezi.oauth.accessToken !== "" ? "true" : "false";
};

iravezi.localresult.handleAuthorizeResult = function (url) {
  iravezi.localresult.lastURL = url;
  return "true";
};

iravezi_base.getUserInfo = function () {
  return JSON.stringify({ openId: iravezi.oauth.openId });
};

iravezi.netmonitor.statusChanged = function (status) {
  iravezi.netmonitor.status = status;
  return status;
};
