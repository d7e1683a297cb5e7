// The print wizard of the designers.
#include "layoutobjects/LayoutPrintDialog.h"

#include "addressbook/AdrsListRows.h"
#include "core/AppSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/UpDownEdit.h"
#include "layoutobjects/PrinterInfo.h"
#include "layoutobjects/PrinterSetup.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"
#include "platform/TableEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString NoDataMessage = QStringLiteral("印刷するデータがありません  ");
const QString ChosenStyle = QStringLiteral("color: blue;");
// One step of weighing the records: short enough that clicks and paints between steps feel immediate.
constexpr std::chrono::milliseconds CheckStepBudget{30};

// The two parts are joined as they stand, so any path separator has to be in one of them already.
// FormShow reads this path and SaveSettings writes it.
QString settingsPath()
{
    return DataRootFolder + MainSettingsFileName;
}

int roundDevice(double value)
{
    return int(RoundHalfAway(value));
}

// Replaces the widget's whole style sheet, so a widget marked this way can't keep a style of its
// own; an unchosen one goes back to the normal look.
void colour(QWidget* widget, bool chosen)
{
    widget->setStyleSheet(chosen ? ChosenStyle : QString());
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A push button in a dialog is auto-default unless told otherwise and would then take Enter as
    // a click. With this off, Enter is left to keyPressEvent, which moves the focus instead.
    b->setAutoDefault(false);
    return b;
}

QLabel* dialogLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The filters at or after this point answer whether an edit's key belongs to the range edits.
int stepOfKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        return 10;
    case Qt::Key_PageDown:
        return -10;
    case Qt::Key_Up:
        return 1;
    case Qt::Key_Down:
        return -1;
    default:
        // Zero doubles as "not a range key": the filter passes such a key on to the edit, so
        // digits, Tab and the side arrows work as usual.
        return 0;
    }
}

// Watches one of the two range edits and turns its events into TakeRangeEdit calls: a step for the
// paging and arrow keys, and a delta of 0, meaning "read the typed text", when the edit loses
// focus.
class TRangeEditFilter : public QObject
{
public:
    // The dialog is also the QObject parent, so it deletes the filter and the raw pointer stays
    // valid for the filter's life.
    TRangeEditFilter(TLayoutPrintDialog* dialog, bool start) : QObject(dialog), m_dialog(dialog), m_start(start) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // The event is still passed on afterwards, because the edit has its own work to do on
            // losing focus.
            m_dialog->TakeRangeEdit(m_start, 0);
        } else if (event->type() == QEvent::KeyPress) {
            const int step = stepOfKey(static_cast<QKeyEvent*>(event)->key());
            if (step != 0) {
                m_dialog->TakeRangeEdit(m_start, step);
                // True ends the key's journey here; neither the edit nor the dialog sees it after
                // the step was taken.
                return true;
            }
        }
        return false;
    }

private:
    TLayoutPrintDialog* m_dialog;
    // Chooses the limit the edit stands for: true for StartRange, false for EndRange.
    bool m_start;
};

} // namespace

// The reader holds the table by reference, so the table must outlive it. A record that can't be
// located gives nullopt, which BuildPrintList keeps apart from a stored mark of 0.
TPrintTargetReader TablePrintTargetReader(Table& adrs)
{
    return [&adrs](qint32 recNo) -> std::optional<int> {
        if (!adrs.locate({QStringLiteral("RecNo")}, {recNo}))
            return std::nullopt;
        // Read only after locate succeeded, since the field belongs to the record the table then
        // stands on.
        return int(adrs.fieldByName(QStringLiteral("PrintTarget")).asInteger());
    };
}

// Returns the record numbers in list order. Kind 0 takes the first selected row and ignores the
// filter; kinds 1, 2 and 3 take the selected rows, the rows between the two limits, and all rows.
// Any other kind gives an empty list. The filter is applied to candidates only, so rows outside
// the range cost no table lookup.
TDataList BuildPrintList(const TAddressListRows& rows, const TPrintTargetReader& printTarget, int rangeKind,
                         int filter, int startRange, int endRange)
{
    TDataList list;
    if (rangeKind == 0) {
        // No selected row means nothing to print, never a record of -1.
        const int index = rows.GetFirstSelectedIndex();
        // Both the index and the record number are tested, as either may be negative; the list
        // then stays empty and Next and Preview can refuse.
        if (index >= 0 && rows.GetRecNo(index) >= 0)
            list.push_back(rows.GetRecNo(index));
        return list;
    }
    const int count = rows.GetRecordCount();
    for (int i = 0; i < count; ++i) {
        // The limits count from 1 and include both ends, while rows count from 0: limits 2 and 4
        // take the rows with index 1, 2 and 3.
        const bool candidate = rangeKind == 1   ? rows.IsSelected(i)
                               : rangeKind == 2 ? startRange <= i + 1 && i + 1 <= endRange
                                                : rangeKind == 3;
        if (!candidate)
            continue;
        const qint32 recNo = rows.GetRecNo(i);
        if (filter == 1 || filter == 2) {
            // Filter 1 keeps only records marked 1; filter 2 drops those marked 2 and keeps every
            // other mark. A record without an answer is dropped under both, so with no reader at
            // all either filter gives an empty list.
            const std::optional<int> target = printTarget ? printTarget(recNo) : std::nullopt;
            if (!target || (filter == 1 && *target != 1) || (filter == 2 && *target == 2))
                continue;
        }
        list.push_back(recNo);
    }
    return list;
}

// The start position only matters on sheets with several faces, where the faces before it stay
// empty but still use up paper. Without them prints and start are ignored, and the result is one
// sheet per record and copy, or one per copy when no records are chosen.
int PrintSheetCount(int records, bool selectRecords, int faces, int start, int prints, int copies)
{
    if (faces > 1) {
        // The skipped faces are added to the printed ones. With 10 records, 2 prints each and
        // start 3 this is 20 + 2 = 22 faces.
        const int n = (selectRecords ? records * prints : prints) + start - 1;
        // Integer division rounded up, then multiplied, because each copy starts on a new sheet:
        // 22 faces at 8 a sheet give (22 + 7) / 8 = 3 sheets, and 2 copies give 6.
        return (n + faces - 1) / faces * copies;
    }
    return selectRecords ? records * copies : copies;
}

