// Sharing to Pim: picks the large data of the pending message and hands
// the message to the native side through the "nativeApi" operations.
iravezi.share.shareMessageToPim = function (record) {
  if (!record || nativeApi.isRegistScheme() !== "YES") return "-1";
  var kinds = { PimApiImageObject: "img", PimApiExtendObject: "file" };
  var kind = kinds[record.object_type] || (record.isUrlObject === "YES" ? "url" : "");
  if (kind !== "" && nativeApi.isLargeDataLengthLegal(kind) !== "YES") return "-2";
  if (record.object_type === "PimApiImageObject") {
    nativeApi.setImageObjectPasteBoardDatas();
  } else if (record.object_type === "PimApiExtendObject") {
    nativeApi.setExtendObjectPasteBoardDatas();
  } else if (record.isUrlObject === "YES") {
    if (nativeApi.resendUrlObjectSyncShare() === 7) return "0";
    nativeApi.setURLObjectPasteBoardDatas();
  } else {
    nativeApi.setCommonObjectPasteBoardDatas();
  }
  return String(nativeApi.openURL(nativeApi.getPimScheme() + "://share"));
};
