/*
 * Checks what createChallenge leaves on disk and what configContents writes into config.txt. The
 * text tests go through configOf, which touches no directory, and read values back with
 * configWords, so that writing and splitting are held to the same escaping rules. The directory
 * tests give createChallenge a path inside a fresh TempDirectory and compare the sorted listings
 * that treeOf makes. For refusals, one listing is taken after the setup and one after the call,
 * and the two must be equal.
 */
#include "vantu/challenge/challenge_creation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/evaluation_fixtures.hpp"
#include "vantu/cli/config_file.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::TempDirectory;

EvaluationScheme scheme(Metric metric) { return EvaluationScheme(std::move(metric), {}); }

// The sample data comes from the first scheme's metric, so that metric alone decides whether
// header options appear in the text. `schemes` must not be empty, and its first metric must have a
// sample, because the optional result is dereferenced unchecked.
std::string configOf(std::string_view testName, std::vector<EvaluationScheme> schemes,
                     FormattingOptions formatting = {}) {
  const Metric main = schemes.front().metric();
  return configContents(testName, schemes, formatting, *sampleChallengeData(main));
}

TEST(ChallengeCreationTest, ConfigContents) {
  // The name test-A is left out of the text, while other names are written with --test-name.
  EXPECT_EQ(configOf("test-A", {scheme(BLEU{})}), "--metric BLEU");
  EXPECT_EQ(configOf("test-A", {scheme(BLEU{}), scheme(WER{})}), "--metric BLEU --metric WER");
  EXPECT_EQ(configOf("test-A", {scheme(RMSE{})}),
            "--metric RMSE  --in-header in-header.tsv  --out-header out-header.tsv");
  // The MAP sample has an input header but no output header, so only --in-header follows.
  EXPECT_EQ(configOf("test-A", {scheme(MAP{})}), "--metric MAP  --in-header in-header.tsv");
  // With everything set, the order is metric, test name, precision, percentage, headers. The
  // header options come last, after two blanks each.
  EXPECT_EQ(configOf("test-B", {scheme(RMSE{})}, FormattingOptions{4, true}),
            "--metric RMSE  --test-name test-B --precision 4 --show-as-percentage  --in-header "
            "in-header.tsv  --out-header out-header.tsv");
  // A precision of 0 is still written, so zero is not taken for "no precision given".
  EXPECT_EQ(configOf("test-A", {scheme(WER{})}, FormattingOptions{0, false}), "--metric WER --precision 0");
  // The blank inside the name gets a backslash, otherwise splitting config.txt would cut the
  // scheme into two words.
  EXPECT_EQ(configOf("test-A", {EvaluationScheme(BLEU{}, {LowerCasing{}, SetName{"a b"}})}),
            "--metric BLEU:lN<a\\ b>");
  // The expected text holds one backslash followed by a real tab: white space is escaped, not
  // replaced by a letter code.
  EXPECT_EQ(configOf("my\ttest", {scheme(WER{})}), "--metric WER  --test-name my\\\ttest");
}

// The word after `option` among the words config.txt's splitting makes of `text`.
std::string wordAfter(const std::string& text, std::string_view option) {
  const std::vector<std::string> words = configWords(text);
  const auto found = std::find(words.begin(), words.end(), option);
  return found != words.end() && found + 1 != words.end() ? *(found + 1) : "<none>";
}

