// The bridge page's script: the namespace the script package fills in.
var iravezi = window.iravezi || {};
window.iravezi = iravezi;
