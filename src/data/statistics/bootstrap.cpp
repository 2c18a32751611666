#include "data/statistics/bootstrap.hpp"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantu {
namespace {

constexpr std::int64_t kModulus1 = 2147483563;
constexpr std::int64_t kModulus2 = 2147483399;
constexpr std::int64_t kRange = kModulus1 - 1;  // next() yields 1..kRange

// One multiplicative congruential step by Schrage's method, without overflow.
std::int32_t schrageStep(std::int32_t s, std::int64_t quotient, std::int64_t multiplier,
                         std::int64_t remainder, std::int64_t modulus) {
  const std::int64_t k = s / quotient;
  std::int64_t next = multiplier * (s - k * quotient) - k * remainder;
  if (next < 0) next += modulus;
  return static_cast<std::int32_t>(next);
}

// The generator's number from its two states.
std::int32_t combine(std::int32_t s1, std::int32_t s2) {
  std::int32_t z = s1 - s2;
  if (z < 1) z += static_cast<std::int32_t>(kRange);
  return z;
}

// The block form works out kLanes numbers at a time: number i + kLanes is kLanes steps
// on from number i, one multiplication by the multiplier raised to the power kLanes. So
// a block of states is kLanes independent sequences (lanes), interleaved, which the
// compiler turns into vector code.
constexpr std::size_t kLanes = 64;
constexpr std::size_t kStatesPerBlock = 512;
static_assert(kStatesPerBlock % kLanes == 0);

// A modulus 2^31 - c, with the multiplier of its generator.
struct Modulus {
  std::uint32_t c;
  std::uint32_t multiplier;
  constexpr std::uint32_t value() const { return 0x80000000u - c; }
};
constexpr Modulus kFirst{85, 40014};    // 2147483563
constexpr Modulus kSecond{249, 40692};  // 2147483399
static_assert(kFirst.value() == kModulus1 && kSecond.value() == kModulus2);

// x modulo 2^31 - c for x < 2^62, without division: since 2^31 is c modulo 2^31 - c, the
// bits from 31 up fold back in as c times their value. Two folds bring x below
// 2^31 + c (c + 1), and one subtraction finishes.
template <Modulus m>
std::uint32_t reduce(std::uint64_t x) {
  constexpr std::uint32_t kLow31 = 0x7fffffffu;
  const std::uint64_t once = (x & kLow31) + std::uint64_t{m.c} * static_cast<std::uint32_t>(x >> 31);
  const std::uint32_t twice = static_cast<std::uint32_t>(once & kLow31) + m.c * static_cast<std::uint32_t>(once >> 31);
  return twice >= m.value() ? twice - m.value() : twice;
}

template <Modulus m>
std::uint32_t multiplyModulo(std::uint32_t a, std::uint32_t s) {
  return reduce<m>(std::uint64_t{a} * s);
}

// The multiplier's powers 1 to kLanes modulo the modulus.
template <Modulus m>
constexpr std::array<std::uint32_t, kLanes> multiplierPowers() {
  std::array<std::uint32_t, kLanes> powers{};
  std::uint64_t power = 1;
  for (std::uint32_t& p : powers) {
    power = power * m.multiplier % m.value();
    p = static_cast<std::uint32_t>(power);
  }
  return powers;
}

// The states of one modulus for a block of consecutive numbers.
template <Modulus m>
class StateBlock {
 public:
  // Starts the block at the number after the state `state`.
  explicit StateBlock(std::int32_t state) {
    for (std::size_t j = 0; j < kLanes; ++j) states_[j] = multiplyModulo<m>(kPowers[j], static_cast<std::uint32_t>(state));
  }

  // Works out the states of the block's first `count` numbers (its first kLanes are set).
  void compute(std::size_t count) {
    for (std::size_t i = kLanes; i < count; ++i) states_[i] = multiplyModulo<m>(kStride, states_[i - kLanes]);
  }

  // Starts the next block, after a whole one.
  void moveOn() {
    for (std::size_t j = 0; j < kLanes; ++j) {
      states_[j] = multiplyModulo<m>(kStride, states_[kStatesPerBlock - kLanes + j]);
    }
  }

  std::int32_t state(std::size_t i) const { return static_cast<std::int32_t>(states_[i]); }

