#pragma once
// Writing files so that a crash or a power loss never leaves a half-written
// file under a name that matters.
#include <functional>
#include <string>
#include <string_view>

namespace ksef {

enum class DurableStep { Create, Write, Sync };

// Creates or replaces the file with the bytes; true only when they have
// reached the disk. `allow` is asked before each step: tests interrupt a
// write through it.
bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow = {});

// Makes the renames in the file's folder durable, where the system can.
void syncFolderOf(const std::string& path);

} // namespace ksef
