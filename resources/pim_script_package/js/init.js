// Loaded first: the namespaces every other script of the package adds to.
// The session values are the ones the native client reads back: the access
// token and open id as text ("" for none) and the expiry in milliseconds
// since 1970 (0 for none).
var iravezi = {
  version: 1,
  oauth: { accessToken: "", openId: "", expirationDate: 0 },
  iauth: {},
  result: {},
  localresult: {},
  netmonitor: { status: "" },
  info: {},
  share: {}
};
var iravezi_base = {};
// What the pages the package opens in native web views ask of it.
var appUtils = {};
