/*
 * Both family flags start false until the connection sets one.
 */
#include "link/EncoderFamily.h"

bool FamilyLineRotary = false;
bool FamilyRegister = false;
