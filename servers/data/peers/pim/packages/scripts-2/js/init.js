// The stand-in's newer script package: the namespaces, version 2.
var iravezi = { version: 2, oauth: { accessToken: "", openId: "" }, share: {} };
var iravezi_base = {};
