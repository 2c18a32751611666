#pragma once

namespace vantu::support {

// False for every type, yet dependent on it: the `static_assert` of the last branch of an
// `if constexpr` chain over the cases of a variant fires only when a case is left out.
template <typename>
inline constexpr bool kAlwaysFalse = false;

}  // namespace vantu::support
