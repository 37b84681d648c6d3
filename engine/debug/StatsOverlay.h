#pragma once
// The statistics overlay (Director:setDisplayStats(true), F3 in the desktop
// host's window): frames per second, the draw calls and commands of the
// frame, and a graph of the last 120 frame times split into script, engine
// and render time. Drawn with the engine's own draw node and label after
// the scene, and left out of the figures it shows.

namespace engine {

class Director;

// Gives the director its overlay (a new one each call).
void installStatsOverlay(Director* director);

}  // namespace engine
