/*
 * Runs the 「その他の設定」 group box of the settings dialog. Each combo and check box is bound to one key
 * of the book's ini file, in the section that sectionOf() gives for the page kind. LoadPage()
 * shows only the controls that apply to the page, refills the combos from Himoku and reads each
 * key with a default. It does this with m_loading set, so the activated and toggled handlers do
 * not write back. After that, each user change is written at once through a TSettingsBatch, and a
 * failed bool write flips the box back.
 */
#include "dialogs/HimokuSonota.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/SettingsBatch.h"
#include "engine/BookCodes.h"
#include "engine/HimokuCache.h"
#include "engine/MyMemIniFile.h"
#include "platform/db/Database.h"

namespace {

QCheckBox *box(const QString &caption, QWidget *parent)
{
    auto *b = new QCheckBox(caption, parent);
    return b;
}

// Gives 0 for an empty cache; selectCode() then falls back to the first item of the combo, if the
// combo holds no item with data 0.
int firstCode(const THimokuArray &cache)
{
    return cache.isEmpty() ? 0 : cache.first().Code;
}

} // namespace

QString THimokuSonota::sectionOf(int pageKind)
{
    // Expense and any kind not named below share the Deru section.
    switch (frameKindOf(pageKind)) {
    case TFrameKind::Income: return QStringLiteral("Iri");
    case TFrameKind::Transfer: return QStringLiteral("Kouza");
    default: return QStringLiteral("Deru");
    }
}

THimokuSonota::THimokuSonota(const TBook &book, QWidget *parent)
    : QGroupBox(QStringLiteral("その他の設定"), parent), m_book(book)
{
    setObjectName(QStringLiteral("PnlSonota"));
    LbReceipt = new QLabel(QStringLiteral("レシート、フリー入力時の\n主な使用口座"), this);
    CmbReceipt = new QComboBox(this);
    LbKinken = new QLabel(QStringLiteral("金券購入時のサービス割増\nに使用する主な収入費目"), this);
    CmbKinkenInCome = new QComboBox(this);
    LbTyouSei = new QLabel(QStringLiteral("残高調整に使用する主な費目\n（調整金額を計上します。）"), this);
    CmbTyouSei = new QComboBox(this);
    ChkBoxQuantity = box(QStringLiteral("数量を使用する"), this);
    ChkBoxKouzaOnly = box(QStringLiteral("月間集計表の表示は\n口座間振替だけに限定"), this);
    ChkBoxUseHimoku = box(QString(), this);
    ChkBoxYosan = box(QStringLiteral("予算使用率を表示する"), this);
    ChkBoxZeiAutoData = box(QStringLiteral("税計算時、店名、使用者\n出金元を自動生成する"), this);
    ChkBoxCode = box(QStringLiteral("コード入力を使用する"), this);
    ChkBoxYoko = box(QStringLiteral("Enterキーで右の列へ移動"), this);
    ChkBoxAppendLeft = box(QStringLiteral("最終行Enterキーで行追加\nして左端の列へ移動する"), this);
    auto *v = new QVBoxLayout(this);
    for (QWidget *w : std::initializer_list<QWidget *>{LbReceipt, CmbReceipt, LbKinken, CmbKinkenInCome, LbTyouSei,
                                                       CmbTyouSei, ChkBoxQuantity, ChkBoxKouzaOnly, ChkBoxUseHimoku,
                                                       ChkBoxYosan, ChkBoxZeiAutoData, ChkBoxCode, ChkBoxYoko,
                                                       ChkBoxAppendLeft})
        v->addWidget(w);
    v->addStretch(1);

    // activated fires only on a user's choice, so LoadPage's setCurrentIndex calls do not reach
    // writeCode.
    connect(CmbReceipt, &QComboBox::activated, this, [this] { writeCode(QStringLiteral("ReceiptAiteCODE"), CmbReceipt); });
    connect(CmbKinkenInCome, &QComboBox::activated, this,
            [this] { writeCode(QStringLiteral("KinkenInComeCODE"), CmbKinkenInCome); });
    // The adjustment code is written only on the Transfer page, the only page where this combo is
    // shown.
    connect(CmbTyouSei, &QComboBox::activated, this, [this] {
        if (frameKindOf(m_kind) == TFrameKind::Transfer)
            writeCode(QStringLiteral("ZandakaTyouseiCODE"), CmbTyouSei);
    });
    const QList<std::pair<QCheckBox *, QString>> boxes{
        {ChkBoxQuantity, QStringLiteral("UseQuantity")}, {ChkBoxKouzaOnly, QStringLiteral("ShowKouzaOnly")},
        {ChkBoxUseHimoku, QStringLiteral("UseSyusiHimoku")}, {ChkBoxYosan, QStringLiteral("ShowYosanRitu")},
        {ChkBoxZeiAutoData, QStringLiteral("ZeiAutoData")}, {ChkBoxCode, QStringLiteral("CodeInput")},
        {ChkBoxYoko, QStringLiteral("YokoMove")}, {ChkBoxAppendLeft, QStringLiteral("AppendLeft")}};
    for (const auto &[b, key] : boxes) {
        // The box and key are copied into each lambda so every connection writes its own key.
        QCheckBox *target = b;
        const QString k = key;
        connect(b, &QCheckBox::toggled, this, [this, target, k] { writeBool(k, target); });
    }
    // Toggling Yoko also enables or disables AppendLeft, in addition to the write connected above.
    connect(ChkBoxYoko, &QCheckBox::toggled, this, &THimokuSonota::setEnabledAppendLeft);
}

