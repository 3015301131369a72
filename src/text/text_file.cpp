#include "text/text_file.h"

#include <fstream>
#include <iterator>

#include "text/paths.h"

namespace ksef {

bool readTextLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(toFsPath(path), std::ios::binary);
    if (!in) return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        size_t stop = end;
        if (stop > start && content[stop - 1] == '\r') --stop;
        lines.push_back(content.substr(start, stop - start));
        start = end + 1;
    }
    return true;
}

bool writeTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(toFsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    out.flush();
    return bool(out);
}

} // namespace ksef