 private:
  static constexpr std::array<std::uint32_t, kLanes> kPowers = multiplierPowers<m>();
  static constexpr std::uint32_t kStride = kPowers[kLanes - 1];
  std::array<std::uint32_t, kStatesPerBlock> states_;
};

// The numbers after the states (s1, s2), which it moves on to those of the last one.
[[gnu::always_inline]] inline void fillNumbers(std::int32_t& s1, std::int32_t& s2, std::span<std::int32_t> numbers) {
  StateBlock<kFirst> first(s1);
  StateBlock<kSecond> second(s2);
  for (std::size_t done = 0;;) {
    const std::size_t count = std::min(kStatesPerBlock, numbers.size() - done);
    first.compute(count);
    second.compute(count);
    for (std::size_t i = 0; i < count; ++i) numbers[done + i] = combine(first.state(i), second.state(i));
    done += count;
    if (done == numbers.size()) {
      s1 = first.state(count - 1);
      s2 = second.state(count - 1);
      return;
    }
    first.moveOn();
    second.moveOn();
  }
}

// (number - 1) modulo count, for a number of the generator and a count up to 2147483,
// in double arithmetic that vectorises. The product of the dividend d
// (below 2^31) by the rounded inverse is within d / count · 2^-52 < 2^-21 / count of the
// true quotient: nearer than 1 / count to it, so its integer part is the true one when
// the remainder is not 0; and when it is 0 the product rounds to the integer quotient
// itself, whose half unit in the last place exceeds that error.
[[gnu::always_inline]] inline std::uint32_t indexOfNumber(std::int32_t number, std::uint32_t count, double inverse) {
  const auto dividend = static_cast<std::uint32_t>(number - 1);
  const double exactDividend = static_cast<std::int32_t>(dividend);
  const auto quotient = static_cast<std::uint32_t>(static_cast<std::int32_t>(exactDividend * inverse));
  return dividend - quotient * count;
}

[[gnu::always_inline]] inline void mapNumbers(std::span<const std::int32_t> numbers, std::uint64_t* indexes,
                                              std::uint32_t count, double inverse) {
  for (std::size_t i = 0; i < numbers.size(); ++i) indexes[i] = indexOfNumber(numbers[i], count, inverse);
}

// The vectorised steps compiled for each instruction set, picked at run time rather than
// by target_clones, whose resolver runs before ThreadSanitizer's runtime is set up.
void fillNumbersBaseline(std::int32_t& s1, std::int32_t& s2, std::span<std::int32_t> numbers) {
  fillNumbers(s1, s2, numbers);
}
void mapNumbersBaseline(std::span<const std::int32_t> numbers, std::uint64_t* indexes, std::uint32_t count,
                        double inverse) {
  mapNumbers(numbers, indexes, count, inverse);
}

#if defined(__x86_64__)
#define VANTU_AVX2 gnu::target("avx2")
#define VANTU_AVX512 gnu::target("avx512f,avx512vl,avx512dq")
// For the loops the compiler vectorises, the full width of AVX-512 (GCC keeps to 256 bits
// unless told; clang takes no such setting here).
#if defined(__clang__)
#define VANTU_AVX512_LOOPS VANTU_AVX512
#else
#define VANTU_AVX512_LOOPS gnu::target("avx512f,avx512vl,avx512dq,prefer-vector-width=512")
#endif
[[VANTU_AVX2]] void fillNumbersAvx2(std::int32_t& s1, std::int32_t& s2, std::span<std::int32_t> numbers) {
  fillNumbers(s1, s2, numbers);
}
[[VANTU_AVX2]] void mapNumbersAvx2(std::span<const std::int32_t> numbers, std::uint64_t* indexes,
                                   std::uint32_t count, double inverse) {
  mapNumbers(numbers, indexes, count, inverse);
}
// GCC 12 warns of the undefined vector that its AVX-512 intrinsics hand their builtins as
// the unused source of the masked lanes.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The AVX-512 generator by hand: the compiler multiplies the 64-bit lanes with vpmullq,
// where vpmuludq (the full product of their low halves, all the lanes hold) does it in
// one step. Eight vectors of eight lanes per modulus, as StateBlock's kLanes.
namespace avx512 {

[[VANTU_AVX512]] inline __m512i lowHalvesProduct(__m512i a, __m512i b) { return _mm512_mul_epu32(a, b); }
[[VANTU_AVX512]] inline __m512i shiftedDown31(__m512i a) { return _mm512_srli_epi64(a, 31); }

template <Modulus m>
[[VANTU_AVX512]] inline __m512i multiplyModulo(__m512i states, __m512i multiplier) {
  const __m512i low31 = _mm512_set1_epi64(0x7fffffff);
  const __m512i c = _mm512_set1_epi64(m.c);
  const __m512i x = lowHalvesProduct(states, multiplier);
  const __m512i once = _mm512_add_epi64(_mm512_and_si512(x, low31), lowHalvesProduct(shiftedDown31(x), c));
  const __m512i twice = _mm512_add_epi64(_mm512_and_si512(once, low31), lowHalvesProduct(shiftedDown31(once), c));
  // twice - m wraps around above twice when twice < m.
  return _mm512_min_epu64(twice, _mm512_sub_epi64(twice, _mm512_set1_epi64(m.value())));
}

constexpr std::size_t kVectors = kLanes / 8;

// The lanes' states of one modulus: those of the next kLanes numbers.
template <Modulus m>
struct Lanes {
  __m512i states[kVectors];

