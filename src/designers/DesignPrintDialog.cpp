// The print dialog of the message-side design.
#include "designers/DesignPrintDialog.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/UpDownEdit.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "layoutobjects/PrinterInfo.h"
#include "layoutobjects/PrinterSetup.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Lets the user shift the print, set the copies and change the printer, and shows notices when the
// content leaves the printable area or text gets too small. The scroll bars run from 0 to 1000 and
// this middle stands for no shift; raw positions are stored and GetOffset subtracts the middle.
// The constructor builds the widgets, connects them, then loads the settings and sends the copies
// to the printer. The caller supplies the bounds and the crowding test afterwards, and a confirmed
// printer setup evaluates both again.
constexpr int OffsetMiddle = 500;

QString settingsPath()
{
    return DataRootFolder + MainSettingsFileName;
}

QScrollBar* offsetBar(QWidget* parent, const char* name, Qt::Orientation orientation)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(QLatin1String(name));
    // Around the middle of 500 this allows -500 to 500 steps of 0.1 mm, that is 50 mm either way.
    bar->setRange(0, 1000);
    // A page step moves the print by 1 mm.
    bar->setPageStep(10);
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}

QLabel* red(QLabel* label)
{
    label->setStyleSheet(QStringLiteral("color: red;"));
    return label;
}

} // namespace

// The widgets must all exist before the signals are connected and the settings loaded, because
// setting a scroll bar already runs the slot that writes to the labels and the range notice.
TDesignPrintDialog::TDesignPrintDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("DesignPrintDialog"));
    setWindowTitle(QStringLiteral("文面印刷"));
    SetHelpContext(this, DesignPrintHelp);
    auto* root = new QVBoxLayout(this);

    auto* offsetBox = new QGroupBox(QStringLiteral("印刷領域の微調整："), this);
    auto* offsetGrid = new QGridLayout(offsetBox);
    scbVert = offsetBar(offsetBox, "scbVert", Qt::Vertical);
    scbVert->setMinimumHeight(90);
    scbHorz = offsetBar(offsetBox, "scbHorz", Qt::Horizontal);
    scbHorz->setMinimumWidth(200);
    lblVert = Named<QLabel>(offsetBox, "lblVert");
    lblOffsetV = Named<QLabel>(offsetBox, "lblOffsetV");
    lblHorz = Named<QLabel>(offsetBox, "lblHorz");
    lblOffsetH = Named<QLabel>(offsetBox, "lblOffsetH");
    offsetGrid->addWidget(new QLabel(QStringLiteral("縦："), offsetBox), 0, 0);
    // The vertical bar spans rows 0 and 1, which is why the horizontal one starts in row 2.
    offsetGrid->addWidget(scbVert, 0, 1, 2, 1);
    offsetGrid->addWidget(lblVert, 0, 2);
    offsetGrid->addWidget(lblOffsetV, 0, 3);
    offsetGrid->addWidget(new QLabel(QStringLiteral("横："), offsetBox), 2, 0);
    offsetGrid->addWidget(scbHorz, 2, 1);
    offsetGrid->addWidget(lblHorz, 2, 2);
    offsetGrid->addWidget(lblOffsetH, 2, 3);
    offsetGrid->setColumnStretch(4, 1);
    root->addWidget(offsetBox);

    auto* copyBox = new QGroupBox(QStringLiteral("部数："), this);
    auto* copyRow = new QHBoxLayout(copyBox);
    edCopy = Named<TUpDownEdit>(copyBox, "edCopy");
    edCopy->SetRange(1, 1000);
    edCopy->SetValue(1);
    // Four digits are enough for the upper limit of 1000.
    edCopy->SetMaxLength(4);
    edCopy->setMinimumWidth(ScaleByDpi(64, 1));
    SetImeMode(edCopy, imClose);
    lblCopy = Named<QLabel>(copyBox, "lblCopy");
    copyRow->addWidget(edCopy);
    copyRow->addWidget(new QLabel(QStringLiteral("部"), copyBox));
    copyRow->addSpacing(24);
    copyRow->addWidget(new QLabel(QStringLiteral("用紙枚数："), copyBox));
    copyRow->addWidget(lblCopy);
    copyRow->addStretch();
    root->addWidget(copyBox);

    lblRangeInfo = red(Named<QLabel>(this, "lblRangeInfo", PrintAreaNotice));
    root->addWidget(lblRangeInfo);
    lblSmallText = red(Named<QLabel>(this, "lblSmallText", SmallTextNotice));
    root->addWidget(lblSmallText);

    auto* printerBox = new QGroupBox(this);
    auto* printerGrid = new QGridLayout(printerBox);
    pnlPrinter = Named<QLabel>(printerBox, "pnlPrinter");
    pnlPaperSize = Named<QLabel>(printerBox, "pnlPaperSize");
    pnlOriental = Named<QLabel>(printerBox, "pnlOriental");
    bbtnPrinters = MakeButton(printerBox, "bbtnPrinters", QStringLiteral("設定"));
    printerGrid->addWidget(new QLabel(QStringLiteral("プリンタ名："), printerBox), 0, 0);
    printerGrid->addWidget(pnlPrinter, 0, 1);
    printerGrid->addWidget(bbtnPrinters, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("用紙サイズ："), printerBox), 1, 0);
    printerGrid->addWidget(pnlPaperSize, 1, 1);
    printerGrid->addWidget(new QLabel(QStringLiteral("印刷方向："), printerBox), 2, 0);
    printerGrid->addWidget(pnlOriental, 2, 1);
    printerGrid->setColumnStretch(1, 1);
    root->addWidget(printerBox);

    ckbLimitedPrinter = Named<QCheckBox>(
        this, "ckbLimitedPrinter", QStringLiteral("イラストの型抜き・透明化が正しく印刷できないプリンタを使う"));
    root->addWidget(ckbLimitedPrinter);
    root->addWidget(red(Named<QLabel>(this, "lblLimitedPrint",
                                      QStringLiteral("※この設定を有効にすると、印刷に時間がかかる場合があります"))));

    btnPrint = MakeButton(this, "btnPrint", QStringLiteral("印刷"), true);
    btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    root->addLayout(ButtonRow({btnPrint, btnCancel}));

    // Both bars share one slot, since the labels and the range check read both positions anyway.
    for (QScrollBar* bar : {scbVert, scbHorz})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            UpdateOffsetLabels();
            CheckPrintRange();
        });
    // An applied number goes to the printer at once, not when Print is pressed, so it stays there
    // even if the dialog is cancelled. PrintDesign later reads it from the printer.
    connect(edCopy, &TUpDownEdit::ValueApplied, this, [this](int copies) { SetCopies(copies, true); });
    connect(bbtnPrinters, &QPushButton::clicked, this, &TDesignPrintDialog::PrinterSetup);
    connect(btnPrint, &QPushButton::clicked, this, &TDesignPrintDialog::Print);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* enter = new TEnterMovesFocus(this);
    enter->addNext(scbVert);
    enter->addNext(scbHorz);
    enter->addTarget(edCopy, btnPrint);
    enter->addNext(ckbLimitedPrinter);

    // Create.
    scbVert->setValue(OffsetMiddle);
    scbHorz->setValue(OffsetMiddle);
    UpdateOffsetLabels();
    // Runs after the connections, so a stored position that differs from the middle updates the
    // labels through valueChanged.
    LoadSettings();
    FillPrinterPanels();
    // LoadSettings only fills the edit field; this passes the number on to the current printer and
    // fills the sheet count.
    SetCopies(edCopy->Value(), true);
    // Neither bounds nor crowding test are known yet, so both notices start hidden until
    // SetContentBounds and SetContentCrowded decide them.
    lblRangeInfo->hide();
    lblSmallText->hide();
    PrinterChanged = false;
}

