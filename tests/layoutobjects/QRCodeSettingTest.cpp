// QR code settings dialog: kinds and carriers shown from the copy, the size edit, the header buttons, filling
// from a sender, applying the edits (emptied ones too), the colour button's custom colours, and the stored
// form size.
#include "layoutobjects/QRCodeSetting.h"

#include "core/AppSub.h"
#include "core/CstmClr.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "platform/IniFile.h"
#include "support/AdrsTableFixture.h"
#include "support/DrawingFixture.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own data folder with an empty sender table. The dialog finds both through
// globals, the folder names and DMQuenrid215, so they must be in place before a dialog is
// constructed.
class QRCodeSetting : public DrawingTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folder names come first: the sender file created below and the settings file of the
        // form size test belong in the temporary folder.
        DataRootFolder = m_dir.path() + QStringLiteral("/root/");
        DataFolder = DataRootFolder + QStringLiteral("Data/");
        CategoryFolder = DataRootFolder + QStringLiteral("Category/");
        SetDataSubFolders();
        m_dm = std::make_unique<TDMQuenrid215>();
        DMQuenrid215 = m_dm.get();
        m_dm->CreateSenderTable();
        ASSERT_TRUE(m_dm->CreateSenderFile());
    }
    void TearDown() override
    {
        // The global is cleared before the module is destroyed, so it does not point to a dead
        // object.
        DMQuenrid215 = nullptr;
        m_dm.reset();
    }

    // The table is opened only for adding and closed again. The dialog fills its list on
    // construction, so senders must be added before it is created.
    void addSender(AdrsTableFixture::Fields fields)
    {
        ASSERT_TRUE(m_dm->OpenSender());
        AdrsTableFixture::add(*m_dm->SenderTable(), fields);
        m_dm->CloseSender();
    }

    // Widgets are found by object name, so renaming one in the dialog breaks these tests. A wrong
    // name is reported with its text, but the null pointer is still returned.
    template <class W> static W* child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static QString text(QWidget& dialog, const char* name) { return child<QLineEdit>(dialog, name)->text(); }
    static void setText(QWidget& dialog, const char* name, const QString& value)
    {
        child<QLineEdit>(dialog, name)->setText(value);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TDMQuenrid215> m_dm;
};

TEST_F(QRCodeSetting, KindsAndCarriersFollowTheCopy)
{
    // The dialog splits a kind into two choices, content and carrier: contact card and phone book
    // are both "address" and differ in the carrier, as do the two mail kinds. Free text has no
    // such pair, so it shows the first carrier and the other is disabled.
    const struct
    {
        quint8 kind;
        const char* radio;
        const char* carrier;
        const char* page;
        int help;
    } cases[] = {{QRFreeText, "rbText", "rbDocomo", "tbsText", 130},
                 {QRContactCard, "rbAddress", "rbDocomo", "tbsAddress", 130},
                 {QRPhoneBook, "rbAddress", "rbSoftBank", "tbsAddress", 130},
                 {QRMailMessage, "rbMail", "rbDocomo", "tbsMail", 131},
                 {QRMailLink, "rbMail", "rbSoftBank", "tbsMail", 131}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TQRCodeRect frame;
        frame.SetContentKind(c.kind);
        TQRCodeSettingDialog dialog;
        dialog.SetQRCode(frame);
        dialog.show();
        EXPECT_TRUE(child<QRadioButton>(dialog, c.radio)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dialog, c.carrier)->isChecked());
        EXPECT_EQ(child<QRadioButton>(dialog, "rbSoftBank")->isEnabled(), c.kind != QRFreeText);
        EXPECT_EQ(child<QStackedWidget>(dialog, "pgcContents")->currentWidget()->objectName(),
                  QLatin1String(c.page));
        // The chosen content is also marked by blue text.
        EXPECT_EQ(child<QRadioButton>(dialog, c.radio)->palette().color(QPalette::WindowText),
                  QColor(Qt::blue));
        // OK keeps the kind.
        child<QPushButton>(dialog, "btnOK")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.QRCodeRect().ContentKind(), c.kind);
    }
}

