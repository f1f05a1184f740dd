// Calls into the native objects the client registers for the package
// ("oauth", "openapi", "sdk_reportUtils"...). A dictionary goes over as JSON
// text, so every value stays data whatever it holds. An object or function
// that is not registered (the package runs before registration, or on a
// client without it) answers null instead of throwing, and so does a text
// result the native side had no value for ("(null)").
iravezi.native = {
  call: function (objectName, functionName) {
    var target = window[objectName];
    if (!target || typeof target[functionName] !== "function") return null;
    var answer = target[functionName].apply(target, Array.prototype.slice.call(arguments, 2));
    return answer === undefined || answer === "(null)" ? null : answer;
  },

  callWith: function (objectName, functionName, dictionary) {
    return iravezi.native.call(objectName, functionName, JSON.stringify(dictionary));
  },

  // Whether any of the URLs can be opened, that is, an application that
  // answers one of them is installed.
  canOpenAny: function (urls) {
    var probes = {};
    for (var i = 0; i < urls.length; i++) probes["url" + i] = urls[i];
    return iravezi.native.callWith("openApi", "isAppVersion", probes) === "true";
  }
};
