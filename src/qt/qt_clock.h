#pragma once
#include "ports/clock.h"

namespace ksef {

class QtClock : public Clock {
  public:
    Date today() override;
};

} // namespace ksef