TEST_F(QRCodeSetting, SizeEditKeepsOneToFive)
{
    TQRCodeRect frame;
    frame.SetModuleSize(2);
    TQRCodeSettingDialog dialog;
    dialog.SetQRCode(frame);
    dialog.show();
    auto* edSize = child<QLineEdit>(dialog, "edSize");
    EXPECT_EQ(edSize->text(), "2");
    // Types a text and leaves the edit. The event is sent directly and handled before sendEvent
    // returns, so the corrected text can be read at once.
    const auto leave = [&](const QString& typed) {
        edSize->setText(typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edSize, &out);
        return edSize->text();
    };
    // Each result depends on the one before: 9 is cut to 5, "x" brings back that 5, 3 is accepted,
    // "-" and an empty edit bring back the 3, and 0 is raised to 1.
    EXPECT_EQ(leave("9"), "5");
    EXPECT_EQ(leave("x"), "5");
    EXPECT_EQ(leave("3"), "3");
    EXPECT_EQ(leave("-"), "3");
    EXPECT_EQ(leave(""), "3");
    EXPECT_EQ(leave("0"), "1");
    // Page Up jumps from 1 straight to the upper limit; Down then takes one step.
    QTest::keyClick(edSize, Qt::Key_PageUp);
    EXPECT_EQ(edSize->text(), "5");
    QTest::keyClick(edSize, Qt::Key_Down);
    EXPECT_EQ(edSize->text(), "4");
    // Nothing reaches the copy before "更新".
    EXPECT_EQ(dialog.QRCodeRect().ModuleSize(), 2);
    child<QPushButton>(dialog, "btnRefresh")->click();
    EXPECT_EQ(dialog.QRCodeRect().ModuleSize(), 4);
}

TEST_F(QRCodeSetting, HeaderGoesInAtTheCaret)
{
    TQRCodeRect frame;
    frame.SetText(ToAnsi(QStringLiteral("あいう")));
    TQRCodeSettingDialog dialog;
    dialog.SetQRCode(frame);
    dialog.show();
    auto* memo = child<QPlainTextEdit>(dialog, "memText");
    // textCursor() returns a copy, so the moved cursor has to be set back before the memo knows of
    // it.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(2);
    memo->setTextCursor(cursor);
    child<QPushButton>(dialog, "bbtnTelHeader")->click();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("あいTEL:う"));
    // The caret ends up behind the inserted text, 2 + 4 = 6. The second header relies on that to
    // follow the first one.
    EXPECT_EQ(memo->textCursor().position(), 6);
    child<QPushButton>(dialog, "bbtnURLHeader")->click();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("あいTEL:http://う"));
}

