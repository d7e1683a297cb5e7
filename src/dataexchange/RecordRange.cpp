// The record range of the output windows and its group of controls.
#include "dataexchange/RecordRange.h"

#include "addressbook/Inquiry.h"
#include "core/DialogSub.h"
#include "platform/IniFile.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// ---- the range ----

void TRecordRange::ReadSettings(const TMemIniFile& ini, const QString& section)
{
    DataSelect = ini.ReadInteger(section, QStringLiteral("DataSelect"), dsList);
    // An unknown choice falls back to the selected rows. The two positions are taken as they
    // stand, because the number of rows is not known here; Fit checks them later.
    if (DataSelect < dsList || DataSelect > dsAll)
        DataSelect = dsList;
    BeginPos = ini.ReadInteger(section, QStringLiteral("BeginPos"), 0);
    EndPos = ini.ReadInteger(section, QStringLiteral("EndPos"), 0);
}

void TRecordRange::WriteSettings(TMemIniFile& ini, const QString& section) const
{
    // InitDataRange sets DataSelect to -1 for a moment; a negative value is not written out.
    ini.WriteInteger(section, QStringLiteral("DataSelect"), std::max(DataSelect, 0));
    ini.WriteInteger(section, QStringLiteral("BeginPos"), BeginPos);
    ini.WriteInteger(section, QStringLiteral("EndPos"), EndPos);
}

// Brings stored positions into a list of shownCount rows, counted from 1. With 50 rows, 10 to 80
// becomes 10 to 50, 60 to 80 becomes 1 to 50, and 30 to 20 becomes 1 to 20. An empty list makes
// both positions and all limits 0.
void TRecordRange::Fit(int shownCount)
{
    BeginMin = EndMin = shownCount > 0 ? 1 : 0;
    BeginMax = EndMax = shownCount;
    if (BeginPos < 1 || BeginPos > EndMax)
        BeginPos = BeginMin;
    if (EndPos < 1 || EndPos > EndMax)
        EndPos = EndMax;
    if (EndPos < BeginPos)
        BeginPos = BeginMin;
}

// Keeps the begin from passing the end by pushing the end along: 10 to 20 with a new begin of 30
// becomes 30 to 30. The value must already be within the limits.
void TRecordRange::SetBegin(int value)
{
    BeginPos = value;
    if (EndPos < BeginPos)
        EndPos = BeginPos;
}

// The mirror of SetBegin: 10 to 20 with a new end of 5 becomes 5 to 5.
void TRecordRange::SetEnd(int value)
{
    EndPos = value;
    if (EndPos < BeginPos)
        BeginPos = EndPos;
}

// Moves by delta and stops at the limits: from 3, a step of -10 gives 1. False means the position
// was already at the limit, so the caller need not refresh anything.
bool TRecordRange::StepBegin(int delta)
{
    const int value = std::clamp(BeginPos + delta, BeginMin, BeginMax);
    if (value == BeginPos)
        return false;
    SetBegin(value);
    return true;
}

bool TRecordRange::StepEnd(int delta)
{
    const int value = std::clamp(EndPos + delta, EndMin, EndMax);
    if (value == EndPos)
        return false;
    SetEnd(value);
    return true;
}

