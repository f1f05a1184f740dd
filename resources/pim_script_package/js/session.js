// The login session the package keeps for the native client: it reads the
// values back from iravezi.oauth and writes them there itself.
iravezi.session = {
  isValid: function () {
    var session = iravezi.oauth;
    return typeof session.accessToken === "string" && session.accessToken !== "" &&
      typeof session.openId === "string" && session.openId !== "" &&
      Number(session.expirationDate) > new Date().getTime();
  }
};

// A login finished on any route: the token, the open id and the expiry in
// milliseconds since 1970.
iravezi.result.loginComplete = function (accessToken, openId, expirationDate) {
  iravezi.oauth.accessToken = accessToken === undefined || accessToken === null ? "" : String(accessToken);
  iravezi.oauth.openId = openId === undefined || openId === null ? "" : String(openId);
  iravezi.oauth.expirationDate = Number(expirationDate) || 0;
  return "true";
};
