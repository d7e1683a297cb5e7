// The text import window.
#include "dataexchange/FImport.h"

#include "addressbook/AdrsList.h"
#include "addressbook/GrpEdt.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/PrtctMemoEdt.h"
#include "core/WindowPlace.h"
#include "core/AdrsFolderList.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/CategoryNames.h"
#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "dataexchange/ConstIn.h"
#include "dataexchange/ImportTable.h"
#include "dataexchange/SetOrdVw.h"
#include "maintenance/TableTools.h"
#include "platform/IniFile.h"
#include "platform/PathBoxes.h"
#include "platform/RegularFile.h"
#include "search/ConAdrsDicClass.h"
#include "search/PosDicClass.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Lets the user pick a text file, map its columns to the address book's items and run the import.
// LoadFilePreview reads the first record into the column grid; buttons, keys and drops change
// m_mapping, which ShowMapping copies to the screen. btnImportClick goes through CheckBeforeRun, a
// backup and RunImport, which hands mapping, settings and lookups to TImportRun and keeps the
// counts in m_result for the report. m_fileLoaded gates the mapping and the run, and a refused
// file leaves the former one in place. m_running bars closing and a second start while events are
// handled within a run.
const QString Filters =
    QStringLiteral("テキストファイル (*.txt);;ＣＳＶファイル (*.csv);;すべてのファイル (*)");
// Holds the kind of a mapped part beside its text, so that TPartDelegate can colour a cell without
// knowing the mapping.
constexpr int KindRole = Qt::UserRole + 1;

// A grid that frames its current row while it has the focus: the style's own mark is lost in the row's
// highlight, and a grid that has the focus looked like one that has not.
class TFocusGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QTableWidget::paintEvent(event);
        const QModelIndex current = currentIndex();
        // Without focus or a current cell there is nothing to frame.
        if (!hasFocus() || !current.isValid())
            return;
        // The frame ends at the last column or at the viewport's edge, whichever comes first.
        // Columns of 272 pixels scrolled by 136 end at 136, even in a viewport 300 wide.
        const int right = std::min(viewport()->width(), horizontalHeader()->length() - horizontalOffset());
        const QRect row = QRect(0, rowViewportPosition(current.row()), right, rowHeight(current.row()))
                              .intersected(viewport()->rect());
        // A current row that is scrolled out of view leaves an empty rectangle.
        if (row.isEmpty())
            return;
        QPainter painter(viewport());
        QPen pen(palette().color(QPalette::Active, QPalette::Text), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The pen is two pixels wide and centred on the outline; the inset of one pixel keeps the
        // frame inside its row.
        painter.drawRect(row.adjusted(1, 1, -1, -1));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTableWidget::focusInEvent(event);
        // The frame spans the whole row, so the viewport is redrawn and not just the current cell.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QTableWidget::focusOutEvent(event);
        // Redraws to take the frame away again.
        viewport()->update();
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableWidget::currentChanged(current, previous);
        // The frame must vanish from the old row and appear on the new one.
        viewport()->update();
    }
};

// The file-column grid marks what it drags, so the mapping grid knows a column when one comes.
class TColumnGrid : public TFocusGrid
{
public:
    using TFocusGrid::TFocusGrid;

protected:
    // The private type also keeps other programs' drags apart: the mapping grid accepts a drop
    // only when this format is present.
    QStringList mimeTypes() const override { return {ImportColumnMime}; }
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override
    {
        auto* data = new QMimeData;
        // The row number travels as decimal text, with -1 for an empty selection. The drop handler
        // tests just the format and takes the column from SrcColumn, which works because the
        // dragged row is the current one.
        data->setData(ImportColumnMime, QByteArray::number(items.isEmpty() ? -1 : items.constFirst()->row()));
        return data;
    }
};

// Column cells shown for a blank first-line text are red (yellow when selected), constants blue (aqua).
class TPartDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Runs first because it fills the palette for the cell; colours set before it could be
        // overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const int kind = index.data(KindRole).toInt();
        const bool selected = option->state & QStyle::State_Selected;
        QColor colour;
        if (kind == TImportPartSpec::BlankColumn)
            colour = selected ? QColor(Qt::yellow) : QColor(Qt::red);
        else if (kind == TImportPartSpec::Constant)
            colour = selected ? QColor(Qt::cyan) : QColor(Qt::blue);
        if (colour.isValid()) {
            // Both roles are set because a selected cell is drawn with HighlightedText and any
            // other with Text.
            option->palette.setColor(QPalette::Text, colour);
            option->palette.setColor(QPalette::HighlightedText, colour);
        }
    }
};

