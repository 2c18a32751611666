#pragma once

// Featuroids written as byte strings (keys), so that the worst-features ranking can hold
// millions of them in flat tables and order them without building them.
//
// A key is prefix-free, and two keys compare as unsigned bytes (a proper prefix first,
// as std::string_view compares) exactly as compareFeaturoid orders their featuroids.
// Every part begins with a byte that numbers its case from 1, so the cases order as
// declared; a text is its bytes with NUL written as NUL 0x01, closed by NUL NUL; a
// column number is its 8 bytes, most significant first, with the sign bit flipped.
//
//   featuroid   1 existential | 2 existential existential | 3 namespace
//   existential namespace simple-factor
//   namespace   1 text | 2 text column          column   1 number | 2 text
//   simple      1 atom | 2 atom atom            atom     1 text (word) | 2 text (shape)
//
// The existential part of a unary key (the key without its first byte) is the key of
// its PeggedExistentialFactor, and a Cartesian key is 2 followed by the keys of its two
// factors, so the factor sets of the Cartesian pairs work on keys too.

#include <string>
#include <string_view>
#include <utility>

#include "vantu/features/factors.hpp"

namespace vantu {

enum class FeaturoidKind { Unary, Cartesian, Numerical };

void appendNamespaceKey(std::string& key, const FactorNamespace& ns);
void appendSimpleFactorKey(std::string& key, const SimpleFactor& factor);
void appendExistentialKey(std::string& key, const PeggedExistentialFactor& factor);

// The key of the featuroid that gathers a pegged factor: its existential factor's, or
// its namespace's for a numerical one. The factor's kind is numerical exactly when
// std::holds_alternative<NumericalFactor>(factor.factor).
void appendUnaryFeaturoidKey(std::string& key, const PeggedFactor& factor);
// The key of the Cartesian featuroid of two existential factors given by their keys,
// the first ordering before the second.
void appendCartesianFeaturoidKey(std::string& key, std::string_view firstExistential,
                                 std::string_view secondExistential);
std::string featuroidKey(const Featuroid& featuroid);

FeaturoidKind kindOfKey(std::string_view key);
// The key of the existential factor of a unary key.
std::string_view existentialPartOfUnaryKey(std::string_view key);

// The featuroid of a key. A text that is no key is a program fault.
Featuroid featuroidOfKey(std::string_view key);

}  // namespace vantu
