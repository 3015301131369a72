#pragma once
#include <string>

namespace ksef {

// The desktop shell's verb "open" for web addresses and documents.
class Shell {
  public:
    virtual ~Shell() = default;
    // A CP1250 path or address; the answer is not examined.
    virtual void open(const std::string& target) = 0;
};

} // namespace ksef
