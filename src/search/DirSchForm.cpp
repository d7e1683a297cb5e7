// The shared part of the directory search windows: jobs of the worker, the result page, status, paging and
// the hand-over of a hit to the record card.
#include "search/DirSchForm.h"

#include "addressbook/AdrsList.h"
#include "addressbook/CardServices.h"
#include "addressbook/DtInqiry.h"
#include "core/WindowPlace.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/CategoryNames.h"
#include "core/DialogSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "platform/IniFile.h"
#include "platform/MessageSeam.h"
#include "platform/ModalRun.h"
#include "platform/TableEngine.h"
#include "platform/IniFile.h"
#include "search/CtgryCond.h"
#include "search/DicWrapper.h"
#include "search/DirExportLine.h"
#include "search/EItmSel.h"
#include "search/Dlkelvor17.h"

#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cstring>

namespace {

// The lowest byte is red, the reverse of Qt's own packed order: 0xFF8000 gives red 0, green 128,
// blue 255.
QColor ColorOfBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// ---- result model ----

int TDirResultModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children. The count comes straight from the
    // form's hits; whoever changes those must reset the model.
    return parent.isValid() ? 0 : m_form.GetHitCount();
}

int TDirResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TDirSearchForm::ColCount;
}

QVariant TDirResultModel::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return m_form.RowText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter | (index.column() == TDirSearchForm::ColNo ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // One colour for all rows, given only while the record card shows a hit of this window;
        // otherwise the delegate falls back to the palette.
        if (m_form.RowPainted())
            return QBrush(ColorOfBgr(MainSettings.BGColor));
        return {};
    default:
        return {};
    }
}

QVariant TDirResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return TDirSearchForm::ColumnCaptions().value(section);
    return {};
}

void TDirResultModel::Repaint()
{
    // Redraws the present rows after a change of look or of address form. It does not announce a
    // changed row count; that takes Reset. The check avoids an invalid index for row -1.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, TDirSearchForm::ColCount - 1));
}

// ---- status bar ----

TStatusPanels::TStatusPanels(const QList<int>& widths, int spacer, const QList<int>& centred, QWidget* parent)
    : QWidget(parent), m_widths(widths), m_spacer(spacer), m_centred(centred)
{
    // One text per width; paintEvent indexes both lists with the same number.
    m_texts.resize(widths.size());
    setObjectName(QStringLiteral("stbarInfo"));
}

void TStatusPanels::SetText(int panel, const QString& text)
{
    // An unchanged text causes no repaint, and a panel number outside the bar is ignored.
    if (panel < 0 || panel >= m_texts.size() || m_texts[panel] == text)
        return;
    m_texts[panel] = text;
    update();
}

QSize TStatusPanels::sizeHint() const
{
    return {200, fontMetrics().height() + 8};
}

void TStatusPanels::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The spacer panel takes what the fixed ones leave. With the ten panels of the constructor the
    // fixed widths add up to 702, so an unscaled bar 960 wide gives the spacer 258; a bar narrower
    // than 702 gives it 0.
    int fixed = 0;
    for (int i = 0; i < m_widths.size(); ++i)
        if (i != m_spacer)
            fixed += ScaleByDpi(m_widths[i], 1);
    int x = 0;
    for (int i = 0; i < m_widths.size(); ++i) {
        const int w = i == m_spacer ? std::max(0, width() - fixed) : ScaleByDpi(m_widths[i], 1);
        const QRect r(x, 0, w, height());
        p.setPen(palette().color(QPalette::Mid));
        // The frame is drawn smaller than the panel, which leaves a gap before the next one.
        p.drawRect(r.adjusted(0, 1, -2, -2));
        p.setPen(palette().color(QPalette::WindowText));
        const bool centred = m_centred.contains(i);
        p.drawText(r.adjusted(2, 0, -3, 0), Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft),
                   m_texts[i]);
        x += w;
    }
}

// ---- busy animation ----

TBusyAnimation::TBusyAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("aniSearch"));
    setProperty("resource", QStringLiteral("SEARCH_AVI"));
    setFixedSize(ScaleByDpi(32, 1), ScaleByDpi(32, 1));
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve frames of 80 ms make one turn in just under a second.
        m_frame = (m_frame + 1) % 12;
        update();
    });
}

void TBusyAnimation::showEvent(QShowEvent*)
{
    // The timer runs only while the widget is visible, so showing or hiding the panel around it is
    // all a job has to do.
    m_timer->start();
}

void TBusyAnimation::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void TBusyAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    const QColor base = palette().color(QPalette::Highlight);
    for (int i = 0; i < 12; ++i) {
        // In frame 2, dot 2 is opaque, dot 1 has 12/13 of full opacity and dot 3, the oldest, has
        // 2/13. Dividing by 13 instead of 12 keeps the last one visible.
        QColor c = base;
        // The dot of the frame darkest, the ones behind it fading.
        c.setAlphaF(1.0 - ((m_frame - i + 12) % 12) / 13.0);
        p.save();
        // The painter's origin is the centre of the widget, so turning by 30 degrees per dot
        // spreads twelve of them evenly round the circle.
        p.rotate(i * 30.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(0, -radius * 0.7), radius * 0.14, radius * 0.14);
        p.restore();
    }
}

// ---- result rows ----

void TDirResultDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // Selection wins over the painted background, and that wins over the palette's base colour.
    const bool selected = option.state & QStyle::State_Selected;
    const bool enabled = option.state & QStyle::State_Enabled;
    const QVariant background = index.data(Qt::BackgroundRole);
    QColor fill = option.palette.color(QPalette::Base);
    // The active highlight colour is used even when the window is inactive, so the selected rows
    // look the same while the record card has the focus.
    if (selected)
        fill = option.palette.color(QPalette::Active, QPalette::Highlight);
    else if (background.canConvert<QBrush>())
        fill = background.value<QBrush>().color();
    p->fillRect(option.rect, fill);
    QColor text;
    if (selected)
        text = enabled ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                       : option.palette.color(QPalette::Inactive, QPalette::WindowText);
    else
        text = option.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    p->setPen(text);
    const int pad = ScaleByDpi(6, 1);
    const QRect cell = option.rect.adjusted(pad, 0, -pad, 0);
    const Qt::Alignment align =
        Qt::AlignVCenter | (index.column() == TDirSearchForm::ColNo ? Qt::AlignRight : Qt::AlignLeft);
    p->setFont(option.font);
    // The text is shortened to the padded cell, so a long name or address ends in an ellipsis
    // instead of running into the next column.
    p->drawText(cell, int(align) | Qt::TextSingleLine,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, cell.width()));
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The frame marks the current row, which can differ from the selected rows, and is shown only
    // while the table has the keyboard focus.
    if (view && view->currentIndex().row() == index.row() && view->hasFocus()) {
        // One frame around the whole row: its top and bottom in every cell, its ends in the end cells.
        p->setPen(QPen(text, 1, Qt::DotLine));
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0)
            p->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == index.model()->columnCount() - 1)
            p->drawLine(r.topRight(), r.bottomRight());
    }
}

// ---- history name field ----

