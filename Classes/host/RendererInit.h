#pragma once
// The renderer-init entry: the platform's renderer calls it each time its
// GL surface is created, with the surface size in pixels.
//   - First surface: the GL view takes the size, the application delegate
//     is made (once per process) and the application runs, which launches
//     World.
//   - GL context re-created (the director already has the GL view): GL
//     resources are reloaded and "event_come_to_foreground" is posted;
//     nothing is launched again.
namespace varn {

void rendererInit(int width, int height);

}  // namespace varn
