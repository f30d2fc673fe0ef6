/*
 * A tool window that searches the diary memos of the memo list's book and jumps to a hit. Search
 * first commits the day being edited, compiles the typed text into the TAWKStr pattern, reads
 * every memo row newest first and lists those Accepts takes, each with a trimmed preview. Clicking
 * a row calls Jump, which shows that date in the diary and selects the first line of its memo
 * where the text is found. The fuzzy box chooses between the pattern match and a plain substring
 * test on canonically composed text, for both the filter and the selection.
 */
#include "diary/FormMemoSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/FrameBtn.h"
#include "diary/FrameMemoList.h"
#include "engine/Book.h"
#include "engine/Utils.h"
#include "pattern/AWKStr.h"
#include "pattern/MatchCORE.h"
#include "platform/db/Database.h"
#include "platform/prompt/WaitCursor.h"
#include "platform/ui/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

const QColor kBack(0xF5, 0xF2, 0xE7);      // $E7F2F5
const QColor kSelected(0xAB, 0xDB, 0xFF);  // $FFDBAB

// Whitespace and control characters are trimmed from both ends of a preview.
bool blankOrControl(QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; }

} // namespace

TFormMemoSearch::TFormMemoSearch(TFrameMemoList *diary)
    : QWidget(diary, Qt::Tool)
    , m_diary(diary)
{
    setObjectName(u"FormMemoSearch"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"日記検索"_s);
    resize(475, 405);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBack);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    LbHint = new QLabel(u"表をクリックすると該当する日付にジャンプします。"_s, this);
    outer->addWidget(LbHint);

    MyDbGridMeisai = new TMemoHitList(this);
    MyDbGridMeisai->setObjectName(u"MyDbGridMeisai"_s);
    MyDbGridMeisai->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MyDbGridMeisai->setSelectionBehavior(QAbstractItemView::SelectRows);
    MyDbGridMeisai->setSelectionMode(QAbstractItemView::SingleSelection);
    MyDbGridMeisai->setWordWrap(false);
    MyDbGridMeisai->setColumnWidth(0, 93);
    MyDbGridMeisai->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text column takes the width the date column leaves, never more: a
    // wider column would let a click on a long text scroll the dates out of
    // sight, with no scroll bar to bring them back.
    MyDbGridMeisai->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    MyDbGridMeisai->verticalHeader()->setDefaultSectionSize(20);
    QPalette gp = MyDbGridMeisai->palette();
    gp.setColor(QPalette::Highlight, kSelected);
    gp.setColor(QPalette::HighlightedText, Qt::black);
    MyDbGridMeisai->setPalette(gp);
    // The hit list takes the owner's font when the page context has an owner, and keeps its own
    // otherwise.
    if (const QWidget *owner = diary->pageContext().owner)
        MyDbGridMeisai->setFont(owner->font());
    // The clicked row is passed to Jump as an index into the hits.
    connect(MyDbGridMeisai, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { Jump(index.row()); });
    outer->addWidget(MyDbGridMeisai, 1);

    auto *bottom = new QHBoxLayout;
    EditSearch = new QLineEdit(this);
    EditSearch->setObjectName(u"EditSearch"_s);
    EditSearch->installEventFilter(this);
    bottom->addWidget(EditSearch, 1);
    FrBtnPrePayed = new TFrameBtn(this);
    FrBtnPrePayed->setText(u"検索"_s);
    FrBtnPrePayed->setMinimumSize(QSize(64, 26));
    connect(FrBtnPrePayed, &QAbstractButton::clicked, this, &TFormMemoSearch::Search);
    bottom->addWidget(FrBtnPrePayed);
    ChkBoxFuzzy = new QCheckBox(u"あいまい検索"_s, this);
    // m_fuzzy is read when searching and again when jumping, so toggling it after a search changes
    // how Jump selects but not which hits are listed.
    connect(ChkBoxFuzzy, &QCheckBox::toggled, this, [this](bool on) { m_fuzzy = on; });
    bottom->addWidget(ChkBoxFuzzy);
    outer->addLayout(bottom);

    // The pattern is always rewritten through the dictionary; the check box
    // only chooses between the pattern and the plain substring test.
    AWKStr1 = new TAWKStr(this);
    AWKStr1->LineSeparator = mcls_CRLF;
    AWKStr1->setUseFuzzyCharDic(true);

    // Centred on the primary screen's free area; without a screen the window stays where Qt puts
    // it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFormMemoSearch::~TFormMemoSearch() = default;

