/*
 * A small floating calculator window for the book. Register A holds the result and first operand,
 * and register B holds the operand typed after an operator. m_pending keeps the state between
 * keys: '=' after a result, 'N' while a new first number is typed, or the operator waiting for B.
 * Screen keys run their action on the mouse press through the event filter, and mapped keyboard
 * keys light and run the same buttons. A bound data set field can be read into A or given A's
 * display, and the tax key adds tax at the book's current rate.
 */
#include "app/FormCalclater.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ControlUtils.h"
#include "controls/FrameBtn.h"
#include "controls/GridUtils.h"
#include "controls/NumberText.h"
#include "controls/ShapeBtn.h"
#include "engine/BookData.h"
#include "engine/Book.h"
#include "engine/DatModSql.h"
#include "engine/DataSetActions.h"
#include "engine/FormatSettings.h"
#include "engine/MeisaiClientDataSet.h"
#include "engine/MeisaiDefaults.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "engine/Vocabulary.h"
#include "platform/db/Abort.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"

namespace {

// The settings section that holds the window's saved Left and Top.
const QString kCalculatorSection = QStringLiteral("FormCalclater");
const QColor kDefaultFormColor(0xFF, 0x60, 0xBF);
const QColor kGreen(0x00, 0xFF, 0x00);
const QColor kOrange(0xFF, 0x80, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kMagenta(0xFF, 0x00, 0xFF);

// Gives the full-width sign shown beside register B; any other character gives an empty text.
QString operatorSymbol(QChar op)
{
    switch (op.unicode()) {
    case '+': return QStringLiteral("＋");
    case '-': return QStringLiteral("－");
    case '*': return QStringLiteral("×");
    case '/': return QStringLiteral("÷");
    default: return QString();
    }
}

bool isOperator(QChar c)
{
    return c == u'+' || c == u'-' || c == u'*' || c == u'/';
}

void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// How the book rounds amounts (half away from zero without a book).
uint8_t roundingOf(const TBook &book)
{
    return book.values ? book.values->TaxCalcMode : 0;
}

} // namespace

// Returns the rate in force on date. Rows come in STARTDATE order, and each row starting on or
// before date overwrites rate, so the last such row wins; rows with a null start are skipped. With
// rows starting at S1 < S2 carrying 8 and 10, a date between them gives 8, a date from S2 on gives
// 10, and a date before S1 or an empty table gives 0.
double GetTaxRate(const TBook &book, const QDate &date)
{
    // The shared tax query of the book; a book opened without the query module
    // (a book object on its own) is asked the same directly.
    std::unique_ptr<Query> own;
    Query *q = book.sql ? book.sql->TaxSql : nullptr;
    if (!q) {
        // A book that is not open has no table to ask, so there is no tax.
        if (!book.isOpen())
            return 0.0;
        // A temporary query, freed on return, used when the book has no shared one.
        own = std::make_unique<Query>(book.db());
        own->SQL << QStringLiteral("SELECT * ") << QStringLiteral("FROM ZeiList.db") << QStringLiteral("ORDER BY STARTDATE");
        q = own.get();
    }
    double rate = 0.0;
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const Field *start = q->fieldByName(QStringLiteral("STARTDATE"));
        if (!start->isNull() && start->asDate() <= date)
            rate = q->fieldByName(QStringLiteral("PERCENT"))->asFloat();
    }
    q->close();
    return rate;
}

TFormCalclater::TFormCalclater(const TBook &book, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), m_book(book)
{
    setObjectName(QStringLiteral("FormCalclater"));
    setWindowTitle(QStringLiteral("電卓"));
    setFocusPolicy(Qt::StrongFocus);
    buildUi();
    // The registers are made after buildUi because they use the labels A and B. B starts blank
    // instead of showing "0".
    m_a = std::make_unique<TCalcRegister>(A, 10);
    m_b = std::make_unique<TCalcRegister>(B, 10);
    m_b->SetDisplay(QString());
    LBMem->hide();
    SetControlHelpContext(this, 10100);
    SetControlHelpContext(SpBtnColor, 10101);
    QColor color = kDefaultFormColor;
    // Without settings the default colour is used; a stored name that QColor cannot read also
    // falls back to the default.
    if (m_book.reg) {
        const QColor stored(m_book.reg->ReadOrWriteString(QStringLiteral("Calclater"), QStringLiteral("FormColor"),
                                                          kDefaultFormColor.name()));
        if (stored.isValid())
            color = stored;
    }
    setFormColor(color);
    // The window starts in the inactive look until an activation change sets its colours.
    setActiveColors(false);
    RestorePosition();
}

