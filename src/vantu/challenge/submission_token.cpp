#include "vantu/challenge/submission_token.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "support/descriptor.hpp"
#include "support/file_output.hpp"
#include "support/process.hpp"
#include "support/terminal_input.hpp"
#include "vantu/challenge/git_repository.hpp"

namespace vantu {

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

std::string tokenFilePath() { return repositoryTopLevel() + "/" + std::string(tokenFileName); }

std::string readRefusal() { return "Unable to read " + std::string(tokenFileName) + " file"; }
std::string writeRefusal() { return "Unable to write " + std::string(tokenFileName) + " file"; }

std::string symbolicLinkRefusal(const std::string& refusal) {
  return refusal + ": it is a symbolic link, which is never followed";
}

// The token file must be the repository's own: a regular file with no other hard link
// (which would make it some other file's text), owned by the user, and restricted to its
// owner (a file readable by others is restricted first). The refusal, with its reason, or
// nothing when all is well.
std::optional<std::string> ownTokenFileRefusal(int fd, const std::string& refusal) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return refusal;
  if (status.st_nlink != 1) return refusal + ": it has other hard links, so it may be another file";
  if (status.st_uid != ::geteuid()) return refusal + ": it belongs to another user";
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return std::nullopt;
  if (::fchmod(fd, status.st_mode & kOwnerOnly) == 0) return std::nullopt;
  return refusal + ": others may access it and its permissions cannot be restricted to the owner";
}

// The token file's text up to its first LINE FEED; nothing at the end of the file's bytes.
std::optional<std::string> readFirstLine(int fd) {
  std::string text;
  char buffer[4096];
  while (text.find('\n') == std::string::npos) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return std::string(support::firstLine(text));
}

void askToOverwrite() {
  std::cout << "WARNING: Token found in " << tokenFileName
            << " file is different then one specified through commandline. Overwrite? [Y/N]:" << std::endl;
}

}  // namespace

std::optional<std::string> readTokenFile() {
  const std::string path = tokenFilePath();
  // Not blocking on a FIFO put in the file's place; the regular-file check refuses it.
  const support::Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen()) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) failWithError(symbolicLinkRefusal(readRefusal()));
    failWithError(readRefusal());
  }
  if (const std::optional<std::string> refusal = ownTokenFileRefusal(file.get(), readRefusal())) {
    failWithError(*refusal);
  }
  std::optional<std::string> token = readFirstLine(file.get());
  if (!token) failWithError(readRefusal());
  return token;
}

// The token is written to a new file beside the token file, made for the owner alone, and
// renamed over it: nothing is ever written through what stood at the token file's path.
void writeTokenFile(const std::string& token) {
  const std::string path = tokenFilePath();
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) failWithError(writeRefusal());
  if (support::writeAllAndClose(fd, token) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    failWithError(writeRefusal());
  }
}

std::string resolveSubmissionToken(const std::optional<std::string>& tokenOption) {
  const std::optional<std::string> fileToken = readTokenFile();
  if (!tokenOption) {
    if (fileToken) return *fileToken;
    std::cout << "WARNING: No token specified. Please provide your token below:" << std::endl;
    std::optional<std::string> typed = support::readLineWithoutEcho();
    if (!typed) throw std::runtime_error("Standard input ended before a token was given");
    writeTokenFile(*typed);
    return *typed;
  }
  if (!fileToken) {
    writeTokenFile(*tokenOption);
  } else if (*fileToken != *tokenOption) {
    askToOverwrite();
    const int answer = std::cin.get();
    if (answer == std::char_traits<char>::eof()) {
      throw std::runtime_error("Standard input ended before the overwrite question was answered");
    }
    if (answer == 'y' || answer == 'Y') writeTokenFile(*tokenOption);
  }
  return *tokenOption;
}

}  // namespace vantu
