// The sender records editor: one record of "Sender.DB" at a time, saved on leaving it.
#include "layoutobjects/SenderForm.h"

#include "addressbook/CardServices.h"
#include "addressbook/InputLst.h"
#include "addressbook/KeywdEdt.h"
#include "addressbook/TntNMDic.h"
#include "core/AppSub.h"
#include "core/ButtonPictures.h"
#include "core/DBInfo.h"
#include "core/DialogSub.h"
#include "core/Dlhyp.h"
#include "core/HisInfo.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "core/ShellSub.h"
#include "core/TntNMDEdit.h"
#include "core/WindowPlace.h"
#include "platform/IniFile.h"
#include "platform/ModalRun.h"
#include "platform/TableEngine.h"
#include "search/DicSch.h"
#include "search/DicWrapper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <limits>
#include <set>

// Number (RecNo) of the sender marked as standard; 0 means none is set yet. LoadSettings reads it
// from Sender.ini, FormCreate turns a 0 into the first record's number, and SaveSettings writes it
// back when the dialog closes.
qint32 DefaultSenderNo = 0;

namespace {

// Section name used in two files: the window place in the main settings file, and "Default" and
// "LastNo" in Sender.ini.
const QString SenderSection = QStringLiteral("SENDER");
const QString InfoTitleEmpty = QStringLiteral("登録名を入力してください  ");
const QString InfoTitleTaken = QStringLiteral("おなじ登録名が存在します．別の登録名を入力してください  ");
const QString StopSaveFailed = QStringLiteral("保存できませんでした  ");
const QString StopCreateFailed = QStringLiteral("差出人情報の作成に失敗しました  ");
const QString StopClearFailed = QStringLiteral("クリアできませんでした  ");
const QString StopDeleteFailed = QStringLiteral("削除できませんでした  ");

// Positions in TSenderForm::HeadItems, which the heading combos are filled from in the same order.
// Code compares combo indexes with these values, so a change to the order of that list has to be
// made here too.
enum { HeadTel = 1, HeadFax = 2, HeadTelFax = 3 };

// The record's fields as the table holds them, in the table's order.
QList<QVariant> RecordValues(Table& t)
{
    // A value's place in the list is its field index in the table, so lists taken at different
    // moments can be compared index by index, as SaveRecord does with the shown, the stored and
    // the edited record.
    QList<QVariant> values;
    for (int i = 0; i < t.fieldCount(); ++i)
        values << t.field(i).value();
    return values;
}

// A name field: "Name" and "Joint1" to "Joint5", in the "@" form or plain CP932.
bool IsNameField(const QString& field)
{
    // "JointPrint1" to "JointPrint5" also begin with "Joint" but hold print flags, so they are
    // excluded here and compared as ordinary values.
    return field == QLatin1String("Name") ||
           (field.startsWith(QLatin1String("Joint")) && !field.startsWith(QLatin1String("JointPrint")));
}

// Names compare by what they say, not by how they are stored.
bool SameValue(Table& t, const QList<QVariant>& a, const QList<QVariant>& b, int i)
{
    // An index beyond either list counts as a difference, never as a match.
    if (i >= a.size() || i >= b.size())
        return false;
    // Equal raw values need no decoding. Only name fields go further, because one name can be
    // stored in two forms whose bytes differ.
    if (a.at(i) == b.at(i))
        return true;
    // A null and a set value differ even when both would read as empty text; beyond that,
    // SameNameField compares what the two stored forms say.
    return IsNameField(t.field(i).name()) && a.at(i).isNull() == b.at(i).isNull() &&
           SameNameField(a.at(i).toByteArray(), b.at(i).toByteArray());
}

// Takes a single digit, 0 to 9: 1 gives U+FF11, the full-width "１". FieldCaption checks that range
// before calling.
QString FullWidthNumber(int i)
{
    return QString(QChar(0xFF10 + i));
}

// The field as the editor's labels name it.
QString FieldCaption(const QString& field)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Title"), QStringLiteral("登録名")},
        {QStringLiteral("Name"), QStringLiteral("氏名")},
        {QStringLiteral("Tel"), QStringLiteral("電話番号")},
        {QStringLiteral("Fax"), QStringLiteral("FAX番号")},
        {QStringLiteral("Pos"), QStringLiteral("郵便番号")},
        {QStringLiteral("Tdfkn"), QStringLiteral("都道府県")},
        {QStringLiteral("SelectInfo"), QStringLiteral("印刷する情報")},
        {QStringLiteral("NamePrint"), QStringLiteral("氏名の印刷")},
        {QStringLiteral("Corp"), QStringLiteral("会社名")},
        {QStringLiteral("Dptmnt"), QStringLiteral("部署名")},
        {QStringLiteral("Post"), QStringLiteral("役職名")},
    };
    if (const auto found = captions.constFind(field); found != captions.constEnd())
        return *found;
    // Captions for numbered fields, with %1 for the digit. A shorter prefix can't take a longer
    // field: "AdditionPrint2" less "Addition" leaves "Print2", which is no number, so that entry
    // is passed over and only "AdditionPrint" with 2 matches.
    static const QList<std::pair<QString, QString>> numbered = {
        {QStringLiteral("AdditionPrint"), QStringLiteral("連絡先%1の印刷")},
        {QStringLiteral("JointPrint"), QStringLiteral("連名%1の印刷")},
        {QStringLiteral("Addition"), QStringLiteral("連絡先%1")},
        {QStringLiteral("Joint"), QStringLiteral("連名%1")},
        {QStringLiteral("Note"), QStringLiteral("敬称・肩書%1")},
        {QStringLiteral("Head"), QStringLiteral("連絡先%1の見出し")},
        {QStringLiteral("Adrs"), QStringLiteral("住所%1")},
    };
    for (const auto& [prefix, caption] : numbered) {
        // Both tests are needed: mid() cuts by length alone, so the remainder means something only
        // if the field really begins with the prefix. "Adrs2" leaves "2" and becomes "住所２".
        bool ok = false;
        const int i = field.mid(prefix.size()).toInt(&ok);
        if (field.startsWith(prefix) && ok && i >= 0 && i <= 9)
            return caption.arg(FullWidthNumber(i));
    }
    // A field with no caption is shown under its table name, so the text about another window's
    // changes still names each field.
    return field;
}

// The heading item a contact combo shows; -1 for a text of the user's own.
int HeadItem(const QComboBox* combo)
{
    // Goes by the text, not by the combo's current index, so a heading typed by hand as "TEL"
    // counts the same as one picked from the list. The empty heading is item 0, not -1.
    return TSenderForm::HeadItems.indexOf(combo->currentText());
}

QString SenderIniPath()
{
    // Holds the default sender's number and the last record number given out; the records
    // themselves are in the table.
    return DataFolder + QStringLiteral("Sender.ini");
}

QString SenderNumbered(const char* name, int i)
{
    return QLatin1String(name) + QString::number(i);
}

// The form in which text fields are stored. TitleExists compares titles in this same form, so
// blanks around a title don't make it a different one.
AnsiString SenderTrimmed(const QString& text)
{
    return ToAnsi(TrimBlanks(text));
}

// With the default flags this is the stored form of telephone, fax and postal numbers;
// cbxHeadClick adds KeepHyphens to get a form fit for showing.
AnsiString SenderDigits(const QString& text, int flags = KeepDigits)
{
    return KeepNumberChars(ToAnsi(text), flags);
}

// A postal code shows a hyphen after its third digit when it has 5 or 7.
QString ShowPos(const AnsiString& digits)
{
    // "1234567" becomes "123-4567" and "12345" becomes "123-45"; any other length is shown as it
    // is. WriteControls reduces the text to digits again, so the hyphen isn't stored.
    QString text = ToWide(digits);
    if (text.size() == 5 || text.size() == 7)
        text.insert(3, QLatin1Char('-'));
    return text;
}

// Keeps the digits of a number edit within the bytes of its field, so that no save fails for length.
class TDigitLimit : public QValidator
{
public:
    TDigitLimit(int maxDigits, QObject* parent) : QValidator(parent), m_maxDigits(maxDigits) {}
    State validate(QString& input, int&) const override
    {
        // Answers Invalid rather than Intermediate, so the edit refuses the keystroke that would
        // bring in one digit too many. The count is taken after SenderDigits, so hyphens don't use
        // up the limit.
        return SenderDigits(input).size() <= m_maxDigits ? Acceptable : Invalid;
    }

private:
    int m_maxDigits;
};

// The dictionary lookup dialog of the directory search.
class TDicSearchLookup : public TSenderLookup
{
public:
    // The lookup bbtnSearchClick uses when no factory has been set. It is set up for all three
    // kinds of search the form starts: telephone, postal code and address.
    explicit TDicSearchLookup(QWidget* owner) : m_dialog(owner)
    {
        CenterForm(&m_dialog, owner);
        m_dialog.Configure(TDicSearch::dsTelWithDirectory | TDicSearch::dsPostal | TDicSearch::dsAddress,
                           false, false);
        m_dialog.SetListHelpContext(35);
    }
    int StartSearch(int kind, const QString& text) override { return m_dialog.StartSearch(kind, text); }
    bool Exec() override { return ExecModal(m_dialog) == QDialog::Accepted; }
    TDicResultRec GetResult() const override { return m_dialog.GetResult(); }
    bool RowChosen() const override { return m_dialog.RowChosen(); }

private:
    TDicSearch m_dialog;
};

