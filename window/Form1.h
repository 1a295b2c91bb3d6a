#pragma once
// The tool's one window. It owns every control, named as the form description
// names them, and declares every event handler; the handlers are defined in the
// folder of their subsystem (kit/, params/, diag/, tuning/, app/).
#include "window/forms/Controls.h"
#include "window/forms/TLang.h"

#include <QWidget>

class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Window client area (the forms library's ClientWidth/ClientHeight).
    void SetClientSize(int width, int height);

    // --- event handlers -------------------------------------------------
    // app/
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    void Image1Click(QObject *Sender);
    void Image15Click(QObject *Sender);
    void Button6Click(QObject *Sender);
    void Button11Click(QObject *Sender);
    void Button15Click(QObject *Sender);
    // kit/
    void Button1Click(QObject *Sender);
    void ComboBox1Change(QObject *Sender);
    // params/
    void Button2Click(QObject *Sender);
    void Image9Click(QObject *Sender);
    void Image28Click(QObject *Sender);
    void Timer1Timer(QObject *Sender);
    void Edit2KeyDown(QObject *Sender, std::uint16_t &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    void Edit2Exit(QObject *Sender);
    void ComboBox3Change(QObject *Sender);
    void ComboBox4Change(QObject *Sender);
    void Button3Click(QObject *Sender);
    void ComboBox5Change(QObject *Sender);
    void ComboBox6Change(QObject *Sender);
    // diag/
    void Button4Click(QObject *Sender);
    void Button5Click(QObject *Sender);
    // tuning/
    void Button12Click(QObject *Sender);
    void Timer3Timer(QObject *Sender);
    void Button16Click(QObject *Sender);
    void Button13Click(QObject *Sender);
    void Timer2Timer(QObject *Sender);
    void Button17Click(QObject *Sender);
    void Edit5KeyDown(QObject *Sender, std::uint16_t &Key, QChar &KeyChar, Qt::KeyboardModifiers Shift);
    void Button10Click(QObject *Sender);
    // sets/
    void SaveSetClick(QObject *Sender);
    void LoadSetClick(QObject *Sender);
    void ApplySetClick(QObject *Sender);
    void CheckSetClick(QObject *Sender);

    // --- on the window --------------------------------------------------
    TRectangle *Rectangle1 = nullptr;  // banner
    TLabel *BannerTitle;      // the title on the banner
    TImage *Image1;           // English flag
    TImage *Image15;          // Italian flag
    TLabel *Label1;           // "Interface type:"
    TComboBox *ComboBox2;     // kit type
    TRectangle *Rectangle2;
    TButton *Button1;         // kit "Connect"
    TImage *Image7;           // kit mark
    TLabel *Label3;           // "Encoder:"
    TComboBox *ComboBox1;     // encoder family
    TRectangle *Rectangle3;
    TButton *Button2;         // encoder "Connect"
    TImage *Image8;           // encoder mark
    TLabel *Label2;           // "Current position:"
    TEdit *Edit1;             // position
    TImage *Image9;           // play
    TImage *Image28;          // stop
    TLabel *Label28;          // "pos_modificata"
    TLabel *Label29;          // "pos_grezza"
    TRectangle *Rectangle16;
    TButton *Button11;        // "Configurazione e taratura"
    TTimer *Timer1;           // position display, 200 ms
    TTimer *Timer2;           // calibration, 100 ms
    TTimer *Timer3;           // register configuration, 10 ms
    TLang *Lang1;
    TLabel *StatusLine;       // the kit's and the encoder's state in words

    // --- main page ------------------------------------------------------
    TPanel *Panel1;
    TRectangle *Rectangle21;  // page background
    TLabel *Label19;          // "Programmable parameters:"
    TLabel *Label4;           // "Resolution:"
    TEdit *Edit2;
    TImage *Image10;
    TLabel *Label5;           // "Count direction:"
    TComboBox *ComboBox3;
    TImage *Image11;
    TLabel *Label6;           // "Index length:"
    TComboBox *ComboBox4;
    TImage *Image12;
    TLabel *Label7;           // "Index position:"
    TRectangle *Rectangle4;
    TButton *Button3;         // "set"
    TImage *Image13;
    TLabel *Label16;          // "Output circuit:"
    TComboBox *ComboBox5;
    TImage *Image17;
    TLabel *Label17;          // "Max rpm:"
    TComboBox *ComboBox6;
    TImage *Image18;
    TLabel *Label20;          // "best performance"
    TLabel *Label8;           // "Encoder status:"
    TRectangle *Rectangle5;
    TButton *Button4;         // "Read"
    TImage *Image14;          // status mark
    TLabel *Label9;           // "No_error"
    TRectangle *Rectangle6;
    TButton *Button5;         // "Clear error"
    TRectangle *Rectangle7;
    TButton *Button6;         // "Advance diagnostic status"
    TRectangle *RectangleSaveSet;
    TButton *ButtonSaveSet;   // "Save set..."
    TRectangle *RectangleLoadSet;
    TButton *ButtonLoadSet;   // "Load set..."
    TRectangle *RectangleApplySet;
    TButton *ButtonApplySet;  // "Apply set", enabled once a set is loaded
    TRectangle *RectangleCheckSet;
    TButton *ButtonCheckSet; // "Check against set": reads only, enabled once a set is loaded

    // --- diagnostics page -----------------------------------------------
    TPanel *Panel2;
    TRectangle *Rectangle22;  // page background
    TLabel *Label10;          // "Encoder status:"
    TMemo *Memo1;
    TRectangle *Rectangle8;
    TButton *Button8;         // "Read"
    TRectangle *Rectangle10;
    TButton *Button14;        // "Clear error"
    TRectangle *Rectangle9;
    TButton *Button7;         // "Back to main page"

    // --- configuration and calibration page -----------------------------
    TPanel *Panel3;
    TRectangle *Rectangle13;
    TButton *Button12;        // "Configura i registri ic-TW8"
    TCheckBox *CheckBox1;     // "Avvia taratura dopo la configurazione"
    TProgressBar *ProgressBar1;
    TRectangle *Rectangle15;
    TButton *Button13;        // "start taratura"
    TLabel *Label11;          // "DGAIN"
    TLabel *Label15;          // "DOFFS"
    TLabel *Label23;          // "DOFFC"
    TLabel *Label24;          // "DPH"
    TLabel *Label25;          // "AGAIN"
    TLabel *Label26;          // "AOFFS"
    TLabel *Label27;          // "AOFFC"
    TImage *Image16;
    TImage *Image19;
    TImage *Image20;
    TImage *Image21;
    TImage *Image22;
    TImage *Image23;
    TImage *Image24;
    TImage *Image26;          // large tick
    TRectangle *Rectangle14;
    TButton *Button10;        // "Leggi attuale config"
    TMemo *Memo3;             // message log
    TRectangle *Rectangle17;
    TButton *Button15;        // "Back to main page"
    TPanel *Panel4;           // power-cycle prompt
    TRectangle *Rectangle18;
    TLabel *Label30;          // "SPEGNERE E ACCENDERE L'ENCODER"
    TRectangle *Rectangle19;
    TButton *Button16;        // "FATTO"
    TPanel *Panel7;           // serial number
    TRectangle *Rectangle20;
    TLabel *Label31;          // "Serial_number"
    TEdit *Edit5;
    TButton *Button17;        // "OK"

    // --- picture holder (hidden) ----------------------------------------
    TPanel *CalloutPanel1;
    TImage *Image2;           // tick
    TImage *Image3;           // cross
    TImage *Image4;           // warning sign
    TImage *Image5;           // play
    TImage *Image27;          // stop
    TImage *Image25;          // arrow
    TRectangle *Rectangle11;  // banner of the kit variant
    TRectangle *Rectangle12;  // banner of the programming-tool variant
    TLabel *Label18;          // "Form1_str"
    TLabel *Label12;          // "1_No_error"
    TLabel *Label13;          // "3_Warn_code"
    TLabel *Label14;          // "2_Warning"
    TLabel *Label21;          // "best performance RM40"
    TLabel *Label22;          // "best performance RN40"
    TLabel *Label34;          // "Resolution:"
    TLabel *Label36;          // "Index length:"
    TLabel *Label38;          // "Max rpm:"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildMainBand();
    void BuildMainPage();
    void BuildDiagnosticsPage();
    void BuildConfigurationPage();
    void BuildPictureHolder();
    void BindEvents();
    bool destroyed_ = false;
};

// The one window, reachable from every handler and bus routine.
extern TForm1 *Form1;

// Creates Form1 and raises its creation event, as the entry does.
TForm1 *CreateForm1();
// Raises the destruction event and deletes Form1.
void DestroyForm1();
