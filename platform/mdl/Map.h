#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/mdl/Ptr.h"

namespace Mdl {

/// An object whose collections others read.
class CollectionOwner : public PtrInterface {
public:
    /// Runs before every lookup and every step of a walk. Shared memory found corrupt throws here.
    virtual void checkReadable() const {}
};

template <class Key, class Value, class Item>
class Walk;
template <class Key, class Value, class Item>
class View;

/// The runtime's one collection. It iterates in key order, and a walk survives any insertion or
/// deletion made while it runs.
template <class Key, class Value>
class Map {
public:
    using value_type = std::pair<Key, Value>;
    using const_iterator = Walk<Key, Value, value_type>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(Key const& key) const { return entries_.contains(key); }

    /// The stored value, or null. The pointer is good until the collection next changes.
    Value const* find(Key const& key) const {
        auto const entry = entries_.find(key);
        return entry == entries_.end() ? nullptr : &entry->second;
    }

    /// The stored value, or the default value for an absent key.
    Value get(Key const& key) const {
        Value const* const value = find(key);
        return value ? *value : Value{};
    }

    /// The lowest key whose value `matches`, which must not change the collection.
    std::optional<Key> findKey(auto const& matches) const {
        for (auto const& [key, value] : entries_) {
            if (matches(value)) return key;
        }
        return std::nullopt;
    }

    /// Returns whether anything changed.
    bool set(Key const& key, Value const& value) {
        auto const [entry, inserted] = entries_.try_emplace(key, value);
        if (inserted) return true;
        if (entry->second == value) return false;
        entry->second = value;
        return true;
    }

    /// Removes an entry and hands its value over, so that it dies outside the collection.
    std::optional<Value> take(Key const& key) {
        auto const entry = entries_.find(key);
        if (entry == entries_.end()) return std::nullopt;
        std::optional<Value> value = std::move(entry->second);
        entries_.erase(entry);
        ++erasures_;
        return value;
    }

    bool erase(Key const& key) { return take(key).has_value(); }

    void clear() {
        ++erasures_;
        std::exchange(entries_, {});
    }

    const_iterator begin() const { return {*this, nullptr}; }
    const_iterator end() const { return {}; }
    View<Key, Value, Key> keys() const { return {*this, nullptr}; }

private:
    template <class, class, class>
    friend class Walk;

    std::map<Key, Value> entries_;
    std::size_t erasures_ = 0;
};

/// The position of a walk. It holds a copy of its `Item`, a key or a (key, value) pair, so the
/// loop variable outlives the entry; after a deletion it goes on after the key it stood on.
template <class Key, class Value, class Item>
class Walk {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    using pointer = Item const*;
    using reference = Item const&;

    Walk() = default;
    Walk(Map<Key, Value> const& map, CollectionOwner const* owner)
        : map_(&map), owner_(owner), position_(map.entries_.begin()) {
        load();
    }

    reference operator*() const { return *item_; }
    pointer operator->() const { return &*item_; }

    Walk& operator++() {
        position_ = erasures_ == map_->erasures_ ? std::next(position_) : map_->entries_.upper_bound(key());
        load();
        return *this;
    }
    Walk operator++(int) {
        Walk before = *this;
        ++*this;
        return before;
    }

    bool operator==(Walk const& other) const {
        return item_ && other.item_ ? key() == other.key() : !item_ && !other.item_;
    }

private:
    static constexpr bool keysOnly = std::is_same_v<Item, Key>;

    Key const& key() const {
        if constexpr (keysOnly) {
            return *item_;
        } else {
            return item_->first;
        }
    }

    void load() {
        if (owner_) owner_->checkReadable();
        erasures_ = map_->erasures_;
        if (position_ == map_->entries_.end()) {
            item_.reset();
        } else if constexpr (keysOnly) {
            item_.emplace(position_->first);
        } else {
            item_.emplace(position_->first, position_->second);
        }
    }

    Map<Key, Value> const* map_ = nullptr;
    CollectionOwner const* owner_ = nullptr;
    typename std::map<Key, Value>::const_iterator position_{};
    std::size_t erasures_ = 0;
    std::optional<Item> item_;
};

/// Read access to a collection. It keeps the entity that holds the collection alive.
template <class Key, class Value, class Item = std::pair<Key, Value>>
class View {
public:
    using value_type = Item;
    using const_iterator = Walk<Key, Value, Item>;

    View(Map<Key, Value> const& map, CollectionOwner const* owner) : map_(&map), owner_(owner) {}

    std::size_t size() const { return map_->size(); }
    bool empty() const { return map_->empty(); }
    bool contains(Key const& key) const {
        if (owner_) owner_->checkReadable();
        return map_->contains(key);
    }
    /// The stored value, or the default value for an absent key.
    Value get(Key const& key) const
        requires std::is_same_v<Item, std::pair<Key, Value>>
    {
        if (owner_) owner_->checkReadable();
        return map_->get(key);
    }
    std::optional<Key> findKey(auto const& matches) const {
        if (owner_) owner_->checkReadable();
        return map_->findKey(matches);
    }

    const_iterator begin() const { return {*map_, owner_.get()}; }
    const_iterator end() const { return {}; }
    View<Key, Value, Key> keys() const { return {*map_, owner_.get()}; }

    /// The entry with the lowest key. The collection must not be empty.
    Item front() const { return *begin(); }

private:
    Map<Key, Value> const* map_;
    Ptr<CollectionOwner const> owner_;
};

/// A view of entities, which are read-only when `Target` is `const`.
template <class Key, class Target>
using EntityView = View<Key, Ptr<std::remove_const_t<Target>>, std::pair<Key, Ptr<Target>>>;

}  // namespace Mdl
