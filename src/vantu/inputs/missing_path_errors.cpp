/*
 * Turns each kind of missing path into a VantuException holding the failure case for it, so a
 * caller reports a missing file or directory with one call and a handler can tell the cases apart
 * by type. No function here returns, as the declarations promise.
 */
#include "vantu/inputs/missing_path_errors.hpp"

#include "vantu/vantu_exception.hpp"

namespace vantu {

void throwNoInputFile(const std::string& path) { throw VantuException(failure::NoInputFile{path}); }
void throwNoOutFile(const std::string& path) { throw VantuException(failure::NoOutFile{path}); }
void throwNoOutDirectory(const std::string& path) { throw VantuException(failure::NoOutDirectory{path}); }
void throwNoOutTestDirectory(const std::string& path) {
  throw VantuException(failure::NoOutTestDirectory{path});
}
void throwNoExpectedFile(const std::string& path) { throw VantuException(failure::NoExpectedFile{path}); }
void throwNoExpectedDirectory(const std::string& path) {
  throw VantuException(failure::NoExpectedDirectory{path});
}
void throwNoExpectedTestDirectory(const std::string& path) {
  throw VantuException(failure::NoExpectedTestDirectory{path});
}
void throwNoHeaderFile(const std::string& path) { throw VantuException(failure::NoHeaderFile{path}); }

}  // namespace vantu
