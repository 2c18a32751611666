#include "vantu/analysis/featuroid_keys.hpp"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/fatal.hpp"
#include "support/overloaded.hpp"

namespace vantu {

namespace {

// The case bytes: the first case of every variant is 1.
template <typename Variant>
char caseByte(const Variant& variant) {
  return static_cast<char>(variant.index() + 1);
}

void appendTextKey(std::string& key, std::string_view text) {
  for (const char c : text) {
    key += c;
    if (c == '\0') key += '\x01';
  }
  key += '\0';
  key += '\0';
}

void appendNumberKey(std::string& key, std::int64_t number) {
  const std::uint64_t ordered = static_cast<std::uint64_t>(number) ^ (std::uint64_t{1} << 63);
  for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((ordered >> shift) & 0xff);
}

void appendAtomKey(std::string& key, const AtomicFactor& atom) {
  key += caseByte(atom);
  std::visit(support::Overloaded{
                 [&](const TextFactor& text) { appendTextKey(key, text.word); },
                 [&](const ShapeFactor& shape) { appendTextKey(key, shape.shape); },
             },
             atom);
}

// The case byte of an alternative: its place in the variant, from 1.
template <typename Alternative, typename Variant, std::size_t I = 0>
constexpr char caseByteOf() {
  static_assert(I < std::variant_size_v<Variant>, "not an alternative of the variant");
  if constexpr (std::is_same_v<Alternative, std::variant_alternative_t<I, Variant>>) {
    return static_cast<char>(I + 1);
  } else {
    return caseByteOf<Alternative, Variant, I + 1>();
  }
}

constexpr char unaryTag = caseByteOf<UnaryFeaturoid, Featuroid>();
constexpr char cartesianTag = caseByteOf<CartesianFeaturoid, Featuroid>();
constexpr char numericalTag = caseByteOf<NumericalFeaturoid, Featuroid>();

[[noreturn]] void malformedKey() { support::fatal("malformed featuroid key"); }

// Calls `f` with the std::type_identity of the alternative of Variant that the case byte
// numbers; a byte that numbers none is a malformed key.
template <typename Variant, std::size_t I = 0, typename F>
auto onAlternative(char caseByte, F&& f) {
  using Alternative = std::variant_alternative_t<I, Variant>;
  if constexpr (I + 1 == std::variant_size_v<Variant>) {
    if (caseByte != static_cast<char>(I + 1)) malformedKey();
    return f(std::type_identity<Alternative>{});
  } else {
    if (caseByte == static_cast<char>(I + 1)) return f(std::type_identity<Alternative>{});
    return onAlternative<Variant, I + 1>(caseByte, std::forward<F>(f));
  }
}

FeaturoidKind kindOf(std::type_identity<UnaryFeaturoid>) { return FeaturoidKind::Unary; }
FeaturoidKind kindOf(std::type_identity<CartesianFeaturoid>) { return FeaturoidKind::Cartesian; }
FeaturoidKind kindOf(std::type_identity<NumericalFeaturoid>) { return FeaturoidKind::Numerical; }

// Reads a key from its front; every malformed key is a program fault. Each part is read
// as the alternative of its variant that its case byte numbers, by the overload of read()
// for that alternative, so an alternative without one does not compile.
class KeyReader {
 public:
  explicit KeyReader(std::string_view key) : key_(key) {}

  template <typename Variant>
  Variant next() {
    return onAlternative<Variant>(byte(), [this](auto alternative) -> Variant { return read(alternative); });
  }

  void end() const {
    if (position_ != key_.size()) malformedKey();
  }

 private:
  char byte() {
    if (position_ == key_.size()) malformedKey();
    return key_[position_++];
  }

  std::string text() {
    std::string text;
    while (true) {
      const char c = byte();
      if (c != '\0') {
        text += c;
        continue;
      }
      const char escape = byte();
      if (escape == '\0') return text;
      if (escape != '\x01') malformedKey();
      text += '\0';
    }
  }

  std::int64_t number() {
    std::uint64_t ordered = 0;
    for (int i = 0; i < 8; ++i) ordered = (ordered << 8) | static_cast<unsigned char>(byte());
    return static_cast<std::int64_t>(ordered ^ (std::uint64_t{1} << 63));
  }

  PeggedExistentialFactor existential() {
    FactorNamespace factorNamespace = next<FactorNamespace>();
    return PeggedExistentialFactor{std::move(factorNamespace), next<SimpleFactor>()};
  }

