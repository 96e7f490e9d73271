#include "shell/progress.h"

#include "platform/console.h"

const char bannerText[] =
    "Morvik Zero - a real-time show for the PC\r\n"
    "Read the infofile for more information.\r\n"
    "\r\n";
const char progressLine[] = "Evaluating highly complex equations [..............]";

void printProgressMark() { consoleWrite("o"); }