// Test names and scheme texts read back exactly from the config.txt written for them
// (with header options after the test name); those that cannot are refused.
TEST(ChallengeCreationTest, ConfigValuesReadBackOrAreRefused) {
  // Counting real characters, not C++ escapes: a run of two or four backslashes survives at the
  // end of a value or before a blank, and a single one survives before an ordinary letter, as in
  // x\y.
  const std::string readBack[] = {"x\\\\", "a b", "tab\there", "quote\" and 'apostrophe'", "żółw\u3000ąę",
                                  "two\\\\ words", "x\\y", "\\\\\\\\"};
  for (const std::string& value : readBack) {
    SCOPED_TRACE(value);
    // RMSE has both headers, so more options follow the test name. A name whose last backslash
    // joined it to the next word would show up here.
    EXPECT_EQ(wordAfter(configOf(value, {scheme(RMSE{})}), "--test-name"), value);
    const EvaluationScheme named(BLEU{}, {SetName{value}});
    // The second scheme puts text after the first one; wordAfter returns the word behind the first
    // --metric, which is the named scheme.
    EXPECT_EQ(wordAfter(configOf("test-A", {named, scheme(WER{})}), "--metric"), showEvaluationScheme(named));
  }
  // In a scheme text a name is followed by ">", so only white space makes a backslash fail.
  const struct {
    std::string value, reason;
    bool inSchemeToo;
  } refused[] = {
      {"x\\", "a backslash at its end would not read back", false},
      {"a\\ b", "a backslash before white space would not read back", true},
      {"a\\\\\\\tb", "a backslash before white space would not read back", true},
      {"\xFF", "it is not UTF-8 text", true},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.value);
    try {
      configOf(c.value, {scheme(RMSE{})});
      // This only records a failure, so the remaining checks and cases still run.
      ADD_FAILURE() << "not refused";
    } catch (const ChallengeCreationError& e) {
      // The message quotes the value as it was given, without escaping.
      EXPECT_EQ(e.what(), "Cannot write the test name `" + c.value + "` into config.txt: " + c.reason);
    }
    const EvaluationScheme named(BLEU{}, {SetName{c.value}});
    if (c.inSchemeToo) {
      EXPECT_THROW(configOf("test-A", {named}), ChallengeCreationError);
    } else {
      // Here the value `x\` ends up as `N<x\>` in the scheme text, so its backslash stands before
      // ">" and reads back unchanged.
      EXPECT_EQ(wordAfter(configOf("test-A", {named}), "--metric"), showEvaluationScheme(named));
    }
  }
}

// Sets only the metrics; the other fields keep their defaults unless a test changes them
// afterwards.
VantuSpecification specificationFor(Metric metric) {
  VantuSpecification specification;
  specification.metrics = EvaluationSchemes({scheme(std::move(metric))});
  return specification;
}

// Sorting is needed because directory iteration has no defined order. The iterator lists a
// symbolic link but does not descend into it.
std::vector<std::string> treeOf(const std::filesystem::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // std::filesystem::relative resolves symbolic links first, so a link is listed under its
    // target's path: ch/train pointing to elsewhere shows up as a second "elsewhere".
    paths.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ChallengeCreationTest, WithoutDataFilesOnlyTheChallengeFiles) {
  const TempDirectory dir;
  const std::string challenge = (dir.path() / "ch").string();
  // The challenge directory does not exist yet, so the call has to make it as well.
  createChallenge(false, challenge, specificationFor(MAP{}));
  // The three data directories are listed with nothing below them, and there is no out-header.tsv
  // because the MAP sample has no output header.
  EXPECT_EQ(treeOf(challenge), (std::vector<std::string>{".gitignore", "README.md", "config.txt",
                                                         "dev-0", "in-header.tsv", "test-A", "train"}));
}

