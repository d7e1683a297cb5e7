// Folders of the dictionary tests: the stand-in libraries, the fixture dictionary, the nationwide one, and a
// temporary copy of the fixture that a test may damage or remove.
#pragma once

#include "support/AnsiText.h"
#include "support/TestFiles.h"

#include "platform/LibraryLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

inline const QString DicLibraryFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
inline const QString FixtureDicFolder = QStringLiteral(TOVAREL_ADDRESS_FIXTURE_DIR);
inline const QString NationwideDicFolder = QStringLiteral(TOVAREL_PROGRAM_DIR "Dic/");

// folder under a short name (a link in a temporary folder of the process), for the records' folder fields of
// 256 bytes: no test may depend on the length or characters of the folder the suite was built in. The
// folder itself when no link can be made.
inline QString ShortFolderLink(const QString& folder)
{
    static QTemporaryDir links;
    static QHash<QString, QString> made;
    const QString target = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    if (const auto it = made.constFind(target); it != made.cend())
        return *it;
    const QString link = links.path() + QStringLiteral("/%1").arg(made.size());
    if (!links.isValid() || !QFile::link(target, link))
        return folder;
    return made[target] = link + u'/';
}

// The bytes of a zero-terminated result field as UTF-8, for readable failures.
template <size_t N> QString Text(const char (&field)[N])
{
    return ToWide(AnsiString(field, int(qstrnlen(field, N))));
}

// Clears the loader's test hooks after each test.
class DicTest : public ::testing::Test
{
protected:
    void TearDown() override { LibraryLoader::ClearFailures(); }

    // A private copy of the fixture dictionary; the folder ends with "/".
    QString CopyOfFixture()
    {
        EXPECT_TRUE(m_temp.isValid());
        const QString folder = m_temp.path() + u'/';
        QFile::remove(folder + QStringLiteral("Adrs.dic"));
        EXPECT_TRUE(
            QFile::copy(FixtureDicFolder + QStringLiteral("Adrs.dic"), folder + QStringLiteral("Adrs.dic")));
        return folder;
    }
    QString TempFolder() { return m_temp.path() + u'/'; }

private:
    QTemporaryDir m_temp;
};