// Position 500 is the middle of the scroll bars. It has no direction of its own and is shown as up
// or left, next to a distance of 0.0 mm.
QString OffsetDirectionText(bool vertical, int position)
{
    if (vertical)
        return position <= 500 ? QStringLiteral("上：") : QStringLiteral("下：");
    return position <= 500 ? QStringLiteral("左：") : QStringLiteral("右：");
}

QString OffsetDistanceText(int position)
{
    // One scroll step is a tenth of a millimetre and the sign is left to OffsetDirectionText: 487
    // and 513 both read "1.3 mm".
    return QString::asprintf("%.1f mm", std::abs(position - 500) / 10.0);
}

// Converts everything to printer dots before comparing. The bounds come in units of 96 to the
// inch, the positions and the flap in tenths of a millimetre, 254 to the inch; printable must
// already be in dots. Content that exactly touches an edge still counts as inside.
bool ContentLeavesPrintable(const TRect& bounds, QPoint positions, int flap, int dpiX, int dpiY,
                            const QRect& printable)
{
    // At 600 dpi a position of 510, one millimetre to the right, gives 10 / 254 * 600 = 23.6, so
    // 24 dots. Positions below 500 give a negative shift, to the left.
    const int offsetX = roundDevice((positions.x() - 500) / 254.0 * dpiX);
    const int offsetY = roundDevice((positions.y() - 500) / 254.0 * dpiY);
    const int flapY = roundDevice(flap / 254.0 * dpiY);
    const int left = roundDevice(dpiX * bounds.left / 96.0) + offsetX;
    // The flap pushes the content down only; it has no part in the horizontal test.
    const int top = roundDevice(dpiY * bounds.top / 96.0) + offsetY + flapY;
    const int width = roundDevice(dpiX * double(bounds.right - bounds.left) / 96.0);
    const int height = roundDevice(dpiY * double(bounds.bottom - bounds.top) / 96.0);
    // Computed from x and width because QRect::right() is one less than this sum, which would
    // report content ending exactly on the edge.
    const int right = printable.x() + printable.width();
    const int bottom = printable.y() + printable.height();
    return left < printable.x() || top < printable.y() || left + width > right || top + height > bottom;
}

// Kinds other than 2 and 3 share one section, so envelopes (kind 1) and kind 0 remember their
// range, offsets, page and copies together.
QString LayoutPrintSection(int paperKind)
{
    if (paperKind == 2)
        return QStringLiteral("LABEL PRINT");
    if (paperKind == 3)
        return QStringLiteral("CARD PRINT");
    return QStringLiteral("LAYOUT PRINT");
}

