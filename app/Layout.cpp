// The window's geometry and its two looks: the dark kit look with green
// buttons, and the light look of the programming tool.
#include "app/Layout.h"

#include "window/BuildSettings.h"
#include "window/Form1.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
const QColor White(0xFFFFFFFF);
const QColor Black(0xFF000000);

// Uses the screen the window is on, or the primary screen if it has none yet, and leaves the
// window where it is when there is no screen at all. The window's centre is put on the centre of
// the free area. For example, a 600 by 600 window in a free area from 0,0 to 1919,1039 is moved to
// 659,219.
void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

// Both roles are set, so the colour holds whether the control draws its text with WindowText, as a
// label does, or with Text.
void SetTextColour(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    control->setPalette(palette);
}

// Only the Disabled group's ButtonText is changed here, so the enabled colours stay as the
// button's own SetTextColour left them.
void SetButtonTextColour(TButton *button, const QColor &colour)
{
    button->SetTextColour(colour);
    // A disabled button has to look disabled on its coloured background.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(DisabledButtonTextColour));
    button->setPalette(palette);
}

// The rounded background under a button turns grey while the button is
// disabled and takes its look's fill again when it is enabled.
class DisabledButtonGrey : public QObject {
public:
    // The button is the parent, so Qt deletes this object together with the button. The background
    // rectangle is not owned. Installing itself as the button's event filter is what lets it see
    // each enable or disable.
    DisabledButtonGrey(TButton *button, TRectangle *background) : QObject(button), background_(background)
    {
        button->installEventFilter(this);
    }
    // Stores the look's fill and applies it at once. The parent is always the button given to the
    // constructor.
    void paint(const QColor &enabledFill)
    {
        enabledFill_ = enabledFill;
        follow(static_cast<QWidget *>(parent()));
    }

protected:
    // Returns false, so the button still gets every event, EnabledChange included.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            follow(static_cast<QWidget *>(watched));
        return false;
    }

private:
    // Until paint has given a fill, enabledFill_ is an invalid QColor and nothing is recoloured.
    // An enable change before the first paint therefore leaves the rectangle as it is.
    void follow(const QWidget *button)
    {
        if (enabledFill_.isValid())
            background_->SetFillColour(button->isEnabled() ? enabledFill_ : QColor(DisabledButtonFillColour));
    }

    // Not owned; it must live as long as the button it follows.
    TRectangle *background_;
    // Invalid until the first paint call.
    QColor enabledFill_;
};

// An existing follower among the button's children is reused, so laying the window out again does
// not stack a second event filter. The enabled fill is read from the rectangle as it is now, so
// this must run after the look has painted the rectangles.
void FollowEnabledState(TRectangle *rectangle, TButton *button)
{
    DisabledButtonGrey *grey = nullptr;
    for (QObject *child : button->children())
        if (auto *found = dynamic_cast<DisabledButtonGrey *>(child))
            grey = found;
    if (grey == nullptr)
        grey = new DisabledButtonGrey(button, rectangle);
    grey->paint(rectangle->FillColor());
}

// Every button drawn on a rectangle of its own.
std::vector<std::pair<TRectangle *, TButton *>> FilledButtons(TForm1 *form)
{
    // The pairs do not match by number. For example, Rectangle9 lies under Button7 and Rectangle16
    // under Button11. Each pair here gets a follower that greys its rectangle while the button is
    // disabled.
    return {{form->Rectangle2, form->Button1},
            {form->Rectangle3, form->Button2},
            {form->Rectangle4, form->Button3},
            {form->Rectangle5, form->Button4},
            {form->Rectangle6, form->Button5},
            {form->Rectangle7, form->Button6},
            {form->Rectangle8, form->Button8},
            {form->Rectangle9, form->Button7},
            {form->Rectangle10, form->Button14},
            {form->Rectangle16, form->Button11},
            {form->Rectangle13, form->Button12},
            {form->Rectangle15, form->Button13},
            {form->Rectangle14, form->Button10},
            {form->Rectangle17, form->Button15},
            {form->Rectangle19, form->Button16},
            {form->RectangleSaveSet, form->ButtonSaveSet},
            {form->RectangleLoadSet, form->ButtonLoadSet},
            {form->RectangleApplySet, form->ButtonApplySet},
            {form->RectangleCheckSet, form->ButtonCheckSet}};
}

