// The notices window, its cache file and the notice flows of the start-up and of the notice command.
#include "maintenance/Info.h"

#include "addressbook/AdrsListServices.h"
#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/PDFHelp.h"
#include "core/ShellSub.h"
#include "platform/Cp932.h"
#include "platform/FileSync.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// Shows product notices and offers updates, at the start and on command. A TInfoDialog first asks
// the server through its update object, then ShowNotice picks the newest of the fetched text, the
// cached text and this greeting, and the destructor writes the cache. FetchUpdateInfo has to
// succeed before ShowNotice(false) or RunUpdate, which build on what it learned. The start-up flow
// stores the two options in MainSettings, whereas the command only returns them to its caller.
const QString NoticeGreeting =
    QStringLiteral("Tovarel をお買い上げいただきましてありがとうございます。\n\n"
                   "本製品は通常、検索に製品ディスクを使用しますので、挿入したままお使いください。\n\n"
                   "詳しい使い方は、画面上部のメニューから\n"
                   "　　［ヘルプ］－［Tovarel 操作ガイド］\n"
                   "をクリックするか、キーボードの ［Ｆ１］キーを押してください。");

namespace {

constexpr int NoticeDateBytes = 10;

// The update check of the running start-up notices, for their cancel.
TUpdateDialog* g_startupUpdate = nullptr;

// Splitting and joining again gives every line the same ending, whatever endings the text came
// with.
QString withCrLf(const QString& text)
{
    return SplitNoticeLines(text).join(QLatin1String("\r\n"));
}

} // namespace

// ---- the cache ----

QString NoticeCachePath()
{
    return DataRootFolder + QStringLiteral("info/info.dat");
}

// The first line holds the date and everything after it is the text. Fewer than ten bytes give an
// empty cache, and without a line break the text stays empty. For "2024/1/5" the first ten bytes
// include CR and LF, so the date is cut back to its eight characters.
TNoticeCache ReadNoticeCache(const QByteArray& bytes)
{
    TNoticeCache cache;
    if (bytes.size() < NoticeDateBytes)
        return cache;
    QByteArray date = bytes.left(NoticeDateBytes);
    // A date cut short by its line break ends there.
    const qsizetype dateEnd = date.indexOf('\r') >= 0 ? date.indexOf('\r') : date.indexOf('\n');
    if (dateEnd >= 0)
        date.truncate(dateEnd);
    // A double-byte character cut by the tenth byte is dropped.
    const int last = int(date.size()) - 1;
    if (last >= 0 && Cp932::isLeadByteValue(uchar(date[last])) && Cp932::charStart(date, last) == last)
        date.chop(1);
    cache.date = Cp932::toUnicode(date);
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd >= 0)
        cache.text = SplitNoticeLines(Cp932::toUnicode(bytes.mid(lineEnd + 1))).join(u'\n');
    return cache;
}

// The counterpart of ReadNoticeCache. The date is cut to ten bytes without splitting a double-byte
// character, and an empty text leaves only the date line.
QByteArray NoticeCacheBytes(const QString& date, const QString& text)
{
    QByteArray bytes = Cp932::cutAtBoundary(Cp932::fromUnicode(date), NoticeDateBytes) + "\r\n";
    if (!text.isEmpty())
        bytes += Cp932::fromUnicode(withCrLf(text));
    return bytes;
}

// ---- TInfoDialog ----

TInfoDialog::TInfoDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("InfoDialog"));
    setWindowTitle(QStringLiteral("お知らせ"));
    SetHelpContext(this, 148);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_memInfo = new QPlainTextEdit(this);
    m_memInfo->setObjectName(QStringLiteral("memInfo"));
    m_memInfo->setReadOnly(true);
    m_memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memInfo->setMinimumSize(520, 260);

    auto* lblInfo1 = new QLabel(
        QStringLiteral("起動時にインターネットに接続して、製品のお知らせ情報の取得や、最新のアップ"), this);
    lblInfo1->setObjectName(QStringLiteral("lblInfo1"));
    auto* lblInfo2 =
        new QLabel(QStringLiteral("デートが公開されているかの確認をおこなうことができます。"), this);
    lblInfo2->setObjectName(QStringLiteral("lblInfo2"));
    m_chkInfo = new QCheckBox(QStringLiteral("起動時にお知らせ情報を取得し、お知らせを表示する"), this);
    m_chkInfo->setObjectName(QStringLiteral("chkInfo"));
    m_chkInfo->setChecked(MainSettings.Info);
    m_chkUpdate = new QCheckBox(QStringLiteral("起動時に最新アップデートの確認をする"), this);
    m_chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
    m_chkUpdate->setChecked(MainSettings.UpdateCheck);
    QPushButton* btnOK = MakeButton(this, "btnOK", QStringLiteral("OK"), true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memInfo, 1);
    layout->addSpacing(6);
    layout->addWidget(lblInfo1);
    layout->addWidget(lblInfo2);
    layout->addSpacing(4);
    layout->addWidget(m_chkInfo);
    layout->addWidget(m_chkUpdate);
    layout->addLayout(ButtonRow({btnOK}));
    // Its size is known before it is centred.
    adjustSize();
}

