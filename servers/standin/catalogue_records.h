// The shapes in which the services hand out bank records: list items of
// the book lists, the short "BookInfo" entries of topics, free banks and
// companion lists, and the full record of the book-detail reply. Also the
// category questions the lists ask (which category a bank belongs to).
//
// Thread safety: pure functions over immutable data.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/collections.h"

namespace talvenor::standin {

class ServiceData;

// {"id","name","pic","author","date","version","downum","size"}.
platform::DictionaryRef bookListItem(const platform::Dictionary& book);
// {"name","pic","downNum","size","id"}.
platform::DictionaryRef bookInfoItem(const platform::Dictionary& book);
// The book-detail record; "size" in kilobytes.
platform::DictionaryRef bookDetail(const platform::Dictionary& book);

// {"count": the number of books, "item": the list items from `first` on,
// at most `pageSize` of them}.
platform::DictionaryRef bookPage(const std::vector<platform::DictionaryRef>& books, long long first,
                                 long long pageSize);

// The category tree of "classes.json": every category may hold
// "children" of its own, to any depth. The category with that id at any
// depth, or nullptr.
platform::DictionaryRef categoryWithId(const ServiceData& data, const std::string& typeId);
// Every category, parents before their children.
std::vector<platform::DictionaryRef> allCategories(const ServiceData& data);

// Whether the bank belongs to the category `typeId`, directly or through
// any of the category's ancestors.
bool bookIsInCategory(const ServiceData& data, const platform::Dictionary& book, const std::string& typeId);

// Whether the bank's name or author holds the keyword.
bool bookHoldsKeyword(const platform::Dictionary& book, const std::string& keyword);

// "BookInfo" entries for the bank ids, in order, skipping unknown ids.
platform::ArrayRef bookInfoList(const ServiceData& data, const platform::Array& ids);

}  // namespace talvenor::standin
