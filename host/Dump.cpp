/*
 * Writes entities out as script lines by walking directories and model attributes recursively.
 * Entities become `add` lines and plain values `set` lines, collected in two separate strings that
 * are joined only at the end.
 */
#include "host/Dump.h"

namespace Host {
namespace {

class Script {
public:
    Mdl::String8 text() const { return adds_ + sets_; }

    void addDirEntry(Mdl::String8 const& path, Mdl::Entity const& entity) {
        // The line is written before the descent, so a directory is added ahead of what it holds.
        adds_ += Mdl::concat("add ", path, " ", Mdl::typeName(typeid(entity)), "\n");
        addContents(path, entity);
    }

    void addContents(Mdl::String8 const& path, Mdl::Entity const& entity) {
        // A directory is listed by its entries alone. Any other entity is listed by the attributes
        // of its model type, and adds nothing if it has no such type.
        if (auto const* dir = dynamic_cast<Mdl::Dir const*>(&entity)) {
            for (auto const& [name, entry] : dir->entityRef()) addDirEntry(joinPath(path, name), *entry);
        } else if (Mdl::Type const* const type = entity.fwkType()) {
            for (auto const& attribute : type->attributes) addAll(joinPath(path, attribute->name), entity, *attribute);
        }
    }

    void addAll(Mdl::String8 const& path, Mdl::Entity const& owner, Mdl::Attribute const& attribute) {
        for (auto const& entry : attribute.entries(owner, {})) {
            // An entry without a key stands at the attribute's own path. An entity under key 5 of
            // `p` gives `add p[5]`, and its contents follow under that path.
            addEntry(entry.key.empty() ? path : Mdl::concat(path, "[", entry.key, "]"), entry);
        }
    }

    void addEntry(Mdl::String8 const& path, Mdl::Attribute::Entry const& entry) {
        if (entry.entity) {
            adds_ += Mdl::concat("add ", path, "\n");
            addContents(path, *entry.entity);
        } else {
            sets_ += Mdl::concat("set ", path, " ", entry.value, "\n");
        }
    }

private:
    Mdl::String8 adds_;
    Mdl::String8 sets_;
};

}  // namespace

Mdl::String8 dump(Place const& place) {
    Script script;
    // A place that doesn't exist gives an empty script, and the pointers read below are not
    // touched.
    if (!place.missing.empty()) return {};
    switch (place.kind) {
        case Place::Kind::dirEntry:
            script.addDirEntry(place.text, *place.entity);
            break;
        case Place::Kind::attribute:
            script.addAll(place.text, *place.owner, *place.attribute);
            break;
        case Place::Kind::keyedEntry:
            for (auto const& entry : place.attribute->entries(*place.owner, place.key))
                script.addEntry(place.text, entry);
            break;
    }
    return script.text();
}

Mdl::String8 dump(Hubstore::EntityManager const& database) {
    Script script;
    // The root itself gets no `add` line, only what is in it.
    script.addContents("", *database.root());
    return script.text();
}

}  // namespace Host
