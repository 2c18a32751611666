#pragma once

// The access token of a submission: from --token, from the token file at the top of the
// git repository, or typed at a prompt; and the token file kept in step with it. The
// token is never printed, logged or put into a message.

#include <optional>
#include <string>
#include <string_view>

namespace vantu {

inline constexpr std::string_view tokenFileName = ".token";

// The first line of the token file, or nothing when there is none. The file is never
// followed when it is a symbolic link, and read only when it is a regular file with one
// link, owned by the user; one readable by others is restricted to its owner first (mode
// 0600). Refuses ("Unable to read .token file", with the reason) anything else.
std::optional<std::string> readTokenFile();

// The token file holding exactly `token` (no LINE FEED), readable and writable by its
// owner only: a new file in the same directory, renamed over the old one. Refuses
// ("Unable to write .token file") any failure.
void writeTokenFile(const std::string& token);

// The token to send: --token when given (the file is created, or overwritten when the user
// answers "y" or "Y" to the question of a different token), else the file's token, else a
// line typed at the prompt (not echoed on a terminal), which is kept in the file. The end
// of standard input while an answer is awaited is an error.
std::string resolveSubmissionToken(const std::optional<std::string>& tokenOption);

}  // namespace vantu
