/*
 * Builds the default Handlers, binding each action's slot to the free function of the app layer
 * that answers it, each taking the App. A test can build its own Handlers instead and leave slots
 * empty, which the window then skips.
 */
#include "qt/handlers.h"

#include "app/print_jobs.h"
#include "app/settings_panel.h"
#include "app/sheet_handlers.h"
#include "app/shell_cycle.h"
#include "app/web_links.h"

namespace ksef {

Handlers Handlers::standard() {
    Handlers h;
    h.activate = ksef::FormActivate;
    h.impKlik = ksef::impKlik;
    h.endKlik = ksef::endKlik;
    h.A4LKlik = ksef::A4LKlik;
    h.A4DblKl = ksef::A4DblKl;
    h.A4de = ksef::A4de;
    h.usuKlik = ksef::usuKlik;
    h.usuExit = ksef::usuExit;
    h.zazKlik = ksef::zazKlik;
    h.arkChan = ksef::arkChan;
    h.rejChan = ksef::rejChan;
    h.druKlik = ksef::druKlik;
    h.drwKlik = ksef::drwKlik;
    h.zatKlik = ksef::zatKlik;
    h.druChan = ksef::druChan;
    h.przKlik = ksef::przKlik;
    h.potKlik = ksef::potKlik;
    h.govKlik = ksef::govKlik;
    h.gTst = ksef::gTst;
    h.tick = ksef::TiTimer;
    h.delivery = ksef::CheckPrintDelivery;
    h.paint = ksef::FormPaint;
    return h;
}

} // namespace ksef
