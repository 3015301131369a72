/*
 * Deletes records from a register file under the company's exclusive register lock, so that no
 * window saves between the read and the replace. The whole file is read, and the kept records are
 * written durably under the temporary name. The old bytes are written durably under a name beside
 * the register, and one rename puts the new content in place. The deletion stands only once the
 * old content has become a backup; otherwise the old file is renamed back. deletionFault can make
 * each disk step fail, and messages gathered meanwhile are shown after the lock is released.
 */
#include "registers/register_deletion.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/app.h"
#include "core/status.h"
#include "registers/backups.h"
#include "registers/durable_file.h"
#include "registers/register_code.h"
#include "registers/register_file.h"
#include "text/cp1250.h"
#include "text/file_lock.h"
#include "text/paths.h"
#include "text/short_text.h"

namespace ksef {

std::function<bool(DeletionStep)> deletionFault;

namespace {

bool faulty(DeletionStep step) {
    return deletionFault && deletionFault(step);
}

bool renameFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(toFsPath(from), toFsPath(to), error);
    return !error;
}

void removeFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(toFsPath(path), ignored);
}

bool asked(const App& app, const TInvoice& record) {
    for (const std::string& number : app.sheet.DeleteNumbers)
        if (record.ksefNo.view() == number) return true;
    return false;
}

enum class ReadResult { Missing, Failed, Read };

ReadResult readWhole(const std::string& path, std::string& bytes) {
    std::error_code error;
    const std::filesystem::path fsPath = toFsPath(path);
    // A missing register deletes nothing and reports nothing.
    if (!std::filesystem::exists(fsPath, error)) return ReadResult::Missing;
    if (faulty(DeletionStep::ReadRegister)) return ReadResult::Failed;
    std::ifstream file(fsPath, std::ios::binary);
    if (!file.is_open()) return ReadResult::Failed;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) return ReadResult::Failed;
    const auto size = std::filesystem::file_size(fsPath, error);
    // A read shorter than the file's size counts as failed, so a partial read never becomes the
    // new content.
    if (error || size != bytes.size()) return ReadResult::Failed;
    return ReadResult::Read;
}

bool deleteUnderLock(App& app, bool wholeMonth, const std::string& monthPrefix,
                     std::vector<std::string>& report) {
    const std::string kind(1, KindLetter(app));
    const std::string registerPath = RegisterFileName(app.config.DataPrefix, kind[0]);
    const std::string temporaryPath = RegisterTempName(app.config.DataPrefix);
    // The old content waits beside the register under a name of the register's
    // own base, so that the backup made of it is the register's backup; a
    // name left by an earlier failure is not overwritten.
    std::string keptPath = cut(app.config.DataPrefix + "-" + kind + ".DEL");
    // The name tried is .DEL, then .D01 to .D99, and the first one absent is taken; with all 100
    // present nothing is deleted.
    for (int n = 1; n <= 99 && !FileMissing(keptPath); ++n)
        keptPath = cut(app.config.DataPrefix + "-" + kind + ".D" + char('0' + n / 10) +
                       char('0' + n % 10));
    if (!FileMissing(keptPath)) {
        report.push_back(pl("Nie można zachować kopii rejestru,  nic nie usunięto"));
        return false;
    }

    std::string old;
    switch (readWhole(registerPath, old)) {
    case ReadResult::Missing:
        return false;
    case ReadResult::Failed:
        report.push_back(pl("Błąd odczytu: ") + registerPath);
        return false;
    case ReadResult::Read:
        break;
    }

    std::string kept;
    std::vector<std::string> deleted;
    const size_t count = old.size() / sizeof(TInvoice);
    for (size_t n = 0; n < count; ++n) {
        TInvoice record;
        std::memcpy(&record, old.data() + n * sizeof(TInvoice), sizeof(TInvoice));
        bool drop = false;
        // For a whole month, a record goes when its dayKey starts with the prefix.
        if (wholeMonth) {
            drop = record.dayKey.view().substr(0, monthPrefix.size()) == monthPrefix;
        } else {
            const TInvoice* decides = nullptr;
            // The last sheet entry with the record's number decides: the record goes only when
            // that entry has mark 1 and the number is among DeleteNumbers.
            for (const TInvoice& entry : app.sheet.SheetEntries)
                if (entry.ksefNo.view() == record.ksefNo.view()) decides = &entry;
            drop = decides && decides->mark == 1 && asked(app, record);
            if (drop) deleted.push_back(record.invoiceNo.str());
        }
        if (!drop) kept.append(reinterpret_cast<const char*>(&record), sizeof(TInvoice));
    }
    // When nothing was dropped, no file is touched and false is returned.
    if (kept.size() == count * sizeof(TInvoice)) return false;

    if (faulty(DeletionStep::WriteTemporary) || !writeDurably(temporaryPath, kept)) {
        removeFile(temporaryPath);
        report.push_back(pl("Błąd zapisu: ") + temporaryPath + pl(",  nic nie usunięto"));
        return false;
    }
    // The old content is kept as its own durable file before the replace, so a readable copy
    // exists whichever later step fails.
    if (faulty(DeletionStep::KeepOld) || !writeDurably(keptPath, old)) {
        removeFile(keptPath);
        removeFile(temporaryPath);
        report.push_back(pl("Błąd zapisu: ") + keptPath + pl(",  nic nie usunięto"));
        return false;
    }
    // A failure up to this step leaves the register file itself untouched, and only the partial
    // files are removed.
    if (faulty(DeletionStep::Replace) || !renameFile(temporaryPath, registerPath)) {
        removeFile(keptPath);
        removeFile(temporaryPath);
        report.push_back(pl("Nie można zastąpić pliku ") + registerPath +
                         pl(",  nic nie usunięto"));
        return false;
    }
    syncFolderOf(registerPath);
    // The backup is made of the kept copy, whose name is built on the register's prefix.
    if (faulty(DeletionStep::Backup) || !BackupFile(keptPath)) {
        // Without a backup the deletion does not stand: the old content returns.
        if (faulty(DeletionStep::PutBack) || !renameFile(keptPath, registerPath)) {
            ShowStatus(app,
                       pl("Nie można zachować kopii rejestru; poprzednia treść w ") + keptPath);
            return true;
        }
        syncFolderOf(registerPath);
        report.push_back(pl("Nie można zachować kopii rejestru,  nic nie usunięto"));
        return false;
    }
    syncFolderOf(registerPath);
    for (const std::string& invoiceNo : deleted)
        report.push_back("Skasowana  " + invoiceNo);
    return true;
}

} // namespace

bool deleteFromRegisterFile(App& app, bool wholeMonth, const std::string& monthPrefix) {
    // No window saves the register between the reading and the replacing;
    // the reports wait until the lock is given back.
    FileLock lock = FileLock::take(RegisterLockName(app.config.DataPrefix),
                                   FileLock::Mode::Exclusive, registerLockWait);
    if (lock.busy()) {
        ShowStatus(app, pl("Rejestr zapisywany w innym oknie,  nic nie usunięto"));
        return false;
    }
    std::vector<std::string> report;
    const bool deleted = deleteUnderLock(app, wholeMonth, monthPrefix, report);
    // The lock is released before any report is shown, so no report appears while the register is
    // locked.
    lock.release();
    for (const std::string& line : report)
        ShowStatus(app, line);
    return deleted;
}

} // namespace ksef
