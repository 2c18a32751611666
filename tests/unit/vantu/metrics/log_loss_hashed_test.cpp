/*
 * Tests the path from a line of text to a vector of 2^bits log-probabilities, and the lookup of a
 * word in it. A line containing a colon is a list of word:number items, whose masses go to the
 * buckets chosen by wordBucket, with the mass of any other word spread evenly; a line without a
 * colon lists the buckets themselves. Building and lookup must use the same bit count and seed, or
 * a word is sought in the wrong bucket. Bad text comes back as a ReadFailure, while a bit count of
 * 32 or more throws HashedBitCountError.
 */
#include "vantu/metrics/log_loss_hashed.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vantu {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Accepts any variant that can hold a ReadFailure, so one helper serves the item, distribution and
// bucket results.
std::string messageOf(const auto& result) {
  const auto* failure = std::get_if<ReadFailure>(&result);
  return failure ? failure->message : "(no error)";
}

TEST(ParseWordSpecWithLogProb, SplitsAtTheLastColon) {
  struct Case {
    const char* item;
    WordSpec spec;
    double number;
  };
  // Everything before the last colon is the word, so "a:b:-1" names "a:b" and "::-1" names ":".
  // With nothing before that colon, the item stands for any other word.
  const Case cases[] = {
      {"cat:-0.5", SpecificWord{"cat"}, -0.5},
      {":-2.3", AnyWord{}, -2.3},
      {"a:b:-1", SpecificWord{"a:b"}, -1.0},
      {"::-1", SpecificWord{":"}, -1.0},
      {"Cat:+1", SpecificWord{"Cat"}, 1.0},
      {"cat:007", SpecificWord{"cat"}, 7.0},
      {"cat:1E-3", SpecificWord{"cat"}, 0.001},
      {"cat:2.5e1", SpecificWord{"cat"}, 25.0},
      {"cat:1.5e3", SpecificWord{"cat"}, 1500.0},
      {"cat:3", SpecificWord{"cat"}, 3.0},
      {"a\tb:0.7", SpecificWord{"a\tb"}, 0.7},
      {"cat:1e400", SpecificWord{"cat"}, kInfinity},
      {"cat:-1e400", SpecificWord{"cat"}, -kInfinity},
  };
  for (const Case& c : cases) {
    const auto result = parseWordSpecWithLogProb(c.item);
    const auto* item = std::get_if<WordSpecWithLogProb>(&result);
    ASSERT_NE(item, nullptr) << c.item << ": " << messageOf(result);
    EXPECT_EQ(item->wordSpec, c.spec) << c.item;
    EXPECT_EQ(item->logProb, c.number) << c.item;
  }
}