TFormCalclater::~TFormCalclater()
{
    // Unbinds the data set, so the data source and both data actions hold no data set while the
    // window is torn down.
    SetTargetField(nullptr);
}

void TFormCalclater::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(3);
    // The strip at the top is the handle the window is dragged by.
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("電卓"), this);
    // Presses on the title fall through to the window, so the title works as the drag handle (see
    // mousePressEvent).
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    SpBtnColor = new TMySpeedButton(this);
    SpBtnColor->setText(QStringLiteral("色"));
    SpBtnColor->setFixedSize(28, 18);
    FrBtnOff = new TFrameBtn(this);
    FrBtnOff->setText(QStringLiteral("off"));
    FrBtnOff->setFixedSize(32, 18);
    strip->addWidget(title);
    strip->addStretch(1);
    strip->addWidget(SpBtnColor);
    strip->addWidget(FrBtnOff);
    outer->addLayout(strip);

    Panel3 = new QWidget(this);
    Panel3->setAutoFillBackground(true);
    {
        QPalette p = Panel3->palette();
        p.setColor(QPalette::Window, Qt::black);
        Panel3->setPalette(p);
    }
    auto *display = new QGridLayout(Panel3);
    display->setContentsMargins(6, 3, 6, 3);
    display->setSpacing(1);
    auto label = [this](const char *name, int size) {
        auto *l = new QLabel(Panel3);
        l->setObjectName(QLatin1String(name));
        QFont f(QStringLiteral("monospace"));
        f.setStyleHint(QFont::TypeWriter);
        f.setPixelSize(size);
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    A = label("A", 20);
    B = label("B", 16);
    LbEenZan = label("LbEenZan", 16);
    LbEqual = label("LbEqual", 16);
    LBMem = label("LBMem", 12);
    LBMem->setText(QStringLiteral("M"));
    A->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    B->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed minimum width from a sample text keeps the display from resizing as the numbers
    // change.
    A->setMinimumWidth(A->fontMetrics().horizontalAdvance(QStringLiteral("-0.00000000")));
    // Row 0 holds the memory mark, "＝" and A; row 1 holds the pending operator and B.
    display->addWidget(LBMem, 0, 0);
    display->addWidget(LbEqual, 0, 1);
    display->addWidget(A, 0, 2);
    display->addWidget(LbEenZan, 1, 1);
    display->addWidget(B, 1, 2);
    display->setColumnStretch(2, 1);
    outer->addWidget(Panel3);

    PopupMenu1 = new QMenu(this);
    QAction *copy = PopupMenu1->addAction(QStringLiteral("コピー"));
    copy->setObjectName(QStringLiteral("Copy1"));
    QAction *paste = PopupMenu1->addAction(QStringLiteral("貼り付け"));
    paste->setObjectName(QStringLiteral("N1"));
    connect(copy, &QAction::triggered, this, [this] { CopyRegister(m_menuOnA); });
    connect(paste, &QAction::triggered, this, [this] { PasteRegister(m_menuOnA); });
    for (QLabel *l : {A, B}) {
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        // m_menuOnA tells the copy and paste actions which register the menu was opened on.
        connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint &pos) {
            // The register the menu works on shows magenta, the other green.
            m_menuOnA = l == A;
            setLabelColor(A, m_menuOnA ? kMagenta : kGreen);
            setLabelColor(B, m_menuOnA ? kGreen : kMagenta);
            PopupMenu1->exec(l->mapToGlobal(pos));
        });
    }

    auto *keys = new QGridLayout;
    keys->setSpacing(3);
    auto button = [this, keys](const char *name, const QString &caption, int row, int col,
                               const std::function<void()> &run, std::initializer_list<int> qtKeys = {}) {
        auto *b = new TShapeBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setShape(stRoundRect);
        // The key takes no focus, so keyboard input keeps reaching the window's keyPressEvent.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(38, 28);
        SetShapeBtnColors(b, QColor(0xF0, 0xF0, 0xF0), QColor(0xC8, 0xC8, 0xC8), QColor(0x80, 0x80, 0x80),
                          QColor(0x60, 0x60, 0x60), QColor(0x90, 0x90, 0x90), Qt::white, QColor(0x00, 0x00, 0xFF));
        // Keys act on the press, as on a desk calculator.
        m_keyRuns.insert(b, run);
        b->installEventFilter(this);
        for (int k : qtKeys)
            m_keyButtons.insert(k, b);
        keys->addWidget(b, row, col);
        return b;
    };
    auto key = [this](QChar c) { return [this, c] { KeyInput(c); }; };
    // Digits and operators are mapped only with KeypadModifier. buttonForKey therefore does not
    // find the same keys on the main keyboard, and they go to QWidget's own handling.
    const int pad = int(Qt::KeypadModifier);
    button("Bmc", QStringLiteral("MC"), 0, 0, [this] { MemoryClear(); }, {Qt::Key_F12});
    button("Bmr", QStringLiteral("MR"), 0, 1, [this] { MemoryRecall(); }, {Qt::Key_F11});
    button("Bmm", QStringLiteral("M-"), 0, 2, [this] { MemoryAdd(true); }, {Qt::Key_F10});
    button("Bmp", QStringLiteral("M+"), 0, 3, [this] { MemoryAdd(false); }, {Qt::Key_F9});
    // Delete is mapped both with and without the keypad flag.
    button("Bac", QStringLiteral("AC"), 0, 4, [this] { AllClear(); }, {Qt::Key_Delete, Qt::Key_Delete | pad});
    button("B7", QStringLiteral("7"), 1, 0, key(u'7'), {Qt::Key_7 | pad});
    button("B8", QStringLiteral("8"), 1, 1, key(u'8'), {Qt::Key_8 | pad});
    button("B9", QStringLiteral("9"), 1, 2, key(u'9'), {Qt::Key_9 | pad});
    button("Bwaru", QStringLiteral("÷"), 1, 3, key(u'/'), {Qt::Key_Slash | pad});
    // C is backspace: it sends 'B' to KeyInput.
    button("Bc", QStringLiteral("C"), 1, 4, key(u'B'), {Qt::Key_Backspace});
    button("B4", QStringLiteral("4"), 2, 0, key(u'4'), {Qt::Key_4 | pad});
    button("B5", QStringLiteral("5"), 2, 1, key(u'5'), {Qt::Key_5 | pad});
    button("B6", QStringLiteral("6"), 2, 2, key(u'6'), {Qt::Key_6 | pad});
    button("Bkake", QStringLiteral("×"), 2, 3, key(u'*'), {Qt::Key_Asterisk | pad});
    button("Bzei", QStringLiteral("税"), 2, 4, [this] { TaxKey(); }, {Qt::Key_Z});
    button("B1", QStringLiteral("1"), 3, 0, key(u'1'), {Qt::Key_1 | pad});
    button("B2", QStringLiteral("2"), 3, 1, key(u'2'), {Qt::Key_2 | pad});
    button("B3", QStringLiteral("3"), 3, 2, key(u'3'), {Qt::Key_3 | pad});
    button("Bhiku", QStringLiteral("－"), 3, 3, key(u'-'), {Qt::Key_Minus | pad});
    button("Bmaru", QStringLiteral("丸め"), 3, 4, [this] { RoundKey(); }, {Qt::Key_M});
    button("B0", QStringLiteral("0"), 4, 0, key(u'0'), {Qt::Key_0 | pad});
    // The 00 key types two zeros and has no keyboard key.
    button("B00", QStringLiteral("00"), 4, 1, [this] { KeyInput(u'0'); KeyInput(u'0'); });
    button("Bten", QStringLiteral("."), 4, 2, key(u'.'), {Qt::Key_Period | pad, Qt::Key_Comma | pad});
    button("Btasu", QStringLiteral("＋"), 4, 3, key(u'+'), {Qt::Key_Plus | pad});
    // Return on the main keyboard and Enter on the keypad both give '='.
    button("Bequal", QStringLiteral("="), 4, 4, key(u'='), {Qt::Key_Enter | pad, Qt::Key_Return});
    outer->addLayout(keys);

    // The data buttons: the bound field and its data set.
    TargetSrc = new DataSource(this);
    // Both data actions share TargetSrc, so SetTarget rebinds them at once.
    DataSetCopy1 = new TDataSetCopy(this);
    DataSetCopy1->setText(QStringLiteral("読込"));
    DataSetCopy1->setDataSource(TargetSrc);
    DataSetPaste1 = new TDataSetPaste(this);
    DataSetPaste1->setText(QStringLiteral("貼付"));
    DataSetPaste1->setDataSource(TargetSrc);
    connect(DataSetCopy1, &QAction::triggered, this, [this] { ReadTarget(); });
    connect(DataSetPaste1, &QAction::triggered, this, [this] { PasteTarget(); });
    auto *data = new QGridLayout;
    data->setSpacing(3);
    auto dataButton = [this, data](const char *name, QAction *action, const QString &caption, int col,
                                   const std::function<void()> &run, int qtKey) {
        auto *b = new TShapeBtn(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setShape(stRoundRect);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(38, 24);
        SetShapeBtnColors(b, QColor(0xE0, 0xF0, 0xFF), QColor(0xB0, 0xC8, 0xE0), QColor(0x60, 0x80, 0xA0),
                          QColor(0x50, 0x60, 0x70), QColor(0x80, 0x90, 0xA0), Qt::white, QColor(0x00, 0x00, 0xFF));
        // A button with an action follows the action's enabled state and triggers it on click; one
        // without an action runs run on click. These buttons are not in m_keyRuns, so they act on
        // release like ordinary buttons, and a mapped key clicks them only while they are enabled.
        if (action) {
            b->setEnabled(action->isEnabled());
            connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
            connect(b, &QAbstractButton::clicked, action, &QAction::trigger);
        } else {
            connect(b, &QAbstractButton::clicked, this, run);
        }
        if (qtKey)
            m_keyButtons.insert(qtKey, b);
        data->addWidget(b, 0, col);
    };
    // Wraps a step on the bound data set. Nothing happens without an open data set; an EAbort is
    // swallowed, and any other error is shown in a box.
    auto onTarget = [this](void (*step)(DataSet &)) {
        return [this, step] {
            DataSet *ds = targetDataSet();
            if (!ds || !ds->isActive())
                return;
            try {
                step(*ds);
            } catch (const EAbort &) {
                // the data set's own refusal was shown
            } catch (const std::exception &e) {
                ShowExceptionBox(QString::fromUtf8(e.what()));
            }
        };
    };
    dataButton("Bcopy", DataSetCopy1, QStringLiteral("読込"), 0, {}, 0);
    dataButton("Bpaste", DataSetPaste1, QStringLiteral("貼付"), 1, {}, 0);
    // Up and Down move through the rows; Right posts an edit in progress and Escape cancels it.
    dataButton("ShpBtnPri", nullptr, QStringLiteral("前"), 2, onTarget([](DataSet &d) { d.prior(); }), Qt::Key_Up);
    dataButton("ShpBtnNext", nullptr, QStringLiteral("次"), 3, onTarget([](DataSet &d) { d.next(); }), Qt::Key_Down);
    dataButton("ShpBtnPost", nullptr, QStringLiteral("登録"), 4, onTarget([](DataSet &d) {
                   if (d.isEditing())
                       d.post();
               }), Qt::Key_Right);
    dataButton("ShpBtnCancel", nullptr, QStringLiteral("取消"), 5, onTarget([](DataSet &d) {
                   if (d.isEditing())
                       d.cancel();
               }), Qt::Key_Escape);
    outer->addLayout(data);

    connect(FrBtnOff, &QAbstractButton::clicked, this, [this] { close(); });
    connect(SpBtnColor, &QAbstractButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_formColor, this, QStringLiteral("色の設定"));
        if (!c.isValid())
            return;
        setFormColor(c);
        if (m_book.reg)
            m_book.reg->WriteStringAndUpdate(QStringLiteral("Calclater"), QStringLiteral("FormColor"), c.name());
    });
    // This is the window's top margin (4) plus the strip's height; a press above this y starts a
    // drag.
    m_dragStripHeight = strip->sizeHint().height() + 4;
}

