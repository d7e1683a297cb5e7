// The message-side design window.
#include "designers/DesignForm.h"

#include "designers/DesignerFileCommands.h"
#include "designers/DesignerWindow.h"
#include "designers/DesignArrange.h"
#include "designers/ImageToolProcess.h"

#include "addressbook/AdrsList.h"
#include "addressbook/AdrsListServices.h"
#include "core/WindowPlace.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/ShellSub.h"
#include "designers/DesignLifecycle.h"
#include "designers/NewDesignDialog.h"
#include "designers/PaperView.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

// Runs the window in which a message-side design is started, opened, saved and closed. A new or
// loaded design is built as a separate document and swapped in only when it is ready, so a failed
// load leaves the current one in place. The paper view works through pointers into the document,
// which is why takeDocument changes both together. Starting a new design, closing the design and
// closing the window first ask ConfirmSave whether they may go on. The window itself is found
// again through DesignForm, which turns null when the window is deleted.
QPointer<TDesignForm> DesignForm;

namespace {

// Commands of the canvas, frames, sender block, paper and printing: shown, not yet available.
struct TLaterCommand
{
    // Null marks a separator in the menu.
    const char* name;
    const char* text;
};
const TLaterCommand FileLater[] = {{"actFormat", "用紙の設定(&P)..."}};
// buildMenus walks this table to lay out the edit menu, so its order and null rows matter even for
// entries whose action was created elsewhere.
const TLaterCommand EditLater[] = {{"actUndo", "元に戻す(&U)"},
                                   {"actRedo", "やり直し(&R)"},
                                   {"actCopy", "枠のコピー(&C)"},
                                   {"actPaste", "枠の貼り付け(&P)"},
                                   {"actDelete", "枠の削除(&D)"},
                                   {nullptr, nullptr},
                                   {"actBackImage", "背景の選択(&B)..."},
                                   {"actIllust", "イラストの選択(&I)..."},
                                   {"actWord", "文章の追加(&W)..."},
                                   {"actFigure", "図形の追加(&F)..."},
                                   {"actQRCode", "QRコードの追加(&Q)..."},
                                   {"actSender", "差出人の表示(&S)"}};

// The size is settled first, because centring depends on it.
void centre(QDialog& dialog, QWidget* over)
{
    dialog.adjustSize();
    CenterForm(&dialog, over);
}

// The view's side of a design: its stacking, selection, paper and background.
TPaperModel DesignPaperModel(TDesignDocument& d)
{
    // The model holds addresses of the document's fields, not copies, so the view sees changes at
    // once. It must not be used after the document is gone.
    TPaperModel m;
    m.Stacking = &d.ZOrder;
    m.Selection = &d.Selection;
    m.FocusIndex = &d.FocusedIndex;
    m.Zoom = &d.Zoom;
    m.DesignSize = &d.PaperPixelSize;
    m.PrintArea = &d.PrintableArea;
    m.Undo = &d.Undo;
    m.Modified = &d.Modified;
    m.DocumentOpen = &d.DocumentOpen;
    // The background is given the zoom of the current painting each time, so it matches the paper
    // even after the zoom has changed.
    m.DrawBackground = [&d](QPainter& painter, double zoom) {
        d.BackImage.SetZoom(zoom);
        d.BackImage.Draw(painter, 0, 0);
    };
    AddSenderItemMode(m, d);
    return m;
}

} // namespace

