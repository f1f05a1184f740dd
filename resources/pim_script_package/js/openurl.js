// URLs the application was opened with that the native side did not route
// itself, URL-encoded ("+" for a space). A URL of the application's Pim
// reply scheme belongs to the SDK: an answer of the Pim or ZAver
// application (host "zvapp") goes to the sign-on reader, any other (a
// browser sign-in's reply) to the sign-in page; "YES" for those. Any other
// URL, or text that does not decode, is not the SDK's: "NO". The routes get
// the text as it came and decode it themselves.
iravezi.localresult.decode = function (encoded) {
  try {
    return decodeURIComponent(String(encoded).replace(/\+/g, " "));
  } catch (e) {
    return null;
  }
};

iravezi.localresult.handleAuthorizeResult = function (encoded) {
  var url = iravezi.localresult.decode(encoded);
  if (url === null || !iravezi.iauth.appId) return "NO";
  var parts = /^([A-Za-z][A-Za-z0-9+.\-]*):\/\/([^\/?#]*)/.exec(url);
  if (!parts || parts[1].toLowerCase() !== iravezi.route.replyScheme().toLowerCase()) return "NO";
  var params = { urlStr: String(encoded) };
  if (parts[2].toLowerCase() === "zvapp") {
    return iravezi.native.callWith("oauth", "jsCallHandleOpenUrlByOpenApi", params) === "YES" ? "YES" : "NO";
  }
  iravezi.native.callWith("oauth", "jsCallHandleOpenURLByOAuth", params);
  return "YES";
};