TInfoDialog::~TInfoDialog()
{
    // The text field still exists here, because child widgets are deleted later, in the destructor
    // of the base class. Saving at this point covers every way in which the dialog can end.
    saveCachedNotice();
}

bool TInfoDialog::NoticeAtStartChecked() const
{
    return m_chkInfo->isChecked();
}

bool TInfoDialog::UpdateCheckAtStartChecked() const
{
    return m_chkUpdate->isChecked();
}

QString TInfoDialog::NoticeText() const
{
    return m_memInfo->toPlainText();
}

void TInfoDialog::setNoticeText(const QString& text)
{
    m_memInfo->setPlainText(text);
}

// Works in two steps, first the connection and then the question to the server. With quiet set no
// failure is reported; without it a cancel during the second step still passes silently, as the
// user caused it.
bool TInfoDialog::FetchUpdateInfo(bool quiet)
{
    if (!m_update.CheckInternet()) {
        if (!quiet)
            MessageBoxPos(this, m_update.LastMessage(), ProductTitle, MsgSeam::MbIconExclamation);
        return false;
    }
    if (m_update.ConnectAndCheck())
        return true;
    if (quiet || m_update.Cancelled())
        return false;
    const QString text = UpdateCheckFailureText(QStringLiteral("お知らせ情報の取得がおこなえません"),
                                                m_update.LastCode(), m_update.LastMessage());
    MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
    return false;
}

void TInfoDialog::loadCachedNotice()
{
    // An empty date means that no cache was read. ShowNotice then falls back to the greeting
    // unless it fetches a notice, and saveCachedNotice writes nothing.
    m_cachedNoticeDate.clear();
    QFile file;
    if (!RegularFile::OpenWhole(NoticeCachePath(), file))
        return;
    const TNoticeCache cache = ReadNoticeCache(file.readAll());
    if (cache.date.isEmpty())
        return;
    m_cachedNoticeDate = cache.date;
    setNoticeText(cache.text);
}

// With defaultOnly neither the cache nor the server is used, and the date stays empty, so the
// greeting is not saved as a notice.
void TInfoDialog::ShowNotice(bool defaultOnly)
{
    if (!defaultOnly) {
        loadCachedNotice();
        // The dates are compared as text: "2024/10/01" is newer than "2024/09/30", and any date is
        // newer than an empty one. The notice is fetched only when the server's date is the newer.
        if (m_update.NoticeDate().compare(m_cachedNoticeDate, Qt::CaseInsensitive) > 0 &&
            m_update.FetchNotice()) {
            setNoticeText(m_update.NoticeLines().join(u'\n'));
            // Taken over only after a successful fetch. After a failed one the old date remains in
            // the cache, so the next run tries again.
            m_cachedNoticeDate = m_update.NoticeDate();
        }
        // An empty text under a valid date is how the cache stores the greeting.
        if (NoticeText().isEmpty())
            setNoticeText(NoticeGreeting);
    }
    if (defaultOnly || m_cachedNoticeDate.isEmpty())
        setNoticeText(NoticeGreeting);
}

void TInfoDialog::saveCachedNotice() const
{
    if (m_cachedNoticeDate.isEmpty())
        return;
    // The folder may not exist yet when the first notice is saved.
    QDir().mkpath(DataRootFolder + QStringLiteral("info"));
    const QString text = NoticeText();
    // The greeting is saved as an empty text, and ShowNotice puts the current greeting in its
    // place when the cache is read.
    FileSync::SaveWhole(
        NoticeCachePath(),
        NoticeCacheBytes(m_cachedNoticeDate,
                         text.compare(NoticeGreeting, Qt::CaseInsensitive) == 0 ? QString() : text));
}

