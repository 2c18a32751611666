/*
 * Posts the current git branch to a Brinoc instance as a form and copies the answer to standard
 * output. submitToPlatform runs the steps, and the small functions before it build the URL, the
 * challenge name and the form from plain values. The checks that can refuse a submission run
 * before the request, so a refused one sends nothing.
 */
#include "vantu/challenge/submission.hpp"

#include <array>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "support/http_client.hpp"
#include "vantu/challenge/git_repository.hpp"
#include "vantu/challenge/submission_token.hpp"

namespace vantu {

namespace {

constexpr std::array<std::string_view, 2> kProhibitedBranches = {"master", "dont-peek"};
constexpr std::string_view kOriginRemote = "origin";

void refuseProhibitedBranch(const std::string& branch) {
  for (std::string_view prohibited : kProhibitedBranches) {
    if (branch == prohibited) failWithError("Run on prohibited branch " + branch);
  }
}

// A redirect status such as 302 counts as a failure, just as 404 does.
bool isSuccessStatus(long status) { return status >= 200 && status < 300; }

// The Brinoc instance must begin its answer within this time.
constexpr long kAnswerTimeoutSeconds = 30;

}  // namespace

std::string submissionUrl(std::string_view host) {
  const bool hasScheme = host.starts_with("http://") || host.starts_with("https://");
  return (hasScheme ? "" : "http://") + std::string(host) + std::string(triggerRemotelyPath);
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken.
// "/work/my.task.git" gives "my.task"; a name whose only dot comes first, such as ".git", gives an
// empty one.
std::string challengeNameOf(std::string_view workingDirectory) {
  std::string_view name = workingDirectory.substr(workingDirectory.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

SubmissionForm submissionForm(std::string challenge, std::string branch, std::string token, std::string url,
                              const std::optional<std::string>& gitAnnexRemote) {
  SubmissionForm form = {{"challenge", std::move(challenge)},
                         {"branch", std::move(branch)},
                         {"token", std::move(token)},
                         {"url", std::move(url)}};
  // The field is left out when there is no value, but a given empty value is still sent.
  if (gitAnnexRemote) form.emplace_back("git-annex-remote", *gitAnnexRemote);
  return form;
}

void submitToPlatform(const std::optional<std::string>& host, const std::optional<std::string>& token,
                      const std::optional<std::string>& gitAnnexRemote) {
  // The later dereference of host relies on failWithError not returning.
  if (!host) failWithError("Please provide a Brinoc host with --brinoc-host option");
  const std::string branch = currentBranch();
  const std::string workingDirectory = std::filesystem::current_path().string();
  const std::string repositoryUrl = getRemoteUrl(std::string(kOriginRemote));
  refuseProhibitedBranch(branch);
  checkUncommittedChanges();
  checkTrackingBranch();
  // Comes after the repository checks because it may prompt for a token and write the token file,
  // which a refused submission should not cause.
  const std::string resolvedToken = resolveSubmissionToken(token);

  const std::string url = submissionUrl(*host);
  // A user name and password in the host are not shown.
  std::cout << "Triggering: POST " << support::redactUrlCredentials(url) << '\n'
            << "Please wait, it may take some time" << std::endl;
  const SubmissionForm form =
      submissionForm(challengeNameOf(workingDirectory), branch, resolvedToken, repositoryUrl, gitAnnexRemote);
  support::HttpClientSettings settings;
  settings.answerTimeoutSeconds = kAnswerTimeoutSeconds;
  // The body is printed piece by piece, each with its length, before the status is examined.
  const long status = support::postUrlEncodedForm(
      url, form,
      [](std::string_view piece) { std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size())); },
      settings);
  std::cout << '\n';
  if (!isSuccessStatus(status)) {
    // Flushed so that the printed body comes before any report of the exception.
    std::cout.flush();
    throw std::runtime_error("The submission to `" + support::redactUrlCredentials(url) +
                             "` failed: the Brinoc instance answered with HTTP status " + std::to_string(status));
  }
}

}  // namespace vantu
