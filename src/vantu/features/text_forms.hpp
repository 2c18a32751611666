#pragma once

// The texts of factors and features: the first column of the worst-features reports and
// what --filter compares with, character for character. Everything inside (words,
// shapes, namespace texts, column names) is copied unchanged: nothing is quoted or
// escaped, so two different values can share a text.
//
//   exp:dog              a word of the expected text
//   in<2>:dog            a word of the second input column (in<title>:dog with a header)
//   out:SHAPE:Aa+        a word shape
//   out:new++york        a bigram (out:SHAPE:Aa+++SHAPE:a+ for two shapes)
//   exp:the~~out:a       a Cartesian pair
//   exp:=12.5            the numerical factor of a field that is a number
//   out:=#7              the numerical factor of a field of 7 characters that is none
//   in<3>:=+  out:=#-    numerical features: value / length, Big / Small

#include <string>

#include "vantu/features/factors.hpp"

namespace vantu {

// Each appends the text of the value to `out`.
void appendFactorNamespaceText(std::string& out, const FactorNamespace& ns);
void appendAtomicFactorText(std::string& out, const AtomicFactor& factor);
void appendSimpleFactorText(std::string& out, const SimpleFactor& factor);
void appendFieldFactorText(std::string& out, const FieldFactor& factor);
void appendPeggedFactorText(std::string& out, const PeggedFactor& factor);
void appendPeggedExistentialFactorText(std::string& out, const PeggedExistentialFactor& factor);
void appendCartesianPairText(std::string& out, const PeggedExistentialFactor& first,
                             const PeggedExistentialFactor& second);
void appendLineFactorText(std::string& out, const LineFactor& factor);
void appendFeatureText(std::string& out, const Feature& feature);

std::string renderFactorNamespace(const FactorNamespace& ns);
std::string renderAtomicFactor(const AtomicFactor& factor);
std::string renderSimpleFactor(const SimpleFactor& factor);
std::string renderFieldFactor(const FieldFactor& factor);
std::string renderPeggedFactor(const PeggedFactor& factor);
std::string renderPeggedExistentialFactor(const PeggedExistentialFactor& factor);
std::string renderCartesianPair(const PeggedExistentialFactor& first, const PeggedExistentialFactor& second);
std::string renderLineFactor(const LineFactor& factor);
std::string renderFeature(const Feature& feature);

// The separator of the two factors of a Cartesian pair.
inline constexpr std::string_view cartesianSeparatorText = "~~";
// What stands before a word shape, and between the two atoms of a bigram.
inline constexpr std::string_view shapePrefixText = "SHAPE:";
inline constexpr std::string_view bigramSeparatorText = "++";

}  // namespace vantu
