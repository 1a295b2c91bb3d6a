#pragma once
// Which family of encoder the connection found: it decides which of the two
// links (the pulse-width line or the two-wire bus) every handler speaks.
// Set by the encoder's connection, at most one true.
extern bool FamilyLineRotary;  // family list index 0, pulse-width line
extern bool FamilyRegister;    // family list index 1, two-wire bus
