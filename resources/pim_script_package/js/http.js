// Open-API calls through the native client. The client sends the request
// and parks the reply under the call's callback name, then calls
// iravezi.result.httpResponse; the package hands the reply on through the
// delivery route the call chose. Every call is reported to the analytics.
iravezi.http = {
  // Callback name -> delivery route of the calls in flight.
  pending: {},
  // The route delivering a reply right now, for the native side's
  // questions during that delivery.
  delivering: null,
  reportEvent: "requireApi",

  // GET of `path` under the API base with the session's values.
  get: function (path, params, callback, route) {
    return iravezi.http.send("httpGet", path, { params: params || {} }, callback, route);
  },

  // POST of `path`; the body is what the native side parked under `key`.
  post: function (path, key, callback, route) {
    return iravezi.http.send("httpPost", path, { params: {}, key: key }, callback, route);
  },

  send: function (method, path, fields, callback, route) {
    var request = {
      url: path,
      accesstoken: iravezi.oauth.accessToken,
      openid: iravezi.oauth.openId,
      appid: iravezi.iauth.appId,
      callback: callback
    };
    for (var name in fields) {
      if (fields.hasOwnProperty(name)) request[name] = fields[name];
    }
    iravezi.http.pending[callback] = route || "httpJsResponseCallback";
    iravezi.native.call("sdk_reportUtils", "trackCustomEvent", iravezi.http.reportEvent, path);
    iravezi.native.callWith("oauth", method, request);
    return true;
  }
};

// A reply is parked under `key`; `callback` names the delegate method. A
// reply the package did not ask for in this page is delivered plainly.
iravezi.result.httpResponse = function (key, callback) {
  var route = iravezi.http.pending.hasOwnProperty(key) ? iravezi.http.pending[key] : "httpJsResponseCallback";
  delete iravezi.http.pending[key];
  iravezi.http.delivering = route;
  try {
    iravezi.native.callWith("oauth", route, { key: key, callback: callback });
  } finally {
    iravezi.http.delivering = null;
  }
  return "true";
};
