#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace Vxlan {

/// The keys of a collection by their values, so that the keys that hold a value are found without
/// a walk over the collection. Its owner has it take in every key that changes. `project` gives
/// the value of an entry by which it is indexed: the entry itself, unless given.
template <class Key, class Value>
class KeysByValue {
public:
    /// Takes in the whole collection anew.
    template <class Entries, class Project = std::identity>
    void rebuild(Entries const& entries, Project const& project = {}) {
        clear();
        for (auto const& [key, entry] : entries) set(key, std::invoke(project, entry));
    }

    void clear() {
        values_.clear();
        pairs_.clear();
    }

    bool empty() const { return values_.empty(); }

    /// Takes in the key's entry, or its absence.
    template <class Entries, class Project = std::identity>
    void update(Entries const& entries, Key const& key, Project const& project = {}) {
        set(key, entries.contains(key) ? std::optional<Value>(std::invoke(project, entries.get(key))) : std::nullopt);
    }

    /// The lowest key that holds the value, in the collection's own order.
    std::optional<Key> first(Value const& value) const { return keyOf(pairs_.lower_bound(value), value); }

    /// The lowest key above `after` that holds the value. A walk with `first` and `next` goes on
    /// after the key it stood on, as a walk over the collection does.
    std::optional<Key> next(Value const& value, Key const& after) const {
        return keyOf(pairs_.upper_bound(Pair(value, after)), value);
    }

private:
    using Pair = std::pair<Value, Key>;
    /// Pairs in the order of their values, then of their keys; a value alone finds the first of its pairs.
    struct Order {
        using is_transparent = void;
        bool operator()(Pair const& a, Pair const& b) const { return a < b; }
        bool operator()(Pair const& a, Value const& value) const { return a.first < value; }
        bool operator()(Value const& value, Pair const& a) const { return value < a.first; }
    };
    using Pairs = std::set<Pair, Order>;

    std::optional<Key> keyOf(typename Pairs::const_iterator pair, Value const& value) const {
        if (pair == pairs_.end() || !(pair->first == value)) return std::nullopt;
        return pair->second;
    }

    void set(Key const& key, std::optional<Value> const& value) {
        if (auto const held = values_.find(key); held != values_.end()) {
            if (value == held->second) return;
            pairs_.erase(Pair(held->second, key));
            values_.erase(held);
        }
        if (!value) return;
        values_.emplace(key, *value);
        pairs_.emplace(*value, key);
    }

    std::map<Key, Value> values_;  // what each key held when last taken in, to find its pair
    Pairs pairs_;
};

}  // namespace Vxlan
