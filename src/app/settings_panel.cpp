#include "app/settings_panel.h"

#include "core/app.h"

namespace ksef {

void CloseSettingsEditor(App& app) {
    FormModel& f = app.form;
    f.E1.visible = false;
    f.CB.visible = false;
    f.BBpot.visible = false;
    f.L2.visible = true;
}

} // namespace ksef