void TFormCalclater::setFormColor(const QColor &color)
{
    m_formColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // Auto-fill is needed for the palette's Window colour to be painted behind the widgets.
    setAutoFillBackground(true);
}

void TFormCalclater::setActiveColors(bool active)
{
    // When active, numbers are green and signs orange; when inactive, all are silver.
    setLabelColor(A, active ? kGreen : kSilver);
    setLabelColor(B, active ? kGreen : kSilver);
    setLabelColor(LbEqual, active ? kOrange : kSilver);
    setLabelColor(LbEenZan, active ? kOrange : kSilver);
    setLabelColor(LBMem, active ? kOrange : kSilver);
}

// ---- keys ---------------------------------------------------------------------------

void TFormCalclater::KeyInput(QChar key)
{
    // The "＝" sign shows only right after '=' is pressed; any key clears it.
    LbEqual->clear();
    if (key == u'\r')
        key = u'=';
    // After a result, an operator continues with A as the first operand and backspace is ignored.
    // Any other key clears A, starts a new first number in A, and is then handled below.
    if (m_pending == u'=') {
        if (isOperator(key)) {
            // The calculation goes on from the shown result.
            LbEenZan->setText(operatorSymbol(key));
            m_pending = key;
            return;
        }
        if (key == u'B')
            return;
        m_a->Clear();
        m_pending = u'N';
    }
    // Typing goes to A while m_pending is 'N', and to B otherwise.
    TCalcRegister &target = m_pending == u'N' ? *m_a : *m_b;
    // For example, 1 2 + 3 = leaves A at 15. The digits build 12 in A, '+' makes B the target, 3
    // goes to B, and '=' runs Execute, blanks B and returns m_pending to '='.
    if (key == u'=') {
        LbEqual->setText(QStringLiteral("＝"));
        Execute();
        m_b->InputText.clear();
        m_b->SetDisplay(QString());
        LbEenZan->clear();
        m_pending = u'=';
    } else if (isOperator(key)) {
        LbEenZan->setText(operatorSymbol(key));
        // Operations chain: when B has been typed, the previous operation runs first, so 2 + 3 ×
        // shows 5 in A with × pending. While B is still empty, only the operator changes.
        if (&target == m_b.get() && !m_b->InputText.isEmpty()) {
            Execute();
            m_b->InputText.clear();
            m_b->SetDisplay(QString());
        }
        m_pending = key;
    } else if (key == u'.' || key.isDigit()) {
        target.InputChar(key);
    } else if (key == u'B') {
        target.Backspace();
    } else if (key == u'M') {
        // 'M' sets the target register to the memory.
        target.SetValue(m_memory);
    }
}

