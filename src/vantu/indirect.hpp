#pragma once

#include <memory>
#include <utility>

namespace vantu {

// An immutable value held on the heap, for the recursive cases of the tagged variants
// (a Mean over another metric, a matching specification over another one). Copies
// share the held value, which never changes; == compares the held values.
template <typename T>
class Indirect {
 public:
  Indirect(T value) : value_(std::make_shared<const T>(std::move(value))) {}

  const T& get() const { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }

  friend bool operator==(const Indirect& a, const Indirect& b) { return *a.value_ == *b.value_; }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace vantu
