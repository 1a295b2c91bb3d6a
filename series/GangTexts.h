#pragma once
// The gang window's texts in English and Italian, with the series window's
// (the steps, the counters, the notices both windows give).
#include "window/WindowTexts.h"

const TextPairs &GangWindowTexts();
