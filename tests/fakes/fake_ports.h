#pragma once
// Fakes of the ports for fast tests without a display.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "ports/canvas.h"
#include "ports/clipboard.h"
#include "ports/clock.h"
#include "ports/folder_watch.h"
#include "ports/printer.h"
#include "ports/shell.h"
#include "ports/window.h"
#include "text/paths.h"

namespace ksef::test {

class FakeWindow : public Window {
  public:
    void processPendingMessages() override {
        ++pumps;
        if (onPump) onPump();
    }
    ScreenRect screenArea() override { return screen; }
    ScreenRect workArea() override { return work.width > 0 ? work : screen; }
    int frameWidth() override { return frameW; }
    int frameHeight() override { return frameH; }
    // Every character 7 pixels wide, like a narrow bold face.
    int textWidth(const std::string& text) override { return int(text.size()) * charWidth; }
    int pointerImageY() override { return pointerY; }
    void close() override { closed = true; }

    int pumps = 0;
    std::function<void()> onPump; // runs inside each pump, like a queued event
    ScreenRect screen{0, 0, 1280, 1024};
    ScreenRect work; // none: the whole screen
    int frameW = 0, frameH = 0;
    int charWidth = 7;
    int pointerY = 0;
    bool closed = false;
};

class FakeClipboard : public Clipboard {
  public:
    bool open() override {
        if (heldByOther) return false;
        isOpen = true;
        return true;
    }
    void close() override { isOpen = false; }
    bool hasText() override { return holdsText; }
    std::string text() override { return content; }
    std::string freshText() override { return holdsText ? content : std::string(); }
    void setText(const std::string& text) override {
        content = text;
        holdsText = true;
        ++writes;
    }

    std::string content;
    bool holdsText = false;
    bool heldByOther = false;
    bool isOpen = false;
    int writes = 0;
};

class FakeShell : public Shell {
  public:
    void open(const std::string& target) override { opened.push_back(target); }
    std::vector<std::string> opened;
};

// Records every drawing call; text metrics are simple functions of the font
// height so that fitting is predictable.
class RecordingCanvas : public Canvas {
  public:
    struct Op {
        enum Kind { Font, Fill, Line, Text, Rect } kind;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Colour colour = 0, background = 0;
        std::string text;
        int height = 0;
        bool bold = false;
        int width = 0;
    };
    void setFont(const std::string& name, int pixelHeight, bool bold) override {
        fontName = name;
        fontHeight = pixelHeight;
        fontBold = bold;
        ++fontChanges;
    }
    int textWidth(const std::string& text) override {
        ++measures;
        return int(text.size()) * (fontHeight * widthPercent) / 100;
    }
    int textHeight(const std::string&) override { return fontHeight; }
    void fillRect(int x1, int y1, int x2, int y2, Colour colour) override {
        record({Op::Fill, x1, y1, x2, y2, colour, 0, {}, 0, false, 0});
    }
    void rectangle(int x1, int y1, int x2, int y2, Colour colour, int penWidth) override {
        record({Op::Rect, x1, y1, x2, y2, colour, 0, {}, 0, false, penWidth});
    }
    void line(int x1, int y1, int x2, int y2, Colour colour, int width) override {
        record({Op::Line, x1, y1, x2, y2, colour, 0, {}, 0, false, width});
    }
    void textOut(int x, int y, const std::string& text, Colour textColour,
                 Colour background) override {
        record({Op::Text, x, y, 0, 0, textColour, background, text, fontHeight, fontBold, 0});
        textFonts.push_back(fontName);
    }
    void setScale(double factor) override { scale = factor; }

    std::vector<Op> ops;
    std::vector<std::string> textFonts;
    std::string fontName;
    int fontHeight = 0;
    bool fontBold = false;
    int widthPercent = 50; // a character is half as wide as the font is high
    double scale = 1.0;
    int fontChanges = 0, measures = 0;
    std::function<void()> onDraw; // runs after each drawing call

  private:
    void record(Op op) {
        ops.push_back(std::move(op));
        if (onDraw) onDraw();
    }
};

// The system's printers and the documents printed on them. A document that
// goes into a sink writes its bytes there, as a PDF writer would: a header
// at the beginning, a line and the ending at the end.
class FakePrinter : public Printer {
  public:
    std::vector<std::string> printerNames() override { return names; }
    std::string defaultPrinterName() override { return defaultName; }
    void setCurrentPrinter(const std::string& name) override { current = name; }
    std::string currentPrinterName() override { return current; }

