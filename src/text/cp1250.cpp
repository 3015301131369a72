#include "text/cp1250.h"

#include "text/composition.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace ksef {

#ifdef _WIN32

namespace {
std::wstring widen(std::string_view s, unsigned codePage) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}
std::string narrow(const std::wstring& w, unsigned codePage) {
    if (w.empty()) return {};
    BOOL* lossy = nullptr;
    const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
    // Without this flag Windows writes look-alikes ('a' for U+00E0) where
    // CP1250 has no such character.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n =
        WideCharToMultiByte(codePage, flags, w.data(), int(w.size()), nullptr, 0, fallback, lossy);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(codePage, flags, w.data(), int(w.size()), s.data(), n, fallback, lossy);
    return s;
}

// A character outside the BMP is two UTF-16 units, and Windows would write
// a '?' for each: it is one character, one '?', as iconv writes it.
std::string convertToCp1250(std::string_view utf8) {
    std::wstring w = widen(utf8, CP_UTF8);
    const auto high = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    size_t out = 0;
    for (size_t i = 0; i < w.size(); ++i, ++out) {
        if (high(w[i]) && i + 1 < w.size() && low(w[i + 1])) {
            w[out] = L'?';
            ++i;
        } else {
            w[out] = w[i];
        }
    }
    w.resize(out);
    return narrow(w, 1250);
}
} // namespace

std::string fromCp1250(std::string_view cp1250) {
    // Windows passes the five bytes CP1250 leaves undefined through as C1
    // controls; they become '?' here as they do with iconv.
    std::string defined(cp1250);
    for (char& c : defined)
        if (c == '\x81' || c == '\x83' || c == '\x88' || c == '\x90' || c == '\x98') c = '?';
    return narrow(widen(defined, 1250), CP_UTF8);
}

#else

namespace {

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input; an unconvertible piece becomes '?' and the
    // conversion goes on behind it.
    std::string run(std::string_view in, bool inputIsUtf8) {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 8);
        char buffer[1024];
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, size_t(dst - buffer));
            if (r != size_t(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip the offending character.
            size_t skip = inputIsUtf8 ? sequenceLength(static_cast<unsigned char>(*src)) : 1;
            if (skip > left) skip = left;
            src += skip;
            left -= skip;
            out += '?';
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
};

std::string convertToCp1250(std::string_view utf8) {
    thread_local Converter c("CP1250", "UTF-8");
    return c.run(utf8, true);
}

} // namespace

std::string fromCp1250(std::string_view cp1250) {
    thread_local Converter c("UTF-8", "CP1250");
    return c.run(cp1250, false);
}

#endif

// Decomposed letters and other spaces first take the form CP1250 holds, so
// that only what CP1250 truly lacks becomes '?'.
std::string toCp1250(std::string_view utf8) {
    if (mayComposeForCp1250(utf8)) return convertToCp1250(composeForCp1250(utf8));
    return convertToCp1250(utf8);
}

} // namespace ksef