// Builds both pages and leaves the paper-dependent parts to the setters. The rows are kept as a
// pointer, so they must stay alive as long as the dialog; null is allowed and means no records can
// be counted.
TLayoutPrintDialog::TLayoutPrintDialog(QWidget* owner, const TAddressListRows* rows,
                                       TPrintTargetReader printTarget)
    : QDialog(owner), m_rows(rows), m_printTarget(std::move(printTarget))
{
    setObjectName(QStringLiteral("LayoutPrintDialog"));
    setWindowTitle(QStringLiteral("宛名印刷"));
    auto* top = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcPrint"));
    top->addWidget(m_pages);

    // Page 1: the records.
    auto* page1 = new QWidget(m_pages);
    page1->setObjectName(QStringLiteral("tabDataSelect"));
    auto* p1 = new QVBoxLayout(page1);
    auto* rangeBox = new QGroupBox(QStringLiteral("データの選択"), page1);
    auto* rangeGrid = new QGridLayout(rangeBox);
    const QString rangeTexts[4] = {QStringLiteral("表示しているデータ"), QStringLiteral("一覧で選択したデータ"),
                                   QStringLiteral("数値で範囲を指定"),
                                   QStringLiteral("一覧に表示されているすべてのデータ")};
    for (int tag = 0; tag < 4; ++tag) {
        m_range[tag] = new QRadioButton(rangeTexts[tag], rangeBox);
        m_range[tag]->setObjectName(QStringLiteral("rbDataRange%1").arg(tag));
        // The clicked signal comes from the user only, not from setChecked, so LoadSettings has to
        // call ChooseRange itself after checking a button.
        connect(m_range[tag], &QRadioButton::clicked, this, [this, tag] { ChooseRange(tag); });
        // Grid row 3 is left free for the range edits, which belong under the third button; the
        // last button goes to row 4. The span of 6 matches the six controls in that row.
        rangeGrid->addWidget(m_range[tag], tag < 3 ? tag : 4, 0, 1, 6);
    }
    auto rangeEdit = [&](const QString& name, bool start) {
        auto* edit = new QLineEdit(rangeBox);
        edit->setObjectName(name);
        edit->setMaxLength(6);
        // Only digits are of use here, so Japanese input is kept from composing text in the edit.
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->installEventFilter(new TRangeEditFilter(this, start));
        return edit;
    };
    auto spinner = [&](const QString& name, bool start) {
        auto* box = new QWidget(rangeBox);
        box->setObjectName(name);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (bool up : {true, false}) {
            auto* arrow = new QToolButton(box);
            arrow->setObjectName(name + (up ? QStringLiteral("Up") : QStringLiteral("Down")));
            arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
            // An arrow that took the focus would make the edit lose it, and the filter would take
            // the text and count the records before the step does so again.
            arrow->setFocusPolicy(Qt::NoFocus);
            connect(arrow, &QToolButton::clicked, this, [this, start, up] { StepRange(start, up); });
            v->addWidget(arrow);
        }
        return box;
    };
    m_edStartRange = rangeEdit(QStringLiteral("edStartRange"), true);
    m_edEndRange = rangeEdit(QStringLiteral("edEndRange"), false);
    QWidget* udStart = spinner(QStringLiteral("udStartRange"), true);
    QWidget* udEnd = spinner(QStringLiteral("udEndRange"), false);
    QLabel* lblFrom = dialogLabel(QStringLiteral("lblStartRange"), QStringLiteral("件目 ～"), rangeBox);
    QLabel* lblTo = dialogLabel(QStringLiteral("lblEndRange"), QStringLiteral("件目"), rangeBox);
    const std::array<QWidget*, 6> rangeRow = {m_edStartRange, udStart, lblFrom, m_edEndRange, udEnd, lblTo};
    for (int i = 0; i < 6; ++i) {
        // The arrows and captions are kept along with the edits so that ChooseRange can enable or
        // grey the whole row.
        m_rangeControls[i] = rangeRow[size_t(i)];
        rangeGrid->addWidget(rangeRow[size_t(i)], 3, i);
    }
    p1->addWidget(rangeBox);
    auto* filterBox = new QGroupBox(QStringLiteral("印刷指定："), page1);
    auto* filterRow = new QVBoxLayout(filterBox);
    const QString filterTexts[3] = {QStringLiteral("すべて印刷する"),
                                    QStringLiteral("「印刷」 データだけを印刷する"),
                                    QStringLiteral("「除外」 データは印刷しない")};
    for (int tag = 0; tag < 3; ++tag) {
        m_filter[tag] = new QRadioButton(filterTexts[tag], filterBox);
        m_filter[tag]->setObjectName(QStringLiteral("rbDataLimit%1").arg(tag));
        connect(m_filter[tag], &QRadioButton::clicked, this, [this, tag] { ChooseFilter(tag); });
        filterRow->addWidget(m_filter[tag]);
    }
    p1->addWidget(filterBox);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("印刷データ件数："), page1));
    m_lblCount = dialogLabel(QStringLiteral("lblDataCount"), QString(), page1);
    countRow->addWidget(m_lblCount);
    countRow->addStretch();
    p1->addLayout(countRow);
    auto* buttons1 = new QHBoxLayout;
    m_btnPreview1 = button(QStringLiteral("btnPreview1"), QStringLiteral("プレビュー(&V)"), page1);
    m_btnNext = button(QStringLiteral("btnNext"), QStringLiteral("次へ(&N)"), page1);
    QPushButton* cancel1 = button(QStringLiteral("btnCancel1"), QStringLiteral("キャンセル"), page1);
    buttons1->addStretch();
    for (QPushButton* b : {m_btnPreview1, m_btnNext, cancel1})
        buttons1->addWidget(b);
    p1->addLayout(buttons1);
    m_pages->addWidget(page1);

    // Page 2: position, copies, sheet, printer.
    auto* page2 = new QWidget(m_pages);
    page2->setObjectName(QStringLiteral("tabPrintSet"));
    auto* p2 = new QVBoxLayout(page2);
    auto* offsetBox = new QGroupBox(QStringLiteral("印刷位置の微調整"), page2);
    auto* offsetGrid = new QGridLayout(offsetBox);
    auto scroll = [&](const QString& name, Qt::Orientation orientation) {
        auto* bar = new QScrollBar(orientation, offsetBox);
        bar->setObjectName(name);
        // Covers 50.0 mm to either side of the middle at 500, in tenths of a millimetre; a page
        // step is one millimetre.
        bar->setRange(0, 1000);
        bar->setPageStep(10);
        // Set before the signal is connected: the handler writes to the offset labels, which are
        // created only after both bars.
        bar->setValue(500);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            UpdateOffsetLabels();
            CheckPrintableArea();
        });
        return bar;
    };
    m_scbVert = scroll(QStringLiteral("scbVert"), Qt::Vertical);
    m_scbVert->setMinimumHeight(90);
    m_scbHorz = scroll(QStringLiteral("scbHorz"), Qt::Horizontal);
    m_scbHorz->setMinimumWidth(200);
    m_lblVertDir = dialogLabel(QStringLiteral("lblVertDir"), QString(), offsetBox);
    m_lblVertValue = dialogLabel(QStringLiteral("lblVertValue"), QString(), offsetBox);
    m_lblHorzDir = dialogLabel(QStringLiteral("lblHorzDir"), QString(), offsetBox);
    m_lblHorzValue = dialogLabel(QStringLiteral("lblHorzValue"), QString(), offsetBox);
    offsetGrid->addWidget(new QLabel(QStringLiteral("縦："), offsetBox), 0, 0);
    offsetGrid->addWidget(m_scbVert, 0, 1, 2, 1);
    offsetGrid->addWidget(m_lblVertDir, 0, 2);
    offsetGrid->addWidget(m_lblVertValue, 0, 3);
    offsetGrid->addWidget(new QLabel(QStringLiteral("横："), offsetBox), 2, 0);
    offsetGrid->addWidget(m_scbHorz, 2, 1);
    offsetGrid->addWidget(m_lblHorzDir, 2, 2);
    offsetGrid->addWidget(m_lblHorzValue, 2, 3);
    p2->addWidget(offsetBox);

    auto* copyBox = new QGroupBox(QStringLiteral("部数"), page2);
    auto* copyRow = new QHBoxLayout(copyBox);
    m_edCopy = new TUpDownEdit(copyBox);
    m_edCopy->setObjectName(QStringLiteral("edCopy"));
    m_edCopy->SetRange(1, 1000);
    m_edCopy->SetValue(1);
    // A count entered by the user goes on to the printer as well, unlike one that PrinterSetup has
    // just read from it.
    connect(m_edCopy, &TUpDownEdit::ValueApplied, this, [this](int copies) { SetCopies(copies, true); });
    m_lblSheets = dialogLabel(QStringLiteral("lblSheetCount"), QString(), copyBox);
    copyRow->addWidget(new QLabel(QStringLiteral("印刷部数："), copyBox));
    copyRow->addWidget(m_edCopy);
    copyRow->addWidget(new QLabel(QStringLiteral("用紙枚数："), copyBox));
    copyRow->addWidget(m_lblSheets);
    p2->addWidget(copyBox);

    m_envelope = new QGroupBox(QStringLiteral("封筒"), page2);
    m_envelope->setObjectName(QStringLiteral("gbxEnvelope"));
    auto* envRow = new QHBoxLayout(m_envelope);
    m_edFlap = new TUpDownEdit(m_envelope, TUpDownEdit::Style::Length);
    m_edFlap->setObjectName(QStringLiteral("edFlap"));
    // In tenths of a millimetre, as ContentLeavesPrintable expects: 500 is a flap of 50.0 mm.
    m_edFlap->SetRange(0, 500);
    m_edFlap->setMinimumWidth(80);
    connect(m_edFlap, &TUpDownEdit::ValueApplied, this, [this] { CheckPrintableArea(); });
    m_ckbReverse = new QCheckBox(QStringLiteral("上下逆方向から印刷する(&R)"), m_envelope);
    m_ckbReverse->setObjectName(QStringLiteral("ckbReverse"));
    // Toggled also fires when LoadSettings changes the box, so the colour follows a restored value
    // without a further call.
    connect(m_ckbReverse, &QCheckBox::toggled, this, [this](bool on) { colour(m_ckbReverse, on); });
    envRow->addWidget(new QLabel(QStringLiteral("封筒のフラップ長："), m_envelope));
    envRow->addWidget(new QLabel(QStringLiteral("上に"), m_envelope));
    envRow->addWidget(m_edFlap);
    envRow->addWidget(new QLabel(QStringLiteral("mm"), m_envelope));
    envRow->addWidget(m_ckbReverse);
    p2->addWidget(m_envelope);

    m_sheet = new QGroupBox(QStringLiteral("ラベル用紙"), page2);
    m_sheet->setObjectName(QStringLiteral("gbxSheet"));
    auto* sheetRow = new QHBoxLayout(m_sheet);
    m_edLabelStart = new TUpDownEdit(m_sheet);
    m_edLabelStart->setObjectName(QStringLiteral("edLabelStart"));
    // Just one position until SetFacesPerSheet widens the range to the real number of faces.
    m_edLabelStart->SetRange(1, 1);
    m_edLabelCount = new TUpDownEdit(m_sheet);
    m_edLabelCount->setObjectName(QStringLiteral("edLabelCount"));
    m_edLabelCount->SetRange(1, 100);
    m_edLabelCount->SetValue(1);
    for (TUpDownEdit* e : {m_edLabelStart, m_edLabelCount})
        connect(e, &TUpDownEdit::ValueApplied, this, [this] { UpdateSheetCount(); });
    sheetRow->addWidget(new QLabel(QStringLiteral("印刷開始位置："), m_sheet));
    sheetRow->addWidget(m_edLabelStart);
    sheetRow->addWidget(new QLabel(QStringLiteral("1件の印刷回数："), m_sheet));
    sheetRow->addWidget(m_edLabelCount);
    p2->addWidget(m_sheet);

    m_lblWarning = dialogLabel(QStringLiteral("lblWarning"), PrintAreaNotice, page2);
    m_lblSmallText = dialogLabel(QStringLiteral("lblSmallText"), SmallTextNotice, page2);
    for (QLabel* notice : {m_lblWarning, m_lblSmallText}) {
        notice->setStyleSheet(QStringLiteral("color: red;"));
        // Hidden explicitly because WarningShown and SmallTextShown ask for this very state.
        notice->hide();
        p2->addWidget(notice);
    }

    auto* printerGrid = new QGridLayout;
    m_pnlPrinter = dialogLabel(QStringLiteral("pnlPrinter"), QString(), page2);
    m_pnlPaper = dialogLabel(QStringLiteral("pnlPaper"), QString(), page2);
    m_pnlOrientation = dialogLabel(QStringLiteral("pnlOrientation"), QString(), page2);
    m_bbtnPrinters = button(QStringLiteral("bbtnPrinters"), QStringLiteral("設定"), page2);
    connect(m_bbtnPrinters, &QPushButton::clicked, this, &TLayoutPrintDialog::PrinterSetup);
    printerGrid->addWidget(new QLabel(QStringLiteral("プリンター："), page2), 0, 0);
    printerGrid->addWidget(m_pnlPrinter, 0, 1);
    printerGrid->addWidget(m_bbtnPrinters, 0, 2);
    printerGrid->addWidget(new QLabel(QStringLiteral("用紙サイズ："), page2), 1, 0);
    printerGrid->addWidget(m_pnlPaper, 1, 1);
    printerGrid->addWidget(new QLabel(QStringLiteral("印刷方向："), page2), 2, 0);
    printerGrid->addWidget(m_pnlOrientation, 2, 1);
    p2->addLayout(printerGrid);
    m_ckbLimited =
        new QCheckBox(QStringLiteral("イラストの型抜き・透明化が正しく印刷できないプリンターを使う"), page2);
    m_ckbLimited->setObjectName(QStringLiteral("ckbLimitedPrinter"));
    p2->addWidget(m_ckbLimited);
    QLabel* note = new QLabel(QStringLiteral("※この設定を有効にすると、印刷に時間がかかる場合があります"), page2);
    note->setStyleSheet(QStringLiteral("color: red;"));
    p2->addWidget(note);
    auto* buttons2 = new QHBoxLayout;
    m_btnPreview2 = button(QStringLiteral("btnPreview2"), QStringLiteral("プレビュー(&V)"), page2);
    m_btnBack = button(QStringLiteral("btnBack"), QStringLiteral("戻る(&B)"), page2);
    m_btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("印刷(&P)"), page2);
    QPushButton* cancel2 = button(QStringLiteral("btnCancel2"), QStringLiteral("キャンセル"), page2);
    buttons2->addStretch();
    for (QPushButton* b : {m_btnPreview2, m_btnBack, m_btnPrint, cancel2})
        buttons2->addWidget(b);
    p2->addLayout(buttons2);
    m_pages->addWidget(page2);

    connect(m_btnPreview1, &QPushButton::clicked, this, &TLayoutPrintDialog::Preview);
    connect(m_btnPreview2, &QPushButton::clicked, this, &TLayoutPrintDialog::Preview);
    connect(m_btnNext, &QPushButton::clicked, this, &TLayoutPrintDialog::Next);
    connect(m_btnBack, &QPushButton::clicked, this, [this] { ShowPage(0); });
    connect(m_btnPrint, &QPushButton::clicked, this, &TLayoutPrintDialog::Print);
    connect(cancel1, &QPushButton::clicked, this, &QDialog::reject);
    connect(cancel2, &QPushButton::clicked, this, &QDialog::reject);

    // Below both pages: the weighing goes on whichever page shows.
    m_lblChecking = dialogLabel(QStringLiteral("lblSmallTextCheck"), QString(), this);
    m_lblChecking->hide();
    top->addWidget(m_lblChecking);
    m_checkTimer = new QTimer(this);
    // An interval of zero fires whenever the event loop has nothing else waiting, so StepCheck
    // runs in the gaps between clicks and paints.
    m_checkTimer->setInterval(0);
    connect(m_checkTimer, &QTimer::timeout, this, &TLayoutPrintDialog::StepCheck);

    // Create.
    FillPrinterPanels();
    // The printer may still hold a count from an earlier job, while the copies edit starts at 1;
    // this brings the two together.
    if (TPrinter* printer = TPrinterList::Instance().Current())
        printer->SetCopies(1);
    UpdateOffsetLabels();
}