// A static inside the function, so it exists from the first call on, whichever code asks first. It
// starts empty, and an empty factory makes bbtnSearchClick build a TDicSearchLookup.
TSenderLookupFactory& LookupFactory()
{
    static TSenderLookupFactory factory;
    return factory;
}

// Enter moves on to the next control of the tab order that is not a bitmap button.
QWidget* NextDataControl(QWidget* from)
{
    // Controls are told apart by object name: a name beginning with "bbtn" is passed over, so
    // renaming a control can change where Enter goes. The guard of 200 steps ends the walk even if
    // the tab order never comes back to the starting control.
    QWidget* next = TEnterMovesFocus::nextInTabOrder(from);
    for (int guard = 0; next && next != from && guard < 200; ++guard) {
        if (!next->objectName().startsWith(QLatin1String("bbtn")))
            return next;
        next = TEnterMovesFocus::nextInTabOrder(next);
    }
    // Reached when no fitting control was found; the result may then be the starting control
    // itself or null.
    return next;
}

} // namespace

// Replaces the lookup for all sender forms from the next search on; an empty factory brings back
// the dictionary dialog.
void SetSenderLookupFactory(TSenderLookupFactory factory)
{
    LookupFactory() = std::move(factory);
}

// Item 0 is the empty heading, and the three after it must stay at the positions named by HeadTel,
// HeadFax and HeadTelFax. A heading is stored as its text, so rewording an item would make
// existing records show it as a text of the user's own.
const QStringList TSenderForm::HeadItems = {QString(),
                                            QStringLiteral("TEL"),
                                            QStringLiteral("FAX"),
                                            QStringLiteral("TEL/FAX"),
                                            QStringLiteral("携帯"),
                                            QStringLiteral("URL"),
                                            QStringLiteral("E-Mail")};

// Opens the sender table, runs the editor and closes the table again. senderNo gives the record to
// show first and is changed only when a sender was chosen. A false result covers a table that
// wouldn't open as well as a closed dialog, and edits saved meanwhile stay saved in either case.
bool ExecuteSenderForm(QWidget* owner, qint32& senderNo)
{
    if (!DMQuenrid215 || !DMQuenrid215->OpenSender())
        return false;
    bool chosen = false;
    {
        // The inner block destroys the form before CloseSender(), because the form works on the
        // table until its end.
        TSenderForm form(owner);
        form.SenderNo = senderNo;
        chosen = ExecModal(form) == QDialog::Accepted;
        if (chosen)
            senderNo = form.SenderNo;
    }
    DMQuenrid215->CloseSender();
    return chosen;
}

// ---------------------------------------------------------------------------------------------------------
// Building

TSenderForm::TSenderForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SenderForm"));
    setWindowTitle(QStringLiteral("差出人の編集"));
    // Without the data module the pointer is null; FormCreate then leaves only the close button
    // enabled.
    m_table = DMQuenrid215 ? DMQuenrid215->SenderTable() : nullptr;
    BuildControls();
    FormCreate();
}

TSenderForm::~TSenderForm()
{
    // Hiding the dialog moves the focus: no handler may run on a half-destroyed form.
    edTitle->removeEventFilter(this);
    for (int tag = 0; tag <= 5; ++tag) {
        TTntNMDEdit* edit = NameEditByTag(tag);
        edit->removeEventFilter(this);
        edit->OnConvertNeed = nullptr;
        edit->OnConvertKeyDown = nullptr;
    }
    // NameDicPopup is shared with other windows, so it is deleted here only when it belongs to
    // this form.
    if (NameDicPopup && NameDicPopup->parentWidget() == this)
        delete NameDicPopup.data();
}

