/*
 * Declares the Clock port backed by Qt's date and the system clock.
 */
#pragma once
#include "ports/clock.h"

namespace ksef {

class QtClock : public Clock {
  public:
    Date today() override;
    std::chrono::system_clock::time_point now() override;
};

} // namespace ksef
