// A port block that records every access, decoded into the card's terms:
// register writes with the voice selected at the time, plain port writes and
// reads, and the delays (runs of 14 reads of port 0x300).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/card_ports.h"

class RecordingPorts : public PortBlock {
public:
    explicit RecordingPorts(uint16_t base) : base(base) {}

    // Decoded log: "v3 r0A=1234" register write, "out 240+00F=05" port write,
    // "in 240+006", "rd v3 r89", "delay".
    std::vector<std::string> log;
    uint16_t volumeRead = 0;  // what register 0x89 reads as

    void out8(uint16_t port, uint8_t value) override { write(port, value, false); }
    void out16(uint16_t port, uint16_t value) override { write(port, value, true); }
    uint8_t in8(uint16_t port) override { return static_cast<uint8_t>(read(port)); }
    uint16_t in16(uint16_t port) override { return read(port); }

private:
    void add(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, a, b, c);
        log.emplace_back(buf);
    }
    void write(uint16_t port, uint16_t value, bool word) {
        flushDelay();
        const uint16_t off = static_cast<uint16_t>(port - base);
        if (off == 0x102) voice = static_cast<uint8_t>(value);
        else if (off == 0x103) reg = static_cast<uint8_t>(value);
        else if (off == 0x104 && word) add("v%u r%02X=%04X", voice, reg, value);
        else if (off == 0x105 && !word) add("v%u r%02X=%02X", voice, reg, value);
        else if (port == 0x20 || port == 0xA0) add("eoi %02X", port);
        else add("out %03X+%03X=%02X", base, off, value);
    }
    uint16_t read(uint16_t port) {
        if (port == 0x300) {
            if (++pendingDelayReads == 14) {
                pendingDelayReads = 0;
                log.emplace_back("delay");
            }
            return 0xFF;
        }
        flushDelay();
        const uint16_t off = static_cast<uint16_t>(port - base);
        if (off == 0x104 || off == 0x105) {
            add("rd r%02X", reg);
            return reg == 0x89 ? volumeRead : 0;
        }
        add("in %03X+%03X", base, off);
        return 0;
    }
    void flushDelay() {
        if (pendingDelayReads) add("partial delay %u", pendingDelayReads);
        pendingDelayReads = 0;
    }

    uint16_t base;
    uint8_t voice = 0, reg = 0;
    int pendingDelayReads = 0;
};
