// The closing card, composed and dissolved through the plasma.
#pragma once
void composeClosingPicture();
void closingRevealStart();
void closingVanishStart();
