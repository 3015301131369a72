// The rules run inside a program that takes on the user's locale at start, as
// a Qt application does on Linux; their tests do the same, so that a run
// under LC_ALL=pl_PL.UTF-8 shows whether any number depends on it.
#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