void TFormCalclater::Execute()
{
    // B is applied to A only when m_pending is an operator; with 'N' or '=', A is left as it is.
    switch (m_pending.unicode()) {
    case '+': m_a->SetValue(m_a->Value + m_b->Value); break;
    case '-': m_a->SetValue(m_a->Value - m_b->Value); break;
    case '*': m_a->SetValue(m_a->Value * m_b->Value); break;
    case '/':
        // Division by zero leaves A unchanged and flashes Error on its label.
        if (m_b->Value == 0.0) {
            LbEqual->clear();
            showError(*m_a);
        } else {
            m_a->SetValue(m_a->Value / m_b->Value);
        }
        break;
    default:
        break;
    }
}

void TFormCalclater::showError(TCalcRegister &reg)
{
    // "Error" stands for a second; the value under it is kept.
    QLabel *label = &reg == m_a.get() ? A : B;
    // The label's colour before the flash is put back afterwards.
    const QColor old = label->palette().color(QPalette::WindowText);
    label->setText(QStringLiteral("Error"));
    setLabelColor(label, Qt::red);
    // The timer is tied to the window and the label is checked through QPointer, so nothing runs
    // on a destroyed label. The label then shows the register's text as it is at that moment.
    QPointer<QLabel> guard(label);
    TCalcRegister *r = &reg;
    QTimer::singleShot(1000, this, [guard, old, r] {
        if (!guard)
            return;
        setLabelColor(guard, old);
        guard->setText(r->DisplayText);
    });
}