  UnaryFeaturoid read(std::type_identity<UnaryFeaturoid>) { return UnaryFeaturoid{existential()}; }
  CartesianFeaturoid read(std::type_identity<CartesianFeaturoid>) {
    PeggedExistentialFactor first = existential();
    return CartesianFeaturoid{std::move(first), existential()};
  }
  NumericalFeaturoid read(std::type_identity<NumericalFeaturoid>) {
    return NumericalFeaturoid{next<FactorNamespace>()};
  }

  FeatureNamespace read(std::type_identity<FeatureNamespace>) { return FeatureNamespace{text()}; }
  FeatureTabbedNamespace read(std::type_identity<FeatureTabbedNamespace>) {
    std::string name = text();
    return FeatureTabbedNamespace{std::move(name), next<ColumnRef>()};
  }
  ColumnByNumber read(std::type_identity<ColumnByNumber>) { return ColumnByNumber{number()}; }
  ColumnByName read(std::type_identity<ColumnByName>) { return ColumnByName{text()}; }

  SimpleAtomicFactor read(std::type_identity<SimpleAtomicFactor>) {
    return SimpleAtomicFactor{next<AtomicFactor>()};
  }
  BigramFactor read(std::type_identity<BigramFactor>) {
    AtomicFactor first = next<AtomicFactor>();
    return BigramFactor{std::move(first), next<AtomicFactor>()};
  }
  TextFactor read(std::type_identity<TextFactor>) { return TextFactor{text()}; }
  ShapeFactor read(std::type_identity<ShapeFactor>) { return ShapeFactor{text()}; }

  std::string_view key_;
  std::size_t position_ = 0;
};

}  // namespace

void appendNamespaceKey(std::string& key, const FactorNamespace& ns) {
  key += caseByte(ns);
  std::visit(support::Overloaded{
                 [&](const FeatureNamespace& plain) { appendTextKey(key, plain.name); },
                 [&](const FeatureTabbedNamespace& tabbed) {
                   appendTextKey(key, tabbed.name);
                   key += caseByte(tabbed.column);
                   std::visit(support::Overloaded{
                                  [&](const ColumnByNumber& column) { appendNumberKey(key, column.number); },
                                  [&](const ColumnByName& column) { appendTextKey(key, column.name); },
                              },
                              tabbed.column);
                 },
             },
             ns);
}

void appendSimpleFactorKey(std::string& key, const SimpleFactor& factor) {
  key += caseByte(factor);
  std::visit(support::Overloaded{
                 [&](const SimpleAtomicFactor& atomic) { appendAtomKey(key, atomic.atom); },
                 [&](const BigramFactor& bigram) {
                   appendAtomKey(key, bigram.first);
                   appendAtomKey(key, bigram.second);
                 },
             },
             factor);
}

void appendExistentialKey(std::string& key, const PeggedExistentialFactor& factor) {
  appendNamespaceKey(key, factor.ns);
  appendSimpleFactorKey(key, factor.factor);
}

void appendUnaryFeaturoidKey(std::string& key, const PeggedFactor& factor) {
  std::visit(support::Overloaded{
                 [&](const SimpleExistentialFactor& existential) {
                   key += unaryTag;
                   appendNamespaceKey(key, factor.ns);
                   appendSimpleFactorKey(key, existential.factor);
                 },
                 [&](const NumericalFactor&) {
                   key += numericalTag;
                   appendNamespaceKey(key, factor.ns);
                 },
             },
             factor.factor);
}

void appendCartesianFeaturoidKey(std::string& key, std::string_view firstExistential,
                                 std::string_view secondExistential) {
  key += cartesianTag;
  key += firstExistential;
  key += secondExistential;
}

std::string featuroidKey(const Featuroid& featuroid) {
  std::string key(1, caseByte(featuroid));
  std::visit(support::Overloaded{
                 [&](const UnaryFeaturoid& unary) { appendExistentialKey(key, unary.factor); },
                 [&](const CartesianFeaturoid& pair) {
                   appendExistentialKey(key, pair.first);
                   appendExistentialKey(key, pair.second);
                 },
                 [&](const NumericalFeaturoid& numerical) { appendNamespaceKey(key, numerical.ns); },
             },
             featuroid);
  return key;
}

FeaturoidKind kindOfKey(std::string_view key) {
  return onAlternative<Featuroid>(key.empty() ? '\0' : key.front(),
                                  [](auto alternative) { return kindOf(alternative); });
}

std::string_view existentialPartOfUnaryKey(std::string_view key) { return key.substr(1); }

Featuroid featuroidOfKey(std::string_view key) {
  KeyReader reader(key);
  Featuroid featuroid = reader.next<Featuroid>();
  reader.end();
  return featuroid;
}

}  // namespace vantu