bool TFormMemoSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Swallowed; the search runs once at the next idle moment.
            if (!m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    if (m_pending)
                        Search();
                });
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TFormMemoSearch::Accepts(const QString &memo) const
{
    // With no search text every memo is accepted, so an empty search lists all of them.
    if (m_searchText.isEmpty())
        return true;
    if (m_fuzzy) {
        // An empty match (a pattern made only of optional marks) finds nothing.
        int start = 0, length = 0;
        return AWKStr1->MatchNonEmpty(memo, start, length) > 0;
    }
    // Canonically equal texts match: "が" typed finds "か" with a combining
    // sound mark pasted from elsewhere, and the other way round.
    return TComposedText(memo).text().contains(m_composedSearchText, Qt::CaseSensitive);
}

QString TFormMemoSearch::PreviewText(const QString &memo)
{
    QString text = memo;
    // The preview is cut to MemoStringSize UTF-16 units, one fewer when the last kept unit is a
    // high surrogate, so half a surrogate pair never remains.
    if (text.size() > MemoStringSize) {
        int cut = MemoStringSize;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    int from = 0;
    int to = int(text.size());
    // Then both ends are trimmed: "  買い物\r\n" becomes "買い物".
    while (from < to && blankOrControl(text.at(from)))
        ++from;
    while (to > from && blankOrControl(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

void TFormMemoSearch::Search()
{
    m_pending = false;
    // The day being typed into is searched as typed: it is written first, and
    // a day that cannot be written keeps its text and stops the search.
    if (m_diary && !m_diary->CommitForClose())
        return;
    m_searchText = EditSearch->text();
    // The composed form is computed once here and used by Accepts and Jump for the plain test.
    m_composedSearchText = m_searchText.normalized(QString::NormalizationForm_C);
    try {
        // The typed text is escaped before it is compiled; a text the parser still refuses is
        // reported with its position and nothing is searched.
        AWKStr1->SetRegExp(EscapeRegExp(m_searchText));
    } catch (const ERegExpParser &e) {
        MessageDlg(u"検索文字列を解釈できません。%1文字目: %2"_s.arg(e.ErrorPos).arg(e.message()),
                   MsgDlgType::Error, mbOK);
        return;
    }
    WaitCursor wait;
    QList<Hit> hits;
    const TBook &book = m_diary->pageContext().book;
    if (book.isOpen()) {
        try {
            Statement st(book.db(),
                         u"SELECT DATANO, RECDATE, MEMO FROM Memo ORDER BY RECDATE DESC, DATANO DESC"_s);
            while (st.next()) {
                const QString memo = st.textValue(2);
                if (Accepts(memo))
                    hits.append({int(st.intValue(0)), QDate::fromString(st.textValue(1), Qt::ISODate), PreviewText(memo)});
            }
        } catch (const EDatabaseError &e) {
            // The list keeps what it showed.
            MessageDlg(u"日記を検索できませんでした。\n\n"_s + e.message(), MsgDlgType::Error, mbOK);
            return;
        }
    }
    MyDbGridMeisai->setHits(hits);
}

void TFormMemoSearch::Jump(int row)
{
    const QList<Hit> &found = hits();
    // Rows outside the hits, hits without a valid date and a missing diary are ignored.
    if (row < 0 || row >= found.size() || !found.at(row).RECDATE.isValid() || !m_diary)
        return;
    m_diary->ShowDate(found.at(row).RECDATE);
    // With no search text only the date is shown and nothing is selected.
    if (m_searchText.isEmpty())
        return;
    const QTextDocument *doc = m_diary->DBMemo1->document();
    // The memo is searched block by block, and the first block that matches gets the selection.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        if (m_fuzzy) {
            int start = 0, length = 0;
            if (AWKStr1->MatchNonEmpty(line, start, length)) {
                m_diary->SelectMemoText(block.blockNumber(), start, length);
                return;
            }
        } else {
            const TComposedText composed(line);
            const QString &wanted = m_composedSearchText;
            if (const int at = int(composed.text().indexOf(wanted)); at >= 0) {
                int start = 0, length = 0;
                // The match position in the composed line is mapped back to the stored line by
                // storedSpan, since composing can change the text's length before the match.
                composed.storedSpan(at, int(wanted.size()), start, length);
                m_diary->SelectMemoText(block.blockNumber(), start + 1, length);
                return;
            }
        }
    }
}