// Creates the controls, lays them out and then connects the handlers. It must run before
// FormCreate, which fills the combos made here. Controls for numbered fields sit in arrays counted
// from 0, while object names and table fields count from 1: edJoint[0] is "edJoint1" and holds
// "Joint1".
void TSenderForm::BuildControls()
{
    auto* enter = new TEnterMovesFocus(this);
    const auto edit = [&](const char* name, int maxLength) {
        auto* e = Named<QLineEdit>(this, name);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        return e;
    };
    // The limit counts bytes of the ANSI text, not characters. A kanji takes two bytes in CP932,
    // so the 30 bytes of edTitle hold 15 of them.
    const auto bytes = [&](const char* name, int maxBytes) {
        QLineEdit* e = edit(name, 0);
        LimitAnsiBytes(e, maxBytes);
        return e;
    };
    const auto toolButton = [&](const char* name, const QString& text, const char* picture) {
        auto* b = Named<QToolButton>(this, name);
        b->setText(text);
        if (picture)
            SetButtonPicture(b, QLatin1String(picture));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        // The name's prefix also decides the look: "sbtn" buttons are flat until the mouse is over
        // them, while "bbtn" buttons keep their frame.
        b->setAutoRaise(QByteArray(name).startsWith("sbtn"));
        return b;
    };
    const auto printToggle = [&](const QString& name, const QString& text) {
        auto* b = toolButton(name.toLatin1().constData(), text, "NOPRINT");
        b->setCheckable(true);
        // Without focus, a click on a print toggle leaves the caret in the edit being typed in,
        // and Tab passes the toggle by.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    const auto label = [&](const QString& text) { return new QLabel(text, this); };

    edTitle = bytes("edTitle", 30);
    ckbDefault = Named<QCheckBox>(this, "ckbDefault", QStringLiteral("この差出人を標準にする"));
    edName = new TTntNMDEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    // Names are limited in characters, 15 here and 11 for the joint names, unlike the edits made
    // by bytes(): WriteControls stores them through WideToHexText, not as plain ANSI text.
    edName->setMaxLength(15);
    // Eight characters leave room for the hyphen that ShowPos puts in, while the validator keeps
    // to 7 digits. In the same way the telephone and fax edits take 13 characters for 11 digits
    // and two hyphens.
    edPos = edit("edPos", 8);
    edPos->setValidator(new TDigitLimit(7, edPos));
    edTdfkn = bytes("edTdfkn", 8);
    edAdrs1 = bytes("edAdrs1", 32);
    edAdrs2 = bytes("edAdrs2", 100);
    edAdrs3 = bytes("edAdrs3", 100);
    edTel = edit("edTel", 13);
    edTel->setValidator(new TDigitLimit(11, edTel));
    edFax = edit("edFax", 13);
    edFax->setValidator(new TDigitLimit(11, edFax));
    for (QLineEdit* e : {edPos, edTel, edFax})
        SetImeMode(e, imClose);

    // Index 0 belongs to the main name and 1 to 5 to the joint names, the same numbering as the
    // tags of NameEditByTag.
    sbtnPrint[0] = printToggle(QStringLiteral("sbtnNamePrint"), QStringLiteral("本"));
    // The index is the tag given to bbtnSearchClick and on to StartSearch: 0 telephone, 1 postal
    // code, 2 address.
    bbtnSearch[0] = toolButton("bbtnTelSch", QString(), "TELSCH");
    bbtnSearch[1] = toolButton("bbtnPosSch", QString(), "POSSCH");
    bbtnSearch[2] = toolButton("bbtnAdrsSch", QString(), "ADRSSCH");

    sbtnFirst = toolButton("sbtnFirst", QString(), "LEFTEND");
    sbtnPrior = toolButton("sbtnPrior", QString(), "LEFT");
    sbtnNext = toolButton("sbtnNext", QString(), "RIGHT");
    sbtnLast = toolButton("sbtnLast", QString(), "RIGHTEND");
    sbtnFirst->setToolTip(QStringLiteral("先頭のデータ"));
    sbtnPrior->setToolTip(QStringLiteral("前のデータ"));
    sbtnNext->setToolTip(QStringLiteral("次のデータ"));
    sbtnLast->setToolTip(QStringLiteral("最後のデータ"));
    lblRecord = Named<QLabel>(this, "lblRecord");
    lblCount = Named<QLabel>(this, "lblCount");

    auto* top = new QGridLayout;
    top->addWidget(label(QStringLiteral("登録名")), 0, 0);
    top->addWidget(edTitle, 0, 1, 1, 2);
    top->addWidget(ckbDefault, 0, 3, 1, 2);
    auto* nav = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{sbtnFirst, sbtnPrior, lblRecord, lblCount, sbtnNext, sbtnLast})
        nav->addWidget(w);
    nav->addStretch();
    top->addLayout(nav, 1, 1, 1, 4);
    top->addWidget(label(QStringLiteral("氏名")), 2, 0);
    top->addWidget(edName, 2, 1, 1, 2);
    top->addWidget(sbtnPrint[0], 2, 3);
    top->addWidget(label(QStringLiteral("郵便番号")), 3, 0);
    top->addWidget(edPos, 3, 1);
    top->addWidget(bbtnSearch[1], 3, 2, Qt::AlignLeft);
    top->addWidget(label(QStringLiteral("都道府県")), 4, 0);
    top->addWidget(edTdfkn, 4, 1);
    top->addWidget(label(QStringLiteral("住所１")), 5, 0);
    top->addWidget(edAdrs1, 5, 1, 1, 3);
    top->addWidget(label(QStringLiteral("住所２")), 6, 0);
    top->addWidget(edAdrs2, 6, 1, 1, 3);
    top->addWidget(bbtnSearch[2], 6, 4);
    top->addWidget(label(QStringLiteral("住所３")), 7, 0);
    top->addWidget(edAdrs3, 7, 1, 1, 3);
    top->addWidget(label(QStringLiteral("電話番号")), 8, 0);
    top->addWidget(edTel, 8, 1);
    top->addWidget(bbtnSearch[0], 8, 2, Qt::AlignLeft);
    top->addWidget(label(QStringLiteral("FAX番号")), 9, 0);
    top->addWidget(edFax, 9, 1);
    top->setColumnStretch(3, 1);

    pgctlSender = Named<QTabWidget>(this, "pgctlSender");
    tbsJoint = Named<QWidget>(pgctlSender, "tbsJoint");
    tbsCorp = Named<QWidget>(pgctlSender, "tbsCorp");
    tbsContact = Named<QWidget>(pgctlSender, "tbsContact");
    pgctlSender->addTab(tbsJoint, QStringLiteral("連名"));
    pgctlSender->addTab(tbsCorp, QStringLiteral("会社"));
    pgctlSender->addTab(tbsContact, QStringLiteral("連絡先"));

    ckbHome = Named<QCheckBox>(tbsJoint, "ckbHome", QStringLiteral("連名を印刷する"));
    auto* joint = new QGridLayout(tbsJoint);
    joint->addWidget(ckbHome, 0, 0, 1, 4);
    joint->addWidget(label(QStringLiteral("連名")), 1, 1);
    joint->addWidget(label(QStringLiteral("敬称・肩書")), 1, 2);
    for (int i = 0; i < 5; ++i) {
        edJoint[size_t(i)] = new TTntNMDEdit(tbsJoint);
        edJoint[size_t(i)]->setObjectName(SenderNumbered("edJoint", i + 1));
        edJoint[size_t(i)]->setMaxLength(11);
        edNote[size_t(i)] = bytes(SenderNumbered("edNote", i + 1).toLatin1().constData(), 20);
        sbtnPrint[size_t(i + 1)] =
            printToggle(SenderNumbered("sbtnJointPrint", i + 1), QString::number(i + 1));
        joint->addWidget(label(QString::number(i + 1)), i + 2, 0);
        joint->addWidget(edJoint[size_t(i)], i + 2, 1);
        joint->addWidget(edNote[size_t(i)], i + 2, 2);
        joint->addWidget(sbtnPrint[size_t(i + 1)], i + 2, 3);
    }

    ckbCorp = Named<QCheckBox>(tbsCorp, "ckbCorp", QStringLiteral("会社情報を印刷する"));
    edCorp = bytes("edCorp", 100);
    const auto historyCombo = [&](const char* name, int maxBytes) {
        auto* c = Named<QComboBox>(tbsCorp, name);
        c->setEditable(true);
        // Typed text isn't added to the list by pressing Enter. It enters the history when the
        // record is saved, through UpdateHistory.
        c->setInsertPolicy(QComboBox::NoInsert);
        LimitAnsiBytes(c->lineEdit(), maxBytes);
        return c;
    };
    cbxDptmnt = historyCombo("cbxDptmnt", 100);
    cbxPost = historyCombo("cbxPost", 50);
    // The index, 0 for departments and 1 for posts, is passed to SetListKind of the list editor.
    // These buttons are created on the dialog and become children of the tab page once its layout
    // takes them.
    bbtnEditList[0] = toolButton("bbtnEditDptmnt", QString(), "LISTEDIT");
    bbtnEditList[1] = toolButton("bbtnEditPost", QString(), "LISTEDIT");
    for (QToolButton* b : bbtnEditList)
        b->setToolTip(QStringLiteral("リストの編集"));
    auto* corp = new QGridLayout(tbsCorp);
    corp->addWidget(ckbCorp, 0, 0, 1, 3);
    corp->addWidget(label(QStringLiteral("会社名")), 1, 0);
    corp->addWidget(edCorp, 1, 1);
    corp->addWidget(label(QStringLiteral("部署名")), 2, 0);
    corp->addWidget(cbxDptmnt, 2, 1);
    corp->addWidget(bbtnEditList[0], 2, 2);
    corp->addWidget(label(QStringLiteral("役職名")), 3, 0);
    corp->addWidget(cbxPost, 3, 1);
    corp->addWidget(bbtnEditList[1], 3, 2);
    corp->setColumnStretch(1, 1);
    corp->setRowStretch(4, 1);

    auto* contact = new QGridLayout(tbsContact);
    for (int i = 0; i < 4; ++i) {
        auto* head = Named<QComboBox>(tbsContact, SenderNumbered("cbxHead", i + 1).toLatin1().constData());
        head->setEditable(true);
        head->setInsertPolicy(QComboBox::NoInsert);
        LimitAnsiBytes(head->lineEdit(), 10);
        head->setProperty("tag", i);
        cbxHead[size_t(i)] = head;
        edAddition[size_t(i)] = bytes(SenderNumbered("edAddition", i + 1).toLatin1().constData(), 128);
        sbtnAdditionPrint[size_t(i)] =
            printToggle(SenderNumbered("sbtnAdditionPrint", i + 1), QString::number(i + 1));
        contact->addWidget(head, i, 0);
        contact->addWidget(edAddition[size_t(i)], i, 1);
        contact->addWidget(sbtnAdditionPrint[size_t(i)], i, 2);
    }
    contact->setColumnStretch(1, 1);
    contact->setRowStretch(4, 1);

    bbtnNew = toolButton("bbtnNew", QStringLiteral("新規"), "NEWADD");
    bbtnDelete = toolButton("bbtnDelete", QStringLiteral("削除"), "DELETE");
    btnChoice = MakeButton(this, "btnChoice", QStringLiteral("選択"));
    btnClose = MakeButton(this, "btnClose", QStringLiteral("閉じる"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbtnNew);
    buttons->addWidget(bbtnDelete);
    buttons->addStretch();
    buttons->addWidget(btnChoice);
    buttons->addWidget(btnClose);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(pgctlSender);
    v->addLayout(buttons);

    // Handlers.
    connect(edTitle, &QLineEdit::textChanged, this, [this] {
        // Text put in by ShowRecord is no edit. A change by the user also sets m_titleChanged,
        // which tells StopOnDuplicateTitle that the title needs checking; that is why the title
        // doesn't share DataChange with the other edits.
        if (m_loading)
            return;
        m_modified = true;
        m_titleChanged = true;
    });
    edTitle->installEventFilter(this);
    QList<QLineEdit*> dataEdits = {edName, edPos, edTdfkn, edAdrs1, edAdrs2, edAdrs3, edTel, edFax, edCorp};
    for (int i = 0; i < 5; ++i)
        dataEdits << edJoint[size_t(i)] << edNote[size_t(i)];
    for (QLineEdit* e : edAddition)
        dataEdits << e;
    for (QLineEdit* e : dataEdits)
        connect(e, &QLineEdit::textChanged, this, [this, e] { DataChange(e); });
    for (QComboBox* c : {cbxDptmnt, cbxPost})
        connect(c, &QComboBox::editTextChanged, this, [this, c] { DataChange(c); });
    for (int i = 0; i < 4; ++i) {
        // activated comes only from the user's own pick and runs cbxHeadClick, which may replace
        // the contact text. editTextChanged comes with any change of the text, typed or set by
        // code, and just marks the record as modified.
        connect(cbxHead[size_t(i)], &QComboBox::activated, this, [this, i] { cbxHeadClick(i); });
        connect(cbxHead[size_t(i)], &QComboBox::editTextChanged, this,
                [this, i] { DataChange(cbxHead[size_t(i)]); });
        connect(sbtnAdditionPrint[size_t(i)], &QToolButton::clicked, this,
                [this, i] { sbtnAdditionPrintClick(i); });
    }
    for (QToolButton* b : sbtnPrint)
        connect(b, &QToolButton::clicked, this, [this, b] {
            if (m_loading)
                return;
            // The click has already switched the button when this runs, so only its picture has to
            // follow.
            m_modified = true;
            SetPrintGlyph(b);
        });
    // clicked, not toggled: when ShowRecord sets the box for another record, the default sender
    // must not change with it.
    connect(ckbDefault, &QCheckBox::clicked, this, [this] { ckbDefaultClick(); });
    PaintCheckedBlue(ckbDefault);
    for (QCheckBox* box : {ckbHome, ckbCorp}) {
        PaintCheckedBlue(box);
        // toggled also fires when the code sets a box. ckbSelInfoClick relies on m_loading to tell
        // that from a click, but updates the print toggles in both cases.
        connect(box, &QCheckBox::toggled, this, [this, box] { ckbSelInfoClick(box); });
    }
    for (int tag = 0; tag < 3; ++tag)
        connect(bbtnSearch[size_t(tag)], &QToolButton::clicked, this, [this, tag] { bbtnSearchClick(tag); });
    for (int tag = 0; tag < 2; ++tag)
        connect(bbtnEditList[size_t(tag)], &QToolButton::clicked, this,
                [this, tag] { bbtnEditListClick(tag); });
    connect(sbtnFirst, &QToolButton::clicked, this, [this] { sbtnMoveClick(0); });
    connect(sbtnPrior, &QToolButton::clicked, this, [this] { sbtnMoveClick(1); });
    connect(sbtnNext, &QToolButton::clicked, this, [this] { sbtnMoveClick(2); });
    connect(sbtnLast, &QToolButton::clicked, this, [this] { sbtnMoveClick(3); });
    connect(bbtnNew, &QToolButton::clicked, this, [this] { bbtnNewClick(); });
    connect(bbtnDelete, &QToolButton::clicked, this, [this] { bbtnDeleteClick(); });
    connect(btnChoice, &QPushButton::clicked, this, [this] { btnChoiceClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });

    for (int tag = 0; tag <= 5; ++tag) {
        TTntNMDEdit* e = NameEditByTag(tag);
        // The tag identifies the name edit to the reading popup: the popup carries it along, and
        // event() and moveEvent() use it to find the edit again.
        e->setProperty("tag", tag);
        // These callbacks hold a pointer to the form, so the destructor clears them before the
        // edits go.
        e->OnConvertNeed = [this, tag](QWidget*, TNameDicKind kind, bool show, const QString& value) {
            NameConvertNeed(tag, kind, show, value);
        };
        e->OnConvertKeyDown = [](QWidget*, int& key, bool& result) {
            result = TTntNameDic::ConvertKeyDown(key);
        };
    }

    // The name edits move on from their own filter: during a composition Enter belongs to the input method
    // and the name-reading popup.
    for (int tag = 0; tag <= 5; ++tag)
        NameEditByTag(tag)->installEventFilter(this);
    QList<QWidget*> enterControls = {edTitle, edPos, edTdfkn, edAdrs1,   edAdrs2, edAdrs3,
                                     edTel,   edFax, edCorp,  cbxDptmnt, cbxPost};
    for (int i = 0; i < 5; ++i)
        enterControls << edNote[size_t(i)];
    for (int i = 0; i < 4; ++i)
        enterControls << cbxHead[size_t(i)] << edAddition[size_t(i)];
    for (QWidget* w : enterControls)
        enter->addTarget(w, [w] { return NextDataControl(w); });
}

// Tag 0 is the main name and 1 to 5 are the joint names, so tag 3 gives edJoint[2]. Tags outside
// the range are clamped, below 0 to the main name and above 5 to the last joint name, so the
// result is never outside the array.
TTntNMDEdit* TSenderForm::NameEditByTag(int tag) const
{
    if (tag <= 0)
        return edName;
    return edJoint[size_t(std::min(tag, 5) - 1)];
}

// The picture isn't tied to the button's state: after each setChecked() or click this must be
// called, or the button goes on showing the old state.
void TSenderForm::SetPrintGlyph(QToolButton* button)
{
    SetButtonPicture(button, button->isChecked() ? QStringLiteral("PRINTER") : QStringLiteral("NOPRINT"));
}

// ---------------------------------------------------------------------------------------------------------
// Create, show, close

void TSenderForm::LoadSettings()
{
    PlaceFromSettings(this, TMemIniFile(DataRootFolder + MainSettingsFileName), SenderSection);
    const TMemIniFile ini(SenderIniPath());
    // The highest record number known to have been given out, 0 when the file has none. FormCreate
    // raises it if the table holds a higher one.
    m_lastNo = ini.ReadInteger(SenderSection, QStringLiteral("LastNo"), 0);
    // Nothing else loads the default before the editor: it starts from the file.
    DefaultSenderNo = ini.ReadInteger(SenderSection, QStringLiteral("Default"), DefaultSenderNo);
}

// Runs from done(), once the record has been saved or needed no saving. If Sender.ini can't be
// written, the user is told and the dialog closes all the same.
void TSenderForm::SaveSettings()
{
    SaveWindowPosition(this, SenderSection);
    TMemIniFile ini(SenderIniPath());
    ini.WriteInteger(SenderSection, QStringLiteral("Default"), DefaultSenderNo);
    ini.WriteInteger(SenderSection, QStringLiteral("LastNo"), m_lastNo);
    QString error;
    if (!ini.UpdateFile(&error))
        MessageBoxPos(this, error, ProductTitle, MsgSeam::MbIconStop);
}

// Adds a record with its number, its title and all name print flags on, then leaves the table's
// cursor on it so that ShowRecord can follow. On failure it tells the user and returns false; the
// cursor may then be elsewhere, and the caller has to go back to its own record.
bool TSenderForm::AppendSender(qint32 recNo, const QString& title)
{
    try {
        m_table->append();
        m_table->fieldByName(QStringLiteral("RecNo")).setInteger(recNo);
        m_table->fieldByName(QStringLiteral("Title")).setString(title);
        m_table->fieldByName(QStringLiteral("NamePrint")).setBoolean(true);
        for (int i = 1; i <= 5; ++i)
            m_table->fieldByName(SenderNumbered("JointPrint", i)).setBoolean(true);
        m_table->post();
        m_table->flushBuffers();
        LocateSender(recNo);
        return true;
    } catch (const std::exception&) {
        // A failed post can leave the half-filled record pending. Cancelling returns the table to
        // browsing, so later moves and edits start from a settled state.
        if (m_table->state() != TableState::Browse)
            m_table->cancel();
        MessageBoxPos(this, StopCreateFailed, ProductTitle, MsgSeam::MbIconStop);
        return false;
    }
}

void TSenderForm::FormCreate()
{
    LoadSettings();
    pgctlSender->setCurrentWidget(tbsJoint);
    for (QComboBox* head : cbxHead) {
        head->addItems(HeadItems);
        head->setCurrentIndex(0);
    }
    // The handlers are connected already, so filling the combos may have marked the record as
    // modified; the flags go back to false before a record is shown.
    m_loading = m_modified = m_titleChanged = false;
    for (int i = 0; i < 6; ++i)
        sbtnPrint[size_t(i)]->setEnabled(false);
    // findChildren takes direct children only, which is enough: disabling the tab control disables
    // everything on its pages too.
    if (!m_table || !m_table->active()) {
        // Without the table only closing is left.
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != btnClose)
                w->setEnabled(false);
        return;
    }
    // An empty table gets a first record, so the editor has one to show. If that fails the table
    // stays empty, and FormShow and sbtnMoveClick return early for that case.
    if (m_table->isEmpty()) {
        if (!AppendSender(1, QStringLiteral("差出人1")))
            return;
        m_lastNo = 1;
    } else {
        m_table->last();
        // Taking the larger number keeps a deleted sender's number from being given again: with 7
        // in the file and 5 on the table's last record, the next new record gets 8.
        m_lastNo = std::max(m_lastNo, qint32(m_table->fieldByName(QStringLiteral("RecNo")).asInteger()));
    }
    if (DefaultSenderNo == 0) {
        m_table->first();
        DefaultSenderNo = qint32(m_table->fieldByName(QStringLiteral("RecNo")).asInteger());
    }
    ShowCount();
    FillHistoryCombo(cbxDptmnt, DMQuenrid215->DptmntHistory());
    FillHistoryCombo(cbxPost, DMQuenrid215->PostHistory());
}

void TSenderForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A dialog can get further show events, for example when it is hidden and shown again. Loading
    // the record then would throw away what the user has typed, so it is done just once.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TSenderForm::FormShow()
{
    if (!m_table || !m_table->active() || m_table->isEmpty())
        return;
    // Tries the record the caller asked for, then the default sender, then the first record. If
    // the default sender is gone too, the first record becomes the new default. SenderNo ends up
    // as the number of the record really shown, as TitleExists and ckbDefaultClick need it.
    if (!LocateSender(SenderNo)) {
        if (!LocateSender(DefaultSenderNo)) {
            m_table->first();
            DefaultSenderNo = qint32(m_table->fieldByName(QStringLiteral("RecNo")).asInteger());
        }
        SenderNo = qint32(m_table->fieldByName(QStringLiteral("RecNo")).asInteger());
    }
    ShowRecord();
    // Not a tab reason: the name would come up selected.
    edName->setFocus(Qt::OtherFocusReason);
    const auto caretAtEnd = [this] {
        edName->deselect();
        edName->setCursorPosition(int(edName->text().size()));
    };
    caretAtEnd();
    // A dialog being shown hands its focus widget a tab focus-in after this, which selects the whole name;
    // the caret goes to the end again once showing is over, before any key is read.
    QTimer::singleShot(0, this, caretAtEnd);
}

