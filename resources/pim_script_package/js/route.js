// The choice of the way a login goes. The route data says which
// applications besides Pim may sign the user in; Pim is always asked first.
iravezi.route = {
  data: { zaver: true },

  // The applications' probes. Before system version 7 an older sign-on
  // interface is enough; from 7 on only the newest of each answers.
  pimProbes: function (systemVersion) {
    return systemVersion < 7 ? ["mpimOpensdkSSoLogin://pimapp", "mpimopensdkapiV2://pimapp"]
                             : ["mpimopensdkapiV2://pimapp"];
  },
  zaverProbes: function (systemVersion) {
    return systemVersion < 7
      ? ["mzaveropensdkapi://zvapp", "mzaveropensdkapi19://zvapp", "mzaveropensdkapiV2://zvapp"]
      : ["mzaveropensdkapiV2://zvapp"];
  },

  systemVersion: function () {
    return Number(iravezi.native.call("openapi", "getSystemOSVersion")) || 0;
  },

  // The scheme the applications answer on; only an application that
  // declares it can be signed in through another application.
  replyScheme: function () { return "iravezi" + iravezi.iauth.appId; },
  declaresReplyScheme: function (infoFunction) {
    return iravezi.native.callWith("openUi", infoFunction, { appSchema: iravezi.route.replyScheme() }) === "YES";
  },

  pimCanSignIn: function () {
    return iravezi.route.declaresReplyScheme("getPimInfo") &&
      iravezi.native.canOpenAny(iravezi.route.pimProbes(iravezi.route.systemVersion()));
  },
  zaverCanSignIn: function () {
    return iravezi.route.data.zaver === true && iravezi.route.declaresReplyScheme("getZAverInfo") &&
      iravezi.native.canOpenAny(iravezi.route.zaverProbes(iravezi.route.systemVersion()));
  },

  start: function (permissions) {
    if (!iravezi.iauth.appId) return false;
    if (iravezi.route.pimCanSignIn() && iravezi.route.signInThrough(iravezi.signon.pim, permissions)) return true;
    if (iravezi.route.zaverCanSignIn() && iravezi.route.signInThrough(iravezi.signon.zaver, permissions)) return true;
    return iravezi.route.openWebPage(permissions, null);
  },

  // The client is told which application goes first; when it has not sent
  // the request itself ("0"), the package sends it.
  signInThrough: function (application, permissions) {
    var sent = iravezi.native.callWith("oauth", "authorizeInappWithParams", { firstCallapp: application.name });
    return sent === "1" || iravezi.signon.send(application, permissions);
  },

  // The web sign-in page; with a token it adds the permissions to it.
  openWebPage: function (permissions, accessToken) {
    var params = {
      permission: permissions.join(","),
      appid: iravezi.iauth.appId,
      appScheme: iravezi.route.replyScheme()
    };
    if (accessToken) {
      params.isAdd = "1";
      params.accessToken = accessToken;
    }
    return iravezi.native.callWith("oauth", "authorizeInWebviewKitWithParams", params) === "true";
  }
};
