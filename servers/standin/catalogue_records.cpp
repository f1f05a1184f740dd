/*
 * Turns catalogue book dictionaries into the shapes the services send and answers category
 * questions over the tree that ServiceData::classes() holds. Each category lookup flattens the
 * tree again through allCategories, parents before children, and parentOf and bookIsInCategory
 * build on that walk, so one membership check costs several full walks of the tree. pick copies
 * only the keys a record holds, while bookInfoItem and the "class_id" and "class_name" keys of
 * bookDetail are set whatever the record holds.
 */
#include "standin/catalogue_records.h"

#include <algorithm>

#include "standin/service_data.h"

namespace talvenor::standin {

namespace {

platform::DictionaryRef pick(const platform::Dictionary& book, std::initializer_list<const char*> keys) {
  auto out = platform::Dictionary::make();
  // A key the record lacks (the generated banks have no "dir", "pages"...)
  // is left out of the reply.
  for (const char* key : keys) {
    if (const platform::Value& value = book.objectForKey(key); !value.isAbsent()) out->setObject(value, key);
  }
  return out;
}

// Depth-first, pre-order: a category is pushed before its children are walked; an entry that is
// not a dictionary is skipped together with anything below it.
void collectCategories(const platform::Array* level, std::vector<platform::DictionaryRef>& out) {
  if (!level) return;
  for (const auto& entry : *level) {
    auto category = entry.asDictionary();
    if (!category) continue;
    out.push_back(category);
    collectCategories(category->objectForKey("children").asArray().get(), out);
  }
}

// The parent category of a category, or "" for a top-level one.
std::string parentOf(const ServiceData& data, const std::string& typeId) {
  // Scans the direct children of every category and returns the first parent found in tree order;
  // an unknown id, like a top-level one, yields "".
  for (const auto& category : allCategories(data)) {
    auto children = category->objectForKey("children").asArray();
    if (!children) continue;
    for (const auto& child : *children) {
      auto sub = child.asDictionary();
      if (sub && sub->stringForKey("typeID") == typeId) return category->stringForKey("typeID");
    }
  }
  return "";
}

}  // namespace

platform::DictionaryRef bookListItem(const platform::Dictionary& book) {
  return pick(book, {"id", "name", "pic", "author", "date", "version", "downum", "size"});
}

platform::DictionaryRef bookInfoItem(const platform::Dictionary& book) {
  auto item = platform::Dictionary::make();
  item->setObject(book.objectForKey("name"), "name");
  item->setObject(book.objectForKey("pic"), "pic");
  item->setObject(book.objectForKey("downum"), "downNum");
  item->setObject(book.objectForKey("size"), "size");
  item->setObject(book.objectForKey("id"), "id");
  return item;
}

platform::DictionaryRef bookDetail(const platform::Dictionary& book) {
  // pick leaves out absent keys, and "size" is replaced just below in whole kilobytes rounded
  // down, so 1500 bytes becomes 1.
  auto detail = pick(book, {"id", "name", "pic", "author", "size", "dir", "downum", "date", "book_file", "abstract",
                            "version", "pulisher", "edition", "publishtime", "booknumber", "pages", "user"});
  // The detail reply counts the size in kilobytes.
  detail->setObject(platform::Value(book.objectForKey("size").longLongValue() / 1024), "size");
  detail->setObject(book.objectForKey("typeID"), "class_id");
  detail->setObject(book.objectForKey("class_name"), "class_name");
  return detail;
}

platform::DictionaryRef bookPage(const std::vector<platform::DictionaryRef>& books, long long first,
                                 long long pageSize) {
  auto items = platform::Array::make();
  const long long total = static_cast<long long>(books.size());
  // Example: with 25 books, first 20 and pageSize 10 give start 20 and end 25, five items; first
  // -1 clamps to 0 and first 40 to 25, an empty page, while "count" stays 25.
  const long long start = std::clamp(first, 0LL, total);
  // A negative pageSize means no limit, and pageSize 0 gives an empty page.
  const long long end = pageSize < 0 ? total : std::min(total, start + pageSize);
  for (long long i = start; i < end; ++i) items->addObject(bookListItem(*books[static_cast<size_t>(i)]));
  return platform::Dictionary::make({{"count", platform::Value(total)}, {"item", items}});
}

std::vector<platform::DictionaryRef> allCategories(const ServiceData& data) {
  std::vector<platform::DictionaryRef> categories;
  collectCategories(data.classes().get(), categories);
  return categories;
}

platform::DictionaryRef categoryWithId(const ServiceData& data, const std::string& typeId) {
  for (const auto& category : allCategories(data)) {
    if (category->stringForKey("typeID") == typeId) return category;
  }
  return nullptr;
}

bool bookIsInCategory(const ServiceData& data, const platform::Dictionary& book, const std::string& typeId) {
  // The chain of ancestors ends at a top-level category; its length is
  // bounded by the number of categories, whatever the data holds.
  std::string current = book.stringForKey("typeID");
  // Example: with 5 categories at most 6 ids are compared, the book's own and up to five
  // ancestors; an empty "typeID" compares none, and an unknown one compares once before parentOf
  // returns "".
  for (std::size_t steps = allCategories(data).size() + 1; steps > 0 && !current.empty(); --steps) {
    if (current == typeId) return true;
    current = parentOf(data, current);
  }
  return false;
}

platform::ArrayRef bookInfoList(const ServiceData& data, const platform::Array& ids) {
  auto list = platform::Array::make();
  for (const auto& id : ids) {
    // Each id is looked up by its string value; ids with no book are skipped, so the list can be
    // shorter than the input.
    if (auto book = data.bookWithId(id.stringValue())) list->addObject(bookInfoItem(*book));
  }
  return list;
}

bool bookHoldsKeyword(const platform::Dictionary& book, const std::string& keyword) {
  // Both tests are case-sensitive substring searches, and an empty keyword matches every book.
  return book.stringForKey("name").find(keyword) != std::string::npos ||
         book.stringForKey("author").find(keyword) != std::string::npos;
}

}  // namespace talvenor::standin
