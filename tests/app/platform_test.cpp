#include "app/platform.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "text/paths.h"

namespace ksef {
namespace {

TEST(WindowsDownloadFolder, IsDriveDWhereItExistsElseTheUsersDownloads) {
    struct Case {
        bool driveD;
        std::string userDownloads;
        std::string expected;
    } cases[] = {
        {true, "C:\\Users\\Jan\\Downloads", "D:\\"},
        {false, "C:\\Users\\Jan\\Downloads", "C:\\Users\\Jan\\Downloads\\"},
        {false, "C:\\Users\\Jan\\Downloads\\", "C:\\Users\\Jan\\Downloads\\"},
        {false, "C:/Users/Jan/Downloads/", "C:/Users/Jan/Downloads/"}, // no second separator
        {false, "E:\\", "E:\\"},
        {false, "\\\\serwer\\dom\\Jan\\Pobrane", "\\\\serwer\\dom\\Jan\\Pobrane\\"},
        {false, "", "D:\\"}, // the system names none: the old default
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowsDownloadFolder(c.driveD, c.userDownloads), c.expected)
            << c.driveD << " " << c.userDownloads;
}

// The folder as Windows names it, in UTF-16: a profile named in another
// alphabet keeps its letters.
TEST(WindowsDownloadFolder, KeepsTheSystemsOwnNameWhole) {
    EXPECT_EQ(windowsDownloadFolder(false, std::wstring(L"C:\\Users\\Олена\\Downloads")),
              L"C:\\Users\\Олена\\Downloads\\");
    EXPECT_EQ(windowsDownloadFolder(false, std::wstring(L"C:\\Users\\Łukasz\\Pobrane/")),
              L"C:\\Users\\Łukasz\\Pobrane/");
    EXPECT_EQ(windowsDownloadFolder(true, std::wstring(L"C:\\Users\\Олена\\Downloads")), L"D:\\");
}

TEST(WindowsMachineKey, IsDrivesDSizeWhereItHasOne) {
    EXPECT_EQ(windowsMachineKey("500105216000", 0x1234ABCD, u"BIURO"), "500105216000");
    EXPECT_EQ(windowsMachineKey("500105216000", 0, u""), "500105216000");
}

TEST(WindowsMachineKey, WithoutDriveDTellsApartComputersOfOneModel) {
    // Without D:, the same C: size on every computer of an office must not
    // make them share one line of a shared KSeF.INI.
    const std::string a = windowsMachineKey("-1", 0x1234ABCD, u"BIURO");
    const std::string b = windowsMachineKey("-1", 0x1234ABCD, u"BIURO2");
    const std::string c = windowsMachineKey("-1", 0x0BADF00D, u"BIURO");
    EXPECT_EQ(a, windowsMachineKey("-1", 0x1234ABCD, u"BIURO")) << "stable";
    EXPECT_EQ(a, windowsMachineKey("", 0x1234ABCD, u"BIURO")) << "no size at all";
    EXPECT_EQ(a.substr(0, 9), "C1234ABCD");
    for (const std::string& key : {a, b, c}) {
        EXPECT_EQ(key.size(), 17u) << key;
        EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF", 1), std::string::npos) << key;
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(b, c);
    // A name of letters outside ASCII counts whole, not by its low bytes only.
    EXPECT_NE(windowsMachineKey("-1", 1, u"KSIĘGOWOŚĆ"), windowsMachineKey("-1", 1, u"KSIEGOWOSC"));
}

#ifdef _WIN32
// This computer as Windows (or Wine) answers: the folder offered is one the
// housekeeping can list.
TEST(DefaultDownloadFolder, IsAFolderOfThisComputer) {
    const std::string folder = defaultDownloadFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(fromFsPath(defaultDownloadPath()), folder);
    EXPECT_EQ(folder.back(), '\\') << folder;
    EXPECT_TRUE(std::filesystem::is_directory(toFsPath(folder))) << folder;
    std::error_code error;
    if (std::filesystem::is_directory(L"D:\\", error)) {
        EXPECT_EQ(folder, "D:\\");
    }
}
#endif

} // namespace
} // namespace ksef
