// The Gravis Ultrasound driver.
#pragma once
#include <cstdint>

extern uint8_t soundReady;  // 1 after soundInit

void soundInit(uint8_t device, uint16_t port, uint8_t dmaChannel, uint8_t irq, uint32_t rate);
void soundShutdown();
