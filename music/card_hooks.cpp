#include "music/card_hooks.h"

CardHooks noCardHooks() {
    return {
        [] { return false; },
        [] {},
        [](uint16_t, uint16_t, uint32_t, const uint8_t*, uint32_t, uint32_t) { return false; },
    };
}

CardHooks cardHooks = noCardHooks();
