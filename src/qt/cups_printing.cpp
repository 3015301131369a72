/*
 * Talks to CUPS through libcups loaded at run time. It lists printers with their default, reads a
 * printer's default media size and margins, and hands a finished PDF file to a printer as one IPP
 * Print-Job on a detached thread. Built without KSEF_CUPS, or where the library cannot be loaded,
 * the printer list is empty, pages are unknown and every delivery is Refused at once. A
 * CupsDelivery is shared between its caller and its sending thread. Its mutex guards the state,
 * error, give-up flags and file removal, and finish calls the answered callback under that lock.
 */
#include "qt/cups_printing.h"

#include <cstdio>
#include <thread>
#include <utility>

#ifdef KSEF_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#endif

namespace ksef {

#ifdef KSEF_CUPS
namespace {

// The functions of libcups the program calls, from the library loaded at
// their first use; all null where it cannot be loaded.
struct Cups {
    decltype(&cupsGetDests) getDests = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsCopyDestInfo) copyDestInfo = nullptr;
    decltype(&cupsFreeDestInfo) freeDestInfo = nullptr;
    decltype(&cupsGetDestMediaDefault) getDestMediaDefault = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsAddOption) addOption = nullptr;
    decltype(&cupsFreeOptions) freeOptions = nullptr;
    decltype(&cupsUser) user = nullptr;
    decltype(&httpAssembleURI) assembleUri = nullptr;
    decltype(&ippNewRequest) newRequest = nullptr;
    decltype(&ippAddString) addString = nullptr;
    decltype(&ippDelete) deleteIpp = nullptr;
    decltype(&ippGetStatusCode) statusCode = nullptr;
    decltype(&cupsEncodeOptions2) encodeOptions = nullptr;
    decltype(&cupsSendRequest) sendRequest = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsGetResponse) getResponse = nullptr;
    decltype(&cupsDoRequest) doRequest = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    // A missing symbol clears loaded, so one absent function makes the whole table unusable; the
    // remaining binds still run.
    template <typename F> void bind(void* library, const char* name, F& function) {
        function = reinterpret_cast<F>(dlsym(library, name));
        loaded = loaded && function;
    }
    bool loaded = true;
};

const Cups& cups() {
    // A function-local static: the library is opened at the first call from any thread, and the
    // table does not change afterwards.
    static const Cups functions = [] {
        Cups c;
        // RTLD_NOW resolves the library's symbols at load; the handle is kept, not closed here, so
        // the pointers stay valid.
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        c.loaded = library != nullptr;
        if (!library) return c;
        c.bind(library, "cupsGetDests", c.getDests);
        c.bind(library, "cupsFreeDests", c.freeDests);
        c.bind(library, "cupsGetNamedDest", c.getNamedDest);
        c.bind(library, "cupsCopyDestInfo", c.copyDestInfo);
        c.bind(library, "cupsFreeDestInfo", c.freeDestInfo);
        c.bind(library, "cupsGetDestMediaDefault", c.getDestMediaDefault);
        c.bind(library, "cupsServer", c.server);
        c.bind(library, "ippPort", c.port);
        c.bind(library, "cupsEncryption", c.encryption);
        c.bind(library, "httpConnect2", c.connect);
        c.bind(library, "httpSetTimeout", c.setTimeout);
        c.bind(library, "httpClose", c.close);
        c.bind(library, "cupsAddOption", c.addOption);
        c.bind(library, "cupsFreeOptions", c.freeOptions);
        c.bind(library, "cupsUser", c.user);
        c.bind(library, "httpAssembleURI", c.assembleUri);
        c.bind(library, "ippNewRequest", c.newRequest);
        c.bind(library, "ippAddString", c.addString);
        c.bind(library, "ippDelete", c.deleteIpp);
        c.bind(library, "ippGetStatusCode", c.statusCode);
        c.bind(library, "cupsEncodeOptions2", c.encodeOptions);
        c.bind(library, "cupsSendRequest", c.sendRequest);
        c.bind(library, "cupsWriteRequestData", c.writeRequestData);
        c.bind(library, "cupsGetResponse", c.getResponse);
        c.bind(library, "cupsDoRequest", c.doRequest);
        c.bind(library, "cupsLastErrorString", c.lastErrorString);
        return c;
    }();
    return functions;
}

std::string lastError(const Cups& c) {
    // A null text from libcups becomes an empty one.
    const char* said = c.lastErrorString();
    return said ? said : "";
}

// How often a silent server's connection asks whether to go on waiting.
constexpr double kPollSeconds = 0.5;

// The connection's timeout callback: 1 keeps waiting on a silent server, 0 aborts the request.
int stillWaiting(http_t*, void* delivery) {
    return static_cast<CupsDelivery*>(delivery)->keepWaiting() ? 1 : 0;
}

} // namespace

