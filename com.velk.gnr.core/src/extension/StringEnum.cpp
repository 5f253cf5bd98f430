/*
 * Stores enum items in a vector and finds them by id or by value. The flag mIdEqualsIndex is
 * shared by all id operations: while it is true, each id equals its item's position and lookup is
 * plain indexing, otherwise the items are searched in order. Code that changes mItems has to keep
 * the flag from being true wrongly; a false flag only costs time.
 */
#include "gnrx/StringEnum.h"

#include <algorithm>
#include <stdexcept>

namespace gnrx {

// Overwrites the items already present, so the array must hold at least mItems.size() entries. A
// null array leaves the items alone and only refreshes the flag.
void StringEnum::init(const PodItem* items) {
    if (items != nullptr) {
        for (std::size_t i = 0; i < mItems.size(); ++i) {
            mItems[i].id = items[i].id;
            mItems[i].value = items[i].value != nullptr ? items[i].value : L"";
            mItems[i].label = items[i].label != nullptr ? items[i].label : L"";
        }
    }
    updateIdEqualsIndex();
}

void StringEnum::init(ItemConstIterator first, ItemConstIterator last, const int* ids, std::size_t count) {
    addItems(first, last, ids, count);
}

// The order follows the source range, not the ids array, and ids without a matching item are
// passed over. Existing items stay in front.
void StringEnum::addItems(ItemConstIterator first, ItemConstIterator last, const int* ids, std::size_t count) {
    if (ids == nullptr)
        return;
    const int* idsEnd = ids + count;
    for (auto it = first; it != last; ++it) {
        if (std::find(ids, idsEnd, it->id) != idsEnd)
            addItem(it->id, it->value.c_str(), it->label.c_str());
    }
}

void StringEnum::addItem(std::int32_t id, const wchar_t* value, const wchar_t* label) {
    // The new item lands at position mItems.size(). With two items held, id 2 keeps the flag and
    // id 5 clears it; adding never sets it again.
    if (static_cast<std::size_t>(id) != mItems.size() || id < 0)
        mIdEqualsIndex = false;
    mItems.push_back(Item{id, value != nullptr ? value : L"", label != nullptr ? label : L""});
}

bool StringEnum::removeItem(std::int32_t id) {
    std::vector<Item>::iterator it;
    if (mIdEqualsIndex) {
        if (id < 0 || static_cast<std::size_t>(id) >= mItems.size())
            return false;
        it = mItems.begin() + id;
    } else {
        it = std::find_if(mItems.begin(), mItems.end(), [id](const Item& item) { return item.id == id; });
        if (it == mItems.end())
            return false;
    }
    // With ids 0, 1, 2, removing 2 leaves size 2 and the flag intact, while removing 0 moves ids 1
    // and 2 to positions 0 and 1, so direct indexing has to stop.
    mItems.erase(it);
    // Removing the last item keeps every other id at its position.
    if (id < 0 || static_cast<std::size_t>(id) != mItems.size())
        mIdEqualsIndex = false;
    return true;
}

void StringEnum::removeAllItems() {
    mItems.clear();
    mIdEqualsIndex = true;
}

std::int32_t StringEnum::getIdByValue(const wchar_t* value) const {
    if (value == nullptr)
        return -1;
    return getIdByValue(std::wstring(value));
}

// With equal values the first item wins.
std::int32_t StringEnum::getIdByValue(const std::wstring& value) const {
    for (const auto& item : mItems) {
        if (item.value == value)
            return item.id;
    }
    return -1;
}

// The pointer leads into mItems and holds only until the list is changed.
const StringEnum::Item* StringEnum::findById(std::int32_t id) const {
    if (mIdEqualsIndex) {
        if (id < 0 || static_cast<std::size_t>(id) >= mItems.size())
            return nullptr;
        return &mItems[static_cast<std::size_t>(id)];
    }
    for (const auto& item : mItems) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

const std::wstring& StringEnum::getValueById(std::int32_t id) const {
    const Item* item = findById(id);
    if (item == nullptr)
        throw std::invalid_argument("invalid enum id");
    return item->value;
}

// An unknown id gives null here, where getValueById throws.
const wchar_t* StringEnum::getCValueById(std::int32_t id) const {
    const Item* item = findById(id);
    return item != nullptr ? item->value.c_str() : nullptr;
}

void StringEnum::updateIdEqualsIndex() {
    mIdEqualsIndex = true;
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i].id < 0 || static_cast<std::size_t>(mItems[i].id) != i) {
            mIdEqualsIndex = false;
            break;
        }
    }
}

} // namespace gnrx
