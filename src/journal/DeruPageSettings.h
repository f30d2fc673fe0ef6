#pragma once

#include <QString>

#include "engine/Book.h"
#include "engine/BookCodes.h"

class QSplitter;
class TFrameSelecter;

// The options a journal page reads from the book's settings (section Deru,
// Iri or Kouza of the book's settings file) when it is shown afresh. A missing
// key is written with its default, as the page found it.
struct TDeruBookOptions
{
    int ReceiptAiteCode = -1; // the account a new receipt is paid from
    bool UseQuantity = false;
    bool UseSyusiHimoku = false;
    bool ZeiAutoData = true;  // read on the expense page only
    bool CodeInput = false;
    bool YokoMove = false;
    bool AppendLeft = false;
};

// What a journal page keeps in the settings files: in the user's settings
// (section FrameDeru, FrameIri or FrameKouza) the places and sizes the user
// gave its panels, the selector's tiles and the columns; in the book's
// settings its options. Until the page has a kind nothing is read (the
// defaults come back) and nothing is written.
class TDeruPageSettings
{
public:
    explicit TDeruPageSettings(const TBook &book);

    void SetKind(TFrameKind kind);
    // The user's settings section; empty before SetKind.
    QString section() const { return m_section; }
    QString bookSection() const { return m_bookSection; }

    // The key of the detail panel's size in an input mode, beside the table
    // (right) or under it.
    static QString DetailSizeKey(TInputMode mode, bool right);
    // PnlMeisaiAlign: 4 beside the table, 2 under it.
    int DetailAlign(int def) const;
    int DetailSize(TInputMode mode, bool right, int def) const;
    void StoreDetailAlign(bool right);
    // The size of the panel in the splitter, with its place.
    void StoreDetailPanel(const QSplitter *split, TInputMode mode);

    // The selector's tile width and row height: the tiles' sizes, then the
    // header's own as the user last released it.
    void LoadSelecterTiles(TFrameSelecter *selecter);
    void StoreSelecterTiles(const TFrameSelecter *selecter);
    void StoreSelecterHeader(const TFrameSelecter *selecter);

    int DiaryStripHeight(int def) const;
    void StoreDiaryStripHeight(int height);

    // A grid column's width, the key the grid's prefix (Meisai, Receipt)
    // and the field.
    int ColumnWidth(const QString &prefix, const QString &field, int def) const;
    void StoreColumnWidth(const QString &prefix, const QString &field, int width);

    // The page's options; those it has keep their value when the book has
    // no settings file (the receipt account is read only when it has none).
    void ReadBookOptions(TFrameKind kind, TDeruBookOptions &options) const;
    // The monthly table's options, read after the page is attached.
    void ReadTableOptions(TFrameKind kind, bool &showYosanRitu, bool &showKouzaOnly) const;

private:
    bool writable() const;
    TBook m_book;
    QString m_section;
    QString m_bookSection;
};
