/*
 * Builds the tool's main window in code: a fixed 600 by 600 widget with an always-present banner
 * and connection rows, then three 600 by 400 pages at Y 200, of which only the main page starts
 * shown. Beside them a hidden picture holder sits at Y 600, below the visible area, and keeps
 * icons and label texts. The constructor's order matters: controls first, then timers and the
 * language object, then BindEvents, then the installers that add to the form, and Lang1->Loaded
 * last. CreateForm1 and DestroyForm1 own the single instance through the Form1 global and run
 * FormCreate and FormDestroy through RunEventHandler.
 */
#include "window/Form1.h"

#include "app/ErrorDialog.h"
#include "window/Icons.h"
#include "app/FloorActions.h"
#include "app/KitChooser.h"
#include "app/AboutBox.h"
#include "app/KitCheckViewer.h"
#include "app/LogViewer.h"
#include "window/MessageLog.h"
#include "tuning/Tuning.h"

#include <QCloseEvent>
#include <QIcon>

// The one window; null before CreateForm1 assigns it and after DestroyForm1, and the error
// presenter checks it at call time.
TForm1 *Form1 = nullptr;

namespace {
// Geometry is relative to the parent; returning the control with its own type lets creation,
// placement and assignment to a member be one expression.
template <typename Control>
Control *Place(Control *control, int x, int y, int width, int height, bool visible = true)
{
    control->setGeometry(x, y, width, height);
    // Explicitly shown or hidden, so a control's own Visible flag is what IsShown() reads.
    control->setVisible(visible);
    return control;
}

// A status mark beside a control: a square picture, 24 by 24 unless sized otherwise, that always
// starts hidden.
TImage *Mark(const QString &name, QWidget *parent, int x, int y, int size = 24)
{
    return Place(new TImage(name, parent), x, y, size, size, false);
}

// A row's caption: wide enough for the longest translation of the captions.
TLabel *Caption(const QString &name, const QString &text, QWidget *parent, int y)
{
    // Every caption starts at X 20 and ends at 175, leaving 5 pixels before the row's control at X
    // 180.
    return Place(new TLabel(name, text, parent), 20, y, 155, 18);
}

// Bold and one point larger than the font the control inherits.
void Heading(QWidget *control)
{
    QFont font = control->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() + 1);
    control->setFont(font);
}

// One point smaller than the inherited font.
void Small(QWidget *control)
{
    QFont font = control->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    control->setFont(font);
}
} // namespace

// No parent, so the form is a top-level window.
TForm1::TForm1() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(QIcon(QPixmap::fromImage(AppIconImage(256))));
    // Runs before the banner exists, so only the fixed size takes effect here; BuildMainBand then
    // makes the banner at the same width of 600.
    SetClientSize(600, 600);
    BuildPictureHolder();
    BuildMainBand();
    BuildMainPage();
    BuildDiagnosticsPage();
    BuildConfigurationPage();
    // The three timers, with intervals 200, 100 and 10, are all created before BindEvents runs.
    Timer1 = new TTimer(QStringLiteral("Timer1"), 200, this);
    Timer2 = new TTimer(QStringLiteral("Timer2"), 100, this);
    Timer3 = new TTimer(QStringLiteral("Timer3"), 10, this);
    Lang1 = new TLang(QStringLiteral("Lang1"), this);
    BindEvents();
    // Memo3 exists only once BuildConfigurationPage has run, so this hook has to follow it.
    Memo3->OnAppend = EchoLogLine;
    InstallLogViewer(this);
    InstallKitCheckViewer(this);
    InstallFloorActions(this);
    InstallKitChooser(this);
    InstallAboutAction(this);
    // Form1 is still null during the constructor, since CreateForm1 assigns it only after
    // construction; the presenter reads the global when an error comes, so errors are shown only
    // once the assignment is done.
    InstallErrorDialog(this);
    // Last, once every control and every installed action exists.
    Lang1->Loaded();
}

TForm1::~TForm1()
{
    // The flag makes FormDestroy run at most once, through the same handler path FormCreate uses.
    if (!destroyed_) {
        destroyed_ = true;
        RunEventHandler([this] { FormDestroy(this); }, EventSource::Window);
    }
}