THistoryNameCombo::THistoryNameCombo(QWidget* parent) : QComboBox(parent), tmrDropDown(new QTimer(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(30);
    tmrDropDown->setObjectName(QStringLiteral("tmrDropDown"));
    tmrDropDown->setSingleShot(true);
    tmrDropDown->setInterval(200);
    connect(tmrDropDown, &QTimer::timeout, this, [this] {
        // The entry is looked up again when the timer fires: in the 200 ms since the popup opened
        // the list may have been closed or shortened.
        const int chosen = chosenEntry ? chosenEntry() : -1;
        if (chosen >= 0 && chosen < count() && view()->isVisible())
            view()->setCurrentIndex(model()->index(chosen, 0));
    });
    // The open list receives the keys itself, so the Delete key has to be caught on the view, not
    // on the combo.
    view()->installEventFilter(this);
}

void THistoryNameCombo::Fill(const QStringList& names)
{
    // Clearing and refilling the list changes the edit text, so what the user typed is saved first
    // and put back last. The blocker keeps listeners from taking these steps for user input.
    const QString text = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(names);
    // Adding items to an empty combo selects the first one; the index is taken back so that no
    // entry counts as chosen.
    setCurrentIndex(-1);
    setEditText(text);
}

void THistoryNameCombo::showPopup()
{
    // The list must be open before the timer starts, since the timer's handler does nothing while
    // the view is hidden.
    QComboBox::showPopup();
    if (chosenEntry && chosenEntry() >= 0)
        tmrDropDown->start();
}

bool THistoryNameCombo::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == view() && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        const int row = view()->currentIndex().row();
        // The combo does not remove the row itself; the owner's callback deletes the history entry
        // and has to refill the list.
        if (row >= 0 && count() > 0 && deleteEntry)
            deleteEntry(row);
        // Delete is consumed even when no row is current or no callback is set, so it never
        // reaches the combo's own handling.
        return true;
    }
    return QComboBox::eventFilter(watched, e);
}

// ---- window ----

const QStringList& TDirSearchForm::ColumnCaptions()
{
    // The order is that of the Col constants, which RowText and the model use as column numbers.
    static const QStringList captions{QStringLiteral("No."),      QStringLiteral("電話番号"),
                                      QStringLiteral("区分"),     QStringLiteral("掲載名"),
                                      QStringLiteral("住所"),     QStringLiteral("初期掲載年月"),
                                      QStringLiteral("大分類名"), QStringLiteral("小分類名")};
    return captions;
}

const QList<int>& TDirSearchForm::DefaultColumnWidths()
{
    // Unscaled widths, one for each column; callers pass them through ScaleByDpi.
    static const QList<int> widths{48, 108, 48, 180, 230, 108, 150, 200};
    return widths;
}