// Gives both item grids the same behaviour: whole rows, one at a time, not editable in place. The
// type parameter lets the file's columns use the grid that can be dragged from.
template <class G = TFocusGrid> G* Grid(QWidget* parent, const char* name)
{
    auto* grid = Named<G>(parent, name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control; the arrow keys move within it.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Scrolling by item makes a scroll bar step one column or row. The arrow keys and the drag
    // over the header in eventFilter add or subtract 1 and rely on this.
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The starting height; FitToScreen takes some of it away on a low screen.
    grid->setFixedHeight(ScaleByDpi(260, 1));
    SetImeMode(grid, imClose);
    return grid;
}

QToolButton* PartButton(QWidget* parent, const char* name, const QString& caption, const char* picture)
{
    auto* button = Named<QToolButton>(parent, name);
    button->setText(caption);
    // The up and down buttons come with an empty caption and show their picture alone.
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    SetButtonPicture(button, QLatin1String(picture));
    // Gives the buttons of the column a common least width; BuildWindow takes it back for the
    // browse button, which stands beside the path.
    button->setMinimumWidth(ScaleByDpi(84, 1));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

bool IsEnter(QEvent* event)
{
    // The type is tested before the cast, since only a key event may be read as QKeyEvent.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return is the main key, Enter the one on the number pad.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QString ErrorFilePath()
{
    // Put together on each call, so it follows the DataFolder of the moment. LoadFilePreview
    // compares against it and RunImport writes to it, so both must get the path here.
    return DataFolder + QStringLiteral("InError.txt");
}

QString NoteFilePath()
{
    // Built like the error file's path and likewise refused as input.
    return DataFolder + QStringLiteral("InNote.txt");
}

// The converter's answer for a complete address; its failures leave the address as it is.
std::optional<TImportCompletion> Complete(TContinualAdrsSearch& converter, const AnsiString& address)
{
    try {
        // Only 0 counts as a full answer here, whereas PostalFit can also work with 1.
        if (converter.Search(address) != 0)
            return std::nullopt;
        const TAdrsConvResultRec& r = converter.GetResult(true);
        // The length is bounded by the array's size, so a field filled to its last byte without a
        // closing zero is not read past its end.
        const auto text = [](const char* field, std::size_t size) {
            return AnsiString(field, qsizetype(qstrnlen(field, uint(size))));
        };
        TImportCompletion c;
        c.postal = text(r.PostalCode, sizeof r.PostalCode);
        c.municipality = text(r.JisCode, sizeof r.JisCode);
        c.block = text(r.BlockCode, sizeof r.BlockCode);
        c.latitude = r.Latitude;
        c.longitude = r.Longitude;
        return c;
    } catch (const std::exception&) {
        // An exception counts as no answer, so a single address cannot stop the import.
        return std::nullopt;
    }
}

// Whether the postal data holds a 7-digit code and, for an address, whether the code is one of its own: the
// code's towns are compared with the municipality and town the converter reads from the address. A town the
// converter does not know leaves the municipality to decide.
TPostalFit PostalFit(TPosSearch& postal, TContinualAdrsSearch& converter, const AnsiString& code,
                     const AnsiString& address)
{
    // One town or office that carries the wanted code, with the municipality it belongs to.
    struct TPlace
    {
        AnsiString jis, reading, name;
    };
    QList<TPlace> places;
    try {
        if (postal.Search(code) != 0)
            return TPostalFit::UnknownCode;
        for (int c = 0; c < postal.CityCount(); ++c) {
            const TPosCityRec city = postal.GetCity(c);
            // Two passes per municipality: 0 goes through its towns, 1 through its offices.
            for (int kind = 0; kind < 2; ++kind) {
                // ListTowns fills the list that TownCount and GetTown read, so it has to come
                // before them. A pass without entries or with a failed listing is skipped.
                if ((kind == 0 ? city.TownCount : city.OfficeCount) == 0 || postal.ListTowns(c, kind) != 0)
                    continue;
                for (int t = 0; t < postal.TownCount(); ++t) {
                    const TPosTownRec town = postal.GetTown(t);
                    // The list holds a municipality's entries, not just the matches, so each code
                    // is compared again.
                    if (FieldText(town.PostalCode) == code)
                        places.append(
                            {FieldText(city.JisCode), FieldText(town.Reading), FieldText(town.Name)});
                }
            }
        }
    } catch (const std::exception&) {
        // A failed lookup is treated like a code that does not exist.
        return TPostalFit::UnknownCode;
    }
    if (places.isEmpty())
        return TPostalFit::UnknownCode;
    // With no address to compare, the code's existence is enough.
    if (address.isEmpty())
        return TPostalFit::Fits;
    // An address of its prefecture alone takes every code of the prefecture.
    AnsiString prefecture, rest;
    if (SplitPrefecture(address, prefecture, rest) && TrimAnsiText(rest).isEmpty()) {
        // The position in the name list, counted from 1 and padded to two digits, is the start of
        // a JIS municipality code: the first prefecture gives "01", the thirteenth "13".
        const AnsiString code =
            AnsiString::number(PrefectureNames().indexOf(ToWide(prefecture)) + 1).rightJustified(2, '0');
        // One place within the prefecture is enough, as a code may belong to several places.
        const bool inside = std::any_of(places.cbegin(), places.cend(),
                                        [&](const TPlace& p) { return p.jis.startsWith(code); });
        return inside ? TPostalFit::Fits : TPostalFit::OtherAddress;
    }
    try {
        const int rc = converter.Search(address);
        // Go on with 0 and 1 only; after any other answer there is no municipality to compare.
        if (rc != 0 && rc != 1)
            return TPostalFit::OtherAddress;
        // Called here with false, while Complete passes true; the result is read for the
        // municipality and the text after it.
        const TAdrsConvResultRec& r = converter.GetResult(false);
        const AnsiString jis = FieldText(r.JisCode);
        const AnsiString rest = FieldText(r.Rest);
        const AnsiString reading = FieldText(r.RestKana);
        for (const TPlace& p : places) {
            // A place without a town is the municipality's own code.
            const bool town =
                rc == 1 || p.name.isEmpty() || (p.reading == reading && rest.startsWith(p.name));
            // Municipality and town must fit in the same place. Taking the municipality from one
            // place and the town from another would pass addresses that the code does not cover.
            if (p.jis == jis && town)
                return TPostalFit::Fits;
        }
    } catch (const std::exception&) {
        return TPostalFit::OtherAddress;
    }
    // The code exists, but none of its places fits the address.
    return TPostalFit::OtherAddress;
}

// Long work between whose steps the window handles its events now and then.
class TEventBreaks
{
public:
    // The clock starts with the object, so the first break is due one interval after the work
    // begins.
    TEventBreaks() { m_since.start(); }
    // Asks whether a break is due and, if so, begins the next interval at once. The time the
    // caller then spends on events counts towards that interval. A call too early changes nothing.
    bool Due()
    {
        if (m_since.elapsed() < TFileImport::RunEventsEveryMs)
            return false;
        m_since.restart();
        return true;
    }

private:
    QElapsedTimer m_since;
};

// The limit's unread lines, or nothing.
QString UnreadText(const TImportRunResult& result)
{
    // Unless the limit was reached, the report gets no such section.
    if (!result.limitReached)
        return QString();
    return QStringLiteral("\r\n\r\n読み込まなかった件数 : ") + QString::number(result.unreadCount) +
           QStringLiteral(" 件  \r\n読み込まなかった最初の行 : ファイルの ") +
           QString::number(result.firstUnreadLine) + QStringLiteral(" 行目  ");
}

} // namespace

TImportLookups OpenBookLookups(const TAddressList& list)
{
    // Gathers what the import looks up in the open book. The address converter, the postal check
    // and the time are missing here, because RunImport adds them with objects that live as long as
    // the run.
    TImportLookups lookups;
    lookups.groupNames = GroupNames;
    // Titles are converted to the book's narrow text, the form in which the import compares them,
    // and each is paired with its record number.
    for (int i = 0; i < list.GetSenderCount(); ++i)
        lookups.senders.append({ToAnsi(list.GetSenderTitle(i)), list.GetSenderRecNo(i)});
    // The lambda reads the global list when it is called, not when the lookups are gathered.
    lookups.isMajorCode = [](int code) {
        return std::any_of(MajorCategoryNames.cbegin(), MajorCategoryNames.cend(),
                           [code](const CodedName& n) { return n.code == code; });
    };
    lookups.isMinorCode = [](int major, int code) {
        // The major code is checked before it serves as an index. Codes count from 1 and lists
        // from 0, so major 1 uses list 0.
        if (major < 1 || major > MajorCategoryCount)
            return false;
        const CodedNameList& minors = MinorCategoryLists[std::size_t(major - 1)];
        return std::any_of(minors.cbegin(), minors.cend(),
                           [code](const CodedName& n) { return n.code == code; });
    };
    return lookups;
}

// ---- creation ----

TFileImport::TFileImport(QWidget* owner, TFileImportSource source)
    : QDialog(owner), m_source(std::move(source))
{
    setObjectName(QStringLiteral("FileImport"));
    setWindowTitle(QStringLiteral("テキストファイルの取り込み"));
    setProperty("helpTopic", HelpTopic);
    // The order matters. The controls must exist before settings fill them, and ApplyEnabling
    // reads the states set by LoadSettings. FitToScreen measures the height that adjustSize gives,
    // and LoadPosition needs the final size to centre the window.
    BuildWindow();
    LoadSettings();
    ResetMatchingControls();
    InitDestGrid();
    InitSrcGrid();
    ApplyEnabling();
    adjustSize();
    FitToScreen();
    LoadPosition();
}

TFileImport::~TFileImport()
{
    // The position is kept even when the window is cancelled, unlike the other settings, which are
    // saved after a completed import.
    SavePosition();
}

void TFileImport::BuildWindow()
{
    auto* root = new QVBoxLayout(this);
    // Ties the window to its layout's size, so that it follows when FitToScreen shrinks the grids.
    root->setSizeConstraint(QLayout::SetFixedSize);
    // The three groups in a part of their own, which scrolls on a screen too low for them (FitToScreen).
    m_groups = new QWidget(this);
    auto* groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_groups);

    auto* gbxFile = Named<QGroupBox>(this, "gbxFile", QStringLiteral("方法とファイルの設定"));
    m_gbxFile = gbxFile;
    {
        auto* grid = new QGridLayout(gbxFile);
        m_rbImportAdd = Named<QRadioButton>(gbxFile, "rbImportAdd", QStringLiteral("追加"));
        m_rbImportUpdate = Named<QRadioButton>(gbxFile, "rbImportUpdate", QStringLiteral("更新"));
        auto* types = new QHBoxLayout;
        types->addWidget(m_rbImportAdd);
        types->addWidget(m_rbImportUpdate);
        types->addStretch();
        grid->addWidget(new QLabel(QStringLiteral("取り込み方法："), gbxFile), 0, 0);
        grid->addLayout(types, 0, 1, 1, 2);
        m_edtFile = Named<TPathLineEdit>(gbxFile, "edtFile");
        // The path field takes at most 200 characters; longer text is cut.
        m_edtFile->setMaxLength(200);
        SetImeMode(m_edtFile, imClose);
        auto* browse = PartButton(gbxFile, "bbtnBrowseFile", QStringLiteral("参照"), "FOLDER");
        // Undoes the least width and the stretching that PartButton sets for the column of
        // buttons.
        browse->setMinimumWidth(0);
        browse->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(browse, &QToolButton::clicked, this, &TFileImport::bbtnBrowseFileClick);
        grid->addWidget(new QLabel(QStringLiteral("取り込むファイル："), gbxFile), 1, 0);
        grid->addWidget(m_edtFile, 1, 1);
        grid->addWidget(browse, 1, 2);
        m_lblEncoding = Named<QLabel>(gbxFile, "lblEncoding", QString());
        grid->addWidget(m_lblEncoding, 2, 1, 1, 2);
    }
    groups->addWidget(gbxFile);

    auto* gbxItem = Named<QGroupBox>(this, "gbxItem", QStringLiteral("項目の設定"));
    m_gbxItem = gbxItem;
    {
        auto* box = new QVBoxLayout(gbxItem);
        auto* matching = new QGridLayout;
        m_rbRecNo = Named<QRadioButton>(gbxItem, "rbRecNo", QStringLiteral("レコード番号"));
        m_rbCustomCode = Named<QRadioButton>(gbxItem, "rbCustomCode", QStringLiteral("顧客コード"));
        m_cbxMatchingFileItem = Named<QComboBox>(gbxItem, "cbxMatchingFileItem");
        m_cbxMatchingFileItem->setMinimumWidth(ScaleByDpi(160, 1));
        SetImeMode(m_cbxMatchingFileItem, imClose);
        matching->addWidget(new QLabel(QStringLiteral("突き合わせる項目："), gbxItem), 0, 0);
        matching->addWidget(new QLabel(QStringLiteral("アドレス帳の項目："), gbxItem), 0, 1);
        matching->addWidget(m_rbRecNo, 0, 2);
        matching->addWidget(m_rbCustomCode, 0, 3);
        matching->addWidget(new QLabel(QStringLiteral("取り込むファイルの項目："), gbxItem), 1, 1);
        matching->addWidget(m_cbxMatchingFileItem, 1, 2, 1, 2);
        matching->setColumnStretch(4, 1);
        box->addLayout(matching);

        auto* grids = new QGridLayout;
        grids->addWidget(new QLabel(QStringLiteral("取り込む項目："), gbxItem), 0, 0);
        grids->addWidget(new QLabel(QStringLiteral("ファイルの１件目の項目："), gbxItem), 0, 2);
        m_sgDest = Grid(gbxItem, "sgDest");
        m_sgDest->setColumnCount(ImportPartCount);
        m_sgDest->setRowCount(ImportItemCount);
        // Colours the parts by the kind that ShowMapping stores in the cells.
        m_sgDest->setItemDelegate(new TPartDelegate(m_sgDest));
        m_sgDest->verticalHeader()->setFixedWidth(ScaleByDpi(114, 1));
        m_sgDest->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_sgDest->horizontalHeader()->setDefaultSectionSize(ScaleByDpi(136, 1));
        m_sgDest->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_sgDest->horizontalHeader()->setFixedHeight(m_sgDest->fontMetrics().height() + 4);
        // 114 for the captions, two part columns of 136 and 20 more make 406 before scaling, so
        // two parts are in view at a time.
        m_sgDest->setFixedWidth(ScaleByDpi(114 + 2 * 136 + 20, 1));
        QStringList parts;
        for (int part = 1; part <= ImportPartCount; ++part)
            parts << QStringLiteral("第") + QString::number(part) + QStringLiteral("項目");
        m_sgDest->setHorizontalHeaderLabels(parts);
        // The caption of the item column sits in the corner.
        if (auto* corner = m_sgDest->findChild<QAbstractButton*>()) {
            auto* label = new QLabel(QStringLiteral("項目名"), corner);
            auto* layout = new QHBoxLayout(corner);
            layout->setContentsMargins(4, 0, 0, 0);
            layout->addWidget(label);
            // Keeps clicks from the corner button, whose built-in action is to select all cells.
            corner->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_sgDest->setAcceptDrops(true);
        // A drag event goes to the widget under the pointer, which is a viewport and not the grid.
        // The cells and both headers therefore accept drops separately, and eventFilter watches
        // the same three viewports.
        m_sgDest->viewport()->setAcceptDrops(true);
        m_sgDest->horizontalHeader()->viewport()->setAcceptDrops(true);
        m_sgDest->verticalHeader()->viewport()->setAcceptDrops(true);
        m_sgDest->setContextMenuPolicy(Qt::CustomContextMenu);
        grids->addWidget(m_sgDest, 1, 0);

        auto* buttons = new QVBoxLayout;
        m_bbtnSet = PartButton(gbxItem, "bbtnSet", QStringLiteral("セット"), "CELLSET");
        m_bbtnAdd = PartButton(gbxItem, "bbtnAdd", QStringLiteral("追加"), "CELLADD");
        m_bbtnConst = PartButton(gbxItem, "bbtnConst", QStringLiteral("固定値"), "CELLCONST");
        m_bbtnDelete = PartButton(gbxItem, "bbtnDelete", QStringLiteral("削除"), "CELLDEL");
        m_bbtnRowClear = PartButton(gbxItem, "bbtnRowClear", QStringLiteral("行クリア"), "CELLROWCLEAR");
        m_bbtnAllClear = PartButton(gbxItem, "bbtnAllClear", QStringLiteral("全クリア"), "CELLALLCLEAR");
        m_bbtnUp = PartButton(gbxItem, "bbtnUp", QString(), "UP");
        m_bbtnDown = PartButton(gbxItem, "bbtnDown", QString(), "DOWN");
        m_bbtnAllSet = PartButton(gbxItem, "bbtnAllSet", QStringLiteral("一括セット"), "CELLALLSET");
        buttons->addWidget(m_bbtnSet);
        buttons->addWidget(m_bbtnAdd);
        buttons->addWidget(m_bbtnConst);
        buttons->addSpacing(8);
        buttons->addWidget(m_bbtnDelete);
        buttons->addWidget(m_bbtnRowClear);
        buttons->addWidget(m_bbtnAllClear);
        buttons->addSpacing(8);
        buttons->addWidget(m_bbtnUp);
        buttons->addWidget(m_bbtnDown);
        buttons->addStretch();
        buttons->addWidget(m_bbtnAllSet);
        grids->addLayout(buttons, 1, 1);
        // Kept for FitToScreen, which does not let the grids become lower than this column of
        // buttons.
        m_partButtons = buttons;

        m_sgSrc = Grid<TColumnGrid>(gbxItem, "sgSrc");
        m_sgSrc->setColumnCount(2);
        m_sgSrc->horizontalHeader()->hide();
        m_sgSrc->verticalHeader()->hide();
        m_sgSrc->setColumnWidth(0, ScaleByDpi(22, 1));
        m_sgSrc->setColumnWidth(1, ScaleByDpi(131, 1));
        // The number column, the text column and 20 more: 173 before scaling. fitSrcNumbers works
        // with the same 22 and 131.
        m_sgSrc->setFixedWidth(ScaleByDpi(22 + 131 + 20, 1));
        m_sgSrc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_sgSrc->setDragEnabled(true);
        // The column list gives columns away and takes none.
        m_sgSrc->setDragDropMode(QAbstractItemView::DragOnly);
        grids->addWidget(m_sgSrc, 1, 2);
        box->addLayout(grids);
    }
    groups->addWidget(gbxItem);

    auto* gbxOption = Named<QGroupBox>(this, "gbxOption", QStringLiteral("オプション"));
    m_gbxOption = gbxOption;
    {
        auto* box = new QVBoxLayout(gbxOption);
        m_chkSkipRecord = Named<QCheckBox>(gbxOption, "chkSkipRecord",
                                           QStringLiteral("取り込むテキストファイルの１件目は取り込まない"));
        m_chkNotAutoSupplement = Named<QCheckBox>(gbxOption, "chkNotAutoSupplement",
                                                  QStringLiteral("取り込み項目の自動補完をおこなわない"));
        m_chkSetCorp = Named<QCheckBox>(gbxOption, "chkSetCorp",
                                        QStringLiteral("会社名が入力された場合に以下の処理をおこなう"));
        m_rbAll = Named<QRadioButton>(gbxOption, "rbAll", QStringLiteral("すべて会社扱いにする"));
        m_rbNoName =
            Named<QRadioButton>(gbxOption, "rbNoName", QStringLiteral("名前の無いデータは会社扱いにする"));
        m_chkPriorityClass =
            Named<QCheckBox>(gbxOption, "chkPriorityClass", QStringLiteral("個人会社区分を優先する"));
        box->addWidget(m_chkSkipRecord);
        box->addWidget(m_chkNotAutoSupplement);
        box->addWidget(m_chkSetCorp);
        auto* corp = new QVBoxLayout;
        // The indent shows that these choices depend on the check box above; ApplyEnabling turns
        // them off with it.
        corp->setContentsMargins(20, 0, 0, 0);
        auto* choice = new QHBoxLayout;
        choice->addWidget(m_rbAll);
        choice->addWidget(m_rbNoName);
        choice->addStretch();
        corp->addLayout(choice);
        corp->addWidget(m_chkPriorityClass);
        box->addLayout(corp);
    }
    groups->addWidget(gbxOption);

    auto* notes = new QVBoxLayout;
    notes->setSpacing(0);
    notes->addWidget(new QLabel(QStringLiteral("取り込み先のアドレス帳は 「backup.imp」 という"), this));
    notes->addWidget(new QLabel(QStringLiteral("フォルダーの下にバックアップが作成されます"), this));
    m_pgbarImport = Named<QProgressBar>(this, "pgbarImport");
    m_pgbarImport->setTextVisible(false);
    m_pgbarImport->setValue(0);
    m_lblImportCount = Named<QLabel>(this, "lblImportCount", QString());
    m_btnImport = MakeButton(this, "btnImport", QStringLiteral("取り込み"));
    m_btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(notes);
    bottom->addStretch();
    bottom->addWidget(m_btnImport);
    bottom->addWidget(m_btnCancel);
    root->addWidget(m_pgbarImport);
    root->addWidget(m_lblImportCount);
    root->addLayout(bottom);

    m_pmDest = new QMenu(this);
    m_pmDest->setObjectName(QStringLiteral("pmDest"));
    m_pmDest->addAction(QStringLiteral("セットした内容を確認"))->setObjectName(QStringLiteral("pmiSetView"));
    m_pmDest->addSeparator();
    m_pmDest->addAction(QStringLiteral("行クリア"))->setObjectName(QStringLiteral("pmiRowClear"));
    m_pmDest->addAction(QStringLiteral("全クリア"))->setObjectName(QStringLiteral("pmiAllClear"));
    // The separator counts as an action too: 0 is the view, 1 the separator, 2 and 3 the two
    // clearing commands. ShowDestMenu uses the same positions, so a new entry shifts both places.
    const QList<QAction*> menu = m_pmDest->actions();
    connect(menu[0], &QAction::triggered, this, &TFileImport::pmiSetViewClick);
    connect(menu[2], &QAction::triggered, this, &TFileImport::bbtnRowClearClick);
    connect(menu[3], &QAction::triggered, this, &TFileImport::bbtnAllClearClick);

    // ---- behaviour ----
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             m_rbImportAdd, m_rbImportUpdate, m_rbRecNo, m_rbCustomCode, m_chkSkipRecord,
             m_chkNotAutoSupplement, m_chkSetCorp, m_rbAll, m_rbNoName, m_chkPriorityClass})
        PaintCheckedBlue(b);
    // These three decide what else is available. The toggled signal also comes when code changes
    // the state, so loaded settings take effect as well.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{m_rbImportAdd, m_rbImportUpdate, m_chkSetCorp})
        connect(b, &QAbstractButton::toggled, this, &TFileImport::ApplyEnabling);
    // Here clicked is used, so that only the user's choice picks a column; LoadFilePreview makes
    // the first choice itself once the columns are listed.
    for (QRadioButton* b : {m_rbRecNo, m_rbCustomCode})
        connect(b, &QRadioButton::clicked, this, &TFileImport::SelectDefaultMatchColumn);

    connect(m_bbtnSet, &QToolButton::clicked, this, &TFileImport::bbtnSetClick);
    connect(m_bbtnAdd, &QToolButton::clicked, this, &TFileImport::bbtnAddClick);
    connect(m_bbtnConst, &QToolButton::clicked, this, &TFileImport::bbtnConstClick);
    connect(m_bbtnDelete, &QToolButton::clicked, this, &TFileImport::bbtnDeleteClick);
    connect(m_bbtnRowClear, &QToolButton::clicked, this, &TFileImport::bbtnRowClearClick);
    connect(m_bbtnAllClear, &QToolButton::clicked, this, &TFileImport::bbtnAllClearClick);
    connect(m_bbtnUp, &QToolButton::clicked, this, &TFileImport::bbtnUpClick);
    connect(m_bbtnDown, &QToolButton::clicked, this, &TFileImport::bbtnDownClick);
    connect(m_bbtnAllSet, &QToolButton::clicked, this, &TFileImport::bbtnAllSetClick);
    // Which buttons apply depends on the current item's parts.
    connect(m_sgDest, &QTableWidget::currentCellChanged, this, [this] { UpdatePartButtons(); });
    // Rows count from 0 and items from 1. A double click on an item without parts does nothing.
    connect(m_sgDest, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        if (m_mapping.IsSet(row + 1))
            pmiSetViewClick();
    });
    connect(m_sgDest, &QWidget::customContextMenuRequested, this, &TFileImport::ShowDestMenu);
    // The flag makes eventFilter turn dragging off for the next press on this grid.
    connect(m_sgSrc, &QTableWidget::cellDoubleClicked, this, [this] {
        m_srcDoubleClicked = true;
        SetOrAdd();
    });
    connect(m_btnImport, &QPushButton::clicked, this, &TFileImport::btnImportClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Buttons in a QDialog are auto-default, so Enter in another control could start the import or
    // close the window.
    m_btnImport->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);

    // Keys arrive at the grids themselves, mouse and drag events at their viewports, so both kinds
    // are watched.
    m_edtFile->installEventFilter(this);
    m_sgDest->installEventFilter(this);
    m_sgSrc->installEventFilter(this);
    m_sgSrc->viewport()->installEventFilter(this);
    for (QWidget* w : {m_sgDest->viewport(), m_sgDest->horizontalHeader()->viewport(),
                       m_sgDest->verticalHeader()->viewport()})
        w->installEventFilter(this);

    // The items, then the file's columns, then the buttons that join them.
    QWidget* order[] = {m_sgDest,       m_sgSrc,        m_bbtnSet, m_bbtnAdd,  m_bbtnConst, m_bbtnDelete,
                        m_bbtnRowClear, m_bbtnAllClear, m_bbtnUp,  m_bbtnDown, m_bbtnAllSet};
    // Each call puts one control behind the one before it, so the chain comes out right only when
    // built from front to back.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* enter = new TEnterMovesFocus(this);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_rbImportAdd, m_rbImportUpdate, m_rbRecNo, m_rbCustomCode, m_cbxMatchingFileItem,
             m_chkSkipRecord, m_chkNotAutoSupplement, m_chkSetCorp, m_chkPriorityClass})
        enter->addNext(w);
    // Both choices lead to the same check box, so Enter does not go from one choice to the other.
    enter->addTarget(m_rbAll, m_chkPriorityClass);
    enter->addTarget(m_rbNoName, m_chkPriorityClass);
}