// Without a choice of records the wizard consists of its second page alone, so it opens there and
// the way back is hidden.
void TLayoutPrintDialog::SetRecordSelection(bool select)
{
    SelectRecords = select;
    ShowPage(select ? 0 : 1);
    m_btnBack->setVisible(select);
}

// Call this before SetFacesPerSheet: it hides the sheet box and the preview buttons, which that
// method shows again, and that method picks the box title by the kind set here.
void TLayoutPrintDialog::SetPaperKind(int kind)
{
    PaperKind = quint8(kind);
    m_envelope->setVisible(kind == 1);
    m_sheet->hide();
    m_btnPreview1->hide();
    m_btnPreview2->hide();
    if (kind == 2)
        setWindowTitle(QStringLiteral("ラベル印刷"));
    else if (kind == 3)
        setWindowTitle(QStringLiteral("名刺印刷"));
}

// Values below 1 count as 1. With a single face nothing is shown and the hidden state left by
// SetPaperKind stays.
void TLayoutPrintDialog::SetFacesPerSheet(int faces)
{
    m_faces = std::max(1, faces);
    MultiFace = faces > 1;
    if (!MultiFace)
        return;
    m_sheet->show();
    m_btnPreview1->show();
    m_btnPreview2->show();
    // The start position is a face of the first sheet, counted from 1, so it can't go beyond the
    // number of faces.
    m_edLabelStart->SetRange(1, faces);
    if (PaperKind == 0 || PaperKind == 1)
        m_sheet->setTitle(QStringLiteral("面付用紙"));
    else if (PaperKind == 3)
        m_sheet->setTitle(QStringLiteral("名刺用紙"));
}