TEST_F(QRCodeSetting, SenderFillsThePhoneBookEdits)
{
    {
        // Without senders the list holds a single entry meaning "none", and the button is
        // disabled.
        TQRCodeSettingDialog empty;
        auto* list = child<QComboBox>(empty, "cbxSender");
        EXPECT_EQ(list->count(), 1);
        EXPECT_EQ(list->itemText(0), QStringLiteral("なし"));
        EXPECT_FALSE(child<QPushButton>(empty, "btnSender")->isEnabled());
    }
    // A sender with a telephone of its own; the next one has none, and its numbers stand in the
    // free heading and value pairs.
    addSender(
        {{"Title", QStringLiteral("会社")}, {"Name", QByteArray("x")}, {"Tel", QByteArray("0311112222")}});
    addSender({{"Title", QStringLiteral("自宅")},
               {"Name", WideToHexText(QStringLiteral("山田 花子"))},
               {"Head1", QStringLiteral("携帯")},
               {"Addition1", QByteArray("090-1111-2222")},
               {"Head2", QByteArray("e-mail")},
               {"Addition2", QByteArray("a@b.jp")},
               {"Head3", QStringLiteral("携帯")},
               {"Addition3", QByteArray("(080)3333-4444")},
               {"Head4", QByteArray("FAX")},
               {"Addition4", QByteArray("0355556666")}});
    TQRCodeSettingDialog dialog;
    auto* list = child<QComboBox>(dialog, "cbxSender");
    // With real senders the "none" entry is gone, so the indices match the order in which they
    // were added.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), QStringLiteral("自宅"));
    EXPECT_TRUE(child<QPushButton>(dialog, "btnSender")->isEnabled());
    // Filled beforehand to show that taking over a sender also clears edits for which it has no
    // value.
    setText(dialog, "edKana", "ﾔﾏﾀﾞ");
    list->setCurrentIndex(1);
    child<QPushButton>(dialog, "btnSender")->click();
    EXPECT_EQ(text(dialog, "edName"), QStringLiteral("山田 花子"));
    EXPECT_EQ(text(dialog, "edKana"), QString());
    // Hyphens and brackets are dropped. Without a main telephone the two mobile numbers take both
    // edits in their order; the FAX number appears in neither.
    EXPECT_EQ(text(dialog, "edTel1"), "09011112222");
    EXPECT_EQ(text(dialog, "edTel2"), "08033334444");
    EXPECT_EQ(text(dialog, "edMail1"), "a@b.jp");
    EXPECT_EQ(text(dialog, "edMail2"), QString());
    // A sender with a telephone keeps it first.
    list->setCurrentIndex(0);
    child<QPushButton>(dialog, "btnSender")->click();
    EXPECT_EQ(text(dialog, "edTel1"), "0311112222");
    // The second number of the previous sender must not stay behind.
    EXPECT_EQ(text(dialog, "edTel2"), QString());
}

TEST_F(QRCodeSetting, UpdateAppliesTheEditsEmptiedOnesToo)
{
    TQRCodeRect frame;
    frame.SetContentKind(QRContactCard);
    frame.SetTel(0, "0311");
    frame.SetTel(1, "0322");
    frame.SetMail(0, "a@x");
    frame.SetMail(1, "b@x");
    TQRCodeSettingDialog dialog;
    dialog.SetQRCode(frame);
    dialog.show();
    // Without any digits the entry counts as empty, just like the cleared mail edit below.
    setText(dialog, "edTel1", "--");
    setText(dialog, "edMail2", "");
    setText(dialog, "edName", QStringLiteral("山田"));
    // Changing the carrier alone turns the contact card into a phone book entry.
    child<QRadioButton>(dialog, "rbSoftBank")->setChecked(true);
    child<QPushButton>(dialog, "btnRefresh")->click();
    // A reference to the dialog's own copy; the frame passed to SetQRCode is not what is checked
    // here.
    TQRCodeRect& copy = dialog.QRCodeRect();
    EXPECT_EQ(copy.ContentKind(), QRPhoneBook);
    EXPECT_EQ(copy.GetTel(0), AnsiString("0322")); // the second moves up
    EXPECT_EQ(copy.GetTel(1), AnsiString());
    EXPECT_EQ(copy.GetMail(0), AnsiString("a@x"));
    EXPECT_EQ(copy.GetMail(1), AnsiString());
    EXPECT_EQ(copy.Name(), ToAnsi(QStringLiteral("山田")));
    // The button also redraws: the picture is current, the copy lies at the left edge, and the
    // preview takes its width.
    EXPECT_TRUE(copy.ImageCurrent());
    EXPECT_EQ(copy.GetDesignRect().left, 0);
    auto* preview = dialog.findChild<QWidget*>("pbxPreview");
    EXPECT_EQ(preview->width(), copy.GetDesignRect().Width());
    EXPECT_GT(preview->width(), 0);
}