// ---- settings ----

void TFileImport::FitToScreen()
{
    // A screen lower than the window (768 pixels or less): the item grids give up height down to their
    // buttons' column; what is still too much scrolls above the line of buttons, which stays in view.
    int over = height() - ClientRoom(this).height();
    // The window fits, and the clamp below needs an upper bound that is not negative.
    if (over <= 0)
        return;
    // Taken before the grids shrink, since the sizes further down are reckoned from it.
    const QSize whole = m_groups->size();
    // The grids give up no more than they can spare and no more than is needed. With 60 pixels too
    // many, a grid of 260 and buttons needing 220, they give 40, and 20 remain for the scroll
    // area.
    const int shrink = std::clamp(m_sgDest->height() - m_partButtons->minimumSize().height(), 0, over);
    for (QTableWidget* grid : {m_sgDest, m_sgSrc})
        grid->setFixedHeight(grid->height() - shrink);
    over -= shrink;
    // Shrinking the grids was not enough, so the three groups move into a scroll area as high as
    // the room that is left.
    if (over > 0) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("scbGroups"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // replaceWidget hands back the old layout item, which now belongs to the caller and is
        // deleted. The swap comes before setWidget, which takes m_groups out of this window's
        // layout.
        delete layout()->replaceWidget(m_groups, scroll);
        scroll->setWidget(m_groups);
        // A scroll area does not resize its widget by default, so the groups get their size by
        // hand.
        m_groups->resize(whole.width(), whole.height() - shrink);
        // The bar's width is added so that it covers nothing of the groups. With groups of 600 and
        // the numbers above, the visible height is 600 - 40 - 20 = 540.
        scroll->setFixedSize(whole.width() + scroll->verticalScrollBar()->sizeHint().width(),
                             whole.height() - shrink - over);
    }
    // The layout has to take in the new sizes before adjustSize asks for them.
    layout()->activate();
    adjustSize();
}

