#pragma once

namespace ksef {

struct Date {
    int year = 0;  // four digits
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
};

// Today's date, so that tests can fix it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual Date today() = 0;
};

} // namespace ksef
