/*
 * Builds the dialog for program-wide settings. The constructor lays out six numbered group boxes,
 * then fills the buttons and edits from the per-user store and from the book opener's data place.
 * The option buttons latch in groups and also take key presses through the dialog's event filter.
 * On OK, ShapeBtnOKClick gathers every choice into one settings batch and commits it. It then
 * saves the font separately, switches hints at once, and says when a new view style has to wait
 * for the next start.
 */
#include "books/FormOtherOption.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "books/FontColourDialog.h"
#include "controls/ColorBtn.h"
#include "controls/FrameBtn.h"
#include "dialogs/ModalForm.h"
#include "dialogs/SettingsBatch.h"
#include "engine/Book.h"
#include "engine/BookData.h"
#include "engine/MyRegistryIniFile.h"
#include "engine/Utils.h"
#include "platform/system/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HintSwitch.h"


namespace {

// The section that most keys here share; the backup count, backup folder and data folder keys sit
// in their own sections.
const QString kMainForm = QStringLiteral("MainForm");

// A frame button that latches down in its group (group 0: a plain button;
// allowAllUp: a single button that goes down and up again). Unlike the
// program's other speed buttons, the dialog's take the keyboard focus: Tab
// reaches them and the space bar or Enter presses them.
TFrameBtn *optionButton(const QString &caption, QWidget *parent, int group, bool allowAllUp = false)
{
    auto *b = new TFrameBtn(parent);
    b->setText(caption);
    b->setGroupIndex(group);
    b->setAllowAllUp(allowAllUp);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setMinimumSize(120, 28);
    return b;
}

// Numbers passed to setGroupIndex. HintGroup holds only FrBtnNoHint, which allowAllUp lets go up
// again. StyleGroup and KakikataGroup each hold a pair of buttons that latch against each other.
enum OptionGroup { NoGroup = 0, HintGroup = 1, StyleGroup = 2, KakikataGroup = 3 };

QGroupBox *item(const QString &caption, QWidget *parent)
{
    return new QGroupBox(caption, parent);
}

// Puts a folder edit beside a "..." button that opens a folder picker seeded with the edit's text;
// an empty choice leaves the edit as it was.
QHBoxLayout *folderRow(QLineEdit *edit, const QString &prompt, QWidget *owner)
{
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto *browse = new QToolButton(owner);
    browse->setText(QStringLiteral("..."));
    QObject::connect(browse, &QToolButton::clicked, owner, [edit, prompt, owner] {
        const QString chosen = SelectFolderDialog(owner, prompt, edit->text());
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    row->addWidget(browse);
    return row;
}

} // namespace

// The default is the data place joined with AutoBackUp, so a data place P gives the AutoBackUp
// folder under P.
QString TFormOtherOption::DefaultBackUpPlace(const QString &dataPlace)
{
    return JoinPath(dataPlace, QStringLiteral("AutoBackUp"));
}

TFormOtherOption::TFormOtherOption(const TBook &book, TBookOpener *books, const TWindowLook *running, QWidget *parent)
    : QDialog(parent), m_book(book), m_books(books)
{
    // m_running stays empty without a window, and ShapeBtnOKClick then skips the restart notice.
    if (running)
        m_running = *running;
    setObjectName(QStringLiteral("FormOtherOption"));
    setWindowTitle(QStringLiteral("その他の設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    FrBtnFont = optionButton(QStringLiteral("フォントの変更"), this, NoGroup);
    FrBtnNoHint = optionButton(QStringLiteral("ヒントを表示しない"), this, HintGroup, true);
    FrBtnStylePage = optionButton(QStringLiteral("ページ選択"), this, StyleGroup);
    FrBtnStyleMenu = optionButton(QStringLiteral("メニュー"), this, StyleGroup);
    CkBxTabImage = new QCheckBox(QStringLiteral("ページのタブに画像を表示する"), this);
    FrBtnKakikataRead = optionButton(QStringLiteral("閲覧"), this, KakikataGroup);
    FrBtnKakikataAuto = optionButton(QStringLiteral("自動"), this, KakikataGroup);
    // The dialog watches their key presses so that Space and Enter latch and click them; see
    // eventFilter.
    for (TFrameBtn *b : {FrBtnFont, FrBtnNoHint, FrBtnStylePage, FrBtnStyleMenu, FrBtnKakikataRead, FrBtnKakikataAuto})
        b->installEventFilter(this);
    JvDEDefaultDataPlace = new QLineEdit(this);
    JvDEDefaultDataPlace->setObjectName(QStringLiteral("JvDEDefaultDataPlace"));
    JvDEAutoBackUpPlace = new QLineEdit(this);
    JvDEAutoBackUpPlace->setObjectName(QStringLiteral("JvDEAutoBackUpPlace"));
    SpinEdit1 = new TSpinNumber(this);
    // 0 to 20 backup generations; 0 stops the automatic backup, as the label beside the box says.
    SpinEdit1->setRange(0, 20);
    ShapeBtnOK = new TColorBtn(this);
    ShapeBtnOK->setText(QStringLiteral("OK"));
    ShapeBtnCancel = new TColorBtn(this);
    ShapeBtnCancel->setText(QStringLiteral("キャンセル"));

    auto *v = new QVBoxLayout(this);
    auto *font = item(QStringLiteral("１．表示する文字の色、大きさを変更"), this);
    (new QHBoxLayout(font))->addWidget(FrBtnFont);
    v->addWidget(font);
    auto *hint = item(QStringLiteral("２．自動ヒント表示を停止する"), this);
    (new QHBoxLayout(hint))->addWidget(FrBtnNoHint);
    v->addWidget(hint);
    auto *style = item(QStringLiteral("３．表示スタイル"), this);
    auto *sl = new QGridLayout(style);
    sl->addWidget(FrBtnStylePage, 0, 0);
    sl->addWidget(FrBtnStyleMenu, 0, 1);
    sl->addWidget(CkBxTabImage, 1, 0, 1, 2);
    v->addWidget(style);
    auto *kakikata = item(QStringLiteral("４．選択肢の初期モード"), this);
    auto *kl = new QHBoxLayout(kakikata);
    kl->addWidget(FrBtnKakikataRead);
    kl->addWidget(FrBtnKakikataAuto);
    v->addWidget(kakikata);
    auto *place = item(QStringLiteral("５．規定のデータフォルダ"), this);
    (new QVBoxLayout(place))->addLayout(
        folderRow(JvDEDefaultDataPlace, QStringLiteral("規定のデータ保存フォルダを指定してください。"), this));
    v->addWidget(place);
    auto *backup = item(QStringLiteral("６．自動バックアップ設定"), this);
    auto *bl = new QGridLayout(backup);
    bl->addWidget(new QLabel(QStringLiteral("保存場所"), backup), 0, 0);
    bl->addLayout(folderRow(JvDEAutoBackUpPlace, QStringLiteral("自動バックアップ先のフォルダを指定してください。"), this),
                  0, 1);
    bl->addWidget(new QLabel(QStringLiteral("（空欄のときは、規定のデータフォルダの AutoBackUp に保存します。）"), backup), 1, 1);
    bl->addWidget(new QLabel(QStringLiteral("保存数"), backup), 2, 0);
    auto *count = new QHBoxLayout;
    count->addWidget(SpinEdit1);
    count->addWidget(new QLabel(QStringLiteral("(0で自動バックアップを停止します。)"), backup));
    count->addStretch(1);
    bl->addLayout(count, 2, 1);
    v->addWidget(backup);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ShapeBtnOK);
    buttons->addWidget(ShapeBtnCancel);
    v->addLayout(buttons);

    // Opening reads (and seeds) the stored values.
    FontDialogFont = font->font();
    FontDialogColor = palette().color(QPalette::WindowText);
    // A pair's buttons latch against each other only once both are in their
    // group box; the stored choices are put down after that.
    if (m_book.reg) {
        // Each ReadOrWrite call passes the value used when nothing is stored: hints shown, ten
        // backups, an empty backup folder, tab images shown and mode 0.
        FrBtnNoHint->SetDown(m_book.reg->ReadOrWriteBool(kMainForm, QStringLiteral("NoShowHint"), false));
        m_book.reg->LoadFont(kMainForm, FontDialogFont, FontDialogColor);
        SpinEdit1->setValue(
            m_book.reg->ReadOrWriteInteger(QStringLiteral("BackUp"), QStringLiteral("AutoBackUpCount"), 10));
        JvDEAutoBackUpPlace->setText(
            m_book.reg->ReadOrWriteString(QStringLiteral("BackUp"), QStringLiteral("BackUpPlace"), QString()));
        // A stored number other than the one for Tabs puts the Menu button down, so an unknown
        // value ends up as Menu.
        const bool page = m_book.reg->ReadOrWriteInteger(kMainForm, QStringLiteral("ViewStyle"), 0)
                          == static_cast<int>(TViewStyle::Tabs);
        (page ? FrBtnStylePage : FrBtnStyleMenu)->SetDown(true);
        CkBxTabImage->setChecked(m_book.reg->ReadOrWriteBool(kMainForm, QStringLiteral("ShowTabImage"), true));
        // 0 selects the read mode and any other number selects auto, matching the 0 or 1 that OK
        // writes.
        const bool read = m_book.reg->ReadOrWriteInteger(kMainForm, QStringLiteral("KakikatAuto"), 0) == 0;
        (read ? FrBtnKakikataRead : FrBtnKakikataAuto)->SetDown(true);
    } else {
        // Without a per-user store each pair still gets one button down: the page style and the
        // read mode.
        FrBtnStylePage->SetDown(true);
        FrBtnKakikataRead->SetDown(true);
    }
    if (m_books)
        JvDEDefaultDataPlace->setText(m_books->GetDataPlace());
    // An empty backup field shows the default folder only as grey placeholder text, so the field
    // stays empty unless the user types into it.
    if (JvDEAutoBackUpPlace->text().isEmpty())
        JvDEAutoBackUpPlace->setPlaceholderText(DefaultBackUpPlace(JvDEDefaultDataPlace->text()));
    // Called by hand so that the tab-image box's enabled state matches the style just loaded.
    FrBtnStylePageClick();

    connect(FrBtnFont, &QAbstractButton::clicked, this, &TFormOtherOption::FrBtnFontClick);
    // Connected to both buttons of the pair, so the box follows whichever side goes down.
    for (TFrameBtn *b : {FrBtnStylePage, FrBtnStyleMenu})
        connect(b, &TMySpeedButton::downChanged, this, &TFormOtherOption::FrBtnStylePageClick);
    connect(ShapeBtnOK, &QAbstractButton::clicked, this, &TFormOtherOption::ShapeBtnOKClick);
    connect(ShapeBtnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

TFormOtherOption::~TFormOtherOption() = default;

bool TFormOtherOption::eventFilter(QObject *watched, QEvent *event)
{
    // The space bar and Enter press a focused option button as a click does:
    // a latching one goes down (a single one toggles), then it fires.
    auto *button = qobject_cast<TFrameBtn *>(watched);
    if (button && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A group-0 button such as the font button does not latch, so for it only the click
            // fires. Returning true stops the key from going any further.
            if (button->groupIndex() != 0)
                button->SetDown(!button->down());
            button->Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormOtherOption::FrBtnFontClick()
{
    // The font dialog starts from the current choice; cancelling it keeps font and colour as they
    // were, and nothing is stored before OK.
    TFontColourDialog dialog(FontDialogFont, FontDialogColor, this);
    if (ModalForms::exec(dialog) == QDialog::Accepted) {
        FontDialogFont = dialog.selectedFont();
        FontDialogColor = dialog.selectedColour();
    }
}

void TFormOtherOption::FrBtnStylePageClick()
{
    // Tab images apply only to the page style, so the box is disabled while Menu is down.
    CkBxTabImage->setEnabled(FrBtnStylePage->down());
}

void TFormOtherOption::ShapeBtnOKClick()
{
    // Without the store or the book opener there is nowhere to write, so OK does nothing and the
    // dialog stays open.
    if (!m_book.reg || !m_books)
        return;
    // A number typed past the box's limit is refused, not cut.
    if (!SpinEdit1->TakeTyped()) {
        SpinEdit1->setFocus();
        return;
    }
    const bool noHint = FrBtnNoHint->down();
    TSettingsBatch batch(*m_book.reg);
    batch.setBool(kMainForm, QStringLiteral("NoShowHint"), noHint);
    batch.setInteger(QStringLiteral("BackUp"), QStringLiteral("AutoBackUpCount"), SpinEdit1->value());
    // The trimmed data place is written only when it differs from the DataPlace that is stored.
    const QString place = JvDEDefaultDataPlace->text().trimmed();
    const QString storedPlace =
        m_book.reg->ReadOrWriteString(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), QString());
    if (storedPlace != place)
        batch.setString(QStringLiteral("CurrentFolders"), QStringLiteral("DataPlace"), place);
    // The default folder is stored as an empty text, so the backups keep
    // following the data place; a user going back to it is heard too.
    const QString backUp = JvDEAutoBackUpPlace->text().trimmed();
    // If the data field is empty, the opener's current place counts. A backup field equal to that
    // place joined with AutoBackUp is stored as empty text; any other folder Q is stored as Q.
    const QString effectivePlace = place.isEmpty() ? m_books->GetDataPlace() : place;
    const QString wantedBackUp = backUp == DefaultBackUpPlace(effectivePlace) ? QString() : backUp;
    // Written only when it differs from what is stored, so leaving the default alone adds nothing
    // to the batch.
    if (wantedBackUp != m_book.reg->readString(QStringLiteral("BackUp"), QStringLiteral("BackUpPlace"), QString()))
        batch.setString(QStringLiteral("BackUp"), QStringLiteral("BackUpPlace"), wantedBackUp);
    const TViewStyle style = FrBtnStylePage->down() ? TViewStyle::Tabs : TViewStyle::Menu;
    const bool tabImages = CkBxTabImage->isChecked();
    batch.setInteger(kMainForm, QStringLiteral("ViewStyle"), static_cast<int>(style));
    batch.setBool(kMainForm, QStringLiteral("ShowTabImage"), tabImages);
    batch.setInteger(kMainForm, QStringLiteral("KakikatAuto"), FrBtnKakikataRead->down() ? 0 : 1);
    // A failed commit returns here: the dialog stays open, and hints, font and the restart notice
    // are not touched.
    if (!batch.commit())
        return;
    try {
        // The font is written outside the batch, after the batch has committed; if it fails, the
        // error is shown and the dialog stays, while the batch's values are already stored.
        SaveFontToRegistry(m_book.reg, kMainForm, FontDialogFont, FontDialogColor);
    } catch (const Exception &e) {
        MessageDlg(QStringLiteral("設定を保存できませんでした。\r") + e.message(), MsgDlgType::Error, mbOK);
        return;
    }
    // Hints follow the choice at once, without a restart.
    SetHintsShown(!noHint);
    // The comparison is against what the running window shows, not against the stored value, so
    // choosing the running style again says nothing.
    const bool styleChanged = m_running && m_running->viewStyle != style;
    const bool imagesChanged = m_running && m_running->tabImages != tabImages;
    if (styleChanged || imagesChanged)
        MessageDlg(QStringLiteral("表示スタイルの変更は次回起動時から有効です。"), MsgDlgType::Information, mbOK);
    done(mrOk);
}
