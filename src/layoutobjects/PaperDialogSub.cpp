// Paper lists and the preview of the paper choice dialogs.
#include "layoutobjects/PaperDialogSub.h"

#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/FontSub.h"
#include "core/MsgBoxPos.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fills the category and paper lists, runs the choice logic shared by the paper dialogs, and lays
// out and paints the preview. The entry functions turn formats into pairs of text and number;
// FillList stores the number in the row and ListObject reads it back. CategoryChosen, AddCustom
// and DeleteCustom refill the papers and end in SelectFormat of the derived dialog. Custom papers
// change in memory until done writes them. For the preview, PreviewGeometry gives pixel sizes,
// from which a dialog builds the scene that paintEvent draws.
QString Text(const AnsiString& bytes)
{
    return Cp932::toUnicode(bytes);
}

} // namespace

// Lists a category where the name changes between formats of the kind, with the index of its first
// format as object; formats of other kinds do not end a run. For A, A, B, A at 0 to 3 the result
// is A 0, B 2, A 3, or with unique just A 0, B 2.
QList<TPaperEntry> CategoryEntries(const TStandardFormats& standard, int kind, bool unique)
{
    QList<TPaperEntry> out;
    const AnsiString* previous = nullptr;
    for (size_t i = 0; i < standard.Formats.size(); ++i) {
        const TPaperFormat& f = standard.Formats[i];
        if (f.Kind != kind)
            continue;
        if (!previous || *previous != f.Category) {
            const QString name = Text(f.Category);
            const bool listed = std::any_of(out.begin(), out.end(),
                                            [&](const TPaperEntry& e) { return e.Text == name; });
            if (!unique || !listed)
                out.append({name, int(i)});
        }
        previous = &f.Category;
    }
    return out;
}

// Lists the papers of the category that format first belongs to. Without wholeFile the scan ends
// at the first format of another category or kind; with it the scan goes on past them. An index
// out of range gives an empty list.
QList<TPaperEntry> StandardPaperEntries(const TStandardFormats& standard, int first, bool wholeFile)
{
    QList<TPaperEntry> out;
    const auto& f = standard.Formats;
    if (first < 0 || size_t(first) >= f.size())
        return out;
    const TPaperFormat& head = f[first];
    const AnsiString* previous = nullptr;
    for (size_t i = first; i < f.size(); ++i) {
        if (f[i].Category != head.Category || f[i].Kind != head.Kind) {
            if (wholeFile)
                continue;
            break;
        }
        // Neighbours of the same name are variants of one paper; the row keeps the index of the
        // first, to which SelectFormat adds the offset of the direction.
        const bool variant = previous && *previous == f[i].Name;
        previous = &f[i].Name;
        if (variant)
            continue;
        const QString name = Text(f[i].Name);
        const bool listed =
            std::any_of(out.begin(), out.end(), [&](const TPaperEntry& e) { return e.Text == name; });
        if (!wholeFile || !listed) {
            out.append({name, int(i)});
            continue;
        }
        // A repeated name is numbered after the entries of its name so far and listed after them.
        const QString dash = name + QStringLiteral("－");
        const auto family = [&](const TPaperEntry& e) { return e.Text == name || e.Text.startsWith(dash); };
        const int same = int(std::count_if(out.begin(), out.end(), family));
        // The base of the reverse iterator points just past the last entry of the family, so the
        // insert keeps the family together. Formats X 5, Y 7, X 20 are listed with objects 5, 20,
        // 7, and the second X gets number 2.
        const auto last = std::find_if(out.rbegin(), out.rend(), family).base();
        out.insert(last, {dash + ToFullWidthW(QString::number(same + 1)), int(i)});
    }
    return out;
}

// The object is the custom id, not the position, so it must be looked up with Find.
QList<TPaperEntry> CustomPaperEntries(const TCustomFormats& custom, int kind)
{
    QList<TPaperEntry> out;
    for (const TCustomPaperFormat& c : custom.Formats)
        if (c.Format.Kind == kind)
            out.append({Text(c.Format.Name), c.Id});
    return out;
}

void FillList(QListWidget* list, const QList<TPaperEntry>& entries)
{
    // Keeps the clearing from running the row handlers. The list has no current row afterwards, so
    // callers choose one.
    const QSignalBlocker block(list);
    list->clear();
    for (const TPaperEntry& e : entries) {
        auto* item = new QListWidgetItem(e.Text, list);
        item->setData(Qt::UserRole, e.Object);
    }
}

