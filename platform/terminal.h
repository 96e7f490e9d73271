// Whether the error stream is a terminal (progress bars are drawn only there).
#pragma once

bool errorStreamIsTerminal();
