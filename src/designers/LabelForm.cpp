// The label and card window.
#include "designers/LabelForm.h"

#include "addressbook/AdrsList.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "core/WindowPlace.h"
#include "designers/DesignerFileCommands.h"
#include "designers/ImageToolProcess.h"
#include "designers/PaperView.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/QRCodeRect.h"
#include "layoutobjects/NewLabel.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

// Runs one label or card layout at a time in a window, from the start menu to the saving of
// settings on closing. The mode has to be set before the first show, because showEvent() then
// loads that mode's settings and printer and replaces the layout built in the constructor. New,
// open and the start menu prepare a separate document and hand it to takeDocument(), and
// showDocument() then brings the view, the frame combo and the commands into line with it. Closing
// and destruction both end in FormClose(), which does its work once. The address list reaches the
// window through ShowLabelForm() and the commands registered at the end.
QPointer<TLabelForm> LabelForm;

namespace {

// Drops the folder and the last extension only, so "a.b.gpa" gives "a.b".
QString titleOf(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

} // namespace

// The order of the steps matters: the actions must exist before the menus and hints look them up
// by name, and the document before the paper view that is built on it. No printer is known yet, so
// this first document is made with a null one.
TLabelForm::TLabelForm(TLayoutSources sources, QWidget* owner)
    : QMainWindow(owner, OwnedWindowFlags), m_sources(std::move(sources)),
      m_prototypes(std::make_shared<TDefaultRects>())
{
    setObjectName(QStringLiteral("LabelForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LabelTitle(m_mode));
    setMinimumSize(LabelMinWidth, LabelMinHeight);
    m_view = new TDesignerViewActions(*this);
    buildActions();
    buildMenus();
    buildToolBar();
    setHints();

    m_document = freshDocument();
    sbxPreview = new TPaperView(*m_document, this);
    setCentralWidget(sbxPreview);
    connect(sbxPreview, &TPaperView::selectionChanged, this, &TLabelForm::ShowFocusedInRectList);
    connect(sbxPreview, &TPaperView::documentModified, this, [this] {
        m_document->Modified = true;
        updateActions();
    });
    connect(sbxPreview, &TPaperView::frameDoubleClicked, this, &TLabelForm::frameDoubleClicked);
    bindEditView();
    // The hints of the actions show in the first panel, the zoom beside them.
    m_status = AddZoomPanel(*this, *sbxPreview);
    connect(m_view, &TDesignerViewActions::changed, this, &TLabelForm::repaintPaper);
    connect(m_view, &TDesignerViewActions::zoomChosen, sbxPreview, &TPaperView::SetZoomIndex);
    connect(m_view->ToolBar(), &QAction::toggled, pnlToolBar, &QWidget::setVisible);

    // Fills the prototypes in place, so the document made above, which was given the same shared
    // object, need not be rebuilt.
    LoadDefaultRects(DataFolder + DefaultRectsFileName, *m_prototypes);
    AddStandardFrameMetafileNames(ProgramFolder);
    cbxViewRect->addItem(QStringLiteral("なし"));
    UpdatePopupActions();
    CloseOnEscape(*this);
    buildCommandStates();
    updateActions();
}

TLabelForm::~TLabelForm()
{
    // Covers a window deleted without a close event; after a normal close the m_closed flag makes
    // this call do nothing.
    FormClose();
}

QAction* TLabelForm::action(const char* name) const
{
    // Gives null for an unknown name, and callers use the result unchecked. An object name set in
    // the build methods therefore has to match the names used in the menus, the hints and
    // UpdatePopupActions().
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TLabelForm::buildActions()
{
    // The object name set here is the key by which action() finds the command again. The slot may
    // be a member function or a lambda, hence the auto parameter.
    auto command = [this](const char* name, const QString& text, QKeySequence key, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    command("actNew", QStringLiteral("新規作成(&N)"), QKeySequence(Qt::CTRL | Qt::Key_N),
            &TLabelForm::actNewExecute);
    command("actOpen", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O),
            &TLabelForm::actOpenExecute);
    command("actClose", QStringLiteral("閉じる(&C)"), QKeySequence(Qt::CTRL | Qt::Key_F4),
            &TLabelForm::actCloseExecute);
    command("actSave", QStringLiteral("上書き保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
            &TLabelForm::actSaveExecute);
    command("actSaveAs", QStringLiteral("名前を付けて保存(&A)..."),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { actSaveAsExecute(); });
    command("actExit", QStringLiteral("印刷の終了(&E)"), {}, &QWidget::close);

    // The frame commands a double click runs; the editing and settings commands connect them.
    const std::pair<const char*, const char*> frameCommands[] = {
        {"actAdditionSet", "追加情報の設定(&A)..."}, {"actFont", "フォントの設定(&T)..."},
        {"actIllustSet", "表示の設定(&V)..."},       {"actWordEdit", "文章の編集(&W)..."},
        {"actWordSet", "表示の設定(&V)..."},         {"actFigureSet", "図形の設定(&V)..."},
        {"actQRCodeSet", "QRコードの設定(&V)..."}};
    for (const auto& [name, text] : frameCommands) {
        auto* a = new QAction(QString::fromUtf8(text), this);
        a->setObjectName(QString::fromLatin1(name));
    }
    buildEditActions();
    buildPrintActions();
    buildSettingsActions();
}

void TLabelForm::setHints()
{
    // The word replaces %1, so the hint of actPrint reads "ラベルを印刷します" or "名刺を印刷します". The
    // constructor runs this in label mode, and SetCardMode() runs it again to overwrite the texts.
    const QString word = IsCardMode() ? QStringLiteral("名刺") : QStringLiteral("ラベル");
    const std::pair<const char*, QString> hints[] = {
        {"actNew", QStringLiteral("新しい%1レイアウトを作成します")},
        {"actOpen", QStringLiteral("保存した%1レイアウトを開きます")},
        {"actClose", QStringLiteral("%1レイアウトを閉じます")},
        {"actSave", QStringLiteral("%1レイアウトを上書き保存します")},
        {"actSaveAs", QStringLiteral("%1レイアウトに名前を付けて保存します")},
        {"actExit", QStringLiteral("%1印刷を終了します")},
        {"actPrint", QStringLiteral("%1を印刷します")}};
    for (const auto& [name, hint] : hints)
        action(name)->setStatusTip(hint.arg(word));
}

void TLabelForm::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mniFile"));
    file->addAction(action("actNew"));
    file->addAction(action("actOpen"));
    file->addAction(action("actClose"));
    file->addSeparator();
    file->addAction(action("actSave"));
    file->addAction(action("actSaveAs"));
    file->addSeparator();
    file->addAction(action("actExit"));
    buildPrintMenus(file);
    buildEditMenus();

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("mniView"));
    view->addAction(m_view->ToolBar());
    view->addAction(m_view->ShowMenu());
    view->addSeparator();
    m_view->AddToViewMenu(*view);
    buildSettingsMenus();
}

void TLabelForm::buildToolBar()
{
    pnlToolBar = BuildDesignerToolBar(*this, *m_view);
    cbxViewRect = pnlToolBar->findChild<QComboBox*>(QStringLiteral("cbxViewRect"));
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // refilling the combo in code does not change the selection on the paper.
    connect(cbxViewRect, &QComboBox::activated, this, &TLabelForm::cbxViewRectClick);
}

void TLabelForm::SetCardMode(bool on)
{
    // After the first show the settings and the printer of the current mode are already loaded, so
    // a later switch is ignored.
    if (!on || m_shown || IsCardMode())
        return;
    m_mode = LabelModeCard;
    setWindowTitle(LabelTitle(m_mode));
    setHints();
    setCardHints();
    SetHelpContext(this, LabelHelpContext(m_mode));
    // A document gets its mode when it is constructed, so the label document of the constructor is
    // replaced rather than changed.
    takeDocument(freshDocument());
}

// ---- settings ----

void TLabelForm::LoadSettings()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    m_settings = LoadLabelSettings(ini, m_mode);
    PlaceDesignerWindow(*this, m_settings, QSize(LabelMinWidth, LabelMinHeight));
    m_view->Load(m_settings);
    pnlToolBar->setVisible(m_view->ToolBar()->isChecked());
    // With no printer installed m_printer stays null, which SaveSettings() and repaintPaper()
    // allow for. Documents receive the printer as a plain pointer from context(), so one made
    // before this point does not know the new printer; showEvent() makes a fresh one right
    // afterwards.
    m_printer.reset();
    if (TPrinterList::Instance().Count() > 0)
        m_printer = std::make_unique<TPrinterInfo>(LabelPrinterFile(m_mode));
}

void TLabelForm::SaveSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // The bounds and view options are gathered into m_settings first, because the section is
    // written from there. The recent files are already in it, as the open and save commands keep
    // them up to date.
    TakeDesignerWindowBounds(*this, m_settings);
    m_view->Store(m_settings);
    SaveLabelSettings(ini, m_mode, m_settings);
    ini.UpdateFile();
    if (m_printer)
        m_printer->Save();
}

// ---- start, close ----

void TLabelForm::showEvent(QShowEvent* event)
{
    // Qt sends a show event again when a hidden window is shown once more; the flag keeps the
    // settings, the document and the start menu to the first time.
    if (!m_shown) {
        m_shown = true;
        LoadSettings();
        // The document now knows the printer of the mode.
        takeDocument(freshDocument());
        // The zero timer lets the current show event finish before the menu opens. With this as
        // its context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, &TLabelForm::OnStartMenu);
    }
    QMainWindow::showEvent(event);
}

void TLabelForm::OnStartMenu()
{
    const QStringList& recent = m_settings.History;
    // A negative choice leaves the empty window, 0 makes a new layout, 1 opens one, and a higher
    // value loads the latest recent file.
    const int choice = RunDesignerStartMenu(
        *this, m_mode, !recent.isEmpty() && QFileInfo::exists(recent.first()), *m_view->ShowMenu());
    if (choice < 0)
        return;
    repaint();
    if (choice == 0)
        actNewExecute();
    else if (choice == 1)
        actOpenExecute();
    else
        LoadFromFile(LabelDocumentFolder(m_mode) + titleOf(recent.first()) + LabelExtension(m_mode));
}

bool TLabelForm::ConfirmSave()
{
    const bool confirmed = ConfirmLabelSave(*m_document, this, [this] { return actSaveAsExecute(); });
    // The question may have led to a save, which changes the file name and the modified mark shown
    // in the caption.
    updateActions();
    return confirmed;
}

void TLabelForm::closeEvent(QCloseEvent* event)
{
    // The question comes before anything is torn down, so a refused close leaves the window and a
    // running preview as they were.
    if (!ConfirmSave()) {
        event->ignore();
        return;
    }
    endPreview();
    FormClose();
    QMainWindow::closeEvent(event);
}

void TLabelForm::FormClose()
{
    if (m_closed)
        return;
    // Set before the work so that a second call returns at once. It also tells ShowLabelForm() not
    // to reuse this window while its deletion is still pending.
    m_closed = true;
    closeImageTool();
    // A window that was never shown has not loaded its settings, and saving would put defaults
    // over the stored ones.
    if (m_shown)
        SaveSettings();
    SaveDefaultRects(DataFolder + DefaultRectsFileName, *m_prototypes);
    ClearFrameMetafileNames();
    if (m_sources.Detach)
        m_sources.Detach(this);
}

// ---- documents ----

TLayoutContext TLabelForm::context() const
{
    TLayoutContext context;
    // The printer, address list and senders are passed as plain pointers that the window's members
    // stand behind, while the prototypes are shared.
    context.Printer = m_printer.get();
    context.AddressList = m_sources.AddressList.get();
    context.Senders = m_sources.Senders.get();
    context.Prototypes = m_prototypes;
    return context;
}

std::unique_ptr<TLayoutDocument> TLabelForm::freshDocument()
{
    auto document = std::make_unique<TLayoutDocument>(context(), m_mode);
    // The source decides whether changes in the address list matter: RefreshData() works on 1 and
    // passes over 2.
    document->DataSource = IsCardMode() ? 2 : 1;
    return document;
}

// After the swap the parameter holds the old document until this method returns. The view and the
// combo, which refer to its frames, are thus moved to the new one while the old frames still
// exist.
void TLabelForm::takeDocument(std::unique_ptr<TLayoutDocument> document)
{
    // The view lets go of the old document before it goes.
    std::swap(m_document, document);
    showDocument();
}

void TLabelForm::showDocument()
{
    if (sbxPreview)
        sbxPreview->SetDocument(*m_document);
    if (m_document->DocumentOpen) {
        UpdateRectList();
    } else {
        cbxViewRect->clear();
        cbxViewRect->addItem(QStringLiteral("なし"));
    }
    UpdatePopupActions();
    repaintPaper();
    updateActions();
    // Comes last because the paper command may run from here, and by then the view, combo and
    // commands must match the document.
    askForLostPaper();
}

void TLabelForm::updateActions()
{
    const TLayoutDocument& d = *m_document;
    UpdateCommandStates();
    setWindowTitle(d.DocumentOpen ? LabelCaption(m_mode, d.FileName, d.Modified) : LabelTitle(m_mode));
    updatePrintActions();
}

void TLabelForm::actNewExecute()
{
    TNewLabelDialog dialog(this);
    dialog.adjustSize();
    CenterForm(&dialog, this);
    const TLayoutDocument& d = *m_document;
    dialog.SetKind(IsCardMode() ? PaperCard : PaperLabel);
    dialog.SetFormatIndex(d.DocumentOpen ? d.PaperIndex : 0);
    // The dialog counts sides from 0 and the document its sources from 1: source 2 is shown as
    // side 1, and side 1 is turned back into source 2 below.
    dialog.SetSide(d.DataSource == 2 ? 1 : 0);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    repaint();
    // Asked after the dialog, so cancelling the dialog never raises the save question.
    if (!ConfirmSave())
        return;
    TBusyCursor busy;
    auto made = NewLabelDocument(context(), m_mode, dialog.FormatIndex, dialog.GetSide() == 1 ? 2 : 1);
    if (made)
        takeDocument(std::move(made));
}

void TLabelForm::actOpenExecute()
{
    QString title;
    if (!RunDesignerOpenDialog(*this, documentFiles(), m_document->FileName, title))
        return;
    repaint();
    const QString path = LabelDocumentFolder(m_mode) + title + LabelExtension(m_mode);
    // The file is read before the question, so that a file that cannot be read changes nothing.
    auto document = LoadLabelDocument(context(), m_mode, path, m_document.get());
    // On a failed read or a refused question the loaded document is simply dropped, and the
    // current layout and the recent files stay untouched.
    if (!document || !ConfirmSave())
        return;
    takeDocument(std::move(document));
    InsertRecentFile(m_settings.History, path);
}

void TLabelForm::actCloseExecute()
{
    // In the preview, Ctrl+F4 leaves the preview and goes back to the wizard.
    if (PreviewShown()) {
        tbtnPreviewCloseClick();
        return;
    }
    if (!m_document->DocumentOpen || !ConfirmSave())
        return;
    // The paper and the data source stay for the next new layout.
    TLayoutDocument& d = *m_document;
    d.ClearLayout();
    d.DocumentOpen = false;
    d.FileName.clear();
    d.Modified = false;
    // The same document object stays in use, but the combo still lists frames of the emptied
    // layout, so everything is shown anew.
    showDocument();
}

bool TLabelForm::LoadFromFile(const QString& path)
{
    // Unlike actOpenExecute(), this asks no save question: a caller with a changed layout must run
    // ConfirmSave() first, or the changes are lost.
    auto document = LoadLabelDocument(context(), m_mode, path, m_document.get());
    if (!document)
        return false;
    takeDocument(std::move(document));
    InsertRecentFile(m_settings.History, path);
    return true;
}

void TLabelForm::actSaveExecute()
{
    if (!m_document->FileName.isEmpty())
        SaveToFile(m_document->FileName);
    else
        actSaveAsExecute();
}

bool TLabelForm::actSaveAsExecute()
{
    // ConfirmSave() uses this answer to learn whether the layout was saved, so having nothing to
    // save counts as false.
    if (!m_document->DocumentOpen)
        return false;
    const bool saved =
        RunDesignerSaveAs(*this, documentFiles(), m_document->FileName, [this] { repaintPaper(); },
                          [this](const QString& path) { return SaveToFile(path); });
    updateActions();
    return saved;
}

TDesignerFiles TLabelForm::documentFiles()
{
    // The rename flag goes along by address, so a change made through this short-lived struct
    // stays in the window.
    return {m_mode, -1, LabelDocumentFolder(m_mode), LabelExtension(m_mode), &m_filesRenamed};
}

bool TLabelForm::SaveToFile(const QString& path)
{
    // Compared before saving, while FileName still holds the old name. A plain overwrite leaves
    // the order of the recent files alone; a first save or a new name puts the path on top.
    const bool renamed = path != m_document->FileName;
    const bool saved = m_document->SaveToFile(path);
    if (saved && renamed)
        InsertRecentFile(m_settings.History, path);
    updateActions();
    return saved;
}

void TLabelForm::RefreshData()
{
    if (!m_document->DocumentOpen || m_document->DataSource != 1)
        return;
    m_document->RefreshData();
    repaintPaper();
}

// ---- frame choice and view ----

void TLabelForm::UpdateRectList()
{
    // The entries carry frame pointers, so the list must be rebuilt whenever frames are added or
    // removed. It ends on the first entry, "なし".
    cbxViewRect->clear();
    for (const TLabelFrameEntry& entry : LabelFrameList(*m_document))
        AddFrameEntry(*cbxViewRect, entry.Name, entry.Frame);
    cbxViewRect->setCurrentIndex(0);
}

void TLabelForm::ShowFocusedInRectList()
{
    ShowFocusedFrameEntry(*cbxViewRect, m_document->Selection, m_document->FocusIndex);
    UpdatePopupActions();
}

void TLabelForm::cbxViewRectClick(int index)
{
    TLayoutDocument& d = *m_document;
    TDrawRect* frame = FrameOfEntry(*cbxViewRect, index);
    // FocusIndex is a position in Selection, so the two change together: one chosen frame gives
    // index 0, and "なし" gives an empty selection and -1.
    d.Selection.clear();
    d.FocusIndex = -1;
    if (frame) {
        d.Selection = {frame};
        d.FocusIndex = 0;
    }
    UpdatePopupActions();
    repaintPaper();
}

void TLabelForm::UpdatePopupActions()
{
    const TLayoutDocument& d = *m_document;
    int kind = -1;
    // The sign is tested before the cast, since -1 as size_t would be a huge number. Without a
    // focused frame kind stays -1 and the five actions below are hidden.
    if (d.FocusIndex >= 0 && size_t(d.FocusIndex) < d.Selection.size())
        kind = d.Selection[size_t(d.FocusIndex)]->GetKind();
    action("actIllustSet")->setVisible(kind == KindIllust);
    action("actWordEdit")->setVisible(kind == KindWord);
    action("actWordSet")->setVisible(kind == KindWord);
    action("actFigureSet")->setVisible(kind == KindFigure);
    action("actQRCodeSet")->setVisible(kind == KindQRCode);
}

void TLabelForm::frameDoubleClicked(TDrawRect* frame)
{
    if (!frame)
        return;
    QAction* command = findChild<QAction*>(LabelDoubleClickAction(quint8(frame->GetKind())));
    if (command && command->isEnabled())
        command->trigger();
}

void TLabelForm::repaintPaper()
{
    if (!sbxPreview)
        return;
    m_view->Apply(*sbxPreview, m_printer != nullptr);
    sbxPreview->Panel()->update();
}

// ---- the address list's road to the window ----

TLabelForm* ShowLabelForm(TAddressList& list, quint8 mode)
{
    // A closed window can still exist until Qt deletes it, so the pointer alone is not enough.
    // When the mode differs, a new window is made and LabelForm points to that one from then on.
    if (LabelForm && !LabelForm->IsClosed() && LabelForm->Mode() == mode) {
        BringDesignerForward(*LabelForm);
        return LabelForm;
    }
    auto* window = new TLabelForm(AddressListSources(list), &list);
    // Must come before show(), whose show event loads the settings of the mode and fixes it.
    window->SetCardMode(mode == LabelModeCard);
    window->SetImageToolLink(new TImageToolProcess(window));
    list.AddFollower(window);
    LabelForm = window;
    window->show();
    return window;
}

void RegisterLabelForm()
{
    for (const auto& [command, mode] : {std::pair{TListCommand::LabelPrint, LabelModeLabel},
                                        std::pair{TListCommand::CardPrint, LabelModeCard}}) {
        // The mode is captured by value under its own name because a structured binding cannot be
        // captured directly before C++20, and the handler outlives this loop.
        RegisterListCommand(command, [mode = mode](TAddressList& list) {
            ShowLabelForm(list, mode);
            return TListCommandResult{};
        });
    }
    // Both children are answered from the one LabelForm pointer, told apart by mode, so at most
    // one of them is not null at a time.
    RegisterListChild(TListChild::LabelForm, []() -> QWidget* {
        return LabelForm && !LabelForm->IsCardMode() ? LabelForm.data() : nullptr;
    });
    RegisterListChild(TListChild::CardForm, []() -> QWidget* {
        return LabelForm && LabelForm->IsCardMode() ? LabelForm.data() : nullptr;
    });
}
