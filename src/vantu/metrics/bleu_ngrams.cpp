/*
 * Splits the texts of an item into tokens and gives tokens and n-grams small integer ids, 0
 * standing for none. An n-gram one token longer is identified by the pair of the shorter one's id
 * and the next token's id, so each order is built from the one before. ReferenceNGrams counts the
 * references alone, for use with several outputs; ItemNGrams takes output and references together
 * and keeps only positions that can still match. Both work on references prepared by
 * holdReferences. An order's matches must be gone through before nextOrder, which reads the counts
 * of that order.
 */
#include "vantu/metrics/bleu_ngrams.hpp"

#include <bit>
#include <cstring>
#include <numeric>

#include "support/ascii_words.hpp"
#include "support/utf8.hpp"

namespace vantu::bleu_detail {
namespace {

// A key of a token's bytes, eight at a time; `textEnd` is the end of the text that holds
// the token. The last bytes are read as one word where the text goes on far enough
// (little-endian, so that the token's bytes are the word's low ones).
std::uint64_t tokenKey(std::string_view token, const char* textEnd) {
  const auto mix = [](std::uint64_t key, std::uint64_t word) {
    key = (key ^ word) * 0xFF51AFD7ED558CCDULL;
    return key ^ (key >> 31);
  };
  // Starting from the length keeps apart tokens that differ only in trailing zero bytes, whose
  // last words would be equal.
  std::uint64_t key = token.size();
  std::size_t position = 0;
  for (; position + 8 <= token.size(); position += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, token.data() + position, 8);
    key = mix(key, word);
  }
  const std::size_t rest = token.size() - position;
  // Needed for the mask below too: with no bytes left it would shift by 64, which is undefined.
  if (rest == 0) return key;
  std::uint64_t word = 0;
  if (std::endian::native == std::endian::little && token.data() + position + 8 <= textEnd) {
    std::memcpy(&word, token.data() + position, 8);
    // Clears the bytes after the token, so the key does not depend on its surroundings: with 3
    // bytes left the shift is 40 and the low 24 bits stay. The loop in the other branch builds the
    // same word.
    word &= ~std::uint64_t{0} >> (64 - 8 * rest);
  } else {
    for (std::size_t shift = 0; position < token.size(); ++position, shift += 8) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(token[position])) << shift;
    }
  }
  return mix(key, word);
}

// Calls visit(r, p) for the start p of every n-gram of the order in reference r.
template <typename Visit>
void forEachPosition(const ReferenceTokens& references, std::size_t order, Visit visit) {
  for (std::size_t r = 0; r + 1 < references.starts.size(); ++r) {
    // The bound is the reference's own end, so no n-gram spans two references: with starts 0, 3, 5
    // and order 2 the positions are 0, 1 and 3.
    for (std::size_t p = references.starts[r]; p + order <= references.starts[r + 1]; ++p) visit(r, p);
  }
}

}  // namespace

// The tokens are views, so `text` must outlive them. `textEnd` may lie beyond `text`, but must not
// pass the end of the readable characters.
void appendTokens(std::string_view text, const char* textEnd, std::vector<Token>& tokens) {
  if (support::kAsciiWordsSplitFast && support::isAscii(text)) {
    support::forEachAsciiWord(text, [text, textEnd, &tokens](std::size_t start, std::size_t end) {
      const std::string_view token = text.substr(start, end - start);
      tokens.push_back(Token{token, tokenKey(token, textEnd)});
    });
    return;
  }
  support::forEachWord(text, [&tokens, textEnd](std::string_view token) {
    tokens.push_back(Token{token, tokenKey(token, textEnd)});
  });
}

void ReferenceTokens::split(std::string_view references) {
  // Stays false until intern has given the new tokens their ids; the new generation tells startFor
  // that its counts are out of date.
  valid = false;
  ++generation;
  // The tokens view this copy, not the caller's text, so they can be kept for later outputs.
  text.assign(references);
  tokens.clear();
  starts.clear();
  const std::string_view copy = text;
  // Runs at least once, so an empty text is one empty reference. "a b\tc" gives the starts 0, 2,
  // 3, the last being the end of all tokens.
  for (std::size_t start = 0;;) {
    const std::size_t tab = copy.find('\t', start);
    starts.push_back(tokens.size());
    appendTokens(copy.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start),
                 copy.data() + copy.size(), tokens);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  starts.push_back(tokens.size());
}

