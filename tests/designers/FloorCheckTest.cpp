// The weighing of a print's records for a text below its readable size: every record of a large book, the
// last one too, a few at a time with the document showing its own record between steps; and the print wizard
// driving it from the event loop, answering clicks meanwhile and safe to cancel in the middle.
#include "core/MainSettings.h"
#include "designers/FloorCheck.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/LayoutPrintCommand.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "layoutobjects/MetaRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "support/DrawingFixture.h"
#include "support/FakeListRows.h"
#include "support/MemoryRows.h"
#include "support/PrintContextFixture.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int BookSize = 520;

// A person of the book: one line of address, a name that reads. Every record has a house number of its own,
// so that the weighing arranges each face anew and is still at work a few events after it starts.
TMemoryRow PersonRow(int recNo)
{
    return MemoryRow({{"RecNo", recNo},
                      {"PrivCorp", true},
                      {"NameKanji", recNo % 2 ? "山田 太郎" : "佐藤 花子"},
                      {"Pos", "1000013"},
                      {"Tdfkn", "東京都"},
                      {"Adrs1", QStringLiteral("千代田区霞が関一丁目%1番3号").arg(recNo)}});
}

// The program's weighing, its end held back while the test holds it: a wizard looked at or cancelled while it
// holds one is in the middle of the weighing however fast the faces are arranged (renderings kept from an
// earlier weighing make them fast). Once let go it answers as the weighing does.
class THeldCheck : public TCrowdCheck
{
public:
    THeldCheck(std::unique_ptr<TCrowdCheck> check, const bool& held) : m_check(std::move(check)), m_held(held) {}
    bool Step(std::chrono::milliseconds budget) override
    {
        if (!m_held)
            return m_check->Step(budget);
        if (!m_check->Finished())
            m_check->Step(budget);
        return false;
    }
    bool Finished() const override { return !m_held && m_check->Finished(); }
    bool Found() const override { return !m_held && m_check->Found(); }
    size_t Done() const override { return m_check->Done(); }
    size_t Total() const override { return m_check->Total(); }

private:
    std::unique_ptr<TCrowdCheck> m_check;
    const bool& m_held;
};

class FloorCheckTest : public PrintContextTest<DrawingTest>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp());
        for (int i = 1; i < BookSize; ++i)
            m_list.Rows.push_back(PersonRow(i));
        // Four long joint names beside an address at its fields' limits: too much for a label's 28 mm across.
        m_list.Rows.push_back(FieldLimitRow(BookSize));
        m_senders.Rows = {FamilySenderRow(7)};
        m_senders.Default = 7;
        for (const TMemoryRow& row : m_list.Rows) {
            m_recNos.push_back(row.RecNo());
            m_rows.recNos.append(row.RecNo());
        }
        m_rows.selected = {0};
    }
    // The standing 24-up label sheet, as the new-label command makes it.
    std::unique_ptr<TLayoutDocument> Layout()
    {
        m_printerInfo = std::make_unique<TPrinterInfo>(m_dir.filePath(QStringLiteral("Label.pi")));
        m_context.Printer = m_printerInfo.get();
        TStandardFormats formats;
        EXPECT_EQ(LoadLayoutFormats(LayoutFormatPath(), formats), FormatFileState::Read);
        for (size_t p = 0; p < formats.Formats.size(); ++p) {
            const TPaperFormat& f = formats.Formats[p];
            if (f.Kind != PaperLabel || f.Direction != 1 || !Cp932::toUnicode(f.Name).startsWith(u"24面"))
                continue;
            auto document = NewLabelDocument(m_context, LabelModeLabel, int(p), 1);
            if (document)
                document->RefreshData();
            return document;
        }
        ADD_FAILURE() << "no 24-up sheet";
        return nullptr;
    }
    // Every frame's rect and the texts it draws, as the paper shows them.
    static std::vector<std::pair<TRect, QString>> Shown(TLayoutDocument& document)
    {
        std::vector<std::pair<TRect, QString>> shown;
        for (TDrawRect* frame : document.CurrentSet()) {
            QString texts;
            if (auto* text = dynamic_cast<TMetaRect*>(frame)) {
                text->UpdateImage(false);
                for (const TDisplayItem& item : text->Metafile().Items())
                    if (item.kind == TDisplayItem::Text)
                        texts += item.text;
            }
            shown.emplace_back(frame->GetDesignRect(), texts);
        }
        return shown;
    }
    // The wizard as the address window sets it up over every row, opened on its second page; its weighing
    // held while m_held is set.
    std::unique_ptr<TLayoutPrintDialog> Wizard(TLayoutDocument& document)
    {
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        ini.WriteInteger(LayoutPrintSection(PaperLabel), QStringLiteral("Range"), 3);
        ini.WriteInteger(LayoutPrintSection(PaperLabel), QStringLiteral("Page"), 1);
        EXPECT_TRUE(ini.UpdateFile());
        auto wizard = std::make_unique<TLayoutPrintDialog>(nullptr, &m_rows, TPrintTargetReader());
        SetUpPrintWizard(*wizard, document);
        wizard->CrowdCheck = [this, check = wizard->CrowdCheck](const TDataList& recNos) {
            return std::unique_ptr<TCrowdCheck>(std::make_unique<THeldCheck>(check(recNos), m_held));
        };
        wizard->RestorePage = true;
        wizard->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
        return wizard;
    }

    std::unique_ptr<TPrinterInfo> m_printerInfo;
    bool m_held = true;
    FakeListRows m_rows;
    std::vector<qint32> m_recNos;
};

} // namespace

