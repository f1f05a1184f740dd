// Pages the package opens in a native web view ask before each load:
// "true" lets web pages load, anything else (another application's or the
// SDK's own schemes) stays out of the page.
appUtils.nativeWebViewCallback = function (url) {
  return /^(https?|about):/i.test(String(url)) ? "true" : "false";
};
