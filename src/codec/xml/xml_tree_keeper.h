// XmlTreeKeeper: keeps one libxml2 tree (a whole document, or a node made
// outside any document) alive for as long as any wrapper of any of its
// nodes is alive. Wrappers that borrow a node share the keeper of the tree
// they were read from, so a borrowed view never outlives its memory.
//
// Subtrees unlinked through a borrowing wrapper are parked here and freed
// with the tree, so a stale wrapper of a removed node never points at freed
// memory.
//
// Thread safety: none; a tree and its wrappers are used by one thread at a
// time.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <vector>

namespace talvenor {

class XmlTreeKeeper final {
 public:
  // Takes ownership of a document or of a node of any kind (element,
  // attribute, text, namespace declaration...).
  static std::shared_ptr<XmlTreeKeeper> forDocument(xmlDocPtr document);
  static std::shared_ptr<XmlTreeKeeper> forNode(xmlNodePtr node);

  XmlTreeKeeper(const XmlTreeKeeper&) = delete;
  XmlTreeKeeper& operator=(const XmlTreeKeeper&) = delete;
  ~XmlTreeKeeper();

  // Someone else frees the tree from now on.
  void release() { frees_ = false; }
  // REQUIRES: `node` is unlinked from every tree.
  void keepDetached(xmlNodePtr node) { detached_.push_back(node); }

 private:
  XmlTreeKeeper(xmlDocPtr document, xmlNodePtr node) : document_(document), node_(node) {}

  xmlDocPtr document_;
  xmlNodePtr node_;
  bool frees_ = true;
  std::vector<xmlNodePtr> detached_;
};

// Frees a node of any kind that belongs to no tree.
void freeXmlNodeOfAnyKind(xmlNodePtr node);
// A deep copy, owned by the caller, of a node of any kind.
xmlNodePtr copyXmlNodeOfAnyKind(xmlNodePtr node);

// Initialises libxml2's parser once per process, before the first use.
void ensureXmlParserInitialised();

}  // namespace talvenor
