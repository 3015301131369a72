/*
 * Reads a whole file in binary and splits it into lines at each LF, dropping any CRs just before
 * it, and writes lines back, each ended by CR LF. The string overload converts the name with
 * toFsPath and hands it to the path overload.
 */
#include "text/text_file.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "text/paths.h"

namespace ksef {

bool readTextLines(const std::string& path, std::vector<std::string>& lines) {
    return readTextLines(toFsPath(path), lines);
}

bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
    lines.clear();
    std::string content;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return false;
    } catch (const std::exception&) {
        return false; // a folder of that name, or a read error
    }
    // A final LF makes no empty last line, because the loop stops once start reaches the size:
    // "a\r\nb\n" gives "a" and "b", and an empty file gives no lines.
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        size_t stop = end;
        while (stop > start && content[stop - 1] == '\r') --stop; // CR CR LF too
        lines.push_back(content.substr(start, stop - start));
        start = end + 1;
    }
    return true;
}

bool writeTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(toFsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines)
        out << line << "\r\n";
    out.flush();
    return bool(out);
}

} // namespace ksef