void TFileImport::LoadPosition()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QRect screen =
        (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Without a saved value the window is centred. The default is converted with 0 like a saved
    // value, as both go through the conversion with 1 below.
    const int left = ini.ReadInteger(FileImportSection, QStringLiteral("Left"),
                                     (ScaleByDpi(screen.width(), 0) - ScaleByDpi(width(), 0)) / 2);
    const int top = ini.ReadInteger(FileImportSection, QStringLiteral("Top"),
                                    (ScaleByDpi(screen.height(), 0) - ScaleByDpi(height(), 0)) / 2);
    PlaceWindow(this, QRect(QPoint(ScaleByDpi(left, 1), ScaleByDpi(top, 1)), size()));
}

void TFileImport::SavePosition()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const QRect bounds = WindowBounds(this);
    // Converted with 0 here and with 1 in LoadPosition. The two must stay opposite, or the window
    // would move at each opening on a scaled display.
    ini.WriteInteger(FileImportSection, QStringLiteral("Left"), ScaleByDpi(bounds.x(), 0));
    ini.WriteInteger(FileImportSection, QStringLiteral("Top"), ScaleByDpi(bounds.y(), 0));
    ini.UpdateFile();
}

void TFileImport::LoadSettings()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const auto readInt = [&](const char* key, int def) {
        return ini.ReadInteger(FileImportSection, QLatin1String(key), def);
    };
    const auto readBool = [&](const char* key, bool def) {
        return ini.ReadBool(FileImportSection, QLatin1String(key), def);
    };
    // The counterpart of EncodeDataPath in SaveSettings.
    const QString file = DecodeDataPath(ini.ReadString(FileImportSection, QStringLiteral("File"), QString()));
    // A file that no longer exists leaves the field empty. The name is merely shown; the file is
    // read when the user presses Enter in the field or picks it in the dialog.
    SetPathText(m_edtFile, !file.isEmpty() && QFileInfo(file).isFile() ? file : QString());
    // Moves the caret to the end, so that a long path shows its file name.
    m_edtFile->end(false);
    (readInt("ImportType", 0) == 1 ? m_rbImportUpdate : m_rbImportAdd)->setChecked(true);
    (readInt("MatchingItem", 0) == 1 ? m_rbCustomCode : m_rbRecNo)->setChecked(true);
    m_chkSkipRecord->setChecked(readBool("SkipRecord", false));
    m_chkNotAutoSupplement->setChecked(readBool("NotAutoSupplement", false));
    m_chkSetCorp->setChecked(readBool("SetCorp", false));
    (readInt("SetCorpType", 0) == 1 ? m_rbNoName : m_rbAll)->setChecked(true);
    // The one option that is on when the settings hold no value for it.
    m_chkPriorityClass->setChecked(readBool("PriorityClass", true));
}

void TFileImport::SaveSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // Stores the text of the field, trimmed as edtFileEnter trims it.
    ini.WriteString(FileImportSection, QStringLiteral("File"), EncodeDataPath(m_edtFile->text().trimmed()));
    ini.WriteInteger(FileImportSection, QStringLiteral("ImportType"), m_rbImportUpdate->isChecked() ? 1 : 0);
    ini.WriteInteger(FileImportSection, QStringLiteral("MatchingItem"), m_rbCustomCode->isChecked() ? 1 : 0);
    ini.WriteBool(FileImportSection, QStringLiteral("SkipRecord"), m_chkSkipRecord->isChecked());
    ini.WriteBool(FileImportSection, QStringLiteral("NotAutoSupplement"),
                  m_chkNotAutoSupplement->isChecked());
    ini.WriteBool(FileImportSection, QStringLiteral("SetCorp"), m_chkSetCorp->isChecked());
    ini.WriteInteger(FileImportSection, QStringLiteral("SetCorpType"), m_rbNoName->isChecked() ? 1 : 0);
    ini.WriteBool(FileImportSection, QStringLiteral("PriorityClass"), m_chkPriorityClass->isChecked());
    QString error;
    // A failure is reported but has no further effect: the records are already stored by then, and
    // btnImportClick goes on to close the window.
    if (!ini.UpdateFile(&error))
        MessageBoxPos(this, QStringLiteral("設定が保存できませんでした  \r\n") + error, ProductTitle,
                      MsgSeam::MbIconStop);
}

// ---- grids and enabling ----

void TFileImport::ResetMatchingControls()
{
    m_cbxMatchingFileItem->clear();
}

void TFileImport::InitDestGrid()
{
    // Makes every cell once. ShowMapping uses the cells without testing for null, so this has to
    // come before it.
    for (int item = 1; item <= ImportItemCount; ++item)
        for (int part = 1; part <= ImportPartCount; ++part)
            m_sgDest->setItem(item - 1, part - 1, new QTableWidgetItem);
    FillItemNames();
    // Mapping and screen start out equal, both empty, with the first item selected.
    m_mapping.ClearAll();
    ShowMapping();
    SelectItem(1);
}

void TFileImport::FillItemNames()
{
    // Captions of keyword and protected memo items come from the names in KeywordNames and
    // ProtectMemoNames, so they are put together at run time.
    QStringList captions;
    for (int item = 1; item <= ImportItemCount; ++item)
        captions << ImportItemCaption(item, KeywordNames, ProtectMemoNames);
    m_sgDest->setVerticalHeaderLabels(captions);
}

void TFileImport::InitSrcGrid()
{
    // Twenty numbered rows without text fill the grid until a file is loaded; LoadFilePreview then
    // sets the true number of columns.
    m_sgSrc->setRowCount(20);
    for (int row = 0; row < 20; ++row) {
        m_sgSrc->setItem(row, 0, new QTableWidgetItem(QString::asprintf("%3d", row + 1)));
        m_sgSrc->setItem(row, 1, new QTableWidgetItem);
    }
    // Comes after the rows are filled, since the width depends on the numbers shown.
    fitSrcNumbers();
}

void TFileImport::fitSrcNumbers()
{
    // Divides the two columns' common width anew, so that longer row numbers have room.
    FitNumberColumn(m_sgSrc, 0, ScaleByDpi(22, 1), 1, ScaleByDpi(131, 1));
}

void TFileImport::SelectDefaultMatchColumn()
{
    // No file has been read yet, and the clamp below needs at least one entry.
    if (m_cbxMatchingFileItem->count() == 0)
        return;
    const QString wanted =
        m_rbRecNo->isChecked() ? QStringLiteral("レコード番号") : QStringLiteral("顧客コード");
    // The search needs the exact heading in the first line, with quotes removed. A missing heading
    // gives -1, which the clamp turns into the first column.
    const int found = int(m_firstLineTexts.indexOf(ToAnsi(wanted)));
    m_cbxMatchingFileItem->setCurrentIndex(std::clamp(found, 0, m_cbxMatchingFileItem->count() - 1));
}

