// A block of I/O ports as a card decodes them: byte and word reads and writes
// to port numbers. The emulated card is one; the platform's port bus
// (platform/card_ports.h) forwards the driver's accesses to whichever block is
// plugged in.
#pragma once
#include <cstdint>

class PortBlock {
public:
    virtual ~PortBlock() = default;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
};
