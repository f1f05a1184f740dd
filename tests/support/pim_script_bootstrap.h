// A bootstrap for the Pim scripts' run environment, written to the
// contract the environment relies on, for tests that drive script calls
// through it: createClass makes the functions, a call loads its URL in a
// hidden frame and answers the value set meanwhile.
//
// Thread safety: a constant.
#pragma once

namespace talvenor::testing {

inline constexpr const char* kBootstrap = R"JS(
var SendCmd = {
  returnValue: null,
  created: [],
  createNameSpace: function (name) {
    var node = window;
    name.split('.').forEach(function (part) { node = node[part] = node[part] || {}; });
    return node;
  },
  createClass: function (name, json) {
    SendCmd.created.push(name + ' ' + json);
    var node = SendCmd.createNameSpace(name);
    JSON.parse(json).forEach(function (f) {
      node[f.funcName] = function () {
        return SendCmd.call(name, f.funcName, Array.prototype.slice.call(arguments, 0, f.argNum));
      };
    });
  },
  call: function (object, func, args) {
    var query = '';
    for (var i = 0; i < args.length; i++) query += 'p' + i + '=' + encodeURIComponent(args[i]) + '&';
    var url = 'iravezijsbridge://' + object + '/' + func + '?' + query;
    console.log('[API]' + url);
    var frame = document.createElement('iframe');
    frame.style.display = 'none';
    frame.src = url;
    frame.onload = function () { if (frame.parentNode) frame.parentNode.removeChild(frame); };
    document.body.appendChild(frame);
    var value = SendCmd.returnValue;
    SendCmd.returnValue = null;
    return value === null || value === '' ? null : value;
  },
  setReturnValue: function (value) { SendCmd.returnValue = value; }
};
)JS";

}  // namespace talvenor::testing
