#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Mdl {

struct Type;

/// Base of every reference-counted object. An object is born holding one reference, which
/// `Mdl::create` takes over, so its constructor may hand out pointers to it.
class PtrInterface {
public:
    PtrInterface() = default;
    PtrInterface(PtrInterface const&) = delete;
    PtrInterface& operator=(PtrInterface const&) = delete;
    virtual ~PtrInterface() = default;

    /// The object's record in the type registry; null for a type that is not registered.
    Type const* fwkType() const;

protected:
    /// Runs when the last reference goes, while the object is still whole.
    virtual void onZeroReferences() noexcept {}

private:
    template <class>
    friend class Ptr;

    void addReference() const { ++references_; }
    void dropReference() const {
        if (--references_ == 0) destroy();
    }
    void destroy() const;

    mutable std::uint32_t references_ = 1;
};

/// Intrusive counted pointer. A `const` target is read-only.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* object) : object_(object) {
        if (object_) counted()->addReference();
    }
    Ptr(Ptr const& other) : Ptr(other.object_) {}
    Ptr(Ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U>
        requires std::convertible_to<U*, T*>
    Ptr(Ptr<U> const& other) : Ptr(other.get()) {}
    ~Ptr() {
        if (object_) counted()->dropReference();
    }

    /// The former target is released last, so its destructor sees this pointer's new value.
    Ptr& operator=(Ptr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    /// Takes over the reference that a new object is born with.
    static Ptr adopt(T* object) {
        Ptr result;
        result.object_ = object;
        return result;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    template <class U>
    bool operator==(Ptr<U> const& other) const {
        return object_ == other.get();
    }
    bool operator==(std::nullptr_t) const { return object_ == nullptr; }

private:
    PtrInterface const* counted() const { return object_; }

    T* object_ = nullptr;
};

template <class T, class... Args>
Ptr<T> create(Args&&... args) {
    return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

/// The object as a `T`; null when it is of another type.
template <class T, class U>
Ptr<T> dynamicCast(Ptr<U> const& object) {
    return dynamic_cast<T*>(object.get());
}

/// The process-wide instance of `T`, created on demand. It lasts as long as somebody holds it.
template <class T>
Ptr<T> singleton() {
    static T* current = nullptr;
    struct Instance : T {
        Instance() { current = this; }
        ~Instance() override { current = nullptr; }
    };
    return current ? Ptr<T>(current) : Ptr<T>(create<Instance>());
}

}  // namespace Mdl