// The colon is checked first, then the start of the number, then what follows it. In "cat:-1:" the
// last colon leaves an empty number text, and in "cat:1e" the number 1 is read and the "e" is left
// over.
TEST(ParseWordSpecWithLogProb, FailsWithTheFirstApplicableMessage) {
  struct Case {
    const char* item;
    const char* message;
  };
  const Case cases[] = {
      {"cat", "colon expected"},
      {"", "colon expected"},
      {"-1.5", "colon expected"},
      {":", "input does not start with a digit"},
      {"cat:", "input does not start with a digit"},
      {"cat:-1:", "input does not start with a digit"},
      {"cat: -1", "input does not start with a digit"},
      {"cat:inf", "input does not start with a digit"},
      {"cat:NaN", "input does not start with a digit"},
      {"cat:.5", "input does not start with a digit"},
      {"cat:+-1", "input does not start with a digit"},
      {"cat:1.", "number text found after a number"},
      {"cat:1e", "number text found after a number"},
      {"cat:1e+", "number text found after a number"},
      {"cat:1.e5", "number text found after a number"},
      {"cat:1,5", "number text found after a number"},
      {"cat:0x10", "number text found after a number"},
      {"cat:-1.5 ", "number text found after a number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(parseWordSpecWithLogProb(c.item)), c.message) << '"' << c.item << '"';
  }
}

// An any-other-word item has no word to name and gives nullopt. In the pair the number comes
// before the word.
TEST(SpecificWordEntry, GivesTheNumberAndTheWordOfNamedWords) {
  using Entry = std::optional<std::pair<double, std::string>>;
  EXPECT_EQ(specificWordEntry({AnyWord{}, -2.3}), Entry{});
  EXPECT_EQ(specificWordEntry({SpecificWord{"a:b"}, -1.0}), (Entry{{-1.0, "a:b"}}));
}

TEST(ParseWordDistribution, ReadsEveryPieceBetweenSingleSpaces) {
  using Items = std::vector<WordSpecWithLogProb>;
  struct Case {
    const char* text;
    Items items;
  };
  // Repeated words and repeated any-word items are kept in order, not merged. Only the plain space
  // separates pieces: a TAB or no-break space becomes part of the word, so "cat:-0.5\tdog:-1.2" is
  // a single item split at its last colon.
  const Case cases[] = {
      {"cat:-0.5", {{SpecificWord{"cat"}, -0.5}}},
      {"cat:-0.5 dog:-1.2 :-3",
       {{SpecificWord{"cat"}, -0.5}, {SpecificWord{"dog"}, -1.2}, {AnyWord{}, -3.0}}},
      {"cat:-0.5 cat:-2", {{SpecificWord{"cat"}, -0.5}, {SpecificWord{"cat"}, -2.0}}},
      {":-1 :-2", {{AnyWord{}, -1.0}, {AnyWord{}, -2.0}}},
      {"cat:-0.5\tdog:-1.2", {{SpecificWord{"cat:-0.5\tdog"}, -1.2}}},
      {"cat:-0.5\u00A0dog:-1.2", {{SpecificWord{"cat:-0.5\u00A0dog"}, -1.2}}},
  };
  for (const Case& c : cases) {
    const auto result = parseWordDistribution(c.text);
    const auto* items = std::get_if<Items>(&result);
    ASSERT_NE(items, nullptr) << c.text << ": " << messageOf(result);
    EXPECT_EQ(*items, c.items) << c.text;
  }
}

TEST(ParseWordDistribution, FailsWithTheMessageOfTheFirstBadPiece) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Two spaces in a row, or one at either end of the text, produce an empty piece, and that piece
  // fails for want of a colon.
  const Case cases[] = {
      {"", "colon expected"},
      {"cat:-0.5  dog:-1.2", "colon expected"},
      {"cat:-0.5 ", "colon expected"},
      {" cat:-0.5", "colon expected"},
      {"cat:-0.5 dog", "colon expected"},
      {"cat:x dog:-1.2", "input does not start with a digit"},
      {"cat dog:1.", "colon expected"},
      {"cat:-1 dog:1.", "number text found after a number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(parseWordDistribution(c.text)), c.message) << '"' << c.text << '"';
  }
}

TEST(WordBucket, TakesTheLowestBitsOfTheHash) {
  struct Case {
    std::uint32_t bits;
    std::uint32_t seed;
    const char* word;
    std::uint32_t bucket;
  };
  // Ten bits of 0x04CEAA1E leave 0x21E, which is 542. The 31-bit cases show the whole hash because
  // its top bit is clear in each of them, and with zero bits every word falls into bucket 0.
  const Case cases[] = {
      {10, 1, "x", 542},                         // hash 0x04CEAA1E
      {10, 1, "\xC5\xBC\xC3\xB3\xC5\x82w", 998},  // hash 0x142033E6
      {31, 1, "\xC5\xBC\xC3\xB3\xC5\x82w", 0x142033E6u},
      {31, 0x9747B28Cu, "Hello, world!", 0x24884CBAu},
      {31, 1, "", 0x514E28B7u},
      {32 - 1, 0, "hello", 0x248BFA47u},
      {1, 0, "hello", 1},
      {0, 1, "x", 0},
      {0, 7, "anything", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wordBucket(c.bits, c.seed, c.word), c.bucket) << c.word << " " << c.bits;
  }
  EXPECT_NE(wordBucket(31, 1, "x"), wordBucket(31, 2, "x"));
  EXPECT_NE(wordBucket(31, 1, "x"), wordBucket(31, 1, "X"));
}

TEST(WordBucket, RefusesBitCountsOfThirtyTwoOrMore) {
  for (const std::uint32_t bits : {32u, 33u, 64u, 4294967295u}) {
    EXPECT_THROW(wordBucket(bits, 1, "x"), HashedBitCountError) << bits;
    EXPECT_THROW(wordBucket(bits, 1, ""), HashedBitCountError) << bits;
    EXPECT_THROW(buildHashedDistribution(bits, 1, "x:0.5"), HashedBitCountError) << bits;
    // Two numbers could never fill that many buckets, yet the exception comes out instead of a
    // message about the count, so the bit count is checked first.
    EXPECT_THROW(buildHashedDistribution(bits, 1, "-1 -2"), HashedBitCountError) << bits;
  }
}

TEST(LookupHashedLogProb, ReadsTheWordsBucket) {
  const std::vector<double> buckets = {-1.0, -2.0, -3.0, -4.0};
  EXPECT_EQ(lookupHashedLogProb(2, 0, "hello", buckets), -4.0);  // hash 0x248BFA47: bucket 3
  EXPECT_EQ(lookupHashedLogProb(0, 5, "any", std::vector<double>{-0.5}), -0.5);
  // With 10 bits "x" belongs to bucket 542, far beyond these four elements; a vector too short for
  // the bit count throws instead of being read out of bounds.
  EXPECT_THROW(lookupHashedLogProb(10, 1, "x", buckets), std::out_of_range);
  EXPECT_THROW(lookupHashedLogProb(32, 1, "x", buckets), HashedBitCountError);
}

// Builds a distribution that is expected to succeed. ADD_FAILURE with an empty return stands in
// for ASSERT, which gtest allows only in functions returning void.
HashedDistribution built(std::uint32_t bits, std::uint32_t seed, const char* text) {
  auto result = buildHashedDistribution(bits, seed, text);
  const auto* buckets = std::get_if<HashedDistribution>(&result);
  if (buckets == nullptr) {
    ADD_FAILURE() << text << ": " << messageOf(result);
    return {};
  }
  EXPECT_EQ(buckets->size(), std::size_t{1} << bits) << text;
  return *buckets;
}

// The probability of every bucket of a built distribution.
std::vector<double> probabilities(const HashedDistribution& buckets) {
  std::vector<double> result;
  // An empty bucket holds minus infinity, whose exponential is exactly 0.
  for (const double bucket : buckets) result.push_back(std::exp(bucket));
  return result;
}

// Expected bucket probabilities: `spread` in every bucket plus the words' own masses.
std::vector<double> expectedMasses(std::uint32_t bits, std::uint32_t seed, double spread,
                                   const std::vector<std::pair<const char*, double>>& words) {
  std::vector<double> masses(std::size_t{1} << bits, spread);
  // Masses are added, not assigned, because words may share a bucket: with zero bits x and y both
  // land in bucket 0 and make 1.0 together.
  for (const auto& [word, mass] : words) masses[wordBucket(bits, seed, word)] += mass;
  return masses;
}

TEST(BuildHashedDistribution, SpreadsMassesOverTheBuckets) {
  struct Case {
    const char* text;
    std::uint32_t bits;
    double spread;  // the mass every bucket gets from the other words
    std::vector<std::pair<const char*, double>> words;
  };
  const double t = std::exp(-0.5);
  const double total = std::exp(0.3) + std::exp(-2.0);
  // In "x:0.5 :0.3" the sum is 0.8, so x gets 0.5 / 0.8 = 0.625 and the other words share 0.375.
  // One negative number makes the whole line log-probabilities: in "x:0.3 y:-2" the mass of x is
  // exp(0.3), not 0.3.
  const Case cases[] = {
      // Probabilities below 1 in total: (AnyWord, 0.2) is added.
      {"x:0.5 y:0.3", 10, 0.2 / 1024, {{"x", 0.5}, {"y", 0.3}}},
      // With an AnyWord item, both are divided by their sum.
      {"x:0.5 :0.3", 10, 0.375 / 1024, {{"x", 0.625}}},
      {"x:0.6 y:0.6", 10, 0.0, {{"x", 0.5}, {"y", 0.5}}},
      {"x:0.5 x:0.5", 10, 0.0, {{"x", 1.0}}},
      {":0.5 :0.5", 4, 1.0 / 16, {}},
      // Log-probabilities below 1 in total: (AnyWord, log(1 - T)) is added.
      {"x:-0.5", 10, (1.0 - t) / 1024, {{"x", t}}},
      // Log-probabilities above 1 in total are rescaled at the end.
      {"x:0.3 y:-2", 10, 0.0, {{"x", std::exp(0.3) / total}, {"y", std::exp(-2.0) / total}}},
      {"x:0.5 y:0.5", 0, 0.0, {{"x", 0.5}, {"y", 0.5}}},
  };
  const std::uint32_t seed = 3;
  // If x and y shared a bucket, the two-word cases could not tell whether each mass went to the
  // right word.
  ASSERT_NE(wordBucket(10, seed, "x"), wordBucket(10, seed, "y"));
  for (const Case& c : cases) {
    const std::vector<double> actual = probabilities(built(c.bits, seed, c.text));
    const std::vector<double> wanted = expectedMasses(c.bits, seed, c.spread, c.words);
    // The loop below indexes both vectors with one counter, so a difference in size has to end the
    // test here.
    ASSERT_EQ(actual.size(), wanted.size()) << c.text;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_NEAR(actual[i], wanted[i], 1e-15) << c.text << " bucket " << i;
    }
  }
}

