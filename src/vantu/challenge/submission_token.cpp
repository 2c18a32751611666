#include "vantu/challenge/submission_token.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>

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

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Hands the descriptor over to a caller that closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Restricts an open regular file to its owner. The refusal, with the reason when it is
// about the permissions, or nothing when all is well.
std::optional<std::string> restrictToOwner(int fd, const std::string& refusal) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return refusal;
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
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) failWithError(symbolicLinkRefusal(readRefusal()));
    failWithError(readRefusal());
  }
  if (const std::optional<std::string> refusal = restrictToOwner(file.get(), readRefusal())) failWithError(*refusal);
  std::optional<std::string> token = readFirstLine(file.get());
  if (!token) failWithError(readRefusal());
  return token;
}

void writeTokenFile(const std::string& token) {
  const std::string path = tokenFilePath();
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kOwnerOnly));
  if (file.get() < 0) {
    if (errno == ELOOP) failWithError(symbolicLinkRefusal(writeRefusal()));
    failWithError(writeRefusal());
  }
  // Restricted before the old text goes and the token comes in.
  if (const std::optional<std::string> refusal = restrictToOwner(file.get(), writeRefusal())) failWithError(*refusal);
  if (::ftruncate(file.get(), 0) != 0 || support::writeAllAndClose(file.release(), token) != 0) {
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