  [[VANTU_AVX512]] explicit Lanes(std::int32_t state) {
    constexpr std::array<std::uint32_t, kLanes> powers = multiplierPowers<m>();
    alignas(64) std::array<std::uint64_t, kLanes> first;
    for (std::size_t j = 0; j < kLanes; ++j) {
      first[j] = vantu::multiplyModulo<m>(powers[j], static_cast<std::uint32_t>(state));
    }
    for (std::size_t v = 0; v < kVectors; ++v) states[v] = _mm512_load_si512(first.data() + 8 * v);
  }

  [[VANTU_AVX512]] void moveOn() {
    const __m512i stride = _mm512_set1_epi64(multiplierPowers<m>()[kLanes - 1]);
    for (__m512i& vector : states) vector = multiplyModulo<m>(vector, stride);
  }

  [[VANTU_AVX512]] std::int32_t state(std::size_t lane) const {
    alignas(64) std::array<std::uint64_t, 8> values;
    _mm512_store_si512(values.data(), states[lane / 8]);
    return static_cast<std::int32_t>(values[lane % 8]);
  }
};

// The generator's numbers of the lanes' states, kLanes of them.
[[VANTU_AVX512]] inline void combineLanes(const Lanes<kFirst>& first, const Lanes<kSecond>& second,
                                          std::int32_t* numbers) {
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i range = _mm512_set1_epi64(kRange);
  for (std::size_t v = 0; v < kVectors; ++v) {
    const __m512i z = _mm512_sub_epi64(first.states[v], second.states[v]);
    const __m512i number = _mm512_mask_add_epi64(z, _mm512_cmplt_epi64_mask(z, one), z, range);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(numbers + 8 * v), _mm512_cvtepi64_epi32(number));
  }
}

}  // namespace avx512

[[VANTU_AVX512]] void fillNumbersAvx512(std::int32_t& s1, std::int32_t& s2, std::span<std::int32_t> numbers) {
  avx512::Lanes<kFirst> first(s1);
  avx512::Lanes<kSecond> second(s2);
  std::size_t done = 0;
  for (; numbers.size() - done > kLanes; done += kLanes) {
    avx512::combineLanes(first, second, numbers.data() + done);
    first.moveOn();
    second.moveOn();
  }
  // The last round, whole or not, through a buffer; the states are those of its last number.
  std::array<std::int32_t, kLanes> last;
  avx512::combineLanes(first, second, last.data());
  const std::size_t left = numbers.size() - done;
  std::copy_n(last.begin(), left, numbers.begin() + static_cast<std::ptrdiff_t>(done));
  s1 = first.state(left - 1);
  s2 = second.state(left - 1);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
[[VANTU_AVX512_LOOPS]] void mapNumbersAvx512(std::span<const std::int32_t> numbers, std::uint64_t* indexes,
                                       std::uint32_t count, double inverse) {
  mapNumbers(numbers, indexes, count, inverse);
}
#undef VANTU_AVX2
#undef VANTU_AVX512
#undef VANTU_AVX512_LOOPS
#endif

// The widest instruction set of this machine among those the steps are compiled for.
VectorCode widestVectorCode() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
    return VectorCode::Avx512;
  }
  if (__builtin_cpu_supports("avx2")) return VectorCode::Avx2;
#endif
  return VectorCode::Baseline;
}

