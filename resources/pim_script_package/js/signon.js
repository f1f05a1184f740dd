// The sign-on request to the Pim or ZAver application: the request is left
// on a pasteboard (the general one when the application reads it, else a
// new one of its own) and the application is opened with the pasteboard's
// name. It answers by opening the reply scheme, which the native side reads.
iravezi.signon = {
  pim: {
    name: "Pim",
    scheme: "mpimOpensdkSSoLogin",
    host: "SSoLogin",
    command: null,
    generalPasteboardProbe: "mpimopensdkapiV2://"
  },
  zaver: {
    name: "Zaver",
    scheme: "mzaveropensdkapi",
    host: "zvapp",
    command: "0",
    generalPasteboardProbe: "mzaveropensdkapiV2://"
  },

  // The request's entries; an unknown one ends them, as the native side
  // reads them in order.
  request: function (permissions) {
    var request = {
      permission: permissions.join(","),
      appid: iravezi.iauth.appId,
      ResponseType: "token",
      appScheme: iravezi.route.replyScheme()
    };
    var bundleId = iravezi.native.call("openapi", "getBundleIdentifier");
    var jsVersion = iravezi.native.call("openapi", "getJSVersion");
    if (bundleId !== null && jsVersion !== null) {
      request.bundleId = bundleId;
      request.jsVersion = jsVersion;
    }
    return request;
  },

  send: function (application, permissions) {
    var general = iravezi.native.callWith("openapi", "isSupportPastboard",
                                          { url: application.generalPasteboardProbe }) === "true";
    var request = iravezi.signon.request(permissions);
    var pasteboard = iravezi.native.callWith(
      "openapi", general ? "saveDictionaryByGeneralPastboardWithSchema" : "saveDictionary", request);
    if (!pasteboard) return false;
    var url = application.scheme + "://" + application.host + "/" + request.appScheme + "/" + pasteboard +
      (application.command === null ? "" : "/" + application.command) +
      "?generalpastboard=" + (general ? "1" : "0");
    return iravezi.native.callWith("openapi", "openURL", { url: url }) === "true";
  }
};