// The steps depend on one another. Menus look up actions by name, so the actions come first, and
// LoadSettings shows or hides the tool bar, so that must exist by then. LoadSettings also creates
// the printer that freshDocument hands to the document, and the view needs the document whose
// fields it points to.
TDesignForm::TDesignForm(TDesignSources sources, QWidget* owner)
    : QMainWindow(owner, OwnedWindowFlags), m_sources(std::move(sources)),
      m_prototypes(std::make_shared<TDesignPrototypes>())
{
    setObjectName(QStringLiteral("DesignForm"));
    // Closing deletes the window, which clears DesignForm, so the next ShowDesignForm builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DesignCaption);
    m_view = new TDesignerViewActions(*this, true);
    buildActions();
    buildMenus();
    buildToolBar();

    LoadSettings();
    LoadDesignPrototypes(DataFolder + DefaultRectsFileName, *m_prototypes);
    m_document = freshDocument();
    sbxPreview = new TPaperView(DesignPaperModel(*m_document), this);
    setCentralWidget(sbxPreview);
    // Editing the paper comes with the canvas commands.
    sbxPreview->SetEditingEnabled(false);
    connect(sbxPreview, &TPaperView::selectionChanged, this, &TDesignForm::ShowFocusedInRectList);
    connect(sbxPreview, &TPaperView::paperDoubleClicked, this, &TDesignForm::actBackImageExecute);
    buildCanvas();
    connectEditSignals();
    // The hints of the actions show in the first panel, the zoom beside them.
    m_status = AddZoomPanel(*this, *sbxPreview);
    connect(m_view, &TDesignerViewActions::changed, this, &TDesignForm::repaintPaper);
    connect(m_view, &TDesignerViewActions::zoomChosen, sbxPreview, &TPaperView::SetZoomIndex);
    connect(m_view->ToolBar(), &QAction::toggled, pnlToolBar, &QWidget::setVisible);
    repaintPaper();
    AddStandardFrameMetafileNames(ProgramFolder);
    cbxViewRect->addItem(QStringLiteral("なし"));
    CloseOnEscape(*this);
    buildCommandStates();
    updateActions();
}

// Covers a window that is destroyed without a close event, for instance together with its owner.
// After a normal close FormClose returns at once.
TDesignForm::~TDesignForm()
{
    FormClose();
}

int TDesignForm::CaptionHeight() const
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

QAction* TDesignForm::makeAction(const char* name, const QString& text, const QString& tip)
{
    return MakeDesignerAction(*this, name, text, tip);
}

// Null when no action of that name has been made yet, which buildActions uses to see where a
// placeholder is still needed.
QAction* TDesignForm::action(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TDesignForm::buildActions()
{
    auto command = [this](const char* name, const QString& text, const QString& tip, QKeySequence key,
                          void (TDesignForm::*slot)()) {
        QAction* a = makeAction(name, text, tip);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
    };
    command("actNew", QStringLiteral("新規作成(&N)"), QStringLiteral("新しい文面デザインを作成します"),
            QKeySequence(Qt::CTRL | Qt::Key_N), &TDesignForm::actNewExecute);
    command("actOpen", QStringLiteral("開く(&O)..."), QStringLiteral("保存した文面デザインを開きます"),
            QKeySequence(Qt::CTRL | Qt::Key_O), &TDesignForm::actOpenExecute);
    command("actClose", QStringLiteral("閉じる(&C)"), QStringLiteral("文面デザインを閉じます"),
            QKeySequence(Qt::CTRL | Qt::Key_F4), &TDesignForm::actCloseExecute);
    command("actSave", QStringLiteral("上書き保存(&S)"), QStringLiteral("文面デザインを上書き保存します"),
            QKeySequence(Qt::CTRL | Qt::Key_S), &TDesignForm::actSaveExecute);
    command("actSaveAs", QStringLiteral("名前を付けて保存(&A)..."),
            QStringLiteral("文面デザインに名前を付けて保存します"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TDesignForm::actSaveAsExecute);
    QAction* exit =
        makeAction("actExit", QStringLiteral("印刷の終了(&E)"), QStringLiteral("文面印刷を終了します"));
    // Goes through close, so closeEvent gets to ask about unsaved changes.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // Makes a placeholder only for a name that has no action yet. The calls therefore have to stay
    // behind the three build methods below; run earlier, they would put a second action under the
    // same name.
    auto later = [this](const auto& commands) {
        for (const TLaterCommand& c : commands)
            if (c.name && !action(c.name))
                MarkPendingCommand(*makeAction(c.name, QString::fromUtf8(c.text)));
    };
    buildPrintActions();
    buildArrangeActions();
    buildEditActions();
    later(FileLater);
    later(EditLater);
}

void TDesignForm::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mniFile"));
    for (const char* name : {"actNew", "actOpen", "actClose", "-", "actSave", "actSaveAs", "-", "actFormat",
                             "actPrintSet", "actPrint", "-", "actExit"})
        if (name[0] == '-')
            file->addSeparator();
        else
            file->addAction(action(name));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mniEdit"));
    for (const TLaterCommand& c : EditLater)
        if (c.name)
            edit->addAction(action(c.name));
        else
            edit->addSeparator();

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("mniView"));
    view->addAction(m_view->ToolBar());
    view->addAction(m_view->ShowMenu());
    view->addSeparator();
    m_view->AddToViewMenu(*view);
    buildArrangeMenus();
}

