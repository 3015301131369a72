#pragma once
// The whole state of the program, one object passed by reference, grouped by
// subsystem, and the ports through which the rules reach the platform.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/downloads_state.h"
#include "core/form_model.h"
#include "core/input_gate.h"
#include "core/print_state.h"
#include "core/register_state.h"
#include "core/sheet_state.h"
#include "ports/canvas.h"
#include "ports/clipboard.h"
#include "ports/clock.h"
#include "ports/folder_watch.h"
#include "ports/printer.h"
#include "ports/shell.h"
#include "ports/window.h"

namespace ksef {

struct Ports {
    Window& window;
    Clipboard& clipboard;
    Shell& shell;
    Printer& printer;
    Canvas& sheetCanvas; // the image A4
    Clock& clock;
    // None: the download folder's own time alone tells that it changed.
    FolderWatch* folderWatch = nullptr;
};

// Counters are 32-bit: at one tick a second they never wrap in a run.
struct ShellState {
    int32_t TickCount = 0;
    int32_t IdleLimit = 0;
    int32_t ColourBackTick = 0;
    std::string BusyTag;
    bool PendingClick = false;
    std::string RegisterCode;
    int16_t SheetPixelHeight = 0;
};

struct Config {
    std::string ProgramFolder;   // with its trailing separator
    std::string ProgramFileName; // the program file's own name, as started
    std::string FirstParameter;
    std::string DataPrefix;
    std::string StartMonth;
    std::string CompanyNip;
    std::string CompanyName;
    std::string IniFileName; // as the program shows it (CP1250)
    std::string MachineKey;
    // The folder of KSeF.INI as the system names it (a profile "Олена" that
    // CP1250 cannot hold): the program's folder, or the demo's own. Empty:
    // ProgramFolder names it.
    std::filesystem::path SettingsFolder;
    std::filesystem::path IniPath; // KSeF.INI as the system names it
    bool SettingsUnusable = false; // KSeF.INI is there but cannot be read
    bool Demo = false;             // started by a menu entry on the demo company
    std::string DemoFailure;       // why the demo company could not be made (CP1250)
    // The demo company's own folder, as the system names it; empty unless
    // the demo runs. Its settings and its download folder lie inside it.
    std::filesystem::path DemoFolder;
};

// What the program learns from its surroundings at start.
struct StartEnvironment {
    StartEnvironment() = default;
    StartEnvironment(std::string path, std::vector<std::string> parameters)
        : executablePath(std::move(path)), arguments(std::move(parameters)) {}

    std::string executablePath;         // CP1250, as the system gives it
    std::vector<std::string> arguments; // parameters 1 to 5 and any more, CP1250
    // The program's folder as the system names it; empty: executablePath's
    // folder names it.
    std::filesystem::path programFolder;
    bool demo = false;                  // the demo company of a menu entry
    std::string demoFailure;            // why the demo could not be made, CP1250
    std::filesystem::path demoFolder;   // the demo's own folder, once made
};

struct App {
    explicit App(Ports p) : ports(p) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Ports ports;
    FormModel form;
    ShellState shell;
    Config config;
    RegisterState reg;
    SheetState sheet;
    PrintState print;
    DownloadsState downloads;
    InputGate input;
};

} // namespace ksef