CupsPrinters AskCupsPrinters() {
    CupsPrinters list;
    const Cups& c = cups();
    if (!c.loaded) return list;
    cups_dest_t* dests = nullptr;
    // getDests allocates the array that freeDests releases below, with the same count.
    const int count = c.getDests(&dests);
    for (int i = 0; i < count; ++i) {
        std::string name = dests[i].name;
        // An instance is listed as queue/instance, the form AskCupsPage splits again at the first
        // slash.
        if (dests[i].instance) name += std::string("/") + dests[i].instance;
        // Only the first default found is kept.
        if (dests[i].is_default && list.defaultName.empty()) list.defaultName = name;
        list.names.push_back(std::move(name));
    }
    c.freeDests(count, dests);
    return list;
}

bool AskCupsPage(const std::string& printer, PrinterPage& page) {
    const Cups& c = cups();
    if (!c.loaded) return false;
    // Split at the first slash; without one the instance is empty and null is passed, which asks
    // for the queue itself.
    const size_t slash = printer.find('/');
    const std::string queue = printer.substr(0, slash);
    const std::string instance = slash == std::string::npos ? "" : printer.substr(slash + 1);
    cups_dest_t* dest = c.getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(),
                                       instance.empty() ? nullptr : instance.c_str());
    if (!dest) return false;
    bool known = false;
    if (cups_dinfo_t* info = c.copyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        cups_size_t size{};
        // A size with zero width or length counts as unknown, and page is left untouched.
        if (c.getDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
            size.width > 0 && size.length > 0) {
            page.media = size.media;
            // CUPS gives sizes in hundredths of a millimetre: an A4 width of 21000 becomes 210.0.
            page.width = size.width / 100.0;
            page.length = size.length / 100.0;
            page.left = size.left / 100.0;
            page.top = size.top / 100.0;
            page.right = size.right / 100.0;
            page.bottom = size.bottom / 100.0;
            known = true;
        }
        c.freeDestInfo(info);
    }
    c.freeDests(1, dest);
    return known;
}

#else

CupsPrinters AskCupsPrinters() {
    return {};
}

bool AskCupsPage(const std::string&, PrinterPage&) {
    return false;
}

#endif

std::shared_ptr<CupsDelivery> CupsDelivery::start(const std::string& printer,
                                                  const std::string& file,
                                                  const std::string& title,
                                                  const std::string& media,
                                                  std::function<void()> answered) {
    std::shared_ptr<CupsDelivery> delivery(new CupsDelivery);
    delivery->file_ = file;
    delivery->answered_ = std::move(answered);
#ifdef KSEF_CUPS
    if (cups().loaded) {
        // Detached: the window and the program's end never wait for it.
        std::thread(&CupsDelivery::send, delivery, printer, title, media).detach();
        return delivery;
    }
#else
    (void)printer;
    (void)title;
    (void)media;
#endif
    // Here the callback runs inside start, before the delivery is returned.
    delivery->finish(State::Refused, "brak biblioteki libcups.so.2");
    return delivery;
}

CupsDelivery::~CupsDelivery() {
    // Removes the file unless a taken delivery or an earlier call already did.
    removeFile();
}

void CupsDelivery::removeFile() {
    const std::lock_guard<std::mutex> hold(lock_);
    // The flag makes removal happen once; remove's answer is not checked, so a file already gone
    // still counts as removed.
    if (!fileRemoved_) std::remove(file_.c_str());
    fileRemoved_ = true;
}

CupsDelivery::State CupsDelivery::state() {
    const std::lock_guard<std::mutex> hold(lock_);
    return state_;
}

std::string CupsDelivery::error() {
    const std::lock_guard<std::mutex> hold(lock_);
    return error_;
}

void CupsDelivery::giveUp() {
    const std::lock_guard<std::mutex> hold(lock_);
    // Repeated calls keep the first give-up time.
    if (givenUp_) return;
    givenUp_ = true;
    givenUpAt_ = std::chrono::steady_clock::now();
    // Passed to httpConnect2 as its cancel flag, this stops a connection still being made.
    cancelConnect_ = 1;
}

void CupsDelivery::forget() {
    const std::lock_guard<std::mutex> hold(lock_);
    // After this no callback runs, though finish still records the state and error.
    answered_ = nullptr;
}

bool CupsDelivery::keepWaiting() {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!givenUp_) return true;
    // A document all sent is the server's to print: its answer still counts.
    return sent_ && std::chrono::steady_clock::now() - givenUpAt_ < kLateAnswer;
}

