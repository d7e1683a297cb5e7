// The address printing window.
#include "designers/LayoutForm.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListGlue.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "core/WindowPlace.h"
#include "designers/DesignerFileCommands.h"
#include "designers/DesignerWindow.h"
#include "designers/DesignerWindowSettings.h"
#include "designers/ImageToolProcess.h"
#include "designers/PaperView.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/NewLayout.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so ShowLayoutForm can tell a
// closed window from an open one.
QPointer<TLayoutForm> LayoutForm;

namespace {

const QString Caption = QStringLiteral("宛名印刷");
const QString Section = QStringLiteral("LAYOUT");
const QString ConfirmQuestion = QStringLiteral("宛名印刷のレイアウトの変更を保存しますか？  ");
const QString RevertQuestion =
    QStringLiteral("宛名印刷のレイアウトは変更前の状態に戻ります  \r\n本当によろしいですか？");
const QString DiscardQuestion =
    QStringLiteral("作成した宛名印刷のレイアウトは破棄されます  \r\n本当によろしいですか？");
constexpr int MinWidth = 529, MinHeight = 500;

// The size is settled first, because centring depends on the dialog's final width and height.
void centre(QDialog& dialog, QWidget* over)
{
    dialog.adjustSize();
    CenterForm(&dialog, over);
}

// Drops the folder and the last suffix only: "a.b.gpl" gives "a.b".
QString titleOf(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

// The order of the steps matters. The view actions come first because the tool bar and menus are
// built from them, and the actions come before the menus that look them up by name. The settings
// need the finished tool bar, the document needs the printer that LoadSettings creates, and the
// paper view needs the document.
TLayoutForm::TLayoutForm(TLayoutSources sources, QWidget* owner)
    : QMainWindow(owner, OwnedWindowFlags), m_sources(std::move(sources)),
      m_prototypes(std::make_shared<TDefaultRects>())
{
    setObjectName(QStringLiteral("LayoutForm"));
    // The window deletes itself when a close is accepted, so it must be created with new and not
    // kept by a plain pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    m_view = new TDesignerViewActions(*this);
    buildActions();
    buildMenus();
    buildToolBar();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("stbarInfo"));
    // The hints; the zoom has its own panel.
    statusBar()->addWidget(m_status, 1);

    LoadSettings();
    m_document = freshDocument();
    sbxPreview = new TPaperView(*m_document, this);
    setCentralWidget(sbxPreview);
    connect(sbxPreview, &TPaperView::selectionChanged, this, &TLayoutForm::ShowFocusedInRectList);
    connect(sbxPreview, &TPaperView::documentModified, this, &TLayoutForm::paperChanged);
    AddZoomPanel(*this, *sbxPreview);
    connect(m_view, &TDesignerViewActions::changed, this, &TLayoutForm::repaintPaper);
    connect(m_view, &TDesignerViewActions::zoomChosen, sbxPreview, &TPaperView::SetZoomIndex);
    // Connected after LoadSettings, which therefore sets the tool bar's visibility itself.
    connect(m_view->ToolBar(), &QAction::toggled, pnlToolBar, &QWidget::setVisible);
    bindEditView();
    repaintPaper();
    // The document made above shares this object through its context, so the prototypes loaded now
    // reach it as well.
    LoadDefaultRects(DataFolder + DefaultRectsFileName, *m_prototypes);
    UpdatePopupActions();
    AddStandardFrameMetafileNames(ProgramFolder);
    cbxViewRect->addItem(QStringLiteral("なし"));
    CloseOnEscape(*this);
    updateActions();
}

// Covers a window destroyed without a close event, for example along with its owner. After a
// normal close the call returns at once.
TLayoutForm::~TLayoutForm()
{
    FormClose();
}

QAction* TLayoutForm::makeAction(const char* name, const QString& text, const QString& tip)
{
    return MakeDesignerAction(*this, name, text, tip);
}

void TLayoutForm::buildActions()
{
    // Makes an action, gives it its shortcut and ties it to a member slot. An empty key sequence,
    // as for actFormat, means no shortcut.
    auto command = [this](const char* name, const QString& text, const QString& tip, QKeySequence key,
                          void (TLayoutForm::*slot)()) {
        QAction* action = makeAction(name, text, tip);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    command("actNew", QStringLiteral("新規作成(&N)"), QStringLiteral("新しい宛名レイアウトを作成します"),
            QKeySequence(Qt::CTRL | Qt::Key_N), &TLayoutForm::actNewExecute);
    command("actOpen", QStringLiteral("開く(&O)..."), QStringLiteral("保存した宛名レイアウトを開きます"),
            QKeySequence(Qt::CTRL | Qt::Key_O), &TLayoutForm::actOpenExecute);
    command("actSave", QStringLiteral("上書き保存(&S)"), QStringLiteral("宛名レイアウトを上書き保存します"),
            QKeySequence(Qt::CTRL | Qt::Key_S), &TLayoutForm::actSaveExecute);
    command("actSaveAs", QStringLiteral("名前を付けて保存(&A)..."),
            QStringLiteral("宛名レイアウトに名前を付けて保存します"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TLayoutForm::actSaveAsExecute);
    command("actFormat", QStringLiteral("用紙の設定(&P)..."), QStringLiteral("用紙を変更します"), {},
            &TLayoutForm::actFormatExecute);
    QAction* exit =
        makeAction("actExit", QStringLiteral("印刷の終了(&E)"), QStringLiteral("宛名印刷を終了します"));
    // Goes through close(), so closeEvent asks about unsaved changes here just as it does for the
    // window's own close button.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // Shown with the document; its command belongs to the editing commands.
    QAction* sender = makeAction("actSender", QStringLiteral("差出人の表示(&S)"));
    sender->setCheckable(true);
    sender->setEnabled(false);

    // The settings commands of the focused frame's kind (editing commands: disabled here).
    for (const char* name : {"actIllustSet", "actWordEdit", "actWordSet", "actFigureSet", "actQRCodeSet"}) {
        // The object name serves as a placeholder text until the lines below set the real one. The
        // actions stay hidden until UpdatePopupActions finds a focused frame of the matching kind.
        QAction* a = makeAction(name, QString::fromLatin1(name));
        a->setEnabled(false);
        a->setVisible(false);
    }
    findChild<QAction*>(QStringLiteral("actIllustSet"))->setText(QStringLiteral("表示の設定(&V)..."));
    findChild<QAction*>(QStringLiteral("actWordEdit"))->setText(QStringLiteral("文章の編集(&E)..."));
    findChild<QAction*>(QStringLiteral("actWordSet"))->setText(QStringLiteral("文章の設定(&S)..."));
    findChild<QAction*>(QStringLiteral("actFigureSet"))->setText(QStringLiteral("図形の設定(&S)..."));
    findChild<QAction*>(QStringLiteral("actQRCodeSet"))->setText(QStringLiteral("QRコードの設定(&S)..."));

    buildCommandActions();
    buildPrintActions();
    buildEditActions();
}

void TLayoutForm::buildMenus()
{
    // Finds actions by object name, so buildActions must have run and the names must match
    // exactly; a misspelt name gives a null pointer.
    auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mniFile"));
    file->addAction(action("actNew"));
    file->addAction(action("actOpen"));
    file->addSeparator();
    file->addAction(action("actSave"));
    file->addAction(action("actSaveAs"));
    file->addSeparator();
    file->addAction(action("actFormat"));
    file->addSeparator();
    file->addAction(action("actExit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("mniView"));
    view->addAction(m_view->ToolBar());
    view->addAction(m_view->ShowMenu());
    view->addSeparator();
    view->addAction(action("actSender"));
    m_view->AddToViewMenu(*view);
    buildCommandMenus();
    buildPrintMenus(file);
    buildEditMenus();
}

void TLayoutForm::buildToolBar()
{
    pnlToolBar = BuildDesignerToolBar(*this, *m_view);
    cbxViewRect = pnlToolBar->findChild<QComboBox*>(QStringLiteral("cbxViewRect"));
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so refilling
    // the box in code does not change the selection in the document.
    connect(cbxViewRect, &QComboBox::activated, this, &TLayoutForm::cbxViewRectClick);
}

// ---- settings ----

void TLayoutForm::LoadSettings()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    const TDesignerWindowSettings settings = LoadDesignerWindowSettings(ini, Section, LayoutFolder);
    PlaceDesignerWindow(*this, settings, QSize(MinWidth, MinHeight));
    m_recent = settings.History;
    m_view->Load(settings);
    pnlToolBar->setVisible(m_view->ToolBar()->isChecked());
    // Without an installed printer m_printer stays null. The documents then get a null printer in
    // their context, and repaintPaper tells the view that there is none.
    if (TPrinterList::Instance().Count() > 0)
        m_printer = std::make_unique<TPrinterInfo>(DataRootFolder + QStringLiteral("Layout.pi"));
}

void TLayoutForm::SaveSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    TDesignerWindowSettings settings;
    TakeDesignerWindowBounds(*this, settings);
    settings.History = m_recent;
    m_view->Store(settings);
    SaveDesignerWindowSettings(ini, Section, settings);
    ini.UpdateFile();
    if (m_printer)
        m_printer->Save();
}

// ---- start, close ----

void TLayoutForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events can come more than once, so the flag limits the start menu to the first. The
    // zero timer lets the event loop finish showing the window before the modal menu opens over
    // it.
    if (!m_startMenuPosted) {
        m_startMenuPosted = true;
        QTimer::singleShot(0, this, &TLayoutForm::OnStartMenu);
    }
}

void TLayoutForm::OnStartMenu()
{
    // The third argument says whether the newest file in the history still exists; an empty
    // history is tested first so that first() is not called on an empty list.
    const int choice = RunDesignerStartMenu(
        *this, 0, !m_recent.isEmpty() && QFileInfo::exists(m_recent.first()), *m_view->ShowMenu());
    if (choice < 0)
        return;
    // repaint() draws at once, where update() would wait for the event loop, so the area under the
    // closed menu is redrawn before the next command takes over.
    repaint();
    if (choice == 0)
        actNewExecute();
    else if (choice == 1)
        actOpenExecute();
    else
        LoadFromFile(LayoutFolder + titleOf(m_recent.first()) + QStringLiteral(".gpl"));
}

// Answers whether the caller may go on and drop the current layout. The second question differs
// because a named layout goes back to its saved state, while an unnamed one is lost altogether.
bool TLayoutForm::ConfirmSave()
{
    m_savedInConfirm = false;
    const QString& second = m_document->FileName.isEmpty() ? DiscardQuestion : RevertQuestion;
    return ConfirmDesignerSave(this, ConfirmQuestion, second, m_document->Modified, [this] {
        actSaveExecute();
        // Success is read from the Modified flag, as actSaveExecute returns nothing. A Save As
        // that was cancelled leaves the flag set and so counts as not saved.
        m_savedInConfirm = !m_document->Modified;
        return m_savedInConfirm;
    });
}

void TLayoutForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. The actions are refreshed because the save
    // question may have changed the document's state.
    if (!ConfirmSave()) {
        event->ignore();
        updateActions();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

// Runs once, from closeEvent or from the destructor, whichever comes first; m_closed stops the
// second call.
void TLayoutForm::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_imageTool)
        m_imageTool->Close();
    // Must come before the reset below, since SaveSettings also saves the printer settings through
    // m_printer.
    SaveSettings();
    m_printer.reset();
    SaveDefaultRects(DataFolder + DefaultRectsFileName, *m_prototypes);
    ClearLayout();
    ClearFrameMetafileNames();
    // Hands the sources this window's pointer as the last step, when the layout has been emptied
    // and the settings saved.
    if (m_sources.Detach)
        m_sources.Detach(this);
}

// ---- the layout ----

void TLayoutForm::ClearLayout()
{
    m_document->ClearLayout();
    cbxViewRect->clear();
    cbxViewRect->addItem(QStringLiteral("なし"));
    cbxViewRect->setCurrentIndex(0);
    UpdatePopupActions();
}

void TLayoutForm::emptyWindow()
{
    ClearLayout();
    m_document->DocumentOpen = false;
    layoutView();
}

void TLayoutForm::InsertIntoStacking(TDrawRect* frame, bool onlyWhenVisible)
{
    m_document->InsertIntoStacking(frame, onlyWhenVisible);
}

void TLayoutForm::RemoveFromStacking(TDrawRect* frame)
{
    m_document->RemoveFromStacking(frame);
}

// Refills the box from the set in use and the free frames. Display mode 0 lists recipient and
// sender, 1 the recipient only, 2 the sender only. The entries hold frame pointers, so this has to
// run again whenever frames are added, removed or replaced.
void TLayoutForm::UpdateRectList()
{
    TLayoutDocument& d = *m_document;
    cbxViewRect->clear();
    auto add = [this](const QString& text, TDrawRect* frame) { AddFrameEntry(*cbxViewRect, text, frame); };
    cbxViewRect->addItem(QStringLiteral("なし"));
    const bool recipient = d.SenderDisplayMode == 0 || d.SenderDisplayMode == 1;
    const bool sender = d.SenderDisplayMode == 0 || d.SenderDisplayMode == 2;
    auto visible = [this](TDrawRect* frame, const QString& text) {
        if (frame->Visible())
            AddFrameEntry(*cbxViewRect, text, frame);
    };
    // The simple set lists its postal code, address and name frames without looking at their
    // visibility; the barcode and contacts appear only when visible. In the detailed set every
    // frame is tested.
    if (!d.DetailedSet) {
        const TSimpleSet& s = d.Simple();
        if (recipient) {
            add(QStringLiteral("郵便番号"), s.Postal);
            add(QStringLiteral("住所"), s.Address);
            add(QStringLiteral("名前"), s.Name);
            visible(s.Barcode, QStringLiteral("バーコード"));
        }
        if (sender) {
            add(QStringLiteral("差出人郵便番号"), s.SenderPostal);
            add(QStringLiteral("差出人住所"), s.SenderAddress);
            add(QStringLiteral("差出人名前"), s.SenderName);
            visible(s.Contacts[0], QStringLiteral("差出人連絡先１"));
            visible(s.Contacts[1], QStringLiteral("差出人連絡先２"));
        }
    } else {
        const TDetailedSet& t = d.Detailed();
        const QString digits[] = {QStringLiteral("１"), QStringLiteral("２"), QStringLiteral("３"),
                                  QStringLiteral("４")};
        const QString corp[] = {QStringLiteral("会社"), QStringLiteral("部署"), QStringLiteral("役職")};
        if (recipient) {
            visible(t.Postal, QStringLiteral("郵便番号"));
            for (int i = 0; i < 3; ++i)
                visible(t.Address[size_t(i)], QStringLiteral("住所") + digits[i]);
            visible(t.Name, QStringLiteral("名前"));
            for (int i = 0; i < 3; ++i)
                visible(t.Corp[size_t(i)], corp[i]);
            visible(t.Barcode, QStringLiteral("バーコード"));
        }
        if (sender) {
            visible(t.SenderPostal, QStringLiteral("差出人郵便番号"));
            for (int i = 0; i < 3; ++i)
                visible(t.SenderAddress[size_t(i)], QStringLiteral("差出人住所") + digits[i]);
            visible(t.SenderName, QStringLiteral("差出人名前"));
            for (int i = 0; i < 3; ++i)
                visible(t.SenderCorp[size_t(i)], QStringLiteral("差出人") + corp[i]);
            for (int i = 0; i < 4; ++i)
                visible(t.Contacts[size_t(i)], QStringLiteral("差出人連絡先") + digits[i]);
        }
    }
    // Numbers start at 1 for each kind and follow the list order. When the first of two
    // illustrations is removed, the other one becomes "イラスト1" at the next refill.
    for (int kind = 0; kind < FreeKindCount; ++kind) {
        int n = 0;
        for (const auto& frame : d.FreeFrames(kind))
            add(FreeFrameName(kind, ++n), frame.get());
    }
    cbxViewRect->setCurrentIndex(0);
}

void TLayoutForm::ShowFocusedInRectList()
{
    ShowFocusedFrameEntry(*cbxViewRect, m_document->Selection, m_document->FocusIndex);
    UpdatePopupActions();
}

// Carries the choice in the box over to the document's selection and focus; ShowFocusedInRectList
// goes the other way when the selection changes on the paper.
void TLayoutForm::cbxViewRectClick(int index)
{
    FocusChosenFrame(FrameOfEntry(*cbxViewRect, index), m_document->Selection, m_document->FocusIndex);
    UpdatePopupActions();
    repaintPaper();
}

void TLayoutForm::UpdatePopupActions()
{
    const TLayoutDocument* d = m_document.get();
    int kind = -1;
    // An index of -1, or one past the end of the selection, leaves kind at -1 and hides all the
    // settings commands. With one selected frame, index 0 passes and index 1 does not.
    if (d && d->FocusIndex >= 0 && size_t(d->FocusIndex) < d->Selection.size())
        kind = d->Selection[size_t(d->FocusIndex)]->GetKind();
    auto show = [this](const char* name, bool on) {
        findChild<QAction*>(QString::fromLatin1(name))->setVisible(on);
    };
    show("actIllustSet", kind == 10);
    show("actWordEdit", kind == 11);
    show("actWordSet", kind == 11);
    show("actFigureSet", kind == 12);
    show("actQRCodeSet", kind == 13);
    updateEditActions();
}

// ---- documents ----

std::unique_ptr<TLayoutDocument> TLayoutForm::freshDocument()
{
    // The printer and the record sources are passed as raw pointers that this window owns, so a
    // document must not outlive the window. The prototypes are shared.
    TLayoutContext context;
    context.Printer = m_printer.get();
    context.AddressList = m_sources.AddressList.get();
    context.Senders = m_sources.Senders.get();
    context.Prototypes = m_prototypes;
    return std::make_unique<TLayoutDocument>(std::move(context));
}

void TLayoutForm::takeDocument(std::unique_ptr<TLayoutDocument> document)
{
    // The view lets go of the old document before it goes.
    std::swap(m_document, document);
    sbxPreview->SetDocument(*m_document);
    // The old document now sits in the parameter and lives until this function returns, so the
    // frame box is refilled while the frames its old entries point to still exist.
    afterDocumentChange();
}

void TLayoutForm::afterDocumentChange()
{
    UpdateRectList();
    // Modes 0 and 2 show the sender. setChecked does not emit triggered, so a slot tied to that
    // signal does not run here.
    findChild<QAction*>(QStringLiteral("actSender"))
        ->setChecked(m_document->SenderDisplayMode == 0 || m_document->SenderDisplayMode == 2);
    UpdatePopupActions();
    layoutView();
    updateActions();
}

// The newest path goes to the front, where OnStartMenu looks for it. The flag reaches the file
// dialogs through documentFiles.
void TLayoutForm::addRecent(const QString& path)
{
    m_recent.prepend(path);
    m_rebuildRecent = true;
}

// Gives the bare caption without a document, " - 新規" for an unnamed one, and otherwise the file's
// title with " (更新)" while changes are unsaved.
void TLayoutForm::setCaption()
{
    const TLayoutDocument& d = *m_document;
    if (!d.DocumentOpen)
        setWindowTitle(Caption);
    else if (d.FileName.isEmpty())
        setWindowTitle(Caption + QStringLiteral(" - 新規"));
    else
        setWindowTitle(Caption + QStringLiteral(" - ") + titleOf(d.FileName) +
                       (d.Modified ? QStringLiteral(" (更新)") : QString()));
}

void TLayoutForm::updateActions()
{
    const TLayoutDocument& d = *m_document;
    // An unnamed open document can be saved even when unmodified; actSaveExecute then turns to
    // Save As.
    findChild<QAction*>(QStringLiteral("actSave"))
        ->setEnabled(d.Modified || (d.DocumentOpen && d.FileName.isEmpty()));
    findChild<QAction*>(QStringLiteral("actSaveAs"))->setEnabled(d.DocumentOpen);
    findChild<QAction*>(QStringLiteral("actFormat"))->setEnabled(d.DocumentOpen);
    updatePrintActions();
    updateEditActions();
    setCaption();
    updateCommandActions();
}

// The paper is chosen first and the save question comes after, so cancelling the dialog leaves
// everything alone. The new layout is built in a document of its own, and the old one stays in
// place until takeDocument.
void TLayoutForm::actNewExecute()
{
    TNewLayoutDialog dialog(this);
    centre(dialog, this);
    const TLayoutDocument& d = *m_document;
    dialog.SetFormatIndex(d.DocumentOpen ? d.PaperIndex : 0);
    // Side 1 of an envelope is the sender's, which the document stores as display mode 2.
    if (d.DocumentOpen && d.Paper.Kind == PaperEnvelope && d.SenderDisplayMode == 2)
        dialog.SetEnvelopeSide(1);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    repaint();
    if (!ConfirmSave())
        return;
    TBusyCursor busy;
    auto document = freshDocument();
    document->PaperIndex = dialog.FormatIndex;
    document->Paper = dialog.Paper;
    document->Sheet = dialog.Sheet;
    document->BarcodeImpossible = dialog.NoBarcode;
    document->MaxBarcodeSize = dialog.BarcodeSize;
    // An envelope shows one side: dialog side 1 becomes mode 2 (sender), any other side mode 1
    // (recipient). Other papers with fewer than 5 simple frames get mode 1, the rest mode 0 with
    // both. For example, a paper with Count1 of 4 shows the recipient alone.
    if (document->Paper.Kind == PaperEnvelope)
        document->SenderDisplayMode = dialog.GetEnvelopeSide() == 1 ? 2 : 1;
    else
        document->SenderDisplayMode = document->Paper.Count1 < 5 ? 1 : 0;
    // The paper, sheet, barcode values and mode must be stored before these two calls. The true
    // argument leaves placing the frames to NewLayout.
    document->SetIndividualLayout(false, true);
    document->NewLayout();
    document->Modified = true;
    takeDocument(std::move(document));
}

// The result holds a pointer to m_rebuildRecent, so it must not be kept longer than the window.
TDesignerFiles TLayoutForm::documentFiles()
{
    return {0, m_document->Paper.Kind == PaperEnvelope ? 1 : 0, LayoutFolder, QStringLiteral(".gpl"),
            &m_rebuildRecent};
}

void TLayoutForm::actOpenExecute()
{
    QString title;
    if (!RunDesignerOpenDialog(*this, documentFiles(), m_document->FileName, title))
        return;
    // Taken before ConfirmSave, because a save made there can clear the flag.
    const bool wasModified = m_document->Modified;
    if (!ConfirmSave())
        return;
    repaint();
    // A file that cannot be read leaves the layout as it was, unsaved changes included.
    if (!LoadFromFile(LayoutFolder + title + QStringLiteral(".gpl")) && wasModified && !m_savedInConfirm) {
        m_document->Modified = true;
        updateActions();
    }
}

void TLayoutForm::actSaveExecute()
{
    if (!m_document->FileName.isEmpty())
        SaveToFile(m_document->FileName);
    else
        actSaveAsExecute();
}

void TLayoutForm::actSaveAsExecute()
{
    if (!m_document->DocumentOpen)
        return;
    // A successful save has already refreshed the actions through SaveToFile; this covers the
    // cancelled or failed case.
    if (!RunDesignerSaveAs(*this, documentFiles(), m_document->FileName, [this] { repaintPaper(); },
                           [this](const QString& path) { return SaveToFile(path); }))
        updateActions();
}

// Reads into a fresh document and swaps it in only on success, so a failed read leaves the current
// layout and its frames untouched.
bool TLayoutForm::LoadFromFile(const QString& path)
{
    auto document = freshDocument();
    // A layout whose paper is gone stays on the paper shown before.
    document->Paper = m_document->Paper;
    document->Sheet = m_document->Sheet;
    if (!document->LoadFromFile(path)) {
        updateActions();
        return false;
    }
    takeDocument(std::move(document));
    addRecent(path);
    updateActions();
    // The file's paper is gone (the document said so): a paper is chosen now.
    if (!m_document->PaperFound)
        actFormatExecute();
    return true;
}

void TLayoutForm::actFormatExecute()
{
    TLayoutDocument& d = *m_document;
    if (!d.DocumentOpen)
        return;
    TNewLayoutDialog dialog(this);
    dialog.SetChangeMode(1);
    dialog.SetFormatIndex(d.PaperIndex);
    if (d.SenderDisplayMode == 2)
        dialog.SetEnvelopeSide(1);
    centre(dialog, this);
    // The old values are kept because d is overwritten below, while the comparison and ChangePaper
    // still need the state before the change.
    const qint32 oldIndex = d.PaperIndex;
    const quint8 oldMode = d.SenderDisplayMode;
    const QSize oldSize = d.DesignSize;
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    TPaperFormat paper = dialog.Paper;
    // The same rule as in actNewExecute: one side for an envelope, the recipient alone under 5
    // simple frames, otherwise both.
    quint8 mode = 0;
    if (paper.Kind == PaperEnvelope)
        mode = dialog.GetEnvelopeSide() == 1 ? 2 : 1;
    else
        mode = paper.Count1 < 5 ? 1 : 0;
    findChild<QAction*>(QStringLiteral("actSender"))->setChecked(mode == 0 || mode == 2);
    repaint();
    // The same paper and mode need no work, unless the file's paper was missing. Then even the
    // same index has to be applied, since the layout is standing on a substitute paper.
    if (dialog.FormatIndex == oldIndex && mode == oldMode && d.PaperFound)
        return;
    TBusyCursor busy;
    d.PaperIndex = dialog.FormatIndex;
    d.Paper = paper;
    d.Sheet = dialog.Sheet;
    d.BarcodeImpossible = dialog.NoBarcode;
    d.MaxBarcodeSize = dialog.BarcodeSize;
    d.SenderDisplayMode = mode;
    d.PaperFound = true;
    // Paper sizes are in 0.1 mm and DesignSize is in design units, so the new size is converted
    // before the two are compared.
    const QSize newSize(TenthMmToDesign(paper.Width), TenthMmToDesign(paper.Height));
    auto fit = TLayoutDocument::TFrameFit::Keep;
    // The question is asked only when free frames exist and the size changed; otherwise the fit
    // stays Keep. Yes scales the frames, any other answer pulls them inside the paper.
    if (d.HasFreeFrames() && newSize != oldSize)
        fit = MessageBoxPos(this,
                            QStringLiteral("配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　"),
                            ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) == MsgSeam::IdYes
                  ? TLayoutDocument::TFrameFit::Scale
                  : TLayoutDocument::TFrameFit::PullInside;
    // Works from the paper, sheet, barcode values and mode stored in d above, so it has to come
    // after all of them. It also empties the selection and the history, and the frame box is
    // refilled next.
    d.ChangePaper(oldSize, fit);
    afterDocumentChange();
}

bool TLayoutForm::SaveToFile(const QString& path)
{
    // Read before saving, because a first save can give the document its name. A layout that
    // already had one adds no entry to the history here.
    const bool named = !m_document->FileName.isEmpty();
    const bool saved = m_document->SaveToFile(path);
    if (saved && !named)
        addRecent(path);
    updateActions();
    return saved;
}

// The command actions are refreshed even without an open document; merging the records again and
// repainting need one.
void TLayoutForm::RefreshData()
{
    updateCommandActions();
    if (!m_document->DocumentOpen)
        return;
    m_document->RefreshData();
    repaintPaper();
}

// ---- view ----

void TLayoutForm::paperChanged()
{
    m_document->Modified = true;
    updateActions();
}

int TLayoutForm::GridSize() const
{
    return m_view->GridSize();
}

void TLayoutForm::repaintPaper()
{
    // The view does not exist during the first part of the constructor, so a call from there does
    // nothing.
    if (!sbxPreview)
        return;
    m_view->Apply(*sbxPreview, m_printer != nullptr);
    sbxPreview->Panel()->update();
}

void TLayoutForm::layoutView()
{
    if (sbxPreview)
        sbxPreview->sbxPreviewResize();
}

// ---- the address list's road to the window ----

TLayoutForm* ShowLayoutForm(TAddressList& list)
{
    // One window serves all calls. If it is open it is brought forward and keeps the sources it
    // was created with; the list passed in is then not used.
    if (LayoutForm) {
        BringDesignerForward(*LayoutForm);
        return LayoutForm;
    }
    auto* window = new TLayoutForm(AddressListSources(list), &list);
    window->SetImageToolLink(new TImageToolProcess(window));
    list.AddFollower(window);
    // Stored before show(), so code that runs while the window appears already finds it through
    // LayoutForm.
    LayoutForm = window;
    window->show();
    return window;
}

void RegisterLayoutForm()
{
    RegisterListCommand(TListCommand::LayoutPrint, [](TAddressList& list) {
        ShowLayoutForm(list);
        return TListCommandResult{};
    });
    // The pointer is read at each call, not at registration, so the answer is null while no window
    // is open.
    RegisterListChild(TListChild::LayoutForm, [] { return static_cast<QWidget*>(LayoutForm.data()); });
}
