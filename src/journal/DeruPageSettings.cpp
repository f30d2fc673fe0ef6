/*
 * Keeps a journal page's layout in the user's settings (m_book.reg, under the page's section) and
 * its options in the book's settings file (under the book section). SetKind must come first: until
 * then writable() is false, every getter returns its default and every store does nothing. Plain
 * reads use readInteger, while the selector tiles, the diary strip height and the book options use
 * ReadOrWrite, which writes the default back when the key is missing. Stores go through
 * WriteIntegerAndUpdate, column widths through DeruLook::storeSize. The only state is the book and
 * the two section names.
 */
#include "journal/DeruPageSettings.h"

#include <algorithm>

#include <QSplitter>

#include "chooser/FrameSelecter.h"
#include "engine/MyMemIniFile.h"
#include "engine/MyRegistryIniFile.h"
#include "journal/DeruLook.h"

namespace {

// The key prefix of an input mode: Voucher is stored as "PrePayed", and Table or any unlisted mode
// shares "Normal". For example Receipt beside the table gives "ReceiptPnlMeisaiWidth".
QString modeWord(TInputMode mode)
{
    switch (mode) {
    case TInputMode::Receipt: return QStringLiteral("Receipt");
    case TInputMode::Bill: return QStringLiteral("Bill");
    case TInputMode::Free: return QStringLiteral("Free");
    case TInputMode::Voucher: return QStringLiteral("PrePayed");
    default: return QStringLiteral("Normal");
    }
}

const QString kAlignKey = QStringLiteral("PnlMeisaiAlign");
const QString kDiaryKey = QStringLiteral("PnlTuikaHeight");

} // namespace

TDeruPageSettings::TDeruPageSettings(const TBook &book) : m_book(book) {}

void TDeruPageSettings::SetKind(TFrameKind kind)
{
    // Any kind other than Income and Expense, Transfer included, gets the Kouza sections.
    m_section = kind == TFrameKind::Income    ? QStringLiteral("FrameIri")
                : kind == TFrameKind::Expense ? QStringLiteral("FrameDeru")
                                              : QStringLiteral("FrameKouza");
    m_bookSection = kind == TFrameKind::Income    ? QStringLiteral("Iri")
                    : kind == TFrameKind::Expense ? QStringLiteral("Deru")
                                                  : QStringLiteral("Kouza");
}

bool TDeruPageSettings::writable() const
{
    // Also false when the book has no user settings object, so reads fall back to their defaults.
    return !m_section.isEmpty() && m_book.reg;
}

QString TDeruPageSettings::DetailSizeKey(TInputMode mode, bool right)
{
    return modeWord(mode) + (right ? QStringLiteral("PnlMeisaiWidth") : QStringLiteral("PnlMeisaiHeight"));
}

int TDeruPageSettings::DetailAlign(int def) const
{
    return writable() ? m_book.reg->readInteger(m_section, kAlignKey, def) : def;
}

int TDeruPageSettings::DetailSize(TInputMode mode, bool right, int def) const
{
    return writable() ? m_book.reg->readInteger(m_section, DetailSizeKey(mode, right), def) : def;
}

void TDeruPageSettings::StoreDetailAlign(bool right)
{
    if (writable())
        m_book.reg->WriteIntegerAndUpdate(m_section, kAlignKey, right ? 4 : 2);
}

void TDeruPageSettings::StoreDetailPanel(const QSplitter *split, TInputMode mode)
{
    if (!writable())
        return;
    const bool right = split->orientation() == Qt::Horizontal;
    const QList<int> sizes = split->sizes();
    // The second pane is the detail panel; a collapsed panel or a splitter with a single pane
    // stores neither size nor place.
    const int size = sizes.size() > 1 ? sizes[1] : 0;
    if (size <= 0)
        return;
    m_book.reg->WriteIntegerAndUpdate(m_section, DetailSizeKey(mode, right), size);
    StoreDetailAlign(right);
}

