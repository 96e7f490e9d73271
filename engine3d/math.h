// Math tables and transforms.
#pragma once

void buildSineTable();