// The button draws only its text; the rectangle under it is its rounded
// background. A light frame in the light look, where white sits on grey.
// The keyboard focus shows as a ring: white on the green backgrounds, blue on
// white ones.
void MakeButtonTransparent(TButton *button, bool framed, bool onLight)
{
    // The button fills no background, so the rectangle placed under it shows through.
    button->setFlat(true);
    button->setAutoFillBackground(false);
    button->setCursor(Qt::PointingHandCursor);
    const QString frame = framed ? QStringLiteral("border: 1px solid #9a9a9a;") : QStringLiteral("border: none;");
    const QString focusRing = onLight ? QStringLiteral("#1a5fb4") : QStringLiteral("#ffffff");
    // %1 is the frame and %2 the focus ring colour. While the button has focus, the focus rule's
    // border takes the frame's place. Hover and press lay a translucent light or dark tint over
    // the rectangle's colour.
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; %1 border-radius: 6px; "
                                         "padding: 2px 6px 0 6px; }"
                                         "QPushButton:hover { background: rgba(255, 255, 255, 40); }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 50); }"
                                         "QPushButton:focus { border: 2px solid %2; }")
                              .arg(frame, focusRing));
}

// Only the position changes: the rectangle goes to the button's corner, one pixel lower. Its size
// is left as it was.
void PlaceUnder(TRectangle *rectangle, const TButton *button)
{
    rectangle->move(button->x(), button->y() + 1);
}

// Each flag is 5 pixels from the right edge or from the other flag, and sits 20 (tool look) or 15
// pixels above the banner's bottom edge. For example, an Image1 32 wide in a 600 wide window lands
// at x 563. Image15 goes just left of it at the same height.
void PlaceFlagsAndPages(TForm1 *form)
{
    // Flags at the right end of the banner.
    form->Image1->move(form->width() - form->Image1->width() - 5,
                       form->Rectangle1->height() - form->Image1->height() - (ToolVariant ? 20 : 15));
    form->Image15->move(form->Image1->x() - form->Image15->width() - 5, form->Image1->y());

    // The pages share one place under the upper band; the configuration page
    // opens just right of it when the window widens.
    form->Panel1->setGeometry(0, 200, form->Panel1->width(), form->height() - 200);
    form->Panel1->setVisible(false);
    form->Panel2->setGeometry(form->Panel1->x(), form->Panel1->y(), form->Panel2->width(), form->Panel1->height());
    form->Panel2->setVisible(false);
    // Panel3 starts at Panel1's right edge, which lies outside the 600 wide window until it is
    // widened.
    form->Panel3->setGeometry(form->Panel1->x() + form->Panel1->width(), form->Panel1->y(), form->Panel3->width(),
                              form->Panel1->height());
    form->Panel3->setVisible(false);

    // This is a subset of FilledButtons. The service pairs, such as Rectangle16 with Button11, are
    // not moved here and keep their positions.
    const std::pair<TRectangle *, TButton *> backgrounds[] = {
        {form->Rectangle2, form->Button1},
        {form->Rectangle3, form->Button2},
        {form->Rectangle4, form->Button3},
        {form->Rectangle5, form->Button4},
        {form->Rectangle6, form->Button5},
        {form->Rectangle7, form->Button6},
        {form->Rectangle8, form->Button8},
        {form->Rectangle9, form->Button7},
        {form->Rectangle10, form->Button14},
        {form->RectangleSaveSet, form->ButtonSaveSet},
        {form->RectangleLoadSet, form->ButtonLoadSet},
        {form->RectangleApplySet, form->ButtonApplySet},
        {form->RectangleCheckSet, form->ButtonCheckSet},
    };
    for (const auto &[rectangle, button] : backgrounds)
        PlaceUnder(rectangle, button);
}