TDirSearchForm::TDirSearchForm(TCardAddressBook* book, QWidget* cardOwner, int listSourceKind)
    : QWidget(nullptr, Qt::Window), m_book(book), m_cardOwner(cardOwner), m_listSourceKind(listSourceKind)
{
    // Closing destroys the window. Code that holds a pointer to it has to go through
    // CardListWindow or a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    bbtnCount = button("bbtnCount", QStringLiteral("件数確認"));
    bbtnSearch = button("bbtnSearch", QStringLiteral("検索"));
    bbtnPrior = button("bbtnPrior", QStringLiteral("前ページ"));
    bbtnPrior->setToolTip(QStringLiteral("１つ前のページに戻ります"));
    bbtnNext = button("bbtnNext", QStringLiteral("次ページ"));
    bbtnStop = button("bbtnStop", QStringLiteral("中断"));
    bbtnClose = button("bbtnClose", QStringLiteral("閉じる"));
    // Sets the tag as well as the look. The click handler reads the move from that tag, so it must
    // exist before the button can be used.
    SetNextButton(false);
    bbtnStop->setEnabled(false);
    bbtnPrior->setEnabled(false);
    bbtnNext->setEnabled(false);
    connect(bbtnCount, &QPushButton::clicked, this, [this] { StartJob(SearchModeCount, PageMoveNew); });
    // A new search starts with fresh conditions, while the two paging buttons continue with those
    // the worker already holds.
    connect(bbtnSearch, &QPushButton::clicked, this, [this] { bbtnSearchClick(PageMoveNew); });
    connect(bbtnPrior, &QPushButton::clicked, this, [this] { bbtnSearchClick(PageMovePrior); });
    connect(bbtnNext, &QPushButton::clicked, this,
            [this] { bbtnSearchClick(bbtnNext->property("tag").toInt()); });
    connect(bbtnStop, &QPushButton::clicked, this, [this] { bbtnStopClick(); });
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    aniSearch = new TBusyAnimation(pnlSearch);
    pnlSearch->hide();

    ResultToolBar = new QWidget(this);
    ResultToolBar->setObjectName(QStringLiteral("ResultToolBar"));
    sbtnInquiry = new QToolButton(ResultToolBar);
    sbtnInquiry->setObjectName(QStringLiteral("sbtnInquiry"));
    sbtnInquiry->setText(QStringLiteral("照会"));
    sbtnInquiry->setToolTip(QStringLiteral("選択中の検索結果を照会します"));
    connect(sbtnInquiry, &QToolButton::clicked, this, [this] { sbtnInquiryClick(); });
    auto toolButton = [this](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(ResultToolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    sbtnFileExport = toolButton("sbtnFileExport", QStringLiteral("選択出力"),
                                QStringLiteral("選択中の検索結果をテキストファイルに書き出します"));
    sbtnExportItemSelect = toolButton("sbtnExportItemSelect", QStringLiteral("項目設定"),
                                      QStringLiteral("ファイル出力する項目を設定します"));
    connect(sbtnFileExport, &QToolButton::clicked, this, [this] { sbtnFileExportClick(); });
    connect(sbtnExportItemSelect, &QToolButton::clicked, this, [this] { sbtnExportItemSelectClick(); });
    bbtnFileExport = button("bbtnFileExport", QStringLiteral("ファイル出力"));
    connect(bbtnFileExport, &QPushButton::clicked, this, [this] { bbtnFileExportClick(); });
    // The default choice stands until LoadExportSettings replaces it.
    m_exportItems = DefaultDirExportItems();
    pnlAdrs = new QLabel(ResultToolBar);
    pnlAdrs->setObjectName(QStringLiteral("pnlAdrs"));
    pnlAdrs->hide();

    chkOmissionAdrs = new QCheckBox(QStringLiteral("検索結果の住所は省略して表示する"), this);
    chkOmissionAdrs->setObjectName(QStringLiteral("chkOmissionAdrs"));
    chkOmissionAdrs->setChecked(true);
    auto omissionColour = [this] {
        QPalette pal = chkOmissionAdrs->palette();
        // A checked box is shown in blue, as a reminder that the addresses in the list are
        // shortened.
        pal.setColor(QPalette::WindowText,
                     chkOmissionAdrs->isChecked() ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
        chkOmissionAdrs->setPalette(pal);
    };
    omissionColour();
    connect(chkOmissionAdrs, &QCheckBox::toggled, this, [this, omissionColour] {
        omissionColour();
        // The address column depends on this box through RowText. The hits stay the same, so a
        // repaint is enough.
        m_model.Repaint();
    });

    lvResult = new QTableView(this);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setModel(&m_model);
    lvResult->setItemDelegate(new TDirResultDelegate(lvResult));
    lvResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResult->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResult->setSortingEnabled(false);
    lvResult->setWordWrap(false);
    lvResult->setShowGrid(false);
    lvResult->verticalHeader()->hide();
    lvResult->verticalHeader()->setDefaultSectionSize(lvResult->fontMetrics().height() + 4);
    for (int c = 0; c < ColCount; ++c)
        lvResult->setColumnWidth(c, ScaleByDpi(DefaultColumnWidths()[c], 1));
    // The table would consume Enter and the page keys itself; eventFilter sees them first.
    lvResult->installEventFilter(this);
    connect(lvResult, &QTableView::doubleClicked, this, [this] { sbtnInquiryClick(); });
    connect(lvResult->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int c) { lvResult->resizeColumnToContents(c); });

    // Panel 7 is the stretching one. Panels 0 and 3 hold fixed captions, and ClearStatusPanels
    // leaves them alone.
    stbarInfo = new TStatusPanels({60, 60, 60, 42, 72, 100, 60, 0, 108, 140}, 7, {1, 2, 4, 6}, this);
    stbarInfo->SetText(0, QStringLiteral("検索条件："));
    stbarInfo->SetText(3, QStringLiteral("結果："));
    ClearStatusPanels();
    // Registers the window as the list of its kind, which is how the other search window finds it.
    // closeEvent and the destructor withdraw the entry.
    SetCardListWindow(m_listSourceKind, this);
    const std::pair<QAbstractButton*, const char*> glyphs[] = {{bbtnCount, "SEARCHCOUNT"},
                                                               {bbtnFileExport, "FILEEXPORT"},
                                                               {bbtnSearch, "SEARCH"},
                                                               {bbtnStop, "SEARCHSTOP"},
                                                               {bbtnPrior, "UP"},
                                                               {bbtnClose, "CLOSE"},
                                                               {sbtnInquiry, "INQUIRY"},
                                                               {sbtnFileExport, "FILEEXPORT"},
                                                               {sbtnExportItemSelect, "ITEMSETTING"}};
    for (const auto& [button, glyph] : glyphs)
        SetButtonPicture(button, QString::fromLatin1(glyph));
    sbtnInquiry->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TDirSearchForm::ShowAreaCaptionEnabled(bool enable)
{
    QPalette pal = pnlAdrs->palette();
    // Only the text colour changes. The label stays enabled, so its state has to be copied from
    // the window's palette.
    pal.setColor(QPalette::WindowText,
                 palette().color(enable ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    pnlAdrs->setPalette(pal);
}

// Builds the layout from widgets the constructor made; a derived window calls it once with its own
// condition area. The splitter is returned so that the caller can save and restore its position.
QSplitter* TDirSearchForm::PlaceConditionsAndResults(QWidget* conditions, int conditionsHeight)
{
    auto* toolbar = new QHBoxLayout(ResultToolBar);
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->addWidget(sbtnInquiry);
    toolbar->addWidget(sbtnFileExport);
    toolbar->addWidget(sbtnExportItemSelect);
    toolbar->addWidget(pnlAdrs, 1);

    auto* results = new QWidget(this);
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(ResultToolBar);
    resultsLayout->addWidget(lvResult);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    // Neither half can be dragged shut; the minimum heights below limit how far the handle goes.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(conditions);
    splitter->addWidget(results);
    conditions->setMinimumHeight(ScaleByDpi(conditionsHeight, 1));
    results->setMinimumHeight(ScaleByDpi(160, 1));

    auto* main = new QVBoxLayout(this);
    main->addWidget(splitter, 1);
    main->addWidget(stbarInfo);
    return splitter;
}

void TDirSearchForm::AddMatchKindPanel()
{
    // The bar gets an extra panel at position 1 for the match kind, so the panels behind it move
    // up by one and the stretching one becomes 8.
    auto* bar = new TStatusPanels({60, 60, 60, 60, 42, 72, 100, 60, 0, 108, 140}, 8, {1, 2, 3, 5, 7}, this);
    // replaceWidget hands back the old layout item, which the caller owns. When no layout exists
    // yet, the new bar is simply the one that PlaceConditionsAndResults adds later.
    if (QLayout* layout = stbarInfo->parentWidget()->layout())
        delete layout->replaceWidget(stbarInfo, bar);
    delete stbarInfo;
    stbarInfo = bar;
    // Must be set before ClearStatusPanels, which writes through SetStatusText. With the shift,
    // status panel 4 is panel 5 of the bar, while panel 0 stays where it is.
    m_statusShift = 1;
    stbarInfo->SetText(0, QStringLiteral("検索条件："));
    stbarInfo->SetText(4, QStringLiteral("結果："));
    ClearStatusPanels();
}

void TDirSearchForm::ReadFormSettings(const QString& section, int defaultHeight, int defaultTopHeight,
                                      QSplitter* split, QSplitter* areaSplit)
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    auto read = [&ini, &section](const char* key, int def) {
        // Stored sizes are independent of the screen scaling: they are scaled up on reading and
        // back down in WriteFormSettings.
        return ScaleByDpi(ini.ReadInteger(section, QString::fromLatin1(key), def), 1);
    };
    const QSize size(read("Width", 960), read("Height", defaultHeight));
    const QRect screen = this->screen()->availableGeometry();
    PlaceWindow(this,
                QRect(QPoint(read("Left", ScaleByDpi(screen.x() + (screen.width() - size.width()) / 2, 0)),
                             read("Top", ScaleByDpi(screen.y() + (screen.height() - size.height()) / 2, 0))),
                      size));
    const int top = read("TopHeight", defaultTopHeight);
    // The result list keeps at least its minimum height, even when the stored upper height is
    // larger than the window.
    split->setSizes({top, std::max(ScaleByDpi(160, 1), height() - top)});
    const int city = read("CityWidth", 188);
    areaSplit->setSizes({ScaleByDpi(120, 1), city, std::max(ScaleByDpi(140, 1), city)});
    chkOmissionAdrs->setChecked(ini.ReadBool(section, QStringLiteral("OmissionAdrs"), true));
    for (int c = 0; c < ColCount; ++c) {
        // Keys count from 1, columns from 0. A missing or zero width falls back to the default, so
        // a column cannot come back invisible.
        const int stored =
            ini.ReadInteger(section, QStringLiteral("HeaderWidth") + QString::number(c + 1), 0);
        lvResult->setColumnWidth(c, ScaleByDpi(stored < 1 ? DefaultColumnWidths()[c] : stored, 1));
    }
}

void TDirSearchForm::WriteFormSettings(const QString& section, QSplitter* split, QWidget* cityList) const
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    auto write = [&ini, &section](const char* key, int pixels) {
        ini.WriteInteger(section, QString::fromLatin1(key), ScaleByDpi(pixels, 0));
    };
    // The bounds come from WindowBounds rather than from geometry(), and go into the keys that
    // ReadFormSettings places the window with.
    const QRect normal = WindowBounds(this);
    write("Width", normal.width());
    write("Height", normal.height());
    write("Left", normal.x());
    write("Top", normal.y());
    write("TopHeight", split->sizes().value(0));
    write("CityWidth", cityList->width());
    ini.WriteBool(section, QStringLiteral("OmissionAdrs"), chkOmissionAdrs->isChecked());
    // Each width goes back under the key it was read from: column 0 is HeaderWidth1.
    for (int c = 0; c < ColCount; ++c)
        write(QStringLiteral("HeaderWidth%1").arg(c + 1).toLatin1().constData(), lvResult->columnWidth(c));
    // The values written above reach the file only with this call.
    ini.UpdateFile();
}

void TDirSearchForm::SetStatusText(int panel, const QString& text)
{
    // Callers use the numbering of the bar without a match kind. Panel 0 lies before the inserted
    // one and is not shifted.
    stbarInfo->SetText(panel >= 1 ? panel + m_statusShift : panel, text);
}

// There is one window per search kind, so the other one is whatever is registered for the opposite
// kind. The result is null when it is not open or is not a search window.
TDirSearchForm* TDirSearchForm::OtherSearchWindow() const
{
    return dynamic_cast<TDirSearchForm*>(ListChildWindow(
        m_listSourceKind == lsNameAdrsSearch ? TListChild::CategorySearch : TListChild::NameAdrsSearch));
}

// The two windows do not search at the same time: LaunchJob turns the other's buttons off and
// EndJob turns them on again.
void TDirSearchForm::EnableOtherSearchButtons(bool enable)
{
    if (TDirSearchForm* other = OtherSearchWindow())
        other->EnableSearchButtons(enable);
}

void TDirSearchForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Covers a window that opens while the other is already searching and so missed the call in
    // LaunchJob. The other window's EndJob enables the buttons later.
    if (TDirSearchForm* other = OtherSearchWindow(); other && other->IsSearching())
        EnableSearchButtons(false);
}

TDirSearchForm::~TDirSearchForm()
{
    // Leaving the address list comes first, so that it no longer calls a window that is being
    // taken apart.
    if (m_detach)
        m_detach();
    // closeEvent may already have cleared the entry and a new window may have taken it, so it is
    // withdrawn only if it still points here.
    if (CardListWindow(m_listSourceKind) == this)
        SetCardListWindow(m_listSourceKind, nullptr);
    // The table is destroyed later than this part of the object, as a child of QWidget, and must
    // not call the filter by then.
    lvResult->removeEventFilter(this);
    // The worker goes while the form's members still exist.
    m_worker.reset();
}

void TDirSearchForm::ShowFor(TAddressList& list, bool created)
{
    if (created) {
        // The window follows the list from its creation only; showing it again must not add it
        // twice.
        list.AddFollower(this);
        TAddressListFollower* follower = this;
        // The guard covers a list that is destroyed before the window: the detach function then
        // does nothing.
        SetDetach([guard = QPointer<TAddressList>(&list), follower] {
            if (guard)
                guard->RemoveFollower(follower);
        });
    }
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

bool TDirSearchForm::IsSearching() const
{
    // The Stop button's state is the running flag. LaunchJob enables it and EndJob disables it, so
    // changing it elsewhere would also change what closeEvent and the other window believe.
    return bbtnStop->isEnabled();
}

void TDirSearchForm::EnableSearchButtons(bool enable)
{
    if (!enable) {
        // Whether the paging buttons may be used depends on the page shown. Their state is
        // remembered on disabling, and enabling brings back only what was enabled before.
        m_priorWasEnabled = bbtnPrior->isEnabled();
        m_nextWasEnabled = bbtnNext->isEnabled();
    }
    bbtnCount->setEnabled(enable);
    bbtnSearch->setEnabled(enable);
    bbtnFileExport->setEnabled(enable);
    bbtnPrior->setEnabled(enable && m_priorWasEnabled);
    bbtnNext->setEnabled(enable && m_nextWasEnabled);
}

void TDirSearchForm::SetNextButton(bool runAgain)
{
    // One button serves two moves. After an interrupted search on a later page it runs that page
    // again, otherwise it goes to the next; the tag carries the move to the click and key
    // handlers.
    bbtnNext->setProperty("tag", runAgain ? PageMoveAgain : PageMoveNext);
    SetButtonPicture(bbtnNext, runAgain ? QStringLiteral("RESEARCH") : QStringLiteral("DOWN"));
    bbtnNext->setText(runAgain ? QStringLiteral("再検索") : QStringLiteral("次ページ"));
    bbtnNext->setToolTip(runAgain ? QStringLiteral("中断した検索を再度行います")
                                  : QStringLiteral("次のページの検索を行います"));
}

QString TDirSearchForm::DataFolder()
{
    return DirDataFolder(HddInstalled, HddInstallFolder, DiscFolder);
}

QString TDirSearchForm::DicFolder()
{
    return ProgramFolder + QStringLiteral("Dic/");
}

bool TDirSearchForm::CheckDataReachable()
{
    return CheckPhoneDataPresent(HddInstalled, HddInstallFolder, DiscFolder, this) &&
           CheckDirFoldersFit(DataFolder(), DicFolder(), this);
}

void TDirSearchForm::bbtnSearchClick(int tag)
{
    StartJob(SearchModeSearch, tag);
}

// This only asks the worker to stop. The job ends later through its Done method with result 100,
// and the buttons stay as they are until then.
void TDirSearchForm::bbtnStopClick()
{
    m_stopPressed = true;
    if (m_worker)
        m_worker->RequestStop();
}

void TDirSearchForm::StartJob(int mode, int move)
{
    // Count, export and a new search take the conditions from the input fields. Paging continues
    // with the worker's conditions, so the fields are not checked, even if they were edited in the
    // meantime.
    const bool fresh = mode != SearchModeSearch || move == PageMoveNew;
    // The argument names the purpose of the check: 0 for a count, 1 for an export, 2 for a search.
    if (fresh && !ValidateConditions(mode == SearchModeCount ? 0 : mode == SearchModeExport ? 1 : 2))
        return;
    if (!CheckDataReachable())
        return;
    if (mode == SearchModeCount &&
        MessageBoxPos(this,
                      QStringLiteral("検索条件に該当するデータの総件数を調べます  \r\nよろしいですか？  "),
                      ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    LaunchJob(mode, move);
}

// Starts a job without any question to the user; StartJob and bbtnFileExportClick have done the
// checks by then. From here until EndJob the window counts as searching.
void TDirSearchForm::LaunchJob(int mode, int move)
{
    const bool fresh = mode != SearchModeSearch || move == PageMoveNew;
    // The override cursor is a stack in Qt, so each call here needs its restore in EndJob.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EnableOtherSearchButtons(false);
    // The paging buttons are disabled here but not enabled by EndJob; SearchDone sets them from
    // the worker's page.
    for (QPushButton* b : {bbtnCount, bbtnSearch, bbtnPrior, bbtnNext, bbtnClose, bbtnFileExport})
        b->setEnabled(false);
    bbtnStop->setEnabled(true);
    EnableConditionInputs(false);
    // Also resets the stop flag and the last outcome, so it has to come before the job starts.
    ClearStatusPanels();
    SetStatusText(4, mode == SearchModeCount    ? QStringLiteral("件数確認")
                     : mode == SearchModeSearch ? QStringLiteral("検索")
                                                : QStringLiteral("ファイル出力"));
    ClearResults();
    // Paints the cleared window at once, instead of when control returns to the event loop.
    repaint();

    // One worker lives as long as the window. It keeps the conditions from one job to the next,
    // which is what makes paging possible.
    if (!m_worker)
        m_worker.reset(CreateWorker());
    if (fresh) {
        // Builds m_conditions from the input fields. The same list later serves the row numbers,
        // the status bar and the reading of details.
        BuildConditions();
        m_worker->SetConditions(m_conditions, m_includeNames, m_excludeNames);
        m_worker->SetMode(mode);
    }
    if (mode == SearchModeSearch)
        m_worker->SetNavigation(move);
    if (mode == SearchModeExport) {
        // An export goes through the hits from the start, whatever page was on display.
        m_worker->SetNavigation(PageMoveNew);
        m_worker->SetExportFile(m_exportAppend, m_exportFile, m_writeHeader);
        m_worker->SetExportItems(m_exportItems);
    }
    // The Done methods and ShowStatus read mode and move after the job, so both are set before the
    // worker starts.
    m_jobMode = mode;
    m_jobMove = move;
    pnlSearch->show();
    // The worker gets its conditions, navigation and export settings before it is prepared, and is
    // prepared before it starts.
    m_worker->PrepareJob();
    m_worker->Start();
}

// Undoes what LaunchJob blocked. Each Done method must reach it, or the window stays locked,
// cannot be closed and keeps the wait cursor.
void TDirSearchForm::EndJob()
{
    pnlSearch->hide();
    EnableConditionInputs(true);
    for (QPushButton* b : {bbtnCount, bbtnSearch, bbtnClose, bbtnFileExport})
        b->setEnabled(true);
    bbtnStop->setEnabled(false);
    EnableOtherSearchButtons(true);
    QApplication::restoreOverrideCursor();
}

void TDirSearchForm::SearchDone(TDirSearchWorker& worker)
{
    // Result 0 is a finished page, 1 no hit, 100 an interrupted search; any other value is an
    // error code shown to the user.
    const int result = worker.Result();
    switch (result) {
    case 0:
    case 100:
        m_lastOutcome = result == 0 ? 0 : 2;
        // Page and hits are set before ShowStatus, which computes the total from both, and before
        // ShowResults, which resets the model on them.
        m_shownPage = worker.PageNumber();
        CopyHits();
        ShowAreaCaption();
        ShowStatus(result == 0 ? 1 : 102);
        ShowResults();
        // Only a new search enters the history; paging would record the same conditions again.
        if (m_jobMove == PageMoveNew)
            RecordHistory();
        // The hits on display are new, so no row belongs to the record card any more. The card is
        // told afterwards and sees the cleared state.
        m_currentHit = -1;
        if (DataInquiry && DataInquiry->ListSource() == m_listSourceKind)
            DataInquiry->UpdateNavigation();
        break;
    case 1:
        m_lastOutcome = 1;
        ShowStatus(101);
        ClearResults();
        if (m_jobMove == PageMoveNew) {
            RecordHistory();
            MessageBoxPos(this, QStringLiteral("該当するデータが見つかりませんでした  "), ProductTitle,
                          MsgSeam::MbIconInformation);
        }
        break;
    default:
        m_lastOutcome = 3;
        ShowStatus(999);
        ClearResults();
        MessageBoxPos(this,
                      SearchErrorTitle() + QStringLiteral("\r\nRC = ") + QString::number(result) +
                          QStringLiteral("  "),
                      ProductTitle, MsgSeam::MbIconStop);
        break;
    }
    // Must come before the button is enabled below, so that its tag and caption fit the next
    // click. An interruption on page 1 keeps the plain next-page form.
    SetNextButton(result == 100 && worker.PageNumber() > 1);
    EndJob();
    // Follows EndJob, which leaves both paging buttons disabled; only the worker knows whether
    // pages exist on either side.
    bbtnPrior->setEnabled(!worker.FirstPage());
    bbtnNext->setEnabled(!worker.LastPage());
    // The focus is set last, because a disabled widget cannot take it: to the list after hits, to
    // the name field when nothing was found, to Close after an error.
    switch (result) {
    case 0:
        lvResult->setFocus();
        break;
    case 1:
        FocusNameField();
        break;
    case 100:
        (bbtnNext->isEnabled() ? bbtnNext : bbtnSearch)->setFocus();
        break;
    default:
        bbtnClose->setFocus();
        break;
    }
}

void TDirSearchForm::ExportDone(TDirSearchWorker& worker)
{
    const int result = worker.Result();
    // Taken over for the final message and the record of this export; zero lines with result 0 are
    // reported as such.
    m_linesWritten = worker.LinesWritten();
    pnlSearch->hide();
    QString text;
    unsigned icon = MsgSeam::MbIconInformation;
    switch (result) {
    case 0:
        m_lastOutcome = 0;
        ShowStatus(2);
        text = QString::number(m_linesWritten) + QStringLiteral(" 件のデータを出力しました  ");
        break;
    case 1:
        m_lastOutcome = 1;
        ShowStatus(101);
        text = QStringLiteral("該当するデータが見つかりませんでした  ");
        break;
    case 100:
        m_lastOutcome = 2;
        ShowStatus(102);
        text = QStringLiteral("中断しました  ");
        break;
    default:
        m_lastOutcome = 3;
        text =
            QStringLiteral("ファイル出力エラー  \r\nRC = ") + QString::number(result) + QStringLiteral("  ");
        // The file that could not be opened or written, and why.
        if (result == SearchExportFileError)
            text += QStringLiteral("\r\n") + worker.ExportFileError() + QStringLiteral("  ");
        icon = MsgSeam::MbIconStop;
        break;
    }
    // An interrupted or empty export still enters the history; a failed one does not.
    if (m_lastOutcome != 3)
        RecordHistory();
    // The message appears before EndJob, so the window still counts as searching and cannot be
    // closed beneath it.
    MessageBoxPos(this, text, ProductTitle, icon);
    worker.CloseExportFile();
    // ChooseExportFile has already stored the new name. After an error the former one returns, so
    // a target that failed is not offered next time.
    if (m_lastOutcome == 3)
        m_exportFile = m_exportFileBefore;
    // The list is empty after an export, so no conditions may be left that details would be read
    // with.
    m_conditions.clear();
    EndJob();
}

void TDirSearchForm::CountDone(TDirSearchWorker& worker)
{
    const int result = worker.Result();
    QString text;
    unsigned icon = MsgSeam::MbIconInformation;
    switch (result) {
    case 0:
        m_lastOutcome = 0;
        ShowStatus(0);
        text = QString::number(worker.HitTotal()) + QStringLiteral(" 件のデータが見つかりました  ");
        break;
    case 1:
        m_lastOutcome = 1;
        ShowStatus(101);
        text = QStringLiteral("該当するデータが見つかりませんでした  ");
        break;
    case 100:
        m_lastOutcome = 2;
        ShowStatus(102);
        text = QStringLiteral("中断しました  ");
        break;
    default:
        m_lastOutcome = 3;
        text = QStringLiteral("件数確認エラー  \r\nRC = ") + QString::number(result) + QStringLiteral("  ");
        icon = MsgSeam::MbIconStop;
        break;
    }
    pnlSearch->hide();
    // A count enters the history unless it failed, even when it found nothing or was stopped.
    if (m_lastOutcome != 3)
        RecordHistory();
    MessageBoxPos(this, text, ProductTitle, icon);
    // As after an export, no result page belongs to these conditions. The paging buttons stay
    // disabled, so no move can rely on them.
    m_conditions.clear();
    EndJob();
}

// ---- status ----

void TDirSearchForm::ClearStatusPanels()
{
    m_lastOutcome = 0;
    // Panels 0 and 3 hold captions and panel 4 the name of the job; none of them is cleared here.
    for (int panel : {1, 2, 5, 6})
        SetStatusText(panel, QString());
    if (m_statusShift)
        stbarInfo->SetText(1, QString());
    SetStatusText(8, QStringLiteral(" 表示ページ： ---"));
    SetStatusText(9, QStringLiteral(" 検索総件数： -----"));
    m_stopPressed = false;
}

// Codes 0, 1 and 2 are a finished count, search and export, 101 is no hit, 102 an interruption and
// 999 an error. The completed and interrupted ones also show the conditions.
void TDirSearchForm::ShowStatus(int code)
{
    if (code == 0 || code == 1 || code == 2 || code == 102) {
        QString kinds, form;
        if (!m_conditions.isEmpty()) {
            const TDirSearchCondRec& c = m_conditions.first();
            const QString letters[] = {QStringLiteral("通"), QStringLiteral("Ｆ"), QStringLiteral("兼"),
                                       QStringLiteral("代")};
            for (int bit = 0; bit < 4; ++bit)
                if (c.PhoneKinds & (1 << bit))
                    kinds += letters[bit];
            form = LegalFormCaptions().value(c.LegalForm);
        }
        SetStatusText(1, kinds);
        SetStatusText(2, form);
        if (m_statusShift && !m_conditions.isEmpty())
            stbarInfo->SetText(1, MatchKindCaptions().value(m_conditions.first().MatchKind));
    } else if (code == 101 || code == 999) {
        SetStatusText(1, QString());
        SetStatusText(2, QString());
        if (m_statusShift)
            stbarInfo->SetText(1, QString());
    }
    if (code == 999) {
        SetStatusText(5, QStringLiteral(" 件数： "));
        SetStatusText(6, QStringLiteral(" エラー"));
        return;
    }
    // An export counts the lines written, other jobs the worker's hits. Without a worker the count
    // is 0.
    const int count = m_jobMode == SearchModeExport ? (m_worker ? m_worker->LinesWritten() : 0)
                                                    : (m_worker ? m_worker->HitTotal() : 0);
    SetStatusText(5, QStringLiteral(" 件数： ") + QString::number(count));
    static const QHash<int, QString> outcome{{0, QStringLiteral("確認完了")},
                                             {1, QStringLiteral("検索完了")},
                                             {2, QStringLiteral("出力完了")},
                                             {101, QStringLiteral("該当無し")},
                                             {102, QStringLiteral("検索中断")}};
    SetStatusText(6, outcome.value(code));
    if (code == 1 && m_worker && m_worker->HitTotal() > 0) {
        const int pageSize = m_conditions.isEmpty() ? 20 : m_conditions.first().PageSize;
        SetStatusText(8, QStringLiteral(" 表示ページ： ") + QString::number(m_shownPage));
        // The total covers the hits up to and including this page: page 3 with a page size of 20
        // and 7 hits gives 20 * 2 + 7 = 47.
        SetStatusText(9, QStringLiteral(" 検索総件数： ") +
                             QString::number(pageSize * (m_shownPage - 1) + GetHitCount()));
    }
}

// ---- results ----

void TDirSearchForm::CopyHits()
{
    m_hits.clear();
    for (int i = 0; i < m_worker->HitTotal(); ++i) {
        TDirHitRec hit = m_worker->GetHit(i);
        AnsiString tel = FieldText(hit.Tel);
        // The number is stored with hyphens. The list, the export lines and the lookups of details
        // all use this form.
        HyphenatePhone(tel);
        std::memset(hit.Tel, 0, sizeof hit.Tel);
        // The field was zeroed and at most its size less one is copied, so the text stays
        // terminated however long the hyphens make it.
        std::memcpy(hit.Tel, tel.constData(), std::min<size_t>(tel.size(), sizeof hit.Tel - 1));
        m_hits << hit;
    }
}

void TDirSearchForm::ShowResults()
{
    // The reset drops the selection, so row 0 is selected after it, and only when there is a row.
    m_model.Reset();
    if (!m_hits.isEmpty()) {
        lvResult->selectRow(0);
        lvResult->setCurrentIndex(m_model.index(0, 0));
    }
}

void TDirSearchForm::ClearResults()
{
    // The hits go before the model is reset, and the current hit before the card is told, so
    // neither sees rows that no longer exist.
    m_hits.clear();
    m_shownPage = -1;
    m_currentHit = -1;
    pnlAdrs->clear();
    pnlAdrs->hide();
    m_model.Reset();
    if (DataInquiry && DataInquiry->ListSource() == m_listSourceKind)
        DataInquiry->UpdateNavigation();
}

void TDirSearchForm::ShowAreaCaption()
{
    pnlAdrs->setText(m_areaCaption);
    pnlAdrs->setVisible(!m_areaCaption.isEmpty());
}

// Makes each cell on demand from the stored hit; nothing is cached, so a repaint shows a changed
// setting at once. A row or column out of range gives an empty text.
QString TDirSearchForm::RowText(int row, int column) const
{
    if (row < 0 || row >= m_hits.size())
        return {};
    const TDirHitRec& hit = m_hits[row];
    switch (column) {
    case ColNo: {
        const int pageSize = m_conditions.isEmpty() ? 20 : m_conditions.first().PageSize;
        // Numbering runs on across pages: row 0 of page 3 with a page size of 20 is 20 * 2 + 1 =
        // 41.
        return QString::number(row + (m_shownPage - 1) * pageSize + 1);
    }
    case ColTel:
        return ToWide(FieldText(hit.Tel));
    case ColKind:
        switch (hit.PhoneKind) {
        case 1:
            return QStringLiteral("Fax");
        case 2:
            return QStringLiteral("F兼");
        case 3:
            return QStringLiteral("代表");
        default:
            return {};
        }
    case ColName:
        return ToWide(FieldText(hit.Name));
    case ColAddress: {
        const QString address = ToWide(FieldText(hit.Address));
        // The full address stays in the hit; only the display drops what the area caption above
        // the list already says.
        return chkOmissionAdrs->isChecked() ? OmitAreaCaption(address, m_areaCaption) : address;
    }
    case ColListing: {
        const QString listing = ToWide(FieldText(hit.FirstListing));
        if (listing.isEmpty())
            return {};
        // 199504 is shown as 1995年04月.
        return listing.left(4) + QStringLiteral("年") + listing.mid(4, 2) + QStringLiteral("月");
    }
    case ColMajor:
    case ColMinor: {
        const QString category = ToWide(FieldText(hit.Category));
        if (category.isEmpty() || category == QStringLiteral("0000"))
            return {};
        // 0512 is major category 5 and minor category 12. A minor number has a meaning only within
        // its major one, so both are passed.
        const int major = category.left(2).toInt();
        return column == ColMajor ? GetMajorCategoryName(major)
                                  : GetMinorCategoryName(major, category.mid(2, 2).toInt());
    }
    default:
        return {};
    }
}

bool TDirSearchForm::RowPainted() const
{
    // True only when painting is switched on, the record card exists and takes its records from
    // this window, and a hit is current.
    return MainSettings.BGPaint && DataInquiry && DataInquiry->ListSource() == m_listSourceKind &&
           m_currentHit >= 0;
}

void TDirSearchForm::UpdateResultColor()
{
    QPalette pal = lvResult->palette();
    // The base colour fills the area below the last row, which the delegate does not paint; the
    // repaint after it brings the rows into line.
    pal.setColor(QPalette::Base,
                 RowPainted() ? ColorOfBgr(MainSettings.BGColor) : palette().color(QPalette::Base));
    lvResult->setPalette(pal);
    m_model.Repaint();
}

// ---- hits for the record card ----

void TDirSearchForm::SetCurrentHit(int i)
{
    // -1 is allowed and means no current hit. Any other value outside the list is ignored and the
    // former hit stays.
    if (i >= -1 && i <= GetHitCount() - 1)
        m_currentHit = i;
}

int TDirSearchForm::ReadHitDetail(const AnsiString& number, int32_t key, TDirDetailRec& detail) const
{
    // Details are read with the conditions of the page on display. Without them the caller gets an
    // error code and the detail is not read.
    if (m_conditions.isEmpty())
        return DirSearchNotLoaded;
    return ReadDirHitDetail(m_conditions.first(), number, key, detail);
}

bool TDirSearchForm::FetchHitDetail(int i, TDirDetailRec& detail)
{
    if (i < 0 || i >= GetHitCount())
        return false;
    if (!CheckDataReachable())
        return false;
    const TDirHitRec& hit = m_hits[i];
    // Current hit and selection change only after a successful read, so a failure leaves list and
    // card on the record they had.
    if (ReadHitDetail(FieldText(hit.Tel), hit.DetailKey, detail) != 0)
        return false;
    m_currentHit = i;
    // A selection of several rows is reduced to the hit that was read, which then becomes the
    // current row and is scrolled into view.
    lvResult->clearSelection();
    lvResult->selectRow(i);
    lvResult->setCurrentIndex(m_model.index(i, 0));
    lvResult->scrollTo(m_model.index(i, 0));
    return true;
}

bool TDirSearchForm::MoveAndRead(TCardMove move, TCardItem& item)
{
    // -1 stands for no target: moving back from the first hit, on from the last, or to the last of
    // an empty list all end there and return false.
    int target = -1;
    switch (move) {
    case cmFirst:
        target = 0;
        break;
    case cmPrior:
        target = IsFirstHit() ? -1 : m_currentHit - 1;
        break;
    case cmNext:
        target = IsLastHit() ? -1 : m_currentHit + 1;
        break;
    case cmLast:
        target = GetHitCount() - 1;
        break;
    }
    item.isDirectory = true;
    return target >= 0 && FetchHitDetail(target, item.directory);
}

void TDirSearchForm::sbtnInquiryClick()
{
    const QModelIndexList rows = lvResult->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // selectedRows gives no particular order, so the topmost row is searched for.
    int first = rows.first().row();
    for (const QModelIndex& r : rows)
        first = std::min(first, r.row());
    TBusyCursor busy;
    bool saved = false;
    qint32 recNo = -1;
    if (DataInquiry) {
        // The number has to be read before the question, as saving can change what the card holds.
        // -1 means its record is not registered yet.
        recNo = DataInquiry->GetLoadedRecNo();
        const int answer = DataInquiry->ConfirmPendingChanges(0, 0);
        // 9 breaks off the inquiry and leaves the card as it is. 0 means the changes were saved,
        // so the address list needs a refresh below.
        if (answer == 9)
            return;
        saved = answer == 0;
        if (saved && recNo == -1) {
            // The record just registered: the last one in physical order.
            Table& adrs = ModuleCardData().AdrsTable();
            const QString index = adrs.indexName();
            // Without an index the table is in physical order, where a new record is the last. The
            // former index is put back afterwards, as the table is shared.
            adrs.setIndexName(QString());
            adrs.last();
            recNo = qint32(adrs.fieldByName(QStringLiteral("RecNo")).asInteger());
            adrs.setIndexName(index);
        }
    }
    TDirDetailRec detail;
    if (m_book && FetchHitDetail(first, detail)) {
        if (!DataInquiry)
            DataInquiry = new TDataInquiry(m_book, ModuleCardData(), m_cardOwner);
        if (DataInquiry->isMinimized())
            DataInquiry->showNormal();
        // The source is set before the record is shown, since RowPainted and the card's navigation
        // depend on it.
        DataInquiry->SetListSource(m_listSourceKind);
        DataInquiry->ShowDirectoryRecord(detail);
        DataInquiry->show();
        DataInquiry->raise();
        DataInquiry->activateWindow();
        UpdateResultColor();
    }
    if (saved && m_book) {
        // The refresh waits until the card has moved on to the new record. If the saved record is
        // no longer in the list, the first entry is taken instead.
        m_book->RefreshList(false, true, true);
        const int index = m_book->IndexOfRecNo(recNo);
        m_book->SelectIndex(index >= 0 ? index : 0, index >= 0);
    }
}

// ---- window events ----

void TDirSearchForm::ResultKeyPress(int key, Qt::KeyboardModifiers modifiers, bool& handled)
{
    // Page Up on the first row and Page Down on the last row of a full page turn the result page;
    // elsewhere the table scrolls as usual. With a page size of 20 that last row is 19. With Shift
    // the keys extend the selection and are left to the table.
    const int row = lvResult->currentIndex().row();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        sbtnInquiryClick();
        handled = true;
    } else if (key == Qt::Key_PageUp && !(modifiers & Qt::ShiftModifier) && row == 0 &&
               bbtnPrior->isEnabled()) {
        bbtnSearchClick(PageMovePrior);
        handled = true;
    } else if (key == Qt::Key_PageDown && !(modifiers & Qt::ShiftModifier) && bbtnNext->isEnabled() &&
               !m_conditions.isEmpty() && row == m_conditions.first().PageSize - 1) {
        // The tag decides between the next page and a repeat of the interrupted one, as for a
        // click.
        bbtnSearchClick(bbtnNext->property("tag").toInt());
        handled = true;
    }
}

bool TDirSearchForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lvResult && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        bool handled = false;
        ResultKeyPress(key->key(), key->modifiers(), handled);
        // Handled keys stop here; the table would otherwise move its current row as well.
        if (handled)
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TDirSearchForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter moves on to the next input instead of starting a search. In the result list it opens
    // the record, which eventFilter has dealt with.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() != lvResult) {
        if (QWidget* target = EnterTarget(focusWidget()))
            target->setFocus();
        else
            focusNextChild();
        // focusWidget is asked again because the focus has just moved. The cursor goes to the end
        // without selecting, so typing adds to the text instead of replacing it.
        if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
            edit->end(false);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TDirSearchForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::MouseButtonPress) {
        // While a modal dialog of this window is open, activating or clicking the window brings
        // that dialog forward, so it cannot stay hidden behind.
        if (QWidget* modal = ModalDialogOver(this)) {
            modal->raise();
            modal->activateWindow();
        }
    }
    return QWidget::event(e);
}

void TDirSearchForm::closeEvent(QCloseEvent* e)
{
    // A running job still reports to this window, so closing is refused until EndJob has run. The
    // user has to stop the job first.
    if (IsSearching()) {
        e->ignore();
        return;
    }
    // The card may stay open after the list is gone; it must not offer moves to hits that no
    // longer exist.
    if (DataInquiry && DataInquiry->ListSource() == m_listSourceKind)
        DataInquiry->DisableNavigation();
    // Withdrawn now and not only in the destructor, because the object lives on for a moment after
    // closing and must not be found in that time.
    SetCardListWindow(m_listSourceKind, nullptr);
    QWidget::closeEvent(e);
}

// ---- export ----

void TDirSearchForm::LoadExportSettings(const TMemIniFile& ini)
{
    m_exportFile = ini.ReadString(SettingsSection(), QStringLiteral("ExportFile"), QString());
    m_exportItems = ReadDirExportItems(ini, SettingsSection());
}

void TDirSearchForm::SaveExportFile(TMemIniFile& ini) const
{
    // Only sets the value; the caller that owns the ini object writes the file. SaveExportItems,
    // in contrast, writes at once.
    ini.WriteString(SettingsSection(), QStringLiteral("ExportFile"), m_exportFile);
}

void TDirSearchForm::SaveExportItems() const
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    WriteDirExportItems(ini, SettingsSection(), m_exportItems);
    ini.UpdateFile();
}

// Returns 0 to write a new file or replace one, 1 to append and 9 when the user cancels or the
// folder cannot be made. The name is stored in m_exportFile unless the result is 9.
int TDirSearchForm::ChooseExportFile(QString& fileName)
{
    // The second button, No, is the default. In the first question it keeps the present target and
    // in the last it appends, so a quick Enter does not overwrite a file.
    const unsigned ask = MsgSeam::MbYesNoCancel | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2;
    bool dialog = true;
    if (!fileName.isEmpty()) {
        const QFileInfo info(fileName);
        if (info.absoluteDir().exists()) {
            const int answer =
                MessageBoxPos(this,
                              QDir::toNativeSeparators(fileName) +
                                  QStringLiteral("  \r\nへ出力します  \r\n\r\n出力先を変更しますか？  "),
                              ProductTitle, ask);
            if (answer == MsgSeam::IdCancel)
                return 9;
            dialog = answer == MsgSeam::IdYes;
        } else {
            // The folder of the last export is gone: the file name is kept, moved to the general
            // data folder, and the dialog opens without a question. The leading colons pick the
            // global folder, not the form's own DataFolder method.
            fileName = ::DataFolder + info.fileName();
        }
    }
    if (dialog) {
        QFileDialog box(this, QString());
        box.setObjectName(QStringLiteral("dlgExportFile"));
        box.setOption(QFileDialog::DontUseNativeDialog);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        // The dialog's own question is switched off because this method asks later and offers
        // appending as well.
        box.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters{QStringLiteral("テキストファイル (*.txt)"),
                                  QStringLiteral("CSVファイル (*.csv)"),
                                  QStringLiteral("すべてのファイル (*)")};
        box.setNameFilters(filters);
        if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
            box.setDirectory(QFileInfo(fileName).absolutePath());
            box.selectFile(QFileInfo(fileName).fileName());
        } else {
            box.setDirectory(::DataFolder);
            box.selectFile(QStringLiteral("検索結果"));
        }
        QRect place(geometry().topLeft() + QPoint(15, 15), box.sizeHint());
        if (const QScreen* s = screen()) {
            const QRect work = s->availableGeometry();
            // The dialog opens slightly below and right of the window but is kept inside the
            // screen. The inner maximum covers a dialog larger than the screen, where clamp would
            // otherwise get an upper limit below the lower one.
            place.moveLeft(
                std::clamp(place.left(), work.left(), std::max(work.left(), work.right() - place.width())));
            place.moveTop(
                std::clamp(place.top(), work.top(), std::max(work.top(), work.bottom() - place.height())));
        }
        box.move(place.topLeft());
        if (ExecModal(box) != QDialog::Accepted || box.selectedFiles().isEmpty())
            return 9;
        QString chosen = box.selectedFiles().first().trimmed();
        // A name typed without an extension gets .csv under the CSV filter and .txt under the
        // others; a typed extension is kept.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen +=
                box.selectedNameFilter() == filters[1] ? QStringLiteral(".csv") : QStringLiteral(".txt");
        fileName = chosen;
    }
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath())) {
        MessageBoxPos(this, QStringLiteral("フォルダーが作成できませんでした  "), ProductTitle,
                      MsgSeam::MbIconStop);
        return 9;
    }
    int result = 0;
    if (info.exists()) {
        const int answer = MessageBoxPos(this,
                                         QStringLiteral("既にあるファイルを指定しました  \r\n"
                                                        "上書きするなら「はい」  \r\n"
                                                        "追加するなら「いいえ」  \r\n"
                                                        "中止するなら「キャンセル」  \r\n"
                                                        "を選択してください  "),
                                         ProductTitle, ask);
        result = answer == MsgSeam::IdYes ? 0 : answer == MsgSeam::IdNo ? 1 : 9;
    }
    if (result != 9)
        m_exportFile = fileName;
    return result;
}

