// Loaded first: the namespaces every other script of the package adds to.
var iravezi = {
  version: 1,
  oauth: { accessToken: "", openId: "", expirationDate: 0 },
  iauth: {},
  result: {},
  localresult: {},
  netmonitor: { status: "" },
  share: {}
};
var iravezi_base = {};
