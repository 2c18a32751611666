#include "vantu/analysis/featuroid_keys.hpp"

#include <cstdint>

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

constexpr char unaryTag = 1;
constexpr char cartesianTag = 2;
constexpr char numericalTag = 3;

// Reads a key from its front; every malformed key is a program fault.
class KeyReader {
 public:
  explicit KeyReader(std::string_view key) : key_(key) {}

  char caseByte() {
    if (position_ == key_.size()) malformed();
    return key_[position_++];
  }

  std::string text() {
    std::string text;
    while (true) {
      const char c = caseByte();
      if (c != '\0') {
        text += c;
        continue;
      }
      const char escape = caseByte();
      if (escape == '\0') return text;
      if (escape != '\x01') malformed();
      text += '\0';
    }
  }

  std::int64_t number() {
    std::uint64_t ordered = 0;
    for (int i = 0; i < 8; ++i) ordered = (ordered << 8) | static_cast<unsigned char>(caseByte());
    return static_cast<std::int64_t>(ordered ^ (std::uint64_t{1} << 63));
  }

  FactorNamespace ns() {
    switch (caseByte()) {
      case 1:
        return FeatureNamespace{text()};
      case 2: {
        std::string name = text();
        return FeatureTabbedNamespace{std::move(name), column()};
      }
      default:
        malformed();
    }
  }

  SimpleFactor simpleFactor() {
    switch (caseByte()) {
      case 1:
        return SimpleAtomicFactor{atom()};
      case 2: {
        AtomicFactor first = atom();
        return BigramFactor{std::move(first), atom()};
      }
      default:
        malformed();
    }
  }

  PeggedExistentialFactor existential() {
    FactorNamespace factorNamespace = ns();
    return PeggedExistentialFactor{std::move(factorNamespace), simpleFactor()};
  }

  void end() const {
    if (position_ != key_.size()) malformed();
  }

  [[noreturn]] void malformed() const { support::fatal("malformed featuroid key"); }

 private:
  ColumnRef column() {
    switch (caseByte()) {
      case 1:
        return ColumnByNumber{number()};
      case 2:
        return ColumnByName{text()};
      default:
        malformed();
    }
  }

  AtomicFactor atom() {
    switch (caseByte()) {
      case 1:
        return TextFactor{text()};
      case 2:
        return ShapeFactor{text()};
      default:
        malformed();
    }
  }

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
  switch (key.empty() ? 0 : key.front()) {
    case unaryTag:
      return FeaturoidKind::Unary;
    case cartesianTag:
      return FeaturoidKind::Cartesian;
    case numericalTag:
      return FeaturoidKind::Numerical;
    default:
      support::fatal("malformed featuroid key");
  }
}

std::string_view existentialPartOfUnaryKey(std::string_view key) { return key.substr(1); }

Featuroid featuroidOfKey(std::string_view key) {
  KeyReader reader(key);
  Featuroid featuroid = [&]() -> Featuroid {
    switch (reader.caseByte()) {
      case unaryTag:
        return UnaryFeaturoid{reader.existential()};
      case cartesianTag: {
        PeggedExistentialFactor first = reader.existential();
        return CartesianFeaturoid{std::move(first), reader.existential()};
      }
      case numericalTag:
        return NumericalFeaturoid{reader.ns()};
      default:
        reader.malformed();
    }
  }();
  reader.end();
  return featuroid;
}

}  // namespace vantu