void fillNumbersIn(VectorCode code, std::int32_t& s1, std::int32_t& s2, std::span<std::int32_t> numbers) {
  switch (code) {
#if defined(__x86_64__)
    case VectorCode::Avx512:
      return fillNumbersAvx512(s1, s2, numbers);
    case VectorCode::Avx2:
      return fillNumbersAvx2(s1, s2, numbers);
#else
    case VectorCode::Avx512:
    case VectorCode::Avx2:
#endif
    case VectorCode::Baseline:
      return fillNumbersBaseline(s1, s2, numbers);
  }
}

void mapNumbersIn(VectorCode code, std::span<const std::int32_t> numbers, std::uint64_t* indexes,
                  std::uint32_t count, double inverse) {
  switch (code) {
#if defined(__x86_64__)
    case VectorCode::Avx512:
      return mapNumbersAvx512(numbers, indexes, count, inverse);
    case VectorCode::Avx2:
      return mapNumbersAvx2(numbers, indexes, count, inverse);
#else
    case VectorCode::Avx512:
    case VectorCode::Avx2:
#endif
    case VectorCode::Baseline:
      return mapNumbersBaseline(numbers, indexes, count, inverse);
  }
}

}  // namespace

BootstrapGenerator::BootstrapGenerator(std::int64_t seed) {
  const std::int64_t s = static_cast<std::int64_t>(static_cast<std::uint32_t>(seed) & 2147483647u);
  s1_ = static_cast<std::int32_t>(s % (kModulus1 - 1) + 1);
  s2_ = static_cast<std::int32_t>((s / (kModulus1 - 1)) % (kModulus2 - 1) + 1);
}

std::int32_t BootstrapGenerator::next() {
  s1_ = schrageStep(s1_, 53668, 40014, 12211, kModulus1);
  s2_ = schrageStep(s2_, 52774, 40692, 3791, kModulus2);
  return combine(s1_, s2_);
}

VectorCode machineVectorCode() {
  static const VectorCode code = widestVectorCode();
  return code;
}

bool runsOnThisMachine(VectorCode code) { return code <= machineVectorCode(); }

void BootstrapGenerator::fill(std::span<std::int32_t> numbers, VectorCode code) {
  if (!numbers.empty()) fillNumbersIn(code, s1_, s2_, numbers);
}

std::uint64_t BootstrapGenerator::drawIndex(std::uint64_t count) {
  // Enough generator digits in base kRange to cover count * 1000 values, so the bias of
  // the final modulo stays below one in a thousand.
  using Wide = unsigned __int128;
  const Wide target = static_cast<Wide>(count) * 1000;
  Wide value = 0;
  Wide magnitude = 1;
  while (magnitude < target) {
    value = value * kRange + static_cast<Wide>(next() - 1);
    magnitude *= kRange;
  }
  return static_cast<std::uint64_t>(value % count);
}

ResampleIndexes::ResampleIndexes(std::int64_t sampleNumber, std::uint64_t itemCount)
    : generator_(sampleNumber),
      itemCount_(itemCount),
      // One generator number covers count * 1000 values: then drawIndex's value is that
      // number less one (below 2^31), and its remainder has a 32-bit dividend and divisor.
      oneNumberPerDraw_(itemCount > 0 && itemCount <= static_cast<std::uint64_t>(kRange) / 1000),
      inverseCount_(oneNumberPerDraw_ ? 1.0 / static_cast<double>(itemCount) : 0.0) {}

std::optional<std::uint64_t> ResampleIndexes::next() {
  if (drawn_ == itemCount_) return std::nullopt;
  ++drawn_;
  if (oneNumberPerDraw_) {
    return indexOfNumber(generator_.next(), static_cast<std::uint32_t>(itemCount_), inverseCount_);
  }
  return generator_.drawIndex(itemCount_);
}

std::size_t ResampleIndexes::fill(std::span<std::uint64_t> indexes, VectorCode code) {
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(indexes.size(), itemCount_ - drawn_));
  drawn_ += count;
  if (!oneNumberPerDraw_) {
    for (std::size_t i = 0; i < count; ++i) indexes[i] = generator_.drawIndex(itemCount_);
    return count;
  }
  // The generator numbers go through a buffer on the stack, a chunk at a time.
  std::array<std::int32_t, 512> numbers;
  for (std::size_t done = 0; done < count;) {
    const std::size_t chunk = std::min(numbers.size(), count - done);
    generator_.fill(std::span(numbers).first(chunk), code);
    mapNumbersIn(code, std::span(numbers).first(chunk), indexes.data() + done, static_cast<std::uint32_t>(itemCount_),
                 inverseCount_);
    done += chunk;
  }
  return count;
}

}  // namespace vantu