    void setOrientation(Orientation o) override {
        orientation = o;
        calls.push_back(o == Orientation::Portrait ? "portrait" : "landscape");
    }
    void setTitle(const std::string& t) override {
        title = t;
        calls.push_back("title " + t);
    }
    void setOutput(DocumentSink* s) override { sink = s; }
    bool beginDoc() override {
        calls.push_back("begin");
        if (onBegin) onBegin();
        if (failBegin) return false;
        sinkFailed = false;
        if (sink) put("%PDF-1.4\n");
        open = true;
        documents.push_back({title, sink ? "sink" : current, 1, false});
        return true;
    }
    bool newPage() override {
        calls.push_back("newPage");
        if (onNewPage) onNewPage();
        if (failNewPage) return false;
        ++documents.back().pages;
        return true;
    }
    bool endDoc() override {
        calls.push_back("end");
        if (onEnd) onEnd();
        open = false;
        if (failEnd) return false;
        const std::string made = "% " + title + " pages " + std::to_string(documents.back().pages) +
                                 "\n" + body + ending;
        if (sink) {
            put(made);
            if (sinkFailed) return false;
        } else {
            undelivered = "%PDF-1.4\n" + made;
            delivered = deliverAs;
        }
        documents.back().finished = true;
        return true;
    }
    void abort() override {
        calls.push_back("abort");
        if (onAbort) onAbort();
        open = false;
    }
    bool printing() override { return open; }
    Delivery delivery() override { return delivered; }
    std::string deliveryError() override { return refusal; }
    void giveUpDelivery() override {
        calls.push_back("give up");
        if (delivered == Delivery::Pending && !sentWhole) delivered = Delivery::Refused;
    }
    bool keepUndelivered(DocumentSink& into) override {
        return !undelivered.empty() && into.write(undelivered.data(), undelivered.size());
    }
    int pageWidth() override { return width; }
    int pageHeight() override { return height; }
    Canvas& canvas() override { return page; }

    struct Document {
        std::string title;
        std::string target; // the printer's name, or "sink"
        int pages = 0;
        bool finished = false;
    };

    std::vector<std::string> names;
    std::string defaultName;
    std::string current;
    Orientation orientation = Orientation::Landscape;
    std::string title;
    DocumentSink* sink = nullptr;
    // Written before the ending: a large body fills a small disk.
    std::string body;
    // How the document ends: a writer that ends a document it could not
    // finish may leave this out.
    std::string ending = "%%EOF\n";
    bool sinkFailed = false;
    bool open = false;
    std::vector<std::string> calls;
    std::vector<Document> documents;
    bool failBegin = false, failNewPage = false, failEnd = false;
    // What becomes of a printer's document that endDoc hands on: taken at
    // once, unless a test holds it on its way (and answers by setting
    // `delivered`). A document sent whole stays on its way when given up.
    Delivery deliverAs = Delivery::Taken;
    Delivery delivered = Delivery::Taken;
    bool sentWhole = false;
    std::string refusal;
    std::string undelivered; // the last printer's document, as a PDF
    std::function<void()> onBegin, onNewPage, onEnd, onAbort;
    int width = 2480, height = 3508; // A4 at 300 dpi
    RecordingCanvas page;

  private:
    // Like Qt's writer: a refused write is remembered, the rest still tried.
    void put(const std::string& bytes) {
        if (!bytes.empty() && !sink->write(bytes.data(), bytes.size())) sinkFailed = true;
    }
};

class FakeClock : public Clock {
  public:
    Date today() override { return date; }
    std::chrono::system_clock::time_point now() override { return time; }
    Date date{2026, 12, 17};
    // 2026-12-17 12:00:00 UTC; set apart from the date.
    std::chrono::system_clock::time_point time{std::chrono::seconds(1797508800)};
};

// The system's change notification, played by the test: it says "changed"
// once the test has told it so.
class FakeFolderWatch : public FolderWatch {
  public:
    bool watch(const std::filesystem::path& folder) override {
        watched = folder;
        return works;
    }
    bool changed() override {
        const bool was = pending;
        pending = false;
        return was;
    }
    std::filesystem::path watched;
    bool works = true;
    bool pending = false;
};

// An application wired to fakes.
struct TestApp {
    FakeWindow window;
    FakeClipboard clipboard;
    FakeShell shell;
    FakePrinter printer;
    RecordingCanvas canvas;
    FakeClock clock;
    App app{Ports{window, clipboard, shell, printer, canvas, clock}};

    // The history list without the leading space of each line.
    std::vector<std::string> history() const {
        std::vector<std::string> lines;
        for (const std::string& line : app.form.LBhis.items)
            lines.push_back(line.substr(1));
        return lines;
    }
};

} // namespace ksef::test