// The tool look leaves the window unfilled. The kit look fills it with WindowFillColour. Button3
// and Button4 keep black text on white rectangles 4 and 5 in both looks.
void PaintMainLook(TForm1 *form, const QColor &textColour, const QColor &buttonFill)
{
    if (ToolVariant) {
        form->setAutoFillBackground(false);
    } else {
        QPalette palette = form->palette();
        palette.setColor(QPalette::Window, QColor(WindowFillColour));
        form->setPalette(palette);
        form->setAutoFillBackground(true);
    }
    for (QWidget *label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5, form->Label6,
                           form->Label7, form->Label8, form->Label9, form->Label10, form->Label16, form->Label17,
                           form->Label19, form->Label20})
        SetTextColour(label, textColour);
    for (TButton *button :
         {form->Button1, form->Button2, form->Button5, form->Button6, form->Button7, form->Button8, form->Button11,
          form->Button14, form->ButtonSaveSet, form->ButtonLoadSet, form->ButtonApplySet, form->ButtonCheckSet})
        SetButtonTextColour(button, textColour);
    for (TButton *button : {form->Button3, form->Button4})
        SetButtonTextColour(button, Black);

    for (TRectangle *rectangle :
         {form->Rectangle2, form->Rectangle3, form->Rectangle6, form->Rectangle7, form->Rectangle8, form->Rectangle9,
          form->Rectangle10, form->Rectangle16, form->RectangleSaveSet, form->RectangleLoadSet, form->RectangleApplySet,
          form->RectangleCheckSet})
        rectangle->SetFillColour(buttonFill);
    for (TRectangle *rectangle : {form->Rectangle4, form->Rectangle5})
        rectangle->SetFillColour(White);

    // Each page background is sized to its page, using the heights PlaceFlagsAndPages has just
    // set, and placed at 0,0 within its parent. It is lowered behind the page's controls and shown
    // only in the kit look.
    for (auto [rectangle, page] : {std::pair<TRectangle *, TPanel *>{form->Rectangle21, form->Panel1},
                                   std::pair<TRectangle *, TPanel *>{form->Rectangle22, form->Panel2}}) {
        rectangle->setGeometry(0, 0, page->width(), page->height());
        rectangle->SetFillColour(QColor(PageFillColour));
        rectangle->lower();
        rectangle->setVisible(!ToolVariant);
    }
}

// The service controls follow the same look. The configuration page has no
// background rectangle of its own, so it takes the page tone itself.
void PaintServiceLook(TForm1 *form, const QColor &textColour, const QColor &buttonFill)
{
    // Panel3 is only filled in the kit look; in the tool look it takes no fill of its own.
    form->Panel3->setAutoFillBackground(!ToolVariant);
    if (!ToolVariant) {
        QPalette palette = form->Panel3->palette();
        palette.setColor(QPalette::Window, QColor(PageFillColour));
        form->Panel3->setPalette(palette);
    }
    for (QWidget *control : std::initializer_list<QWidget *>{form->Label11, form->Label15, form->Label23,
                                                             form->Label24, form->Label25, form->Label26,
                                                             form->Label27, form->Label28, form->Label29})
        SetTextColour(control, textColour);
    // The check box's caption takes the look's colour; its tick keeps the
    // dark ink on the light box, so it shows in either look.
    QPalette checkBoxPalette = form->CheckBox1->palette();
    // Text and Base are fixed to black on white, so the tick shows in either look; only the
    // caption follows the look's colour.
    checkBoxPalette.setColor(QPalette::WindowText, textColour);
    checkBoxPalette.setColor(QPalette::Text, Black);
    checkBoxPalette.setColor(QPalette::Base, White);
    form->CheckBox1->setPalette(checkBoxPalette);
    for (TButton *button : {form->Button10, form->Button12, form->Button13, form->Button15, form->Button16})
        SetButtonTextColour(button, textColour);
    for (TRectangle *rectangle : {form->Rectangle13, form->Rectangle14, form->Rectangle15, form->Rectangle17,
                                  form->Rectangle19})
        rectangle->SetFillColour(buttonFill);

    // The two prompts stand out as light cards in either look.
    for (TRectangle *card : {form->Rectangle18, form->Rectangle20}) {
        card->SetFillColour(QColor(0xFFF4F4F4));
        card->SetCornerRadius(8);
    }
    for (TPanel *prompt : {form->Panel4, form->Panel7}) {
        // Setting a new effect makes the panel delete the one it had, so laying out again replaces
        // the shadow instead of adding one.
        auto *shadow = new QGraphicsDropShadowEffect(prompt);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 140));
        prompt->setGraphicsEffect(shadow);
    }
    SetTextColour(form->Label30, Black);
    SetTextColour(form->Label31, Black);
    SetButtonTextColour(form->Button17, Black);

    // The service entry lies over the page area and stays above the pages.
    form->Rectangle16->raise();
    form->Button11->raise();
}