void CupsDelivery::finish(State state, const std::string& error) {
    const std::lock_guard<std::mutex> hold(lock_);
    state_ = state;
    error_ = error;
    // The callback runs with lock_ held, on the sending thread for a real delivery: calling
    // state(), error() or any other locking method of this delivery from it would block for ever
    // on the non-recursive mutex.
    if (answered_) answered_();
}

#ifdef KSEF_CUPS
// The document as one Print-Job request over a connection of its own, every
// question on that connection (the library's own helpers ask others on a
// connection that waits a minute at a time). The connection asks
// stillWaiting whenever the server is silent for a moment.
void CupsDelivery::send(std::shared_ptr<CupsDelivery> self, std::string printer, std::string title,
                        std::string media) {
    const Cups& c = cups();
    // Blocking, with up to 30000 ms to connect; cancelConnect_, set by giveUp, ends the attempt
    // early.
    http_t* http = c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, 30000,
                             &self->cancelConnect_);
    if (!http) {
        self->finish(State::Refused, lastError(c));
        return;
    }
    // From here on every silence longer than kPollSeconds asks keepWaiting through stillWaiting.
    c.setTimeout(http, kPollSeconds, stillWaiting, self.get());
    // Only the queue part of queue/instance names the resource.
    const std::string resource = "/printers/" + printer.substr(0, printer.find('/'));
    char uri[1024];
    c.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", c.port(),
                  resource.c_str());
    // First a question that prints nothing: a server that does not answer it
    // never gets the document, which it would print whenever it went on.
    ipp_t* question = c.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.addString(question, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    c.addString(question, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                "printer-state");
    ipp_t* answer = c.doRequest(http, question, resource.c_str());
    // Only statuses up to IPP_STATUS_OK_CONFLICTING count as an answer.
    const bool listed = answer && c.statusCode(answer) <= IPP_STATUS_OK_CONFLICTING;
    c.deleteIpp(answer);
    if (!listed) {
        // Read before closing, so the text is the failed request's.
        const std::string error = lastError(c);
        c.close(http);
        self->finish(State::Refused, error);
        return;
    }

    ipp_t* request = c.newRequest(IPP_OP_PRINT_JOB);
    c.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    c.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                c.user());
    c.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    c.addString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                CUPS_FORMAT_PDF);
    cups_option_t* options = nullptr;
    int count = 0;
    // Media is sent only when known; one-sided printing is always asked for.
    if (!media.empty()) count = c.addOption("media", media.c_str(), count, &options);
    count = c.addOption("sides", "one-sided", count, &options);
    // Encoded twice because cupsEncodeOptions2 adds only the options of the group it is given.
    c.encodeOptions(request, count, options, IPP_TAG_OPERATION);
    c.encodeOptions(request, count, options, IPP_TAG_JOB);
    c.freeOptions(count, options);

    bool taken = false;
    // CUPS_LENGTH_VARIABLE sends the document in chunks; HTTP_STATUS_CONTINUE means the server
    // waits for the data.
    if (c.sendRequest(http, request, resource.c_str(), CUPS_LENGTH_VARIABLE) ==
        HTTP_STATUS_CONTINUE) {
        bool whole = false;
        // A file that cannot be opened leaves whole false, so nothing is ended.
        if (std::FILE* in = std::fopen(self->file_.c_str(), "rb")) {
            char buffer[65536];
            size_t got = 0;
            whole = true;
            // Stops at the end of the file or at the first write the server does not answer with
            // CONTINUE; ferror then tells a read error from the end.
            while (whole && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                whole = c.writeRequestData(http, buffer, got) == HTTP_STATUS_CONTINUE;
            whole = whole && !std::ferror(in);
            std::fclose(in);
        }
        // A document not sent whole is never ended: the request breaks off
        // with the connection, and the server makes no job of it.
        if (whole) {
            {
                const std::lock_guard<std::mutex> hold(self->lock_);
                // Set before waiting for the answer, so that after a give-up keepWaiting still
                // allows kLateAnswer.
                self->sent_ = true;
            }
            ipp_t* response = c.getResponse(http, resource.c_str());
            taken = response && c.statusCode(response) <= IPP_STATUS_OK_CONFLICTING;
            c.deleteIpp(response);
        }
    }
    c.deleteIpp(request);
    // Empty when taken.
    const std::string error = taken ? std::string() : lastError(c);
    c.close(http);
    // Taken, the document is the server's: its file is not needed any more.
    if (taken) self->removeFile();
    self->finish(taken ? State::Taken : State::Refused, error);
}

#else
// Never reached: without KSEF_CUPS start refuses at once and starts no thread.
void CupsDelivery::send(std::shared_ptr<CupsDelivery>, std::string, std::string, std::string) {}
#endif

} // namespace ksef
