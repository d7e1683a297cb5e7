// The backup wizard: destination, needed size and free space, and the result of the copy, group by group.
#pragma once

#include "maintenance/BackupLayout.h"

#include <QDialog>

class TPathLabel;

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// Parts shared by the backup and restore wizards.
namespace CopyWizard {
// A page of the wizard's stack with its headings.
QWidget* MakePage(QStackedWidget* pages, const char* name, const QStringList& headings);
// A sunken panel that shows a folder (elided in the middle when too long) or a size.
TPathLabel* MakePanel(QWidget* parent, const char* name);
// The line "必要なサイズ：" with the two sizes in KB and the red note below.
QWidget* MakeSizeRow(QWidget* parent, QLabel* needSize, QLabel* freeSize);
// The result list (columns "ファイル", "成否", "要因").
QTreeWidget* MakeResultList(QWidget* parent);
void FillResultList(QTreeWidget* list, const TCopyReport& report);
// The free-space panel: its KB or "--- " when unknown.
QString FreeSizeText(const std::optional<TDiskSpace>& space);
// Before the copy: enough free space (else a message and the focus on prior), the question answered yes,
// and the destination folder there, made on request when missing. folderWord ("保存先", "復元先") names the
// destination in the messages. False when the copy is not to run.
bool ConfirmCopy(QWidget* owner, qint64 needSize, qint64 freeSize, const QString& question,
                 const QString& dest, const QString& folderWord, QWidget* prior);
// The result page: the heading "lblResult", a note (noteName) that shows only below a failure, and the
// result list.
struct TResultPage
{
    QLabel* heading = nullptr;
    QLabel* note = nullptr;
    QTreeWidget* list = nullptr;
};
TResultPage MakeResultPage(QStackedWidget* pages, const QString& heading, const char* noteName);
// The result page after the copy: the report listed under done, or under failed in red with the note when a
// line is not ○; the way back and the copy button off, close in place of cancel.
void ShowResult(QStackedWidget* pages, const TResultPage& page, const TCopyReport& report,
                const QString& done, const QString& failed, QPushButton* prior, QPushButton* run,
                QPushButton* cancel, QPushButton* close);
} // namespace CopyWizard

class TBackupData : public QDialog
{
    Q_OBJECT
public:
    // keywordNames: the user's names of the eight keyword items (the last three name history files).
    TBackupData(QWidget* owner, const QStringList& keywordNames);

    void MeasureBackup();
    QString Destination() const { return m_dest; }
    qint64 NeedSize() const { return m_needSize; }
    const TCopyReport& Report() const { return m_report; }

    void btnNextClick();
    void btnPriorClick();
    void btnBackupClick();
    void bbtnBrowseDestClick();

private:
    void FormCreate();
    void showPage(int page);
    void focusDest();

    QString m_source;
    QString m_dest;
    QStringList m_historyLabels;
    qint64 m_clusterSize = 0;
    qint64 m_needSize = 0;
    qint64 m_freeSize = 0;
    TCopyReport m_report;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* edtDest = nullptr;
    QPushButton* bbtnBrowseDest = nullptr;
    TPathLabel* pnlConfirmationDest = nullptr;
    QLabel* pnlNeedSize = nullptr;
    QLabel* pnlFreeSize = nullptr;
    CopyWizard::TResultPage m_result;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
};