void TInfoDialog::RunUpdate()
{
    // A set its signed file list does not vouch for is never offered; the start-up says nothing of it.
    if (!m_update.FindUpdates() || !m_update.VerifyUpdates())
        return;
    // The messages belong to the list window, because the notice dialog is not on the screen while
    // the update runs.
    QWidget* list = parentWidget();
    const QString uac = QStringLiteral("※Windows 10 / 8 / 7 / Vista の場合、アップデートの途中で  \r\n"
                                       "　ユーザーアカウント制御（UAC）のダイアログが表示される  \r\n"
                                       "　ことがあります  ");
    QString question = QStringLiteral(
        "最新のアップデートが見つかりました  \r\nこのアップデートを適用してもよろしいですか？  \r\n\r\n");
    if (m_update.RestartNeeded())
        question += QStringLiteral("※自動的にアプリケーションが再起動されます  \r\n\r\n");
    question += uac;
    if (MessageBoxPos(list, question, ProductTitle, MsgSeam::MbYesNo | MsgSeam::MbIconQuestion) != 6)
        return;
    if (!m_update.DownloadUpdates()) {
        // A cancel ends the update without a message; only a real failure is explained.
        if (m_update.Cancelled())
            return;
        const QString text = UpdateDownloadFailureText(m_update.LastCode());
        MessageBoxPos(list, text, ProductTitle, MsgSeam::MbIconExclamation);
        return;
    }
    // The list takes no input while the updater runs. It is enabled again below after every
    // result, and the dialog may also have no parent at all.
    if (list)
        list->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = m_update.RunUpdater();
    QApplication::restoreOverrideCursor();
    // Results 1 and 9 each have their own message and leave the restart request unset. Any other
    // result asks for a restart if the update needs one.
    if (result == 1)
        MessageBoxPos(list,
                      QStringLiteral("アップデートプログラムが起動できませんでした  \r\n\r\n"
                                     "再度アップデートの確認をお試しいただくか  \r\n"
                                     "MorvaneのWebサイトから直接ダウンロードしてください  "),
                      ProductTitle, MsgSeam::MbIconStop);
    else if (result == 9)
        MessageBoxPos(list, QStringLiteral("アップデートを中止しました  "), ProductTitle,
                      MsgSeam::MbIconInformation);
    else
        m_restartRequested = m_update.RestartNeeded();
    if (list) {
        list->setEnabled(true);
        ForceForegroundWindow(list->window());
    }
}

// ---- the flows ----

void CancelStartupNotices()
{
    // Does nothing unless the start-up notices are running, so it may be called at any time.
    if (g_startupUpdate)
        g_startupUpdate->Cancel();
}

// The result is ok even when the server could not be reached, since a quiet start-up treats that
// as normal.
TListCommandResult RunStartupNotices(QWidget* list)
{
    TListCommandResult result;
    TInfoDialog dialog(list);
    // The list stays usable while the server is asked; its close or cancel ends the requests.
    dialog.Update().SetTakesInput(true);
    g_startupUpdate = &dialog.Update();
    // Locals are destroyed in reverse order, so the pointer is cleared before the dialog it points
    // into goes.
    const auto clear = qScopeGuard([] { g_startupUpdate = nullptr; });
    const auto takeOptions = [&dialog] {
        MainSettings.Info = dialog.NoticeAtStartChecked();
        MainSettings.UpdateCheck = dialog.UpdateCheckAtStartChecked();
    };
    // The first run shows the greeting without asking the server, and its options apply at once:
    // clearing both boxes here means that no request follows.
    if (FirstRun) {
        dialog.ShowNotice(true);
        CenterForm(&dialog, list);
        dialog.exec();
        takeOptions();
    }
    if ((MainSettings.Info || MainSettings.UpdateCheck) && dialog.FetchUpdateInfo(true)) {
        // On the first run the greeting has already been shown, so no second window follows.
        if (MainSettings.Info && !FirstRun) {
            dialog.ShowNotice(false);
            // Once cancelled, nothing more is shown.
            if (!dialog.Update().Cancelled()) {
                CenterForm(&dialog, list);
                dialog.exec();
                takeOptions();
            }
        }
        // The option is read again here because the user may have changed it in the notice just
        // closed.
        if (MainSettings.UpdateCheck && !dialog.Update().Cancelled()) {
            dialog.RunUpdate();
            result.updaterStarted = dialog.RestartRequested();
        }
    }
    result.ok = true;
    result.noticeAtStart = MainSettings.Info;
    result.updateCheckAtStart = MainSettings.UpdateCheck;
    return result;
}

// Failures are reported to the user here. If the fetch fails, the result goes back with its
// defaults and no notice appears.
TListCommandResult RunInfoCommand(QWidget* list)
{
    TListCommandResult result;
    TInfoDialog dialog(list);
    CenterForm(&dialog, list);
    if (!dialog.FetchUpdateInfo(false))
        return result;
    dialog.ShowNotice(false);
    dialog.exec();
    result.ok = true;
    // Read while the dialog still exists; MainSettings is not changed here, so applying the
    // options is left to the caller.
    result.noticeAtStart = dialog.NoticeAtStartChecked();
    result.updateCheckAtStart = dialog.UpdateCheckAtStartChecked();
    return result;
}
