#pragma once

#include <type_traits>

namespace vantu::support {

// A visitor made of several lambdas, one per alternative:
// std::visit(Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value).
template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Whether T is one of the types Ts: the constraint of a visitor branch that takes several
// alternatives alike.
template <typename T, typename... Ts>
concept OneOf = (std::is_same_v<T, Ts> || ...);

}  // namespace vantu::support
