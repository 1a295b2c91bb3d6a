#pragma once
// Window size, page positions and the colours of the two looks.
void LayoutWindow();