TEST_F(QRCodeSetting, FormSizeIsStoredInDesign)
{
    const QString file = DataRootFolder + MainSettingsFileName;
    // The smallest form size, scaled to the screen. With 1 ScaleByDpi turns stored values into
    // screen pixels, with 0 it goes the other way, as the last two checks use it.
    const QSize least(ScaleByDpi(580, 1), ScaleByDpi(460, 1));
    {
        TMemIniFile ini(file);
        ini.WriteInteger("DESIGN", "QRWidth", 900);
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TQRCodeSettingDialog dialog; // the width alone is not used
        EXPECT_EQ(dialog.size(), least);
    }
    {
        TMemIniFile ini(file);
        // Both values are present now but lie below the minimum, so the form opens at the minimum.
        ini.WriteInteger("DESIGN", "QRWidth", 300);
        ini.WriteInteger("DESIGN", "QRHeight", 300);
        ASSERT_TRUE(ini.UpdateFile());
    }
    {
        TQRCodeSettingDialog dialog;
        EXPECT_EQ(dialog.size(), least);
        // The dialog is neither shown nor accepted: the size is written when it is destroyed at
        // the end of this block. The file must therefore be read after the block.
        dialog.resize(least + QSize(100, 50));
    }
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("DESIGN", "QRWidth", 0), ScaleByDpi(least.width() + 100, 0));
    EXPECT_EQ(ini.ReadInteger("DESIGN", "QRHeight", 0), ScaleByDpi(least.height() + 50, 0));
}

TEST_F(QRCodeSetting, ColourDialogWritesCustomColoursOnCancelToo)
{
    TQRCodeRect frame;
    TQRCodeSettingDialog dialog;
    dialog.SetQRCode(frame);
    dialog.show();
    // The click below goes through the real window, which has to be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const qint32 before = qint32(dialog.QRCodeRect().ForeColor());
    // The handler may act only once the colour dialog is really showing.
    const auto exposed = [](QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); };
    ModalDriver driver;
    // Registered before the click, because the colour dialog runs modally and has to be operated
    // from outside while it is open.
    driver.on(
        "ColorDialog",
        [](QWidget* w) {
            // Custom colours belong to the whole process in Qt, not to one dialog, so a change
            // outlives a cancelled dialog.
            QColorDialog::setCustomColor(7, QColor(0x44, 0x55, 0x66));
            static_cast<QColorDialog*>(w)->setCurrentColor(QColor(0xFF, 0, 0));
            static_cast<QDialog*>(w)->reject();
        },
        exposed);
    WindowInput::ClickThroughWindow(child<QPushButton>(dialog, "bbtnColor"));
    // Waits for the handler and for the modal dialog to close, so the file is not read too early.
    // The count adds up over the test: 1 here, 2 in the second round.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.handled() == 1 && !QApplication::activeModalWidget(); }));
    // The custom colour is saved although the dialog was cancelled; the red picked with it is
    // dropped, as the unchanged foreground colour shows.
    EXPECT_EQ(ReadCustomColors(CustomColorsFileName())[7], ColorToValue(QColor(0x44, 0x55, 0x66)));
    child<QPushButton>(dialog, "btnRefresh")->click();
    EXPECT_EQ(qint32(dialog.QRCodeRect().ForeColor()), before);

    driver.on(
        "ColorDialog",
        [](QWidget* w) {
            // Another slot and another colour than in the first round, so nothing left over from
            // there can satisfy the checks.
            QColorDialog::setCustomColor(8, QColor(0x10, 0x20, 0x30));
            static_cast<QColorDialog*>(w)->setCurrentColor(QColor(0, 0x80, 0));
            static_cast<QDialog*>(w)->accept();
        },
        exposed);
    WindowInput::ClickThroughWindow(child<QPushButton>(dialog, "bbtnColor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.handled() == 2 && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(ReadCustomColors(CustomColorsFileName())[8], ColorToValue(QColor(0x10, 0x20, 0x30)));
    // An accepted colour, like the module size, is checked in the copy after the update button.
    child<QPushButton>(dialog, "btnRefresh")->click();
    EXPECT_EQ(qint32(dialog.QRCodeRect().ForeColor()), ColorToValue(QColor(0, 0x80, 0)));
}

} // namespace
