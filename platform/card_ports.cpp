#include "platform/card_ports.h"

namespace {
// Written by the main thread only while the audio thread cannot run the card's
// interrupt (before the audio output starts, or under the interrupt lock).
PortBlock* plugged = nullptr;
}

PortBlock* setPortBlock(PortBlock* block) {
    PortBlock* old = plugged;
    plugged = block;
    return old;
}

PortBlock* portBlock() { return plugged; }

void portOut8(uint16_t port, uint8_t value) {
    if (plugged) plugged->out8(port, value);
}
void portOut16(uint16_t port, uint16_t value) {
    if (plugged) plugged->out16(port, value);
}
uint8_t portIn8(uint16_t port) { return plugged ? plugged->in8(port) : 0xFF; }
uint16_t portIn16(uint16_t port) { return plugged ? plugged->in16(port) : 0xFFFF; }
