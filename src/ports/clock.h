#pragma once
#include <chrono>

namespace ksef {

struct Date {
    int year = 0;  // four digits
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
};

// Today's date and the current time, so that tests can fix them.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date today() = 0;
    virtual std::chrono::system_clock::time_point now() = 0;
};

} // namespace ksef