void THimokuSonota::fillCombo(Database &db, QComboBox *combo, const QString &where)
{
    combo->clear();
    // CODE > 3 leaves out the group rows 1 to 3. Each item carries its CODE as data, which
    // writeCode() and selectCode() use; `where` is spliced into the SQL as given.
    Statement st(db, QStringLiteral("SELECT CODE, NAME FROM Himoku WHERE VISIBLE = 1 AND CODE > 3 AND ") + where
                         + QStringLiteral(" ORDER BY BUNRUI, POS, CODE"));
    while (st.next())
        combo->addItem(st.textValue(1), int(st.intValue(0)));
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void THimokuSonota::selectCode(QComboBox *combo, int code)
{
    // A code no item carries selects the first item, or nothing when the combo is empty.
    const int i = combo->findData(code);
    combo->setCurrentIndex(i >= 0 ? i : (combo->count() > 0 ? 0 : -1));
}

void THimokuSonota::LoadPage(Database &db, int pageKind)
{
    m_kind = pageKind;
    const TFrameKind kind = frameKindOf(pageKind);
    // While this is set, writeBool and writeCode return at once, so setting the controls from the
    // ini does not write them back.
    m_loading = true;
    const bool cat = kind != TFrameKind::Transfer;
    LbReceipt->setVisible(cat);
    CmbReceipt->setVisible(cat);
    LbKinken->setVisible(!cat);
    CmbKinkenInCome->setVisible(!cat);
    LbTyouSei->setVisible(!cat);
    CmbTyouSei->setVisible(!cat);
    ChkBoxKouzaOnly->setVisible(!cat);
    ChkBoxYosan->setVisible(cat);
    ChkBoxZeiAutoData->setVisible(kind == TFrameKind::Expense);
    switch (kind) {
    case TFrameKind::Income:
        ChkBoxUseHimoku->setText(QStringLiteral("振込先の口座に\n支出費目も使う（給料天引き）"));
        break;
    case TFrameKind::Expense: ChkBoxUseHimoku->setText(QStringLiteral("出金元の口座に\n収入費目も使う")); break;
    default: ChkBoxUseHimoku->setText(QStringLiteral("入出金の口座に\n収入、支出費目も使う")); break;
    }
    fillCombo(db, CmbReceipt, QStringLiteral("BUNRUI > %1").arg(ExpenseClassCode));
    fillCombo(db, CmbKinkenInCome, QStringLiteral("BUNRUI = %1").arg(IncomeClassCode));
    fillCombo(db, CmbTyouSei, QStringLiteral("(BUNRUI = %1 OR BUNRUI = %2)").arg(IncomeClassCode).arg(ExpenseClassCode));
    // Without an ini file the combos keep the first item fillCombo chose, and the boxes keep their
    // earlier states.
    if (TMyMemIniFile *ini = BookIniOf(m_book)) {
        const QString s = sectionOf(pageKind);
        // ReadOrWrite reads a key or, presumably, stores the default when it is missing; the
        // receipt account defaults to code 100.
        selectCode(CmbReceipt, ini->ReadOrWriteInteger(s, QStringLiteral("ReceiptAiteCODE"), 100));
        if (kind == TFrameKind::Transfer) {
            selectCode(CmbKinkenInCome, ini->ReadOrWriteInteger(s, QStringLiteral("KinkenInComeCODE"),
                                                                firstCode(m_book.caches->IriHimokuArray)));
            selectCode(CmbTyouSei, ini->ReadOrWriteInteger(s, QStringLiteral("ZandakaTyouseiCODE"),
                                                           firstCode(m_book.caches->DeruHimokuArray)));
        } else {
            // On the category pages these two combos are hidden, and code 0 leaves them at their
            // first item.
            selectCode(CmbKinkenInCome, 0);
            selectCode(CmbTyouSei, 0);
        }
        ChkBoxQuantity->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("UseQuantity"), false));
        if (kind == TFrameKind::Transfer)
            ChkBoxKouzaOnly->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("ShowKouzaOnly"), true));
        ChkBoxUseHimoku->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("UseSyusiHimoku"), false));
        if (kind != TFrameKind::Transfer)
            ChkBoxYosan->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("ShowYosanRitu"), false));
        if (kind == TFrameKind::Expense)
            ChkBoxZeiAutoData->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("ZeiAutoData"), false));
        ChkBoxCode->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("CodeInput"), false));
        ChkBoxYoko->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("YokoMove"), false));
        ChkBoxAppendLeft->setChecked(ini->ReadOrWriteBool(s, QStringLiteral("AppendLeft"), false));
    }
    // Runs even without an ini file, so AppendLeft's enabled state always matches Yoko.
    setEnabledAppendLeft();
    m_loading = false;
}

void THimokuSonota::setEnabledAppendLeft()
{
    ChkBoxAppendLeft->setEnabled(!ChkBoxYoko->isChecked());
}

void THimokuSonota::writeBool(const QString &key, QCheckBox *b)
{
    TMyMemIniFile *ini = BookIniOf(m_book);
    // Ignored while loading and when the book has no ini file.
    if (m_loading || !ini)
        return;
    TSettingsBatch batch(*ini);
    batch.setBool(sectionOf(m_kind), key, b->isChecked());
    if (!batch.commit()) {
        // The box shows what the book keeps.
        m_loading = true;
        // The reversal happens under m_loading, so its own toggled signal writes nothing.
        b->setChecked(!b->isChecked());
        m_loading = false;
    }
}

void THimokuSonota::writeCode(const QString &key, QComboBox *combo)
{
    TMyMemIniFile *ini = BookIniOf(m_book);
    // Also skipped when the combo has no selected item, so no code is written for an empty combo.
    if (m_loading || !ini || combo->currentIndex() < 0)
        return;
    TSettingsBatch batch(*ini);
    // The stored value is the chosen item's CODE from its data, not its position in the list.
    batch.setInteger(sectionOf(m_kind), key, combo->currentData().toInt());
    batch.commit();
}
