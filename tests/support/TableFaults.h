// Faults planted in table files for tests: rows whose deletion or update the database refuses, indexes
// out of step with their records.
#pragma once

#include <QByteArrayList>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

// Makes statement ("DELETE" or "UPDATE") of the given rows of an Adrs.DB file fail, as a damaged or locked
// row would.
inline void RefuseChanging(const QString& file, const char* statement, const QList<int>& recNos)
{
    QStringList list;
    for (int r : recNos)
        list.append(QString::number(r));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql =
        QStringLiteral("CREATE TRIGGER keep%1 BEFORE %1 ON \"Adrs\" WHEN old.rowid IN (%2) "
                       "BEGIN SELECT RAISE(ABORT, 'kept'); END")
            .arg(QLatin1String(statement), list.join(QLatin1Char(',')))
            .toUtf8();
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

inline void RefuseDeleting(const QString& file, const QList<int>& recNos)
{
    RefuseChanging(file, "DELETE", recNos);
}

// Damages a table file: the rows go from the table while its indexes keep naming them, as an index that
// is out of step with its records does.
inline void LeaveInIndexesOnly(const QString& file, const char* table, const QList<int>& recNos)
{
    QStringList list;
    for (int r : recNos)
        list.append(QString::number(r));
    const QByteArray path = file.toUtf8();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    auto exec = [&db](const QByteArray& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error), SQLITE_OK)
            << sql.constData() << ": " << (error ? error : "");
        sqlite3_free(error);
    };
    // The indexes are hidden from the schema while the rows go, so that they keep their entries.
    QList<QByteArray> indexes;
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT quote(type), quote(name), quote(tbl_name), rootpage, quote(sql) "
                                 "FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL",
                                 -1, &q, nullptr),
              SQLITE_OK);
    while (sqlite3_step(q) == SQLITE_ROW) {
        QByteArrayList values;
        for (int i = 0; i < 5; ++i)
            values.append(reinterpret_cast<const char*>(sqlite3_column_text(q, i)));
        indexes.append(values.join(','));
    }
    sqlite3_finalize(q);
    ASSERT_FALSE(indexes.isEmpty());
    exec("PRAGMA writable_schema = ON; DELETE FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
    exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid IN (%2)")
             .arg(QLatin1String(table), list.join(QLatin1Char(',')))
             .toUtf8());
    exec("PRAGMA writable_schema = ON");
    for (const QByteArray& values : indexes)
        exec("INSERT INTO sqlite_schema VALUES (" + values + ")");
    sqlite3_close(db);
}

// The number of a page of a table file chosen by query (one page number, such as a "rootpage" of
// sqlite_schema or a "pageno" of dbstat); 0 when the query finds none.
inline int PageOf(const QString& file, const char* query)
{
    sqlite3* db = nullptr;
    int page = 0;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            page = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return page;
}

// Damages a table file as a bad sector does: one page (numbered from 1) becomes zeros.
inline void ZeroPage(const QString& file, int page)
{
    ASSERT_GT(page, 1) << "no page to zero";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(100);
    ASSERT_EQ(head.size(), 100);
    // The page size is stored big-endian at offset 16; 1 means 65536.
    int size = (uchar(head[16]) << 8) | uchar(head[17]);
    if (size == 1)
        size = 65536;
    ASSERT_TRUE(f.seek(qint64(page - 1) * size));
    ASSERT_EQ(f.write(QByteArray(size, '\0')), size);
}
