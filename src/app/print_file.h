#pragma once
// The program's own PDF file of a print job: written under a temporary name of
// the job's own, checked whole, and only then given the document's name.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ports/printer.h"
#include "registers/downloads.h" // EndsAsPdf
#include "registers/durable_file.h"

namespace ksef {

// A name the program gives the temporary file of a print job: the document's
// name, the process and the job, "KSeF-2601Z.PDF.4242-1.tmp"; or the single
// "KSeF-2601Z.PDF.tmp" that earlier versions used for every job.
bool IsPrintTempName(std::string_view fileName);

// Removes from the folder (ending with the separator) the temporary files of
// print jobs that ended without finishing; a running job's file stays.
void RemoveAbandonedPrintFiles(const std::string& folder);

class PdfJobFile : public DocumentSink {
  public:
    // Creates the temporary file of the document that is to be `file`.
    bool create(const std::string& file);
    bool write(const char* data, size_t size) override;
    // Checks that everything reached the disk and that the file is a whole
    // PDF, then gives it its name; an older file of that name becomes the one
    // ".BAK", and is back under its own name when the new file cannot take
    // it. False, with the temporary file gone, when anything failed.
    // `allowRename` is asked before the file takes its name: tests refuse it.
    bool complete(const std::function<bool()>& allowRename = {});
    // Closes and removes the temporary file.
    void discard();
    const std::string& tempPath() const { return temp_.path(); }
    // Why the file was not made, for the status line; empty when unknown.
    std::string reason() const;

  private:
    std::string file_;
    OwnedFile temp_;
    std::string reason_;
};

} // namespace ksef
