#pragma once
// Qt's accessibility bridge, started once before the window is built.

namespace ksef {

// Starts the bridge to the desktop's assistive technology. On Linux it lives
// on the D-Bus session bus; where none can be found or started (no address,
// no bus socket, no dbus-launch), D-Bus is not asked to start one, which
// would only fail after a fork. The environment is left as it was.
void startAccessibility();

} // namespace ksef
