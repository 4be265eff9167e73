#pragma once

#include <concepts>
#include <utility>

namespace Mdl {

template <class Signature>
class FunctionRef;

/// A callable parameter that neither owns nor allocates. It must not outlive the call.
template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
public:
    template <std::invocable<Args...> F>
    FunctionRef(F const& function)
        : function_(&function), call_([](void const* f, Args... args) -> Result {
              return (*static_cast<F const*>(f))(std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return call_(function_, std::forward<Args>(args)...); }

private:
    void const* function_;
    Result (*call_)(void const*, Args...);
};

}  // namespace Mdl