void TFormCalclater::AllClear()
{
    m_a->Clear();
    m_b->Clear();
    // Clear shows "0", but B is shown blank while it holds no operand.
    m_b->SetDisplay(QString());
    LbEqual->clear();
    LbEenZan->clear();
    m_pending = u'=';
}

void TFormCalclater::MemoryAdd(bool subtract)
{
    m_memory += subtract ? -m_a->Value : m_a->Value;
    // The M mark shows only while the memory is nonzero. m_pending '=' makes the next digit start
    // a new number, while an operator continues from A.
    LBMem->setVisible(m_memory != 0.0);
    m_pending = u'=';
}

void TFormCalclater::MemoryClear()
{
    m_memory = 0.0;
    LBMem->hide();
}

void TFormCalclater::TaxKey()
{
    // Sets up A plus tax: '+' is pending and B holds the tax on A, so '=' gives the amount with
    // tax. For example, A at 1000 with rate 10 puts 100 in B, and '=' then shows 1100.
    m_pending = u'+';
    LbEenZan->setText(operatorSymbol(u'+'));
    const double rate = GetTaxRate(m_book, QDate::currentDate());
    // The rate is the one in force today, and the tax is rounded with the book's rounding mode.
    const Currency tax = RoundAmount(Currency::fromDouble(m_a->Value * rate / 100.0), roundingOf(m_book));
    // The plain number, without separators, so that it reads back as typed.
    m_b->InputText = tax.toString(Formats().currencyDecimals, false);
    m_b->UpdateValue();
}

