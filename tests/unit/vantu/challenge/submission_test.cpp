/*
 * Checks how a submission is put together from plain strings, without sending it. The address
 * comes from the host, the challenge name from the last part of a directory path, and the form
 * from five values. The form is compared in its encoded shape, which fixes the order of fields
 * too.
 */
#include "vantu/challenge/submission.hpp"

#include <gtest/gtest.h>

#include "support/http_client.hpp"

namespace vantu {
namespace {

TEST(Submission, UrlKeepsAnExactSchemeAndEverythingElseOfTheHost) {
  struct Case {
    std::string host, url;
  } cases[] = {
      {"brinoc.example", "http://brinoc.example/trigger-remotely"},
      {"https://b.example:8443/pre", "https://b.example:8443/pre/trigger-remotely"},
      {"http://b.example/", "http://b.example//trigger-remotely"},
      {"HTTPS://b.example", "http://HTTPS://b.example/trigger-remotely"},
  };
  for (const Case& c : cases) EXPECT_EQ(submissionUrl(c.host), c.url);
}

// For ".hidden" the whole name counts as the extension, so nothing is left.
TEST(Submission, ChallengeNameIsTheDirectoryNameWithoutItsLastExtension) {
  struct Case {
    std::string directory, name;
  } cases[] = {
      {"/home/u/my-challenge", "my-challenge"},
      {"/home/u/sentiment.v2.git", "sentiment.v2"},
      {"/home/u/.hidden", ""},
      {"/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(challengeNameOf(c.directory), c.name);
}

TEST(Submission, FormHoldsTheAnnexRemoteOnlyWhenGivenAndEncodesEveryReservedByte) {
  const SubmissionForm four = submissionForm("c h", "gałąź", "t&k=1", "/srv/r.git", std::nullopt);
  EXPECT_EQ(support::urlEncodeForm(four),
            "challenge=c%20h&branch=ga%C5%82%C4%85%C5%BA&token=t%26k%3D1&url=%2Fsrv%2Fr.git");
  // An empty remote still yields its field; only nullopt leaves it out.
  const SubmissionForm five = submissionForm("c", "b", "t", "u", std::string());
  EXPECT_EQ(support::urlEncodeForm(five), "challenge=c&branch=b&token=t&url=u&git-annex-remote=");
}

}  // namespace
}  // namespace vantu