bool TSenderForm::LocateSender(qint32 recNo)
{
    return m_table->locate({QStringLiteral("RecNo")}, {recNo});
}

void TSenderForm::ShowCount()
{
    lblCount->setText(QStringLiteral("/ %1 件").arg(m_table->recordCount()));
}

// Tells whether the dialog may close. An unmodified record lets it close at once; otherwise the
// title must be unique and the save must succeed. A false result keeps the dialog open with the
// edits still in the controls.
bool TSenderForm::FormCloseQuery()
{
    if (!m_modified || !m_table || !m_table->active())
        return true;
    if (StopOnDuplicateTitle(true))
        return false;
    return SaveRecord();
}

// accept(), reject() and the Escape key all end here, so closing by any of them saves the record;
// leaving the dialog isn't a way to discard changes. Returning before QDialog::done() keeps the
// dialog open.
void TSenderForm::done(int result)
{
    if (!FormCloseQuery())
        return;
    if (NameDicPopup && NameDicPopup->parentWidget() == this)
        NameDicPopup->close();
    SaveSettings();
    QDialog::done(result);
}

void TSenderForm::btnChoiceClick()
{
    if (!m_modified || SaveRecord())
        accept();
}

// ---------------------------------------------------------------------------------------------------------
// Showing and saving the record

void TSenderForm::ShowRecord()
{
    // While m_loading is set the change handlers return early, so filling the controls neither
    // marks the record as modified nor copies numbers between edits.
    m_loading = true;
    Table& t = *m_table;
    const auto text = [&t](const QString& field) { return t.fieldByName(field).asString(); };
    const auto wide = [&t](const QString& field) {
        // HexTextToWide throws on a value that isn't in its form; such a name is shown as the
        // plain text it was stored as.
        try {
            return HexTextToWide(t.fieldByName(field).asAnsi());
        } catch (const std::exception&) {
            return t.fieldByName(field).asString();
        }
    };
    const auto flag = [&t](const QString& field) { return t.fieldByName(field).asBoolean(); };
    const qint32 recNo = qint32(t.fieldByName(QStringLiteral("RecNo")).asInteger());
    ckbDefault->setChecked(recNo == DefaultSenderNo);
    edTitle->setText(text(QStringLiteral("Title")));
    edName->setText(wide(QStringLiteral("Name")));
    edTel->setText(ToWide(HyphenatePhoneText(t.fieldByName(QStringLiteral("Tel")).asAnsi())));
    edFax->setText(ToWide(HyphenatePhoneText(t.fieldByName(QStringLiteral("Fax")).asAnsi())));
    edPos->setText(ShowPos(t.fieldByName(QStringLiteral("Pos")).asAnsi()));
    edTdfkn->setText(text(QStringLiteral("Tdfkn")));
    edAdrs1->setText(text(QStringLiteral("Adrs1")));
    edAdrs2->setText(text(QStringLiteral("Adrs2")));
    edAdrs3->setText(text(QStringLiteral("Adrs3")));
    const qint64 selectInfo = t.fieldByName(QStringLiteral("SelectInfo")).asInteger();
    ckbHome->setChecked(selectInfo == 1);
    ckbCorp->setChecked(selectInfo == 2);
    // The contact page stays in front while the user goes through the records. Otherwise the page
    // follows the information to print: the company page for 2, the joint names for 0 and 1.
    if (pgctlSender->currentWidget() != tbsContact)
        pgctlSender->setCurrentWidget(selectInfo == 2 ? tbsCorp : tbsJoint);
    sbtnPrint[0]->setChecked(flag(QStringLiteral("NamePrint")));
    for (int i = 1; i <= 5; ++i) {
        edJoint[size_t(i - 1)]->setText(wide(SenderNumbered("Joint", i)));
        edNote[size_t(i - 1)]->setText(text(SenderNumbered("Note", i)));
        sbtnPrint[size_t(i)]->setChecked(flag(SenderNumbered("JointPrint", i)));
    }
    for (QToolButton* b : sbtnPrint)
        SetPrintGlyph(b);
    edCorp->setText(text(QStringLiteral("Corp")));
    for (const auto& [combo, field] :
         {std::pair{cbxDptmnt, QStringLiteral("Dptmnt")}, std::pair{cbxPost, QStringLiteral("Post")}}) {
        const QString value = text(field);
        // A value missing from the history gives index -1, which empties the combo, so the text is
        // put in by hand afterwards. Records can thus hold departments and posts that are no
        // longer in the list.
        const int index = combo->findText(value);
        combo->setCurrentIndex(index);
        if (index < 0)
            combo->setEditText(value);
    }
    const QString shownTel = edTel->text(), shownFax = edFax->text();
    const AnsiString telDigits = SenderDigits(shownTel), faxDigits = SenderDigits(shownFax);
    m_additionPressed = 0;
    for (int i = 1; i <= 4; ++i) {
        QComboBox* head = cbxHead[size_t(i - 1)];
        const QString heading = text(SenderNumbered("Head", i));
        const int item = head->findText(heading);
        head->setCurrentIndex(item);
        if (item < 0)
            head->setEditText(heading);
        QString addition = text(SenderNumbered("Addition", i));
        const AnsiString stored = ToAnsi(addition);
        // A contact line that repeats the telephone or fax number is stored as bare digits. It is
        // shown here with exactly the text of that edit, because WriteControls recognises the copy
        // by comparing the two texts.
        if ((item == HeadTel || item == HeadTelFax) && !stored.isEmpty() && stored == telDigits)
            addition = shownTel;
        else if (item == HeadFax && !stored.isEmpty() && stored == faxDigits)
            addition = shownFax;
        edAddition[size_t(i - 1)]->setText(addition);
        bool pressed = flag(SenderNumbered("AdditionPrint", i));
        if (pressed && m_additionPressed >= 2)
            pressed = false;
        if (pressed)
            ++m_additionPressed;
        sbtnAdditionPrint[size_t(i - 1)]->setChecked(pressed);
        SetPrintGlyph(sbtnAdditionPrint[size_t(i - 1)]);
    }
    // The position counts from 1, so with a single record it equals both ends and all four buttons
    // are disabled.
    const int position = t.recNo(), count = t.recordCount();
    lblRecord->setText(QString::number(position));
    sbtnFirst->setEnabled(position != 1);
    sbtnPrior->setEnabled(position != 1);
    sbtnNext->setEnabled(position != count);
    sbtnLast->setEnabled(position != count);
    m_loading = false;
    // With no box given this just sets the print toggles to match ckbHome. That is needed when the
    // new record leaves the box as it was, since toggled doesn't fire then.
    ckbSelInfoClick(nullptr);
    m_modified = false;
    m_titleChanged = false;
    // The record as it was when shown. SaveRecord compares against it to tell what this window
    // changed from what was changed elsewhere, so each path that shows or saves a record has to
    // renew it.
    m_shownRecord = RecordValues(t);
}

void TSenderForm::UpdateHistory(QComboBox* combo, THistoryData* history)
{
    // Puts the combo's text at the front of its history, saves the history and refills the combo.
    // Empty text and a history that isn't loaded are passed over. A failure is reported but
    // doesn't stop the save of the record.
    const AnsiString value = SenderTrimmed(combo->currentText());
    if (value.isEmpty() || !history || !history->IsLoaded())
        return;
    try {
        history->PutFirst(value, std::numeric_limits<int>::max());
        history->Save();
    } catch (const std::exception& e) {
        MessageBoxPos(this, QString::fromUtf8(e.what()), ProductTitle, MsgSeam::MbIconStop);
    }
    // The earlier state of m_loading is put back rather than set to false, so the method can also
    // be called while a record is being loaded. Refilling must not count as an edit of the record.
    const bool loading = m_loading;
    m_loading = true;
    FillHistoryCombo(combo, history);
    const int index = combo->findText(ToWide(value));
    if (index >= 0)
        combo->setCurrentIndex(index);
    m_loading = loading;
}

