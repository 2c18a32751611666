#pragma once

// One option value standing for several: "F{0.5,1,2}" stands for F0.5, F1 and F2. Every
// group of alternatives between braces multiplies the expansions; the leftmost group
// varies slowest. Groups do not nest (the first "}" closes), and there is no escape.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantu {

// A "{" with no "}" anywhere after it.
class UnclosedBraceError : public std::runtime_error {
 public:
  explicit UnclosedBraceError(std::string_view text);
};

// Every combination of the alternatives, in order; never empty. Throws UnclosedBraceError.
std::vector<std::string> expandCartesianString(std::string_view text);

// The number of expansions of the text, found without making them (saturated at the
// largest std::size_t). Throws UnclosedBraceError.
std::size_t cartesianExpansionCount(std::string_view text);

// The elements read from the expansions of one text. Nothing is expanded or read when
// the value is made: the expansion happens when the list is first needed and each element
// is read when it is first needed, so a value that is never used never fails. Copies
// share the expansion and the elements already read (so they are for one thread).
template <typename T>
class CartesianStrings {
 public:
  using Reader = std::function<T(const std::string&)>;

  CartesianStrings(std::string text, Reader reader)
      : state_(std::make_shared<State>(State{std::move(text), std::move(reader), {}, {}})) {}

  const std::string& text() const { return state_->text; }

  // The number of expansions; expands the text (and may throw UnclosedBraceError).
  std::size_t size() const { return expansions().size(); }

  // Element i, read on first need (the reader's failure passes through).
  const T& at(std::size_t i) const {
    const std::vector<std::string>& texts = expansions();
    std::optional<T>& element = state_->elements.at(i);
    if (!element) element = state_->reader(texts.at(i));
    return *element;
  }

 private:
  struct State {
    std::string text;
    Reader reader;
    std::optional<std::vector<std::string>> expansions;
    std::vector<std::optional<T>> elements;
  };

  const std::vector<std::string>& expansions() const {
    if (!state_->expansions) {
      state_->expansions = expandCartesianString(state_->text);
      state_->elements.resize(state_->expansions->size());
    }
    return *state_->expansions;
  }

  std::shared_ptr<State> state_;
};

// The reader of an option value: takes the whole text and never rejects it.
template <typename T>
CartesianStrings<T> readCartesianStrings(std::string text,
                                         typename CartesianStrings<T>::Reader reader) {
  return CartesianStrings<T>(std::move(text), std::move(reader));
}

// The elements of several values, the values in their order. Reads every element; a
// caller that may stop early walks size() and at() of each value instead.
template <typename T>
std::vector<T> flattenCartesianStrings(const std::vector<CartesianStrings<T>>& values) {
  std::vector<T> all;
  for (const CartesianStrings<T>& value : values) {
    for (std::size_t i = 0; i < value.size(); ++i) all.push_back(value.at(i));
  }
  return all;
}

}  // namespace vantu
