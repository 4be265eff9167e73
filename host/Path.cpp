/*
 * Turns the text of a path into a Place by walking the database and the type descriptions
 * together. A Walker starts at the root and reads one name at a time, going down through
 * directories until it meets an entity that is no directory, and from there through attributes and
 * keyed entries. Where a keyed entity does not exist, the walk goes on by its type alone, so later
 * names and keys are still checked.
 */
#include "host/Path.h"

namespace Host {
namespace {

/// Far deeper than any real path. It bounds the recursion of whatever walks the tree.
constexpr int maxDepth = 64;

bool isNameChar(char c) {
    return c != '/' && Mdl::isBareKeyChar(c);
}

class Walker {
public:
    Walker(Mdl::TextReader& reader, Hubstore::EntityManager const& database) : reader_(reader), database_(database) {
        place_.entity = database.root();
    }

    Place walk() {
        reader_.skipBlanks();
        // The 65th name raises, while 64 names with a slash after them still pass, since a
        // trailing slash ends the loop before the next count.
        for (int depth = 1;; ++depth) {
            if (depth > maxDepth) Mdl::throwRangeException("the path is too deep");
            step(readName());
            if (reader_.peek() != '/') break;
            reader_.needString("/");
            if (atEndOfPath()) break;
        }
        if (!atEndOfPath()) reader_.fail("the end of the path");
        return place_;
    }

private:
    bool atEndOfPath() const { return reader_.atEnd() || reader_.peek() == ' ' || reader_.peek() == '\t'; }

    Mdl::Name readName() {
        Mdl::Name name(reader_.readWhile(isNameChar));
        if (name.empty()) reader_.fail("a name");
        return name;
    }

    void step(Mdl::Name const& name) {
        // Once the kind has left dirEntry it does not come back, so what follows an attribute is
        // never looked up in a directory. An absent entry is taken for a directory, as nothing
        // tells its type.
        bool const inDirectory = place_.kind == Place::Kind::dirEntry && (!place_.entity || asDir());
        if (inDirectory) {
            stepIntoDirectory(name);
        } else {
            stepIntoAttribute(name);
        }
    }

    Mdl::Ptr<Mdl::Dir> asDir() const { return Mdl::dynamicCast<Mdl::Dir>(place_.entity); }

    // If a is a directory and a/b does not exist, a/b/c ends with `dir` at a, `names` holding b
    // and c, and `missing` set to a/b.
    void stepIntoDirectory(Mdl::Name const& name) {
        if (auto const dir = asDir()) {
            place_.dir = dir;
            place_.names.clear();
            place_.entity = dir->entityRef(name);
            underMount_ = underMount_ || database_.isMounted(*dir);
        } else {
            place_.underUnknownDirectory = !underMount_;
        }
        place_.names.push_back(name);
        place_.text = joinPath(place_.text, name);
        type_ = place_.entity ? place_.entity->fwkType() : nullptr;
        noteIfMissing();
        if (reader_.peek() != '[') return;
        if (place_.entity) Mdl::throwRangeException(place_.text + " is no collection");
        skipUntypedKey();
    }

    /// Under an absent directory entry there is no type to read a key by.
    void skipUntypedKey() {
        place_.underUnknownDirectory = !underMount_;
        place_.hasUntypedKey = true;
        // Brackets inside quotes do not count. For [a['x]']] the depth goes 1, 2, 1, 0; input that
        // ends early fails at needString.
        int depth = 0;
        do {
            reader_.readWhile([](char c) { return c != '[' && c != ']' && c != '\''; });
            if (reader_.peek() == '\'') {
                reader_.readQuoted();
            } else if (reader_.accept("[")) {
                ++depth;
            } else {
                reader_.needString("]");
                --depth;
            }
        } while (depth > 0);
    }

    void stepIntoAttribute(Mdl::Name const& name) {
        if (!type_) Mdl::throwRangeException(place_.text + " is no entity");
        place_.attribute = type_->attribute(name);
        if (!place_.attribute) Mdl::throwRangeException(Mdl::concat(type_->name, " has no attribute ", name));
        place_.kind = Place::Kind::attribute;
        // The owner is null when the entity before it is missing. With `type_` cleared below, a
        // further name fails unless a key leads on to a child type.
        place_.owner = std::exchange(place_.entity, nullptr);
        place_.key.reset();
        place_.text = joinPath(place_.text, name);
        type_ = nullptr;
        if (reader_.peek() == '[') stepIntoEntry(*place_.attribute);
    }

    void stepIntoEntry(Mdl::Attribute const& collection) {
        if (collection.kind == Mdl::Attribute::Kind::scalar)
            Mdl::throwRangeException(place_.text + " is no collection");
        reader_.needString("[");
        place_.key = collection.readKey(reader_);
        reader_.needString("]");
        place_.kind = Place::Kind::keyedEntry;
        place_.text += Mdl::concat("[", collection.keyText(place_.key), "]");
        type_ = collection.childType;
        if (!type_) return;
        // Without an owner, or without an entry for the key, the entity stays null while `type_`
        // is kept, so attributes beyond it can still be checked.
        if (place_.owner) {
            for (auto const& entry : collection.entries(*place_.owner, place_.key)) place_.entity = entry.entity;
        }
        noteIfMissing();
    }

    void noteIfMissing() {
        if (!place_.entity && place_.missing.empty()) place_.missing = place_.text;
    }

    Mdl::TextReader& reader_;
    Hubstore::EntityManager const& database_;
    bool underMount_ = false;
    Place place_;
    /// The type of the entity that the path names so far, whether or not it exists.
    Mdl::Type const* type_ = nullptr;
};

}  // namespace

Place readPlace(Mdl::TextReader& reader, Hubstore::EntityManager const& database) {
    return Walker(reader, database).walk();
}

Mdl::String8 joinPath(Mdl::String8 const& above, Mdl::String8 const& step) {
    return above.empty() ? step : Mdl::concat(above, "/", step);
}

}  // namespace Host