void TFileImport::ApplyEnabling()
{
    // The central place for what is available: it follows the method, the company rule and whether
    // a file is loaded. Whoever changes one of these calls it afterwards.
    const bool append = !m_rbImportUpdate->isChecked();
    // Matching against stored records has a meaning only for an update, and its column list is
    // filled by the file.
    for (QWidget* w : std::initializer_list<QWidget*>{m_rbRecNo, m_rbCustomCode, m_cbxMatchingFileItem})
        w->setEnabled(!append && m_fileLoaded);
    // Completion and the company rule belong to appending.
    m_chkNotAutoSupplement->setEnabled(append);
    m_chkSetCorp->setEnabled(append);
    // Needs appending and the company rule together.
    for (QWidget* w : std::initializer_list<QWidget*>{m_rbAll, m_rbNoName, m_chkPriorityClass})
        w->setEnabled(append && m_chkSetCorp->isChecked());
    m_sgDest->setEnabled(m_fileLoaded);
    m_sgSrc->setEnabled(m_fileLoaded);
    m_btnImport->setEnabled(m_fileLoaded);
    // The part buttons follow m_fileLoaded too, besides the mapping.
    UpdatePartButtons();
}

void TFileImport::ShowMapping()
{
    // Copies the whole mapping to the grid rather than tracking changes. Whatever changes
    // m_mapping calls this afterwards, as the grid holds no state of its own.
    for (int item = 1; item <= ImportItemCount; ++item)
        for (int part = 1; part <= ImportPartCount; ++part) {
            QTableWidgetItem* cell = m_sgDest->item(item - 1, part - 1);
            cell->setText(m_mapping.CellText(item, part));
            // The kind feeds TPartDelegate, which chooses the colour by it.
            cell->setData(KindRole, int(m_mapping.Spec(item, part).kind));
        }
}

void TFileImport::UpdatePartButtons()
{
    // The mapping says what the current item allows, and a loaded file is needed on top of that.
    const TImportPartButtons b = m_mapping.Buttons(SelectedItem());
    // The two buttons take turns in one place, so exactly one is shown. SetOrAdd reads this
    // visibility to decide what a double click, Insert or a drop does.
    m_bbtnSet->setVisible(b.setVisible);
    m_bbtnAdd->setVisible(!b.setVisible);
    m_bbtnSet->setEnabled(m_fileLoaded);
    m_bbtnAdd->setEnabled(m_fileLoaded && b.add);
    m_bbtnConst->setEnabled(m_fileLoaded && b.add);
    m_bbtnDelete->setEnabled(m_fileLoaded && b.remove);
    m_bbtnRowClear->setEnabled(m_fileLoaded && b.remove);
    m_bbtnUp->setEnabled(m_fileLoaded && b.up);
    m_bbtnDown->setEnabled(m_fileLoaded && b.down);
    m_bbtnAllClear->setEnabled(m_fileLoaded && b.allClear);
    m_bbtnAllSet->setEnabled(m_fileLoaded);
}

int TFileImport::SelectedItem() const
{
    // Without a current row Qt gives -1, which comes out as item 1, so callers always get a valid
    // item.
    return std::clamp(m_sgDest->currentRow() + 1, 1, ImportItemCount);
}

void TFileImport::SelectItem(int item)
{
    // Keeps the column the user was in, or takes the first when there is none.
    const int column = std::max(m_sgDest->currentColumn(), 0);
    m_sgDest->setCurrentCell(std::clamp(item, 1, ImportItemCount) - 1, column);
    // Called directly because selecting the cell that is already current sends no signal, although
    // its parts may have changed.
    UpdatePartButtons();
}

int TFileImport::SrcColumn() const
{
    // With an empty first line the result is 0 and not a valid column, so callers still compare it
    // with the size of m_firstLine.
    return std::clamp(m_sgSrc->currentRow(), 0, std::max(int(m_firstLine.size()) - 1, 0));
}

// ---- the file ----

bool TFileImport::LoadFilePreview(const QString& fileName)
{
    // Shows the reason, puts the name of the file still loaded back into the field and returns
    // false, so that each check can end with it. The members are set after the last check, so a
    // refusal leaves the loaded file and its mapping as they were.
    const auto refuse = [this](const QString& text) {
        if (!text.isEmpty())
            MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
        if (m_fileLoaded) {
            SetPathText(m_edtFile, m_loadedFileName);
            m_edtFile->end(false);
        }
        return false;
    };
    // Compares absolute paths without regard to case, so another spelling of the same path is
    // recognised too.
    const auto isFile = [&](const QString& path) {
        return QFileInfo(fileName).absoluteFilePath().compare(QFileInfo(path).absoluteFilePath(),
                                                              Qt::CaseInsensitive) == 0;
    };
    // A run writes to this file and would overwrite its own input.
    if (isFile(ErrorFilePath()))
        return refuse(
            QStringLiteral("指定したテキストファイルは  \r\nエラー時に出力するファイルと同じため  \r\n"
                           "入力ファイルとして指定できません  "));
    if (isFile(NoteFilePath()))
        return refuse(
            QStringLiteral("指定したテキストファイルは  \r\n取り込み結果を出力するファイルと同じため  \r\n"
                           "入力ファイルとして指定できません  "));
    QFile file;
    TImportRecord first;
    TImportFileCheck check;
    // Bound to the member inside check, so it shows the encoding found once check is assigned
    // below.
    const TImportEncoding& encoding = check.encoding;
    try {
        // Only a regular file: a named pipe would hold the window for good.
        RegularFile::TKind kind = RegularFile::TKind::Regular;
        // errno is read in the very next step, before another call can change it.
        if (!RegularFile::OpenFollowing(fileName, file, &kind))
            throw EImportReadError(RegularFile::WhyNotOpened(kind, errno).toStdString());
        // Finds the encoding and rejects content that is no text before a record is read with that
        // encoding.
        check = CheckImportFile(file);
        if (check.problem == TImportFileCheck::NulBytes)
            return refuse(QStringLiteral("指定したファイルにはNUL文字（0x00）が含まれているため  \r\n"
                                         "テキストファイルとして取り込めません  \r\n\r\n"
                                         "UTF-16のファイルはBOM付きで保存してください  "));
        if (check.problem == TImportFileCheck::Undecodable)
            return refuse(QStringLiteral("指定したファイルは%1として読めない文字が多いため  \r\n"
                                         "テキストファイルとして取り込めません  \r\n\r\n"
                                         "（%2 文字のうち %3 文字）  ")
                              .arg(ImportEncodingName(encoding))
                              .arg(check.characters)
                              .arg(check.undecodable));
        TImportRecordReader reader(file, encoding, true);
        // No record at all means an empty file.
        if (!reader.ReadRecord(first))
            return refuse(QStringLiteral("指定したテキストファイルには内容がありませんでした  "));
    } catch (const EImportReadError& e) {
        // A read failure has a message of its own with the stop sign. The empty text makes refuse
        // restore the name without a second message.
        MessageBoxPos(this, fileName + QStringLiteral("  \r\n") + QString::fromLocal8Bit(e.what()),
                      ProductTitle, MsgSeam::MbIconStop);
        return refuse(QString());
    }
    file.close();
    // The first line fixes the columns: one that cannot be a header is refused before it is listed.
    if (first.problem == TImportRecord::OpenQuote)
        return refuse(QStringLiteral("指定したテキストファイルの１行目は  \r\n"
                                     "「\"」が閉じられていません  "));
    if (first.problem == TImportRecord::TooLong)
        return refuse(QStringLiteral("指定したテキストファイルの１行目は  \r\n"
                                     "1MBを超えているため読み込めません  "));
    if (first.problem == TImportRecord::EndMark)
        return refuse(QStringLiteral("指定したテキストファイルの１行目には  \r\n"
                                     "ファイルの終わりを表す文字（0x1A）があるため読み込めません  "));
    // A spreadsheet's "Unicode テキスト" (and its "テキスト (タブ区切り)") separates by tabs.
    if (first.Columns() == 1 && first.text.contains('\t'))
        return refuse(QStringLiteral("指定したテキストファイルはタブ区切りのため取り込めません  \r\n\r\n"
                                     "表計算ソフトで「名前を付けて保存」を選び、ファイルの種類を  \r\n"
                                     "「CSV UTF-8 (コンマ区切り)」または「CSV (コンマ区切り)」にして  \r\n"
                                     "保存し直したファイルを指定してください  "));
    // The first line sets the number of columns for the whole run, so the limit is tested here.
    if (first.Columns() > ImportMaxColumns)
        return refuse(QStringLiteral("指定したテキストファイルの１行目は項目数が %1 あります  \r\n"
                                     "読み込める項目数は %2 までです  ")
                          .arg(first.Columns())
                          .arg(ImportMaxColumns));

    // From here on the new file replaces the old. The raw fields are for display and the mapping,
    // the texts without quotes for recognising headings; both are indexed by the same column
    // number.
    m_firstLine = first.rawFields;
    m_firstLineTexts = first.fields;
    m_encoding = encoding;
    m_lblEncoding->setText(QStringLiteral("文字コード：") + ImportEncodingName(encoding));
    m_cbxMatchingFileItem->clear();
    m_sgSrc->setRowCount(int(m_firstLine.size()));
    for (int row = 0; row < int(m_firstLine.size()); ++row) {
        const QString text = ToWide(m_firstLine[row]);
        // Entries stand in column order, so the combo box's index is the column number that
        // RunImport passes on.
        m_cbxMatchingFileItem->addItem(text);
        m_sgSrc->setItem(row, 0, new QTableWidgetItem(QString::asprintf("%3d", row + 1)));
        m_sgSrc->setItem(row, 1, new QTableWidgetItem(text));
    }
    fitSrcNumbers();
    m_sgSrc->setCurrentCell(0, 1);
    // Set before the calls below, which read it to enable the grids and buttons.
    m_fileLoaded = true;
    ApplyEnabling();
    SelectDefaultMatchColumn();
    // Parts refer to columns by number, and in another file the same number may be something else,
    // so the mapping starts anew.
    bbtnAllClearClick();
    // RunImport opens this name and not the field's text, which the user may have changed since.
    m_loadedFileName = fileName;
    return true;
}