void ReferenceTokens::intern(IdTable<Token>& table) {
  ids.resize(tokens.size());
  for (std::size_t p = 0; p < tokens.size(); ++p) ids[p] = table.insert(tokens[p]);
  distinct = table.count();
  valid = true;
}

void ReferenceNGrams::startFor(const ReferenceTokens& references) {
  if (generation == references.generation) return;
  // A copy, because makeUpTo overwrites these ids while it still needs the token ids in
  // `references`.
  ids.assign(references.ids.begin(), references.ids.end());
  distinct[0] = static_cast<std::uint32_t>(references.distinct);
  orders = 1;
  countOrder(1, references);
  generation = references.generation;
}

void ReferenceNGrams::makeUpTo(std::size_t order, const ReferenceTokens& references) {
  for (; orders < order; ++orders) {
    const std::size_t next = orders + 1;
    IdTable<std::uint64_t>& table = extensions[next - 2];
    table.reset(ids.size());
    forEachPosition(references, next, [&](std::size_t, std::size_t p) {
      // Replaces the id of the shorter n-gram in place. Positions too near their reference's end
      // keep an old id, but no higher order visits them again.
      ids[p] = table.insert(pairOf(ids[p], references.ids[p + next - 1]));
    });
    distinct[next - 1] = static_cast<std::uint32_t>(table.count());
    countOrder(next, references);
  }
}

void ReferenceNGrams::countOrder(std::size_t order, const ReferenceTokens& references) {
  // One row per reference, with a slot for the unused id 0: with 3 distinct n-grams the stride is
  // 4, and id 2 of reference 1 is counted at 6.
  const std::size_t stride = distinct[order - 1] + 1;
  std::vector<std::uint32_t>& orderCounts = counts[order - 1];
  orderCounts.assign((references.starts.size() - 1) * stride, 0);
  forEachPosition(references, order, [&](std::size_t r, std::size_t p) { ++orderCounts[r * stride + ids[p]]; });
}

void holdReferences(ItemScratch& s, std::string_view references, bool held, std::size_t outputCount) {
  ReferenceTokens& refs = s.references;
  IdTable<Token>& table = s.tokenTable;
  if (held) {
    // Drops the tokens an earlier output added. If the table is then too small, it is rebuilt from
    // the tokens already split; `generation` stays the same, so counts kept by ReferenceNGrams
    // rely on the tokens getting their former ids again.
    table.truncate(refs.distinct);
    if (table.fits(refs.tokens.size() + outputCount)) return;
  } else {
    refs.split(references);
  }
  table.reset(refs.tokens.size() + outputCount);
  refs.intern(table);
}

ItemNGrams::ItemNGrams(ItemScratch& scratch, std::string_view references, bool held, std::string_view output)
    : s_(scratch) {
  s_.outputTokens.clear();
  appendTokens(output, output.data() + output.size(), s_.outputTokens);
  holdReferences(s_, references, held, s_.outputTokens.size());
  const ReferenceTokens& refs = s_.references;
  s_.tokenIds.assign(refs.ids.begin(), refs.ids.end());
  // Inserted after the references' tokens, so that holdReferences can later cut them off by
  // truncating.
  for (const Token& token : s_.outputTokens) s_.tokenIds.push_back(s_.tokenTable.insert(token));
  s_.nGrams.assign(s_.tokenIds.begin(), s_.tokenIds.end());
  distinct_ = static_cast<std::uint32_t>(s_.tokenTable.count());
  // Every position is live at order 1: the output's first, then each reference's.
  const std::size_t outputCount = outputLength();
  s_.live.resize(s_.tokenIds.size());
  std::iota(s_.live.begin(), s_.live.begin() + static_cast<std::ptrdiff_t>(outputCount), outputStart());
  std::iota(s_.live.begin() + static_cast<std::ptrdiff_t>(outputCount), s_.live.end(), std::size_t{0});
  s_.liveStarts.assign(1, 0);
  // With 5 reference tokens, 3 output tokens and one reference, `live` is 5 6 7 0 1 2 3 4 and the
  // starts are 0, 3, 8.
  for (const std::size_t end : refs.starts) s_.liveStarts.push_back(outputCount + end);
}

