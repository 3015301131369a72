#include "registers/register_code.h"

#include "core/app.h"

namespace ksef {

char KindLetter(const App& app) {
    const std::string& code = app.shell.RegisterCode;
    return code.size() == 5 ? code[4] : 'x';
}

void SelectRegisterItem(App& app) {
    app.form.CBrej.itemIndex = app.form.CBrej.indexOf(" " + app.shell.RegisterCode + " ");
}

} // namespace ksef