void TFormCalclater::RoundKey()
{
    // The rounded value becomes A's typed text, so it is parsed and shown the same way as typed
    // input.
    m_a->InputText = QString::number(RoundHalfAway(m_a->Value));
    m_a->UpdateValue();
}

// ---- the bound field ------------------------------------------------------------------

void TFormCalclater::Bind(QWidget *calculator, DataSet *dataSet, const QString &fieldName)
{
    // Does nothing when the widget is not a calculator.
    if (auto *calc = qobject_cast<TFormCalclater *>(calculator))
        calc->SetTarget(dataSet, fieldName);
}

void TFormCalclater::SetTargetField(Field *field)
{
    SetTarget(field ? field->dataSet() : nullptr, field ? field->fieldName() : QString());
}

void TFormCalclater::SetTarget(DataSet *dataSet, const QString &fieldName)
{
    // The field is remembered by name: a data set makes new field objects when
    // it is opened again.
    m_targetName = dataSet ? fieldName : QString();
    TargetSrc->setDataSet(dataSet);
    DataSetCopy1->updateTarget();
    DataSetPaste1->updateTarget();
}

DataSet *TFormCalclater::targetDataSet() const
{
    return TargetSrc ? TargetSrc->dataSet() : nullptr;
}

Field *TFormCalclater::targetField() const
{
    DataSet *ds = targetDataSet();
    if (!ds || !ds->isActive())
        return nullptr;
    // The journal lines: the amount column the user last worked in.
    if (TMeisaiClientDataSet *m = MeisaiState(ds); m && m->GetAmountField() && m->GetAmountField()->dataSet() == ds)
        return m->GetAmountField();
    // Other data sets, and journal lines whose amount field belongs to another data set, use the
    // field with the remembered name.
    return ds->findField(m_targetName);
}

void TFormCalclater::ReadTarget()
{
    DataSet *ds = targetDataSet();
    // There is nothing to read from a closed or empty data set, or without a field.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    Field *f = targetField();
    if (!f)
        return;
    // A takes the amount and its typed text is cleared. m_pending '=' then lets an operator
    // continue from the amount, or a digit start a new number.
    m_a->SetValue(f->asCurrency().toDouble());
    m_a->InputText.clear();
    m_pending = u'=';
}

