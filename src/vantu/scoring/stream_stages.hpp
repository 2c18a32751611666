#pragma once

// The small stages that the pipelines of the line-by-line commands share: collecting a
// whole stream into a list (where a command must see every item before it sorts or
// pairs them), handing a list out as a stream, and passing elements on while counting
// them. Each pulls only when its own consumer pulls, except the collector, which takes
// everything at once.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/stream.hpp"

namespace vantu {

// Every element of the stream, in arrival order, each kept as keep(element) (a view
// becomes an owned copy). An error of the stream ends the collection and is passed on.
template <typename T, typename Keep>
auto collectAll(support::Stream<T>& stream, Keep keep) {
  std::vector<std::decay_t<std::invoke_result_t<Keep&, T>>> list;
  while (std::optional<T> element = stream.next()) list.push_back(keep(std::move(*element)));
  return list;
}

// The elements of a list at the given positions, in that order, each handed out as
// view(element): a view valid as long as the stream.
template <typename Element, typename View>
class ListStream final : public support::Stream<View> {
 public:
  using ViewOf = View (*)(const Element&);

  ListStream(std::vector<Element> elements, std::vector<std::size_t> order, ViewOf view)
      : elements_(std::move(elements)), order_(std::move(order)), view_(view) {}

  std::optional<View> next() override {
    if (position_ == order_.size()) return std::nullopt;
    return view_(elements_[order_[position_++]]);
  }

 private:
  std::vector<Element> elements_;
  std::vector<std::size_t> order_;
  ViewOf view_;
  std::size_t position_ = 0;
};

// The first hundred elements of the stream (all, when it has fewer), in arrival order;
// the stream is asked for no element after the hundredth.
template <typename T>
std::vector<T> takeFirstHundred(support::Stream<T>& stream) {
  constexpr std::size_t hundred = 100;
  std::vector<T> first;
  while (first.size() < hundred) {
    std::optional<T> element = stream.next();
    if (!element) break;
    first.push_back(std::move(*element));
  }
  return first;
}

// Every element of the upstream stream unchanged and in order, adding one to the
// counter for each before it is handed on. Whoever runs the pipeline owns the counter,
// sets its start and reads it afterwards.
template <typename T>
class CountingStream final : public support::Stream<T> {
 public:
  CountingStream(support::StreamPtr<T> upstream, std::uint64_t& counter)
      : upstream_(std::move(upstream)), counter_(counter) {}

  std::optional<T> next() override {
    std::optional<T> element = upstream_->next();
    if (element) ++counter_;
    return element;
  }

 private:
  support::StreamPtr<T> upstream_;
  std::uint64_t& counter_;
};

}  // namespace vantu