void TFileImport::edtFileEnter()
{
    const QString name = m_edtFile->text().trimmed();
    // Enter in an empty field leads to the browse button instead of an error message.
    if (name.isEmpty()) {
        if (auto* browse = findChild<QToolButton*>(QStringLiteral("bbtnBrowseFile")))
            browse->setFocus();
        return;
    }
    if (!QFileInfo(name).isFile()) {
        MessageBoxPos(this, QStringLiteral("指定したテキストファイルが見つかりません  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        // Restores the loaded file's name, so that the field does not show a file other than the
        // one in use.
        if (m_fileLoaded) {
            SetPathText(m_edtFile, m_loadedFileName);
            m_edtFile->end(false);
        }
        m_edtFile->setFocus();
        return;
    }
    // The same name is not read again, since loading would clear the mapping made so far.
    if (name != m_loadedFileName.trimmed())
        LoadFilePreview(name);
    // Goes on to the columns. This also holds after a refused file when an earlier one is still
    // loaded.
    if (m_fileLoaded && m_sgSrc->isEnabled())
        m_sgSrc->setFocus();
}

void TFileImport::bbtnBrowseFileClick()
{
    QFileDialog dialog(this, QString(), QString(), Filters);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // ReadOnly switches off renaming, deleting and creating folders in the dialog.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    const QString current = m_edtFile->text().trimmed();
    const QFileInfo info(current);
    // The empty text is tested as well, because its absolute directory would be the working
    // directory.
    if (!current.isEmpty() && info.absoluteDir().exists()) {
        dialog.setDirectory(info.absolutePath());
        if (info.isFile())
            dialog.selectFile(info.absoluteFilePath());
    } else {
        dialog.setDirectory(DataRootFolder);
    }
    // The dialog opens a little below and right of the window, kept on the screen.
    dialog.adjustSize();
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
    // right() is the last pixel inside, hence the 1. On a screen 1920 wide that starts at 0, a
    // dialog of 700 may start at 1220 at most. The inner max keeps the upper bound from dropping
    // below 0 when the dialog is wider than the screen.
    at.setX(std::clamp(at.x(), 0, std::max(0, area.right() + 1 - dialog.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, area.bottom() + 1 - dialog.height())));
    dialog.move(at);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        SetPathText(m_edtFile, dialog.selectedFiles().constFirst());
        // The field is set first and read back, so the name compared later is the one shown.
        LoadFilePreview(m_edtFile->text());
    }
    m_edtFile->end(false);
    m_edtFile->setFocus();
}

// ---- the mapping ----

void TFileImport::SetOrAdd()
{
    if (!m_fileLoaded)
        return;
    // isVisibleTo asks whether the button is shown within the window, whatever the window's own
    // state. UpdatePartButtons has set it for the current item.
    if (m_bbtnSet->isVisibleTo(this))
        bbtnSetClick();
    else
        bbtnAddClick();
}

void TFileImport::bbtnSetClick()
{
    const int column = SrcColumn();
    // The second test catches a first line without columns, where SrcColumn still gives 0.
    if (!m_fileLoaded || column >= m_firstLine.size())
        return;
    // Puts the column into the first part; the raw text goes along for display.
    m_mapping.SetPart(SelectedItem(), 1, column, m_firstLine[column]);
    ShowMapping();
    UpdatePartButtons();
    m_sgDest->setFocus();
}

void TFileImport::bbtnAddClick()
{
    const int column = SrcColumn();
    if (!m_fileLoaded || column >= m_firstLine.size())
        return;
    // When the mapping takes no further part, the screen is already right and is left alone.
    if (m_mapping.AddColumn(SelectedItem(), column, m_firstLine[column]))
        ShowMapping();
    UpdatePartButtons();
    m_sgDest->setFocus();
}

void TFileImport::bbtnConstClick()
{
    const int item = SelectedItem();
    // 0 means that all parts are taken, so the dialog is not opened for a value that could not be
    // stored.
    if (m_mapping.FirstEmptyPart(item) == 0)
        return;
    // The busy cursor covers building the dialog. It is taken back before exec, where the user has
    // to answer.
    std::optional<TBusyCursor> busy(std::in_place);
    // The item's own table entry limits how long the constant may be.
    TConstantInput dialog(this, ImportItemTable(item).constantMax);
    CenterForm(&dialog, this);
    busy.reset();
    if (dialog.exec() == QDialog::Accepted && m_mapping.AddConstant(item, dialog.GetConstant()))
        ShowMapping();
    UpdatePartButtons();
}

void TFileImport::bbtnDeleteClick()
{
    // Parts go from the end, so no gap arises between those that stay.
    m_mapping.DeleteLast(SelectedItem());
    ShowMapping();
    UpdatePartButtons();
}

void TFileImport::bbtnRowClearClick()
{
    m_mapping.ClearRow(SelectedItem());
    ShowMapping();
    UpdatePartButtons();
}

void TFileImport::bbtnAllClearClick()
{
    m_mapping.ClearAll();
    ShowMapping();
    // Goes back to the top, which also refreshes the buttons.
    SelectItem(1);
}

void TFileImport::bbtnUpClick()
{
    const int item = SelectedItem();
    // The mapping refuses a move that is not possible. Otherwise the selection goes along with the
    // moved content, so that repeated clicks carry it further.
    if (m_mapping.MoveUp(item)) {
        ShowMapping();
        SelectItem(item - 1);
    }
}

void TFileImport::bbtnDownClick()
{
    const int item = SelectedItem();
    if (m_mapping.MoveDown(item)) {
        // The mirror of moving up: the selection follows to the next item.
        ShowMapping();
        SelectItem(item + 1);
    }
}

void TFileImport::bbtnAllSetClick()
{
    if (MessageBoxPos(
            this,
            QStringLiteral("ファイルの項目にある情報を元に  \r\n入力する項目へまとめてセットします  \r\n"
                           "よろしいですか？  \r\n\r\n※認識する項目名については  \r\n"
                           "  操作ガイドを参照してください  "),
            ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // The header is matched as read, its enclosing quotes removed like those of every other line.
    m_mapping.AutoSetAll(m_firstLineTexts, KeywordNames, ProtectMemoNames);
    // Recognising headings means that the first line is no record, so it is left out of the
    // import.
    m_chkSkipRecord->setChecked(true);
    ShowMapping();
    UpdatePartButtons();
}

void TFileImport::pmiSetViewClick()
{
    const int item = SelectedItem();
    QStringList parts;
    for (int part = 1; part <= ImportPartCount; ++part)
        parts << m_mapping.CellText(item, part);
    // Shows the parts of one item in a window of its own, as the grid has room for few of them at
    // a time. The view gets texts and nothing is read back from it.
    TSetOrderView view(this);
    view.SetParts(parts);
    CenterForm(&view, this);
    view.exec();
}

void TFileImport::ShowDestMenu(const QPoint& pos)
{
    // The position of a context menu request on a scroll area is relative to the viewport, which
    // is what rowAt expects.
    const int row = m_sgDest->rowAt(pos.y());
    // Below the last row there is no item to act on.
    if (row < 0 || !m_fileLoaded)
        return;
    const int column = std::max(m_sgDest->columnAt(pos.x()), 0);
    // The commands work on the current row, so the row under the pointer has to become current
    // first.
    m_sgDest->setCurrentCell(row, column);
    UpdatePartButtons();
    const QList<QAction*> actions = m_pmDest->actions();
    const bool set = m_mapping.IsSet(row + 1);
    actions[0]->setEnabled(set);
    actions[2]->setEnabled(set);
    actions[3]->setEnabled(m_bbtnAllClear->isEnabled());
    m_pmDest->popup(m_sgDest->viewport()->mapToGlobal(pos));
}

// ---- keyboard, mouse and drag ----

bool TFileImport::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps Enter from the dialog; edtFileEnter decides where the focus goes.
    if (watched == m_edtFile && IsEnter(event)) {
        edtFileEnter();
        return true;
    }
    if (watched == m_sgSrc && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            SetOrAdd();
            return true;
        }
        if (IsEnter(event)) {
            // Leaves the list as Tab would, in the order set up in BuildWindow.
            TEnterMovesFocus::focusWithCaretAtEnd(TEnterMovesFocus::nextInTabOrder(m_sgSrc));
            return true;
        }
    }
    if (watched == m_sgSrc->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press after a double click starts no drag.
        m_sgSrc->setDragEnabled(!m_srcDoubleClicked);
        // The flag lasts for one press; the next one can drag again.
        m_srcDoubleClicked = false;
    }
    if (watched == m_sgDest && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QScrollBar* bar = m_sgDest->horizontalScrollBar();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // The arrows scroll by one column instead of moving the current cell, since the
            // commands work on rows.
            bar->setValue(bar->value() + (key == Qt::Key_Left ? -1 : 1));
            return true;
        }
        if (key == Qt::Key_Delete) {
            // The key is swallowed either way, but it removes a part only when a file is loaded.
            if (m_fileLoaded)
                bbtnDeleteClick();
            return true;
        }
        if (IsEnter(event)) {
            m_sgSrc->setFocus();
            return true;
        }
    }
    const bool overHeader = watched == m_sgDest->horizontalHeader()->viewport();
    const bool overCaptions = watched == m_sgDest->verticalHeader()->viewport();
    if (watched == m_sgDest->viewport() || overHeader || overCaptions) {
        const auto fromSource = [](QDropEvent* e) { return e->mimeData()->hasFormat(ImportColumnMime); };
        // Gives the row under the pointer for each of the three surfaces: none over the column
        // header, the section beside a caption, the cell's row otherwise.
        const auto rowOf = [&](QDropEvent* e) {
            const QPoint p = e->position().toPoint();
            return overHeader ? -1
                              : (overCaptions ? m_sgDest->verticalHeader()->logicalIndexAt(p)
                                              : m_sgDest->rowAt(p.y()));
        };
        switch (event->type()) {
        case QEvent::DragEnter:
            // Entering makes the grid the target, so that moves come; each move says whether a drop fits.
            static_cast<QDragEnterEvent*>(event)->accept();
            return true;
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const int row = rowOf(e);
            if (overHeader) {
                // Over the caption row the list scrolls up, one row per move.
                QScrollBar* bar = m_sgDest->verticalScrollBar();
                if (bar->value() > 0)
                    bar->setValue(bar->value() - 1);
                // No item lies under the pointer there, so a drop is refused while the list
                // scrolls.
                e->ignore();
            } else if (fromSource(e) && row >= 0) {
                const int column =
                    overCaptions ? 0 : std::max(m_sgDest->columnAt(e->position().toPoint().x()), 0);
                // The current cell follows the pointer, so the user sees where the column would
                // go. Over the captions the first column stands in.
                m_sgDest->setCurrentCell(row, column);
                e->acceptProposedAction();
            } else {
                e->ignore();
            }
            // The filter answers the event itself, so the grid's own drag handling does not take
            // part.
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const int row = rowOf(e);
            if (fromSource(e) && row >= 0) {
                e->acceptProposedAction();
                // Must come before SetOrAdd: selecting the item refreshes the buttons, and their
                // visibility decides between setting and adding.
                SelectItem(row + 1);
                // The column is the current one of the source list, not a number read from the
                // dropped data.
                SetOrAdd();
            } else {
                e->ignore();
            }
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the run ----

namespace {

// The lines that were not stored and where they went, or nothing.
QString RefusedText(const TImportRunResult& result)
{
    // Without refused lines the report gets no such section.
    if (result.refusedCount == 0)
        return QString();
    QString text = QStringLiteral("\r\n\r\n取り込めなかった件数 : ") + QString::number(result.refusedCount) +
                   QStringLiteral(" 件  ");
    // The count is shown in any case; the file is named only if it was written, and a cut one is
    // described as incomplete.
    if (result.errorFileWritten)
        text += (result.errorFileCut
                     ? QStringLiteral("\r\n理由と内容は途中まで「InError.txt」に出力しました  \r\n")
                     : QStringLiteral("\r\n理由と内容は「InError.txt」に出力しました  \r\n")) +
                ErrorFilePath() + QStringLiteral("  ");
    return text;
}

// "（3, 17, 25 件目）", the first ten numbers, then how many more.
QString NoteLinesText(const TImportNoteLines& lines)
{
    constexpr qsizetype Shown = 10;
    QStringList numbers;
    // The smaller of the two bounds keeps the loop inside a list with fewer than ten numbers.
    for (qsizetype i = 0; i < std::min(Shown, lines.lines.size()); ++i)
        numbers << QString::number(lines.lines[i]);
    QString text = numbers.join(QStringLiteral(", ")) + QStringLiteral(" 件目");
    // With a count of 14, ten numbers are followed by "ほか 4 件". The remainder comes from count and
    // not from the length of the list.
    if (lines.count > Shown)
        text += QStringLiteral(" ほか %1 件").arg(lines.count - Shown);
    return QStringLiteral(" 件（") + text + QStringLiteral("）");
}

// A heading and, per item, how many stored lines it concerns and which; nothing without items.
QString ItemLinesText(const QString& heading, const std::map<int, TImportNoteLines>& items)
{
    if (items.empty())
        return QString();
    QString text = QStringLiteral("\r\n\r\n") + heading + QStringLiteral("  ");
    // The map is sorted by item number, so the items appear in the order of the mapping grid.
    for (const auto& [item, lines] : items)
        text += QStringLiteral("\r\n　") + ImportItemCaption(item, KeywordNames, ProtectMemoNames) +
                QStringLiteral(" : ") + QString::number(lines.count) + NoteLinesText(lines) +
                QStringLiteral("  ");
    return text;
}

// The stored lines that did not keep a value as the file gave it, by item, or nothing.
QString NotesText(const TImportRunResult& result, bool update)
{
    // Each part is empty when it has nothing to tell, so the joined text stays empty if nothing
    // was changed.
    QString text = ItemLinesText(QStringLiteral("Shift-JISにない文字を「?」にした項目"), result.lostItems) +
                   ItemLinesText(QStringLiteral("番号の後ろを取り込まなかった項目"), result.droppedItems) +
                   ItemLinesText(QStringLiteral("長すぎて切り詰めた項目"), result.cutItems);
    // An unmatched name leaves the stored value as it is during an update, while a new record gets
    // "なし".
    const QString unmatched =
        update ? QStringLiteral("変更しなかった件数 : ") : QStringLiteral("「なし」にした件数 : ");
    if (result.groupUnmatched.count > 0)
        text += QStringLiteral("\r\n\r\nグループ名が一致せず") + unmatched +
                QString::number(result.groupUnmatched.count) + NoteLinesText(result.groupUnmatched) +
                QStringLiteral("  ");
    if (result.senderUnmatched.count > 0)
        text += QStringLiteral("\r\n\r\n差出人が一致せず") + unmatched +
                QString::number(result.senderUnmatched.count) + NoteLinesText(result.senderUnmatched) +
                QStringLiteral("  ");
    // The note file is mentioned only below an actual note.
    if (!text.isEmpty() && result.noteFileWritten)
        text += (result.noteFileCut
                     ? QStringLiteral("\r\n行ごとの内容は途中まで「InNote.txt」に出力しました  \r\n")
                     : QStringLiteral("\r\n行ごとの内容は「InNote.txt」に出力しました  \r\n")) +
                NoteFilePath() + QStringLiteral("  ");
    return text;
}

} // namespace

bool TFileImport::CheckBeforeRun(qint64& lineCount)
{
    // Quick checks come first, then the counting of the file, and the question to the user last.
    // On success lineCount holds the number of lines to read; after an early refusal it keeps the
    // caller's value.
    if (!m_fileLoaded) {
        MessageBoxPos(this, QStringLiteral("テキストファイルが読み込まれていません  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        m_edtFile->setFocus();
        return false;
    }
    if (!m_mapping.AnySet()) {
        MessageBoxPos(this, QStringLiteral("入力する項目がセットされていません  "), ProductTitle,
                      MsgSeam::MbIconInformation);
        return false;
    }
    // Applies when an administrator password is set and administrator mode is off. Then a single
    // protected item in the mapping stops the import before anything is read.
    if (!AdminPassword.isEmpty() && !AdminMode) {
        for (int item = 1; item <= ImportItemCount; ++item)
            if (IsProtectedImportItem(item) && m_mapping.IsSet(item)) {
                MessageBoxPos(this,
                              QStringLiteral("管理者モードでなければマイナンバー項目や  \r\n"
                                             "保護メモ項目などに対して取り込むことはできません  "),
                              ProductTitle, MsgSeam::MbIconExclamation);
                return false;
            }
    }
    {
        // The block ends the busy cursor and closes the file before the following questions
        // appear.
        TBusyCursor busy;
        QFile file;
        try {
            RegularFile::TKind kind = RegularFile::TKind::Regular;
            if (!RegularFile::OpenFollowing(m_loadedFileName, file, &kind))
                throw EImportReadError(RegularFile::WhyNotOpened(kind, errno).toStdString());
            // A large file takes a while to count: the window answers meanwhile, as during the run.
            TRunState counting(*this);
            TEventBreaks breaks;
            // The check box is passed along, so a skipped first line is not counted.
            lineCount = CountImportLines(file, m_encoding, m_chkSkipRecord->isChecked(), [&] {
                if (breaks.Due())
                    QCoreApplication::processEvents();
            });
        } catch (const EImportReadError& e) {
            MessageBoxPos(this,
                          m_loadedFileName + QStringLiteral("  \r\n") + QString::fromLocal8Bit(e.what()),
                          ProductTitle, MsgSeam::MbIconStop);
            return false;
        }
    }
    // With the first line left out, a file of one line counts 0 and has nothing to import.
    if (m_chkSkipRecord->isChecked() && lineCount < 1) {
        MessageBoxPos(this,
                      QStringLiteral("指定したテキストファイルには  \r\n内容が１件しかありませんでした  "),
                      ProductTitle, MsgSeam::MbIconInformation);
        return false;
    }
    if (m_rbImportUpdate->isChecked() && m_rbCustomCode->isChecked() &&
        m_mapping.IsSet(ImportItem::CustomCode)) {
        MessageBoxPos(
            this,
            QStringLiteral("顧客コードで突き合わすため  \r\n顧客コード欄にセットした内容は反映されません  "),
            ProductTitle, MsgSeam::MbIconExclamation);
        // bbtnRowClearClick works on the current item, so the row has to be selected first.
        SelectItem(ImportItem::CustomCode);
        bbtnRowClearClick();
        // The cleared row may have been the only one set, so this is asked again.
        if (!m_mapping.AnySet()) {
            MessageBoxPos(this, QStringLiteral("入力する項目がセットされていません  "), ProductTitle,
                          MsgSeam::MbIconInformation);
            return false;
        }
    }
    // The second button is the default, so Enter pressed in haste answers no.
    return MessageBoxPos(this,
                         QStringLiteral("テキストファイルの取り込みを開始します  \r\nよろしいですか？  "),
                         ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) ==
           MsgSeam::IdYes;
}

void TFileImport::btnImportClick()
{
    // Events are handled during counting and running, so a further start could arrive while the
    // first is still at work.
    if (m_running)
        return;
    qint64 lineCount = 0;
    if (!CheckBeforeRun(lineCount))
        return;
    // Redraws the window where the message box stood, before the long work starts.
    repaint();
    {
        TBusyCursor busy;
        // The backup has to be complete before the first record changes; without it the import
        // does not begin.
        if (!MakeSafetyCopy(this, TBackupWork::Import, {m_source.BookIndex}, false))
            return;
        // RunImport has already told the user what went wrong. The window stays open, so the
        // settings can be changed and tried again.
        if (!RunImport(lineCount))
            return;
    }
    // The report names the changed records as updated or registered, and adds notes, refused lines
    // and unread lines where there are some.
    const bool update = m_rbImportUpdate->isChecked();
    MessageBoxPos(
        this,
        (update ? QStringLiteral("テキストファイルの更新取り込みが完了しました  \r\n\r\n読込件数 : ")
                : QStringLiteral("テキストファイルの追加取り込みが完了しました  \r\n\r\n読込件数 : ")) +
            QString::number(m_result.readCount) + QStringLiteral(" 件  \r\n") +
            (update ? QStringLiteral("更新件数 : ") : QStringLiteral("登録件数 : ")) +
            QString::number(m_result.doneCount) + QStringLiteral(" 件  ") + NotesText(m_result, update) +
            RefusedText(m_result) + UnreadText(m_result),
        ProductTitle, MsgSeam::MbIconInformation);
    // Settings are kept after a completed import, not after a failed or cancelled one.
    SaveSettings();
    accept();
}

void TFileImport::SetGroupsEnabled(bool enabled)
{
    // Turning a group off also blocks the controls in it but leaves their own flags alone. Turning
    // it on again therefore brings back just what ApplyEnabling had set.
    for (QWidget* w : {m_gbxFile, m_gbxItem, m_gbxOption})
        w->setEnabled(enabled);
}

bool TFileImport::RunImport(qint64 lineCount)
{
    if (!m_source.Adrs)
        return false;
    // Declared before the lookups and the run, whose lambdas hold references to both; they are
    // thus destroyed after them.
    std::unique_ptr<TContinualAdrsSearch> converter;
    std::unique_ptr<TPosSearch> postal;
    try {
        converter =
            std::make_unique<TContinualAdrsSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
        postal = std::make_unique<TPosSearch>(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
    } catch (const std::exception& e) {
        MessageBoxPos(this, QString::fromUtf8(e.what()), ProductTitle, MsgSeam::MbIconStop);
        // Both dictionaries must open, or the import does not start. No record has been touched at
        // this point.
        return false;
    }
    TImportRunSettings settings;
    settings.update = m_rbImportUpdate->isChecked();
    settings.matchByRecNo = m_rbRecNo->isChecked();
    settings.skipFirst = m_chkSkipRecord->isChecked();
    // The first line sets how many columns the run expects.
    settings.columnCount = int(m_firstLine.size());
    // An empty selection gives -1 and counts as the first column.
    settings.matchColumn = std::max(m_cbxMatchingFileItem->currentIndex(), 0);
    settings.encoding = m_encoding;
    settings.options.noCompletion = m_chkNotAutoSupplement->isChecked();
    settings.options.companyRule = m_chkSetCorp->isChecked();
    // Read from the other radio button: everything is treated as a company unless the rule for
    // nameless records is chosen.
    settings.options.allCompany = !m_rbNoName->isChecked();
    settings.options.privCorpFirst = m_chkPriorityClass->isChecked();
    // A copy, so that the lambdas referring to local objects do not remain in m_source after the
    // run.
    TImportLookups lookups = m_source.Lookups;
    lookups.complete = [&converter](const AnsiString& address) { return Complete(*converter, address); };
    lookups.postalFit = [&](const AnsiString& code, const AnsiString& address) {
        return PostalFit(*postal, *converter, code, address);
    };
    // Taken once, so that each record of the run gets the same time. The date comes from the same
    // value and cannot slip to the next day.
    lookups.now = QDateTime::currentDateTime();
    lookups.today = lookups.now.date();

    QFile file;
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    // Opened again, since the file may have changed or gone since the preview and the count.
    if (!RegularFile::OpenFollowing(m_loadedFileName, file, &kind)) {
        MessageBoxPos(this,
                      m_loadedFileName + QStringLiteral("  \r\n") + RegularFile::WhyNotOpened(kind, errno),
                      ProductTitle, MsgSeam::MbIconStop);
        return false;
    }
    // Begins after the last early return, so the controls are turned off only for a run that takes
    // place.
    TRunState running(*this);
    // A progress bar counts in int, so a larger line count is cut to its maximum.
    m_pgbarImport->setRange(0, int(std::min<qint64>(lineCount, INT_MAX)));
    m_pgbarImport->setValue(0);
    ShowRunCounts({}, lineCount);
    TAdrsImportTable table(*m_source.Adrs);
    // The error file takes lines that were refused, the note file lines that were stored with a
    // changed value.
    TImportErrorFile errors(ErrorFilePath());
    TImportErrorFile notes(NoteFilePath(), true);
    // Both files quote the lines as the file wrote them: what CP932 lacks stays for a second import.
    errors.SetUnicode(m_encoding != TImportEncoding::Cp932);
    notes.SetUnicode(m_encoding != TImportEncoding::Cp932);
    TImportHistories histories(m_source.Histories);
    TImportRun run(settings, m_mapping, lookups, table, errors, histories);
    run.SetNoteFile(&notes);
    // The run goes on between lines, so the window paints, shows the counts and takes input (the group boxes
    // and buttons are off, closing is refused) every few hundredths of a second.
    TEventBreaks breaks;
    // The callback comes during the run with the counts so far. Most calls return at once; a due
    // one updates the display and lets the window answer.
    m_result = run.Run(file, [&](const TImportRunResult& counts) {
        if (!breaks.Due())
            return;
        ShowRunCounts(counts, lineCount);
        QCoreApplication::processEvents();
    });
    file.close();
    // The last lines may have fallen between two breaks, so the final counts are shown once more.
    ShowRunCounts(m_result, lineCount);
    // Once true it stays true: a later attempt that stores nothing does not undo what an earlier
    // one stored.
    m_stored = m_stored || m_result.doneCount > 0;
    // Ends the running state before the messages, so the window can be used again once they are
    // answered.
    running.End();

    if (m_result.limitReached)
        MessageBoxPos(this, QStringLiteral("最大登録件数10万件に達しました  \r\nこれ以上登録できません  "),
                      ProductTitle, MsgSeam::MbIconInformation);
    // An interrupted run may have stored records, so the message gives the same counts and notes
    // as a completed one.
    if (!m_result.failure.isEmpty()) {
        const QString done = settings.update ? QStringLiteral("更新件数 : ") : QStringLiteral("登録件数 : ");
        MessageBoxPos(this,
                      QStringLiteral("テキストファイルの取り込みを中断しました  \r\n") + m_result.failure +
                          QStringLiteral("  \r\n\r\n読込件数 : ") + QString::number(m_result.readCount) +
                          QStringLiteral(" 件  \r\n") + done + QString::number(m_result.doneCount) +
                          QStringLiteral(" 件  ") + NotesText(m_result, settings.update) +
                          RefusedText(m_result) + UnreadText(m_result),
                      ProductTitle, MsgSeam::MbIconStop);
        // Keeps the window open, while Stored still tells the address list about the records
        // already written.
        return false;
    }
    // A reached limit also ends here: it was announced above, and its unread lines go into the
    // final report.
    return true;
}

void TFileImport::ShowRunCounts(const TImportRunResult& counts, qint64 lineCount)
{
    // Bounded by the bar's maximum, because QProgressBar ignores a value outside its range.
    m_pgbarImport->setValue(int(std::min<qint64>(counts.readCount, m_pgbarImport->maximum())));
    m_lblImportCount->setText(
        QStringLiteral("読込件数 : %1 / %2 件　%3 : %4 件")
            .arg(counts.readCount)
            .arg(lineCount)
            .arg(m_rbImportUpdate->isChecked() ? QStringLiteral("更新件数") : QStringLiteral("登録件数"))
            .arg(counts.doneCount));
}

TFileImport::TRunState::TRunState(TFileImport& window) : m_window(window)
{
    // Marks the window as busy and turns off everything the user could start or change. The
    // progress bar and the counts lie outside the groups and stay as they are.
    m_window.m_running = true;
    m_window.SetGroupsEnabled(false);
    for (QWidget* w :
         {static_cast<QWidget*>(m_window.m_btnImport), static_cast<QWidget*>(m_window.m_btnCancel)})
        w->setEnabled(false);
}

void TFileImport::TRunState::End()
{
    // A second call does nothing, so the state may be ended early and then once more.
    if (!m_window.m_running)
        return;
    m_window.m_running = false;
    m_window.SetGroupsEnabled(true);
    // The import button goes back to the rule of ApplyEnabling, which needs a loaded file;
    // cancelling is possible in any case.
    m_window.m_btnImport->setEnabled(m_window.m_fileLoaded);
    m_window.m_btnCancel->setEnabled(true);
}

void TFileImport::reject()
{
    // Closing during a run would leave the book with a half-read file and no report.
    if (!m_running)
        QDialog::reject();
}

// ---- the address list's road to the window ----

bool RunFileImport(TAddressList& list)
{
    // Without an open book there is no table to import into.
    if (!DMQuenrid215 || !DMQuenrid215->AdrsTable())
        return false;
    // Shown while lookups are gathered and the window is built, then taken back before the user is
    // asked.
    std::optional<TBusyCursor> busy(std::in_place);
    TFileImportSource source;
    source.Adrs = DMQuenrid215->AdrsTable();
    source.Lookups = OpenBookLookups(list);
    // The order counts: department, post, honorific, then the three keyword histories. RunImport
    // passes the list on as it is.
    source.Histories = {DMQuenrid215->DptmntHistory(),     DMQuenrid215->PostHistory(),
                        DMQuenrid215->HonorHistory(),      DMQuenrid215->KeywordHistories(0),
                        DMQuenrid215->KeywordHistories(1), DMQuenrid215->KeywordHistories(2)};
    // The book's index at this moment, which btnImportClick uses for the backup.
    source.BookIndex = CurrentAdrsIndex;
    TFileImport dialog(&list, std::move(source));
    busy.reset();
    const bool ok = dialog.exec() == QDialog::Accepted;
    // A window closed by cancelling can still have stored records in an interrupted run, and the
    // list has to learn of them.
    return ok || dialog.Stored();
}

void RegisterFileImport()
{
    // Ties the list's command to RunFileImport; the result is true when records may have changed,
    // not just after a full import.
    RegisterListCommand(TListCommand::ImportFile, [](TAddressList& list) {
        TListCommandResult result;
        result.ok = RunFileImport(list);
        return result;
    });
}