void TFormCalclater::PasteTarget()
{
    DataSet *ds = targetDataSet();
    // Only a data set that can be changed receives the value.
    if (!ds || !ds->isActive() || !ds->canModify())
        return;
    Field *f = targetField();
    if (!f)
        return;
    // What is pasted is the number on the display, taken as the cell takes a
    // typed one: a display that is no amount changes nothing and says why.
    const bool text = f->dataType() == FieldType::String || f->dataType() == FieldType::Memo;
    Currency amount;
    if (!text) {
        if (m_a->DisplayText == u"Over") {
            MessageDlg(QStringLiteral("電卓の値が表示できる桁を超えています（Over）。\r貼り付けできません。"),
                       MsgDlgType::Error, mbOK);
            return;
        }
        // The display goes in as the number it shows, read as a number typed
        // into the amount: one the book cannot hold (more decimals than an
        // amount or the book's currency keeps) is refused with the reason,
        // before the line is touched, never rounded into another amount.
        try {
            amount = EvalBookAmount(m_a->DisplayText, Currency(), roundingOf(m_book));
        } catch (const Exception &e) {
            MessageDlg(QStringLiteral("電卓の値「%1」は貼り付けできません。\r").arg(m_a->DisplayText) + e.message(),
                       MsgDlgType::Error, mbOK);
            return;
        }
    }
    try {
        // A journal line another page or input owns, or a locked one, is
        // refused with the message typing into it gives.
        TMeisaiClientDataSet *m = MeisaiState(ds);
        // An empty data set gets a new row to hold the value.
        if (ds->isEmpty()) {
            ds->append();
        } else if (m && m->SyuSiIdo() >= TFrameKind::Income && m->SyuSiIdo() <= TFrameKind::Transfer) {
            if (!m->IsLockedRecord() && m->IsForeignRecord() && m->DataStyle() != TInputMode::Table) {
                MessageDlg(QStringLiteral("この明細は別の入力方法で作られたので、ここでは変更できません。"),
                           MsgDlgType::Information, mbOK);
                return;
            }
            // When CanEditMeisaiLine returns false, the paste ends without writing.
            if (!CanEditMeisaiLine(m_book.data->Windows(), *ds, f, QDate()))
                return;
        } else {
            // Other data sets are put into edit mode. The value is written but not posted, so the
            // row stays in edit until it is posted (登録) or cancelled (取消).
            ds->edit();
        }
        if (text)
            f->setAsString(m_a->DisplayText);
        else
            f->setAsCurrency(amount);
    } catch (const EAbort &) {
        // The refusal was shown where it was raised.
    } catch (const std::exception &e) {
        ShowExceptionBox(QString::fromUtf8(e.what()));
    }
}

void TFormCalclater::CopyRegister(bool a)
{
    const TCalcRegister &r = a ? *m_a : *m_b;
    // Copies the register's value with up to 15 significant digits, not the display text. After 1
    // ÷ 3 the display shows 0.33333333, but the clipboard gets 0.333333333333333.
    QApplication::clipboard()->setText(QString::number(r.Value, 'g', 15));
}

void TFormCalclater::PasteRegister(bool a)
{
    const QString text = QApplication::clipboard()->text();
    // Read as every number box of the program reads what is typed: the
    // program's own 1,000 and full-width digits are numbers.
    const std::optional<double> v = ReadQuantityText(text);
    if (!v) {
        // The message quotes the clipboard with whitespace collapsed, cut to 40 characters plus an
        // ellipsis.
        QString shown = text.simplified();
        if (shown.size() > 40)
            shown = shown.left(40) + u'…';
        MessageDlg(shown.isEmpty() ? QStringLiteral("クリップボードに貼り付ける数がありません。")
                                   : QStringLiteral("クリップボードの「%1」は数として読めません。\r電卓には、1,000 や "
                                                    "12.5 のような数を貼り付けてください。")
                                         .arg(shown),
                   MsgDlgType::Error, mbOK);
        return;
    }
    TCalcRegister &r = a ? *m_a : *m_b;
    // The typed text is dropped so that the next digit replaces the pasted value instead of
    // extending old input; m_pending is unchanged.
    r.InputText.clear();
    r.SetValue(*v);
}

