#pragma once

// A value computed when it is first read, at most once. Copies share the computation and
// its result. Not for use by several threads at once.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "support/fatal.hpp"

namespace vantu::support {

template <typename T>
class Lazy {
 public:
  // A value already computed.
  static Lazy ready(T value) {
    auto state = std::make_shared<ReadyState>();
    state->value.emplace(std::move(value));
    return Lazy(std::move(state));
  }

  // The value that `compute()` gives, computed at the first `get()`. The computation and
  // the value share one allocation; what the computation holds is released as soon as it
  // has run.
  template <typename Compute>
    requires std::is_invocable_r_v<T, Compute&>
  static Lazy of(Compute compute) {
    return Lazy(std::make_shared<ComputedState<Compute>>(std::move(compute)));
  }

  // The value; computes it at the first call. A computation that throws leaves the value
  // uncomputed, so a later call tries again.
  const T& get() const {
    if (!state_->value) {
      state_->value.emplace(state_->compute());
      state_->release();
    }
    return *state_->value;
  }

  // The value for a reader that needs it no more: moved out when no copy shares it,
  // copied otherwise.
  T take() && {
    get();
    if (state_.use_count() == 1) return std::move(*state_->value);
    return *state_->value;
  }

  bool isComputed() const { return state_->value.has_value(); }

 private:
  struct State {
    virtual ~State() = default;
    virtual T compute() = 0;
    virtual void release() = 0;
    std::optional<T> value;
  };
  struct ReadyState final : State {
    T compute() override { fatal("a ready lazy value computed again"); }
    void release() override {}
  };
  template <typename Compute>
  struct ComputedState final : State {
    explicit ComputedState(Compute c) : computation(std::move(c)) {}
    T compute() override { return (*computation)(); }
    void release() override { computation.reset(); }
    std::optional<Compute> computation;
  };

  explicit Lazy(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vantu::support