template <typename IdOf>
void ItemNGrams::keepExtended(std::size_t sequence, std::size_t tokenEnd, std::size_t& kept, IdOf idOf) {
  const std::size_t begin = s_.liveStarts[sequence];
  const std::size_t end = s_.liveStarts[sequence + 1];
  // Overwritten only after the old range has been read; the next sequence's old start is still in
  // place for its own call.
  s_.liveStarts[sequence] = kept;
  std::size_t sifted = kept;
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t p = s_.live[i];
    const bool extends = p + order_ < tokenEnd;
    // Falls back to `p` where no token follows, so that the index stays in range; `extends`
    // rejects the position anyway.
    const std::uint32_t token = s_.tokenIds[extends ? p + order_ : p];
    s_.live[sifted] = p;
    // Every position is written and the index advances only for those that pass, which avoids a
    // branch. An n-gram can match at the next order only if it and its new token are both shared.
    sifted += static_cast<std::size_t>(extends & (s_.shared[s_.nGrams[p]] != 0) & (s_.sharedTokens[token] != 0));
  }
  for (std::size_t i = s_.liveStarts[sequence]; i < sifted; ++i) {
    const std::size_t p = s_.live[i];
    const std::uint32_t id = idOf(s_.nGrams[p], s_.tokenIds[p + order_]);
    if (id == 0) continue;
    s_.nGrams[p] = id;
    s_.live[kept++] = p;
  }
}

void ItemNGrams::nextOrder() {
  // At order 1 the n-gram ids are the token ids, so this keeps which tokens are shared before
  // `shared` serves higher orders.
  if (order_ == 1) s_.sharedTokens.assign(s_.shared.begin(), s_.shared.begin() + distinct_ + 1);
  const std::size_t outputEnd = s_.tokenIds.size();
  const std::vector<std::uint32_t>& outputCounts = s_.outputCounts;
  std::vector<std::size_t>& onlyPosition = s_.onlyPosition;
  if (onlyPosition.size() < distinct_ + 1) onlyPosition.resize(distinct_ + 1);
  // Entries are not cleared between orders. Only those of n-grams the output holds once are read;
  // for a repeated one the last position wins and goes unused.
  for (const std::size_t p : liveOf(kOutput)) onlyPosition[s_.nGrams[p]] = p;
  s_.pairTable.reset(outputLength());
  std::uint32_t count = 0;
  // The positions still live are kept in place, each sequence's after those before.
  std::size_t kept = 0;
  keepExtended(kOutput, outputEnd, kept, [&](std::uint32_t nGram, std::uint32_t token) {
    // An n-gram standing once in the output has a single extension, so it takes a new id without
    // the table. In "a b a c", "a" stands twice and needs the table, "b" does not.
    if (outputCounts[nGram] == 1) return ++count;
    const std::uint32_t id = s_.pairTable.insert(pairOf(nGram, token), count + 1);
    if (id > count) count = id;
    return id;
  });
  // Must follow the output's pass, whose new ids are looked up here; a pair the output lacks gets
  // 0 and its position is dropped.
  for (std::size_t r = 0; r < referenceCount(); ++r) {
    keepExtended(referenceSequence(r), s_.references.starts[r + 1], kept, [&](std::uint32_t nGram, std::uint32_t token) {
      if (outputCounts[nGram] != 1) return s_.pairTable.find(pairOf(nGram, token));
      // The output's one position of the n-gram was extended when its pair is this one.
      const std::size_t only = onlyPosition[nGram];
      const bool samePair = only + order_ < outputEnd && s_.tokenIds[only + order_] == token;
      // The output's position passed the same sifting, having the same n-gram and token, so its id
      // is already the new one.
      return samePair ? s_.nGrams[only] : 0;
    });
  }
  s_.liveStarts.back() = kept;
  // Raised only now, since keepExtended and the lambdas use the old order to find the added token.
  ++order_;
  distinct_ = count;
}

}  // namespace vantu::bleu_detail