// Every TButton in the form is reshaped, listed or not. In the tool look all buttons get the frame
// and the blue focus ring; in the kit look only Button3, Button4 and Button17, which sit on white.
// Every rectangle gets rounded corners except the banner, the two page backgrounds and the two
// cards, so the cards keep the radius of 8 they got in PaintServiceLook.
void ShapeButtons(TForm1 *form)
{
    for (TButton *button : form->findChildren<TButton *>()) {
        const bool onWhite = button == form->Button3 || button == form->Button4 || button == form->Button17;
        MakeButtonTransparent(button, ToolVariant || onWhite, ToolVariant || onWhite);
    }
    const std::initializer_list<const TRectangle *> squareCorners = {form->Rectangle1, form->Rectangle21,
                                                                      form->Rectangle22, form->Rectangle18,
                                                                      form->Rectangle20};
    for (TRectangle *rectangle : form->findChildren<TRectangle *>())
        if (std::find(squareCorners.begin(), squareCorners.end(), rectangle) == squareCorners.end())
            rectangle->SetCornerRadius(6);
}
// Bottom left over every page; left of the service entry where that is shown.
void PlaceStatusLine(TForm1 *form, const QColor &textColour)
{
    // In service mode the line ends 10 pixels left of Button11, so it must run after Button11 has
    // its position. Otherwise it ends 20 pixels from the right edge. In a 600 wide window without
    // service mode it is 560 wide. It sits at y 556, 40 high, so it ends at 596.
    const int right = ServiceMode ? form->Button11->x() - 10 : form->width() - 20;
    form->StatusLine->setGeometry(20, 556, right - 20, 40);
    SetTextColour(form->StatusLine, textColour);
    form->StatusLine->raise();
    SetTextColour(form->BannerTitle, textColour);
}
// Runs after both paint steps, so each follower takes the look's fill as its enabled colour.
void FollowButtonStates(TForm1 *form)
{
    for (const auto &[rectangle, button] : FilledButtons(form))
        FollowEnabledState(rectangle, button);
}
} // namespace

// Push buttons report the Active ButtonText colour. Anything else, a check box included, reports
// the Active WindowText colour, which is the role SetTextColour and the check box caption set.
QColor TextColourOf(const QWidget *control)
{
    if (qobject_cast<const QPushButton *>(control) != nullptr)
        return control->palette().color(QPalette::Active, QPalette::ButtonText);
    return control->palette().color(QPalette::Active, QPalette::WindowText);
}

// The order matters. The size comes first, because centring and page placement read it. Painting
// comes before the followers, which read the fills. Shaping comes before the status line, which
// reads Button11's place. Form1 must already exist.
void LayoutWindow()
{
    TForm1 *form = Form1;
    form->SetClientSize(600, 600);
    CentreOnScreen(form);
    PlaceFlagsAndPages(form);

    // Kit look: white text on ButtonFillColour. Tool look: black text on white.
    const QColor textColour = ToolVariant ? Black : White;
    const QColor buttonFill = ToolVariant ? White : QColor(ButtonFillColour);
    PaintMainLook(form, textColour, buttonFill);
    PaintServiceLook(form, textColour, buttonFill);
    FollowButtonStates(form);
    ShapeButtons(form);
    PlaceStatusLine(form, textColour);
}