TEST(BuildHashedDistribution, EdgeValuesOfTheWordForm) {
  const std::uint32_t seed = 7;
  const std::size_t x = wordBucket(4, seed, "x");
  const auto expectOnlyX = [&](const HashedDistribution& buckets, double atX, const char* text) {
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      if (i == x) {
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(atX)) {
          EXPECT_TRUE(std::isnan(buckets[i])) << text;
        } else {
          EXPECT_EQ(buckets[i], atX) << text;
        }
      } else {
        EXPECT_EQ(buckets[i], -kInfinity) << text << " bucket " << i;
      }
    }
  };
  // Probability 1 whether read as a probability or as a log-probability.
  expectOnlyX(built(4, seed, "x:0"), 0.0, "x:0");
  expectOnlyX(built(4, seed, "x:1"), 0.0, "x:1");
  // Infinite mass: infinity / infinity in its bucket, 0 / infinity elsewhere.
  expectOnlyX(built(4, seed, "x:1e400"), std::nan(""), "x:1e400");

  // No mass at all: every bucket 0 / 0.
  for (const char* text : {"x:-800 y:-900", "x:-1e400"}) {
    // exp(-800) is smaller than the least positive double and becomes 0, just like the exponential
    // of minus infinity.
    for (const double bucket : built(4, seed, text)) EXPECT_TRUE(std::isnan(bucket)) << text;
  }

  // A total within the tolerance gets no AnyWord item and no rescaling.
  const HashedDistribution nearlyOne = built(10, seed, "x:0.5 y:0.499999995");
  std::size_t emptyBuckets = 0;
  for (const double bucket : nearlyOne) emptyBuckets += bucket == -kInfinity ? 1 : 0;
  // Only the buckets of x and y are filled, 1024 - 2 = 1022 stay empty; an AnyWord item would have
  // put some mass into every bucket.
  EXPECT_EQ(emptyBuckets, 1022u);
  // Exact equality works because the expected value repeats the same trips through log and exp; a
  // division by the total would change it.
  EXPECT_EQ(nearlyOne[wordBucket(10, seed, "y")], std::log(std::exp(std::log(0.499999995))));
}

