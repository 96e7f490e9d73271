// The elements the still cards are composed of, drawn into a 320x200 target
// of palette indices: flat boxes and windows copied from a precomputed
// picture, upright or upside down, with an amount added to every byte.
//
// Rectangles are given by their first and last column and row, inclusive, as
// the cards' tables give them. Every element is clipped to the target; the
// cards' own placements all lie inside it.
#pragma once
#include <cstdint>

// Fills columns x0..x1 of rows y0..y1 with `colour`.
void fillBox(uint8_t* target, int x0, int y0, int x1, int y1, uint8_t colour);

// Copies the window of columns sx0..sx1 of a 320x200 source to the target with
// its top-left at (dx, dy). Rows are taken from sy0 to sy1 in that order, so
// sy0 > sy1 copies the window upside down (its row sy0 lands on row dy).
// `add` is added to every copied byte on its own, modulo 256: no byte carries
// into its neighbour.
void copyWindow(const uint8_t* source, int sx0, int sx1, int sy0, int sy1, uint8_t* target, int dx, int dy,
                uint8_t add = 0);

// Adds `amount` to every byte of columns x0..x1 of rows y0..y1, modulo 256.
void addToBox(uint8_t* target, int x0, int y0, int x1, int y1, uint8_t amount);
