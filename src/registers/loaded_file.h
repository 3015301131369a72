#pragma once
// The register file as the loaded entries describe it (FileIdentity): taken
// when a register is read or written, followed through the changes the
// entries go through, and compared with the file before a save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/invoice.h"
#include "core/register_state.h"

namespace ksef {

// The file of that name as it is now (its size and time) holding exactly the
// entries given; `checked`: their duplicate check found nothing. `origin`,
// when given, holds FileOrigin of each entry, taken while they were read.
void DescribeLoadedFile(FileIdentity& id, const std::string& name,
                        const std::vector<TInvoice>& entries, bool checked,
                        std::vector<uint32_t> origin = {});
// What the description keeps of an entry read from the file.
uint32_t FileOrigin(const TInvoice& entry);
// Forgets the file: nothing was read.
void ForgetLoadedFile(FileIdentity& id);
// Keeps the file's records whole, as a copy, before the entries change in a
// way the description cannot follow (entries dropped).
void KeepLoadedFileWhole(RegisterState& reg);
// Whether the description still holds for the loaded entries.
bool DescribesEntries(const RegisterState& reg);
// Positions of the entries added since the file was read or written.
std::vector<size_t> AddedEntries(const RegisterState& reg);
// After entries were added at the positions given (ascending) and nothing
// else changed but class and mark bytes.
void NoteEntriesAdded(RegisterState& reg, size_t countBefore, const std::vector<size_t>& addedAt);
// Whether the file of that name holds the records as they were read or
// written, byte for byte; its size is the one remembered.
bool FileHoldsLoadedRecords(const std::string& name, const RegisterState& reg);

} // namespace ksef