// The bounds are in units of 96 to the inch. They are kept because a later change of offset, flap
// or printer needs the test again.
void TLayoutPrintDialog::SetContentBounds(const TRect& bounds)
{
    ContentBounds = bounds;
    CheckPrintableArea();
}

// In tenths of a millimetre, positive to the right and downwards: scroll positions 520 and 490
// give (20, -10), 2 mm right and 1 mm up.
QPoint TLayoutPrintDialog::GetOffset() const
{
    return {m_scbHorz->value() - 500, m_scbVert->value() - 500};
}

int TLayoutPrintDialog::GetFlapLength() const
{
    return m_edFlap->Value();
}

bool TLayoutPrintDialog::GetReverse() const
{
    return m_ckbReverse->isChecked();
}

int TLayoutPrintDialog::GetLabelStart() const
{
    return m_edLabelStart->Value();
}

int TLayoutPrintDialog::GetLabelCount() const
{
    return m_edLabelCount->Value();
}

bool TLayoutPrintDialog::GetLimitedPrinter() const
{
    return m_ckbLimited->isChecked();
}

int TLayoutPrintDialog::GetCopies() const
{
    return m_edCopy->Value();
}

int TLayoutPrintDialog::CurrentPageIndex() const
{
    return m_pages->currentIndex();
}

bool TLayoutPrintDialog::WarningShown() const
{
    // Asks for the notice's own state. isVisible would say no whenever the first page is in front,
    // even with the warning set.
    return !m_lblWarning->isHidden();
}

bool TLayoutPrintDialog::SmallTextShown() const
{
    return !m_lblSmallText->isHidden();
}

void TLayoutPrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window
    // returns; reloading then would throw away what the user has set.
    if (!event->spontaneous())
        FormShow();
}

