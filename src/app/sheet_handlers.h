#pragma once
// Handlers of the sheet and its controls: removing all marks, the double
// click, the delete panel and the deletion, the sheet and register lists.

namespace ksef {

struct App;

void zazKlik(App& app);
void A4DblKl(App& app);
void A4de(App& app);
void usuKlik(App& app);
void usuExit(App& app);
void arkChan(App& app);
void rejChan(App& app);

} // namespace ksef
