/*
 * Turns an item target into words, labels, characters or text, by splitting or parsing a raw text
 * and by taking texts already selected as they are. The text readers do the work for raw items,
 * and the target readers choose by the variant's alternative.
 */
#include "vantu/inputs/item_target_readers.hpp"

#include <type_traits>
#include <variant>

#include "support/utf8.hpp"
#include "vantu/metrics/item_parsers.hpp"
#include "vantu/metrics/prob_list.hpp"

namespace vantu {

std::vector<std::string> outputItemLabels(const ItemTarget& target) {
  return std::visit(
      [](const auto& t) -> std::vector<std::string> {
        using Target = std::decay_t<decltype(t)>;
        // Decided at compile time, because each alternative has only its own member, text or
        // texts.
        if constexpr (std::is_same_v<Target, RawItemTarget>) {
          return likelyWords(parseWordsWithProbs(t.text));
        } else {
          return t.texts;
        }
      },
      target);
}

ReadResult<std::vector<std::string>> textAsWords(std::string_view text) { return parseTokens(text); }

ReadResult<std::vector<std::string>> textAsLikelyWords(std::string_view text) {
  // Must stay the same as the raw branch of outputItemLabels, so that both give equal labels.
  return likelyWords(parseWordsWithProbs(text));
}

ReadResult<std::vector<std::string>> itemTargetAsWords(const ItemTarget& target) {
  if (const auto* raw = std::get_if<RawItemTarget>(&target)) return textAsWords(raw->text);
  // A selected text "a b" stays one word.
  return std::get<PartiallyParsedItemTarget>(target).texts;
}

ReadResult<std::vector<std::string>> itemTargetAsLikelyWords(const ItemTarget& target) {
  return outputItemLabels(target);
}

ReadResult<std::u32string> textAsString(std::string_view text) { return support::decodeUtf8Lenient(text); }

ReadResult<std::u32string> itemTargetAsString(const ItemTarget& target) {
  return textAsString(itemTargetText(target));
}

ReadResult<std::string> itemTargetAsText(const ItemTarget& target) { return itemTargetText(target); }

}  // namespace vantu