// Runs when the dialog is shown, so the setters for paper kind, faces and record selection must be
// called earlier: they decide which section and which values are read.
void TLayoutPrintDialog::FormShow()
{
    const TMemIniFile ini(settingsPath());
    LoadSettings(ini);
    if (RestorePage) {
        const QString section = LayoutPrintSection(PaperKind);
        // The page now showing is the default, so without a stored value nothing moves.
        const int page = ini.ReadInteger(section, QStringLiteral("Page"), CurrentPageIndex());
        // Page 1 exists only while the records are chosen here.
        if ((page == 0 && SelectRecords) || page == 1)
            ShowPage(page);
        // With several faces on a sheet the restored count is only shown in the edit, not handed
        // to the printer.
        SetCopies(ini.ReadInteger(section, QStringLiteral("Copy"), 1), !MultiFace);
    }
    if (SelectRecords) {
        // Needed although LoadSettings has already counted through ChooseRange and ChooseFilter:
        // those calls came before the stored range limits were read.
        RefreshRecordCount();
    } else {
        UpdateSheetCount();
        // The shown face prints: no record choice changes it.
        CheckCrowded();
    }
    // A small run is answered before the wizard first paints.
    if (m_check)
        StepCheck();
}

// QDialog's accept and reject both end up here, so a running check is stopped on every such way
// out and its timer can't start an action on a closed dialog.
void TLayoutPrintDialog::done(int result)
{
    StopCheck();
    QDialog::done(result);
}

// Puts the stored values into the controls, limiting those that no longer fit. FormShow must count
// the records afterwards, since the range limits are set last here.
void TLayoutPrintDialog::LoadSettings(const TMemIniFile& ini)
{
    const QString section = LayoutPrintSection(PaperKind);
    if (SelectRecords) {
        int range = ini.ReadInteger(section, QStringLiteral("Range"), 0);
        if (range < 0 || range > 3)
            range = 0;
        m_range[range]->setChecked(true);
        ChooseRange(range);
        const int limit = ini.ReadInteger(section, QStringLiteral("Limit"), 0);
        // Relies on ChooseRange having set RangeKind just above. The filter has no effect on a
        // single shown record, so with range 0 a stored 1 or 2 falls back to 0.
        const int filter = (limit == 1 || limit == 2) && RangeKind != 0 ? limit : 0;
        m_filter[filter]->setChecked(true);
        ChooseFilter(filter);
        const int count = m_rows ? m_rows->GetRecordCount() : 0;
        // The start is limited to the list first, then the end to lie between start and list
        // length. Stored limits 30 and 90 become 30 and 40 in a list of 40, and 20 and 20 in a
        // list of 20; an empty list gives 0 and 0.
        StartRange = ini.ReadInteger(section, QStringLiteral("StartRange"), 1);
        if (StartRange < 1)
            StartRange = 1;
        if (StartRange > count)
            StartRange = count;
        EndRange = ini.ReadInteger(section, QStringLiteral("EndRange"), count);
        if (EndRange < StartRange)
            EndRange = StartRange;
        if (EndRange > count)
            EndRange = count;
        ShowRange();
    }
    // The scroll bar limits a stored value to its own range of 0 to 1000.
    m_scbHorz->setValue(ini.ReadInteger(section, QStringLiteral("OffsetX"), 500));
    m_scbVert->setValue(ini.ReadInteger(section, QStringLiteral("OffsetY"), 500));
    // The bars signal only real changes, so a stored 500 on a bar already at 500 would not refresh
    // the labels.
    UpdateOffsetLabels();
    if (PaperKind == 1) {
        m_edFlap->SetValue(ini.ReadInteger(section, QStringLiteral("Flap"), 0));
        m_ckbReverse->setChecked(ini.ReadBool(section, QStringLiteral("Reverse"), false));
    }
    if (MultiFace) {
        m_edLabelStart->SetValue(ini.ReadInteger(section, QStringLiteral("LabelStart"), 1));
        m_edLabelCount->SetValue(ini.ReadInteger(section, QStringLiteral("LabelCount"), 1));
    }
    // Repeated at the end because the flap, read after the offsets, also shifts the content.
    CheckPrintableArea();
}

// Called only when the user goes on to print or preview, so a cancelled dialog leaves the stored
// values as they were. The conditions match those in LoadSettings; a new value belongs in both.
void TLayoutPrintDialog::SaveSettings()
{
    // Opened from the existing file so that other sections and keys survive when it is written
    // back.
    TMemIniFile ini(settingsPath());
    const QString section = LayoutPrintSection(PaperKind);
    if (SelectRecords) {
        // RangeKind can be negative while nothing is chosen; 0 is stored then, which LoadSettings
        // accepts as a valid range.
        ini.WriteInteger(section, QStringLiteral("Range"), std::max(RangeKind, 0));
        ini.WriteInteger(section, QStringLiteral("Limit"), PrintFilter);
        ini.WriteInteger(section, QStringLiteral("StartRange"), StartRange);
        ini.WriteInteger(section, QStringLiteral("EndRange"), EndRange);
    }
    ini.WriteInteger(section, QStringLiteral("OffsetX"), m_scbHorz->value());
    ini.WriteInteger(section, QStringLiteral("OffsetY"), m_scbVert->value());
    if (PaperKind == 1) {
        ini.WriteInteger(section, QStringLiteral("Flap"), m_edFlap->Value());
        ini.WriteBool(section, QStringLiteral("Reverse"), m_ckbReverse->isChecked());
    }
    if (MultiFace) {
        ini.WriteInteger(section, QStringLiteral("LabelStart"), m_edLabelStart->Value());
        ini.WriteInteger(section, QStringLiteral("LabelCount"), m_edLabelCount->Value());
    }
    ini.WriteInteger(section, QStringLiteral("Page"), CurrentPageIndex());
    ini.WriteInteger(section, QStringLiteral("Copy"), m_edCopy->Value());
    // The values written above stay in memory until this call puts them in the file.
    ini.UpdateFile();
}

// Colours the chosen button, opens the edit row for the numeric range only and counts again. It
// doesn't check the radio button itself; that is up to the caller.
void TLayoutPrintDialog::ChooseRange(int kind)
{
    // The first call has no earlier choice to uncolour, which a negative RangeKind stands for; it
    // must not be used as an index.
    if (RangeKind >= 0 && RangeKind != kind)
        colour(m_range[RangeKind], false);
    colour(m_range[kind], true);
    RangeKind = kind;
    for (QWidget* control : m_rangeControls)
        control->setEnabled(kind == 2);
    RefreshRecordCount();
}