TEST(NormalizeLogProbVector, RescalesOnlyOutsideTheTolerance) {
  const double nan = std::nan("");
  // The NaN makes the total NaN, yet the other elements come back as they were. Dividing by that
  // total would have turned all of them into NaN.
  const HashedDistribution withNaN = normalizeLogProbVector({nan, 0.0, -kInfinity});
  EXPECT_TRUE(std::isnan(withNaN[0]));
  EXPECT_EQ(withNaN[1], 0.0);
  EXPECT_EQ(withNaN[2], -kInfinity);

  const double inside = std::log(0.999999995);
  EXPECT_EQ(normalizeLogProbVector({inside, -kInfinity}), (HashedDistribution{inside, -kInfinity}));
  // A total of 0.5 is outside the tolerance, so the one filled bucket is divided by it and ends at
  // log(1) = 0.
  const double below = std::log(0.5);
  EXPECT_EQ(normalizeLogProbVector({below, -kInfinity}),
            (HashedDistribution{std::log(std::exp(below) / std::exp(below)), -kInfinity}));
  EXPECT_TRUE(normalizeLogProbVector({}).empty());
}

TEST(BuildHashedDistribution, ReadsABucketListInBucketOrder) {
  EXPECT_EQ(built(2, 1, "0 -1e400 -1e400 -1e400"),
            (HashedDistribution{0.0, -kInfinity, -kInfinity, -kInfinity}));

  // The four masses add up to about 0.571, so the first bucket rises from 0.368 to about 0.644. A
  // bucket list is scaled up to 1, whereas a word list that falls short gets an AnyWord item.
  const HashedDistribution rescaled = built(2, 1, "-1 -2 -3 -4");
  const double total = std::exp(-1.0) + std::exp(-2.0) + std::exp(-3.0) + std::exp(-4.0);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rescaled[i], std::log(std::exp(-1.0 - static_cast<double>(i)) / total)) << i;
  }

  struct Case {
    const char* text;
    const char* message;
  };
  // An unreadable number is reported before a wrong count: the empty text is one piece where four
  // are needed, but the message concerns the number. The double space in "-1  -2 -3" makes an
  // empty second piece.
  const Case failures[] = {
      {"-1 -2 -3", "unexpected number of log probs"},
      {"-1 -2 -3 -4 -5", "unexpected number of log probs"},
      {"-1  -2 -3", "input does not start with a digit"},
      {"", "input does not start with a digit"},
      {"-1 -2 -3 x", "input does not start with a digit"},
      // Any colon makes a word form.
      {"1.5:0.2 x", "colon expected"},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(messageOf(buildHashedDistribution(2, 1, c.text)), c.message) << '"' << c.text << '"';
  }
}

