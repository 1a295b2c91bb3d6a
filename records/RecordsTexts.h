#pragma once
// The records page's texts in English and Italian.
#include "window/WindowTexts.h"

const TextPairs &RecordsDialogTexts();
