#pragma once
// Writing files so that a crash or a power loss never leaves a half-written
// file under a name that matters.
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace ksef {

enum class DurableStep { Create, Write, Sync };

// Creates or replaces the file with the bytes; true only when they have
// reached the disk. `allow` is asked before each step: tests interrupt a
// write through it. On failure `error`, when given, says why.
bool writeDurably(const std::string& path, std::string_view bytes,
                  const std::function<bool(DurableStep)>& allow = {},
                  std::error_code* error = nullptr);

// Makes the renames in the file's folder durable, where the system can.
void syncFolderOf(const std::string& path);

// Gives `from` the name `to` in one step, replacing a file of that name, and
// makes the rename durable.
bool renameOver(const std::string& from, const std::string& to, std::error_code& error);

// Gives `from` the name `to` only while no file has that name: an existing
// file is never replaced. Makes the rename durable.
bool renameNoReplace(const std::string& from, const std::string& to, std::error_code& error);

// Why a file could not be written, in words for the status line (CP1250).
std::string failureReason(const std::error_code& error);

} // namespace ksef
