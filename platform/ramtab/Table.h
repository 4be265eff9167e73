#pragma once

#include <optional>

#include "platform/ferro/Exception.h"
#include "platform/mdl/Entity.h"
#include "platform/mdl/FunctionRef.h"

namespace Ramtab {

/// A shared-memory table with the attributes of `Base`. Here it is an entity of the database like
/// any other, except that a lookup or a step of a walk can find it corrupt.
template <class Base = Mdl::Entity>
class Table : public Base {
public:
    using Base::Base;

    /// Records a corruption that a reader has met.
    void corruptionDetected(Mdl::String8 const& message) const {
        ++corruptionCount_;
        lastCorruption_ = message;
    }
    /// Runs `read` and returns whether it ran to its end. A corruption that stops it is recorded.
    bool tryRead(Mdl::FunctionRef<void()> read) const {
        try {
            read();
            return true;
        } catch (Ferro::CorruptionDetectedException const& error) {
            corruptionDetected(error.msg());
            return false;
        }
    }
    std::size_t corruptionCount() const { return corruptionCount_; }
    Mdl::String8 const& lastCorruption() const { return lastCorruption_; }

    /// After that many more reads, every read raises the corruption exception until `repair`.
    void corruptAfter(std::size_t goodReads) { goodReads_ = goodReads; }
    void repair() { goodReads_.reset(); }

    void checkReadable() const override {
        if (!goodReads_) return;
        if (*goodReads_ == 0) {
            throw Ferro::CorruptionDetectedException("shared memory of " + this->name() + " is corrupt");
        }
        --*goodReads_;
    }

private:
    mutable std::optional<std::size_t> goodReads_;
    mutable std::size_t corruptionCount_ = 0;
    mutable Mdl::String8 lastCorruption_;
};

}  // namespace Ramtab
