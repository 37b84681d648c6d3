#pragma once
// What only the desktop host has, installed into the engine and the SDK
// stand-ins at start-up: the sound device through SDL2. (The GL views are
// GLView::createHeadless and GLView::createWindow, defined in this library.)

namespace desktop {

// Registers SDL2's audio as the sound device's output. Hosts that want no
// device (tests writing WAV files, headless runs) may skip it.
void installBackends();

}  // namespace desktop