// A negative row means the current row. Without an item there the result is -1, which callers take
// as nothing chosen.
int ListObject(const QListWidget* list, int row)
{
    if (row < 0)
        row = list->currentRow();
    const QListWidgetItem* item = list->item(row);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

int RowOfObject(const QListWidget* list, int object)
{
    for (int i = 0; i < list->count(); ++i)
        if (ListObject(list, i) == object)
            return i;
    return -1;
}

// Finds the paper whose variants include the index: the row with the largest object not above it.
// With objects 5, 20, 7 and index 8 that is the row of 7. The whole list is searched because
// numbered names break the rising order.
int RowOfVariant(const QListWidget* list, int index)
{
    int best = -1;
    for (int i = 0; i < list->count(); ++i) {
        const int object = ListObject(list, i);
        if (object <= index && (best < 0 || object > ListObject(list, best)))
            best = i;
    }
    return best;
}

int RowOfText(const QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

void ShowCustomEntry(QListWidget* categories, bool shown)
{
    const QString name = QStringLiteral("カスタム");
    const int row = RowOfText(categories, name);
    if (shown && row < 0) {
        auto* item = new QListWidgetItem(name, categories);
        item->setData(Qt::UserRole, 0);
    } else if (!shown && row >= 0) {
        delete categories->takeItem(row);
    }
}

// Radio buttons exclude each other among siblings, so each pair gets a parent of its own; on a
// shared page, checking a button of one pair would clear the other pair.
QWidget* RadioPair(QWidget* parent, QRadioButton* a, QRadioButton* b)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    a->setParent(box);
    b->setParent(box);
    row->addWidget(a);
    row->addWidget(b);
    row->addStretch();
    PaintCheckedBlue(a);
    PaintCheckedBlue(b);
    return box;
}

// Refuses to close just when the user cancels and the custom paper the caller passed does not
// exist: for -3, id 3 is looked up. DeleteCustom keeps that paper, so this concerns an id already
// missing when it was passed.
bool MayClosePaperDialog(QWidget* owner, bool accepted, int passedIndex, const TCustomFormats& custom)
{
    if (accepted || passedIndex >= 0 || custom.Find(-passedIndex) >= 0)
        return true;
    MessageBoxPos(owner, QStringLiteral("選択した用紙は削除されています  \r\n新しい用紙を設定してください"),
                  ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
    return false;
}

void SaveCustomPapers(QWidget* owner, const TCustomFormats& custom, bool& changed)
{
    if (!changed)
        return;
    changed = false;
    QString error;
    if (!SaveCustomFormats(CustomFormatPath(), custom, &error))
        MessageBoxPos(owner,
                      CustomFormatPath() + QStringLiteral("\r\nカスタム用紙を保存できませんでした  \r\n") + error,
                      ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconExclamation);
}

// Runs for OK and for cancel, so custom papers added or deleted are saved in both cases. A failed
// save shows a message and the dialog still closes.
void TPaperDialog::done(int result)
{
    if (!MayClosePaperDialog(this, result == Accepted, m_passedIndex, m_custom))
        return;
    SaveCustomPapers(this, m_custom, m_customChanged);
    QDialog::done(result);
}

void TPaperDialog::PlaceBesidePreview(QLayout* left)
{
    m_preview = new TPaperPreview(this);
    m_preview->setObjectName(QStringLiteral("pnlPreview"));
    m_noBarcode = Named<QLabel>(this, "lblNoBarcode", QStringLiteral("※バーコードは印刷できません"));
    auto* ok = MakeButton(this, "btnOK", QStringLiteral("OK"), true);
    auto* cancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(m_preview, 1);
    right->addWidget(m_noBarcode);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(ButtonRow({ok, cancel}));
}

// The category row is set first because ListPapers reads it. Call this before ConnectTab, or
// setting the rows runs the handlers.
void TPaperDialog::FillTab(TPaperTab& tab, bool unique)
{
    FillList(tab.category, CategoryEntries(m_standard, tab.kind, unique));
    ShowCustomEntry(tab.category, m_custom.HasKind(tab.kind));
    tab.category->setCurrentRow(0);
    ListPapers(tab);
    tab.paper->setCurrentRow(0);
    tab.remove->setEnabled(false);
}

void TPaperDialog::ConnectTab(TPaperTab* tab)
{
    connect(tab->category, &QListWidget::currentRowChanged, this, [this, tab] { CategoryChosen(*tab); });
    connect(tab->paper, &QListWidget::currentRowChanged, this, [this] { SelectFormat(); });
    connect(tab->add, &QPushButton::clicked, this, [this] { NewCustom(); });
    connect(tab->remove, &QPushButton::clicked, this, &TPaperDialog::DeleteCustom);
}

void TPaperDialog::CategoryChosen(TPaperTab& tab)
{
    if (m_updating)
        return;
    ListPapers(tab);
    tab.remove->setEnabled(CustomCategoryShown(tab));
    tab.paper->setCurrentRow(0);
    SelectFormat();
}

// Expects Paper and FormatIndex to be set and m_updating to be true, and clears m_updating at the
// end. A category name not in the list falls back to row 0. A custom id must match exactly, while
// a standard index finds the row of its first variant.
void TPaperDialog::ShowPaperInTab(TPaperTab& tab)
{
    tab.category->setCurrentRow(std::max(0, RowOfText(tab.category, Cp932::toUnicode(Paper.Category))));
    ListPapers(tab);
    tab.paper->setCurrentRow(FormatIndex < 0 ? RowOfObject(tab.paper, -FormatIndex)
                                             : RowOfVariant(tab.paper, FormatIndex));
    tab.remove->setEnabled(CustomCategoryShown(tab));
    m_updating = false;
}

void TPaperDialog::AddCustom(TPaperTab& tab, const TCustomPaperFormat& format, const TMultiUpSheet& sheet)
{
    m_custom.Add(format, sheet);
    m_customChanged = true;
    m_updating = true;
    ShowCustomEntry(tab.category, true);
    tab.category->setCurrentRow(RowOfText(tab.category, QStringLiteral("カスタム")));
    ListPapers(tab);
    // The new paper is taken to be the last row, which relies on Add appending to the formats.
    tab.paper->setCurrentRow(tab.paper->count() - 1);
    m_updating = false;
    SelectFormat();
    tab.remove->setEnabled(true);
}

void TPaperDialog::DeleteCustom()
{
    TPaperTab& tab = CurrentTab();
    const int id = ListObject(tab.paper);
    if (!CustomCategoryShown(tab) || id < 0)
        return;
    if (-id == m_passedIndex) {
        MessageBoxPos(this, QStringLiteral("使用中の用紙は削除できません  "), ProductTitle,
                      MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return;
    }
    // Read before ListPapers, which clears the current row. Deleting row 2 of three leaves two
    // rows and selects min(2, 1) = 1; deleting the only one removes the custom category and shows
    // the first category.
    const int row = tab.paper->currentRow();
    m_custom.Remove(id);
    m_customChanged = true;
    m_updating = true;
    ListPapers(tab);
    if (tab.paper->count() == 0) {
        ShowCustomEntry(tab.category, false);
        tab.category->setCurrentRow(0);
        ListPapers(tab);
        tab.paper->setCurrentRow(0);
    } else {
        tab.paper->setCurrentRow(std::min(row, tab.paper->count() - 1));
    }
    m_updating = false;
    tab.remove->setEnabled(CustomCategoryShown(tab) && m_custom.HasKind(tab.kind));
    SelectFormat();
}

// Compares the converted name, the form the formats hold, and only within one kind, so papers of
// different kinds may share a name.
bool CustomNameAccepted(QWidget* owner, QLineEdit* nameEdit, int kind, const TCustomFormats& custom)
{
    const AnsiString name = CustomPaperName(nameEdit->text());
    QString message;
    if (name.isEmpty())
        message = QStringLiteral("用紙名を入力してください  ");
    else if (std::any_of(custom.Formats.begin(), custom.Formats.end(), [&](const TCustomPaperFormat& c) {
                 return c.Format.Kind == kind && c.Format.Name == name;
             }))
        message = QStringLiteral("指定された用紙名はすでに使われています  ");
    if (message.isEmpty())
        return true;
    MessageBoxPos(owner, message, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
    nameEdit->setFocus();
    return false;
}

QString MmText(int tenths)
{
    return QString::asprintf("%.1f", tenths / 10.0);
}

void HideTabs(QTabWidget* pages)
{
    pages->tabBar()->hide();
    pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    pages->setFocusProxy(nullptr);
    pages->setFocusPolicy(Qt::NoFocus);
}

void CheckQuietly(QAbstractButton* button)
{
    // Handlers listen to clicks, so this runs none; the blue captions follow the toggles.
    button->setChecked(true);
}

// Scales the sheet, or the paper when shown is null, to fit 90 percent of the preview both ways.
// For a 400 x 400 preview and an area of 1000 x 1480 design units the box is 360, the scale
// min(360 / 1480, 360 / 1000) = 0.243 and the panel 243 x 360 pixels. A side of 0 or less returns
// early, before the division.
TPreviewGeometry PreviewGeometry(const TPaperFormat& paper, const TShownSheet* shown, QSize preview,
                                 bool roundBox)
{
    TPreviewGeometry g;
    const int areaW = TenthMmToDesign(shown ? shown->Width : paper.Width);
    const int areaH = TenthMmToDesign(shown ? shown->Height : paper.Height);
    if (areaW <= 0 || areaH <= 0)
        return g;
    const double boxW = roundBox ? double(RoundHalfAway(0.9 * preview.width())) : 0.9 * preview.width();
    const double boxH = roundBox ? double(RoundHalfAway(0.9 * preview.height())) : 0.9 * preview.height();
    g.Scale = std::min(boxH / areaH, boxW / areaW);
    const auto s = [&](double v) { return int(RoundHalfAway(v * g.Scale)); };
    g.Panel = QSize(s(areaW), s(areaH));
    g.Piece = QSize(s(TenthMmToDesign(paper.Width)), s(TenthMmToDesign(paper.Height)));
    if (shown) {
        g.Offset = QPoint(s(TenthMmToDesign(shown->Left)), s(TenthMmToDesign(shown->Top)));
        g.HorzGap = s(TenthMmToDesign(shown->HorzGap));
        g.VertGap = s(TenthMmToDesign(shown->VertGap));
        g.Columns = shown->Columns;
        g.Rows = shown->Rows;
    }
    // The count is held to the array size. Presets are already in design units, and this QRect
    // constructor takes an inclusive bottom right corner, hence the - 1: 10 to 30 pixels is 20
    // wide. The offset puts them on the first piece.
    for (int i = 0; i < std::clamp(int(paper.Count1), 0, PresetCount1); ++i) {
        const TPresetRect& r = paper.Rects1[i];
        g.Presets.append(QRect(QPoint(s(r.Left), s(r.Top)), QPoint(s(r.Right) - 1, s(r.Bottom) - 1))
                             .translated(g.Offset));
    }
    return g;
}

// Lays out the pieces row by row with a step of piece plus gap: with width 50, gap 5 and offset
// 10, column 2 starts at 2 * 55 + 10 = 120.
QList<QRect> PieceOutlines(const TPreviewGeometry& g)
{
    QList<QRect> out;
    // A damaged sheet may claim any count; the panel cannot show more than a few hundred pieces anyway.
    const int columns = std::clamp(g.Columns, 0, 200);
    const int rows = std::clamp(g.Rows, 0, 200);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            out.append(QRect(column * (g.Piece.width() + g.HorzGap) + g.Offset.x(),
                             row * (g.Piece.height() + g.VertGap) + g.Offset.y(), g.Piece.width(),
                             g.Piece.height()));
    return out;
}

TPaperPreview::TPaperPreview(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(240, 240);
}

void TPaperPreview::SetScene(const TPreviewScene& scene)
{
    m_scene = scene;
    update();
}

QRect TPaperPreview::PanelRect() const
{
    const QSize p = m_scene.Panel;
    return QRect((width() - p.width()) / 2, (height() - p.height()) / 2, p.width(), p.height());
}

void TPaperPreview::paintEvent(QPaintEvent*)
{
    if (m_scene.Panel.isEmpty())
        return;
    QPainter painter(this);
    const QRect panel = PanelRect();
    // Scene coordinates count from the panel's corner, so the origin moves there. Fill and
    // pictures come first so that frame, outlines and presets stay visible.
    painter.translate(panel.topLeft());
    painter.fillRect(QRect(QPoint(), panel.size()), m_scene.Fill);
    for (const QPoint& at : m_scene.PictureAt)
        painter.drawImage(at, m_scene.Picture);
    painter.setPen(m_scene.Frame);
    painter.drawRect(0, 0, panel.width() - 1, panel.height() - 1);
    painter.setPen(QColor(128, 128, 128));
    for (const QRect& r : m_scene.Pieces)
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::blue);
    for (const QRect& r : m_scene.Presets)
        painter.drawRect(r);
}

// The scene holds pixels for one widget size, so the owner must answer this signal with a new
// scene.
void TPaperPreview::resizeEvent(QResizeEvent*)
{
    emit Resized();
}
