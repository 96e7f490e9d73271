// The I/O port bus as the sound driver sees it: byte and word reads and writes
// to port numbers. Whatever is plugged in (the emulated card, or a recording
// port block in a test) answers; with nothing plugged in, writes are lost and
// reads give 0xFF, as on an empty ISA bus.
#pragma once
#include <cstdint>

#include "gf1/port_block.h"

// Plugs `block` into the bus (nullptr unplugs); returns what was plugged before.
PortBlock* setPortBlock(PortBlock* block);
PortBlock* portBlock();

void portOut8(uint16_t port, uint8_t value);
void portOut16(uint16_t port, uint16_t value);
uint8_t portIn8(uint16_t port);
uint16_t portIn16(uint16_t port);
