// A script only version 2 carries.
iravezi.notice = function () {
  return "version " + iravezi.version;
};
