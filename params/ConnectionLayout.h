#pragma once
// The main page's rows as each encoder family has them.
class TForm1;

enum class MainPageLayout { LineRotary, Register };

// Shows the family's rows, moves the lower rows and copies the captions from
// the translated text store at this moment.
void LayOutMainPageFor(TForm1 *form, MainPageLayout layout);