void TDeruPageSettings::LoadSelecterTiles(TFrameSelecter *selecter)
{
    if (!writable())
        return;
    TMyRegistryIniFile &reg = *m_book.reg;
    // The tile keys are read first, defaulting to the selector's current sizes; the header keys
    // then default to those results, so a stored header size wins. For example,
    // FrSelecterPanelWidth 80 with SelecterPanelWidth missing writes 80 under the header key and
    // uses 80.
    int width = reg.ReadOrWriteInteger(m_section, QStringLiteral("FrSelecterPanelWidth"), selecter->GetPanelWidth());
    int height = reg.ReadOrWriteInteger(m_section, QStringLiteral("FrSelecterPanelHeight"), selecter->RowHeight);
    // The header's own sizes, as the user last released it, come last.
    width = reg.ReadOrWriteInteger(m_section, QStringLiteral("SelecterPanelWidth"), width);
    height = reg.ReadOrWriteInteger(m_section, QStringLiteral("SelecterPanelHeight"), height);
    // A tile never lower than a line of its text.
    height = std::max(height, selecter->fontMetrics().height() + 1);
    selecter->SetPanelWidth(width);
    selecter->SetRowHeight(height);
}

void TDeruPageSettings::StoreSelecterTiles(const TFrameSelecter *selecter)
{
    if (!writable())
        return;
    m_book.reg->WriteIntegerAndUpdate(m_section, QStringLiteral("FrSelecterPanelWidth"), selecter->GetPanelWidth());
    m_book.reg->WriteIntegerAndUpdate(m_section, QStringLiteral("FrSelecterPanelHeight"), selecter->RowHeight);
}

void TDeruPageSettings::StoreSelecterHeader(const TFrameSelecter *selecter)
{
    if (!writable())
        return;
    m_book.reg->WriteIntegerAndUpdate(m_section, QStringLiteral("SelecterPanelWidth"), selecter->GetPanelWidth());
    m_book.reg->WriteIntegerAndUpdate(m_section, QStringLiteral("SelecterPanelHeight"), selecter->RowHeight);
}

int TDeruPageSettings::DiaryStripHeight(int def) const
{
    return writable() ? m_book.reg->ReadOrWriteInteger(m_section, kDiaryKey, def) : def;
}

void TDeruPageSettings::StoreDiaryStripHeight(int height)
{
    // Non-positive heights, such as those of a collapsed strip, are not stored.
    if (writable() && height > 0)
        m_book.reg->WriteIntegerAndUpdate(m_section, kDiaryKey, height);
}

int TDeruPageSettings::ColumnWidth(const QString &prefix, const QString &field, int def) const
{
    // The key joins prefix and field, e.g. "Meisai" plus the field name; only the section is
    // checked here, not the settings object.
    return m_section.isEmpty() ? def : m_book.reg->readInteger(m_section, prefix + field, def);
}

void TDeruPageSettings::StoreColumnWidth(const QString &prefix, const QString &field, int width)
{
    if (!m_section.isEmpty())
        DeruLook::storeSize(*m_book.reg, m_section, prefix + field, width);
}

void TDeruPageSettings::ReadBookOptions(TFrameKind kind, TDeruBookOptions &options) const
{
    // Without a book settings file every option keeps the value the caller set.
    TMyMemIniFile *bookIni = BookIniOf(m_book);
    if (!bookIni)
        return;
    // The receipt account is only read while still -1, with 100 as the default written back when
    // the key is missing.
    if (options.ReceiptAiteCode == -1)
        options.ReceiptAiteCode = bookIni->ReadOrWriteInteger(m_bookSection, QStringLiteral("ReceiptAiteCODE"), 100);
    options.UseQuantity = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("UseQuantity"), false);
    options.UseSyusiHimoku = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("UseSyusiHimoku"), false);
    // On other kinds ZeiAutoData is neither read nor written, so the caller's value stays.
    if (kind == TFrameKind::Expense)
        options.ZeiAutoData = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("ZeiAutoData"), true);
    options.CodeInput = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("CodeInput"), false);
    options.YokoMove = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("YokoMove"), false);
    options.AppendLeft = bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("AppendLeft"), false);
}

void TDeruPageSettings::ReadTableOptions(TFrameKind kind, bool &showYosanRitu, bool &showKouzaOnly) const
{
    TMyMemIniFile *bookIni = BookIniOf(m_book);
    if (!bookIni)
        return;
    // On the transfer page the budget rate is always off and, by short-circuit, its key is neither
    // read nor written; ShowKouzaOnly defaults to true there only.
    showYosanRitu = kind != TFrameKind::Transfer
                    && bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("ShowYosanRitu"), false);
    showKouzaOnly =
        bookIni->ReadOrWriteBool(m_bookSection, QStringLiteral("ShowKouzaOnly"), kind == TFrameKind::Transfer);
}