// ---- window -------------------------------------------------------------------------------

bool TFormCalclater::eventFilter(QObject *watched, QEvent *event)
{
    // Double clicks count too: Qt delivers the second press of a fast double click as
    // MouseButtonDblClick, so without this that press would be lost.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (const auto run = m_keyRuns.value(watched)) {
            // Pressing a key also switches to the active colours.
            setActiveColors(true);
            run();
        }
    }
    // The event is not consumed, so the button still shows its own press.
    return QWidget::eventFilter(watched, event);
}

TShapeBtn *TFormCalclater::buttonForKey(const QKeyEvent *event) const
{
    // Keypad keys are looked up with KeypadModifier added, and other keys with the bare key code.
    // For example, keypad 7 finds B7, while the 7 on the main row finds nothing.
    const int pad = event->modifiers() & Qt::KeypadModifier ? int(Qt::KeypadModifier) : 0;
    if (TShapeBtn *b = m_keyButtons.value(event->key() | pad))
        return b;
    return nullptr;
}

void TFormCalclater::keyPressEvent(QKeyEvent *event)
{
    TShapeBtn *b = buttonForKey(event);
    if (!b) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Auto-repeat runs the key again without lighting it again.
    if (!event->isAutoRepeat())
        b->LightOn();
    // Calculator keys run their action; data buttons are clicked, and only while they are enabled.
    if (const auto run = m_keyRuns.value(b))
        run();
    else if (b->isEnabled())
        b->click();
    event->accept();
}

void TFormCalclater::keyReleaseEvent(QKeyEvent *event)
{
    if (TShapeBtn *b = buttonForKey(event))
        b->LightOff();
    QWidget::keyReleaseEvent(event);
}

void TFormCalclater::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        const bool active = isActiveWindow();
        setActiveColors(active);
        // While inactive, the window is about half transparent (128 of 255) and its position is
        // saved.
        setWindowOpacity(active ? 1.0 : 128.0 / 255.0);
        if (!active)
            SavePosition();
    }
    QWidget::changeEvent(event);
}

void TFormCalclater::closeEvent(QCloseEvent *event)
{
    SavePosition();
    QWidget::closeEvent(event);
}

void TFormCalclater::RestorePosition()
{
    // adjustSize runs first so that rect() has the laid-out size used for centring.
    adjustSize();
    if (m_book.reg && m_book.reg->sectionExists(kCalculatorSection)) {
        // A saved position takes precedence; 150 and 100 are the fallbacks for a section missing
        // one of the keys.
        move(m_book.reg->readInteger(kCalculatorSection, QStringLiteral("Left"), 150),
             m_book.reg->readInteger(kCalculatorSection, QStringLiteral("Top"), 100));
        return;
    }
    // Otherwise the window is centred on the screen's available area.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFormCalclater::SavePosition()
{
    if (!m_book.reg)
        return;
    m_book.reg->WriteIntegerAndUpdate(kCalculatorSection, QStringLiteral("Top"), y());
    m_book.reg->WriteIntegerAndUpdate(kCalculatorSection, QStringLiteral("Left"), x());
}

void TFormCalclater::mousePressEvent(QMouseEvent *event)
{
    // A drag starts only for a left press inside the top strip; m_dragStart is the press point
    // relative to the frame's top-left.
    m_dragging = event->button() == Qt::LeftButton && event->position().y() < m_dragStripHeight;
    m_dragStart = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void TFormCalclater::mouseMoveEvent(QMouseEvent *event)
{
    // The window follows the mouse, keeping that offset.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragStart);
    QWidget::mouseMoveEvent(event);
}

void TFormCalclater::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A raised frame two pixels wide around the window.
    QPainter p(this);
    const QRect r = rect();
    // Draws two nested outlines, with top and left in lighter(150) and bottom and right in
    // darker(170) of the form colour.
    for (int i = 0; i < 2; ++i) {
        const QRect f = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(m_formColor.lighter(150));
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        p.setPen(m_formColor.darker(170));
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomRight());
    }
}