namespace {

// The value of a text of single-byte digits within min..max.
std::optional<int> RangeText(const QString& text, int min, int max)
{
    const QString trimmed = text.trimmed();
    // Nine digits at most keep toInt within the range of an int. The comparison with '0' to '9'
    // also refuses signs and full-width digits, which QChar::isDigit would let through.
    if (trimmed.isEmpty() || trimmed.size() > 9 || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return std::nullopt;
    const int value = trimmed.toInt();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

// False means the text is no number within the limits, and the range is left alone. A number equal
// to the one noted when the edit got the focus is accepted without setting anything.
bool TRecordRange::TakeBeginText(const QString& text)
{
    const std::optional<int> value = RangeText(text, BeginMin, BeginMax);
    if (!value)
        return false;
    if (*value != BeginOnEnter)
        SetBegin(*value);
    return true;
}

bool TRecordRange::TakeEndText(const QString& text)
{
    const std::optional<int> value = RangeText(text, EndMin, EndMax);
    if (!value)
        return false;
    if (*value != EndOnEnter)
        SetEnd(*value);
    return true;
}

// An unchanged count keeps the user's range. Another count widens it to the whole list: 10 to 20
// becomes 1 to 40 when the list goes from 50 to 40 rows. Fit, in contrast, keeps what it can of
// stored positions.
void TRecordRange::ListChanged(int shownCount)
{
    if (shownCount == EndMax)
        return;
    BeginMin = EndMin = shownCount > 0 ? 1 : 0;
    BeginMax = EndMax = shownCount;
    BeginPos = BeginMin;
    EndPos = EndMax;
}

int TRecordRange::Count(const TAddressListRows& rows) const
{
    switch (DataSelect) {
    case dsList:
        return rows.GetSelectedCount();
    case dsRange:
        // A begin of 0 occurs with an empty list, where the formula would give 1. Otherwise both
        // ends count: 10 to 20 is 11 records.
        return BeginPos == 0 ? 0 : EndPos - BeginPos + 1;
    case dsAll:
        return rows.GetRecordCount();
    default:
        return 0;
    }
}

// Turns the choice into row indexes from 0, both ends included: positions 10 to 20 become 9 to 19.
// When there is nothing to walk, as in an empty list, last is -1 and a loop from first to last
// does not run.
void RangeIndexBounds(const TRecordRange& range, const TAddressListRows& rows, int& first, int& last)
{
    first = 0;
    last = -1;
    switch (range.DataSelect) {
    case dsList:
        first = rows.GetFirstSelectedIndex();
        last = rows.GetLastSelectedIndex();
        break;
    case dsRange:
        first = range.BeginPos - 1;
        last = range.EndPos - 1;
        break;
    case dsAll:
        last = rows.GetRecordCount() - 1;
        break;
    default:
        break;
    }
    first = std::max(first, 0);
}

// Calls visit for each record of the range with the cursor already placed on it, and stops when
// visit returns false. The result counts the visited records, the one that stopped the walk
// included. It can be lower than Count, because rows whose record is not found are skipped.
int WalkRecordRange(const TRecordRange& range, const TAddressListRows& rows, TAdrsTableCursor& cursor,
                    const std::function<bool()>& visit)
{
    int first = 0;
    int last = -1;
    RangeIndexBounds(range, rows, first, last);
    int visited = 0;
    for (int index = first; index <= last; ++index) {
        // The bounds of a selection may enclose unselected rows: with rows 2, 5 and 7 selected,
        // indexes 2 to 7 are tested and three are visited.
        if (range.DataSelect == dsList && !rows.IsSelected(index))
            continue;
        const int recNo = rows.GetRecNo(index);
        if (recNo < 0 || !cursor.FindRecNo(recNo))
            continue;
        ++visited;
        if (!visit())
            break;
    }
    return visited;
}

// ---- the group of controls ----

TRecordRangeGroup::TRecordRangeGroup(QWidget* parent, const QString& title, const QString& countTitle)
    : QGroupBox(title, parent)
{
    setObjectName(QStringLiteral("grpSelect"));
    auto* root = new QVBoxLayout(this);
    auto* pnlSelect = Named<QWidget>(this, "pnlSelect");
    auto* choices = new QVBoxLayout(pnlSelect);
    choices->setContentsMargins(0, 0, 0, 0);
    m_rbList = Named<QRadioButton>(pnlSelect, "rbList", QStringLiteral("一覧で選択したデータ"));
    m_rbRange = Named<QRadioButton>(pnlSelect, "rbRange", QStringLiteral("数値で範囲を指定"));
    m_rbAll = Named<QRadioButton>(pnlSelect, "rbAll", QStringLiteral("一覧に表示されているすべてのデータ"));
    choices->addWidget(m_rbList);
    choices->addWidget(m_rbRange);

    auto* range = new QHBoxLayout;
    range->setContentsMargins(20, 0, 0, 0);
    // Builds one edit with its arrows and label and stores them through the references. The wiring
    // inside depends on which member was passed in.
    const auto rangeEdit = [&](const char* editName, const char* udName, const char* labelName,
                               const QString& caption, QLineEdit*& edit, QWidget*& ud, QLabel*& label) {
        edit = Named<QLineEdit>(pnlSelect, editName);
        edit->setMaxLength(6);
        edit->setFixedWidth(64);
        edit->setAlignment(Qt::AlignRight);
        SetImeMode(edit, imClose);
        edit->installEventFilter(this);
        QToolButton *up = nullptr, *down = nullptr;
        ud = UpDownArrows(pnlSelect, udName, edit, "btnUp", up, "btnDown", down);
        // Here edit is the member itself under another name and has just been assigned, so the
        // comparison is true in the first call and false in the second. The step handler copies
        // the result, as it outlives this call.
        const bool begin = edit == m_edtRangeBegin;
        const auto step = [this, begin](int delta) {
            if (m_range.DataSelect != dsRange)
                return;
            if (begin ? m_range.StepBegin(delta) : m_range.StepEnd(delta)) {
                ShowRange();
                UpdateTargetCount();
            }
        };
        connect(up, &QToolButton::clicked, this, [step] { step(1); });
        connect(down, &QToolButton::clicked, this, [step] { step(-1); });
        label = Named<QLabel>(pnlSelect, labelName, caption);
        // The arrows touch their edit, as one control.
        auto* box = new QHBoxLayout;
        box->setSpacing(0);
        box->addWidget(edit);
        box->addWidget(ud);
        range->addLayout(box);
        range->addWidget(label);
    };
    rangeEdit("edtRangeBegin", "udRangeBegin", "lblRangeBegin", QStringLiteral("件目 ～"), m_edtRangeBegin,
              m_udRangeBegin, m_lblRangeBegin);
    rangeEdit("edtRangeEnd", "udRangeEnd", "lblRangeEnd", QStringLiteral("件目"), m_edtRangeEnd, m_udRangeEnd,
              m_lblRangeEnd);
    range->addStretch();
    choices->addLayout(range);
    choices->addWidget(m_rbAll);
    root->addWidget(pnlSelect);

    auto* count = new QHBoxLayout;
    count->addStretch();
    count->addWidget(Named<QLabel>(this, "lblDataCountTitle", countTitle));
    m_lblDataCount = Named<QLabel>(this, "lblDataCount", QStringLiteral("000000 件"));
    count->addWidget(m_lblDataCount);
    root->addLayout(count);

    // The tags count up from dsList, so the buttons in the loop must stand in the order of the
    // DataSelect values.
    int tag = dsList;
    for (QRadioButton* rb : {m_rbList, m_rbRange, m_rbAll}) {
        PaintCheckedBlue(rb);
        connect(rb, &QRadioButton::toggled, this, [this, tag](bool on) {
            // A change of choice toggles two buttons, one off and one on; acting on the second
            // alone handles it once.
            if (on)
                ChooseDataSelect(tag);
        });
        ++tag;
    }
    auto* enter = new TEnterMovesFocus(this);
    enter->addNext(m_rbRange);
    enter->addNext(m_rbAll);
}

// Keeps a pointer to rows, which must therefore live as long as the group uses it. The order
// matters: the positions are fitted and shown first, then the choice is made, which counts the
// records and emits targetCountChanged.
void TRecordRangeGroup::InitDataRange(const TRecordRange& stored, const TAddressListRows& rows)
{
    m_rows = &rows;
    m_range = stored;
    m_range.TargetCount = 0;
    m_range.Fit(rows.GetRecordCount());
    ShowRange();
    // Switched off first, since ChooseDataSelect switches the controls off only when it leaves
    // dsRange.
    EnableRangeControls(false);
    const int choice = std::clamp(stored.DataSelect, int(dsList), int(dsAll));
    // No choice equals -1, so ChooseDataSelect does not return early and does its full work even
    // for the stored choice.
    m_range.DataSelect = -1;
    QRadioButton* button = choice == dsRange ? m_rbRange : (choice == dsAll ? m_rbAll : m_rbList);
    // A button that is already checked emits no toggled signal, so the choice is then made by a
    // direct call.
    if (button->isChecked())
        ChooseDataSelect(choice);
    else
        button->setChecked(true);
}

void TRecordRangeGroup::UpdateDataRange()
{
    if (!m_rows)
        return;
    const int before = m_range.EndMax;
    m_range.ListChanged(m_rows->GetRecordCount());
    if (m_range.EndMax != before)
        ShowRange();
    // Counted even when the number of rows is the same, as the selection in the list may have
    // changed.
    UpdateTargetCount();
}

void TRecordRangeGroup::ChooseDataSelect(int choice)
{
    if (choice == m_range.DataSelect)
        return;
    // The old choice is looked at before it is replaced, the new one after.
    if (m_range.DataSelect == dsRange)
        EnableRangeControls(false);
    m_range.DataSelect = choice;
    if (choice == dsRange)
        EnableRangeControls(true);
    UpdateTargetCount();
}

void TRecordRangeGroup::EnableRangeControls(bool on)
{
    SetEditEnabled(m_edtRangeBegin, on);
    SetEditEnabled(m_edtRangeEnd, on);
    for (QWidget* w : {m_udRangeBegin, m_udRangeEnd, static_cast<QWidget*>(m_lblRangeBegin),
                       static_cast<QWidget*>(m_lblRangeEnd)})
        w->setEnabled(on);
}

void TRecordRangeGroup::ShowRange()
{
    m_edtRangeBegin->setText(QString::number(m_range.BeginPos));
    m_edtRangeEnd->setText(QString::number(m_range.EndPos));
}

void TRecordRangeGroup::UpdateTargetCount()
{
    m_range.TargetCount = m_rows ? m_range.Count(*m_rows) : 0;
    m_lblDataCount->setText(QString::number(m_range.TargetCount) + QStringLiteral(" 件"));
    emit targetCountChanged(m_range.TargetCount);
}

// The leave step of a range edit; true when its position changed.
bool TRecordRangeGroup::LeaveEdit(QLineEdit* edit)
{
    // Takes over the typed number, or puts back the one noted on entering when the text is
    // refused. With 10 to 20, a begin of 30 gives 30 to 30, so ShowRange rewrites both edits and
    // the count becomes 1.
    const bool begin = edit == m_edtRangeBegin;
    const int before = begin ? m_range.BeginPos : m_range.EndPos;
    const bool taken = begin ? m_range.TakeBeginText(edit->text()) : m_range.TakeEndText(edit->text());
    if (!taken) {
        edit->setText(QString::number(begin ? m_range.BeginOnEnter : m_range.EndOnEnter));
        return false;
    }
    const int after = begin ? m_range.BeginPos : m_range.EndPos;
    if (after == before)
        return false;
    edit->selectAll();
    ShowRange();
    if (m_range.DataSelect == dsRange)
        UpdateTargetCount();
    return true;
}

bool TRecordRangeGroup::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != m_edtRangeBegin && edit != m_edtRangeEnd)
        return QGroupBox::eventFilter(watched, event);
    const bool begin = edit == m_edtRangeBegin;
    switch (event->type()) {
    // Notes the position on entering, for LeaveEdit to compare with and to fall back on.
    case QEvent::FocusIn:
        (begin ? m_range.BeginOnEnter : m_range.EndOnEnter) = begin ? m_range.BeginPos : m_range.EndPos;
        break;
    case QEvent::FocusOut:
        LeaveEdit(edit);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        int delta = 0;
        switch (key) {
        case Qt::Key_Up:
            delta = 1;
            break;
        case Qt::Key_PageUp:
            delta = 10;
            break;
        case Qt::Key_Down:
            delta = -1;
            break;
        case Qt::Key_PageDown:
            delta = -10;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The first Enter after a new number takes it over and stays in the edit; the next one
            // changes nothing and moves the focus on. A refused text is put back, and the focus
            // moves on as well.
            if (!LeaveEdit(edit))
                if (QWidget* next = TEnterMovesFocus::nextInTabOrder(edit))
                    TEnterMovesFocus::focusWithCaretAtEnd(next);
            return true;
        default:
            return QGroupBox::eventFilter(watched, event);
        }
        // The step starts from the position held in m_range and not from the text in the edit.
        if (begin ? m_range.StepBegin(delta) : m_range.StepEnd(delta)) {
            ShowRange();
            UpdateTargetCount();
        }
        // Consumed at the limits too, so the edit does not handle these keys itself.
        return true;
    }
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}