void TDirSearchForm::bbtnFileExportClick()
{
    if (!ValidateConditions(1) || !CheckDataReachable())
        return;
    if (MessageBoxPos(
            this,
            QStringLiteral("検索条件に該当するデータを  \r\nCSV形式でテキストファイルに出力します  \r\n"
                           "よろしいですか？  "),
            ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    // Remembered before ChooseExportFile changes it, so that ExportDone can go back to it after an
    // error.
    m_exportFileBefore = m_exportFile;
    m_linesWritten = 0;
    QString name = m_exportFile;
    const int choice = ChooseExportFile(name);
    if (choice == 9)
        return;
    // Captions are written only to a new or replaced file. An appended block is taken to follow
    // lines that already have them.
    m_writeHeader = choice == 0;
    m_exportAppend = choice == 1;
    // Goes past StartJob, since the checks and the question were made above and must not come
    // twice.
    LaunchJob(SearchModeExport, PageMoveNew);
}

AnsiString TDirSearchForm::BuildExportLine(int i) const
{
    const TDirHitRec& hit = m_hits[i];
    // Reading a detail costs a lookup per hit, so it is done only when a chosen item needs it. If
    // it fails, the line is still written from the hit row, with the detail's columns empty.
    if (DirExportNeedsDetail(m_exportItems)) {
        TDirDetailRec detail;
        if (ReadHitDetail(FieldText(hit.Tel), hit.DetailKey, detail) == 0)
            return DirExportLine(hit, &detail, m_exportItems);
    }
    return DirExportLine(hit, nullptr, m_exportItems);
}

// Writes the hits of the page on display, in list order: every one when all is set, else the
// selected rows. It neither opens nor commits the file; the caller does both.
bool TDirSearchForm::WriteSelectedLines(bool all, FileSync::WholeFile& file)
{
    QList<int> rows;
    for (int i = 0; i < GetHitCount(); ++i)
        if (all || lvResult->selectionModel()->isRowSelected(i, QModelIndex()))
            rows << i;
    int lines = 0;
    const AnsiString text = DirExportText(
        m_exportItems, m_writeHeader, int(rows.size()),
        [this, &rows](int i) { return BuildExportLine(rows[i]); }, lines);
    if (!text.isEmpty() && !file.Write(text))
        return false;
    // Added after the write has succeeded, so the count does not include lines of a failed block.
    m_linesWritten += lines;
    return true;
}

// Exports the selected rows directly, without the worker; the window is blocked until it is done.
// The hits and conditions of the page stay in place.
void TDirSearchForm::sbtnFileExportClick()
{
    const int selected = int(lvResult->selectionModel()->selectedRows().size());
    if (selected == 0 || !CheckDataReachable())
        return;
    if (MessageBoxPos(this,
                      QString::number(selected) +
                          QStringLiteral(" 件のデータを  \r\nCSV形式でテキストファイルに出力します  \r\n"
                                         "よろしいですか？  "),
                      ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != MsgSeam::IdYes)
        return;
    stbarInfo->SetText(4, QStringLiteral("ファイル出力"));
    repaint();
    m_linesWritten = 0;
    QString name = m_exportFile;
    const int choice = ChooseExportFile(name);
    if (choice == 9)
        return;
    m_writeHeader = choice == 0;
    // The file takes the lines whole or keeps what it held; an append of no line leaves it as it was.
    FileSync::WholeFile file(name);
    bool written = false;
    {
        TBusyCursor busy;
        // Opening, writing and committing must all succeed, in this order. An append without lines
        // skips the commit and still counts as success.
        written = file.Open(choice == 1) && WriteSelectedLines(false, file) &&
                  ((choice == 1 && m_linesWritten == 0) || file.Commit());
    }
    if (!written) {
        MessageBoxPos(this,
                      QDir::toNativeSeparators(name) + QStringLiteral("  \r\n") + file.ErrorString() +
                          QStringLiteral("  "),
                      ProductTitle, MsgSeam::MbIconStop);
        return;
    }
    stbarInfo->SetText(5, QStringLiteral(" 件数： ") + QString::number(m_linesWritten));
    stbarInfo->SetText(6, QStringLiteral("出力完了"));
    MessageBoxPos(this, QString::number(m_linesWritten) + QStringLiteral(" 件のデータを出力しました  "),
                  ProductTitle, MsgSeam::MbIconInformation);
}

void TDirSearchForm::sbtnExportItemSelectClick()
{
    TExportItemSelect dialog(this);
    dialog.LoadItems(m_exportItems);
    // The dialog works on its own copy; a cancel leaves the current choice untouched, and an
    // accepted one is stored in the settings file at once.
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    dialog.StoreItems(m_exportItems);
    SaveExportItems();
}
