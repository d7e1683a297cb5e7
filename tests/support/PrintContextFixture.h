// Designer tests that merge and print from an address list and senders held in memory: the build's program
// folder, a data root of the test's own, no printer, and a layout context over the two lists.
#pragma once

#include "core/MainSettings.h"
#include "designers/LayoutDocument.h"
#include "platform/Printers.h"
#include "support/MemoryRows.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A fixture's SetUp calls ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp()) before its own set-up.
template <typename Base = ::testing::Test>
class PrintContextTest : public Base
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = {ProgramFolder, DataRootFolder};
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        DataRootFolder = m_dir.path() + u'/';
        TPrinterList::Instance().SetPrinters({});
        m_context.AddressList = &m_list;
        m_context.Senders = &m_senders;
    }
    void TearDown() override
    {
        if (m_saved.size() == 2) {
            ProgramFolder = m_saved[0];
            DataRootFolder = m_saved[1];
        }
    }

    QTemporaryDir m_dir;
    QStringList m_saved;
    TMemoryAddressList m_list;
    TMemorySenders m_senders;
    TLayoutContext m_context;
};