void TDesignPrintDialog::SetContentCrowded(std::function<bool()> crowded)
{
    // The function is kept and called again after a printer change, so whatever it captures must
    // live as long as the dialog.
    m_crowded = std::move(crowded);
    CheckCrowded();
}

void TDesignPrintDialog::CheckCrowded()
{
    // The first test covers an unset function, whose call would throw.
    lblSmallText->setVisible(m_crowded && m_crowded());
}

bool TDesignPrintDialog::SmallTextShown() const
{
    // Asks for the label's own state: isVisible would also be false while the dialog itself isn't
    // on screen.
    return !lblSmallText->isHidden();
}

void TDesignPrintDialog::SetContentBounds(const TRect& bounds)
{
    // Kept because the check is repeated whenever the offset, the copies or the printer change.
    m_bounds = bounds;
    CheckPrintRange();
}

QPoint TDesignPrintDialog::GetOffset() const
{
    // Positions 530 across and 480 down give (30, -20): 3 mm to the right and 2 mm up.
    return {scbHorz->value() - OffsetMiddle, scbVert->value() - OffsetMiddle};
}

bool TDesignPrintDialog::GetLimitedPrinter() const
{
    return ckbLimitedPrinter->isChecked();
}

int TDesignPrintDialog::GetCopies() const
{
    return edCopy->Value();
}

bool TDesignPrintDialog::WarningShown() const
{
    // Uses isHidden for the same reason as SmallTextShown, so the answer also holds before the
    // dialog is shown.
    return !lblRangeInfo->isHidden();
}