void TDesignForm::buildToolBar()
{
    pnlToolBar = BuildDesignerToolBar(*this, *m_view);
    cbxViewRect = pnlToolBar->findChild<QComboBox*>(QStringLiteral("cbxViewRect"));
    // The activated signal comes only from a choice by the user, so refilling the list in code
    // does not change the selection.
    connect(cbxViewRect, &QComboBox::activated, this, &TDesignForm::cbxViewRectClick);
}

// ---- settings ----

void TDesignForm::LoadSettings()
{
    m_settings = LoadDesignSettings(DataRootFolder + MainSettingsFileName, DesignFolder);
    setMinimumSize(DesignMinWidth, DesignMinHeight);
    const QScreen* display = screen();
    // The stored geometry includes the title bar, but the window is placed without it. With a
    // caption of 30, a frame 600 high gives a window 570 high.
    const int caption = CaptionHeight();
    const QRect frame = DesignWindowGeometry(m_settings, display->availableGeometry(), caption,
                                             display->logicalDotsPerInch());
    PlaceWindow(this, QRect(frame.topLeft(), QSize(frame.width(), frame.height() - caption)));
    // Maximised only after it has been placed, so there is a normal position to return to.
    if (m_settings.Max)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_recent = m_settings.History;
    m_view->Load(m_settings);
    // The tool bar toggle is connected to the panel later in the constructor, so loading the
    // settings would not reach the panel by itself.
    pnlToolBar->setVisible(m_settings.ToolBar);
    // Without an installed printer m_printer stays null, and the documents and repaintPaper are
    // told so.
    if (TPrinterList::Instance().Count() > 0)
        m_printer = std::make_unique<TPrinterInfo>(DataRootFolder + QStringLiteral("Design.pi"));
}

void TDesignForm::SaveSettings()
{
    // Starts from the settings as loaded, so values this method does not set are written back
    // unchanged.
    TDesignWindowSettings s = m_settings;
    const QRect client = WindowBounds(this);
    const int caption = CaptionHeight();
    // Adds the caption that LoadSettings took off, 570 + 30 = 600 again. Without it the window
    // would get lower with each closing and opening.
    StoreDesignWindowGeometry(s, QRect(client.topLeft(), client.size() + QSize(0, caption)), caption,
                              screen()->logicalDotsPerInch());
    s.Max = isMaximized();
    s.History = m_recent;
    m_view->Store(s);
    SaveDesignSettings(DataRootFolder + MainSettingsFileName, s);
    if (m_printer)
        m_printer->Save();
}

// ---- start, close ----

void TDesignForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; the flag keeps the
    // start menu to the first time.
    if (!m_startMenuPosted) {
        m_startMenuPosted = true;
        // The zero delay lets the show event finish before the menu runs; a menu started right
        // here would hold that event up.
        QTimer::singleShot(0, this, &TDesignForm::OnStartMenu);
    }
}

void TDesignForm::OnStartMenu()
{
    const int choice = RunDesignerStartMenu(*this, 3, StartMenuDefaultChoice(m_recent) == StartLastFile,
                                            *m_view->ShowMenu());
    // A negative choice leaves the window open without a design.
    if (choice < 0)
        return;
    repaint();
    if (choice == StartNew)
        actNewExecute();
    else if (choice == StartOpen)
        actOpenExecute();
    else
        LoadFromFile(LastDesignPath(m_recent, DesignFolder));
}

// True lets the caller go on and give up the current design; on false it must stop.
bool TDesignForm::ConfirmSave()
{
    m_savedInConfirm = false;
    const bool answer = ConfirmDesignSave(this, *m_document, [this] {
        actSaveExecute();
        // The save command returns nothing, so success is read from the Modified mark. A cancelled
        // file dialog leaves a changed design marked, and this stays false.
        m_savedInConfirm = !m_document->Modified;
    });
    updateActions();
    return answer;
}