// Each refusal comes before anything is created.
TEST(ChallengeCreationTest, RefusalsLeaveNothingBehind) {
  // The cases are, in order: the expected file takes the input file's name; an empty name makes
  // its path the directory itself; its parent directory does not exist; the file is already there.
  const struct {
    std::string expectedFile;
    std::string existingFile;  // relative to the challenge directory
    std::string message;
  } cases[] = {
      {"in.tsv", "", "Two parts of the challenge would have the same path: `CH/train/in.tsv`"},
      {"", "", "Two parts of the challenge would have the same path: `CH/train`"},
      {"sub/ref.tsv", "", "Cannot create file `CH/train/sub/ref.tsv`: No such file or directory"},
      {"expected.tsv", "test-A/expected.tsv", "File already there: `CH/test-A/expected.tsv`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const TempDirectory dir;
    const std::string challenge = (dir.path() / "ch").string();
    if (!c.existingFile.empty()) dir.write("ch/" + c.existingFile, "kept\n");
    // Taken after the setup, so a file written for the case belongs to the expected state. Where
    // nothing was written the listing is empty, which means that even the challenge directory must
    // not appear.
    const std::vector<std::string> before = treeOf(dir.path());
    VantuSpecification specification = specificationFor(BLEU{});
    specification.expectedFile = c.expectedFile;
    // Stays empty if nothing is thrown, and then the comparison with the expected message fails.
    std::string message;
    try {
      createChallenge(true, challenge, specification);
    } catch (const std::exception& e) {
      message = e.what();
    }
    std::string expected = c.message;
    // Each message holds the placeholder CH once, so replacing the first occurrence is enough.
    expected.replace(expected.find("CH"), 2, challenge);
    EXPECT_EQ(message, expected);
    EXPECT_EQ(treeOf(dir.path()), before);
  }
}

// Nothing is made through a symbolic link inside the challenge or outside it: each refusal
// comes before anything is made, and the directory a link leads to stays empty.
TEST(ChallengeCreationTest, NothingIsMadeThroughALinkOrOutsideTheChallenge) {
  // The first three cases put a link at a directory to be made or at its parent. The others try to
  // leave the challenge by "..", by an absolute path, and through the expected file's name instead
  // of the test name.
  const struct {
    std::string testName;
    std::string expectedFile;
    std::string link;  // relative to the challenge directory, to an empty directory elsewhere
    std::string message;
  } cases[] = {
      {"test-A", "expected.tsv", "train",
       "Cannot create directory `CH/train`: it is a symbolic link, which is never followed"},
      {"test-A", "expected.tsv", "test-A",
       "Cannot create directory `CH/test-A`: it is a symbolic link, which is never followed"},
      {"a/b", "expected.tsv", "a",
       "Cannot create directory `CH/a/b`: `CH/a` is a symbolic link, which is never followed"},
      {"../outside", "expected.tsv", "", "The test name must be a path inside the challenge directory: `../outside`"},
      {"TMP/outside", "expected.tsv", "", "The test name must be a path inside the challenge directory: `TMP/outside`"},
      {"test-A", "../ref.tsv", "",
       "The expected file name must be a path inside the challenge directory: `../ref.tsv`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const TempDirectory dir;
    const std::filesystem::path challenge = dir.path() / "ch";
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(challenge);
    // The link is made before the listing, so it counts as part of the state that must not change.
    if (!c.link.empty()) std::filesystem::create_directory_symlink(elsewhere, challenge / c.link);
    const std::vector<std::string> before = treeOf(dir.path());
    // CH stands for the challenge directory, TMP for the one that holds it.
    auto filledIn = [&](std::string text) {
      for (const auto& [mark, path] : {std::pair{"CH", challenge}, std::pair{"TMP", dir.path()}}) {
        // Replaces every occurrence, since a message such as the one for `CH/a/b` names the
        // challenge directory twice.
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, std::strlen(mark), path);
      }
      return text;
    };
    VantuSpecification specification = specificationFor(BLEU{});
    specification.testName = filledIn(c.testName);
    specification.expectedFile = c.expectedFile;
    std::string message;
    try {
      createChallenge(true, challenge.string(), specification);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message, filledIn(c.message));
    EXPECT_EQ(treeOf(dir.path()), before);
  }
}

// A link deeper than the checks made beforehand look is met while creating: what is
// behind it stays untouched.
TEST(ChallengeCreationTest, ALinkMetWhileCreatingEndsIt) {
  const TempDirectory dir;
  const std::filesystem::path challenge = dir.path() / "ch";
  const std::filesystem::path elsewhere = dir.path() / "elsewhere";
  // Because elsewhere/b exists, ch/a/b already resolves to a directory through the link. In the
  // `a/b` case of the previous test the link led to an empty directory.
  std::filesystem::create_directories(elsewhere / "b");
  std::filesystem::create_directories(challenge);
  std::filesystem::create_directory_symlink(elsewhere, challenge / "a");
  VantuSpecification specification = specificationFor(BLEU{});
  specification.testName = "a/b";
  EXPECT_THROW(createChallenge(true, challenge.string(), specification), ChallengeCreationError);
  // The listing is recursive, so a file written into b would appear as a second entry such as
  // "b/in.tsv".
  EXPECT_EQ(treeOf(elsewhere), std::vector<std::string>{"b"});
}

// The link .gitignore points to a path that does not exist. Opening it for writing in the usual
// way would create that target, so the target's absence afterwards shows that the link was not
// followed.
TEST(ChallengeCreationTest, NeverWritesThroughALink) {
  const TempDirectory dir;
  const std::filesystem::path challenge = dir.path() / "ch";
  std::filesystem::create_directories(challenge);
  std::filesystem::create_symlink(dir.path() / "elsewhere", challenge / ".gitignore");
  EXPECT_THROW(createChallenge(true, challenge.string(), specificationFor(RMSE{})), VantuException);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
}

}  // namespace
}  // namespace vantu
