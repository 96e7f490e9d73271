#include "timeline/soft_clock.h"

SoftClock softClock{6, 0, 0};

void advanceSoftClock() {
    if (--softClock.framesLeft == 0) {
        softClock.framesLeft = 6;
        if (++softClock.row == 64) {
            softClock.row = 0;
            ++softClock.order;
        }
    }
}
