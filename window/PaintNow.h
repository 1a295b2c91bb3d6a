#pragma once
// Bus work blocks the event loop: what the user is to see while it runs (a
// mark, a step, a progress bar) must be painted before it starts.

// Paints the changes waiting in every shown window now, and takes no input
// and runs no timer: nothing else happens in between, so the bus traffic
// that follows is what it would have been without it.
void PaintNow();
