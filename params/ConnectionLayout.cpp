// The main page's rows as each encoder family has them: the register family
// has the output circuit row, which pushes the rows below it down by 40.
#include "params/ConnectionLayout.h"

#include "window/Form1.h"

namespace {
// Y positions of the rows that lie below the output circuit row, one set per family.
struct RowPositions {
    int speedCaptionY;
    int speedControlsY;
    int statusCaptionY;
    int statusButtonsY;
    int statusMarkY;
    int diagnosticsButtonY;
};

// Each register-family value is the line family's plus 40, which leaves room for the output
// circuit row; the speed caption, for example, moves from 210 to 250.
constexpr RowPositions LineRotaryRows{210, 206, 250, 245, 246, 285};
constexpr RowPositions RegisterRows{250, 246, 290, 285, 286, 325};

void MoveToY(QWidget *control, int y) { control->move(control->x(), y); }
} // namespace

void LayOutMainPageFor(TForm1 *form, MainPageLayout layout)
{
    const bool registerFamily = layout == MainPageLayout::Register;
    const RowPositions &rows = registerFamily ? RegisterRows : LineRotaryRows;

    // Only the register family shows the output circuit caption and list; the other rows shown
    // here are visible for both families.
    form->Label16->setVisible(registerFamily);
    form->ComboBox5->setVisible(registerFamily);
    form->Label7->setVisible(true);
    form->Button3->setVisible(true);
    form->Rectangle4->setVisible(true);
    // Both families start with these two marks hidden.
    form->Image17->setVisible(false);
    form->Image13->setVisible(false);

    // The speed list, its mark and its unit label share one y so that they stay on a single line.
    MoveToY(form->Label17, rows.speedCaptionY);
    for (QWidget *control : {static_cast<QWidget *>(form->ComboBox6), static_cast<QWidget *>(form->Image18),
                             static_cast<QWidget *>(form->Label20)})
        MoveToY(control, rows.speedControlsY);
    MoveToY(form->Label8, rows.statusCaptionY);
    MoveToY(form->Label9, rows.statusCaptionY);
    MoveToY(form->Button4, rows.statusButtonsY);
    MoveToY(form->Button5, rows.statusButtonsY);
    MoveToY(form->Image14, rows.statusMarkY);
    MoveToY(form->Button6, rows.diagnosticsButtonY);

    form->Label4->setText(form->Label34->text());
    form->Label6->setText(form->Label36->text());
    form->Label17->setText(form->Label38->text());
    // The unit text differs by family: Label21's for the register family, Label22's for the line
    // family.
    form->Label20->setText(registerFamily ? form->Label21->text() : form->Label22->text());
}
