// The designer windows' shared print commands.
#include "designers/DesignerPrint.h"

#include "addressbook/AdrsList.h"
#include "core/AppSub.h"
#include "core/DialogSub.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "designers/DesignerData.h"
#include "designers/DesignerWindow.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrintCommand.h"
#include "designers/PaperView.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "layoutobjects/PrinterSetup.h"
#include "platform/ModalRun.h"
#include "platform/Printers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

// Takes a layout document through the print wizard to a print job or an on-screen preview. The
// wizard fills the TPrintSettings; for a print, the command makes a client from the document and
// runs the job with both, while a preview choice goes back to the caller, who passes settings and
// client to Start. From then until End the preview object owns the client and the pages, and its
// own bar and short cuts replace those of the window. Page steps outside that span do nothing.
const QString PrintFailedMessage = QStringLiteral("印刷できませんでした  \r\n%1");

} // namespace

TWizardChoice RunDesignerPrintWizard(QWidget* window, TLayoutDocument& d, const TAddressListRows* rows,
                                     TAddressListSource* source, bool restorePage, TPrintSettings& settings,
                                     const std::function<void()>& repaint)
{
    // Emptied before the refusal check, so a refused or cancelled run leaves no settings of an
    // earlier one behind.
    settings = {};
    const QString refusal = LayoutPrintRefusal(d);
    if (!refusal.isEmpty()) {
        MessageBoxPos(window, refusal, ProductTitle, MsgSeam::MbOk | MsgSeam::MbIconInformation);
        return TWizardChoice::None;
    }
    // Read before the wizard opens, because the user may switch printers in it and
    // TakePrinterChange is given the resolution from before.
    const QPoint dpi = CurrentPrinterDpi();
    // An empty optional means no source or no such row, which keeps that case apart from a stored
    // 0.
    auto printTarget = [source](qint32 recNo) -> std::optional<int> {
        const TMergeRow* row = source ? source->LocateRecord(recNo) : nullptr;
        if (!row)
            return std::nullopt;
        return int(row->Number(QStringLiteral("PrintTarget")));
    };
    TLayoutPrintDialog wizard(window, rows, printTarget);
    SetUpPrintWizard(wizard, d);
    wizard.RestorePage = restorePage;
    wizard.adjustSize();
    CenterForm(&wizard, window);
    const bool accepted = ExecModal(wizard) == QDialog::Accepted;
    // Comes before the check of accepted, so a printer switched in a wizard that is then cancelled
    // still reaches the document.
    if (wizard.PrinterChanged) {
        TakePrinterChange(d, dpi);
        repaint();
    }
    if (!accepted)
        return TWizardChoice::None;
    settings = TakePrintWizard(wizard, d);
    return wizard.PreviewRequested ? TWizardChoice::Preview : TWizardChoice::Print;
}

TWizardChoice RunDesignerPrintCommand(QWidget* window, TLayoutDocument& document, const TAddressListRows* rows,
                                      TAddressListSource* source, bool& restorePage, TPrintSettings& settings,
                                      const QString& title, const std::function<void()>& repaint)
{
    // The cast gives null when the parent is no TAddressList, so the wizard can still be handed
    // null rows.
    if (!rows)
        rows = qobject_cast<TAddressList*>(window->parentWidget());
    // The flag is used up by this run even if the wizard is refused or cancelled; the caller sets
    // it again for the next restore.
    const TWizardChoice choice = RunDesignerPrintWizard(window, document, rows, source,
                                                        std::exchange(restorePage, false), settings, repaint);
    if (choice == TWizardChoice::Print) {
        std::unique_ptr<TPrintClient> client = MakePrintClient(document);
        RunDesignerPrintJob(window, *client, settings, title);
        repaint();
    }
    return choice;
}

void RunDesignerPrintJob(QWidget* window, TPrintClient& client, const TPrintSettings& settings,
                         const QString& title)
{
    TPrinter* printer = TPrinterList::Instance().Current();
    if (!printer)
        return;
    // Paints at once, where update() would wait for the event loop to come round.
    window->repaint();
    TPrintResult result;
    {
        // Both guards end with this block, before the window is raised and a message may be shown.
        TOtherWindowsDisabled others(window);
        TBusyCursor busy;
        result = RunPrintJob(client, *printer, settings, title);
    }
    window->raise();
    window->activateWindow();
    if (result.Ok)
        return;
    // Nothing began: every record of the list has gone since it was chosen.
    const bool noneLeft = result.Pages == 0 && client.MergesRecords() &&
                          std::none_of(settings.RecNos.begin(), settings.RecNos.end(),
                                       [&client](qint32 recNo) { return client.CanLocate(recNo); });
    // One record that can still be located is enough to make this a printing failure with the
    // printer's name. For a merging client with no pages done, an empty RecNos counts as nothing
    // left, since none_of is true of an empty range.
    MessageBoxPos(window, noneLeft ? NothingToPrintMessage : PrintFailedMessage.arg(printer->Name()), ProductTitle,
                  MsgSeam::MbOk | (noneLeft ? MsgSeam::MbIconInformation : MsgSeam::MbIconStop));
}