void TLayoutPrintDialog::ChooseFilter(int filter)
{
    // Uncolour first, then colour: when the same filter is chosen again, the button must end up
    // marked.
    colour(m_filter[PrintFilter], false);
    colour(m_filter[filter], true);
    PrintFilter = filter;
    RefreshRecordCount();
}

// The common end of every change to range or filter: rebuilds RecNos, then what depends on it, the
// sheet count and the small-text check. Without rows it does nothing, and RecNos stays as it is.
void TLayoutPrintDialog::RefreshRecordCount()
{
    if (!m_rows)
        return;
    // With a filter on, each candidate needs a table lookup, so a long list can take a while. The
    // cursor must be restored once for each time it is set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RecNos = BuildPrintList(*m_rows, m_printTarget, RangeKind, PrintFilter, StartRange, EndRange);
    QApplication::restoreOverrideCursor();
    m_lblCount->setText(QStringLiteral("%1 件").arg(RecNos.size()));
    UpdateSheetCount();
    CheckCrowded();
}

// Starts the small-text check afresh for the current RecNos. A check for the earlier list is
// dropped along with any print or preview waiting for it, and its notice is hidden until there is
// a new answer.
void TLayoutPrintDialog::CheckCrowded()
{
    StopCheck();
    m_crowded = false;
    m_lblSmallText->hide();
    if (CrowdCheck)
        m_check = CrowdCheck(RecNos);
    // No check object means nothing to weigh; Print and Preview then go ahead without waiting.
    if (m_check)
        m_checkTimer->start();
}

// One time slice of the check, from the timer or directly from FormShow. Step returns false while
// work remains; once it is done, the notice is set and a waiting print or preview is carried out.
void TLayoutPrintDialog::StepCheck()
{
    if (!m_check) {
        m_checkTimer->stop();
        return;
    }
    if (!m_check->Step(CheckStepBudget)) {
        ShowCheckProgress();
        return;
    }
    m_crowded = m_check->Found();
    m_lblSmallText->setVisible(m_crowded);
    // Copied because StopCheck clears it. StopCheck in turn has to come before the action: Print
    // and Preview would otherwise still find a check and go back to waiting.
    const TWaiting waiting = m_waiting;
    StopCheck();
    // A notice found is seen before anything prints: the waiting action is dropped, to be asked for again.
    if (m_crowded || waiting == TWaiting::None)
        return;
    if (waiting == TWaiting::Print)
        Print();
    else
        Preview();
}

void TLayoutPrintDialog::ShowCheckProgress()
{
    if (!m_check)
        return;
    // Groups the digits in the Japanese manner whatever the system's locale is, so 12345 reads
    // 12,345.
    const QLocale numbers(QLocale::Japanese, QLocale::Japan);
    QString text = SmallTextCheckText.arg(numbers.toString(qulonglong(m_check->Done())),
                                          numbers.toString(qulonglong(m_check->Total())));
    if (m_waiting == TWaiting::Print)
        text += SmallTextCheckPrintText;
    else if (m_waiting == TWaiting::Preview)
        text += SmallTextCheckPreviewText;
    m_lblChecking->setText(text);
    m_lblChecking->show();
}

// Brings the check back to rest: no timer, no check object, nothing waiting, no progress text. The
// result in m_crowded is left alone, and StepCheck still reads it afterwards.
void TLayoutPrintDialog::StopCheck()
{
    m_checkTimer->stop();
    m_check.reset();
    m_waiting = TWaiting::None;
    m_lblChecking->hide();
}

void TLayoutPrintDialog::UpdateSheetCount()
{
    // Passing 0 faces selects the plain count, in which the start position and the prints per
    // record play no part.
    const int sheets = PrintSheetCount(int(RecNos.size()), SelectRecords, MultiFace ? m_faces : 0,
                                       m_edLabelStart->Value(), m_edLabelCount->Value(), m_edCopy->Value());
    m_lblSheets->setText(QStringLiteral("%1 枚").arg(sheets));
}

void TLayoutPrintDialog::ShowRange()
{
    m_edStartRange->setText(QString::number(StartRange));
    m_edEndRange->setText(QString::number(EndRange));
}

// Moves one limit by one and keeps 1 <= start <= end <= list length by pushing the other limit
// when they meet. With both at 5, start up gives 6 and 6, and end down gives 4 and 4. A step past
// either end of the list does nothing.
void TLayoutPrintDialog::StepRange(bool start, bool up)
{
    const int count = m_rows ? m_rows->GetRecordCount() : 0;
    if (start && up) {
        if (StartRange == count)
            return;
        // The end can be raised without a test of its own: it equals the start, which was just
        // found not to be at the list's length.
        if (StartRange == EndRange)
            ++EndRange;
        ++StartRange;
    } else if (up) {
        if (EndRange == count)
            return;
        ++EndRange;
    } else if (!start) {
        if (EndRange == 1)
            return;
        // Likewise the start follows the end downwards, and can't fall below 1 because the end is
        // above 1 here.
        if (EndRange == StartRange)
            --StartRange;
        --EndRange;
    } else {
        if (StartRange == 1)
            return;
        --StartRange;
    }
    ShowRange();
    RefreshRecordCount();
}

