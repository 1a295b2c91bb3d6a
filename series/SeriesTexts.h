#pragma once
// The series window's texts in English and Italian.
#include "window/WindowTexts.h"

const TextPairs &SeriesWindowTexts();