TEST(BuildHashedDistribution, MeetsTheLookupWithTheSameSeed) {
  for (const std::uint32_t seed : {1u, 2u, 1000u}) {
    const HashedDistribution buckets = built(10, seed, "cat:0.7 dog:0.2");
    // The named masses add up to 0.9, and the missing 0.1 is spread over 1024 buckets, so cat's
    // bucket holds its own 0.7 plus one share.
    EXPECT_NEAR(std::exp(lookupHashedLogProb(10, seed, "cat", buckets)), 0.7 + 0.1 / 1024, 1e-13);
    // A word that was not named gets one share, plus the mass of any named word whose bucket it
    // happens to hit under this seed.
    EXPECT_NEAR(std::exp(lookupHashedLogProb(10, seed, "unnamed", buckets)),
                0.1 / 1024 + (wordBucket(10, seed, "unnamed") == wordBucket(10, seed, "dog") ? 0.2 : 0.0) +
                    (wordBucket(10, seed, "unnamed") == wordBucket(10, seed, "cat") ? 0.7 : 0.0),
                1e-13);
  }
}

TEST(HashedDistributionFailure, GivesTheBuildersFailureWithoutBuilding) {
  const char* texts[] = {"-1 -2 -3 -4", "-1 -2 -3", "-1  -2 -3", "", "-1 -2 -3 x", "x -1",
                         "cat:0.7 dog:0.2", ":-1", "1.5:0.2 x", "cat:x -1 -2", "cat:0.5 dog"};
  for (const char* text : texts) {
    // The check takes no seed, since the failure depends only on the bit count and the text; the
    // inner loop confirms this against the builder with two seeds.
    const std::optional<ReadFailure> failure = hashedDistributionFailure(2, text);
    for (const std::uint32_t seed : {1u, 7u}) {
      EXPECT_EQ(failure ? failure->message : "(no error)", messageOf(buildHashedDistribution(2, seed, text)))
          << '"' << text << "\" seed " << seed;
    }
  }
  // Building with 31 bits would need 2^31 doubles, or 16 GiB, so this call is practical only
  // because the check allocates no buckets.
  EXPECT_EQ(hashedDistributionFailure(31, "cat:0.7 dog:0.2"), std::nullopt);
  EXPECT_EQ(hashedDistributionFailure(31, "-1 -2")->message, "unexpected number of log probs");
  EXPECT_THROW(hashedDistributionFailure(32, "x:0.5"), HashedBitCountError);
  EXPECT_THROW(hashedDistributionFailure(32, "-1 -2"), HashedBitCountError);
}

}  // namespace
}  // namespace vantu
