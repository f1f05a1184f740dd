// The network's state as the native side reports it.
iravezi.netmonitor.statusChanged = function (status) {
  iravezi.netmonitor.status = status;
  return status;
};
