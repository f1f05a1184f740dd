// Sharing to Pim: checks the pending message, lays its large data and
// opens Pim with the share, all through the native "nativeApi" operations.
// A link whose preview is still to be fetched waits for the native side to
// share it again once the preview is there (or has failed).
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
    if (Number(nativeApi.resendUrlObjectSyncShare()) === 7) return "0";
    nativeApi.setURLObjectPasteBoardDatas();
  } else {
    nativeApi.setCommonObjectPasteBoardDatas();
  }
  var url = "mpimapi://share?object_type=" + encodeURIComponent(record.object_type) +
    "&title=" + encodeURIComponent(record.object_title) +
    "&src_scheme=" + encodeURIComponent(nativeApi.getPimScheme());
  return String(nativeApi.openURL(url));
};
