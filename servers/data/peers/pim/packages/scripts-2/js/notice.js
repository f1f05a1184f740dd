// The stand-in's newer script package: version 2 of the built-in scripts,
// with one script only version 2 carries.
iravezi.version = 2;
iravezi.notice = function () {
  return "version " + iravezi.version;
};
