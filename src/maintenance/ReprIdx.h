// The index repair of one address book and the sender table.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;

// What a repair did: the tables repaired and those skipped because they could not be opened exclusively
// (labels such as "アドレス帳： 仕事", "差出人データ"); failed when it stopped on a failure it showed.
struct TRepairResult
{
    bool failed = false;
    QStringList repaired;
    QStringList skipped;
};

// Repairs the indexes of the book AdrsFolderList[book] (none when book < 0) and, with sender, of the sender
// table. Both are opened exclusively (the current book's shared table closed meanwhile and opened again
// afterwards), copied into "backup.rep" as they lie, then regenerated in place; an index too damaged for
// that is made anew from the records with the table rebuilt beside its file. A table that cannot be opened
// is skipped (the data module tells why) and the other still repaired. Stops at the first failure, shown
// over owner: a safety copy that fails changes nothing, and records that cannot be read are told as damage
// with the table left as it was.
TRepairResult RepairTables(QWidget* owner, int book, bool sender);

class TRepairIndex : public QDialog
{
public:
    TRepairIndex(QWidget* owner, std::function<bool()> closeChildren);

    // True when the current book was among the repaired tables.
    bool Repaired() const { return m_repaired; }

    void btnRepairClick();
    void chkAdrsClick();
    void chkSenderClick();

private:
    void FormCreate();

    std::function<bool()> m_closeChildren;
    bool m_repaired = false;
    QListWidget* lvAdrs;
    QCheckBox* chkAdrs;
    QCheckBox* chkSender;
    QPushButton* btnRepair;
    QPushButton* btnClose;
};