void TDesignPrintDialog::LoadSettings()
{
    const TMemIniFile ini(settingsPath());
    // A missing entry falls back to the middle, meaning no shift; the scroll bar itself limits a
    // stored value to 0 to 1000.
    scbHorz->setValue(ini.ReadInteger(DesignPrintSection, QStringLiteral("OffsetX"), OffsetMiddle));
    scbVert->setValue(ini.ReadInteger(DesignPrintSection, QStringLiteral("OffsetY"), OffsetMiddle));
    int copies = ini.ReadInteger(DesignPrintSection, QStringLiteral("Copy"), 1);
    // An out-of-range number becomes 1 rather than the nearest limit, so a stored 5000 doesn't
    // lead to 1000 copies.
    if (copies < 1 || copies > 1000)
        copies = 1;
    edCopy->SetValue(copies);
    ckbLimitedPrinter->setChecked(ini.ReadBool(DesignPrintSection, QStringLiteral("LimitedPrinter"), false));
}

void TDesignPrintDialog::SaveSettings()
{
    TMemIniFile ini(settingsPath());
    // Stores the raw position from 0 to 1000, as LoadSettings expects, not the signed offset of
    // GetOffset.
    ini.WriteInteger(DesignPrintSection, QStringLiteral("OffsetX"), scbHorz->value());
    ini.WriteInteger(DesignPrintSection, QStringLiteral("OffsetY"), scbVert->value());
    ini.WriteInteger(DesignPrintSection, QStringLiteral("Copy"), edCopy->Value());
    ini.WriteBool(DesignPrintSection, QStringLiteral("LimitedPrinter"), ckbLimitedPrinter->isChecked());
    ini.UpdateFile();
}

void TDesignPrintDialog::UpdateOffsetLabels()
{
    lblVert->setText(OffsetDirectionText(true, scbVert->value()));
    lblOffsetV->setText(OffsetDistanceText(scbVert->value()));
    lblHorz->setText(OffsetDirectionText(false, scbHorz->value()));
    lblOffsetH->setText(OffsetDistanceText(scbHorz->value()));
}

void TDesignPrintDialog::CheckPrintRange()
{
    // The current printer is asked for on each check, since setup can replace it. Without a
    // printer or with empty bounds the notice is hidden.
    const TPrinter* printer = TPrinterList::Instance().Current();
    bool leaves = false;
    if (printer && !m_bounds.IsEmpty()) {
        const QRect printable(printer->PhysicalOffset(), printer->PageSize());
        // Passes the raw positions around 500, unlike GetOffset, which has the middle already
        // subtracted.
        leaves = ContentLeavesPrintable(m_bounds, {scbHorz->value(), scbVert->value()}, 0, printer->DpiX(),
                                        printer->DpiY(), printable);
    }
    lblRangeInfo->setVisible(leaves);
}

void TDesignPrintDialog::FillPrinterPanels()
{
    QString printerName, paperName;
    // Preset to upright: only the value 2 is shown as sideways, anything else as upright.
    qint32 orientation = 1;
    GetPrinterPaperInfo(printerName, paperName, orientation);
    pnlPrinter->setText(printerName);
    pnlPaperSize->setText(paperName);
    pnlOriental->setText(orientation == 2 ? QStringLiteral("横") : QStringLiteral("縦"));
}

void TDesignPrintDialog::SetCopies(int copies, bool toPrinter)
{
    edCopy->SetValue(copies);
    // The number is read back from the field rather than taken from the argument, so the label and
    // the printer get what the field really holds. Each copy is one page, so it is also the sheet
    // count.
    lblCopy->setText(QStringLiteral("%1 枚").arg(edCopy->Value()));
    // False when the number came from the printer itself and needn't be sent back.
    if (toPrinter)
        if (TPrinter* printer = TPrinterList::Instance().Current())
            printer->SetCopies(edCopy->Value());
    CheckPrintRange();
}

void TDesignPrintDialog::PrinterSetup()
{
    TPrinterSetupDialog dialog(this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    FillPrinterPanels();
    // The setup dialog may have changed the printer's copies; the field then follows the printer,
    // not the reverse.
    if (const TPrinter* printer = TPrinterList::Instance().Current())
        if (printer->Copies() != edCopy->Value())
            SetCopies(printer->Copies(), false);
    // Tells the form to take the new printer's area and resolution into the document, even if this
    // dialog is cancelled later.
    PrinterChanged = true;
    // Another printer can have a different printable area and resolution, so both notices are
    // decided anew.
    CheckPrintRange();
    CheckCrowded();
}

void TDesignPrintDialog::Print()
{
    // Any answer but Yes returns to the open dialog with nothing saved.
    if (ApplicationMessageBox(QStringLiteral("文面デザインを印刷します  \r\nよろしいですか？"),
                              MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // Saved before accept, so a cancelled dialog leaves the stored offset, copies and option as
    // they were.
    SaveSettings();
    accept();
}
