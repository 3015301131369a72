#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ksef {

class Canvas;

// Where the bytes of a document of the program's own go, as they are made.
class DocumentSink {
  public:
    virtual ~DocumentSink() = default;
    // False when the bytes did not all get written: the document is broken.
    virtual bool write(const char* data, size_t size) = 0;
};

enum class Orientation { Portrait, Landscape };

// What became of the document that endDoc handed to a printer.
enum class Delivery {
    Taken,   // the print system has it (and nothing is on its way)
    Pending, // on its way: the print system has not answered yet
    Refused, // the print system refused it, or the program gave up on it
};

// The system's printers, and the document being printed on the current one.
class Printer {
  public:
    virtual ~Printer() = default;
    virtual std::vector<std::string> printerNames() = 0;
    // Empty when the system has no default printer.
    virtual std::string defaultPrinterName() = 0;
    // Make the named printer the one the program prints to; a name the system
    // does not list leaves the current printer as it is.
    virtual void setCurrentPrinter(const std::string& name) = 0;
    virtual std::string currentPrinterName() = 0;

    // Settings of the next document.
    virtual void setOrientation(Orientation orientation) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // None: the next document goes to the current printer. A sink: the next
    // document is written into it as a PDF of the program's own, A4 at
    // 1200 dpi, whatever printer is current. The sink outlives the document.
    virtual void setOutput(DocumentSink* sink) = 0;

    // The document. Each answers false when the printer or the file refused.
    // Between beginDoc and endDoc (or abort) a document is in progress.
    virtual bool beginDoc() = 0;
    virtual bool newPage() = 0;
    // The document goes to the printer, or all of it went into the sink.
    virtual bool endDoc() = 0;
    // Nothing of the document is printed; a sink may hold part of it.
    virtual void abort() = 0;
    virtual bool printing() = 0;

    // A print system may take long to answer, or never: a printer's document
    // ended by endDoc goes on its way to it without anything waiting for it.
    virtual Delivery delivery() = 0;
    // What the print system said when it refused the document; may be empty.
    virtual std::string deliveryError() = 0;
    // The program waits no longer. A document not all sent yet goes no
    // further and is Refused; one all sent may still be taken by the print
    // system, and delivery() says so when it answers.
    virtual void giveUpDelivery() = 0;
    // Writes the last document ended for a printer into the sink, as the PDF
    // it was made as: it is not lost when the printer does not take it. False
    // when there is none or it cannot be written.
    virtual bool keepUndelivered(DocumentSink& sink) = 0;

    // The printable area of the page, in device pixels, and the page's canvas;
    // valid while a document is in progress.
    virtual int pageWidth() = 0;
    virtual int pageHeight() = 0;
    virtual Canvas& canvas() = 0;
};

} // namespace ksef
