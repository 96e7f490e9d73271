// The PC keyboard's scan codes that the show knows (bit 7 set on release),
// and the handler they are delivered to: what the keyboard (platform/keyboard.h)
// and the window back ends (platform/desktop.h) share.
#pragma once
#include <cstdint>

constexpr uint8_t scanEscape = 0x01;
constexpr uint8_t scanS = 0x1F;
constexpr uint8_t scanReleased = 0x80;

using KeyHandler = void (*)(uint8_t scanCode);
