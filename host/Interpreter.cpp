/*
 * Runs a text script against the agent and its entity database, one command per line. `run` passes
 * each line to `execute`, which picks the command by its first word; `add`, `set`, `del` and `get`
 * then resolve a path to a `Place` and act on it. A command that can't be carried out throws, and
 * `run` reports that with the line number and goes on with the next line. The agent is launched by
 * the constructor, but its mount group is completed only by `start`.
 */
#include "host/Interpreter.h"

#include <istream>
#include <ostream>

#include "host/Dump.h"
#include "platform/mdl/ActivityFacility.h"
#include "platform/mdl/Trace.h"

namespace Host {
namespace {

using Kind = Mdl::Attribute::Kind;

constexpr std::size_t maxReasonLength = 400;

// Ends the current command by an exception, which `run` turns into an error line. Since it never
// returns, code after a check can rely on what was checked.
template <class... Pieces>
[[noreturn]] void refuse(Pieces const&... pieces) {
    Mdl::throwRangeException(Mdl::concat(pieces...));
}

Mdl::String8 readWord(Mdl::TextReader& reader) {
    reader.skipBlanks();
    return Mdl::String8(reader.readWhile([](char c) { return c != ' ' && c != '\t'; }));
}

Mdl::String8 readRest(Mdl::TextReader& reader) {
    reader.skipBlanks();
    return Mdl::String8(reader.readWhile([](char) { return true; }));
}

/// The model type that ends an `add` line; null when the line gives none.
Mdl::Type const* readModelType(Mdl::TextReader& reader) {
    auto const name = readWord(reader);
    // Text after the type is refused before the name is looked up, and so also when the name is
    // unknown.
    reader.needEnd();
    if (name.empty()) return nullptr;
    Mdl::Type const* const type = Mdl::findType(name);
    if (!type || !type->isModel) refuse("unknown type ", Mdl::quote(name));
    return type;
}

void trace(Mdl::TextReader& reader) {
    auto const facility = readWord(reader);
    Mdl::TraceHandle* const handle = Mdl::findTraceHandle(facility);
    if (!handle) refuse("unknown trace facility ", Mdl::quote(facility));
    auto const level = reader.readInteger(0, Mdl::TraceHandle::maxLevel);
    // The level is set only after the whole line has proved well formed, so a refused line leaves
    // tracing as it was.
    reader.needEnd();
    handle->level = static_cast<int>(level);
}

/// One line of bounded length, whatever part of the input the reason quotes.
Mdl::String8 oneLine(std::string_view reason) {
    // The cut comes before the escaping, so no escape sequence is split, though the escaped text
    // can exceed the limit. A reason of 450 characters keeps its first 400 and gets the dots.
    return Mdl::escapeControls(reason.substr(0, maxReasonLength)) + (reason.size() > maxReasonLength ? "..." : "");
}

}  // namespace

Interpreter::Interpreter() : agent_(Daemonkit::launch("Vxlan::OvAgent::OvAgent", "OverlayAgent")) {}

// Returns false if any line failed, though the lines after it have still been run.
bool Interpreter::run(std::istream& script, std::ostream& out, std::ostream& errors) {
    bool allGood = true;
    std::string line;
    // Blank lines and comments count too, so the number in an error is the line's place in the
    // script.
    for (std::size_t number = 1; std::getline(script, line); ++number) {
        try {
            out << execute(line) << std::flush;
        } catch (std::exception const& error) {
            errors << Mdl::concat("line ", number, ": ", oneLine(error.what()), "\n") << std::flush;
            allGood = false;
        }
    }
    return allGood;
}

Mdl::String8 Interpreter::execute(std::string_view line) {
    // `getline` strips only the newline, so a script with CRLF line ends would otherwise leave a
    // carriage return in the last word.
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The callback lets a value name an entity by its path.
    Mdl::TextReader reader(line, [this](Mdl::String8 const& path) { return findEntity(path); });
    auto const command = readWord(reader);
    if (command.empty() || command.starts_with('#')) return {};
    if (command == "get") return get(reader);
    // The text comes out as a comment line, so output that mixes `echo` and `get` can still be
    // read as a script.
    if (command == "echo") return Mdl::concat("# ", readRest(reader), "\n");

    if (command == "add") {
        add(reader);
    } else if (command == "set") {
        set(reader);
    } else if (command == "del") {
        del(reader);
    } else if (command == "trace") {
        trace(reader);
    } else if (command == "start") {
        reader.needEnd();
        start();
    } else if (command == "run") {
        reader.needEnd();
        Mdl::ActivityFacility::runUntilIdle();
    } else if (command == "stop") {
        reader.needEnd();
        // `started_` stays set, so a `start` after a `stop` is refused.
        Mdl::invoke(*agent_, "doCleanup");
    } else {
        refuse("unknown command ", Mdl::quote(command));
    }
    return {};
}

// Uses `readPlace` directly, because a path through directories that don't exist yet is allowed
// here: `addToDirectory` creates them.
void Interpreter::add(Mdl::TextReader& reader) {
    Place const place = readPlace(reader, database());
    if (place.hasUntypedKey) refuse("no entity at ", place.missing);
    // Directory entries leave here, before the checks that read `place.attribute`.
    if (place.kind == Place::Kind::dirEntry) return addToDirectory(place, reader);
    if (place.attribute->kind != Kind::entities) refuse(place.text, " holds no entity: use set");
    if (place.kind != Place::Kind::keyedEntry) refuse(place.text, " needs a key");
    // Reading the type also makes sure that the line ends here, so `store` gets a reader with
    // nothing left in it.
    if (readModelType(reader)) refuse("the collection entry ", place.text, " takes no type");
    if (!place.owner) refuse("no entity at ", place.missing);
    place.attribute->store(*place.owner, place.key, reader);
}

void Interpreter::addToDirectory(Place const& place, Mdl::TextReader& reader) {
    Mdl::Type const* const type = readModelType(reader);
    if (!type) refuse("the directory entry ", place.text, " needs a type");
    if (place.entity) {
        Mdl::Entity const& existing = *place.entity;
        // Adding an entity again with the same type changes nothing, so that part of a script can
        // be repeated. Another type is refused rather than replacing the entity.
        if (existing.fwkType() != type) refuse(place.text, " exists as ", Mdl::typeName(typeid(existing)));
        return;
    }
    auto dir = place.dir;
    // Creates all but the last name as directories. For the names `a`, `b`, `c` the loop makes `a`
    // and `b`, and the entity becomes `c` in `b`; a single name skips the loop.
    for (std::size_t i = 0; i + 1 < place.names.size(); ++i) dir = dir->createEntity<Mdl::Dir>(place.names[i]);
    dir->createEntity(*type, place.names.back());
}

void Interpreter::set(Mdl::TextReader& reader) {
    Place const place = readKnownPlace(reader);
    if (!place.missing.empty()) refuse("no entity at ", place.missing);
    if (place.kind == Place::Kind::dirEntry || place.attribute->kind == Kind::entities) {
        refuse(place.text, " holds no value");
    }
    // A collection of values needs a key to say which entry is meant, while a single attribute is
    // stored without one.
    if (place.attribute->kind == Kind::values && place.kind != Place::Kind::keyedEntry)
        refuse(place.text, " needs a key");
    place.attribute->store(*place.owner, place.key, reader);
}

void Interpreter::del(Mdl::TextReader& reader) {
    Place const place = readKnownPlace(reader);
    reader.needEnd();
    if (place.kind == Place::Kind::attribute) refuse(place.text, " is no entry of a collection or a directory");
    // Deleting what is already gone succeeds silently, but a path under an unknown directory has
    // been refused by `readKnownPlace`.
    if (!place.missing.empty()) return;
    if (place.kind == Place::Kind::keyedEntry) return place.attribute->erase(*place.owner, place.key);
    // A mounted entity, or one that holds a mounted one, must stay in the database.
    if (database().isMounted(*place.entity)) refuse(place.text, " is mounted");
    if (database().holdsMount(*place.entity)) refuse(place.text, " holds a mounted entity");
    place.dir->deleteEntity(place.names.back());
}

Mdl::String8 Interpreter::get(Mdl::TextReader& reader) {
    reader.skipBlanks();
    if (reader.atEnd()) return dump(database());
    Place const place = readKnownPlace(reader);
    reader.needEnd();
    return dump(place);
}

void Interpreter::start() {
    // The flag is set before the mount group completes, so a second `start` is refused even if the
    // first one threw.
    if (std::exchange(started_, true)) refuse("the agent has been started already");
    Daemonkit::mountGroupOf(*agent_)->complete();
}

Place Interpreter::readKnownPlace(Mdl::TextReader& reader) const {
    Place place = readPlace(reader, database());
    if (place.underUnknownDirectory) refuse("unknown path ", place.missing);
    return place;
}

Mdl::Ptr<Mdl::Entity> Interpreter::findEntity(Mdl::String8 const& path) const {
    Mdl::TextReader reader(path);
    Place const place = readPlace(reader, database());
    // Text left over after the path means that it names no entity, even if its beginning does.
    return reader.atEnd() ? place.entity : nullptr;
}

}  // namespace Host
