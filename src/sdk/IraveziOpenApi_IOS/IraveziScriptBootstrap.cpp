#include "sdk/IraveziOpenApi_IOS/IraveziScriptBootstrap.h"

namespace talvenor {

// Existing namespace nodes are reused, so a second `createClass` on the same path adds to it. With
// a null namespace or JSON, the script alerts and defines nothing. Extra arguments are dropped:
// with `argNum` 1, f('a','b') sends "p0=a&".
const char* const kIraveziScriptBootstrap = R"JS(
var SendCmd = {
  _RETURN_VALUE: undefined,
  createNameSpace: function (path) {
    var node = window;
    path.split('.').forEach(function (part) {
      if (!node[part]) node[part] = {};
      node = node[part];
    });
    return node;
  },
  createClass: function (nameSpace, methodJSON) {
    if (nameSpace == null || methodJSON == null) {
      window.alert('nameSpace = ' + nameSpace + ' methodJSon = ' + methodJSON);
      return;
    }
    var node = SendCmd.createNameSpace(nameSpace);
    JSON.parse(methodJSON).forEach(function (entry) {
      node[entry.funcName] = function () {
        var count = Math.min(arguments.length, entry.argNum);
        var query = '';
        for (var i = 0; i < count; i++) query += 'p' + i + '=' + encodeURIComponent(arguments[i]) + '&';
        return SendCmd._sendMessageToObjectC(nameSpace, entry.funcName, query);
      };
    });
  },
  _call: function (scheme, object, func, query) {
    var url = scheme + object + '/' + func + (query ? '?' + query : '');
    console.log('[API]' + url);
    var value = SendCmd._openURL(url);
    return value === undefined || value === null || value === '' ? null : value;
  },
  _sendMessageToObjectC: function (object, func, query) {
    return SendCmd._call('iravezijsbridge://', object, func, query);
  },
  _sendHttpUrlReq: function (object, func, query) {
    return SendCmd._call('sendhttpurl://', object, func, query);
  },
  _createObject: function (object, func, query) {
    return SendCmd._sendMessageToObjectC(object, func, query);
  },
  _endfunc: function (object, func, query) {
    return SendCmd._sendMessageToObjectC(object, func, query);
  },
  _openURL: function (url) {
    var frame = document.createElement('iframe');
    frame.style.display = 'none';
    frame.onload = function () {
      if (frame.parentNode) frame.parentNode.removeChild(frame);
    };
    frame.src = url;
    document.body.appendChild(frame);
    var value = SendCmd._RETURN_VALUE;
    SendCmd._RETURN_VALUE = undefined;
    return value;
  },
  setReturnValue: function (value) {
    SendCmd._RETURN_VALUE = value;
  }
};
)JS";

}  // namespace talvenor