// Saves the controls to the record under the table's cursor, so the cursor must still be on the
// shown record. Returns false when the title is empty, the user cancels or the table refuses;
// m_modified then stays set and the controls keep their text.
bool TSenderForm::SaveRecord()
{
    if (TrimBlanks(edTitle->text()).isEmpty()) {
        MessageBoxPos(this, InfoTitleEmpty, ProductTitle, MsgSeam::MbIconInformation);
        TEnterMovesFocus::focusWithCaretAtEnd(edTitle);
        return false;
    }
    Table& t = *m_table;
    // Another login may have saved this record since it was shown: what it changed is kept unless the user
    // overwrites it, and what this window changed is kept unless the user takes the other's.
    QList<int> theirs;
    try {
        t.edit();
        // Order matters: read before WriteControls, the list holds the record as it is stored now;
        // read after it, the same fields hold what this window would write.
        QList<QVariant> stored = RecordValues(t);
        WriteControls();
        const QList<QVariant> ours = RecordValues(t);
        const int recNoIndex = t.fieldIndex(QStringLiteral("RecNo"));
        // Collects the fields whose stored value is no longer the one that was shown. RecNo is the
        // record's key and is left out of the merge.
        for (int i = 0; i < stored.size(); ++i)
            if (i != recNoIndex && !m_shownRecord.isEmpty() && !SameValue(t, stored, m_shownRecord, i))
                theirs << i;
        if (!theirs.isEmpty()) {
            // The edit is given up before the question, so the record isn't held in editing while
            // the message box waits for an answer.
            t.cancel();
            const int answer = AskAboutTheirChange(theirs, ours, stored);
            if (answer != MsgSeam::IdYes && answer != MsgSeam::IdNo)
                return false;
            t.edit();
            // Read again, because the record may have been saved elsewhere once more while the
            // question was open.
            stored = RecordValues(t);
            for (int i = 0; i < stored.size(); ++i) {
                if (i == recNoIndex)
                    continue;
                const bool weChanged = !SameValue(t, ours, m_shownRecord, i);
                const bool theyChanged = !SameValue(t, stored, m_shownRecord, i);
                // A field changed only here takes our value and one changed only elsewhere keeps
                // the stored one; where both changed it, Yes takes ours and No the stored one. Say
                // A was shown: ours B and stored A writes B; ours A and stored C keeps C; ours B
                // and stored C writes B on Yes, C on No.
                t.field(i).setValue(weChanged && (!theyChanged || answer == MsgSeam::IdYes) ? ours.at(i)
                                                                                            : stored.at(i));
            }
        }
    } catch (const std::exception&) {
        if (t.state() != TableState::Browse)
            t.cancel();
        MessageBoxPos(this, StopSaveFailed, ProductTitle, MsgSeam::MbIconStop);
        return false;
    }
    UpdateHistory(cbxDptmnt, DMQuenrid215->DptmntHistory());
    UpdateHistory(cbxPost, DMQuenrid215->PostHistory());
    try {
        t.post();
        t.flushBuffers();
    } catch (const std::exception&) {
        if (t.state() != TableState::Browse)
            t.cancel();
        MessageBoxPos(this, StopSaveFailed, ProductTitle, MsgSeam::MbIconStop);
        return false;
    }
    // Without a merge the controls already show what was saved, and a new snapshot is enough.
    // After a merge some fields may hold the other window's values, so the whole record is shown
    // again.
    m_modified = false;
    if (theirs.isEmpty())
        m_shownRecord = RecordValues(t);
    else
        ShowRecord(); // what both windows saved together
    return true;
}

QString TSenderForm::TheirChangeText(const QList<int>& theirs, const QList<QVariant>& ours,
                                     const QList<QVariant>& stored) const
{
    // A field counts as changed on both sides only if our value differs from the shown one and
    // from the stored one. If both windows made the same change there is nothing to decide, and
    // the field is listed with those changed elsewhere.
    QStringList both, only;
    for (int i : theirs) {
        const QString caption = FieldCaption(m_table->field(i).name());
        if (!SameValue(*m_table, ours, m_shownRecord, i) && !SameValue(*m_table, ours, stored, i))
            both << caption;
        else
            only << caption;
    }
    QString text = QStringLiteral("差出人'") + TrimBlanks(edTitle->text()) +
                   QStringLiteral("'は、表示した後にほかで変更され保存されています  \r\n");
    if (!only.isEmpty())
        text += QStringLiteral("\r\nほかで変更された項目（その変更は残します）：\r\n  ") +
                only.join(QStringLiteral("、")) + QStringLiteral("  \r\n");
    if (!both.isEmpty())
        text += QStringLiteral("\r\nこちらでも変更した項目：\r\n  ") + both.join(QStringLiteral("、")) +
                QStringLiteral("  \r\n");
    text += QStringLiteral("\r\nこちらで変更したほかの項目は保存します  \r\n");
    // Yes and No lead to different results only when some field was changed on both sides;
    // otherwise the text says that either one saves both sets of changes.
    if (!both.isEmpty())
        text += QStringLiteral("\r\n「はい」：こちらでも変更した項目を、こちらの内容で上書きします  "
                               "\r\n「いいえ」：こちらでも変更した項目は、ほかで保存された内容を残します  ");
    else
        text += QStringLiteral("\r\n「はい」「いいえ」：両方の変更を合わせて保存します  ");
    text += QStringLiteral("\r\n「キャンセル」：保存しないで編集に戻ります  ");
    return text;
}

int TSenderForm::AskAboutTheirChange(const QList<int>& theirs, const QList<QVariant>& ours,
                                     const QList<QVariant>& stored)
{
    // The third button, Cancel, is the default, so pressing Enter without reading goes back to
    // editing and overwrites nothing.
    return MessageBoxPos(this, TheirChangeText(theirs, ours, stored), ProductTitle,
                         MsgSeam::MbYesNoCancel | MsgSeam::MbIconExclamation | MsgSeam::MbDefButton3);
}

