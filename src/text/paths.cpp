/*
 * Converts names between CP1250 and the file system through UTF-8, using u8string so that no
 * locale encoding steps in.
 */
#include "text/paths.h"

#include "text/cp1250.h"

namespace ksef {

std::filesystem::path toFsPath(std::string_view cp1250) {
    std::string utf8 = fromCp1250(cp1250);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromFsPath(const std::filesystem::path& path) {
    std::u8string utf8 = path.u8string();
    return toCp1250(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

bool heldInCp1250(const std::filesystem::path& path) {
    // Decomposed letters and characters CP1250 lacks change on the way back, so the round trip
    // then differs.
    return toFsPath(fromFsPath(path)) == path;
}

} // namespace ksef
