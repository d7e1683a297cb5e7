// The password of the enciphered export and its dialog.
#include "dataexchange/FExportPwd.h"

#include "core/DialogSub.h"
#include "core/MainSettings.h"
#include "core/MsgBoxPos.h"
#include "platform/FileSync.h"
#include "platform/IniFile.h"
#include "platform/RegularFile.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Asks for the password of the enciphered export, checks it and, on request, keeps it in a small
// file. The dialog's constructor builds the fields and then fills them from the settings and the
// password file. btnSetClick checks both fields, puts the accepted text into m_password, saves and
// closes with accept. That order is needed, because SavePasswordSettings writes m_password and not
// the fields. ParsePasswordFile and PasswordFileBytes are each other's inverse and must be changed
// together.
bool IsAlnum(QChar c)
{
    // The ranges are spelled out because QChar::isLetterOrNumber would also let kana and
    // full-width digits pass.
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool AllAlnum(const QString& text)
{
    // An empty text passes, since all_of over nothing is true. Whoever needs content has to test
    // the length as well.
    return std::all_of(text.begin(), text.end(), IsAlnum);
}

// Moves the focus on Enter. It swallows the key, as QDialog would otherwise answer Enter by
// pressing its default button.
class TPasswordKeys : public QObject
{
public:
    using QObject::QObject;
    // Returns true when it has dealt with the key; false lets the key go on to the control.
    std::function<bool(QObject*)> onEnter;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && onEnter && onEnter(watched))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void FocusSelected(QWidget* control)
{
    // A line edit also gets its whole text selected, so that the next typing replaces it.
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

} // namespace

bool IsPasswordChars(const QString& text)
{
    // btnSetClick tests the same bounds separately, to give each failure its own message; a change
    // here belongs there too.
    return text.size() >= 8 && text.size() <= 16 && AllAlnum(text);
}

std::optional<QByteArray> ParsePasswordFile(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    quint32 n = 0;
    // Runs from the highest byte down to the lowest: 0C 00 00 00 gives 12.
    for (int i = 3; i >= 0; --i)
        n = (n << 8) | quint8(bytes[i]);
    // The size is at least 4 here, so the subtraction cannot go below zero. Bytes beyond the
    // stated length are ignored.
    if (n > quint32(bytes.size() - 4))
        return std::nullopt;
    QByteArray password = bytes.mid(4, qsizetype(n));
    // The complement undoes itself: "A" (0x41) stands in the file as 0xBE and comes back as 0x41.
    for (char& c : password)
        c = char(~quint8(c));
    return password;
}

QByteArray PasswordFileBytes(const QByteArray& password)
{
    QByteArray bytes(4, '\0');
    const quint32 n = quint32(password.size());
    // Shifting by 0, 8, 16 and 24 bits puts the lowest byte first, whatever the machine's own byte
    // order.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((n >> (8 * i)) & 0xFF);
    for (char c : password)
        bytes.append(char(~quint8(c)));
    return bytes;
}

bool WritePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return FileSync::SaveWhole(path, bytes, error, 0600);
}

TFileExportPassword::TFileExportPassword(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FileExportPassword"));
    setWindowTitle(QStringLiteral("自己復元パスワードの入力"));
    setProperty("helpTopic", HelpTopic);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* root = new QVBoxLayout(this);
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->addWidget(Named<QLabel>(
        this, "lblMsg1",
        QStringLiteral("暗号化出力したファイルを復元する際に必要となるパスワードを設定します")));
    for (const auto& [name, text] : {std::pair{"lblMsg2", "※８文字～１６文字の半角英数字で入力してください"},
                                     std::pair{"lblMsg3", "英字は大文字と小文字を区別します"}}) {
        auto* label = Named<QLabel>(this, name, QString::fromUtf8(text));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
        label->setContentsMargins(16, 0, 0, 0);
        root->addWidget(label);
    }
    auto* grid = new QGridLayout;
    grid->setContentsMargins(40, 8, 40, 8);
    const auto edit = [this](const char* name) {
        auto* e = Named<QLineEdit>(this, name);
        // Typed, pasted and loaded text is cut at 16 characters by the field itself.
        e->setMaxLength(16);
        e->setEchoMode(QLineEdit::Password);
        e->setFixedWidth(180);
        SetImeMode(e, imClose);
        return e;
    };
    m_edtPassword1 = edit("edtPassword1");
    m_edtPassword2 = edit("edtPassword2");
    grid->addWidget(Named<QLabel>(this, "lblPassword1", QStringLiteral("パスワード：")), 0, 0,
                    Qt::AlignRight);
    grid->addWidget(m_edtPassword1, 0, 1);
    grid->addWidget(Named<QLabel>(this, "lblPassword2", QStringLiteral("確認用：")), 1, 0, Qt::AlignRight);
    grid->addWidget(m_edtPassword2, 1, 1);
    m_chkSavePassword =
        Named<QCheckBox>(this, "chkSavePassword", QStringLiteral("パスワードを保存する （推奨しません）"));
    PaintCheckedBlue(m_chkSavePassword);
    grid->addWidget(m_chkSavePassword, 2, 1);
    root->addLayout(grid);

    m_btnSet = MakeButton(this, "btnSet", QStringLiteral("設定"), true);
    m_btnCancel = MakeButton(this, "btnCancel", QStringLiteral("キャンセル"));
    root->addLayout(ButtonRow({m_btnSet, m_btnCancel}));
    connect(m_btnSet, &QPushButton::clicked, this, &TFileExportPassword::btnSetClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* keys = new TPasswordKeys(this);
    // Enter walks from the first field to the second, then to the check box and the button 設定. An
    // empty field sends it elsewhere: to キャンセル from the first, back to the first from the second.
    keys->onEnter = [this](QObject* watched) {
        const bool has1 = !m_edtPassword1->text().isEmpty();
        if (watched == m_edtPassword1)
            has1 ? FocusSelected(m_edtPassword2) : m_btnCancel->setFocus();
        else if (watched == m_edtPassword2)
            m_edtPassword2->text().isEmpty() ? FocusSelected(m_edtPassword1) : m_chkSavePassword->setFocus();
        else if (watched == m_chkSavePassword)
            has1 ? m_btnSet->setFocus() : m_btnCancel->setFocus();
        else
            return false;
        return true;
    };
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_edtPassword1), static_cast<QWidget*>(m_edtPassword2),
                       static_cast<QWidget*>(m_chkSavePassword)})
        w->installEventFilter(keys);

    // Comes last, because it sets the check box and both fields.
    LoadPasswordSettings();
}

