// The references file of --references: the input is the file, read from a memory file
// by its path as the program reads it.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "fuzz_input.hpp"
#include "vantu/scoring/references_file.hpp"
#include "vantu/vantu_exception.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vantu;
  const int fd = ::memfd_create("references", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
    fuzz::ignoringInputErrors<VantuException>([&] {
      const References references = readReferencesFile("/proc/self/fd/" + std::to_string(fd));
      for (const auto& [id, text] : references.texts) fuzz::require(findReference(references, id) == &text, "every id is found");
    });
  }
  ::close(fd);
  return 0;
}
