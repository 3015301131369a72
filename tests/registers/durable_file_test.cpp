#include "registers/durable_file.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/temp_dir.h"
#include "text/cp1250.h"

namespace ksef {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A register of 100 entries: the bytes of a save.
std::string registerBytes() {
    std::string bytes;
    for (int i = 0; bytes.size() < 100 * 200; ++i)
        bytes += "entry " + std::to_string(i) + std::string(193 - std::to_string(i).size(), '.');
    return bytes.substr(0, 100 * 200);
}

// How each call of the system's write goes, call by call; the last answer
// stands for all later calls. A number above 0 lets the call take at most
// that many bytes; 0 lets it take nothing; -1 interrupts it (EINTR) before it
// takes any; -2 fails it with an input/output error.
struct Calls {
    std::vector<long long> answers;
    size_t made = 0;
    long long operator()(const char* data, size_t size, std::error_code& why,
                         const SystemWrite& system) {
        const long long answer = answers[std::min(made, answers.size() - 1)];
        ++made;
        if (answer == -1) {
            why = std::make_error_code(std::errc::interrupted);
            return -1;
        }
        if (answer == -2) {
            why = std::make_error_code(std::errc::io_error);
            return -1;
        }
        if (answer == 0) return 0;
        return system(data, std::min(size, size_t(answer)), why);
    }
};

// An interrupted call is made again and a partial one goes on from where it
// stopped: the whole file is written. A call that takes nothing is a full
// disk, an error is said as the system said it.
TEST(WriteDurably, InterruptedAndPartialWritesGoOnWhereTheyStopped) {
    const std::string bytes = registerBytes();
    struct Case {
        const char* what;
        std::vector<long long> answers;
        bool written;
        std::string reason;
    } cases[] = {
        {"whole at once", {1 << 30}, true, ""},
        {"interrupted, then whole", {-1, 1 << 30}, true, ""},
        {"interrupted again and again", {-1, -1, -1, 1 << 30}, true, ""},
        {"a few bytes a call", {4093}, true, ""},
        {"partial, interrupted, partial", {7000, -1, 1, -1, 6999, 1 << 30}, true, ""},
        {"a call that takes nothing", {5000, 0}, false, "brak miejsca na dysku"},
        {"an error", {5000, -2}, false, "błąd odczytu lub zapisu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir.path() / "KSeF-Z.OKS";
        Calls calls{c.answers};
        std::error_code error;
        EXPECT_EQ(writeDurably(path, bytes, {}, &error, std::ref(calls)), c.written);
        if (c.written) {
            EXPECT_EQ(dir.read("KSeF-Z.OKS"), bytes);
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(failureReason(error), pl(c.reason));
        }
    }
}

} // namespace
} // namespace ksef