TFileExportPassword::~TFileExportPassword()
{
    // Overwrites the characters before the string's memory is given back.
    m_password.fill(QLatin1Char('\0'));
}

void TFileExportPassword::LoadPasswordSettings()
{
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    m_chkSavePassword->setChecked(ini.ReadBool(PasswordSection, QStringLiteral("SavePassword"), false));
    if (!m_chkSavePassword->isChecked())
        return;
    QFile file;
    // Without a file to read, the box is unticked again, so that it matches the empty fields.
    if (!RegularFile::OpenWhole(DataRootFolder + PasswordFileName, file)) {
        m_chkSavePassword->setChecked(false);
        return;
    }
    // At most 1028 bytes are read. A stated length above 1024 then exceeds what was read, and the
    // parser returns nullopt.
    const std::optional<QByteArray> saved = ParsePasswordFile(file.read(4 + 1024));
    const QString text = saved ? QString::fromLatin1(*saved) : QString();
    if (!saved || !AllAlnum(text)) {
        m_chkSavePassword->setChecked(false);
        m_password.clear();
        return;
    }
    m_edtPassword1->setText(text);
    m_edtPassword2->setText(text);
}

void TFileExportPassword::SavePasswordSettings()
{
    TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    ini.WriteBool(PasswordSection, QStringLiteral("SavePassword"), m_chkSavePassword->isChecked());
    ini.UpdateFile();
    const QString path = DataRootFolder + PasswordFileName;
    if (m_chkSavePassword->isChecked()) {
        // Latin-1 loses nothing here: btnSetClick has let only ASCII letters and digits through.
        QByteArray bytes = PasswordFileBytes(m_password.toLatin1());
        WritePrivateFile(path, bytes);
        bytes.fill('\0');
    } else if (QFile::exists(path)) {
        // Unticking the box also removes a password saved earlier.
        QFile::remove(path);
    }
}

void TFileExportPassword::btnSetClick()
{
    // The checks below run from missing to malformed to unequal text, and each failure leaves the
    // focus on the field to correct.
    const auto tell = [this](const QString& text) {
        MessageBoxPos(this, text, ProductTitle, MsgSeam::MbIconInformation);
    };
    const QString p1 = m_edtPassword1->text();
    const QString p2 = m_edtPassword2->text();
    if (p1.isEmpty()) {
        tell(QStringLiteral("パスワードを入力してください  "));
        m_edtPassword1->setFocus();
        return;
    }
    if (p2.isEmpty()) {
        tell(QStringLiteral("確認用のパスワードも入力してください  "));
        m_edtPassword2->setFocus();
        return;
    }
    if (p1.size() < 8 || p1.size() > 16) {
        tell(QStringLiteral("パスワードは8文字～16文字で入力してください  "));
        FocusSelected(m_edtPassword1);
        return;
    }
    if (!AllAlnum(p1)) {
        tell(QStringLiteral(
            "パスワードに使用できる文字は  \r\n　半角数字  \r\n　半角英大文字  \r\n　半角英小文字  "
            "\r\nのいずれかになります  "));
        FocusSelected(m_edtPassword1);
        return;
    }
    // The comparison respects case, as the dialog's own notice says. Only the repeated entry is
    // cleared, the first one having passed its checks.
    if (p1 != p2) {
        tell(QStringLiteral("確認用パスワードが一致しません  \r\n再度入力してください  "));
        m_edtPassword2->clear();
        m_edtPassword2->setFocus();
        return;
    }
    m_password = p1;
    SavePasswordSettings();
    accept();
}
