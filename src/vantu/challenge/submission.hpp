#pragma once

// --submit: the current branch of the solution's git repository sent to a Brinoc
// instance for evaluation, after the repository checks and with the access token.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantu {

inline constexpr std::string_view triggerRemotelyPath = "/trigger-remotely";

// The host with "/trigger-remotely" appended, and "http://" put first unless it begins
// with "http://" or "https://" (exactly so).
std::string submissionUrl(std::string_view host);

// The last component of the directory path without its last "." and what follows it.
std::string challengeNameOf(std::string_view workingDirectory);

using SubmissionForm = std::vector<std::pair<std::string, std::string>>;

// challenge, branch, token, url and, when given, git-annex-remote, in this order.
SubmissionForm submissionForm(std::string challenge, std::string branch, std::string token, std::string url,
                              const std::optional<std::string>& gitAnnexRemote);

// Refuses (SubmissionRefusal) without a host, on the branches "master" and "dont-peek",
// with uncommitted changes or commits not on the tracking branch; then posts the form and
// prints the answer's body on standard output, followed by a LINE FEED. An answer that
// has not begun 30 s after the request was sent is given up (an error), and one whose
// status is not 2xx is an error naming the status, after its body has been printed.
void submitToPlatform(const std::optional<std::string>& host, const std::optional<std::string>& token,
                      const std::optional<std::string>& gitAnnexRemote);

}  // namespace vantu
