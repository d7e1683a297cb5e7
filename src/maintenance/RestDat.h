// The restore wizard: source and destination, needed size and free space, the restore's result, and the
// switch of the data folder to the restored one.
#pragma once

#include "maintenance/BkupDat.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

enum class TBackupRecovery;

// The line of the confirmation page that names the backup found in backupFolder by its date, and what the
// recovery of a cut backup did there.
QString BackupFoundText(const QString& backupFolder, TBackupRecovery recovery);

// What the start runs before any table opens: a prefix conversion cut between its commits finished or
// found undone, the last backup's folder put right after a cut, and a cut restore into the data folder
// finished or told over owner.
void SettleCutWorkAtStart(QWidget* owner);

class TRestoreData : public QDialog
{
    Q_OBJECT
public:
    // closeChildWindows: closes the windows that work on tables; false when one stays open.
    TRestoreData(QWidget* owner, const QStringList& keywordNames, std::function<bool()> closeChildWindows);

    bool ChangeDataPathChecked() const;
    QString Source() const { return m_source; }
    QString Destination() const { return m_dest; }
    QStringList Books() const { return m_books; }
    qint64 NeedSize() const { return m_needSize; }
    const TCopyReport& Report() const { return m_report; }

    void btnNextClick();
    void btnPriorClick();
    void btnRestoreClick();
    void btnCloseClick();
    void bbtnBrowseClick(int tag);
    void rbDataPathClick();

private:
    void showPage(int page);
    void measure(const std::optional<TDiskSpace>& space);

    std::function<bool()> m_closeChildWindows;
    QStringList m_historyLabels;
    QString m_source;
    QString m_dest;
    QStringList m_books;
    qint64 m_needSize = 0;
    qint64 m_freeSize = 0;
    TCopyReport m_report;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* edtSrc = nullptr;
    QLineEdit* edtDest = nullptr;
    QPushButton* bbtnBrowseSrc = nullptr;
    QPushButton* bbtnBrowseDest = nullptr;
    QRadioButton* rbNowDataPath = nullptr;
    QRadioButton* rbSelectDataPath = nullptr;
    TPathLabel* pnlConfirmationSrc = nullptr;
    QLabel* lblBackupFound = nullptr;
    TPathLabel* pnlConfirmationDest = nullptr;
    QLabel* pnlNeedSize = nullptr;
    QLabel* pnlFreeSize = nullptr;
    CopyWizard::TResultPage m_result;
    QCheckBox* chkChangeDataPath = nullptr;
    QPushButton* btnPrior = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;
};
