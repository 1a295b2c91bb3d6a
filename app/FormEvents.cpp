// Which handler each control's events run, as the form description binds them.
#include "window/Form1.h"

// Some handlers serve two controls: Button4Click runs for Button4 and Button8, Button5Click for
// Button5 and Button14, and Button6Click for Button6 and Button7. Each is passed its own button as
// Sender, so the shared handler is told which control raised it.
void TForm1::BindEvents()
{
    // Button clicks go through RunEventHandler rather than calling the handler directly. The
    // lambda copies the handler, so each connection keeps its own. The button is the connection's
    // context, so the connection ends when the button is destroyed.
    auto click = [](TButton *button, auto handler) {
        QObject::connect(button, &QPushButton::clicked, button, [handler] { RunEventHandler(handler); });
    };
    click(Button1, [this] { Button1Click(Button1); });
    click(Button2, [this] { Button2Click(Button2); });
    click(Button3, [this] { Button3Click(Button3); });
    click(Button4, [this] { Button4Click(Button4); });
    click(Button8, [this] { Button4Click(Button8); });
    click(Button5, [this] { Button5Click(Button5); });
    click(Button14, [this] { Button5Click(Button14); });
    click(Button6, [this] { Button6Click(Button6); });
    click(Button7, [this] { Button6Click(Button7); });
    click(Button10, [this] { Button10Click(Button10); });
    click(Button11, [this] { Button11Click(Button11); });
    click(Button12, [this] { Button12Click(Button12); });
    click(Button13, [this] { Button13Click(Button13); });
    click(Button15, [this] { Button15Click(Button15); });
    click(Button16, [this] { Button16Click(Button16); });
    click(Button17, [this] { Button17Click(Button17); });
    click(ButtonSaveSet, [this] { SaveSetClick(ButtonSaveSet); });
    click(ButtonLoadSet, [this] { LoadSetClick(ButtonLoadSet); });
    click(ButtonApplySet, [this] { ApplySetClick(ButtonApplySet); });
    click(ButtonCheckSet, [this] { CheckSetClick(ButtonCheckSet); });

    // Images, combo boxes, edits and timers take their handler through their own On... members
    // instead of a Qt connection, and these bindings do not wrap the call in RunEventHandler.
    Image1->OnClick = [this] { Image1Click(Image1); };
    Image15->OnClick = [this] { Image15Click(Image15); };
    Image9->OnClick = [this] { Image9Click(Image9); };
    Image28->OnClick = [this] { Image28Click(Image28); };

    ComboBox1->OnChange = [this] { ComboBox1Change(ComboBox1); };
    ComboBox3->OnChange = [this] { ComboBox3Change(ComboBox3); };
    ComboBox4->OnChange = [this] { ComboBox4Change(ComboBox4); };
    ComboBox5->OnChange = [this] { ComboBox5Change(ComboBox5); };
    ComboBox6->OnChange = [this] { ComboBox6Change(ComboBox6); };

    // The key and its character are passed on by reference, so any change Edit2KeyDown makes to
    // them reaches whatever raised the event; the modifiers are passed by value.
    Edit2->OnKeyDown = [this](std::uint16_t &key, QChar &keyChar, Qt::KeyboardModifiers shift) {
        Edit2KeyDown(Edit2, key, keyChar, shift);
    };
    Edit2->OnExit = [this] { Edit2Exit(Edit2); };
    Edit5->OnKeyDown = [this](std::uint16_t &key, QChar &keyChar, Qt::KeyboardModifiers shift) {
        Edit5KeyDown(Edit5, key, keyChar, shift);
    };

    // Each timer runs its own handler and passes itself as Sender; whether it ticks depends on its
    // own SetEnabled state.
    Timer1->OnTimer = [this] { Timer1Timer(Timer1); };
    Timer2->OnTimer = [this] { Timer2Timer(Timer2); };
    Timer3->OnTimer = [this] { Timer3Timer(Timer3); };
}
