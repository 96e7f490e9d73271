// The machine's sound card slot: plugging the emulated card into the port bus,
// its interrupt line, and starting the audio output that plays it. The sound
// driver sees only this and the port bus (platform/card_ports.h); the card
// model itself is gf1/gf1_card.h.
#pragma once
#include <cstdint>

// Plugs the machine's card into the port bus at `basePort` (a new card is in
// reset, silent) and starts the audio output (platform/audio.h) on it.
// Plugging again moves the card to the new port and keeps its state. Must be
// called without the interrupt lock held.
void plugInSoundCard(uint16_t basePort);
// Connects the card's interrupt line to `handler` (nullptr disconnects).
// Every line number is accepted: the emulated card has no jumpers.
void setSoundCardInterrupt(uint8_t irq, void (*handler)());
// While `on`, the card makes no samples at its full rate (14 voices) and only
// keeps time: its voices move and ramp and its timer interrupts as always
// (Gf1Card::keepTimeOnly); once off, it mixes on from the state it would have
// had mixing. Takes the interrupt lock; nothing without a card.
void soundCardKeepTimeOnly(bool on);
// The card's mixing rate in Hz while `activeVoices` (14..32) voices are active
// (its output rate for a card that mixes at it).
uint32_t soundCardMixingRate(int activeVoices);

// For tests and tools that inspect or run the card themselves: the plugged-in
// card, or nullptr.
class Gf1Card;
Gf1Card* soundCard();
