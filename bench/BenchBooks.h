#pragma once

#include <functional>

#include <QString>

#include "GenerateBook.h"

class Database;

// The books the benchmark measures, kept in a cache folder between runs: an
// empty book (a new book from the template, no lines) and a large generated one, each written under a temporary name and
// renamed when complete, so an interrupted generation is never reused.
class BenchBooks
{
public:
    explicit BenchBooks(const QString &cacheFolder) : m_cache(cacheFolder) {}

    QString emptyBook();
    QString largeBook(const GenerateBook::Options &options);
    // The large book without its journal lines: its categories, items,
    // shops, budgets, cards and diary as they are. What a click costs on it
    // beside the empty book is what the master data costs, not the years.
    QString noLinesBook(const QString &largeFolder);
    // The large book with the index an engineer would add for its figures:
    // the journal by code pair, covering what the balances read
    // ("Master_PAIR": KARICODE, KASICODE, RECDATE, KINGAKU, RESERVED). The
    // bare SQL of the clicks is timed on it.
    QString withEngineerIndexes(const QString &largeFolder);
    // The large book with the journal lines of one year alone: a search of
    // that year finds on it what it finds on the large book, so that the two
    // tell what the other years cost the search.
    QString yearLinesBook(const QString &largeFolder, int year);

    // Copies the files of a book folder into a new folder (replacing it).
    static void copyBook(const QString &from, const QString &to);
    // Empty when the book's counters are at least the highest numbers in use,
    // else what is wrong.
    static QString checkCounters(const QString &folder);

private:
    QString make(const QString &name, bool large, const GenerateBook::Options &options);
    // A copy of the large book beside it (its folder's name with suffix),
    // changed as said, made once and kept.
    QString derived(const QString &largeFolder, const QString &suffix, const char *what,
                    const std::function<void(Database &)> &change);
    QString m_cache;
};