void TForm1::SetClientSize(int width, int height)
{
    // Fixed, so the user cannot resize the window, and the pages' absolute positions stay valid.
    setFixedSize(width, height);
    // The banner is aligned to the top: it spans the window's width.
    if (Rectangle1 != nullptr)
        Rectangle1->resize(width, Rectangle1->height());
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // While a record is pending and the user does not agree to close, the close event is ignored
    // and the window stays open.
    if (!MayCloseWithPendingRecord(this)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::BuildPictureHolder()
{
    // At Y 600 in a window 600 high, and hidden: it holds pictures and texts without ever showing
    // them.
    CalloutPanel1 = Place(new TPanel(QStringLiteral("CalloutPanel1"), this), 0, 600, 600, 120, false);
    // Each icon is drawn at 64 pixels and placed at 32 by 32 on one row; X steps by 36, from 4 up
    // to 184 for the sixth.
    auto icon = [this](const QString &name, const QPixmap &picture, int x) {
        TImage *image = Place(new TImage(name, CalloutPanel1), x, 4, 32, 32);
        image->SetPicture(picture);
        return image;
    };
    Image2 = icon(QStringLiteral("Image2"), TickIcon(64), 4);
    Image3 = icon(QStringLiteral("Image3"), CrossIcon(64), 40);
    Image4 = icon(QStringLiteral("Image4"), WarningIcon(64), 76);
    Image5 = icon(QStringLiteral("Image5"), PlayIcon(64), 112);
    Image27 = icon(QStringLiteral("Image27"), StopIcon(64), 148);
    Image25 = icon(QStringLiteral("Image25"), ArrowIcon(64), 184);
    // Two 60 by 7 strips whose fill comes from the kit and tool banner painters.
    Rectangle11 = Place(new TRectangle(QStringLiteral("Rectangle11"), CalloutPanel1), 220, 4, 60, 7);
    Rectangle11->SetFillPainter(PaintKitBanner);
    Rectangle12 = Place(new TRectangle(QStringLiteral("Rectangle12"), CalloutPanel1), 290, 4, 60, 7);
    Rectangle12->SetFillPainter(PaintToolBanner);
    auto store = [this](const QString &name, const QString &text, int y) {
        return Place(new TLabel(name, text, CalloutPanel1), 4, y, 590, 16);
    };
    Label18 = store(QStringLiteral("Label18"), QStringLiteral("Form1_str"), 40);
    Label12 = store(QStringLiteral("Label12"), QStringLiteral("1_No_error"), 56);
    Label13 = store(QStringLiteral("Label13"), QStringLiteral("3_Warn_code"), 72);
    Label14 = store(QStringLiteral("Label14"), QStringLiteral("2_Warning"), 88);
    Label21 = store(QStringLiteral("Label21"), QStringLiteral("best performance RM40"), 104);
    // Labels21, 22, 34, 36 and 38 share Y 104 and overlap, which does no harm in a panel that is
    // never shown.
    Label22 = store(QStringLiteral("Label22"), QStringLiteral("best performance RN40"), 104);
    Label34 = store(QStringLiteral("Label34"), QStringLiteral("Resolution:"), 104);
    Label36 = store(QStringLiteral("Label36"), QStringLiteral("Index length:"), 104);
    Label38 = store(QStringLiteral("Label38"), QStringLiteral("Max rpm:"), 104);
}

// A button's rounded background sits one lower than the button and ends with
// it, so a framed button's edge closes it at the bottom.

void TForm1::BuildMainBand()
{
    // The banner runs across the top, 70 high; the rows below start at Y 82.
    Rectangle1 = Place(new TRectangle(QStringLiteral("Rectangle1"), this), 0, 0, 600, 70);
    // The banner's title follows the language through the title's row.
    BannerTitle = Place(new TLabel(QStringLiteral("BannerTitle"), QStringLiteral("Form1_str"), Rectangle1), 76, 0, 420, 70);
    BannerTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont titleFont = BannerTitle->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    BannerTitle->setFont(titleFont);
    // The flags are children of the window, not of the banner; created after it, they are drawn
    // above it, at the banner's right (Italian at X 510, English at 555), each drawn at 160 by 80
    // into a 40 by 20 place.
    Image1 = Place(new TImage(QStringLiteral("Image1"), this), 555, 35, 40, 20);
    Image1->SetPicture(EnglishFlag(160, 80));
    Image15 = Place(new TImage(QStringLiteral("Image15"), this), 510, 35, 40, 20);
    Image15->SetPicture(ItalianFlag(160, 80));

    Label1 = Caption(QStringLiteral("Label1"), QStringLiteral("Interface type:"), this, 86);
    ComboBox2 = Place(new TComboBox(QStringLiteral("ComboBox2"), {QStringLiteral("KIT")}, this), 180, 82, 220, 26);
    Rectangle2 = Place(new TRectangle(QStringLiteral("Rectangle2"), this), 420, 83, 110, 25);
    Button1 = Place(new TButton(QStringLiteral("Button1"), QStringLiteral("Connect"), this), 420, 82, 110, 26);
    Image7 = Mark(QStringLiteral("Image7"), this, 542, 83);

    Label3 = Caption(QStringLiteral("Label3"), QStringLiteral("Encoder:"), this, 122);
    ComboBox1 = Place(new TComboBox(QStringLiteral("ComboBox1"), {QStringLiteral("Encoder")}, this), 180, 118, 220, 26);
    Rectangle3 = Place(new TRectangle(QStringLiteral("Rectangle3"), this), 420, 119, 110, 25);
    Button2 = Place(new TButton(QStringLiteral("Button2"), QStringLiteral("Connect"), this), 420, 118, 110, 26);
    // The encoder row's Connect starts disabled, while the interface row's is enabled.
    Button2->setEnabled(false);
    Image8 = Mark(QStringLiteral("Image8"), this, 542, 119);

    Label2 = Caption(QStringLiteral("Label2"), QStringLiteral("Current position:"), this, 160);
    Edit1 = Place(new TEdit(QStringLiteral("Edit1"), QStringLiteral("0"), this), 180, 156, 150, 26);
    Edit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Image9 = Place(new TImage(QStringLiteral("Image9"), this), 340, 155, 28, 28);
    Image9->SetPicture(PlayIcon(64));
    Image28 = Place(new TImage(QStringLiteral("Image28"), this), 372, 155, 28, 28);
    Image28->SetPicture(StopIcon(64));
    // Two lines to the right of the position field, at Y 150 and 168, filling the 36 pixels beside
    // the 28-high play and stop pictures.
    Label28 = Place(new TLabel(QStringLiteral("Label28"), QStringLiteral("pos_modificata"), this), 420, 150, 170, 18);
    Label29 = Place(new TLabel(QStringLiteral("Label29"), QStringLiteral("pos_grezza"), this), 420, 168, 170, 18);

    // Bottom left, under what every page shows; up to three short lines.
    StatusLine = Place(new TLabel(QStringLiteral("StatusLine"), QString(), this), 20, 556, 560, 40);
    StatusLine->setWordWrap(true);
    StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Small(StatusLine);

    Rectangle16 = Place(new TRectangle(QStringLiteral("Rectangle16"), this), 400, 561, 190, 27);
    // Placed over the right part of the status line's area, X 400 to 590 and Y 560 to 588.
    Button11 = Place(new TButton(QStringLiteral("Button11"), QStringLiteral("Configurazione e taratura"), this), 400, 560, 190, 28);
}

void TForm1::BuildMainPage()
{
    // Rows 40 apart: caption at X 20, control at X 180, mark right of the
    // control; a control sits 4 above its caption so both share a centre line.
    Panel1 = Place(new TPanel(QStringLiteral("Panel1"), this), 0, 200, 600, 400);
    Rectangle21 = Place(new TRectangle(QStringLiteral("Rectangle21"), Panel1), 0, 0, 600, 400);
    Label19 = Place(new TLabel(QStringLiteral("Label19"), QStringLiteral("Programmable parameters:"), Panel1), 20, 12, 400, 20);
    Heading(Label19);

    Label4 = Caption(QStringLiteral("Label4"), QStringLiteral("Resolution:"), Panel1, 50);
    Edit2 = Place(new TEdit(QStringLiteral("Edit2"), QStringLiteral("0"), Panel1), 180, 46, 150, 26);
    Image10 = Mark(QStringLiteral("Image10"), Panel1, 340, 47);

    Label5 = Caption(QStringLiteral("Label5"), QStringLiteral("Count direction:"), Panel1, 90);
    ComboBox3 = Place(new TComboBox(QStringLiteral("ComboBox3"),
                                    {QStringLiteral("Standard"), QStringLiteral("Inverted")}, Panel1),
                      180, 86, 220, 26);
    Image11 = Mark(QStringLiteral("Image11"), Panel1, 410, 87);

    Label6 = Caption(QStringLiteral("Label6"), QStringLiteral("Index length:"), Panel1, 130);
    ComboBox4 = Place(new TComboBox(QStringLiteral("ComboBox4"),
                                    {QStringLiteral("90°el"), QStringLiteral("180°el")}, Panel1),
                      180, 126, 220, 26);
    Image12 = Mark(QStringLiteral("Image12"), Panel1, 410, 127);

    Label7 = Caption(QStringLiteral("Label7"), QStringLiteral("Index position:"), Panel1, 170);
    Rectangle4 = Place(new TRectangle(QStringLiteral("Rectangle4"), Panel1), 180, 167, 100, 25);
    Button3 = Place(new TButton(QStringLiteral("Button3"), QStringLiteral("set"), Panel1), 180, 166, 100, 26);
    Image13 = Mark(QStringLiteral("Image13"), Panel1, 290, 167);

    Label16 = Caption(QStringLiteral("Label16"), QStringLiteral("Output circuit:"), Panel1, 210);
    ComboBox5 = Place(new TComboBox(QStringLiteral("ComboBox5"),
                                    {QStringLiteral("5V (Line driver)"), QStringLiteral("5-30V (PP/LD)")}, Panel1),
                      180, 206, 220, 26);
    Image17 = Mark(QStringLiteral("Image17"), Panel1, 410, 207);

    // A narrower list leaves room for the two-line explanation beside it,
    // which has to end before the status row 40 below.
    Label17 = Caption(QStringLiteral("Label17"), QStringLiteral("Max rpm:"), Panel1, 210);
    // Sits in exactly the place of the output-circuit row at Y 206, 170 wide instead of 220, with
    // its mark at X 356 instead of 410; its list starts empty.
    ComboBox6 = Place(new TComboBox(QStringLiteral("ComboBox6"), {}, Panel1), 180, 206, 170, 26);
    Image18 = Mark(QStringLiteral("Image18"), Panel1, 356, 207);
    // From X 386 to 590 and Y 206 to 240, which ends above the status row at 246.
    Label20 = Place(new TLabel(QStringLiteral("Label20"), QStringLiteral("best performance"), Panel1), 386, 206, 204, 34);
    Label20->setWordWrap(true);
    Label20->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Small(Label20);

    Label8 = Caption(QStringLiteral("Label8"), QStringLiteral("Encoder status:"), Panel1, 250);
    Rectangle5 = Place(new TRectangle(QStringLiteral("Rectangle5"), Panel1), 180, 246, 100, 25);
    Button4 = Place(new TButton(QStringLiteral("Button4"), QStringLiteral("Read"), Panel1), 180, 245, 100, 26);
    // The status picture and its text start hidden, to the right of Read.
    Image14 = Place(new TImage(QStringLiteral("Image14"), Panel1), 290, 246, 26, 26, false);
    Label9 = Place(new TLabel(QStringLiteral("Label9"), QStringLiteral("No_error"), Panel1), 322, 250, 128, 18, false);
    Rectangle6 = Place(new TRectangle(QStringLiteral("Rectangle6"), Panel1), 460, 246, 120, 25);
    Button5 = Place(new TButton(QStringLiteral("Button5"), QStringLiteral("Clear error"), Panel1), 460, 245, 120, 26);

    Rectangle7 = Place(new TRectangle(QStringLiteral("Rectangle7"), Panel1), 180, 286, 220, 25);
    Button6 = Place(new TButton(QStringLiteral("Button6"), QStringLiteral("Advance diagnostic status"), Panel1),
                    180, 285, 220, 26);

    // Parameter sets in the right-hand column beside the first rows, above
    // "Clear error": the bottom of the page belongs to the status line.
    RectangleSaveSet = Place(new TRectangle(QStringLiteral("RectangleSaveSet"), Panel1), 460, 47, 130, 25);
    ButtonSaveSet =
        Place(new TButton(QStringLiteral("ButtonSaveSet"), QStringLiteral("Save set..."), Panel1), 460, 46, 130, 26);
    RectangleLoadSet = Place(new TRectangle(QStringLiteral("RectangleLoadSet"), Panel1), 460, 87, 130, 25);
    ButtonLoadSet =
        Place(new TButton(QStringLiteral("ButtonLoadSet"), QStringLiteral("Load set..."), Panel1), 460, 86, 130, 26);
    RectangleApplySet = Place(new TRectangle(QStringLiteral("RectangleApplySet"), Panel1), 460, 127, 130, 25);
    ButtonApplySet =
        Place(new TButton(QStringLiteral("ButtonApplySet"), QStringLiteral("Apply set"), Panel1), 460, 126, 130, 26);
    ButtonApplySet->setEnabled(false);
    RectangleCheckSet = Place(new TRectangle(QStringLiteral("RectangleCheckSet"), Panel1), 460, 167, 130, 25);
    ButtonCheckSet = Place(new TButton(QStringLiteral("ButtonCheckSet"), QStringLiteral("Check against set"), Panel1),
                           460, 166, 130, 26);
    ButtonCheckSet->setEnabled(false);
}

void TForm1::BuildDiagnosticsPage()
{
    // Same place and size as the main page, and hidden at the start.
    Panel2 = Place(new TPanel(QStringLiteral("Panel2"), this), 0, 200, 600, 400, false);
    Rectangle22 = Place(new TRectangle(QStringLiteral("Rectangle22"), Panel2), 0, 0, 600, 400);
    Label10 = Place(new TLabel(QStringLiteral("Label10"), QStringLiteral("Encoder status:"), Panel2), 20, 12, 400, 20);
    Heading(Label10);
    // Large type: the technician reads the codes out to support.
    Memo1 = Place(new TMemo(QStringLiteral("Memo1"), Panel2), 20, 40, 560, 260);
    QFont memoFont = Memo1->font();
    memoFont.setPixelSize(16);
    Memo1->setFont(memoFont);
    Rectangle8 = Place(new TRectangle(QStringLiteral("Rectangle8"), Panel2), 20, 311, 120, 27);
    Button8 = Place(new TButton(QStringLiteral("Button8"), QStringLiteral("Read"), Panel2), 20, 310, 120, 28);
    Rectangle10 = Place(new TRectangle(QStringLiteral("Rectangle10"), Panel2), 160, 311, 120, 27);
    Button14 = Place(new TButton(QStringLiteral("Button14"), QStringLiteral("Clear error"), Panel2), 160, 310, 120, 28);
    Rectangle9 = Place(new TRectangle(QStringLiteral("Rectangle9"), Panel2), 300, 311, 280, 27);
    Button7 = Place(new TButton(QStringLiteral("Button7"), QStringLiteral("Back to main page"), Panel2), 300, 310, 280, 28);
}

void TForm1::BuildConfigurationPage()
{
    // At X 600 it lies past the window's right edge, and it also starts hidden.
    Panel3 = Place(new TPanel(QStringLiteral("Panel3"), this), 600, 200, 600, 400, false);
    Rectangle13 = Place(new TRectangle(QStringLiteral("Rectangle13"), Panel3), 20, 11, 260, 27);
    Button12 = Place(new TButton(QStringLiteral("Button12"), QStringLiteral("Configura i registri ic-TW8"), Panel3),
                     20, 10, 260, 28);
    CheckBox1 = Place(new TCheckBox(QStringLiteral("CheckBox1"), QStringLiteral("Avvia taratura dopo la configurazione"), Panel3),
                      20, 44, 300, 22);
    CheckBox1->setChecked(true);
    ProgressBar1 = Place(new TProgressBar(QStringLiteral("ProgressBar1"), Panel3), 20, 72, 260, 12);
    // The bar runs from 0 to 35.
    ProgressBar1->setRange(0, 35);
    ProgressBar1->setValue(0);
    Rectangle15 = Place(new TRectangle(QStringLiteral("Rectangle15"), Panel3), 20, 95, 260, 27);
    Button13 = Place(new TButton(QStringLiteral("Button13"), QStringLiteral("start taratura"), Panel3), 20, 94, 260, 28);

    // The three arrays and the name lists go in the same order: index i pairs register name, label
    // and mark.
    const QStringList names = {QStringLiteral("DGAIN"), QStringLiteral("DOFFS"), QStringLiteral("DOFFC"),
                               QStringLiteral("DPH"), QStringLiteral("AGAIN"), QStringLiteral("AOFFS"),
                               QStringLiteral("AOFFC")};
    TLabel **labels[] = {&Label11, &Label15, &Label23, &Label24, &Label25, &Label26, &Label27};
    TImage **marks[] = {&Image16, &Image19, &Image20, &Image21, &Image22, &Image23, &Image24};
    const char *labelNames[] = {"Label11", "Label15", "Label23", "Label24", "Label25", "Label26", "Label27"};
    const char *markNames[] = {"Image16", "Image19", "Image20", "Image21", "Image22", "Image23", "Image24"};
    for (int i = 0; i < 7; ++i) {
        // Rows 24 apart from Y 134, so the seventh (i = 6) is at 278; each 16-pixel mark sits 3
        // lower to centre it on its 22-high label.
        const int y = 134 + i * 24;
        *marks[i] = Place(new TImage(QString::fromLatin1(markNames[i]), Panel3), 20, y + 3, 16, 16);
        *labels[i] = Place(new TLabel(QString::fromLatin1(labelNames[i]), names[i], Panel3), 42, y, 200, 22);
    }
    // A 50 by 50 tick drawn at 100 pixels, hidden, over the right end of the register rows.
    Image26 = Place(new TImage(QStringLiteral("Image26"), Panel3), 220, 200, 50, 50, false);
    Image26->SetPicture(TickIcon(100));

    Rectangle14 = Place(new TRectangle(QStringLiteral("Rectangle14"), Panel3), 300, 11, 280, 27);
    Button10 = Place(new TButton(QStringLiteral("Button10"), QStringLiteral("Leggi attuale config"), Panel3), 300, 10, 280, 28);
    Memo3 = Place(new TMemo(QStringLiteral("Memo3"), Panel3), 300, 46, 280, 300);
    Rectangle17 = Place(new TRectangle(QStringLiteral("Rectangle17"), Panel3), 300, 355, 280, 27);
    Button15 = Place(new TButton(QStringLiteral("Button15"), QStringLiteral("Back to main page"), Panel3), 300, 354, 280, 28);

    // Created visible inside the hidden page, after the register rows, so it lies above them from
    // X 140 to 477 and Y 90 to 190 whenever the page is shown.
    Panel4 = Place(new TPanel(QStringLiteral("Panel4"), Panel3), 140, 90, 337, 100);
    Rectangle18 = Place(new TRectangle(QStringLiteral("Rectangle18"), Panel4), 0, 0, 337, 100);
    Label30 = Place(new TLabel(QStringLiteral("Label30"), QStringLiteral("SPEGNERE E ACCENDERE L'ENCODER"), Panel4),
                    10, 12, 317, 24);
    Label30->setAlignment(Qt::AlignCenter);
    Heading(Label30);
    Rectangle19 = Place(new TRectangle(QStringLiteral("Rectangle19"), Panel4), 118, 57, 100, 27);
    Button16 = Place(new TButton(QStringLiteral("Button16"), QStringLiteral("FATTO"), Panel4), 118, 56, 100, 28);

    // A second overlay for the serial number, from X 230 to 407, that starts hidden.
    Panel7 = Place(new TPanel(QStringLiteral("Panel7"), Panel3), 230, 90, 177, 105, false);
    Rectangle20 = Place(new TRectangle(QStringLiteral("Rectangle20"), Panel7), 0, 0, 177, 105);
    Label31 = Place(new TLabel(QStringLiteral("Label31"), QStringLiteral("Serial_number"), Panel7), 10, 8, 157, 20);
    Label31->setAlignment(Qt::AlignCenter);
    Edit5 = Place(new TEdit(QStringLiteral("Edit5"), QString(), Panel7), 10, 34, 157, 26);
    Edit5->setAlignment(Qt::AlignCenter);
    // This hint only asks input methods for digits; typed keys are not restricted by it.
    Edit5->setInputMethodHints(Qt::ImhDigitsOnly);
    Button17 = Place(new TButton(QStringLiteral("Button17"), QStringLiteral("OK"), Panel7), 48, 68, 80, 28);
}

TForm1 *CreateForm1()
{
    // The global is assigned before FormCreate runs, so the handler and anything it reaches see
    // the window through Form1.
    Form1 = new TForm1;
    RunEventHandler([] { Form1->FormCreate(Form1); }, EventSource::Window);
    return Form1;
}

void DestroyForm1()
{
    // Deleting runs the destructor, and so FormDestroy, while Form1 still points to the window; it
    // is nulled only afterwards.
    delete Form1;
    Form1 = nullptr;
}
