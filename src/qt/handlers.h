#pragma once
// Which rule answers each of the user's actions on the window.
#include <functional>

#include "core/app.h"

namespace ksef {

// The handlers the window calls for the user's actions; tests replace them.
struct Handlers {
    using Handler = std::function<void(App&)>;
    Handler activate; // the form's activation inside the program
    Handler impKlik, endKlik, A4LKlik, A4DblKl, A4de, usuKlik, usuExit, zazKlik;
    Handler arkChan, rejChan, druChan;
    Handler druKlik, drwKlik, zatKlik, govKlik, gTst, przKlik, potKlik;
    Handler tick;     // TiTimer
    Handler delivery; // the print system answered about a printer's document
    Handler paint; // the form's paint message
    static Handlers standard();
};

} // namespace ksef
