#pragma once

#include "gnr/Export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gnrx {

// An enumeration of option values addressed by id and by value text, each with a label for
// the user interface. Read-only once built; then any number of threads may read it.
class GNR_API StringEnum {
public:
    struct Item {
        std::int32_t id = 0;
        std::wstring value; // the text stored in the option
        std::wstring label; // the text shown to the user
    };

    // A row of a static table.
    struct PodItem {
        int id;
        const wchar_t* value;
        const wchar_t* label;
    };

    using ItemConstIterator = std::vector<Item>::const_iterator;

    StringEnum() = default;
    StringEnum(const StringEnum&) = default;
    StringEnum& operator=(const StringEnum&) = default;
    StringEnum(StringEnum&&) noexcept = default;
    StringEnum& operator=(StringEnum&&) noexcept = default;
    ~StringEnum() = default;

    // From a static table, in table order.
    template <std::size_t N> explicit StringEnum(const PodItem (&items)[N]) : mItems(N) { init(items); }

    // The items of `source` whose id is one of `ids`, in the order of `source`.
    template <std::size_t N> StringEnum(const StringEnum& source, const int (&ids)[N]) {
        init(source.beginItems(), source.endItems(), ids, N);
    }

    // Copies the table into the existing items, one row per item; a null table copies nothing.
    // Then recomputes the id-equals-index flag.
    void init(const PodItem* items);
    // Appends the items of [first, last) whose id is one of the `count` ids.
    void init(ItemConstIterator first, ItemConstIterator last, const int* ids, std::size_t count);
    void addItems(ItemConstIterator first, ItemConstIterator last, const int* ids, std::size_t count);

    // Null texts are taken as empty.
    void addItem(std::int32_t id, const wchar_t* value, const wchar_t* label);
    // False when no item has the id.
    bool removeItem(std::int32_t id);
    void removeAllItems();

    // The id of the first item with exactly this value text; -1 for none and for null.
    std::int32_t getIdByValue(const wchar_t* value) const;
    std::int32_t getIdByValue(const std::wstring& value) const;
    // std::invalid_argument "invalid enum id" for an absent id.
    const std::wstring& getValueById(std::int32_t id) const;
    // Null for an absent id.
    const wchar_t* getCValueById(std::int32_t id) const;
    const std::wstring& operator[](std::int32_t id) const { return getValueById(id); }

    ItemConstIterator beginItems() const { return mItems.begin(); }
    ItemConstIterator endItems() const { return mItems.end(); }
    std::size_t size() const { return mItems.size(); }

    // True while every item's id equals its position; look-ups by id then index directly.
    bool idEqualsIndex() const { return mIdEqualsIndex; }
    void updateIdEqualsIndex();

private:
    // The item with the id, or null.
    const Item* findById(std::int32_t id) const;

    std::vector<Item> mItems;
    bool mIdEqualsIndex = true;
};

} // namespace gnrx
