#pragma once
// The desktop picture of a frame: the room seen from the level's camera, then the interface,
// the simulated host's overlays and the toasts. Everything is drawn by code.
#ifdef PAINTBOT_HAVE_SDL
#include <string>
#include <vector>

#include "platform/Math.h"

namespace pb::sdl {
class Video;
}

// Draws the whole frame into `v` (and lets presses on the host's overlays go to them).
void RenderGame(pb::sdl::Video& v);
// True once every panel not shown yet has been drawn ahead (its first pop-in then costs no
// more than any other frame).
bool PanelsDrawnAhead();
// Only the room (for tests and the benchmark).
void RenderRoom(pb::sdl::Video& v);
// A short text shown near the bottom for `seconds` (the host's toasts).
void ShowGameToast(const std::string& text, float seconds);

// Colours the room is drawn with, so tests can look for them.
namespace game_render {
inline constexpr pb::Color kBackground = pb::Color::Rgb255(250, 236, 214);
// Unpainted floor: the two checkerboard materials (the dirt overlay has the same colour).
pb::Color UnpaintedColor(bool evenMaterial);
// A painted tile: the paint of the level in hand (PaintColors, by level group of ten).
pb::Color PaintedColor();
// Every paint the floor can take, in the order the level groups cycle through them.
std::vector<pb::Color> PaintColors();
}  // namespace game_render
#endif
