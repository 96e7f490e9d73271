#include "platform/sound_card.h"

#include <memory>

#include "platform/audio.h"
#include "platform/card_ports.h"
#include "gf1/gf1_card.h"
#include "platform/interrupts.h"

namespace {
std::unique_ptr<Gf1Card> machineCard;
}

void plugInSoundCard(uint16_t basePort) {
    {
        InterruptsOff off;  // the audio thread may be rendering the card
        if (!machineCard) machineCard = std::make_unique<Gf1Card>(basePort);
        else machineCard->moveTo(basePort);
        setPortBlock(machineCard.get());
    }
    // Outside the interrupt lock: the audio device's thread holds its own lock
    // while it waits for ours in the callback, so opening the device under ours
    // would take the two in the opposite order.
    audioStart(machineCard.get());
}

void setSoundCardInterrupt(uint8_t, void (*handler)()) {
    InterruptsOff off;
    if (machineCard) machineCard->setInterruptHandler(handler);
}

void soundCardKeepTimeOnly(bool on) {
    InterruptsOff off;
    if (machineCard) machineCard->keepTimeOnly(on);
}

uint32_t soundCardMixingRate(int activeVoices) {
    // A card that mixes at the output rate (player mode) does so for any count.
    if (machineCard && machineCard->mixesAtOutputRate()) return machineCard->outputFrameRate();
    return Gf1Card::mixingRate(activeVoices);
}

Gf1Card* soundCard() { return machineCard.get(); }
