#pragma once

namespace vantu::support {

// A visitor made of several lambdas, one per alternative:
// std::visit(Overloaded{[](const A&) { ... }, [](const B&) { ... }}, value).
template <typename... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace vantu::support