// A delta of 0 reads the typed text; any other is added to the stored limit, not to the text in
// the edit. Unlike StepRange, an overshoot is cut to the list: 20 plus 10 in a list of 25 gives
// 25.
void TLayoutPrintDialog::TakeRangeEdit(bool start, int delta)
{
    QLineEdit* edit = start ? m_edStartRange : m_edEndRange;
    int& value = start ? StartRange : EndRange;
    int entered = value;
    if (delta == 0) {
        bool ok = false;
        entered = edit->text().trimmed().toInt(&ok);
        if (!ok || entered < 0) {
            // Text that is no number, or a negative one, is replaced by the limits still in force,
            // and the records need no new count.
            ShowRange();
            return;
        }
    } else {
        entered += delta;
    }
    const int count = m_rows ? m_rows->GetRecordCount() : 0;
    value = entered > count ? count : entered;
    if (value <= 0)
        value = 1;
    // The limit just entered wins and the other one follows it: with 3 to 8, typing 12 as the
    // start gives 12 to 12, and typing 2 as the end gives 2 to 2.
    if (StartRange > EndRange) {
        if (start)
            EndRange = StartRange;
        else
            StartRange = EndRange;
    }
    // Writes the limited values back, so the edits show what is really used.
    ShowRange();
    RefreshRecordCount();
}

void TLayoutPrintDialog::UpdateOffsetLabels()
{
    m_lblVertDir->setText(OffsetDirectionText(true, m_scbVert->value()));
    m_lblVertValue->setText(OffsetDistanceText(m_scbVert->value()));
    m_lblHorzDir->setText(OffsetDirectionText(false, m_scbHorz->value()));
    m_lblHorzValue->setText(OffsetDistanceText(m_scbHorz->value()));
}

// Sets the warning from the current offsets, flap, content bounds and printer; whatever changes
// one of these has to call it. Without a current printer there is nothing to compare with and the
// warning is hidden.
void TLayoutPrintDialog::CheckPrintableArea()
{
    const TPrinter* printer = TPrinterList::Instance().Current();
    bool leaves = false;
    if (printer) {
        const QRect printable(printer->PhysicalOffset(), printer->PageSize());
        // The flap counts for envelopes only; for other kinds the edit is hidden and its value
        // must not shift the content.
        leaves = ContentLeavesPrintable(ContentBounds, {m_scbHorz->value(), m_scbVert->value()},
                                        PaperKind == 1 ? m_edFlap->Value() : 0, printer->DpiX(),
                                        printer->DpiY(), printable);
    }
    m_lblWarning->setVisible(leaves);
}

void TLayoutPrintDialog::FillPrinterPanels()
{
    QString printerName, paperName;
    // Starts as upright, the text used for every value other than 2.
    qint32 orientation = 1;
    GetPrinterPaperInfo(printerName, paperName, orientation);
    m_pnlPrinter->setText(printerName);
    m_pnlPaper->setText(paperName);
    m_pnlOrientation->setText(orientation == 2 ? QStringLiteral("横") : QStringLiteral("縦"));
}

void TLayoutPrintDialog::SetCopies(int copies, bool toPrinter)
{
    m_edCopy->SetValue(copies);
    if (toPrinter)
        if (TPrinter* printer = TPrinterList::Instance().Current())
            printer->SetCopies(m_edCopy->Value());
    UpdateSheetCount();
}

void TLayoutPrintDialog::PrinterSetup()
{
    TPrinterSetupDialog dialog(this);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    FillPrinterPanels();
    if (const TPrinter* chosen = TPrinterList::Instance().Current())
        if (chosen->Copies() != m_edCopy->Value())
            SetCopies(chosen->Copies(), false);
    PrinterChanged = true;
    // Another printer or paper brings its own resolution and margins, so the same offsets may now
    // run off the printable area.
    CheckPrintableArea();
}

void TLayoutPrintDialog::ShowPage(int index)
{
    m_pages->setCurrentIndex(index);
}

void TLayoutPrintDialog::Next()
{
    // Stops the user on the first page while there is still something to change there.
    if (RecNos.empty()) {
        MessageBoxPos(this, NoDataMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    ShowPage(1);
}

void TLayoutPrintDialog::Preview()
{
    // Asked on the first page only: on the second the list may be empty by right, when the wizard
    // runs without a choice of records.
    if (CurrentPageIndex() != 1 && RecNos.empty()) {
        MessageBoxPos(this, NoDataMessage, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    // The click is remembered rather than refused. StepCheck calls this method again when the
    // check ends without a finding; a later click on print replaces the wish.
    if (m_check) {
        m_waiting = TWaiting::Preview;
        ShowCheckProgress();
        return;
    }
    SaveSettings();
    // Both ways out end in accept, so this flag is what tells the caller a preview from a print.
    // It has to be set before the dialog closes.
    PreviewRequested = true;
    accept();
}

void TLayoutPrintDialog::Print()
{
    // The question comes once the notice has had its say.
    if (m_check) {
        m_waiting = TWaiting::Print;
        ShowCheckProgress();
        return;
    }
    const QString word = PaperKind == 2   ? QStringLiteral("ラベルレイアウト")
                         : PaperKind == 3 ? QStringLiteral("名刺レイアウト")
                                          : QStringLiteral("宛名レイアウト");
    const QString question = word + QStringLiteral("を印刷します  \r\nよろしいですか？");
    // Any answer but yes returns to the wizard with nothing saved.
    if (MessageBoxPos(this, question, ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) !=
        MsgSeam::IdYes)
        return;
    SaveSettings();
    accept();
}

// Enter is kept from QDialog, which would click the default button; here it walks through the
// controls. Other keys, Escape among them, go on as usual.
void TLayoutPrintDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        EnterPressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Moves on as Tab would, then steps over buttons that Enter should not stop at: from the preview
// buttons to next or print, and from the printer setup button to the check box below it.
void TLayoutPrintDialog::EnterPressed()
{
    QWidget* focused = focusWidget();
    // From the last check box straight to print; the normal order would lead to the buttons before
    // it.
    if (focused == m_ckbLimited) {
        m_btnPrint->setFocus();
        return;
    }
    focusNextChild();
    // Asked again because the focus has moved; leaving a range edit has also made its filter take
    // the typed number by now.
    QWidget* next = focusWidget();
    if (next == m_btnPreview1)
        m_btnNext->setFocus();
    else if (next == m_btnPreview2)
        m_btnPrint->setFocus();
    else if (next == m_bbtnPrinters)
        m_ckbLimited->setFocus();
}