bool RunDesignerPrintSetup(QWidget* window, TLayoutDocument& d)
{
    if (TPrinterList::Instance().Count() == 0) {
        // With no printer there is no dialog to run, so the whole design counts as printable and
        // the caller repaints.
        d.PrintArea = TRect{0, 0, d.DesignSize.width(), d.DesignSize.height()};
        return true;
    }
    const QPoint dpi = CurrentPrinterDpi();
    TPrinterSetupDialog dialog(window);
    dialog.adjustSize();
    CenterForm(&dialog, window);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    window->repaint();
    TBusyCursor busy;
    // Runs after every accepted dialog, without checking whether the printer really changed.
    TakePrinterChange(d, dpi);
    return true;
}

// ---- the preview ----

TDesignerPreview::TDesignerPreview(QMainWindow& window, TDesignerViewActions& view,
                                   const QList<QKeySequence>& closeKeys, const QList<QKeySequence>& ignoredKeys)
    : QObject(&window), m_window(window), m_view(view)
{
    m_bar = new QToolBar(&window);
    m_bar->setObjectName(QStringLiteral("PreviewToolBar"));
    m_bar->setMovable(false);
    m_bar->setFloatable(false);
    // A hidden toggle action keeps the bar out of the main window's context menu, where it could
    // be shown outside the preview.
    m_bar->toggleViewAction()->setVisible(false);
    auto button = [this](const char* name, const QString& text, auto slot) {
        auto* b = new QToolButton(m_bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        m_bar->addWidget(b);
        return b;
    };
    m_next = button("tbtnNextPreview", QStringLiteral("次ページ"), &TDesignerPreview::Next);
    m_prior = button("tbtnPriorPreview", QStringLiteral("前ページ"), &TDesignerPreview::Prior);
    m_ratio = new QComboBox(m_bar);
    m_ratio->setObjectName(QStringLiteral("cbxRatio2"));
    connect(m_ratio, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Filling the box in setBars already sends this signal, before m_preview exists; Start
        // sets the paper's zoom itself afterwards. An index of -1 means no current item.
        if (!m_preview || index < 0)
            return;
        m_view.CheckZoomItem(index);
        m_paper->SetZoomIndex(index);
    });
    m_bar->addWidget(m_ratio);
    auto* spacer = new QWidget(m_bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The spacer takes the free width and so pushes the close button to the far end.
    m_bar->addWidget(spacer);
    button("tbtnPreviewClose", QStringLiteral(" 閉じる "), &TDesignerPreview::closeRequested);
    window.addToolBar(m_bar);
    m_bar->hide();
    // The wizard's notice stays in sight while its pages show: in the status bar, where no hint covers it and
    // a narrow window clips it rather than pushing the tool bar's buttons away.
    m_notice = new QLabel(SmallTextNotice, &window);
    m_notice->setObjectName(QStringLiteral("lblPreviewWarning"));
    m_notice->setStyleSheet(QStringLiteral("color: red;"));
    m_notice->setToolTip(SmallTextNotice);
    m_notice->setMinimumWidth(1);
    window.statusBar()->addPermanentWidget(m_notice);
    m_notice->hide();

    for (const QKeySequence& key : closeKeys + ignoredKeys) {
        auto* s = new QShortcut(key, &window);
        // Off until setBars turns it on: with two enabled short cuts on one key Qt reports the
        // press as ambiguous and activates neither.
        s->setEnabled(false);
        // An ignored key gets no slot, so its short cut merely swallows the press.
        if (closeKeys.contains(key))
            connect(s, &QShortcut::activated, this, [this] {
                if (!CloseOpenPopup())
                    emit closeRequested();
            });
        m_keys << s;
    }
}

TDesignerPreview::~TDesignerPreview() = default;

// Only what is switched off here enters m_off, so leaving the preview restores the former state:
// of two tool bars with one hidden by the user, just the visible one is recorded and shown again.
// Children of a hidden window do not count as visible, so the window must be showing on entry.
void TDesignerPreview::setBars(bool preview)
{
    m_window.setUpdatesEnabled(false);
    if (preview) {
        m_off.clear();
        for (QToolBar* bar : m_window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
            if (bar != m_bar && bar->isVisible())
                m_off << bar;
        if (m_window.menuBar()->isVisible())
            m_off << m_window.menuBar();
        // Short cuts on keys the preview does not use stay enabled.
        for (QShortcut* s : m_window.findChildren<QShortcut*>())
            if (!m_keys.contains(s) && s->isEnabled() &&
                std::any_of(m_keys.begin(), m_keys.end(), [s](QShortcut* own) { return own->key() == s->key(); }))
                m_off << s;
        // The cast below relies on m_off holding nothing but widgets and short cuts.
        for (QObject* o : m_off)
            if (auto* w = qobject_cast<QWidget*>(o))
                w->hide();
            else
                static_cast<QShortcut*>(o)->setEnabled(false);
        QComboBox* ratio = m_view.Ratio();
        // The box takes the tool bar's zoom the first time (filling it chose its first item).
        if (m_ratio->count() == 0) {
            for (int i = 0; i < ratio->count(); ++i)
                m_ratio->addItem(ratio->itemText(i));
            // The index carries over because the items were copied in the same order. In later
            // previews the box keeps the zoom last used there.
            m_ratio->setCurrentIndex(ratio->currentIndex());
        }
        m_view.CheckZoomItem(m_ratio->currentIndex());
        m_bar->show();
    } else {
        m_bar->hide();
        // A QPointer turns null when its object is deleted, so anything destroyed during the
        // preview is skipped.
        for (const QPointer<QObject>& o : m_off)
            if (auto* w = qobject_cast<QWidget*>(o.data()))
                w->show();
            else if (o)
                static_cast<QShortcut*>(o.data())->setEnabled(true);
        m_off.clear();
        m_view.CheckZoomItem(m_view.Ratio()->currentIndex());
    }
    for (QShortcut* s : m_keys)
        s->setEnabled(preview);
    m_window.setUpdatesEnabled(true);
}

void TDesignerPreview::Start(TPaperView& paper, std::unique_ptr<TPrintClient> client,
                             const TPrintSettings& settings, QSize pieceSize, QSize sheetSize)
{
    m_paper = &paper;
    // End must run before another Start: a second call here would empty m_off and forget the bars
    // already hidden, and the old preview would lose its client while still alive.
    setBars(true);
    m_client = std::move(client);
    m_notice->setVisible(settings.Crowded);
    m_preview = std::make_unique<TPrintPreview>(*m_client);
    {
        TBusyCursor busy;
        m_preview->Start(settings, pieceSize, sheetSize);
    }
    paper.SetZoomIndex(m_ratio->currentIndex());
    showPage();
}

// The page number is not checked here; Next and Prior ask the preview before they call.
void TDesignerPreview::DrawPage(int page)
{
    if (!m_preview)
        return;
    {
        TBusyCursor busy;
        m_preview->DrawPage(page);
    }
    showPage();
}

void TDesignerPreview::showPage()
{
    // The view borrows the page: it is let go before the preview ends.
    const TDisplayList* page = &m_preview->Page();
    // A shared_ptr built on an empty owner carries the address without counting or deleting, since
    // the page belongs to m_preview.
    m_paper->SetPreviewPage(std::shared_ptr<const TDisplayList>(std::shared_ptr<void>(), page),
                            m_preview->PageSize());
    m_next->setEnabled(m_preview->CanGoNext());
    m_prior->setEnabled(m_preview->CanGoPrior());
    m_paper->Panel()->update();
}

void TDesignerPreview::Next()
{
    if (m_preview && m_preview->CanGoNext())
        DrawPage(m_preview->CurrentPage() + 1);
}

void TDesignerPreview::Prior()
{
    if (m_preview && m_preview->CanGoPrior())
        DrawPage(m_preview->CurrentPage() - 1);
}

void TDesignerPreview::End()
{
    if (!m_preview)
        return;
    m_paper->SetPreviewPage(nullptr, {});
    // The order matters: the paper drops its pointer into the preview first, then the preview
    // goes, then the client it was built on.
    m_preview.reset();
    m_client.reset();
    m_notice->hide();
    setBars(false);
    // The paper still has the zoom of the preview's box, which may differ from that of the tool
    // bar.
    m_paper->SetZoomIndex(m_view.Ratio()->currentIndex());
}
