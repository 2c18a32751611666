#include "vantu/challenge/challenge_creation.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/evaluation_fixtures.hpp"
#include "vantu/metrics/metric.hpp"
#include "vantu/vantu_exception.hpp"

namespace vantu {
namespace {

using testing::TempDirectory;

EvaluationScheme scheme(Metric metric) { return EvaluationScheme(std::move(metric), {}); }

std::string configOf(std::string_view testName, std::vector<EvaluationScheme> schemes,
                     FormattingOptions formatting = {}) {
  const Metric main = schemes.front().metric();
  return configContents(testName, schemes, formatting, *sampleChallengeData(main));
}

TEST(ChallengeCreationTest, ConfigContents) {
  EXPECT_EQ(configOf("test-A", {scheme(BLEU{})}), "--metric BLEU");
  EXPECT_EQ(configOf("test-A", {scheme(BLEU{}), scheme(WER{})}), "--metric BLEU --metric WER");
  EXPECT_EQ(configOf("test-A", {scheme(RMSE{})}),
            "--metric RMSE  --in-header in-header.tsv  --out-header out-header.tsv");
  EXPECT_EQ(configOf("test-A", {scheme(MAP{})}), "--metric MAP  --in-header in-header.tsv");
  EXPECT_EQ(configOf("test-B", {scheme(RMSE{})}, FormattingOptions{4, true}),
            "--metric RMSE  --test-name test-B --precision 4 --show-as-percentage  --in-header "
            "in-header.tsv  --out-header out-header.tsv");
  EXPECT_EQ(configOf("test-A", {scheme(WER{})}, FormattingOptions{0, false}), "--metric WER --precision 0");
  EXPECT_EQ(configOf("test-A", {EvaluationScheme(BLEU{}, {LowerCasing{}, SetName{"a b"}})}),
            "--metric BLEU:lN<a\\ b>");
  EXPECT_EQ(configOf("my\ttest", {scheme(WER{})}), "--metric WER  --test-name my\\\ttest");
}

VantuSpecification specificationFor(Metric metric) {
  VantuSpecification specification;
  specification.metrics = EvaluationSchemes({scheme(std::move(metric))});
  return specification;
}

std::vector<std::string> treeOf(const std::filesystem::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    paths.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ChallengeCreationTest, WithoutDataFilesOnlyTheChallengeFiles) {
  const TempDirectory dir;
  const std::string challenge = (dir.path() / "ch").string();
  createChallenge(false, challenge, specificationFor(MAP{}));
  EXPECT_EQ(treeOf(challenge), (std::vector<std::string>{".gitignore", "README.md", "config.txt",
                                                         "dev-0", "in-header.tsv", "test-A", "train"}));
}

// Each refusal comes before anything is created.
TEST(ChallengeCreationTest, RefusalsLeaveNothingBehind) {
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
    const std::vector<std::string> before = treeOf(dir.path());
    VantuSpecification specification = specificationFor(BLEU{});
    specification.expectedFile = c.expectedFile;
    std::string message;
    try {
      createChallenge(true, challenge, specification);
    } catch (const std::exception& e) {
      message = e.what();
    }
    std::string expected = c.message;
    expected.replace(expected.find("CH"), 2, challenge);
    EXPECT_EQ(message, expected);
    EXPECT_EQ(treeOf(dir.path()), before);
  }
}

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