// Copies the controls into the fields of a record already in editing. It neither posts nor catches
// errors; SaveRecord does both, and also reads the fields back to see what this window would
// write.
void TSenderForm::WriteControls()
{
    Table& t = *m_table;
    {
        const auto set = [&t](const QString& field, const AnsiString& value) {
            t.fieldByName(field).setAnsi(value);
        };
        set(QStringLiteral("Title"), SenderTrimmed(edTitle->text()));
        // A name left as it was shown keeps its stored bytes: the row's own where they say the same.
        const auto name = [&](const QString& field, const QString& value) {
            // Leaving the bytes alone keeps an untouched name from counting as changed because of
            // its stored form. If the name was changed elsewhere, the shown bytes are written
            // instead: shown A, stored now B and edit still A gives ours A, so SaveRecord sees no
            // change on our side and keeps B.
            const int i = t.fieldIndex(field);
            const bool wasShown = i >= 0 && i < m_shownRecord.size();
            const AnsiString shown = wasShown ? m_shownRecord.at(i).toByteArray() : AnsiString();
            if (wasShown && value == NameFieldText(shown)) {
                if (NameFieldText(t.fieldByName(field).asAnsi()) != value)
                    set(field, shown);
                return;
            }
            set(field, WideToHexText(TrimBlanks(value)));
        };
        name(QStringLiteral("Name"), edName->text());
        set(QStringLiteral("Tel"), SenderDigits(edTel->text()));
        set(QStringLiteral("Fax"), SenderDigits(edFax->text()));
        set(QStringLiteral("Pos"), SenderDigits(edPos->text()));
        set(QStringLiteral("Tdfkn"), SenderTrimmed(edTdfkn->text()));
        set(QStringLiteral("Adrs1"), SenderTrimmed(edAdrs1->text()));
        set(QStringLiteral("Adrs2"), SenderTrimmed(edAdrs2->text()));
        set(QStringLiteral("Adrs3"), SenderTrimmed(edAdrs3->text()));
        // 1 prints the joint names, 2 the company and 0 neither, matching what ShowRecord reads.
        // ckbSelInfoClick keeps the two boxes from being checked together.
        t.fieldByName(QStringLiteral("SelectInfo"))
            .setInteger(ckbHome->isChecked()   ? 1
                        : ckbCorp->isChecked() ? 2
                                               : 0);
        t.fieldByName(QStringLiteral("NamePrint")).setBoolean(sbtnPrint[0]->isChecked());
        for (int i = 1; i <= 5; ++i) {
            name(SenderNumbered("Joint", i), edJoint[size_t(i - 1)]->text());
            set(SenderNumbered("Note", i), SenderTrimmed(edNote[size_t(i - 1)]->text()));
            t.fieldByName(SenderNumbered("JointPrint", i)).setBoolean(sbtnPrint[size_t(i)]->isChecked());
        }
        set(QStringLiteral("Corp"), SenderTrimmed(edCorp->text()));
        set(QStringLiteral("Dptmnt"), SenderTrimmed(cbxDptmnt->currentText()));
        set(QStringLiteral("Post"), SenderTrimmed(cbxPost->currentText()));
        for (int i = 1; i <= 4; ++i) {
            QComboBox* head = cbxHead[size_t(i - 1)];
            const QString addition = edAddition[size_t(i - 1)]->text();
            const int item = HeadItem(head);
            set(SenderNumbered("Head", i), SenderTrimmed(head->currentText()));
            // Contact text is stored as typed, hyphens included, unless it repeats the telephone
            // or fax number under a matching heading. Such a copy is stored as digits, as the
            // number field itself is, so that ShowRecord can recognise it again.
            AnsiString stored = SenderTrimmed(addition);
            if ((item == HeadTel || item == HeadTelFax) && addition == edTel->text())
                stored = SenderDigits(addition);
            else if (item == HeadFax && addition == edFax->text())
                stored = SenderDigits(addition);
            set(SenderNumbered("Addition", i), stored);
            t.fieldByName(SenderNumbered("AdditionPrint", i))
                .setBoolean(sbtnAdditionPrint[size_t(i - 1)]->isChecked());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Title uniqueness

bool TSenderForm::TitleExists()
{
    // Looks through the whole table for another record with this title and tells the user if there
    // is one. The record being edited is left out by its number, so a title doesn't clash with
    // itself.
    const AnsiString title = SenderTrimmed(edTitle->text());
    bool found = false;
    m_table->first();
    while (!m_table->eof() && !found) {
        found = m_table->fieldByName(QStringLiteral("RecNo")).asInteger() != SenderNo &&
                m_table->fieldByName(QStringLiteral("Title")).asAnsi() == title;
        m_table->next();
    }
    if (found)
        MessageBoxPos(this, InfoTitleTaken, ProductTitle, MsgSeam::MbIconInformation);
    // The search has moved the table's cursor. It must be back on the shown record before
    // SaveRecord edits whatever record the cursor is on.
    LocateSender(SenderNo);
    return found;
}

// The check of a changed title; on a match the title is selected (and focused when asked) and the caller
// stops.
bool TSenderForm::StopOnDuplicateTitle(bool focus)
{
    if (!m_titleChanged || m_checkingTitle)
        return false;
    // The message box in TitleExists takes the focus from the title edit, which calls this method
    // again through eventFilter; the flag ends that inner call.
    m_checkingTitle = true;
    // A title found taken leaves m_titleChanged set, so the next attempt to leave checks it again
    // even if the user hasn't touched it. A unique title clears the flag until the next edit,
    // which saves searching the table each time.
    m_titleChanged = TitleExists();
    m_checkingTitle = false;
    if (!m_titleChanged)
        return false;
    edTitle->selectAll();
    if (focus)
        edTitle->setFocus();
    return true;
}

bool TSenderForm::edTitleExit()
{
    return !StopOnDuplicateTitle(true);
}

bool TSenderForm::eventFilter(QObject* watched, QEvent* e)
{
    // Checks the title on leaving the edit. Focus changes while a record is loading or the dialog
    // isn't visible are not the user leaving it. The event itself still goes on to the edit.
    if (watched == edTitle && e->type() == QEvent::FocusOut && !m_loading && isVisible())
        edTitleExit();
    if (e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        auto* edit = qobject_cast<TTntNMDEdit*>(watched);
        // Enter on the number pad carries KeypadModifier, so that one is masked out and any other
        // modifier leaves the key alone. Returning true uses the key up, so it doesn't also press
        // the dialog's default button.
        if (edit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier) && !edit->Composing()) {
            TEnterMovesFocus::focusWithCaretAtEnd(NextDataControl(edit));
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------------------
// Moving, new, delete

void TSenderForm::sbtnMoveClick(int direction)
{
    if (m_table->isEmpty())
        return;
    // The save must come before the move, because it writes to the record under the cursor. If the
    // title is taken or the save fails, the cursor stays and the edits remain on screen.
    if (m_modified) {
        if (StopOnDuplicateTitle(false) || !SaveRecord())
            return;
    }
    switch (direction) {
    case 0:
        m_table->first();
        break;
    case 1:
        m_table->prior();
        break;
    case 2:
        m_table->next();
        break;
    default:
        m_table->last();
        break;
    }
    ShowRecord();
    // SenderNo follows the cursor; the title check and the default box take it as the number of
    // the shown record.
    SenderNo = qint32(m_table->fieldByName(QStringLiteral("RecNo")).asInteger());
}

void TSenderForm::bbtnNewClick()
{
    if (m_modified && !SaveRecord())
        return;
    QString title = QStringLiteral("差出人1");
    const int count = m_table->recordCount();
    if (count > 0) {
        // Titles are collected as ANSI bytes, the same form in which TitleExists compares them.
        std::set<AnsiString> titles;
        for (m_table->first(); !m_table->eof(); m_table->next())
            titles.insert(m_table->fieldByName(QStringLiteral("Title")).asAnsi());
        // Starts at the present count and goes up to the first free title: with three records it
        // tries 差出人3, then 差出人4 and so on. It ends because the table holds a limited number of
        // titles.
        for (int n = 0;; ++n) {
            title = QStringLiteral("差出人%1").arg(count + n);
            if (!titles.count(ToAnsi(title)))
                break;
        }
    }
    // Taken from m_lastNo, not from the record count, so numbers of deleted senders aren't given
    // again. m_lastNo itself moves on only once the record has been added.
    const qint32 recNo = m_lastNo + 1;
    if (!AppendSender(recNo, title)) {
        // Collecting the titles has left the cursor at the end of the table, so after a failure it
        // has to go back to the record still on screen.
        LocateSender(SenderNo);
        return;
    }
    SenderNo = recNo;
    m_lastNo = recNo;
    ShowCount();
    ShowRecord();
    TEnterMovesFocus::focusWithCaretAtEnd(edName);
}

void TSenderForm::bbtnDeleteClick()
{
    const QString question = QStringLiteral("差出人'") + TrimBlanks(edTitle->text()) +
                             QStringLiteral("'を削除します  \r\nよろしいですか？");
    if (MessageBoxPos(this, question, ProductTitle,
                      MsgSeam::MbYesNo | MsgSeam::MbIconQuestion | MsgSeam::MbDefButton2) != MsgSeam::IdYes)
        return;
    Table& t = *m_table;
    // The last remaining record is emptied and set back to the starting values instead of being
    // deleted, so the table doesn't become empty under the open editor.
    if (t.recordCount() <= 1) {
        try {
            t.edit();
            for (int i = 0; i < t.fieldCount(); ++i) {
                TableField f = t.field(i);
                // Clears text and memo fields only; the number, choice and print fields get their
                // starting values one by one below.
                if (f.type() == FieldType::Alpha || f.type() == FieldType::Memo)
                    f.clear();
            }
            t.fieldByName(QStringLiteral("RecNo")).setInteger(1);
            t.fieldByName(QStringLiteral("Title")).setString(QStringLiteral("差出人1"));
            t.fieldByName(QStringLiteral("SelectInfo")).setInteger(0);
            t.fieldByName(QStringLiteral("NamePrint")).setBoolean(true);
            for (int i = 1; i <= 5; ++i)
                t.fieldByName(SenderNumbered("JointPrint", i)).setBoolean(true);
            for (int i = 1; i <= 4; ++i)
                t.fieldByName(SenderNumbered("AdditionPrint", i)).setBoolean(false);
            t.post();
            t.flushBuffers();
        } catch (const std::exception&) {
            if (t.state() != TableState::Browse)
                t.cancel();
            MessageBoxPos(this, StopClearFailed, ProductTitle, MsgSeam::MbIconStop);
            return;
        }
        // The emptied record has number 1 now, so both numbers are set before ShowRecord, which
        // checks the default box by comparing against DefaultSenderNo.
        SenderNo = 1;
        DefaultSenderNo = 1;
        m_additionPressed = 0;
        t.first();
        ShowRecord();
        return;
    }
    // Read before the deletion, since afterwards the cursor is on another record.
    const qint32 deleted = qint32(t.fieldByName(QStringLiteral("RecNo")).asInteger());
    try {
        t.deleteRecord();
        t.flushBuffers();
    } catch (const std::exception&) {
        if (t.state() != TableState::Browse)
            t.cancel();
        MessageBoxPos(this, StopDeleteFailed, ProductTitle, MsgSeam::MbIconStop);
        return;
    }
    // Deleting the record at the end leaves nothing under the cursor, so the one before it is
    // shown: of 1, 2 and 3, deleting 3 shows 2.
    if (t.eof())
        t.last();
    const qint32 current = qint32(t.fieldByName(QStringLiteral("RecNo")).asInteger());
    // The default must name an existing record, so it passes to the one now shown. This comes
    // before ShowRecord, which sets the default box from it.
    if (deleted == DefaultSenderNo)
        DefaultSenderNo = current;
    SenderNo = current;
    ShowCount();
    ShowRecord();
}

// ---------------------------------------------------------------------------------------------------------
// Change handlers

void TSenderForm::DataChange(QObject* sender)
{
    // Common handler for all edits but the title. Beyond marking the record as modified, it acts
    // only on the telephone and fax edits, whose text is copied to the contact lines.
    if (m_loading)
        return;
    m_modified = true;
    if (sender != edTel && sender != edFax)
        return;
    const bool tel = sender == edTel;
    const QString text = tel ? edTel->text() : edFax->text();
    for (int i = 0; i < 4; ++i) {
        const int item = HeadItem(cbxHead[size_t(i)]);
        // Lines headed TEL or TEL/FAX follow the telephone and lines headed FAX follow the fax,
        // replacing what they held. The setText() calls this handler again with the contact edit
        // as sender, which ends at the check above, so the copying doesn't go round in circles.
        if (tel ? (item == HeadTel || item == HeadTelFax) : item == HeadFax)
            edAddition[size_t(i)]->setText(text);
    }
}

void TSenderForm::cbxHeadClick(int index)
{
    const QString t = ToWide(SenderDigits(edTel->text(), KeepDigits | KeepHyphens));
    const QString f = ToWide(SenderDigits(edFax->text(), KeepDigits | KeepHyphens));
    QLineEdit* addition = edAddition[size_t(index)];
    // With both numbers empty the contact text is left as it is. Otherwise a TEL or FAX heading
    // fills in its number, and another heading clears the text only if it is a copy of one of the
    // numbers; anything else the user typed stays.
    if (!t.isEmpty() || !f.isEmpty()) {
        const int item = HeadItem(cbxHead[size_t(index)]);
        if (item == HeadTel || item == HeadTelFax)
            addition->setText(t);
        else if (item == HeadFax)
            addition->setText(f);
        else if (addition->text() == t || addition->text() == f)
            addition->clear();
    }
    m_modified = true;
}

void TSenderForm::sbtnAdditionPrintClick(int index)
{
    if (m_loading)
        return;
    m_modified = true;
    QToolButton* button = sbtnAdditionPrint[size_t(index)];
    if (button->isChecked()) {
        // At most two lines print. When a third is switched on, the highest-numbered other one is
        // switched off: with 1 and 3 on, pressing 2 releases 3. One goes on and one off, so the
        // count stays at 2.
        if (m_additionPressed >= 2) {
            for (int i = 3; i >= 0; --i)
                if (i != index && sbtnAdditionPrint[size_t(i)]->isChecked()) {
                    sbtnAdditionPrint[size_t(i)]->setChecked(false);
                    SetPrintGlyph(sbtnAdditionPrint[size_t(i)]);
                    break;
                }
        } else {
            ++m_additionPressed;
        }
    } else {
        m_additionPressed = std::max(0, m_additionPressed - 1);
    }
    SetPrintGlyph(button);
}

void TSenderForm::ckbSelInfoClick(QCheckBox* box)
{
    // Done before the early return, so the toggles are right while a record is loading too. They
    // can be used only while the joint names are set to print.
    for (QToolButton* b : sbtnPrint)
        b->setEnabled(ckbHome->isChecked());
    if (m_loading || !box)
        return;
    if (box->isChecked()) {
        QCheckBox* other = box == ckbHome ? ckbCorp : ckbHome;
        // The two boxes exclude each other, though both may be off. Unchecking the other one fires
        // its own toggled signal, and m_loading makes that nested call stop after updating the
        // toggles.
        m_loading = true;
        other->setChecked(false);
        m_loading = false;
        for (QToolButton* b : sbtnPrint)
            b->setEnabled(ckbHome->isChecked());
    }
    m_modified = true;
}

void TSenderForm::ckbDefaultClick()
{
    // Only checking the box has an effect: unchecking leaves DefaultSenderNo as it is, so there is
    // always a default, and the box is checked again when the record is next shown. The number
    // isn't part of the record, so m_modified isn't set.
    if (!m_loading && ckbDefault->isChecked())
        DefaultSenderNo = SenderNo;
}

// ---------------------------------------------------------------------------------------------------------
// Lookups, readings and lists

void TSenderForm::bbtnSearchClick(int tag)
{
    QString text;
    if (tag == 0)
        text = edTel->text();
    else if (tag == 1)
        text = edPos->text();
    else
        text = edTdfkn->text() + edAdrs1->text() + edAdrs2->text() + edAdrs3->text();
    try {
        std::unique_ptr<TSenderLookup> lookup =
            LookupFactory() ? LookupFactory()(this) : std::make_unique<TDicSearchLookup>(this);
        const int start = lookup->StartSearch(tag, text);
        // 0 means the user has to look at the dialog, and closing it without a choice changes
        // nothing. 1 means the answer is ready without showing it. Any other value ends the search
        // with the form unchanged.
        if (start == 0) {
            if (!lookup->Exec())
                return;
        } else if (start != 1) {
            return;
        }
        // The answer is copied out and the lookup destroyed before the form is filled, so its
        // dialog is gone when ApplyLookup sets the focus.
        const TDicResultRec result = lookup->GetResult();
        const bool rowChosen = lookup->RowChosen();
        lookup.reset();
        ApplyLookup(tag, result, rowChosen);
    } catch (const EDictionaryError& e) {
        MessageBoxPos(this, e.Message(), ProductTitle, MsgSeam::MbIconStop);
    } catch (const std::exception& e) {
        MessageBoxPos(this, QString::fromUtf8(e.what()), ProductTitle, MsgSeam::MbIconStop);
    }
}

void TSenderForm::ApplyLookup(int tag, const TDicResultRec& r, bool rowChosen)
{
    // The texts are set with the handlers active, so the record counts as modified and contact
    // lines headed TEL or FAX take over the new numbers. An empty field in the answer leaves the
    // name and number edits as they were.
    if (!r.Name.isEmpty()) {
        if (r.IsPerson) {
            edName->setText(ToWide(r.Name));
        } else {
            edCorp->setText(ToWide(r.Name));
            pgctlSender->setCurrentWidget(tbsCorp);
        }
    }
    if (!r.Tel.isEmpty()) {
        const QString tel = ToWide(r.Tel);
        // Kind 1 is a fax number, 2 serves both and anything else is a telephone number. The edit
        // the number doesn't belong to is emptied, so no number of an earlier sender is left
        // beside it. This happens whether or not a row was chosen.
        switch (r.PhoneKind) {
        case 1:
            edTel->clear();
            edFax->setText(tel);
            break;
        case 2:
            edTel->setText(tel);
            edFax->setText(tel);
            break;
        default:
            edTel->setText(tel);
            edFax->clear();
            break;
        }
    }
    // With no row chosen the answer fills only what the form lacks.
    if (rowChosen || edPos->text().trimmed().isEmpty())
        edPos->setText(ShowPos(KeepNumberChars(r.PostalCode, KeepDigits)));
    // The four address edits count as one block: without a chosen row the address is filled in
    // only if all of them are blank, so parts of two addresses aren't mixed.
    const QString held = edTdfkn->text() + edAdrs1->text() + edAdrs2->text() + edAdrs3->text();
    if (!(r.Prefecture + r.Address1 + r.Address2 + r.Address3).isEmpty() &&
        (rowChosen || held.trimmed().isEmpty())) {
        edTdfkn->setText(ToWide(r.Prefecture));
        edAdrs1->setText(ToWide(r.Address1));
        // If the second address line already begins with the answer's text, it is kept along with
        // what the user added: "1-2-3" stays when the answer has "1-2". An empty Address2 counts
        // as such a beginning too. The third line is then replaced only when the answer has one.
        if (!edAdrs2->text().startsWith(ToWide(r.Address2))) {
            edAdrs2->setText(ToWide(r.Address2));
            edAdrs3->setText(ToWide(r.Address3));
        } else if (!r.Address3.isEmpty()) {
            edAdrs3->setText(ToWide(r.Address3));
        }
    }
    // Returns the caret to the edit the search button belongs to, ready for completing the entry.
    TEnterMovesFocus::focusWithCaretAtEnd(tag == 0 ? edTel : tag == 1 ? edPos : edAdrs2);
}

void TSenderForm::NameConvertNeed(int tag, int kind, bool show, const QString& value)
{
    // The busy cursor lasts until this method returns. For joint names the kind is fixed to
    // nkFirst; for the main name it is the one the edit passed in.
    TBusyCursor busy;
    TTntNameDic::ConvertNeed(this, NameEditByTag(tag), tag, tag > 0 ? nkFirst : TNameDicKind(kind), show,
                             value, Qt::blue, ProgramFolder);
}

bool TSenderForm::event(QEvent* e)
{
    if (e->type() == MsgNameChosen) {
        // The popup may be closed or belong to another window by the time the message arrives, so
        // both are checked; the message counts as handled either way. The QPointer turns null if
        // the popup is destroyed during the insertion, which is why it is tested again before
        // close().
        const QPointer<TTntNameDic> popup = NameDicPopup;
        if (popup && popup->parentWidget() == this) {
            // Read the pick first: ending the composition may close the popup.
            const QString word = popup->ChosenWord();
            const QString reading = popup->Reading();
            const TNameDicKind kind = popup->NameKind();
            TTntNMDEdit* edit = NameEditByTag(popup->Tag());
            edit->InsertWordAndReading(word, reading, kind);
            if (popup)
                popup->close();
            edit->setFocus();
        }
        return true;
    }
    return QDialog::event(e);
}

void TSenderForm::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Keeps the reading popup under its edit while the dialog is dragged.
    if (NameDicPopup && NameDicPopup->parentWidget() == this)
        NameDicPopup->PlaceUnder(NameEditByTag(NameDicPopup->Tag()));
}

void TSenderForm::bbtnEditListClick(int tag)
{
    TInputList dialog(ModuleCardData(), KeywordNames, this);
    CenterForm(&dialog, this);
    dialog.SetListKind(tag);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // One bit per list, at the position of its il constant, so only the combos whose history was
    // edited are filled again.
    const unsigned changed = dialog.GetChangedLists();
    const bool loading = m_loading;
    // Filling a combo again can change its text, which must not mark the record as modified.
    m_loading = true;
    if (changed & (1u << ilDptmnt))
        FillHistoryCombo(cbxDptmnt, DMQuenrid215->DptmntHistory());
    if (changed & (1u << ilPost))
        FillHistoryCombo(cbxPost, DMQuenrid215->PostHistory());
    m_loading = loading;
}
