// Namespace repair for nodes grafted into a tree: binds names still in the
// "{URI}:local" or "prefix:local" form to declarations in scope at the graft
// point, and drops declarations that duplicate one already in scope there,
// rebinding the nodes that used them.
//
// Thread safety: none; changes the tree in place.
#pragma once

#include <libxml/tree.h>

namespace talvenor {

// REQUIRES: `node` (an element or attribute; others are left alone) is
// already linked under `graftPoint` or is `graftPoint` itself.
void fixUpNamespacesForNode(xmlNodePtr node, xmlNodePtr graftPoint);

}  // namespace talvenor
