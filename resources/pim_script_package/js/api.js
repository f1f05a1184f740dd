// The open-API calls the native client asks for by name ("<category>.<method>
// ('<callback>','<callback>')"). Each call names its path under the API
// base; a call that takes parameters posts what the native side parked
// under the callback name, the others ask with GET. Replies go to the
// delegate method named by the callback, the server's error codes turned
// into the SDK's on the way. Without a session nothing is asked ("false").
iravezi.zaver = iravezi.zaver || {};
iravezi.chirp = iravezi.chirp || {};
iravezi.info = iravezi.info || {};
iravezi.pub = iravezi.pub || {};

iravezi.api = {
  route: "httpJsResponseCallbackType2",

  // [category, method, callback, path, whether the native side parks parameters]
  calls: [
    ["zaver", "listAlbum", "getListAlbumResponse:", "photo/list_album", false],
    ["zaver", "listPhotos", "getListPhotoResponse:", "photo/list_photo", true],
    ["zaver", "addShare", "addShareResponse:", "share/add_share", true],
    ["zaver", "uploadPicture", "uploadPicResponse:", "photo/upload_pic", true],
    ["zaver", "addAlbum", "addAlbumResponse:", "photo/add_album", true],
    ["zaver", "sendBlog", "addOneBlogResponse:", "blog/add_one_blog", true],
    ["zaver", "sendMurmur", "addTopicResponse:", "topic/add_topic", true],
    ["chirp", "checkFans", "checkPageFansResponse:", "chirp/check_page_fans", true],
    ["chirp", "nickTips", "matchNickTipsResponse:", "chirp/get_nick_tips", true],
    ["chirp", "atFriends", "getIntimateFriendsResponse:", "chirp/get_intimate_friends", true],
    ["info", "getVipUserInfo", "getVipInfoResponse:", "user/get_vip_info", false],
    ["info", "getVipUserRichInfo", "getVipRichInfoResponse:", "user/get_vip_rich_info", false]
  ],

  // Asks the call's path; the reply goes to `callback`, the parameters are
  // the ones parked under `key`.
  send: function (call, key, callback) {
    if (!iravezi.session || !iravezi.session.isValid()) return "false";
    var name = callback || key;
    var sent = call[4] ? iravezi.http.post(call[3], key, name, iravezi.api.route)
                       : iravezi.http.get(call[3], {}, name, iravezi.api.route);
    return sent ? "true" : "false";
  },

  // The call whose delegate method is `callback`; null for none.
  byCallback: function (callback) {
    for (var i = 0; i < iravezi.api.calls.length; i++) {
      if (iravezi.api.calls[i][2] === callback) return iravezi.api.calls[i];
    }
    return null;
  }
};

(function () {
  for (var i = 0; i < iravezi.api.calls.length; i++) {
    (function (call) {
      iravezi[call[0]][call[1]] = function (key, callback) { return iravezi.api.send(call, key, callback); };
    })(iravezi.api.calls[i]);
  }
})();

// A call named by the delegate method that takes its reply: the parameters
// the native side parked under that name are posted to the call's path.
iravezi.pub.jscall = function (key, callback) {
  var call = iravezi.api.byCallback(key);
  if (!call) return "false";
  return iravezi.api.send([call[0], call[1], call[2], call[3], true], key, callback);
};

// The story dialog: the native side parked the story; it checks the
// session and the title and shows the dialog ("YES").
iravezi.localresult.sendStory = function () {
  var answer = iravezi.native.callWith("oauth", "sendStoryImple", {
    accesstoken: iravezi.oauth.accessToken,
    openid: iravezi.oauth.openId
  });
  return answer === "YES" ? "true" : "false";
};