// A book of 520 whose last record alone prints its address too small on a 24-up label: weighed whole, it is found, however
// the steps fall; without it nothing is. Between steps the document shows its own record as designed.
TEST_F(FloorCheckTest, EveryRecordIsWeighedTheLastToo)
{
    TScopedPrinter printer(600);
    auto document = Layout();
    ASSERT_TRUE(document);
    ASSERT_TRUE(PrintsBelowFloor(*document, {BookSize}));
    const auto shown = Shown(*document);

    TFloorCheck check(*document, m_recNos);
    EXPECT_EQ(check.Total(), size_t(BookSize));
    // A step weighs one record at least.
    for (size_t step = 1; step <= 3; ++step) {
        ASSERT_FALSE(check.Step(std::chrono::milliseconds(0)));
        EXPECT_EQ(check.Done(), step);
        EXPECT_EQ(Shown(*document), shown) << "after step " << step;
    }
    EXPECT_TRUE(check.Step(std::chrono::hours(1)));
    EXPECT_TRUE(check.Finished());
    EXPECT_TRUE(check.Found());
    EXPECT_EQ(check.Done(), size_t(BookSize));
    EXPECT_EQ(Shown(*document), shown);

    std::vector<qint32> persons(m_recNos.begin(), m_recNos.end() - 1);
    EXPECT_FALSE(PrintsBelowFloor(*document, persons));
    // Records gone since they were chosen are left out, as the print leaves them.
    EXPECT_TRUE(PrintsBelowFloor(*document, {9999, BookSize, 9998}));
    EXPECT_FALSE(PrintsBelowFloor(*document, {9999}));
}

// Through the wizard: the weighing runs from the event loop with its progress in sight, a click on the back
// button is answered in the middle of it, and the notice shows once the last record has been weighed.
TEST_F(FloorCheckTest, TheWizardAnswersWhileItWeighsAndShowsTheNotice)
{
    TScopedPrinter printer(600);
    auto document = Layout();
    ASSERT_TRUE(document);
    const auto shown = Shown(*document);
    auto wizard = Wizard(*document);
    ASSERT_EQ(wizard->RecNos.size(), size_t(BookSize));
    ASSERT_TRUE(wizard->Checking());
    auto* progress = wizard->findChild<QLabel*>(QStringLiteral("lblSmallTextCheck"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(progress->text().endsWith(QStringLiteral(" / 520 件"))) << progress->text().toStdString();

    WindowInput::ClickThroughWindow(wizard->findChild<QPushButton*>(QStringLiteral("btnBack")));
    QApplication::processEvents();
    EXPECT_EQ(wizard->CurrentPageIndex(), 0);
    EXPECT_TRUE(wizard->Checking()) << "the click waited for the whole weighing";
    EXPECT_EQ(Shown(*document), shown);

    m_held = false;
    while (wizard->Checking())
        QApplication::processEvents();
    EXPECT_TRUE(wizard->Crowded());
    EXPECT_FALSE(progress->isVisible());
    WindowInput::ClickThroughWindow(wizard->findChild<QPushButton*>(QStringLiteral("btnNext")));
    EXPECT_TRUE(wizard->SmallTextShown());
    EXPECT_EQ(Shown(*document), shown);
}

// Cancelling or closing the wizard in the middle of the weighing ends it, and the document shows its own
// record as designed.
TEST_F(FloorCheckTest, CancellingInTheMiddleIsSafe)
{
    TScopedPrinter printer(600);
    auto document = Layout();
    ASSERT_TRUE(document);
    const auto shown = Shown(*document);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close);
        auto wizard = Wizard(*document);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(wizard->Checking());
        if (close)
            WindowInput::CloseBox(wizard.get());
        else
            WindowInput::ClickThroughWindow(wizard->findChild<QPushButton*>(QStringLiteral("btnCancel2")));
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_EQ(wizard->result(), QDialog::Rejected);
        EXPECT_FALSE(wizard->Checking());
        wizard.reset();
        QApplication::processEvents();
        EXPECT_EQ(Shown(*document), shown);
    }
}