// When ConfirmSave refuses, the window and its design stay as they are. Otherwise FormClose stores
// everything while the window still exists.
void TDesignForm::closeEvent(QCloseEvent* event)
{
    if (!ConfirmSave()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

void TDesignForm::FormClose()
{
    if (m_closed)
        return;
    // Set before the work starts, so the later call from the destructor finds it done and does not
    // save or clear a second time.
    m_closed = true;
    if (m_imageTool)
        m_imageTool->Close();
    // Has to come before the printer is released, because it also saves the printer's record
    // through m_printer.
    SaveSettings();
    m_printer.reset();
    SaveDesignPrototypes(DataFolder + DefaultRectsFileName, *m_prototypes);
    ClearDesign();
    ClearFrameMetafileNames();
}

// ---- the design ----

void TDesignForm::ClearDesign()
{
    m_document->ClearDesign();
    // The entries stand for frames that have just been removed, so only the entry for no frame is
    // put back.
    cbxViewRect->clear();
    cbxViewRect->addItem(QStringLiteral("なし"));
    cbxViewRect->setCurrentIndex(0);
}

void TDesignForm::emptyWindow()
{
    ClearDesign();
    // Clearing the design leaves these two alone. If the name stayed, a later save could write the
    // empty design over the closed file.
    m_document->DocumentOpen = false;
    m_document->FileName.clear();
    sbxPreview->sbxPreviewResize();
}

void TDesignForm::UpdateRectList()
{
    const TDesignDocument& d = *m_document;
    cbxViewRect->clear();
    cbxViewRect->addItem(QStringLiteral("なし"));
    for (int kind = 0; kind < FreeKindCount; ++kind) {
        // Numbering starts at 1 for each kind and follows the list position. If the first of three
        // frames goes, the former 2 and 3 become 1 and 2 at the next rebuild.
        int n = 0;
        for (const auto& frame : d.FreeFrames(kind))
            AddFrameEntry(*cbxViewRect, FreeFrameName(kind, ++n), frame.get());
    }
    if (d.SenderBlock())
        AddFrameEntry(*cbxViewRect, QStringLiteral("差出人"), d.SenderBlock());
    cbxViewRect->setCurrentIndex(0);
}

void TDesignForm::ShowFocusedInRectList()
{
    ShowFocusedFrameEntry(*cbxViewRect, m_document->Selection, m_document->FocusedIndex);
}

// The opposite way of ShowFocusedInRectList: the chosen entry's frame goes into the document's
// selection and focus. The view reads the same two fields, so a repaint is enough to show it.
void TDesignForm::cbxViewRectClick(int index)
{
    FocusChosenFrame(FrameOfEntry(*cbxViewRect, index), m_document->Selection, m_document->FocusedIndex);
    repaintPaper();
}

// ---- documents ----

std::unique_ptr<TDesignDocument> TDesignForm::freshDocument()
{
    // The printer and the sender source are lent as plain pointers, which the window goes on
    // owning. The prototypes are shared, so they outlast a single document and are still there
    // when FormClose saves them.
    return std::make_unique<TDesignDocument>(
        TDesignContext{m_printer.get(), m_sources.Senders.get(), m_prototypes});
}

// After the swap the parameter holds the old document, which lives at least until this function
// ends. By then the view has its new model and the frame list its new entries.
void TDesignForm::takeDocument(std::unique_ptr<TDesignDocument> document)
{
    // The view lets go of the old document before it goes.
    std::swap(m_document, document);
    sbxPreview->SetModel(DesignPaperModel(*m_document));
    afterDocumentChange();
}

void TDesignForm::afterDocumentChange()
{
    UpdateRectList();
    sbxPreview->sbxPreviewResize();
    updateActions();
}

void TDesignForm::addRecent(const QString& path)
{
    m_recent.prepend(path);
}

// Belongs after anything that may change the file name or the Modified mark, because the caption
// is made from them.
void TDesignForm::updateActions()
{
    const TDesignDocument& d = *m_document;
    UpdateCommandStates();
    updatePrintActions();
    UpdatePopupActions();
    setWindowTitle(d.Caption());
}

// The paper is chosen before the question about saving, so cancelling the dialog leaves the
// current design untouched.
void TDesignForm::actNewExecute()
{
    TNewDesignDialog dialog(this);
    centre(dialog, this);
    // Offers the paper of the open design, or the first one when none is open.
    dialog.SetFormat(m_document->DocumentOpen ? m_document->PaperIndex : 0);
    TDesignPaperFormat paper;
    if (ExecModal(dialog) != QDialog::Accepted || !dialog.GetFormat(paper))
        return;
    const int index = dialog.FormatIndex();
    repaint();
    if (!ConfirmSave())
        return;
    TBusyCursor busy;
    auto document = freshDocument();
    // The paper has to be set before NewDesign, which builds the empty design on it.
    document->PaperIndex = index;
    document->PaperFormat = paper;
    document->NewDesign();
    // A new design counts as unsaved.
    document->Modified = true;
    takeDocument(std::move(document));
}

// Opening and saving use the same description, so both dialogs work on the same folder and file
// extension.
TDesignerFiles TDesignForm::documentFiles()
{
    return {3, -1, DesignFolder, QStringLiteral(".gpd"), &m_filesRenamed};
}

void TDesignForm::actOpenExecute()
{
    QString title;
    if (!RunDesignerOpenDialog(*this, documentFiles(), m_document->FileName, title))
        return;
    openTitled(title);
}

void TDesignForm::actCloseExecute()
{
    if (!ConfirmSave())
        return;
    emptyWindow();
    updateActions();
}

// A design without a name is sent to the save-as dialog to get one.
void TDesignForm::actSaveExecute()
{
    if (!m_document->FileName.isEmpty())
        SaveToFile(m_document->FileName);
    else
        actSaveAsExecute();
}

void TDesignForm::actSaveAsExecute()
{
    if (!m_document->DocumentOpen)
        return;
    // SaveToFile updates the actions itself, so only the false outcome needs the call here.
    if (!RunDesignerSaveAs(
            *this, documentFiles(), m_document->FileName, [this] { sbxPreview->Panel()->repaint(); },
            [this](const QString& path) { return SaveToFile(path); }))
        updateActions();
}

bool TDesignForm::LoadFromFile(const QString& path)
{
    auto document = freshDocument();
    // A design whose paper is gone stays on the paper shown before.
    document->PaperFormat = m_document->PaperFormat;
    document->PaperIndex = m_document->PaperIndex;
    // On failure the half-read document is dropped, and the window keeps its current design with
    // any unsaved changes.
    if (!document->LoadFromFile(path)) {
        updateActions();
        return false;
    }
    takeDocument(std::move(document));
    addRecent(path);
    updateActions();
    return true;
}

bool TDesignForm::SaveToFile(const QString& path)
{
    // Noted beforehand, because the document may carry the new name once it is saved. Only a
    // design that had no name is added to the recent list here; a loaded one was added by
    // LoadFromFile.
    const bool named = !m_document->FileName.isEmpty();
    const bool saved = m_document->SaveToFile(path);
    if (saved && !named)
        addRecent(path);
    updateActions();
    repaintPaper();
    return saved;
}

// ---- view ----

int TDesignForm::GridSize() const
{
    return m_view->GridSize();
}

void TDesignForm::repaintPaper()
{
    // There is nothing to paint until the constructor has created the view.
    if (!sbxPreview)
        return;
    m_view->Apply(*sbxPreview, m_printer != nullptr);
    sbxPreview->Panel()->update();
}

// ---- the address list's road to the window ----

TDesignForm* ShowDesignForm(TAddressList& list)
{
    if (DesignForm) {
        BringDesignerForward(*DesignForm);
        return DesignForm;
    }
    TBusyCursor busy;
    TDesignSources sources;
    // Without the address data or its sender table Senders stays null, and freshDocument passes
    // that on to the document.
    if (DMQuenrid215 && DMQuenrid215->SenderTable())
        sources.Senders =
            std::make_unique<TTableSenderSource>(*DMQuenrid215->SenderTable(), LoadDefaultSender(DataFolder));
    // The list becomes the Qt parent and closing deletes the window, so no one here has to delete
    // it.
    auto* window = new TDesignForm(std::move(sources), &list);
    // Linked before show, because the first showing already posts the start menu and its commands.
    window->SetImageToolLink(new TImageToolProcess(window));
    DesignForm = window;
    window->show();
    return window;
}

// Hooks the window into the address list, which can then open it without knowing its class. The
// list's command does nothing with this window until this has run.
void RegisterDesignForm()
{
    RegisterListCommand(TListCommand::DesignPrint, [](TAddressList& list) {
        ShowDesignForm(list);
        return TListCommandResult{};
    });
    // Looks the window up at each call, so the list gets null once it has been deleted.
    RegisterListChild(TListChild::DesignForm, [] { return static_cast<QWidget*>(DesignForm.data()); });
}
