// The script the Pim sign-in client evaluates in its hidden web view
// before anything registers: it defines `SendCmd`, through which the
// registered native objects become script functions. A function takes at
// most its declared number of arguments, sends them as
// "iravezijsbridge://<object>/<function>?p0=..&p1=..&" through a hidden
// frame, and answers the value the native side set meanwhile
// (SendCmd.setReturnValue), or null when that is empty.
//
// Thread safety: a constant.
#pragma once

namespace talvenor {

extern const char* const kIraveziScriptBootstrap;

}  // namespace talvenor
