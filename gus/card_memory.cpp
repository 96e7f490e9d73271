#include "gus/card_memory.h"

#include <algorithm>

#include "gus/gf1_io.h"
#include "gus/sound_device.h"
#include "music/card_hooks.h"
#include "music/player_state.h"

CardBlockTable cardBlockTable;
SampleRegistry sampleRegistry;

bool allocCardMemory(uint32_t slot, uint64_t size) {
    const int64_t blocks = static_cast<int64_t>(reservedBlocks(size));
    // First fit: try the place after each slot's reservation in slot order (a
    // free slot's "reservation" ends at block 0).
    int64_t place = -1;
    for (int s = 0; s < sampleSlots && place < 0; ++s) {
        const int64_t p = cardBlockTable[s].endBlock;
        int64_t run = static_cast<int64_t>(cardBlocks) - p;
        for (const CardBlockSlot& u : cardBlockTable)
            if (u.endBlock && u.startBlock >= p && u.startBlock - p < run) run = u.startBlock - p;
        if (run >= blocks) place = p;
    }
    if (place < 0 || slot >= sampleSlots) return false;
    cardBlockTable[slot].startBlock = static_cast<uint32_t>(place + 1);
    cardBlockTable[slot].endBlock = static_cast<uint32_t>(place + blocks + 1);
    return true;
}

void freeAllCardMemory() {
    for (int s = sampleSlots - 1; s >= 0; --s) cardBlockTable[s].endBlock = 0;  // contents stay on the card
}

bool registerSample(uint32_t slot, uint16_t flags, uint32_t length, const uint8_t* source, uint32_t loopStart,
                    uint32_t lastByte) {
    if (length == 0) return false;
    // Departure: these would write outside the registry, or read past the
    // sample (a loop that ends beyond it), so the module is rejected instead.
    if (slot >= sampleSlots) return false;
    if ((flags & sampleLooped) && lastByte >= length) return false;
    if (!(flags & sampleLooped) && lastByte > length) return false;

    RegisteredSample& r = sampleRegistry[slot];
    r.sampleFlags = flags;
    r.sampleSource = source;
    r.sampleLength = length;
    r.loopStart = loopStart;
    r.lastByte = lastByte;
    // Player profile: the loop is played as stored. The card reads samples
    // on both sides of the position it interpolates at, so after the loop's
    // end it is given the loop's continuation (its first samples again), and
    // the voice loops loopLead samples later, where the samples before the
    // position are the loop's own too: same sound, every tap inside the loop.
    const bool continued = musicProfile.loopContinuation && (flags & sampleLooped);
    const uint64_t held = continued ? uint64_t{lastByte} + 1 + loopLead + loopTail : length;
    if (soundReady) {
        const uint64_t width = (flags & sample16Bit) ? 2 : 1;
        // Departure: on the PC a failed allocation left the slot's old place in
        // use for the upload; here the module is rejected.
        if (!allocCardMemory(slot, cardBytesFor(std::max<uint64_t>(held, length), width))) return false;
        uploadSample(slot, 32 * cardBlockTable[slot].startBlock);
    }
    if (continued) {
        r.loopStart += loopLead;
        r.lastByte += loopLead;
    }
    if (loopStart == lastByte) {
        // No loop: after the sample the voice loops over two zeros of the tail.
        r.lastByte = length + 4;
        r.loopStart = length + 3;
    }
    return true;
}

void uploadSample(uint32_t slot, uint32_t base) {
    const RegisteredSample& r = sampleRegistry[slot];
    const bool wide = r.sampleFlags & sample16Bit;
    const uint32_t width = wide ? 2 : 1;
    const uint32_t count = r.lastByte + 1;  // as registered, before the no-loop adjustment

    uint32_t address = base;
    setRegister16(regDramLow, static_cast<uint16_t>(address));
    setRegister8(regDramHigh, static_cast<uint8_t>(address >> 16));
    auto put = [&address](uint8_t value) {
        setRegister16(regDramLow, static_cast<uint16_t>(address));
        if ((address & 0xFFFF) == 0) setRegister8(regDramHigh, static_cast<uint8_t>(address >> 16));  // 64 KB boundary
        gusOut(gusDramData, value);
        ++address;
    };
    // Unsigned to signed: the top bit of each sample inverted (the high byte of
    // a little-endian 16-bit sample).
    // Departure: a sample without loop is followed on the card by silence, not by
    // the byte after it in the module (a click at every one-shot end when that
    // byte is not 128).
    const uint8_t* src = r.sampleSource;
    const uint64_t sampleBytes = static_cast<uint64_t>(r.sampleLength) * width;
    auto converted = [&](uint64_t i) {
        return i >= sampleBytes ? uint8_t{0} : static_cast<uint8_t>(src[i] ^ (i % width == width - 1 ? 0x80 : 0));
    };
    if (musicProfile.loopContinuation) {
        // The samples just before the first one (the free block between
        // reservations holds whatever was there before) repeat it, so the
        // taps read no step into the sample's start.
        const uint32_t start = address;
        address = start - loopLead * width;
        setRegister8(regDramHigh, static_cast<uint8_t>(address >> 16));
        for (uint32_t i = 0; i < loopLead * width; ++i) put(converted(i % width));
        setRegister8(regDramHigh, static_cast<uint8_t>(address >> 16));
    }
    for (uint64_t i = 0; i < static_cast<uint64_t>(count) * width; ++i) put(converted(i));
    if (musicProfile.loopContinuation && (r.sampleFlags & sampleLooped)) {
        // The loop's continuation: sample loopEnd + j is loop sample j mod the length.
        const uint64_t loopLength = count - r.loopStart;
        for (uint64_t j = 0; j < loopLead + loopTail; ++j)
            for (uint32_t b = 0; b < width; ++b) put(converted((r.loopStart + j % loopLength) * width + b));
        armTimer1();
        return;
    }
    for (uint32_t b = 0; b < width; ++b)  // the last sample once more
        put(converted((static_cast<uint64_t>(count) - 1) * width + b));
    for (uint32_t i = 0; i < 5 * width; ++i) put(0);

    armTimer1();  // the upload took the register port away from the timer
}
