// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a sound Access file: the reader, with its bounds and its own catalog, against
// libmdb used bare (its catalog, every column bound, every row fetched) on the same file.
#include "data/lecteuraccess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <mdbtools.h>
#include <vector>

namespace
{

// Counts the rows of every user table by calling libmdb directly and returns the sum. A null
// handle or an unreadable catalog gives -1, and main adds that to its total as is. A table that
// fails to load is skipped rather than failing the whole read.
qint64 lectureNue(const QByteArray& chemin)
{
    qint64 lignes = 0;
    MdbHandle* mdb = mdb_open(chemin.constData(), MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE))
        return -1;
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type != MDB_TABLE || mdb_is_system_table(e))
            continue;
        MdbTableDef* t = mdb_read_table(e);
        if (!t)
            continue;
        mdb_read_columns(t);
        // Each column gets its own buffer of 256 KiB plus one byte, so that every column of every
        // row is copied out during the fetch.
        std::vector<std::vector<char>> tampons(t->num_cols, std::vector<char>(256 * 1024 + 1));
        std::vector<int> longueurs(t->num_cols);
        // libmdb numbers columns from 1, so column c of the table is bound to buffer c, and its
        // length is written to longueurs[c].
        for (unsigned c = 0; c < t->num_cols; ++c)
            mdb_bind_column(t, int(c) + 1, tampons[c].data(), &longueurs[c]);
        mdb_rewind_table(t);
        while (mdb_fetch_row(t))
            ++lignes;
        mdb_free_tabledef(t);
    }
    mdb_close(mdb);
    return lignes;
}

// Reads the same file through LecteurAccess. ouvrir gives the table names, then each table is read
// in full and its rows are counted. A failure at opening or on any single table returns -1.
qint64 lectureBornee(const QString& chemin)
{
    LecteurAccess lecteur;
    const Lecture<QStringList> tables = lecteur.ouvrir(chemin);
    if (tables.estEchec())
        return -1;
    qint64 lignes = 0;
    for (const QString& table : *tables) {
        const Lecture<TableAccess> lue = lecteur.lireTable(table);
        if (lue.estEchec())
            return -1;
        lignes += lue->lignes.size();
    }
    return lignes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString chemin = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral(PLANORAMA_FIXTURES "/access/users.mdb");
    constexpr int Tours = 300;
    QElapsedTimer chrono;
    qint64 nues = 0, bornees = 0;
    chrono.start();
    for (int i = 0; i < Tours; ++i)
        nues += lectureNue(QFile::encodeName(chemin));
    // Each loop runs Tours reads, so each row total printed below is divided by Tours to show one
    // read's count.
    const qint64 reference = chrono.nsecsElapsed();
    chrono.restart();
    for (int i = 0; i < Tours; ++i)
        bornees += lectureBornee(chemin);
    const qint64 mesure = chrono.nsecsElapsed();
    std::printf("libmdb bare: %.3f ms per read (%lld rows)\n", reference / 1e6 / Tours, nues / Tours);
    std::printf("LecteurAccess: %.3f ms per read (%lld rows)\n", mesure / 1e6 / Tours,
                bornees / Tours);
    // A ratio above 1 means the reader takes longer than libmdb bare.
    std::printf("bench_access: ratio %.2f (target <= 1.5)\n", double(mesure) / double(reference));
    return 0;
}
