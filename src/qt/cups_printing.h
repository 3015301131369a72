#pragma once
// The print system of Linux (CUPS) as the program uses it: the printers, each
// printer's default sheet, and the delivery of a finished document. libcups
// is loaded at its first use (it pulls in 19 libraries), and every call that
// asks the print server may wait for it as long as the server stays silent:
// the window runs none of them on its own thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ksef {

// A printer's default sheet, in millimetres: its size and the margins the
// printer cannot print on.
struct PrinterPage {
    std::string media; // the name the print system knows the size by
    double width = 0, length = 0;
    double left = 0, top = 0, right = 0, bottom = 0;
};

struct CupsPrinters {
    std::vector<std::string> names; // an instance after a slash, as Qt names them
    std::string defaultName;
};

// The printers and the default, in one question to the server; none where
// libcups cannot be loaded or the server cannot be reached.
CupsPrinters AskCupsPrinters();
// The printer's default sheet; false when the server does not say.
bool AskCupsPage(const std::string& printer, PrinterPage& page);

// One finished document on its way to a printer, sent on a thread of its own
// that nothing waits for. The file is removed once the server has taken it,
// or else once nobody holds the delivery any more.
class CupsDelivery {
  public:
    enum class State { Pending, Taken, Refused };

    // Starts sending the file, a PDF, to the printer's queue under the title.
    // `answered` runs on the sending thread when the server has answered or
    // the sending has ended otherwise.
    static std::shared_ptr<CupsDelivery> start(const std::string& printer,
                                               const std::string& file,
                                               const std::string& title,
                                               const std::string& media,
                                               std::function<void()> answered);
    ~CupsDelivery();
    CupsDelivery(const CupsDelivery&) = delete;
    CupsDelivery& operator=(const CupsDelivery&) = delete;

    State state();
    // What the server said when it refused the document (UTF-8); may be empty.
    std::string error();
    const std::string& file() const { return file_; }
    // Nothing is waited for any more: a document not all sent goes no
    // further; one all sent may still be taken, and its answer is listened
    // for a while longer (kLateAnswer).
    void giveUp();
    // `answered` is not run any more.
    void forget();
    // Asked by the sending thread whenever the server has been silent for a
    // moment: false ends the sending.
    bool keepWaiting();

    // How long an answer about a document sent whole is listened for after
    // the program has given up waiting for it.
    static constexpr std::chrono::minutes kLateAnswer{10};

  private:
    CupsDelivery() = default;
    static void send(std::shared_ptr<CupsDelivery> self, std::string printer, std::string title,
                     std::string media);
    void finish(State state, const std::string& error);
    void removeFile();

    std::string file_;
    std::mutex lock_;
    State state_ = State::Pending;
    std::string error_;
    bool sent_ = false;
    bool fileRemoved_ = false;
    bool givenUp_ = false;
    std::chrono::steady_clock::time_point givenUpAt_;
    int cancelConnect_ = 0; // set by giveUp, read by libcups while it connects
    std::function<void()> answered_;
};

} // namespace ksef
