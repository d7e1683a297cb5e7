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

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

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

// Keeps the dictionary libraries mapped from a suite's start to its end (Hold in SetUpTestSuite, Release in
// TearDownTestSuite). The nationwide dictionary is only read, so each library parses it once per process
// instead of in every test; every test still loads and frees the libraries through the program's code.
class HeldDictionaryLibraries
{
public:
    static void Hold()
    {
        for (const char* name :
             {"Dlzplst.dll", "Dlzs.dll", "Dlk1ad.dll", "Dltel.dll", "DLZsCnv.dll", "Dlmtad.dll"})
            if (void* h = dlopen(QFile::encodeName(DicLibraryFolder + QLatin1String(name)).constData(),
                                 RTLD_NOW | RTLD_LOCAL))
                held().push_back(h);
    }
    static void Release()
    {
        for (void* h : held())
            dlclose(h);
        held().clear();
    }

private:
    static std::vector<void*>& held()
    {
        static std::vector<void*> handles;
        return handles;
    }
};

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
